// The dashboard driven through its controls, offscreen, with the clock pinned: the summary,
// a return from it, the session record, the reminder pass it starts, "Bonus", the update
// check against a real FTP server and the rest screen.
#include "Clock.h"
#include "DashboardScreen.h"
#include "Globals.h"
#include "IdleTime.h"
#include "LoanCalendar.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "Questions.h"
#include "Registers.h"
#include "ScreenFit.h"
#include "SignInState.h"
#include "Style.h"
#include "TestSupport.h"
#include "Things.h"
#include "UpdateWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::AvailableArea;
using quillo::FolderSet;
using quillo::ScopedClock;
using quillo::SignedIn;
using quillo::SignedInLogin;

namespace {
// The pinned "now" of every test, 10/03/2026 at 09:00: the fixture's clock returns it, so reminder
// dates such as "10/03/2026", activity lines stamped "10/03/2026 - 09:00:00" and the rest screen's
// idle minutes are all counted from here unless a test sets its own clock.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));

// A loan from jo registered on 01/03/2026, due on the first of aDates (its collection
// dates), reminded at aHour.
TEmprestimo& LendDue(TEmprestimoManager& aLoans, const QString& aThing, const QString& aWho,
                     const QString& aParaDe, const QString& aHour, const QStringList& aDates) {
    // The inserted loan becomes the current one, and its fields are set through it; nothing is
    // saved here, so the caller saves or leaves the loan in memory.
    aLoans.EmprestimoIns();
    TEmprestimo& e = *aLoans.p_EmprestimoAtu();
    // The part before the tab, "jo", is the login the fixture signs in with, so the loan counts as
    // the signed-in user's.
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem(aWho);
    e.set_p_OQ(aThing);
    e.set_p_DataCad("01/03/2026");
    e.set_p_HoraCad("09:05:04");
    e.set_p_ParaDe(aParaDe);
    // A due-date loan whose first date serves as both its due time and its overdue date.
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo(aDates.first());
    e.set_p_DataAtrazo(aDates.first());
    e.set_p_CobraHoraEnvio(aHour);
    // The whole list is assigned, so later dates stay collection dates; the Furadeira in the
    // agenda test keeps 12/03 after its 09/03 has passed.
    e.p_DatasCobranca() = aDates;
    return e;
}

// Each test gets a fresh temporary folder set holding one saved open-ended loan of "Dom Casmurro"
// to ana, with the thing marked as lent, signed in as jo and with every question answered
// headless.
class Dashboard : public ::testing::Test {
  protected:
    void SetUp() override {
        // Headless questions show no dialog and take their answers from
        // setNextAnswer/setNextFileName; clearing the shown texts means each test sees only its
        // own messages.
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        SignedInLogin = QStringLiteral("jo");
        SignedIn = true;
        // All four folders live under the temporary folder and are created up front so that the
        // registers can write into them.
        folders.DataFolder = dir.filePath("dados");
        folders.ControlFolder = dir.filePath("ctrl");
        folders.CepFolder = dir.filePath("cep");
        folders.AppFolder = dir.filePath("app");
        for (const QString& f :
             {folders.DataFolder, folders.ControlFolder, folders.CepFolder, folders.AppFolder})
            QDir().mkpath(f);
        {
            // These Registers are destroyed at the end of the block, so the screen's own
            // Registers, built later by open(), reads this loan only from the saved files.
            Registers r(folders);
            r.coisas().coisaIns("Dom Casmurro", "Livro");
            // Marked as lent so that the return test can see the return free it again.
            r.coisas().p_coisaAtu()->set_p_Emprestado(true);
            r.coisas().save();
            TEmprestimoManager& loans = r.emprestimos();
            loans.EmprestimoIns();
            TEmprestimo& e = *loans.p_EmprestimoAtu();
            e.set_p_Eu("jo\tJo");
            e.set_p_Quem("ana\tAna");
            e.set_p_OQ("Livro\tDom Casmurro");
            e.set_p_DataCad("01/03/2026");
            e.set_p_HoraCad("09:05:03");
            e.set_p_ParaDe("Para");
            // Open-ended: the loan has no due date, so it is listed for manual control on the
            // reminders grid and left out of the calendar export.
            e.set_p_CobraQuando(TEmprestimo::Indeterminado());
            e.set_p_CobraHoraEnvio("08:00:00");
            // The ID is kept to find this loan in the summary grid and in the history file.
            id = e.p_ID();
            loans.save();
        }
    }
    // The screen holds a reference to *registers, so it is destroyed first; the other order would
    // leave it pointing at destroyed registers while it is torn down.
    void TearDown() override {
        screen.reset();
        registers.reset();
        Questions::setHeadless(false);
    }
    // Reads the saved files into new Registers and builds the dashboard over them. Calling it
    // again after both are reset repeats a start of the program, which the session test relies on.
    TfrmApresentaA& open() {
        registers = std::make_unique<Registers>(folders);
        screen = std::make_unique<TfrmApresentaA>(*registers, nullptr, folders.AppFolder,
                                                  QString::fromUtf8(QUILLO_SOURCE_DIR "/data"));
        screen->FormCreate(false);
        return *screen;
    }
    QTemporaryDir dir;
    FolderSet folders;
    // Captures the log for the duration of the test; log.count later counts the matching messages.
    quillo::test::LogCapture log;
    // Declared before the registers and the screen, so it is already pinned when they are built.
    ScopedClock clock{kNow};
    std::unique_ptr<Registers> registers;
    std::unique_ptr<TfrmApresentaA> screen;
    QString id;
};
}  // namespace

TEST_F(Dashboard, AReturnFromTheSummaryMovesTheLoanToTheHistoryAndFreesTheThing) {
    TfrmApresentaA& d = open();
    // The one open loan from the fixture; column 5 of the summary holds the loan's ID.
    ASSERT_EQ(d.grdResumo->rowCount(), 1);
    EXPECT_EQ(d.grdResumo->item(0, 5)->text(), id);
    EXPECT_EQ(d.grdLembretes->rowCount(), 1);  // open-ended: listed for manual control
    // A row must be selected for actDarBaixa to act on.
    d.grdResumo->setCurrentCell(0, 1);

    // Answers the "Confirma" question, so the note asker is never reached.
    Questions::setNextAnswer(false);  // "Confirma" answered No: nothing changes
    d.actDarBaixa->trigger();
    EXPECT_EQ(d.grdResumo->rowCount(), 1);
    EXPECT_EQ(registers->emprestimos().p_Count(), 1);

    // The return's note is asked as on the loans screen; given up, nothing changes either.
    d.set_p_ReturnAsker([](const QString&) { return std::nullopt; });
    Questions::setNextAnswer(true);
    d.actDarBaixa->trigger();
    EXPECT_EQ(registers->emprestimos().p_Count(), 1);
    d.set_p_ReturnAsker([](const QString&) {
        // The first list of the note, "capa riscada", is what the history keeps as the
        // "EstadoDevolucao" extra.
        return std::optional<TReturnNote>(TReturnNote{{"capa riscada"}, {}});
    });
    Questions::setNextAnswer(true);
    d.actDarBaixa->trigger();
    EXPECT_EQ(d.grdResumo->rowCount(), 0);
    EXPECT_EQ(d.grdLembretes->rowCount(), 0);
    EXPECT_EQ(registers->emprestimos().p_Count(), 0);
    EXPECT_TRUE(LastActivity.startsWith(QString::fromUtf8("Devolução registrada...")));
    // A separate manager reads the history file from disk, which proves that the return was saved
    // and not only held in memory.
    TEmprestimoManager history("EmprestimosHist", folders.DataFolder);
    history.initialize();
    // findByID returns the index of the loan; 0 because the returned loan is the only entry in the
    // history.
    ASSERT_EQ(history.findByID(id), 0);
    EXPECT_TRUE(history.p_EmprestimoAtu()->p_Devolvido());
    EXPECT_EQ(history.p_EmprestimoAtu()->p_Extra("EstadoDevolucao"), QStringList{"capa riscada"});
    EXPECT_FALSE(history.p_EmprestimoAtu()->p_Extra("DevolvidoEm").isEmpty());
    // The things are read again from disk to see that "Dom Casmurro" was freed and saved.
    TCoisaManager things(folders.DataFolder);
    ASSERT_EQ(things.p_coisas().size(), 1u);
    EXPECT_FALSE(things.p_coisas()[0]->p_Emprestado());
}

// A long history is read while the window shows: the summary says so until the loans are read,
// then lists them, and the first pass of the start follows the reading.
TEST_F(Dashboard, WhileTheLoansAreReadTheSummarySaysSoAndTheStartsPassFollowsTheReading) {
    {
        // Another user's loans, far from due, make the reading long enough to be seen.
        TEmprestimoManager loans("Emprestimos", folders.DataFolder);
        loans.initialize();
        // 3000 of bia's loans whose collection date is a year away, enough to make the background
        // reading last while the window shows.
        for (int i = 0; i < 3000; ++i) {
            loans.EmprestimoIns();
            TEmprestimo& e = *loans.p_EmprestimoAtu();
            e.set_p_Eu("bia\tBia");
            e.set_p_Quem(QStringLiteral("p%1\tPessoa %1").arg(i));
            e.set_p_OQ(QStringLiteral("Livro\tLivro %1").arg(i));
            e.set_p_DataCad("01/03/2026");
            // The minutes go from 00 to 59 in turn and are padded to two digits: i = 7 gives
            // "10:07:00", and i = 65 gives "10:05:00".
            e.set_p_HoraCad(QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QChar('0')));
            e.set_p_ParaDe("Para");
            e.set_p_CobraQuando(TEmprestimo::Dias());
            e.p_DatasCobranca() << "10/03/2027";
        }
        ASSERT_TRUE(loans.save());
    }
    // Asks the registers to read the loans on another thread, so FormCreate can return before the
    // reading is done.
    registers = std::make_unique<Registers>(folders, Registers::LoansReading::InBackground);
    screen = std::make_unique<TfrmApresentaA>(*registers, nullptr, folders.AppFolder,
                                              QString::fromUtf8(QUILLO_SOURCE_DIR "/data"));
    screen->FormCreate(false);
    TfrmApresentaA& d = *screen;
    // The reading may already be finished when FormCreate returns; only while it is still running
    // do the placeholder row and the absent pass apply.
    if (!registers->loansRead()) {
        ASSERT_EQ(d.grdResumo->rowCount(), 1);
        EXPECT_EQ(d.grdResumo->item(0, 1)->text(), QString::fromUtf8("Carregando empréstimos..."));
        EXPECT_EQ(d.grdLembretes->rowCount(), 0);
        EXPECT_FALSE(d.p_Recalculated());
        EXPECT_EQ(LastActivity, QString::fromUtf8("Carregando empréstimos..."));
    }
    // The reminders grid fills with jo's open-ended loan only once the reading is done and the
    // start's pass has run, so this waits up to 30 s for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.grdLembretes->rowCount() == 1; }, 30000));
    // 3000 of bia's loans plus the fixture's one, with the placeholder row gone.
    ASSERT_EQ(d.grdResumo->rowCount(), 3001);  // every loan, the placeholder gone
    EXPECT_EQ(d.grdResumo->findItems(id, Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(
        d.grdResumo->findItems(QString::fromUtf8("Carregando empréstimos..."), Qt::MatchExactly)
            .isEmpty());
    EXPECT_NE(LastActivity, QString::fromUtf8("Carregando empréstimos..."));
    EXPECT_TRUE(d.p_Recalculated());
}

TEST_F(Dashboard, ReturnIsRefusedOnTheRemindersPage) {
    TfrmApresentaA& d = open();
    // Page 1 is the reminders page; a return asked for there must be refused with a message.
    d.pgcMain->setCurrentIndex(1);
    d.grdResumo->setCurrentCell(0, 1);
    d.actDarBaixa->trigger();
    EXPECT_EQ(registers->emprestimos().p_Count(), 1);
    EXPECT_TRUE(Questions::shownTexts().join("|").contains("selecione a aba resumo"));
}

TEST_F(Dashboard, TheSessionIsRecordedAndRecalculatedOnlyAtTheFirstStartOfTheDay) {
    // The first start of the pinned day recalculates; Finish records the session, so a second open
    // on the same day finds it and skips the recalculation.
    EXPECT_TRUE(open().p_Recalculated());
    screen->Finish();
    screen.reset();
    registers.reset();
    EXPECT_FALSE(open().p_Recalculated());  // a second start the same day, after a clean end
    // After the start the screen holds phrases, and the current one is not "Sem mensagens...".
    EXPECT_FALSE(screen->frases().isEmpty());
    EXPECT_NE(screen->Frase(), "Sem mensagens...");
}

TEST_F(Dashboard, TheActivityPageKeepsWhatTheRemindersDidSentFailedAndPaused) {
    // A local SMTPS server, so reminders really go out over TLS with a login.
    TestSmtpServer server("smtps");
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QString due;
    {
        Registers r(folders);
        TEmprestimoManager& loans = r.emprestimos();
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_Quem("ana\tAna");
        e.set_p_OQ("Livro\tQuincas Borba");
        e.set_p_DataCad("01/03/2026");
        e.set_p_HoraCad("10:00:00");
        e.set_p_ParaDe("Para");
        // An automatic e-mail reminder, due today with today as its collection date, whose 08:00
        // send time is already past at 09:00.
        e.set_p_MyMail("jo@teste.local");
        e.set_p_CobraAuto(true);
        e.set_p_CobraEmail(true);
        e.set_p_CobraHoraEnvio("08:00:00");
        e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
        e.set_p_CobraQuandoTempo("10/03/2026");
        e.set_p_DataAtrazo("10/03/2026");
        e.p_DatasCobranca() << "10/03/2026";
        e.p_Emails() << "ana@teste.local";
        due = e.p_ID();
        ASSERT_TRUE(loans.save());
    }
    TfrmApresentaA& d = open();
    // Builds an account on the local server with implicit TLS, trusting the server's test
    // certificate; only the password changes between the sending pass and the failing passes.
    const auto account = [&server](const QString& aPassword) {
        TSmtpTransport t;
        t.host = "127.0.0.1";
        t.port = server.port();
        t.security = TSmtpTransport::ImplicitTls;
        t.login = true;
        t.user = TestSmtpServer::user();
        t.password = aPassword;
        t.extraCaFile = TestSmtpServer::certificate();
        return t;
    };
    // The pass started at start-up had no account; it must finish first, so that the pass run
    // below is the only one that sends.
    ASSERT_TRUE(d.service().waitIdle(30000));  // the pass at start-up had no account
    d.service().set_p_Transport([&] { return account(TestSmtpServer::password()); });
    d.service().RunPass("jo");
    ASSERT_TRUE(d.service().waitIdle(30000));
    // Exactly one reminder reached the server.
    ASSERT_EQ(server.count(), 1);
    EXPECT_TRUE(
        d.mmoAtividade->toPlainText().contains("10/03/2026 - 09:00:00: Lembrete enviado: " + due));

    // Tomorrow, with a wrong password: each failure, then the pause, stay on the page.
    ScopedClock tomorrow(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
    {
        TEmprestimoManager& loans = registers->emprestimos();
        ASSERT_GE(loans.findByID(due), 0);
        // Gives the loan tomorrow as a collection date on the screen's own registers, in memory,
        // so that it is due again.
        loans.p_EmprestimoAtu()->p_DatasCobranca() << "11/03/2026";
    }
    d.service().set_p_Transport([&] { return account("errada"); });
    // Cleared so that the counts below see only tomorrow's lines.
    d.mmoAtividade->clear();
    // Three passes with the wrong password: each one logs its failure, and after them the service
    // shows its pause text.
    for (int i = 0; i < 3; ++i) {
        d.service().RunPass("jo");
        ASSERT_TRUE(d.service().waitIdle(30000));
    }
    const QString page = d.mmoAtividade->toPlainText();
    EXPECT_EQ(page.count(QString::fromUtf8("Lembrete não enviado: ") + due + " (ana@teste.local)"),
              3);
    EXPECT_TRUE(page.contains(TOverdueService::PausedText()));
}

TEST_F(Dashboard, BonusAsksTheMainWindowForTheMessagesScreen) {
    TfrmApresentaA& d = open();
    QStringList asked;
    // Replacing the hook lets the test see which screen the dashboard asks the main window for,
    // instead of having it opened.
    d.hooks().openScreen = [&](const QString& aName) { asked << aName; };
    // Counted before the clicks: "Bonus" must not open a window of its own.
    const auto windows = QApplication::topLevelWidgets().size();
    for (int i = 0; i < 2; ++i) d.btnBonus->click();
    EXPECT_EQ(asked, (QStringList{"Bonus", "Bonus"}));
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

namespace {
// Stands in for the desktop: records the pages it is asked to open.
class OpenedPages : public QObject {
    Q_OBJECT
  public:
    // Registers this object as the handler for https links; the slot is found by name, which needs
    // the Q_SLOTS section and the moc include below.
    OpenedPages() { QDesktopServices::setUrlHandler("https", this, "open"); }
    // Unset on destruction, so that later links never reach a destroyed object.
    ~OpenedPages() override { QDesktopServices::unsetUrlHandler("https"); }
    QStringList urls;
  public Q_SLOTS:
    void open(const QUrl& aUrl) { urls << aUrl.toString(); }
};

// Writes the version file the update check downloads from the FTP server's folder: the version on
// the first line and, as the tests use it, the news on the lines after it. The file is closed when
// f goes out of scope.
void Serve(const TestFtpServer& aServer, const QByteArray& aVersionFile) {
    QFile f(aServer.folder() + "/version.upd");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aVersionFile);
}
}  // namespace

TEST_F(Dashboard, CheckingNowShowsTheServersVersionAndANewOnesInformationAndPage) {
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    quillo::TUpdateSettings s;
    s.servidor = QStringLiteral("127.0.0.1:%1").arg(server.port());
    s.usuario = TestFtpServer::user();
    s.senha = TestFtpServer::password();
    s.paginaDownload = QStringLiteral("https://www.exemplo.com.br/baixar");
    // The settings must be in the app folder's ini before open(), which reads them.
    ASSERT_TRUE(quillo::WriteUpdateSettings(folders.AppFolder + "/ApresentaA.ini", s));
    Serve(server, "99.0.0\r\nLembretes com anexos\r\n");
    TfrmApresentaA& d = open();
    // With no start-up check asked for, the label says that the check is off.
    EXPECT_EQ(d.lblUpdate->text(), QString::fromUtf8("Verificação de UPD desativada."));
    // Clicks "Verificar", checks the label at once, and then waits up to 15 s for the link to be
    // enabled again, which marks the end of the check; it returns whether the check ended in time.
    const auto waitLabel = [&d] {
        d.lnkVerificar->click();
        EXPECT_EQ(d.lblUpdate->text(), QString::fromUtf8("Verificando atualização..."));
        return QTest::qWaitFor([&d] { return d.lnkVerificar->isEnabled(); }, 15000);
    };

    ASSERT_TRUE(waitLabel());
    EXPECT_EQ(d.lblUpdate->text(), "Versão disponível para UPDATE: 99.0.0");
    ASSERT_NE(d.updateInfo(), nullptr);
    EXPECT_TRUE(d.updateInfo()->mmoInfo->toPlainText().contains("Lembretes com anexos"));
    OpenedPages pages;
    d.updateInfo()->btnPagina->click();
    // The page comes from the settings' paginaDownload and goes to the https handler, not to a
    // real browser.
    EXPECT_EQ(pages.urls, QStringList{"https://www.exemplo.com.br/baixar"});
    // Lets the events still queued after the click run before the next check.
    QTest::qWait(0);

    // Serves the program's own version, so the check must report that it is up to date.
    Serve(server, quillo::FileVersionText().toUtf8() + "\r\n");
    ASSERT_TRUE(waitLabel());
    EXPECT_EQ(d.lblUpdate->text(), QString::fromUtf8("Você está atualizado."));

    // With the server stopped, the check fails, and the label carries the reason after its fixed
    // prefix.
    server.stop();
    ASSERT_TRUE(waitLabel());
    EXPECT_TRUE(d.lblUpdate->text().startsWith(
        QString::fromUtf8("Não foi possível verificar a atualização: ")));
}

TEST_F(Dashboard, TheCheckAtStartUpRunsOnlyWhenItsBoxIsTickedAndNeverHoldsTheStart) {
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    Serve(server, "99.0.0\r\n");
    {
        quillo::TUpdateSettings s;
        s.servidor = QStringLiteral("ftp://127.0.0.1:%1").arg(server.port());
        s.usuario = TestFtpServer::user();
        s.senha = TestFtpServer::password();
        ASSERT_TRUE(quillo::WriteUpdateSettings(folders.AppFolder + "/ApresentaA.ini", s));
        // The key is written through QSettings in an inner block, so the file is complete before
        // open() reads it.
        QSettings ini(folders.AppFolder + "/ApresentaA.ini", QSettings::IniFormat);
        ini.setValue("Apresenta/CheckUpdOnCreate", true);
    }
    TfrmApresentaA& d = open();
    // Straight after open() the check is still running: the start returned without waiting for the
    // server.
    EXPECT_EQ(d.lblUpdate->text(), QString::fromUtf8("Verificando atualização..."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&d] { return d.lblUpdate->text() == "Versão disponível para UPDATE: 99.0.0"; }, 15000));
    EXPECT_TRUE(d.chkUpdInicio->isChecked());
}

#include "DashboardTest.moc"

TEST_F(Dashboard, TheIdleWatchBringsTheRestScreenAndTheUsersReturnTakesItAway) {
    QDateTime now = kNow;
    // The clock reads the local now, so the test moves time by changing that variable.
    ScopedClock moving([&] { return now; });
    TfrmApresentaA& d = open();
    TRestSettings rest;
    rest.Descanso = QStringLiteral("Matrix");
    rest.Ativo = true;
    rest.TempoParaAtivacao = QTime(0, 1, 0);
    d.hooks().restSettings = [&] { return rest; };
    // Offscreen the program's own input is the idle time.
    quillo::StartIdleWatch();
    QWidget input;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&input, &key);
    // Exactly one minute idle is not past the one-minute activation time; one second more is.
    now = now.addSecs(60);
    d.IdleTick();
    EXPECT_FALSE(d.restScreen().showing()) << "a minute is not yet longer than a minute";
    now = now.addSecs(1);
    d.IdleTick();
    ASSERT_TRUE(d.restScreen().showing());
    EXPECT_TRUE(d.frases().contains(LastActivity)) << "a phrase while the user rests";
    // The rest screen covers the screen area available to the dashboard.
    EXPECT_EQ(d.restScreen().screen()->geometry(), AvailableArea(&d));
    EXPECT_EQ(d.restScreen().screen()->Operation(), toResume);

    // The same key counts as the user's return, so the next tick takes the rest screen away.
    QCoreApplication::sendEvent(&input, &key);
    d.IdleTick();
    EXPECT_FALSE(d.restScreen().showing());
    EXPECT_EQ(d.restScreen().screen()->Operation(), toTerminate);

    // Not the Matrix kind, or not active: idle as long as it may be, no rest screen.
    for (const bool matrix : {false, true}) {
        rest.Descanso = matrix ? QStringLiteral("Matrix") : QStringLiteral("Slide show");
        rest.Ativo = !matrix;
        now = now.addSecs(3600);
        d.IdleTick();
        EXPECT_FALSE(d.restScreen().showing()) << matrix;
    }
}

// "Exportar agenda (.ics)": the open loans with a due date go whole into the file the user
// names (".ics" added when left out); a file that cannot be written is said and logged.
TEST_F(Dashboard, ExportingTheCalendarWritesTheLoansWithADueDateIntoTheChosenFile) {
    // A due-date loan from bia; together with the fixture's open-ended loan, it makes two open
    // loans, of which only this one has a date.
    QString dueId;
    {
        Registers r(folders);
        TEmprestimoManager& loans = r.emprestimos();
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_Quem("bia\tBia");
        e.set_p_OQ("Livro\tIracema");
        e.set_p_DataCad("02/03/2026");
        e.set_p_HoraCad("10:00:00");
        e.set_p_ParaDe("De");
        e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
        e.set_p_DataAtrazo("12/03/2026");
        dueId = e.p_ID();
        ASSERT_TRUE(loans.save());
    }
    TfrmApresentaA& d = open();
    // An empty file name is a cancelled save dialog.
    Questions::setNextFileName(QString());  // cancelled: nothing written
    d.btnExportarAgenda->click();
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.ics"}).isEmpty());

    // Given without an extension, the name gets ".ics" added, so the file is "agenda.ics".
    Questions::setNextFileName(dir.filePath("agenda"));
    d.btnExportarAgenda->click();
    const QByteArray ics = quillo::test::ReadBytes(dir.filePath("agenda.ics"));
    EXPECT_TRUE(ics.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(ics.count("BEGIN:VEVENT"), 1);  // the open-ended loan has no date to show
    // The event's UID comes from LoanEventUid over the loan's ID.
    EXPECT_TRUE(ics.contains("UID:" + quillo::LoanEventUid(dueId).toUtf8() + "\r\n"));
    EXPECT_TRUE(ics.contains("DTSTART;VALUE=DATE:20260312\r\n"));
    EXPECT_TRUE(ics.contains("SUMMARY:Devolver Livro Iracema a Bia\r\n"));
    EXPECT_TRUE(LastActivity.contains(QString::fromUtf8("1 empréstimo(s)")))
        << LastActivity.toStdString();

    Questions::clearShownTexts();
    // The folders on this path do not exist, so writing fails; the failure must be shown once and
    // logged once.
    Questions::setNextFileName(dir.filePath("nao/existe/agenda.ics"));
    d.btnExportarAgenda->click();
    EXPECT_TRUE(Questions::shownTexts().join("|").contains(
        QString::fromUtf8("Não foi possível gravar a agenda")));
    EXPECT_EQ(log.count(QString::fromUtf8("Não foi possível gravar a agenda")), 1);
}

// A time of "Agenda de envios" tells whose reminders it sends, and when.
TEST_F(Dashboard, EachTimeOfTheAgendaNamesTheLoansBookedAtItAndTheirDate) {
    // The loans below are added in memory on the screen's registers after open(), with nothing
    // saved.
    TfrmApresentaA& s = open();
    TEmprestimoManager& loans = registers->emprestimos();
    const struct {
        const char *thing, *who, *paraDe, *hour;
        QStringList dates;
    } lends[] = {
        {"Ferramenta\tFuradeira", "ze\tZé", "Para", "10:00:00", {"09/03/2026", "12/03/2026"}},
        {"Ferramenta\tSerrote", "beto\tBeto", "De", "10:00:00", {"11/03/2026"}},
        {"Livro\tIracema", "ana\tAna", "Para", "14:00:00", {"10/03/2026"}},
        {"Livro\tO Cortiço", "ana\tAna", "Para", "10:00:00", {"01/03/2026"}},  // all past
    };
    for (const auto& l : lends)
        LendDue(loans, QString::fromUtf8(l.thing), QString::fromUtf8(l.who), l.paraDe, l.hour,
                l.dates);
    // The list shows the times as "10:01:00" and "14:01:00", and the items are looked up by those
    // texts.
    s.ThreadTimeAdd("10:00:00");
    s.ThreadTimeAdd("14:00:00");
    const auto tipOf = [&](const QString& aTime) {
        const auto items = s.lstAgenda->findItems(aTime, Qt::MatchExactly);
        return items.isEmpty() ? QString("(no item)") : items.first()->toolTip();
    };
    const auto d = [](int day) { return quillo::DisplayDateText(QDate(2026, 3, day)); };
    // At 10:00, Serrote's next date (11/03) comes before Furadeira's (12/03, its 09/03 being
    // past), and O Cortiço, with only past dates, is left out; "de" and "para" follow ParaDe, and
    // the person is named by the part before the tab.
    EXPECT_EQ(tipOf("10:01:00"),
              QString::fromUtf8("Serrote de beto, %1\nFuradeira para ze, %2").arg(d(11), d(12)));
    EXPECT_EQ(tipOf("14:01:00"), QString("Iracema para ana, %1").arg(d(10)));
    // The accessible description carries the same text as the tooltip.
    EXPECT_EQ(s.lstAgenda->findItems("14:01:00", Qt::MatchExactly)
                  .first()
                  ->data(Qt::AccessibleDescriptionRole)
                  .toString(),
              tipOf("14:01:00"));
}

// Left open across midnight, the program starts the new day as a start does: a loan whose
// reminder day passed gets the new day as a collection date, so that it is reminded.
TEST_F(Dashboard, LeftOpenPastMidnightTheNewDayRecalculatesTheCollections) {
    QString due;
    {
        Registers r(folders);
        TEmprestimoManager& loans = r.emprestimos();
        // Reminded at 10:00 on 10/03; the screen opens at the pinned 09:00, before that time
        // comes.
        TEmprestimo& e =
            LendDue(loans, "Livro\tIracema", "ana\tAna", "Para", "10:00:00", {"10/03/2026"});
        due = e.p_ID();
        ASSERT_TRUE(loans.save());
    }
    TfrmApresentaA& s = open();  // 09:00, before the reminder's time
    // Jumps to 00:05 of the next day with the loan's reminder never sent; DayTick must then treat
    // the day as a start would.
    quillo::SetClock([] { return QDateTime(QDate(2026, 3, 11), QTime(0, 5)); });
    s.DayTick();
    ASSERT_GE(registers->emprestimos().findByID(due), 0);
    EXPECT_TRUE(
        registers->emprestimos().p_EmprestimoAtu()->p_DatasCobranca().contains("11/03/2026"))
        << registers->emprestimos().p_EmprestimoAtu()->p_DatasCobranca().join(' ').toStdString();
}

// A dark theme (a palette with a dark window and light text, as Breeze Dark or Adwaita-dark
// give) reads as well as the light one: surfaces take the palette, and the few fixed colours
// (warnings, the stand-in, links) keep a contrast of at least 4.5:1 on the window. With
// QUILLO_SCREENSHOTS set, the dashboard under each palette goes there to be looked at.
TEST_F(Dashboard, ADarkThemeKeepsEveryTextReadable) {
    // A dark palette of the Breeze Dark or Adwaita-dark sort: dark surfaces, light text and a
    // light blue link.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    dark.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    const QPalette light = QApplication::style()->standardPalette();
    // Palette and style sheet are application-wide, so they are saved here and put back at the end
    // to keep them from reaching later tests.
    const QPalette saved = QApplication::palette();
    const QString savedSheet = qApp->styleSheet();
    // The names are used in the traces and in the screenshot file names.
    for (const auto& [name, palette] : {std::pair{"claro", light}, std::pair{"escuro", dark}}) {
        SCOPED_TRACE(name);
        const QString sheet = quillo::QuilloStyleSheet(palette);
        // No surface keeps a fixed light colour under the theme's text.
        static const QRegularExpression lightFill(
            QStringLiteral("background:\\s*#([c-f][0-9a-f]){3}"),
            QRegularExpression::CaseInsensitiveOption);
        EXPECT_FALSE(lightFill.match(sheet).hasMatch()) << sheet.toStdString();
        const QColor window = palette.color(QPalette::Window);
        EXPECT_GE(quillo::ContrastRatio(quillo::AlertColor(palette), window), 4.5);
        EXPECT_GE(quillo::ContrastRatio(quillo::OkColor(palette), window), 4.5);
        const QColor amber(
            QRegularExpression(QStringLiteral("#lblStandIn \\{ color: (#[0-9a-f]{6})"))
                .match(sheet)
                .captured(1));
        EXPECT_GE(quillo::ContrastRatio(amber, window), 4.5) << amber.name().toStdString();
        EXPECT_GE(quillo::ContrastRatio(palette.color(QPalette::WindowText), window), 4.5);

        // Both are applied before open(), so the dashboard is built under them.
        QApplication::setPalette(palette);
        qApp->setStyleSheet(sheet);
        TfrmApresentaA& d = open();
        d.resize(1100, 700);
        // Shown so that the palette it takes can be checked.
        d.lblPausado->show();
        QApplication::processEvents();
        // The warning label takes the colour of the palette in force.
        EXPECT_GE(quillo::ContrastRatio(d.lblPausado->palette().color(QPalette::WindowText),
                                        d.lblPausado->palette().color(QPalette::Window)),
                  4.5);
        // Screenshots are taken only when the variable names a folder, which is created when
        // needed.
        if (const QByteArray folder = qgetenv("QUILLO_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            d.grab().save(QString::fromLocal8Bit(folder) + "/painel-tema-" + name + ".png");
        }
        // The screen goes before the next round's open() replaces the registers it refers to.
        screen.reset();
    }
    QApplication::setPalette(saved);
    qApp->setStyleSheet(savedSheet);
}
