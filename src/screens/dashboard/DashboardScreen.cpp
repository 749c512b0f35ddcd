#include "DashboardScreen.h"

#include "AddressMarks.h"
#include "Clock.h"
#include "ConflictsWindow.h"
#include "Exceptions.h"
#include "Globals.h"
#include "HistoryWindow.h"
#include "Identity.h"
#include "IdleTime.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LoansDialogs.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "People.h"
#include "Questions.h"
#include "Registers.h"
#include "ReportsWindow.h"
#include "ScreenFit.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "TextFile.h"
#include "Things.h"
#include "TimelineWindow.h"
#include "UpdateCheck.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

using quillo::AppTitle;
using quillo::AvailableArea;
using quillo::ExceptionHandler;
using quillo::FileVersionText;
using quillo::SignedIn;
using quillo::SignedInLogin;
using quillo::Suspended;

QString LastActivity = QStringLiteral("Sem mensagens...");

namespace {
const QStringList kColumns{"CMD",    "Quem", "Para quem", "O que",
                           "Quando", "ID",   "Status",    "Para/De"};
constexpr int kIdColumn = 5;
// How long the shutdown waits for the mail server's answer to the reminder it is sending.
constexpr int kCloseWaitMs = 30000;

QString Stamp() {
    const QDateTime now = quillo::Now();
    return quillo::ShortDateText(now.date()) + u' ' + quillo::LongTimeText(now.time());
}

int RowOf(QTableWidget* aGrid, const QString& aID) {
    for (int r = 0; r < aGrid->rowCount(); ++r)
        if (auto* item = aGrid->item(r, kIdColumn); item && item->text() == aID) return r;
    return -1;
}

void AppendRow(QTableWidget* aGrid, const QStringList& aCells) {
    const int row = aGrid->rowCount();
    aGrid->insertRow(row);
    for (int c = 0; c < aCells.size() && c < kColumns.size(); ++c)
        aGrid->setItem(row, c, new QTableWidgetItem(aCells[c]));
}
}  // namespace

TfrmApresentaA::TfrmApresentaA(Registers& aRegisters, TSMTPConfig* aSmtp, const QString& aAppFolder,
                               const QString& aProgramFolder, QWidget* aParent)
    : TformBasic(aParent), FRegisters(aRegisters), FSmtp(aSmtp), FAppFolder(aAppFolder) {
    setObjectName(QStringLiteral("frmApresentaA"));
    setWindowTitle(QStringLiteral("Apresentação"));
    setTitleText(QStringLiteral("Tervia System BR - Apresentação do aplicativo"));
    BuildForm();
    // The service reads the loans only in its passes, which wait until they are read.
    FService =
        std::make_unique<TOverdueService>(aRegisters.emprestimosBeingRead(), aRegisters.calendar());
    FSenderLock = std::make_unique<quillo::TSenderLock>(aAppFolder);
    FMark = std::make_unique<quillo::TRegistersMark>(aAppFolder);
    // Another program (quillo-remind, quillo-doc, a sync tool) replacing a register, or leaving
    // a conflict copy, shows without waiting for a pass: the folders are watched, not polled.
    FDataWatch.addPath(aAppFolder);
    FWatching = FDataWatch.addPath(aRegisters.dataFolder());
    tmrPastaDados.setSingleShot(true);
    tmrPastaDados.setInterval(500);
    connect(&FDataWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
        FDataChanged = true;
        tmrPastaDados.start();
    });
    connect(&tmrPastaDados, &QTimer::timeout, this, [this] {
        CheckConflicts();
        // A dialog open or a pass under way: read when they are done.
        if (!ReadRegistersChangedElsewhere()) tmrPastaDados.start(5000);
    });
    FService->set_p_Account(FSmtp);
    connect(FService.get(), &TOverdueService::activity, this, &TfrmApresentaA::Activity);
    connect(FService.get(), &TOverdueService::scheduleChanged, this,
            [this](const QStringList& aTimes) {
                lstAgenda->clear();
                lstAgenda->addItems(aTimes);
                RefreshAgendaTips();
            });
    connect(FService.get(), &TOverdueService::openEndedSeen, this, &TfrmApresentaA::AddReminderRow);
    connect(FService.get(), &TOverdueService::sendFailed, this, &TfrmApresentaA::AddFailure);
    connect(FService.get(), &TOverdueService::pausedChanged, this, [this](bool aPaused) {
        ActivityLine(aPaused ? TOverdueService::PausedText()
                             : QStringLiteral("Envio automático retomado"));
        lblPausado->setVisible(aPaused);
        btnRetomar->setVisible(aPaused);
        if (aPaused && FHooks.notify) FHooks.notify(AppTitle, TOverdueService::PausedText());
    });
    connect(FService.get(), &TOverdueService::passFinished, this,
            [this](int, const QList<TSendFailure>& aFailed) {
                if (aFailed.isEmpty() || !FHooks.notify) return;
                // One notification for the whole pass, however many failed.
                FHooks.notify(QStringLiteral("Falhas de envio"),
                              QStringLiteral("%1 lembrete(s) não enviado(s): %2")
                                  .arg(aFailed.size())
                                  .arg(aFailed.first().reason));
            });
    connect(FService.get(), &TOverdueService::reminderSent, this, [this](const QString& aID) {
        ActivityLine(QStringLiteral("Lembrete enviado: ") + aID);
        FillSummary();
    });
    connect(FService.get(), &TOverdueService::passFinished, this,
            &TfrmApresentaA::ReleaseSenderLock);
    // quillo-remind may have paused sending while the program was closed.
    FService->set_p_PauseFolder(aAppFolder);
    if (FSmtp)
        connect(FSmtp, &TSMTPConfig::settingsAccepted, FService.get(),
                &TOverdueService::SettingsChanged);

    // "Frases.txt" ships with the program's data.
    const QString frases = aProgramFolder + QStringLiteral("/Frases.txt");
    QStringList lines;
    if (QFile::exists(frases) && quillo::ReadTextLines(frases, lines))
        for (const QString& line : std::as_const(lines))
            if (!line.trimmed().isEmpty()) FFrases << line;

    tmrAtrazados.setInterval(30000);
    tmrStartOnce.setInterval(5000);
    tmrStartOnce.setSingleShot(true);
    tmrIdle.setInterval(1000);
    tmrDia.setInterval(1000);
    connect(&tmrAtrazados, &QTimer::timeout, this, &TfrmApresentaA::OverdueTick);
    connect(&tmrStartOnce, &QTimer::timeout, this, [this] {
        if (Waiting() || Suspended) return;
        FLampOn = !FLampOn;
        lblLampada->setEnabled(FLampOn);
        RunOverduePass();
    });
    connect(&tmrIdle, &QTimer::timeout, this, &TfrmApresentaA::IdleTick);
    FRest.set_p_Atividade([] { return LastActivity; });
    connect(&tmrDia, &QTimer::timeout, this, &TfrmApresentaA::DayTick);
}

TfrmApresentaA::~TfrmApresentaA() {
    tmrAtrazados.stop();
    tmrStartOnce.stop();
    tmrIdle.stop();
    tmrDia.stop();
    if (FIniA) {
        FIniA->setValue(QStringLiteral("Apresenta/CheckUpdOnCreate"), chkUpdInicio->isChecked());
        FIniA->setValue(QStringLiteral("Apresenta/CheckUpdShowDlg"),
                        chkMostrarDialogo->isChecked());
        FIniA->sync();
    }
}

bool TfrmApresentaA::Waiting() const {
    return FHooks.wizardVisible && FHooks.wizardVisible();
}

void TfrmApresentaA::Activity(const QString& aText) {
    LastActivity = aText;
    lblAtividade->setText(aText);
}

QString TfrmApresentaA::Frase() const {
    if (FFrases.isEmpty()) return QStringLiteral("Sem mensagens...");
    return FFrases.at(int(QRandomGenerator::global()->bounded(qsizetype(FFrases.size()))));
}

void TfrmApresentaA::FormCreate(bool aCrashReported) {
    const auto line = [this](const QString& aText) {
        if (FHooks.splashLine) FHooks.splashLine(aText);
    };
    const auto progress = [this](int aValue) {
        if (FHooks.splashProgress) FHooks.splashProgress(aValue);
    };
    FStarting = true;
    line(QStringLiteral("Iniciando o aplicativo"));
    FHoje = FOntem = quillo::Today();
    lblVersao->setText(QStringLiteral("Versão ") + FileVersionText());
    progress(10);
    FSession = std::make_unique<quillo::TSessionControl>(FAppFolder);
    FSession->FSessFim = quillo::Now();
    FSession->SessionRead();
    line(QStringLiteral("Sessão iniciada..."));
    progress(15);
    FIniA = std::make_unique<QSettings>(FAppFolder + QStringLiteral("/ApresentaA.ini"),
                                        QSettings::IniFormat);
    chkUpdInicio->setChecked(
        FIniA->value(QStringLiteral("Apresenta/CheckUpdOnCreate"), false).toBool());
    chkMostrarDialogo->setChecked(
        FIniA->value(QStringLiteral("Apresenta/CheckUpdShowDlg"), false).toBool());
    // The replies not yet opened, as the last session left them.
    for (const QString& row : FIniA->value(QStringLiteral("Respostas/Novas")).toStringList())
        AddReplyRow(row.section(u'\n', 0, 0), row.section(u'\n', 1));
    progress(35);
    line(QStringLiteral("Variáveis iniciadas..."));
    pgcMain->setCurrentIndex(0);
    grdLembretes->setRowCount(0);
    progress(55);
    tmrAtrazados.start();
    // Before the first pass, so that a reminder due while the program was closed counts
    // today as one of its collection dates.
    progress(75);
    const bool needed = FSession->NeedsRecalculation(aCrashReported, quillo::Now());
    FRegisters.calendar().LoadFiles(quillo::ShortDateText(FHoje));
    line(QStringLiteral("Datas disponíveis alocadas..."));
    // A long history of loans is still being read while the window shows: what needs the
    // loans follows once they are.
    const bool reading = !FRegisters.loansRead();
    if (reading) {
        AppendRow(grdResumo, {QString(), QStringLiteral("Carregando empréstimos...")});
        Activity(QStringLiteral("Carregando empréstimos..."));
    }
    FRegisters.whenLoansRead(this, [this, needed, line, reading] {
        FillSummary();
        StartInbox();
        if (reading) Activity(QStringLiteral("Empréstimos carregados"));
        // In the log too, with its time: when the loans are usable can be seen from outside.
        ExceptionHandler().set_iLogString(QStringLiteral("Empréstimos carregados"));
        if (needed) {
            line(QStringLiteral("Precisa de atualização nos items... atualizando..."));
            // The pass that follows keeps the lock; another sender recalculates by the same
            // rule.
            if (FSenderLock->tryLock()) {
                ReadRegistersChangedElsewhere();
                quillo::RecalculateCollections(FRegisters.emprestimos(), quillo::Now());
                line(QStringLiteral("Salvando alterações"));
                FRecalculated = true;
            }
        }
        RunOverduePass();
    });
    tmrDia.start();
    CheckConflicts();
    line(QStringLiteral("Serviços iniciados"));
    if (chkUpdInicio->isChecked()) {
        line(QStringLiteral("Verificado update"));
        CheckUpdate();  // answers later, on the label: start-up never waits for a server
    } else {
        lblUpdate->setText(QStringLiteral("Verificação de UPD desativada."));
    }
    line(lblUpdate->text());
    progress(100);
    FStarting = false;
    tmrIdle.start();
    tmrStartOnce.start();
    FSession->FSessIni = FSession->FSessLastHour = quillo::Now();
    line(QStringLiteral("Boa sessão!"));
}

void TfrmApresentaA::Finish() {
    tmrAtrazados.stop();
    tmrStartOnce.stop();
    tmrIdle.stop();
    tmrDia.stop();
    // A reminder the server may already have accepted is waited for and recorded, so the
    // next start does not send it again; those not yet handed over go at the next start.
    if (FInbox) FInbox->Stop();
    FService->Stop(kCloseWaitMs);
    FRest.Release();
    if (!FSession) return;
    FSession->FSessFim = FSession->FSessLastHour = quillo::Now();
    FSession->SessionWrite(true);
}

void TfrmApresentaA::Header(QTableWidget* aGrid) {
    aGrid->setColumnCount(int(kColumns.size()));
    aGrid->setHorizontalHeaderLabels(kColumns);
}

void TfrmApresentaA::RefreshAgendaTips() {
    // Before the loans are read there is nobody to name yet; the summary's fill comes back.
    if (!FRegisters.loansRead()) return;
    const QHash<QTime, QStringList> bySendTime =
        quillo::LoansBySendTime(FRegisters.emprestimos(), quillo::Today());
    for (int i = 0; i < lstAgenda->count(); ++i) {
        QListWidgetItem* item = lstAgenda->item(i);
        // Each time of the schedule is a send time plus one minute.
        const auto tick = quillo::TextToTime(item->text());
        const QTime send = tick ? tick->addSecs(-60) : QTime();
        const QStringList loans =
            tick ? bySendTime.value(QTime(send.hour(), send.minute())) : QStringList();
        const QString tip =
            loans.isEmpty() ? QStringLiteral("Nenhum lembrete marcado") : loans.join(u'\n');
        item->setToolTip(tip);
        item->setData(Qt::AccessibleDescriptionRole, tip);
    }
}

void TfrmApresentaA::FillSummary() {
    TEmprestimoManager& loans = FRegisters.emprestimos();
    QList<QStringList> rows;
    loans.set_p_onFindMines([&rows](const QString& aLine) {
        const QStringList f = aLine.split(u'\t');
        if (f.size() < 8) return;
        rows.append(
            {QString(), f[0], f[1], f[2] + QStringLiteral(": ") + f[3], f[4], f[5], f[6], f[7]});
    });
    loans.findMines(SignedIn ? SignedInLogin : QStringLiteral("None"));
    loans.set_p_onFindMines({});
    // Sized once: a row inserted at a time costs several times as much with years of loans.
    grdResumo->setRowCount(0);
    grdResumo->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < kColumns.size(); ++c)
            grdResumo->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    RefreshAgendaTips();
}

void TfrmApresentaA::AddReminderRow(const QString& aID) {
    if (RowOf(grdLembretes, aID) >= 0) return;
    TEmprestimoManager& loans = FRegisters.emprestimos();
    if (loans.findByID(aID) < 0) return;
    TEmprestimo& e = *loans.p_EmprestimoAtu();
    AppendRow(grdLembretes,
              {QString(), e.p_Eu().section(u'\t', 0, 0), e.p_Quem().section(u'\t', 0, 0), e.p_OQ(),
               e.p_DataCad(), e.p_ID(), e.StatusText(quillo::Now()),
               QStringLiteral("Quillo ") + e.p_ParaDe()});
}

void TfrmApresentaA::ActivityLine(const QString& aText) {
    // The same form as the lines the loans screen writes here.
    mmoAtividade->appendPlainText(Stamp().replace(u' ', QStringLiteral(" - ")) +
                                  QStringLiteral(": ") + aText);
}

void TfrmApresentaA::StartInbox() {
    if (FInbox) return;
    FInbox = std::make_unique<TInboxService>(FRegisters.emprestimos(), FAppFolder,
                                             FRegisters.dataFolder());
    connect(FInbox.get(), &TInboxService::finished, this, &TfrmApresentaA::InboxRead);
    connect(FInbox.get(), &TInboxService::failed, this, [this](const QString& aError) {
        lblCaixa->setText(aError);
        lblCaixa->setVisible(true);
        ActivityLine(aError);
    });
    connect(FInbox.get(), &TInboxService::pausedChanged, this, [this](bool aPaused) {
        if (aPaused && FHooks.notify)
            FHooks.notify(AppTitle, QStringLiteral("Leitura da caixa de entrada pausada: a "
                                                   "senha foi recusada três vezes"));
    });
    // Each pass's reminders may be answered: the inbox is read after it, and every 10 minutes.
    connect(FService.get(), &TOverdueService::passFinished, FInbox.get(),
            [this] { FInbox->Start(); });
    if (FSmtp) connect(FSmtp, &TSMTPConfig::settingsAccepted, FInbox.get(), &TInboxService::Resume);
    FInbox->StartTimer();
    FInbox->Start();
    // The addresses known to bounce, from earlier reads, until corrected on the person.
    for (const quillo::TAddressMark& m : quillo::TAddressMarks(FRegisters.dataFolder()).list())
        if (m.failing)
            lstFalhas->addItem(
                QStringLiteral("Endereço recusado: %1 — %2 %3 (%4)")
                    .arg(m.address, m.status, m.reason, quillo::DisplayDateText(m.when.date())));
}

void TfrmApresentaA::InboxRead(const quillo::TInboxOutcome& aOutcome) {
    lblCaixa->setVisible(false);
    TEmprestimoManager& loans = FRegisters.emprestimos();
    for (const QString& id : aOutcome.replyLoans) {
        if (loans.findByID(id) < 0) continue;
        const TEmprestimo& loan = *loans.p_EmprestimoAtu();
        const std::vector<quillo::TContact> contacts = quillo::ContactsOf(loan);
        const auto reply = std::find_if(contacts.rbegin(), contacts.rend(), [](const auto& c) {
            return c.kind == quillo::TContact::Kind::Reply;
        });
        if (reply == contacts.rend()) continue;
        const QString text =
            QStringLiteral("%1 %2 — %3 — %4: %5")
                .arg(quillo::DisplayDateText(reply->when.date()),
                     quillo::DisplayTimeText(reply->when.time()),
                     QString(loan.p_OQ()).replace(u'\t', QStringLiteral(" - ")),
                     quillo::OtherPersonName(loan), reply->text.value(0).left(120));
        AddReplyRow(id, text);
        ActivityLine(QStringLiteral("Resposta nova: ") + text);
    }
    if (!aOutcome.replyLoans.isEmpty()) {
        SaveReplyRows();
        if (FHooks.notify)
            FHooks.notify(QStringLiteral("Respostas novas"),
                          QStringLiteral("%1 resposta(s) aos lembretes").arg(aOutcome.replies));
    }
    for (const auto& b : aOutcome.bounced)
        AddFailure(
            {b.loanID, b.address, quillo::Now(), QStringLiteral("E-mail devolvido: ") + b.why});
}

void TfrmApresentaA::AddReplyRow(const QString& aID, const QString& aText) {
    auto* item = new QListWidgetItem(aText);
    item->setData(Qt::UserRole, aID);
    lstRespostas->insertItem(0, item);
}

void TfrmApresentaA::SaveReplyRows() {
    QStringList rows;
    for (int i = lstRespostas->count() - 1; i >= 0; --i)
        rows << lstRespostas->item(i)->data(Qt::UserRole).toString() + u'\n' +
                    lstRespostas->item(i)->text();
    if (!FIniA) return;
    FIniA->setValue(QStringLiteral("Respostas/Novas"), rows);
    FIniA->sync();
}

void TfrmApresentaA::AddFailure(const TSendFailure& aFailure) {
    ActivityLine(QStringLiteral("Lembrete não enviado: %1 (%2): %3")
                     .arg(aFailure.loanID, aFailure.address, aFailure.reason));
    lstFalhas->insertItem(0, QStringLiteral("%1 %2 — %3 — %4: %5")
                                 .arg(quillo::ShortDateText(aFailure.when.date()),
                                      quillo::LongTimeText(aFailure.when.time()), aFailure.loanID,
                                      aFailure.address, aFailure.reason));
    // The newest first, as many as the service keeps.
    while (lstFalhas->count() > TOverdueService::kFailuresKept)
        delete lstFalhas->takeItem(lstFalhas->count() - 1);
}

void TfrmApresentaA::OverdueTick() {
    if (Waiting() || Suspended) return;
    FLampOn = !FLampOn;
    lblLampada->setEnabled(FLampOn);
    const QTime now = quillo::Now().time();
    if (!FService->schedule().isOpen(now)) {
        const QString time = quillo::LongTimeText(now);
        if (++FThreadInc >= 2) {
            Activity(QStringLiteral("Adiando Thread... ") + time + u'\n' + Frase());
            FThreadInc = 0;
        } else {
            Activity(QStringLiteral("Adiando Thread... ") + time);
        }
        return;
    }
    // Sending does not need today's calendar file: a pass books what it sends.
    RunOverduePass();
}

void TfrmApresentaA::RunOverduePass() {
    if (!FRegisters.loansRead()) return;  // the first pass follows the reading
    if (!FSenderLock->tryLock()) {
        const QString text =
            QStringLiteral("Outro programa está enviando os lembretes (%1): passagem pulada")
                .arg(FSenderLock->holder());
        Activity(text);
        quillo::AddLogEntry(QStringLiteral("Lembretes"), {}, quillo::LogFileName, text);
        return;
    }
    if (ReadRegistersChangedElsewhere())
        FService->RunPass(SignedIn ? SignedInLogin : QStringLiteral("None"));
    ReleaseSenderLock();
}

void TfrmApresentaA::ReleaseSenderLock() {
    // Held while reminders of a pass are still with the server.
    if (!FService->p_ServiceBusy()) FSenderLock->unlock();
}

bool TfrmApresentaA::ReadRegistersChangedElsewhere() {
    // quillo-remind leaves a mark when its pass changed collection logs or the calendar,
    // which a register's own file does not show.
    const bool marked = FMark->changed();
    if (!marked && !FDataChanged) return true;
    if (!marked && !FRegisters.changedElsewhere()) {
        FDataChanged = !FWatching;
        return true;
    }
    if (!FRegisters.loansRead()) return false;  // read after the reading under way
    // A dialog's code may hold a record of the registers, and a pass its reminders: both wait.
    if (FService->p_ServiceBusy() || QThread::currentThread()->loopLevel() > 1 ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    QStringList read = FRegisters.readAgainChangedElsewhere();
    if (marked && !read.contains(QStringLiteral("Empréstimos"))) {
        TEmprestimoManager& loans = FRegisters.emprestimos();
        loans.Clear();
        loans.reload();
        read << QStringLiteral("Empréstimos");
    }
    FRegisters.calendar().reload();
    FRegisters.calendar().LoadFiles(quillo::ShortDateText(quillo::Today()));
    FMark->seen();
    FDataChanged = !FWatching;
    FillSummary();
    const QString text =
        QStringLiteral("Registros relidos (%1): outro programa os mudou").arg(read.join(u", "));
    Activity(text + QStringLiteral("... ") + Stamp());
    ActivityLine(text);
    quillo::AddLogEntry(QStringLiteral("Lembretes"), {}, quillo::LogFileName, text);
    return true;
}

void TfrmApresentaA::CheckConflicts() {
    const QString folder = FRegisters.dataFolder();
    const auto copies = quillo::FindConflictCopies(folder);
    const int kept = int(quillo::TConflictRegister(folder).list().size());
    QStringList lines;
    QStringList names;
    for (const auto& copy : copies) {
        names << copy.fileName;
        if (FCopiesSeen.contains(copy.fileName)) continue;
        // Said once per copy on the activity page and in the log.
        const QString text =
            QStringLiteral("Cópia em conflito encontrada: %1 (%2)")
                .arg(QFileInfo(copy.registerFile).completeBaseName(), copy.fileName);
        ActivityLine(text);
        quillo::AddLogEntry(QStringLiteral("Conflitos"), {}, quillo::LogFileName, text);
    }
    FCopiesSeen = names;
    if (!copies.empty())
        lines << QStringLiteral("Cópia em conflito encontrada: %1 (%2)%3")
                     .arg(QFileInfo(copies.front().registerFile).completeBaseName(),
                          copies.front().fileName,
                          copies.size() > 1 ? QStringLiteral(" e mais %1").arg(copies.size() - 1)
                                            : QString());
    if (kept > 0)
        lines << QStringLiteral("%1 conflito(s) entre gravações esperando sua escolha").arg(kept);
    lblConflitos->setText(lines.join(u'\n'));
    lblConflitos->setVisible(!lines.isEmpty());
    btnConflitos->setVisible(!lines.isEmpty());
}

void TfrmApresentaA::OpenHistory() {
    if (!SignedIn) {
        Questions::Inform(this, AppTitle, QStringLiteral("Logue primeiro!"));
        return;
    }
    if (!FRegisters.loansRead()) return;
    TfrmHistorico window(FRegisters, this);
    window.set_onReopened([this] {
        FillSummary();
        const QString text = QStringLiteral("Devolução desfeita: o empréstimo voltou aos abertos");
        Activity(text);
        ActivityLine(text);
    });
    window.exec();
}

void TfrmApresentaA::OpenTimeline(const QString& aID) {
    if (!SignedIn) {
        Questions::Inform(this, AppTitle, QStringLiteral("Logue primeiro!"));
        return;
    }
    if (!FRegisters.loansRead() || aID.isEmpty()) return;
    TfrmLinhaDoTempo window(FRegisters.emprestimos(), aID, &FRegisters.calendar(), FService.get(),
                            this);
    // The person's phones too: a loan keeps only those ticked for its collection by phone.
    if (const TEmprestimo* loan = FRegisters.emprestimos().byID(aID)) {
        TPessFile& people = FRegisters.pessoas();
        if (people.pessFindPQuem(loan->p_Quem().section(u'\t', 0, 0)) >= 0) {
            QStringList phones;
            for (const auto& c : people.p_Pessoa()->contatos()) {
                const QString digits = QString(c->p_ID()).remove(QRegularExpression("\\D"));
                if (!c->p_Deleted() && digits.size() >= 8) phones << c->p_ID();
            }
            window.set_p_PersonPhones(phones);
        }
    }
    window.set_onActivity([this](const QString& aText) {
        Activity(aText);
        ActivityLine(aText);
    });
    window.exec();
    FillSummary();
}

void TfrmApresentaA::OpenReports() {
    if (!SignedIn) {
        Questions::Inform(this, AppTitle, QStringLiteral("Logue primeiro!"));
        return;
    }
    if (!FRegisters.loansRead()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto facts = FRegisters.loanFacts(quillo::Today());
    QApplication::restoreOverrideCursor();
    TfrmRelatorios window(facts, quillo::Today(), this);
    window.exec();
}

void TfrmApresentaA::OpenConflicts() {
    if (!FRegisters.loansRead()) return;
    TfrmConflitos window(FRegisters, this);
    window.exec();
    CheckConflicts();
    FillSummary();
}

void TfrmApresentaA::DayTick() {
    if (Waiting()) return;
    // What quillo-remind sent shows (and is known to the loans screen) without waiting for
    // the next pass.
    ReadRegistersChangedElsewhere();
    const QDate today = quillo::Today();
    if (today <= FOntem) return;
    FOntem = today;
    FRegisters.calendar().LoadFiles(quillo::ShortDateText(today));
    // Left open across midnight (it lives in the tray for days), the program starts the new
    // day as a start does: a loan whose reminder day passed gets today as a collection date,
    // and the day's pass follows. Another sender holding the lock recalculates by the same
    // rule.
    if (FRegisters.loansRead() && FSenderLock->tryLock()) {
        if (ReadRegistersChangedElsewhere())
            quillo::RecalculateCollections(FRegisters.emprestimos(), quillo::Now());
        RunOverduePass();
    }
}

void TfrmApresentaA::IdleTick() {
    if (FStarting || Suspended || Waiting()) return;
    lblTimer->setEnabled(tmrAtrazados.isActive());
    FTempo = (FTempo + 1) % 60;
    if (isVisible()) lblSegundos->setText(QTime(0, 0).addSecs(FTempo).toString("HH:mm:ss"));
    const TRestSettings rest = FHooks.restSettings ? FHooks.restSettings() : TRestSettings();
    const qint64 idleMs = quillo::IdleMilliseconds();
    const bool idleNow = idleMs / 1000 > rest.ActivationSeconds();
    lblOcioso->setEnabled(idleNow);
    if (idleNow && FSession) {
        FSession->FSessLastHour = quillo::Now();
        FSession->SessionWrite(false);
    }
    if (FRest.Tick(idleMs, rest, AvailableArea(window()))) Activity(Frase());
}

void TfrmApresentaA::DarBaixa() {
    if (pgcMain->currentIndex() == 1) {
        Questions::Inform(
            this, AppTitle,
            QStringLiteral(
                "selecione a aba resumo depois um item da grade para executar este comando."));
        return;
    }
    const int row = grdResumo->currentRow();
    auto* cell = row >= 0 ? grdResumo->item(row, kIdColumn) : nullptr;
    if (!cell) return;
    const QString id = cell->text();
    prgDevolucao->setVisible(true);
    prgDevolucao->setValue(40);
    if (!Questions::AskYesNo(
            this, AppTitle,
            QStringLiteral("O Item: \n") + id + QStringLiteral("\n será removido. Confirma"))) {
        prgDevolucao->setVisible(false);
        return;
    }
    // What the loans screen's return asks: the thing's condition and photos.
    TEmprestimoManager& loans = FRegisters.emprestimos();
    if (loans.findByID(id) < 0) {
        prgDevolucao->setVisible(false);
        return;
    }
    TEmprestimo& loan = *loans.p_EmprestimoAtu();
    const auto answer = FReturnAsker ? FReturnAsker(loan.p_OQ())
                                     : quillo::AskReturnNote(this, loan.p_OQ().section(u'\t', 1));
    if (!answer) {
        prgDevolucao->setVisible(false);
        return;
    }
    quillo::RecordReturn(loan, quillo::Now(), answer->note, answer->photos);
    if (answer->mistake) quillo::MarkReturnedByMistake(loan);
    // Called directly, not from the loan's own returned event: the return frees that loan
    // object while its event would still be running.
    RegisterDevolution(id);
    prgDevolucao->setValue(100);
    prgDevolucao->setVisible(false);
}

void TfrmApresentaA::RegisterDevolution(QString aID) {
    prgDevolucao->setValue(0);
    TEmprestimoManager& loans = FRegisters.emprestimos();
    QString tipo, ident;
    if (loans.findByID(aID) >= 0) {
        tipo = loans.p_EmprestimoAtu()->p_OQ().section(u'\t', 0, 0);
        ident = loans.p_EmprestimoAtu()->p_OQ().section(u'\t', 1, 1);
    }
    // The register writes the history, leaves the loan out and reads itself again.
    if (!loans.DarBaixa(aID)) {
        prgDevolucao->setValue(0);
        const QString text = QStringLiteral(
            "Não foi possível dar baixa neste empréstimo: ele continua em aberto. Veja o log.");
        Activity(text);
        Questions::Inform(this, AppTitle, text, QMessageBox::Warning);
        return;
    }
    prgDevolucao->setValue(60);
    FillSummary();
    if (int r = RowOf(grdLembretes, aID); r >= 0) grdLembretes->removeRow(r);
    // The thing is free again unless another open loan holds it.
    TCoisaManager& coisas = FRegisters.coisas();
    for (const auto& c : coisas.p_coisas()) {
        if (c->p_Deleted() || c->p_Tipo().compare(tipo, Qt::CaseInsensitive) != 0 ||
            c->p_ID().compare(ident, Qt::CaseInsensitive) != 0)
            continue;
        c->set_p_Emprestado(loans.verifyObject(tipo, ident));
    }
    if (!coisas.save())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Devolução: não foi possível gravar a situação das coisas"));
    prgDevolucao->setValue(100);
    Activity(QStringLiteral("Devolução registrada...") + Stamp());
}

void TfrmApresentaA::OpenScreen(const QString& aName) {
    // The main window tells a user who is not signed in where to sign in.
    if (FHooks.openScreen)
        FHooks.openScreen(aName);
    else if (!SignedIn)
        Questions::Inform(this, AppTitle, QStringLiteral("Logue primeiro!"));
}
