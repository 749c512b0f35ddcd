// The dashboard's passes beside quillo-remind, against a real SMTP server: one sender at a time,
// and what the other program sent is read again before the dashboard sends.
#include "Clock.h"
#include "ConflictsWindow.h"
#include "DashboardScreen.h"
#include "Globals.h"
#include "InboxSettingsWindow.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "OverdueFixture.h"
#include "Questions.h"
#include "Registers.h"
#include "SenderLock.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "TestSupport.h"
#include "Things.h"
#include "Timeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::FolderSet;
using quillo::Mail;
using quillo::ShortDateText;

namespace {
// The fixed day every test runs on: the clock, the calendar and the loan's dates all use it.
const QDate kToday(2026, 3, 10);

// Each test gets a running SMTPS test server, empty data, control, postcode and app folders, SMTP
// settings aimed at that server, and one saved loan whose reminder falls due today at 10:00; the
// clock reads 10:05 unless at() changes it.
class DashboardSender : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test needs the server, so a failed start stops the test at once with the server's
        // error.
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        // Headless mode keeps questions from opening dialogs; tests set the next answer with
        // setNextAnswer.
        Questions::setHeadless(true);
        // The session bus address is removed from the environment, so nothing the test starts
        // connects to a desktop session bus.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The test server's certificate is added as an extra CA, so TLS connections to it can be
        // verified.
        Mail().extraCaFile = TestSmtpServer::certificate();
        folders.DataFolder = dir.filePath("dados");
        folders.ControlFolder = dir.filePath("ctrl");
        folders.CepFolder = dir.filePath("cep");
        folders.AppFolder = dir.filePath("app") + '/';
        for (const QString& f :
             {folders.DataFolder, folders.ControlFolder, folders.CepFolder, folders.AppFolder})
            QDir().mkpath(f);
        smtp.Inicializar(folders.AppFolder);
        // A preset is chosen first, its fields are then overwritten with the test server's host,
        // port and login, and Aceitar stores them.
        smtp.selectPreset(3);
        smtp.fields().Host = "127.0.0.1";
        smtp.fields().Porta = QString::number(server.port());
        smtp.fields().Username = TestSmtpServer::user();
        smtp.fields().Senha = TestSmtpServer::password();
        smtp.Aceitar();
        // A loan due today, reminded at 10:00, its slot booked.
        Registers r(folders);
        r.startCalendar(500, 100, ShortDateText(kToday));
        TEmprestimo& e =
            overdue_test::AddLoan(r.emprestimos(), "Duna", kToday.addDays(-10), "10:00:00");
        e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
        e.set_p_CobraQuandoTempo(ShortDateText(kToday));
        e.set_p_DataAtrazo(ShortDateText(kToday));
        e.p_DatasCobranca() << ShortDateText(kToday);
        r.calendar().GetDataForID(ShortDateText(kToday), "10:00:00", e.p_ID());
        // The calendar and the loans are both saved, so every Registers opened later reads them
        // from disk.
        ASSERT_TRUE(r.calendar().save());
        id = e.p_ID();
        ASSERT_TRUE(r.emprestimos().save());
    }
    // The screen goes first because it was built on *registers; the global mail CA and headless
    // mode are reset for other tests.
    void TearDown() override {
        screen.reset();
        registers.reset();
        Questions::setHeadless(false);
        Mail().extraCaFile.clear();
    }
    // Builds fresh registers from disk and a dashboard on them, then waits up to 20 s for the
    // background service to go idle, so the first pass started by FormCreate has ended before any
    // check.
    TfrmApresentaA& open() {
        registers = std::make_unique<Registers>(folders);
        registers->startCalendar(500, 100, ShortDateText(kToday));
        screen = std::make_unique<TfrmApresentaA>(*registers, &smtp, folders.AppFolder,
                                                  QString::fromUtf8(QUILLO_SOURCE_DIR "/data"));
        screen->FormCreate(false);
        EXPECT_TRUE(screen->service().waitIdle(20000));
        return *screen;
    }
    // Fixes the clock at the given time on the test day; each call to the clock returns that
    // captured value.
    void at(const QTime& aTime) {
        quillo::SetClock([t = QDateTime(kToday, aTime)] { return t; });
    }

    TestSmtpServer server{"smtps"};
    QTemporaryDir dir;
    FolderSet folders;
    TSMTPConfig smtp;
    quillo::test::LogCapture log;
    // 10:05 lies just after the 10:00 reminder, so the loan is due to be reminded when the
    // dashboard opens.
    quillo::ScopedClock clock{QDateTime(kToday, QTime(10, 5))};
    std::unique_ptr<Registers> registers;
    std::unique_ptr<TfrmApresentaA> screen;
    QString id;
};
}  // namespace

TEST_F(DashboardSender, APassSkipsWhileAnotherProgramHoldsTheSenderLock) {
    {
        // Another holder of the sender lock on the same app folder stands for the other program
        // sending.
        quillo::TSenderLock other(folders.AppFolder);
        ASSERT_TRUE(other.tryLock());
        TfrmApresentaA& d = open();
        EXPECT_EQ(server.count(), 0);
        EXPECT_TRUE(LastActivity.contains("passagem pulada")) << LastActivity.toStdString();
        EXPECT_EQ(log.count("passagem pulada"), 1);
        // An explicit pass while the lock is still held skips as well.
        d.RunOverduePass();
        EXPECT_TRUE(d.service().waitIdle(20000));
        EXPECT_EQ(server.count(), 0);
    }
    // The block's end let go of the other lock, so this pass sends the one due reminder.
    screen->RunOverduePass();
    EXPECT_TRUE(screen->service().waitIdle(20000));
    EXPECT_EQ(server.count(), 1);
    // Let go once the server answered: the other program may send again.
    quillo::TSenderLock other(folders.AppFolder);
    // Taking the lock now succeeds, so the dashboard no longer holds it after its send.
    EXPECT_TRUE(other.tryLock());
}

TEST_F(DashboardSender, WhatAnotherProgramSentIsReadAgainAndNotSentTwice) {
    at(QTime(9, 0));
    // At 9:00 the reminder time has not come, so opening sends nothing.
    TfrmApresentaA& d = open();  // before the send time: the loan is looked at, nothing sent
    ASSERT_EQ(server.count(), 0);

    // quillo-remind sends the 10:00 reminder and records it, while the program runs.
    at(QTime(10, 5));
    {
        // A second Registers on the same folders acts as the other program: it records today's
        // reminder as sent, saves it and bumps the registers mark so the dashboard learns the file
        // changed.
        Registers other(folders);
        ASSERT_GE(other.emprestimos().findByID(id), 0);
        TEmprestimo& e = *other.emprestimos().p_EmprestimoAtu();
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns(ShortDateText(kToday));
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        e.p_CobrancaManager()->CobrancaUPD();
        ASSERT_TRUE(e.CobraSave());
        quillo::TRegistersMark(folders.AppFolder).bump();
    }
    // The day tick sees the bumped mark and reads the loans again before any pass.
    d.DayTick();
    EXPECT_TRUE(LastActivity.startsWith(QString::fromUtf8("Registros relidos (Empréstimos)")))
        << LastActivity.toStdString();
    d.RunOverduePass();
    EXPECT_TRUE(d.service().waitIdle(20000));
    // The pass finds the reminder already recorded as sent, so the server receives nothing.
    EXPECT_EQ(server.count(), 0);
    EXPECT_TRUE(LastActivity.startsWith(QString::fromUtf8("Lista de cobranças verificada")))
        << LastActivity.toStdString();
}

// A register another writer replaces, and a sync tool's conflict copy, show on the dashboard
// without a pass; the conflicts window takes the copy's loan in and removes the copy when told.
TEST_F(DashboardSender, AnotherWritersChangeAndASyncToolsCopyShowWithoutAPass) {
    at(QTime(9, 0));
    TfrmApresentaA& d = open();
    // Pending events are handled first, so the label's visibility reflects the dashboard's start.
    QApplication::processEvents();
    EXPECT_FALSE(d.lblConflitos->isVisible());
    {
        // A separate writer saves a new loan; the dashboard must notice it without a pass, within
        // 10 s.
        Registers other(folders);
        overdue_test::AddLoan(other.emprestimos(), "Fundação", kToday.addDays(-2), "11:00:00");
        ASSERT_TRUE(other.emprestimos().save());
    }
    // Searches the dashboard's in-memory loans, skipping deleted ones, for one whose thing text
    // contains the given title.
    auto hasLoan = [&](const QString& aThing) {
        for (const auto& e : registers->emprestimos().p_Emprestimos())
            if (!e->p_Deleted() && e->p_OQ().contains(aThing)) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasLoan("Fundação"); }, 10000));
    EXPECT_TRUE(LastActivity.startsWith(QString::fromUtf8("Registros relidos (Empréstimos)")))
        << LastActivity.toStdString();

    // The other computer's version, with a loan of its own, left beside the register.
    QTemporaryDir elsewhere;
    // The other computer's version starts as a copy of this register in another folder, gets a
    // loan of its own, and is copied back under a sync tool's conflict-copy name.
    FolderSet theirs = folders;
    theirs.DataFolder = elsewhere.path();
    ASSERT_TRUE(QFile::copy(QDir(folders.DataFolder).filePath("Emprestimos.empst"),
                            elsewhere.filePath("Emprestimos.empst")));
    {
        Registers other(theirs);
        overdue_test::AddLoan(other.emprestimos(), "Solaris", kToday.addDays(-1), "12:00:00");
        ASSERT_TRUE(other.emprestimos().save());
    }
    const QString copy = "Emprestimos (conflicted copy 2026-03-10 101500).empst";
    ASSERT_TRUE(QFile::copy(elsewhere.filePath("Emprestimos.empst"),
                            QDir(folders.DataFolder).filePath(copy)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.lblConflitos->isVisibleTo(&d); }, 10000));
    EXPECT_TRUE(d.lblConflitos->text().startsWith(
        QString::fromUtf8("Cópia em conflito encontrada: Emprestimos (") + copy))
        << d.lblConflitos->text().toStdString();
    // The copy's loan is not taken in by itself; it only shows in the label.
    EXPECT_FALSE(hasLoan("Solaris"));
    // Lent here meanwhile: the copy lacks it.
    overdue_test::AddLoan(registers->emprestimos(), "Iracema", kToday, "13:00:00");
    ASSERT_TRUE(registers->emprestimos().save());

    TfrmConflitos window(*registers);
    auto* list = window.findChild<QListWidget*>("lstConflitos");
    // Two rows: "Iracema", found only here, and "Solaris", found only in the copy.
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith("Livro Iracema"));
    EXPECT_TRUE(list->item(1)->text().startsWith("Livro Solaris"));
    list->setCurrentRow(0);
    // For a loan that exists only here there is no other version to keep, so only "keep this" can
    // resolve it.
    EXPECT_FALSE(window.findChild<QPushButton*>("btnManterOutra")->isEnabled());
    window.findChild<QPushButton*>("btnManterEsta")->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("mmoDeles")->toPlainText().contains("Solaris"));
    // After the first row is resolved, the copy's loan is the only row left, and keeping the other
    // version takes it in.
    window.findChild<QPushButton*>("btnManterOutra")->click();
    EXPECT_TRUE(hasLoan("Solaris"));
    EXPECT_TRUE(hasLoan("Iracema"));
    // On disk there are at least the four loans: Duna, Fundação, Iracema and Solaris.
    EXPECT_TRUE(Registers(folders).emprestimos().p_Count() >= 4);
    // Nothing left to choose (the kept choice stays kept); the copy goes only when the user
    // says so.
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith("nada mais a escolher"));
    EXPECT_TRUE(QFile::exists(QDir(folders.DataFolder).filePath(copy)));
    // The headless question about removing the copy is answered yes.
    Questions::setNextAnswer(true);
    window.findChild<QPushButton*>("btnRemoverCopia")->click();
    EXPECT_FALSE(QFile::exists(QDir(folders.DataFolder).filePath(copy)));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.lblConflitos->isVisibleTo(&d); }, 10000));
}

// A record two writers changed differently: the save kept this program's version and put the
// other aside; the window shows both and takes the other in when chosen.
TEST_F(DashboardSender, TheConflictsWindowTakesInTheVersionAMergeKeptAside) {
    // Registers are built without a dashboard; the conflict here comes from save merges alone.
    registers = std::make_unique<Registers>(folders);
    {
        TCoisaManager first(folders.DataFolder);
        first.coisaIns("Duna", "Livro");
        first.p_coisaAtu()->p_Estado() = QStringList{"novo"};
        ASSERT_TRUE(first.save());
    }
    TCoisaManager& here = registers->coisas();
    {
        // The other writer saves a different state after the first save, so this program's later
        // save meets a changed record.
        TCoisaManager there(folders.DataFolder);
        ASSERT_GE(there.coisaFind("Duna", "Livro"), 0);
        there.p_coisaAtu()->p_Estado() = QStringList{"capa rasgada"};
        ASSERT_TRUE(there.save());
    }
    ASSERT_GE(here.coisaFind("Duna", "Livro"), 0);
    here.p_coisaAtu()->p_Estado() = QStringList{"sem marcador"};
    // This save keeps "sem marcador" and puts the other writer's "capa rasgada" aside in the
    // conflict register.
    ASSERT_TRUE(here.save());

    TfrmConflitos window(*registers);
    auto* list = window.findChild<QListWidget*>("lstConflitos");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith("Duna (Coisas, mudado por"))
        << list->item(0)->text().toStdString();
    EXPECT_TRUE(
        window.findChild<QPlainTextEdit*>("mmoNosso")->toPlainText().contains("sem marcador"));
    EXPECT_TRUE(
        window.findChild<QPlainTextEdit*>("mmoDeles")->toPlainText().contains("capa rasgada"));
    EXPECT_FALSE(window.findChild<QPushButton*>("btnManterAmbas")->isEnabled());  // loans only
    // Keeping the other version writes it to the file and empties both the list and the conflict
    // register.
    window.findChild<QPushButton*>("btnManterOutra")->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(quillo::TConflictRegister(folders.DataFolder).list().empty());
    ASSERT_GE(TCoisaManager(folders.DataFolder).coisaFind("Duna", "Livro"), 0);
    // A new manager reads the file again, proving the other writer's state was saved, not only
    // shown.
    TCoisaManager read(folders.DataFolder);
    read.coisaFind("Duna", "Livro");
    EXPECT_EQ(read.p_coisaAtu()->p_Estado(), QStringList{"capa rasgada"});
}

// The loop closed: a reminder goes out through the SMTP server, the borrower's reply lands in
// the inbox (a real Dovecot), and the dashboard lists it under "Respostas novas" and in the
// loan's timeline; the incoming account is set and tested in the SMTP window.
TEST_F(DashboardSender, AReplyToAReminderShowsOnTheDashboardAndInTheTimeline) {
    // A real IMAP test server receives the borrower's reply.
    TestImapServer imap;
    ASSERT_TRUE(imap.ok()) << imap.error().toStdString();
    {
        TfrmSMTPConfig window(smtp);
        TfrmCaixaEntrada& caixa = *window.grpCaixa;
        caixa.setChecked(true);
        caixa.cbbProvedor->setCurrentIndex(quillo::kCustomInboxPreset);
        caixa.edtHost->setText("127.0.0.1");
        caixa.edtPorta->setText(QString::number(imap.tlsPort()));
        caixa.chkMesmoLogin->setChecked(false);
        caixa.edtUsuario->setText(TestImapServer::user());
        // The wrong password comes first; textEdited is emitted by hand because setText alone does
        // not emit it.
        caixa.edtSenha->setText("errada");
        Q_EMIT caixa.edtSenha->textEdited("errada");
        // Each test() ends with testFinished; its first argument is true on success, and the spy
        // keeps the results in order.
        QSignalSpy tested(&caixa, &TfrmCaixaEntrada::testFinished);
        caixa.test();
        ASSERT_TRUE(tested.wait(20000));
        EXPECT_FALSE(tested.at(0).at(0).toBool());
        EXPECT_TRUE(caixa.lblCaixaInfo->text().contains(QString::fromUtf8("autenticação")))
            << caixa.lblCaixaInfo->text().toStdString();
        caixa.edtSenha->setText(TestImapServer::password());
        Q_EMIT caixa.edtSenha->textEdited(TestImapServer::password());
        caixa.test();
        ASSERT_TRUE(tested.wait(20000));
        EXPECT_TRUE(tested.at(1).at(0).toBool()) << caixa.lblCaixaInfo->text().toStdString();
        EXPECT_TRUE(caixa.lblCaixaInfo->text().startsWith("Conectado"));
        // Accepting stores the inbox settings, so a later read from the app folder finds them
        // enabled.
        window.Aceitar();
    }
    EXPECT_TRUE(quillo::TInboxConfig(folders.AppFolder).read(false).enabled);

    // At 10:05 opening the dashboard sends the due reminder, the only message the server holds.
    TfrmApresentaA& d = open();  // 10:05: the reminder goes out
    ASSERT_EQ(server.count(), 1);
    // The sent reminder's Message-ID goes into the reply's In-Reply-To header; that link ties the
    // reply to the loan.
    const QString sent = QRegularExpression("Message-ID: (<[^>]+>)")
                             .match(QString::fromUtf8(server.message(0)))
                             .captured(1);
    ASSERT_FALSE(sent.isEmpty());
    const QByteArray reply =
        "From: Ana <ana@teste.local>\r\nTo: jo@teste.local\r\n"
        "Subject: Re: Cobranca de emprestimo\r\n"
        "Message-ID: <resposta-dashboard@teste.local>\r\n"
        "In-Reply-To: " +
        sent.toUtf8() +
        "\r\nDate: Tue, 10 Mar 2026 10:30:00 -0300\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        "Devolvo na sexta, prometo.\r\n";
    ASSERT_TRUE(imap.deliver(reply));
    ASSERT_NE(d.inbox(), nullptr);
    // Any inbox check still running from the opening ends first, so Start begins a fresh check
    // that sees the delivered reply.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.inbox()->p_Busy(); }, 20000));
    d.inbox()->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.lstRespostas->count() == 1; }, 20000))
        << d.inbox()->p_LastError().toStdString();
    EXPECT_TRUE(d.lstRespostas->item(0)->text().contains("Devolvo na sexta, prometo."));
    // The replies tab's title carries the count of new replies.
    EXPECT_TRUE(d.pgcMain->tabText(3).contains("(1)"));
    registers->emprestimos().findByID(id);
    const QString story =
        quillo::TimelineLines(quillo::LoanTimeline(*registers->emprestimos().p_EmprestimoAtu()))
            .join('\n');
    EXPECT_TRUE(story.contains("Resposta de ana@teste.local")) << story.toStdString();
    // Read again: nothing new.
    d.inbox()->Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.inbox()->p_Busy(); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(d.lstRespostas->count(), 1);
}
