// The loans screen: registers a loan to or from a person, lists and returns the open loans,
// and runs the manual side of a collection (mail now, log a call, close it).
#pragma once

#include "LendingRecord.h"

#include "BaseScreen.h"
#include "LoansDialogs.h"
#include "RecordTypes.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class QDateTimeEdit;
class TCoisaManager;
class TCtrlDataMan;
class TEmprestimo;
class TEmprestimoManager;
class TPessData;
class TPessFile;
class TSMTPConfig;

class TfrmEmprestimos : public TformBasic {
    Q_OBJECT
  public:
    TfrmEmprestimos(TEmprestimoManager& aLoans, TCoisaManager& aCoisas, TPessFile& aPessoas,
                    TCtrlDataMan& aCalendar, TSMTPConfig* aSmtp, QWidget* aParent = nullptr);
    ~TfrmEmprestimos() override;

    // Hooks to the rest of the program; each may stay empty.
    struct Hooks {
        std::function<void()> openThings;                   // the link "O que estou emprestando:"
        std::function<void()> openPeople;                   // the link "Para quem (de quem)..."
        std::function<void(const QString&)> activity;       // the dashboard's activity memo
        std::function<void(const QString&)> threadTimeAdd;  // a send time for the overdue service
        std::function<void()> startOverduePass;             // one overdue pass after a save
        std::function<void(bool)> overdueTimer;             // stop (false) / restart (true)
        std::function<void(const QString&)> summaryRow;     // a findMines line for the dashboard
        std::function<void()> summaryClear;
        std::function<void()> openHistory;                 // "Histórico..." in the loans' menu
        std::function<void(const QString&)> openTimeline;  // a loan's "Linha do tempo..."
        // What the loans so far say of a person (by alias), shown when one is chosen.
        std::function<quillo::TPersonRecord(const QString&)> personRecord;
    };
    Hooks& hooks() { return FHooks; }

    // Choosers tests answer instead of a window: the pick list (-1 cancelled), the return
    // note (nullopt cancelled) and the extension (nullopt cancelled).
    using PickList = std::function<int(const QStringList& aItems)>;
    using ReturnAsker = std::function<std::optional<TReturnNote>(const QString& aThing)>;
    using ExtensionAsker = std::function<std::optional<TExtension>(const QDate& aDue)>;
    void set_p_PickList(PickList a) { FPickList = std::move(a); }
    void set_p_ReturnAsker(ReturnAsker a) { FReturnAsker = std::move(a); }
    void set_p_ExtensionAsker(ExtensionAsker a) { FExtensionAsker = std::move(a); }

    TEditMode p_EditMode() const { return FEditMode; }
    TEditModified p_EditModified() const { return FEditModified; }
    bool p_Terminei() const { return FTerminei; }
    bool p_TemATRAZADO() const { return FTemATRAZADO; }
    bool p_Sending() const { return FSending; }

    // Fills the user label, the people and things lists and the grids again.
    void FormShow();
    void ShowPage(const QString& aName);  // "Menu", "Cadastro", "Pesquisa", "Cobranças"
    void SelectPerson(int aRow);
    void SelectThing(int aRow);
    void ChangeDirection();
    void ResetCollectionSettings();
    void ShowTermPage(const QString& aTerm);
    void PorEmailChanged();
    void PorTelefoneChanged();
    void VerificarDisponibilidade();
    void ChooseHour(const QString& aHour);
    void VerListaCoisas();
    // Back from the things screen with a thing just registered: it is chosen, and the rest
    // of the form stays as the user left it.
    void ThingRegistered(const QString& aTipo, const QString& aID);
    void VerListaPessoas();
    void Salvar();
    void Novo();
    // Search grid.
    void SelectSearchRow(int aRow);
    // Shows the loans whose people or thing contain the text (case and accents aside).
    void FilterSearch(const QString& aText);
    void Editar(int aRow);
    void DarBaixa(int aRow);
    void Excluir();
    void Prorrogar(const QString& aID);
    // Collections.
    void FillCobrancas();
    // A loan the overdue service found to collect: it joins the list when missing, and a due
    // one (not open-ended) marks the screen as having an overdue loan.
    void CobrancaVista(const QString& aID, bool aAtrasado);
    void SelectCobrancaRow(int aRow);
    void AbrirCobranca(int aRow);
    void EnviarAgora();
    void RegistrarLigacao();
    void Terminei();
    // The activity log line: date " - " time ": " text.
    void LogActivity(const QString& aText);
    // The loan whose collection is open (empty when none).
    const QString& openCollection() const { return FCobrancaID; }

    // Controls (named as the user sees them; tests drive them).
    QStackedWidget* pgcMain;
    QPushButton *btnMenuCadastro, *btnMenuPesquisa, *btnMenuCobrancas;
    QLabel* lblEu;
    QPushButton *lnkCoisas, *lnkPessoas, *lnkVerListaCoisas, *lnkVerListaPessoas;
    QToolButton *btnRefreshCoisas, *btnRefreshPessoas;
    QPushButton* btnFichaPessoa;
    QStringList FFichaDetails;
    void ShowPersonRecord(const QString& aAlias);
    QComboBox *cbbCoisas, *cbbPessoas, *cbbParaDe, *cbbTermo, *cbbHorasDisp;
    QLineEdit *edtID, *edtDataCalc;
    QTabWidget* pgcCondicoes;
    QStackedWidget* pgcTermo;
    QCheckBox *chkIndeterminado, *chkUsarVenc, *chkUsarDias;
    QDateTimeEdit* dtpVencimento;
    QSpinBox *spnDias, *spnVezes, *spnIntervalo;
    QPushButton *btnVerificarVenc, *btnVerificarDias;
    QPlainTextEdit *mmoInfoVenc, *mmoInfoDias;
    QTimeEdit* tedHoraEnvio;
    QCheckBox *chkCobrarAuto, *chkPorEmail, *chkPorTelefone;
    // "Lembrar N dias antes do vencimento": its index is N (0 none).
    QComboBox* cbbLembrarAntes;
    QListWidget *lstEmails, *lstFones;
    QPlainTextEdit* mmoTexto;
    QLabel* lblPlaceholders;
    QPushButton *btnSalvar, *btnNovo;
    QProgressBar* prgSalvar;
    QPlainTextEdit* mmoInfoPesquisa;
    QLineEdit* edtProcurar;  // find as you type over person and thing
    QTableWidget* grdPesquisa;
    QProgressBar* prgPesquisa;
    QCheckBox* chkVoltarEdicao;
    QAction *actDarBaixa, *actEditar, *actExcluir, *actProrrogar, *actHistorico, *actLinhaDoTempo,
        *actLinhaDoTempoCob;
    void OpenTimeline(QTableWidget* aGrid, int aIdColumn);
    QComboBox* cbbDatasCobranca;
    QPushButton *btnTerminei, *btnProrrogarCob;
    QTableWidget* grdCobrancas;
    QTabWidget* pgcCobranca;
    QWidget *tsEnvioEmail, *tsTelefone, *tsInfo;
    QPlainTextEdit *mmoEmail, *mmoLigacao, *mmoInfoCob;
    QCheckBox *chkPorEmailAuto, *chkPorTelefoneAuto, *chkPrometeu;
    QDateEdit* dtpPrometeu;
    QListWidget *lstEmailsCob, *lstFonesCob;
    QPushButton *btnEnviarAgora, *btnRegistrarLigacao;
    QLabel* lblEnviando;

  private:
    // What the status line says of a saved loan: thing, direction, person and due date.
    QString SavedLoanText(const TEmprestimo& aLoan) const;
    void AddCobrancaRow(const TEmprestimo& aLoan);
    void BuildForm();
    QWidget* BuildCadastro();
    QWidget* BuildPesquisa();
    QWidget* BuildCobrancas();
    void BuildShortcuts();
    void FillMe();
    void FillPessoas();
    void FillCoisas();
    void RefillGrids();
    void AddMine(const QString& aLine);
    // Lists the open loans into the search grid (and the dashboard's summary).
    void ListMines();
    // The thing flags follow the open loans; the register is saved when one changed.
    void SyncLentFlags();
    void Modified();
    TPessData* Other() const;
    QStringList Checked(QListWidget* aList) const;
    void FillContacts(QListWidget* aList, TPessData* aPerson, const QStringList& aKinds);
    QPlainTextEdit* ActivityMemo() const;
    TEmprestimo* LoanOfSearchRow(int aRow);
    void ShowCollectionPages(TEmprestimo& aLoan);
    void SendNext();
    void SendDone(bool aOk, const QString& aError);
    void MailExtension(TEmprestimo& aLoan, const QString& aNote);
    std::optional<TReturnNote> AskReturn(const QString& aThing);
    std::optional<TExtension> AskExtension(const QDate& aDue);
    int AskPick(const QStringList& aItems);

    TEmprestimoManager& FLoans;
    TCoisaManager& FCoisas;
    TPessFile& FPessoas;
    TCtrlDataMan& FCalendar;
    QPointer<TSMTPConfig> FSmtp;
    Hooks FHooks;
    PickList FPickList;
    ReturnAsker FReturnAsker;
    ExtensionAsker FExtensionAsker;

    TEditMode FEditMode = modeIns;
    TEditModified FEditModified = emNotModified;
    bool FTerminei = true;
    bool FTemATRAZADO = false;
    bool FMeIncluded = false, FPQuemIncluded = false, FCoisaIncluded = false;
    bool FFilling = false;  // drop-downs being filled or set by the program
    QString FCobrancaID;    // the loan whose collection is open
    // Sending "Enviar agora...": one message per recipient, one after the other.
    bool FSending = false;
    QStringList FSendQueue;
    QStringList FSendBody;
    QString FSendFrom;
    QString FSendLoan;
    bool FSendMarks = false;  // the sending is the collection's: a success marks today's entry
    bool FLastSendOk = false;
};
