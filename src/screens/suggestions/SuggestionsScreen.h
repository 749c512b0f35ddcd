// TfrmSugestoes, where the user writes suggestions, questions, criticism, complaints and support
// requests to the maker, gathers them into one message, mails it and keeps the list of messages.
#pragma once

#include "BaseScreen.h"

#include <QPointer>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TIniManager;
class TSMTPConfig;

class TfrmSugestoes : public TformBasic {
    Q_OBJECT
  public:
    // aSmtp gives the user's identity and sends; without it nothing is sent.
    explicit TfrmSugestoes(TSMTPConfig* aSmtp, QWidget* aParent = nullptr);
    ~TfrmSugestoes() override;

    const QString& p_CCO() const { return FCCO; }
    const QString& p_To() const { return FTo; }
    const QString& p_Email() const { return FEmail; }
    const QString& p_CC() const { return FCC; }
    const QString& p_Project() const { return FProject; }
    void set_p_Project(const QString& a) { FProject = a; }
    bool initiated() const { return FInitiated; }
    // A mail of this window is on its way.
    bool sending() const { return FSending != Sending::None; }

    void inicializar(const QString& aPath);
    void CriarMess(const QString& aProject);
    void ShowPanel(bool aShow);
    // Starts a text of the kind aKind ("Sugestão" ... "Suporte") with aText on the first page.
    void Escrever(const QString& aKind, const QString& aText);

    void AdicionarMensagem();
    void Enviar();
    void AtualizarUsuario();
    void RefreshBody();
    void ShowHistory(const QString& aTitle);
    void ExcluirSelecionado();
    void ReenviarSelecionado();
    // The text of the message chosen in the history, as "Reenviar selecionado" sends it.
    QString historyText() const;
    // The titles of the sent-messages list, in order.
    QStringList sentTitles() const;
    // The message being composed: its file, empty when none is open.
    QString messageFileName() const;

    QTabWidget* pgcSugestoes;
    QLineEdit *edtUsuario, *edtTituloRegistro, *edtTituloMensagem;
    QComboBox* cbbTipo;
    QPlainTextEdit* mmoTexto;
    QPushButton *btnAdicionar, *btnEnviar, *btnAtualizarUsuario;
    QLabel* lblStatus;
    QPlainTextEdit* mmoCorpo;
    QListWidget* lstHistorico;
    // The chosen message, one line per row, each element of the document foldable.
    QTreeWidget* treHistorico;
    QMenu* popHistorico;
    QAction *actExcluir, *actReenviar;
    QWidget* pnlOK;
    QPushButton* btnOK;

  private:
    enum class Sending { None, Message, Resend };
    void buildPages();
    void mailSent(bool aOk, const QString& aError);
    void fillHistory();
    bool identityConfigured();
    bool startSending(Sending aWhat, const QString& aSubject, const QStringList& aBody);

    QPointer<TSMTPConfig> FSmtp;
    QString FCCO, FTo, FEmail, FCC;
    std::unique_ptr<TIniManager> FArqs, FMensagem, FMessHistory;
    QString FPath;
    bool FInitiated = false;
    QString FProject;
    bool FAdded = false;
    Sending FSending = Sending::None;
};
