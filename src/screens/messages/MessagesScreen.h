// TfrmBonus, the messages screen: short messages for somebody, from somebody, kept in the
// messages register, mailed to a registered addressee, read in a reader window; with a quick
// registration of a person.
#pragma once

#include "BaseScreen.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TCtrlDataMan;
class TPessFile;
class TRecado;
class TRecadoManager;
class TSMTPConfig;

// "Leitura de recados - <title>": the text of one message, read-only.
class TfrmLeituraRecado : public QDialog {
    Q_OBJECT
  public:
    TfrmLeituraRecado(const QString& aTitle, const QStringList& aText, QWidget* aParent);
    QPlainTextEdit* mmoRecado;
    QPushButton* btnFechar;
};

class TfrmBonus : public TformBasic {
    Q_OBJECT
  public:
    // The settings of "Recado.ini", section "Recado".
    struct Settings {
        bool LidosSavfe = true;    // "Salvar recados lidos"
        bool HistoryUse = false;   // "Usar arquivo de histórico"
        bool LidosSempre = false;  // "Mostrar sempre Recados Lidos"
        bool EmailAuto = true;     // "Mandar email automaticamente"
    };
    // aSmtp sends the mails (none without it); aSettingsFolder holds "Recado.ini" and
    // aDataFolder the pick lists of the quick registration.
    TfrmBonus(TRecadoManager& aRecados, TPessFile& aPessoas, TCtrlDataMan& aCalendar,
              TSMTPConfig* aSmtp, const QString& aSettingsFolder, const QString& aDataFolder,
              QWidget* aParent = nullptr);
    ~TfrmBonus() override;

    // Where lines of the activity log go (the loans' activity on the dashboard).
    void set_activity(std::function<void(const QString&)> a) { FActivity = std::move(a); }
    static const QString& TitlePlaceholder();
    bool sending() const { return FSending; }

    void RegistrarRecado();
    void FillGrid();
    // The reader window of the message on aRow; the message is marked read when it closes.
    TfrmLeituraRecado* Ler(int aRow);
    void Excluir();
    void MarcarComoLido();
    void RemoverLidos();
    // The register's mail event for the message aTitle.
    void SendRecadoMail(const QString& aTitle);
    // The people of the register, as the pick lists show them.
    void FillPessoas();

    // "Mini cadastro"
    void AdicionarContato();
    bool SalvarRegistro();
    void NovoRegistro();

    QTabWidget* pgcBonus;
    // "Anotações"
    QLineEdit* edtTitulo;
    QPlainTextEdit* mmoRecado;
    QComboBox* cbbPrioridade;
    QTabWidget* pgcPartes;
    QComboBox *cbbPQuemCad, *cbbDeQuemCad, *cbbPQuemMisto;
    QLineEdit *edtPQuem, *edtDeQuem, *edtDeQuemMisto;
    QPushButton* btnRegistrar;
    QProgressBar* pbRegistro;
    QTableWidget* grdRecados;
    QMenu* popRecados;
    QAction *actExcluir, *actMarcarLido, *actRemoverLidos;
    // "Configurações"
    QCheckBox *chkLidosSave, *chkHistoryUse, *chkLidosSempre, *chkEmailAuto;
    // "Mini cadastro"
    QLineEdit *edtNome, *edtApelido, *edtContatoID;
    QComboBox *cbbSexo, *cbbCategoria, *cbbTipoContato;
    QPlainTextEdit* mmoObs;
    QPushButton *btnAdicionarContato, *btnSalvarRegistro, *btnNovo;
    QTableWidget* grdContatos;

  protected:
    bool eventFilter(QObject* aObject, QEvent* aEvent) override;

  private:
    void buildRecadosPage();
    void buildSettingsPage();
    void buildMiniPage();
    void readSettings();
    void writeSettings() const;
    void resetForm();
    void mailSent(bool aOk, const QString& aError);
    void activity(const QString& aLine);
    QString titleOfRow(int aRow) const;
    void saveAndList();
    void keepInHistory(const std::vector<TRecado*>& aRecados);

    TRecadoManager& FRecados;
    TPessFile& FPessoas;
    TCtrlDataMan& FCalendar;
    QPointer<TSMTPConfig> FSmtp;
    QString FSettingsFile;
    QString FDataFolder;
    Settings FSettings;
    std::function<void(const QString&)> FActivity;
    bool FSending = false;
    bool FMiniModified = false;
};
