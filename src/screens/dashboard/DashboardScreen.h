// The dashboard: the summary of the user's loans and open-ended loans, the activity, and
// the machinery behind them: the overdue tick and its passes, the session control, the
// day-change reload of the quota calendar and the idle watch.
#pragma once

#include "BaseScreen.h"
#include "InboxService.h"
#include "LoansDialogs.h"
#include "OverdueRules.h"
#include "OverdueService.h"
#include "RestScreenWatch.h"
#include "SenderLock.h"

#include <QDate>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QProgressDialog;
class QSettings;
class Registers;
class TSMTPConfig;
class TfrmUpdateInfo;
namespace quillo {
class TUpdateCheck;
struct TUpdateResult;
}  // namespace quillo

// What the program shows while the dashboard is the one talking: LastActivity.
extern QString LastActivity;

class TfrmApresentaA : public TformBasic {
    Q_OBJECT
  public:
    // aAppFolder holds "SessControl.iniEx" and "ApresentaA.ini"; aProgramFolder the
    // program's installed data ("Frases.txt").
    TfrmApresentaA(Registers& aRegisters, TSMTPConfig* aSmtp, const QString& aAppFolder,
                   const QString& aProgramFolder, QWidget* aParent = nullptr);
    ~TfrmApresentaA() override;

    // Hooks to the main window; each may stay empty.
    struct Hooks {
        // "Coisas", "Pessoas", "Emprestimos", "Bonus"
        std::function<void(const QString&)> openScreen;
        std::function<void()> controlPanel;
        std::function<void()> exit;
        std::function<void(const QString&, const QString&)> notify;  // tray: title, text
        std::function<void(const QString&)> splashLine;
        std::function<void(int)> splashProgress;
        std::function<bool()> wizardVisible;
        std::function<TRestSettings()> restSettings;  // the rest screen's settings
    };
    Hooks& hooks() { return FHooks; }

    // The start-up sequence; aCrashReported: the previous run ended with a crash report.
    void FormCreate(bool aCrashReported);
    // The shutdown's part: timers stopped, session recorded as ended cleanly.
    void Finish();

    void ThreadTimeAdd(const QString& aTime) { FService->ThreadTimeAdd(aTime); }
    void ProcessAtrazado(const QString& aID) { FService->ProcessAtrazado(aID); }
    // Moves the loan into the history, lists the loans again and frees its thing.
    void RegisterDevolution(QString aID);
    void DarBaixa();  // "Dar baixa (Devolvido)" on the selected summary row
    // One overdue pass, when no other program (quillo-remind) is sending: the registers
    // another program's pass changed are read again first.
    void RunOverduePass();
    // Reads the registers again when another program's pass changed them; false when they
    // are still to be read (a dialog waits, or a pass of this program is under way).
    bool ReadRegistersChangedElsewhere();
    void OverdueTick();
    void IdleTick();
    void DayTick();
    void FillSummary();
    // Each time of "Agenda de envios" names, in its tooltip, the loans booked at it.
    void RefreshAgendaTips();
    void SessionWrite(bool aTerminate) { FSession->SessionWrite(aTerminate); }
    QString Frase() const;
    // "Verificar agora...": fetches the version information off the window thread; the
    // update label and, for a newer version, its information window show the answer.
    void CheckUpdate();
    void ConfigureUpdate();  // the update server's settings
    // "Exportar agenda (.ics)": the open loans with a due date into an iCalendar file the
    // user chooses; exporting again after a change updates the calendar's events.
    void ExportCalendar();
    quillo::TUpdateCheck& updateCheck();
    TfrmUpdateInfo* updateInfo() const;  // the information window of a newer version

    TOverdueService& service() const { return *FService; }
    // The inbox reader; none until the loans are read.
    TInboxService* inbox() const { return FInbox.get(); }
    // What a read of the inbox brought: new replies listed, bounces among the failures.
    void InboxRead(const quillo::TInboxOutcome& aOutcome);
    quillo::TSessionControl& session() const { return *FSession; }
    bool p_ServiceBusy() const { return FService->p_ServiceBusy(); }
    bool p_Recalculated() const { return FRecalculated; }
    const QStringList& frases() const { return FFrases; }
    RestScreenWatch& restScreen() { return FRest; }

    QTabWidget* pgcMain;
    QTableWidget *grdResumo, *grdLembretes;
    QPlainTextEdit* mmoAtividade;
    QPushButton *btnCoisas, *btnPessoas, *btnEmprestimos, *btnHistorico, *btnLinhaDoTempo,
        *btnRelatorios, *btnExportarAgenda, *btnPainel, *btnBonus, *btnSair;
    QLabel *lblVersao, *lblUpdate, *lblSegundos, *lblLampada, *lblTimer, *lblOcioso, *lblUsuario,
        *lblAtividade, *lblPausado, *lblConflitos, *lblCaixa;
    QPushButton *lnkVerificar, *btnConfigUpdate, *btnRetomar, *btnConflitos, *btnLerCaixa;
    QCheckBox *chkUpdInicio, *chkMostrarDialogo;
    QListWidget *lstAgenda, *lstFalhas, *lstRespostas;
    QProgressBar* prgDevolucao;
    QMenu* popGrade;
    QAction *actDarBaixa, *actExcluir, *actCobrar, *actLinhaDoTempo;
    QTimer tmrAtrazados, tmrStartOnce, tmrIdle, tmrDia;
    // The data folder changed: what others wrote is read once the changes settle.
    QTimer tmrPastaDados;

    // Sync tools' conflict copies and the conflicts merges kept: the line under the failures.
    void CheckConflicts();
    void OpenConflicts();

    // "Histórico": the returned loans (also from the loans screen's menu).
    void OpenHistory();
    // The timeline of an open loan, where it can be collected now.
    void OpenTimeline(const QString& aID);
    void OpenReports();
    // Tests answer the return's note and photos instead of a window (nullopt: given up).
    using ReturnAsker = std::function<std::optional<TReturnNote>(const QString& aThing)>;
    void set_p_ReturnAsker(ReturnAsker a) { FReturnAsker = std::move(a); }

  private:
    void BuildForm();
    void OpenScreen(const QString& aName);
    void AddFailure(const TSendFailure& aFailure);
    void AddReminderRow(const QString& aID);
    void Activity(const QString& aText);
    // A line on the "Atividade" page: what the service did that the user should see later.
    void ActivityLine(const QString& aText);
    bool Waiting() const;
    void ReleaseSenderLock();
    static void Header(QTableWidget* aGrid);
    void UpdateChecked(const quillo::TUpdateResult& aResult);

    Registers& FRegisters;
    QPointer<TSMTPConfig> FSmtp;
    QString FAppFolder;
    Hooks FHooks;
    std::unique_ptr<TOverdueService> FService;
    std::unique_ptr<TInboxService> FInbox;
    void StartInbox();
    // "Respostas novas": kept until the user opens the loan's timeline from the list.
    void AddReplyRow(const QString& aID, const QString& aText);
    void SaveReplyRows();
    std::unique_ptr<quillo::TSessionControl> FSession;
    std::unique_ptr<quillo::TSenderLock> FSenderLock;
    std::unique_ptr<quillo::TRegistersMark> FMark;
    QFileSystemWatcher FDataWatch;
    // The data folder changed since its registers were last compared with their files; always
    // set where the folder cannot be watched. Spares the passes hashing unchanged files.
    bool FDataChanged = true;
    bool FWatching = false;
    ReturnAsker FReturnAsker;
    QStringList FCopiesSeen;
    std::unique_ptr<QSettings> FIniA;
    std::unique_ptr<quillo::TUpdateCheck> FUpdateCheck;
    QPointer<QProgressDialog> FUpdateDialog;
    QPointer<TfrmUpdateInfo> FUpdateInfo;
    QStringList FFrases;
    RestScreenWatch FRest;
    QDate FHoje, FOntem;
    int FTempo = 0;
    int FThreadInc = 0;
    bool FStarting = false;
    bool FRecalculated = false;
    bool FLampOn = false;
};
