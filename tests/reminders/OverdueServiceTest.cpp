// The overdue service against a real SMTP server, with the clock pinned: which reminders go
// out, once, within the quota, and what a failed sending leaves behind.
#include "BackgroundWriter.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueRules.h"
#include "OverdueService.h"
#include "ReminderSettings.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using overdue_test::AddDue;
using overdue_test::AddOpenEnded;
using overdue_test::Books;
using quillo::ScopedClock;
using quillo::ShortDateText;

namespace {
const QDate kToday(2026, 3, 10);

QDateTime at(const char* aTime, int aDayOffset = 0) {
    return QDateTime(kToday.addDays(aDayOffset), QTime::fromString(aTime, "HH:mm:ss"));
}

TestSmtpServer& Server() {
    static TestSmtpServer server("smtps");
    return server;
}

class Overdue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Server().ok()) << Server().error().toStdString();
        before = Server().count();
    }
    // Sent to the server since the test began.
    int sent() const { return Server().count() - before; }
    // One pass at aNow, waiting for its reminders.
    void pass(TOverdueService& aService, const QDateTime& aNow) {
        ScopedClock clock(aNow);
        aService.RunPass();
        ASSERT_TRUE(aService.waitIdle(60000));
    }
    std::unique_ptr<TOverdueService> service(Books& aBooks, const QString& aPassword = "segredo",
                                             int aPort = 0) {
        auto s = std::make_unique<TOverdueService>(aBooks.loans, aBooks.calendar);
        const TSmtpTransport t =
            overdue_test::TransportFor(aPort ? aPort : Server().port(), TestSmtpServer::user(),
                                       aPassword, TestSmtpServer::certificate());
        s->set_p_Transport([t] { return t; });
        return s;
    }
    // One pass of the helper process over the folder at 11:00; with aKill "1" it dies right
    // after the first accepted mail: -1 for that crash, else its exit code.
    int runKillHelper(const char* aKill, const char* aTime = "11:00:00") {
        QProcess helper;
        helper.start(QStringLiteral(OVERDUE_KILL_HELPER),
                     {dir.path(), QString::number(Server().port()), TestSmtpServer::certificate(),
                      at(aTime).toString("dd/MM/yyyy HH:mm:ss"), aKill});
        EXPECT_TRUE(helper.waitForFinished(90000));
        return helper.exitStatus() == QProcess::CrashExit ? -1 : helper.exitCode();
    }
    static bool mailedOn(TEmprestimo& e, const QDate& aDay) {
        e.CobraCreate();
        TCobrancaManager& log = *e.p_CobrancaManager();
        return log.CobrancaFind(ShortDateText(aDay)) >= 0 && log.p_CobrancaAtu()->p_EmailEnviado();
    }
    // These cases are about each loan's own reminder: one mail each.
    static quillo::TReminderSettings OneMailEach() {
        quillo::TReminderSettings r;
        r.digest = false;
        return r;
    }
    quillo::ScopedReminderSettings settings{OneMailEach()};
    QTemporaryDir dir;
    quillo::test::LogCapture log;
    int before = 0;
};
}  // namespace

TEST(OverdueRules, ReminderDaysOfAnOpenEndedLoan) {
    const QDate cad(2026, 1, 1);
    const struct {
        int days;
        bool reminder;
        int latest;  // days of the latest reminder day, -1 none
    } cases[] = {{29, false, -1}, {30, true, 30}, {44, false, 30},    {45, true, 45},
                 {46, false, 45}, {60, true, 60}, {3015, true, 3015}, {3030, false, 3015}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(quillo::IsReminderDay(ShortDateText(cad), cad.addDays(c.days)), c.reminder);
        const auto latest = quillo::LatestReminderDay(ShortDateText(cad), cad.addDays(c.days));
        EXPECT_EQ(latest ? cad.daysTo(*latest) : -1, c.latest);
    }
}

TEST(OverdueRules, TheScheduleHoldsEachSendTimePlusOneMinuteOnceAndOpensItsWindow) {
    quillo::TThreadSchedule schedule;
    EXPECT_TRUE(schedule.isOpen(QTime(3, 0)));  // nothing known yet
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(schedule.ThreadTimeAdd("10:00:00"));
        EXPECT_TRUE(schedule.ThreadTimeAdd("10:01:00"));
    }
    EXPECT_FALSE(schedule.ThreadTimeAdd("dez horas"));
    EXPECT_EQ(schedule.p_ThreadTime(), QStringList({"10:01:00", "10:02:00"}));
    quillo::TThreadSchedule ten;
    ten.ThreadTimeAdd("10:00:00");
    for (const auto& [time, open] : {std::pair{"10:00:30", false},
                                     {"10:01:00", false},
                                     {"10:01:30", true},
                                     {"10:08:30", true},
                                     {"10:09:30", false}})
        EXPECT_EQ(ten.isOpen(QTime::fromString(time, "HH:mm:ss")), open) << time;
}

TEST(OverdueRules, SessionControlRecalculatesAtTheFirstStartOfADayAndAfterAnUncleanEnd) {
    QTemporaryDir dir;
    {
        quillo::TSessionControl s(dir.path());
        s.SessionRead();
        EXPECT_TRUE(s.NeedsRecalculation(false, at("08:00:00")));  // never recorded
        s.FSessIni = at("08:00:00");
        s.FSessFim = at("09:00:00");
        ASSERT_TRUE(s.SessionWrite(true));
    }
    quillo::TSessionControl s(dir.path());
    s.SessionRead();
    EXPECT_EQ(s.FSessFim, at("09:00:00"));
    EXPECT_TRUE(s.FSessIniTerminate);
    EXPECT_FALSE(s.NeedsRecalculation(false, at("10:00:00")));    // second start, same day
    EXPECT_TRUE(s.NeedsRecalculation(true, at("10:00:00")));      // after a crash report
    EXPECT_TRUE(s.NeedsRecalculation(false, at("08:00:00", 1)));  // the next day
    s.SessionWrite(false);                                        // an idle second, then a kill
    quillo::TSessionControl killed(dir.path());
    killed.SessionRead();
    EXPECT_TRUE(killed.NeedsRecalculation(false, at("10:00:00")));
}

TEST(OverdueRules, RecalculationAddsTodayToLoansThatFellDue) {
    QTemporaryDir dir;
    Books books(dir.path());
    TEmprestimo& yesterday = AddDue(books, "A", kToday.addDays(-1), "10:00:00");
    TEmprestimo& passed = AddDue(books, "B", kToday, "07:00:00");
    TEmprestimo& later = AddDue(books, "C", kToday, "10:00:00");
    passed.p_DatasCobranca().clear();
    later.p_DatasCobranca().clear();
    ScopedClock clock(at("08:00:00"));
    EXPECT_EQ(quillo::RecalculateCollections(books.loans, quillo::Now()), 2);
    const QString t = ShortDateText(kToday), next = ShortDateText(kToday.addDays(3));
    EXPECT_EQ(yesterday.p_DatasCobranca(),
              QStringList({ShortDateText(kToday.addDays(-1)), t, next}));
    EXPECT_EQ(passed.p_DatasCobranca(), QStringList({t, next}));
    EXPECT_TRUE(later.p_DatasCobranca().isEmpty());
    // Run again the same day: nothing more, and the register is left as it is on disk (the
    // open program would read the whole register again for nothing).
    quillo::WaitForBackgroundWrites();
    const QString file = books.loans.documentFileName();
    QFile::remove(file);
    EXPECT_EQ(quillo::RecalculateCollections(books.loans, quillo::Now()), 0);
    quillo::WaitForBackgroundWrites();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Overdue, AReminderDueTodayGoesOutOnceItsTimeCameAndOnlyOnce) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    books.loans.save();
    auto s = service(books);
    pass(*s, at("09:59:30"));
    EXPECT_EQ(sent(), 0);
    pass(*s, at("10:01:30"));
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(mailedOn(e, kToday));
    EXPECT_TRUE(s->p_LastActivity().startsWith("Email enviado..."));
    EXPECT_EQ(e.p_DatasCobranca().size(), 2);  // the next collection was booked
    const QJsonObject mail = Server().parsed(before);
    EXPECT_EQ(mail["subject"].toString(), QString::fromUtf8("Cobrança de emprestimo"));
    EXPECT_TRUE(mail["body"].toString().contains(QString::fromUtf8("Olá Ana, devolva")));
    pass(*s, at("10:02:00"));
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(s->p_LastActivity().startsWith(QString::fromUtf8("Lista de cobranças verificada")));
    // The program starts again: the log on disk says it went out.
    Books again(dir.path());
    auto s2 = service(again);
    pass(*s2, at("10:05:00"));
    EXPECT_EQ(sent(), 1);
}

TEST_F(Overdue, AReminderDueWhileTheProgramWasClosedIsSentOnceAtTheNextPass) {
    Books books(dir.path());
    AddDue(books, "A", kToday, "10:00:00");
    auto s = service(books);
    pass(*s, at("11:00:00"));  // long after 10:00 + 480 s
    EXPECT_EQ(sent(), 1);
    pass(*s, at("11:00:30"));
    pass(*s, at("15:00:00"));
    EXPECT_EQ(sent(), 1);
}

TEST_F(Overdue, CatchUpKeepsTheQuota) {
    {  // Daily quota 1: of two loans that hold no booking today, one goes out today.
        Books books(dir.path() + "/dia", 1, 1);
        AddDue(books, "A", kToday, "10:00:00", false);
        AddDue(books, "B", kToday, "10:00:00", false);
        auto s = service(books);
        pass(*s, at("11:00:00"));
        pass(*s, at("16:00:00"));
        EXPECT_EQ(sent(), 1);
    }
    before = Server().count();
    {  // Hourly quota 1: the second waits for the next free hour today.
        Books books(dir.path() + "/hora", 6, 1);
        TEmprestimo& a = AddDue(books, "A", kToday, "10:00:00", false);
        TEmprestimo& b = AddDue(books, "B", kToday, "10:00:00", false);
        auto s = service(books);
        pass(*s, at("10:30:00"));
        EXPECT_EQ(sent(), 1);
        EXPECT_TRUE(mailedOn(a, kToday));
        EXPECT_FALSE(mailedOn(b, kToday));
        pass(*s, at("11:00:30"));
        EXPECT_EQ(sent(), 2);
        EXPECT_TRUE(mailedOn(b, kToday));
    }
}

// A loan with two addresses, one of them refused by the server: the other still gets the
// reminder, which is recorded as sent, and the refused address is listed as a failure.
TEST_F(Overdue, ARefusedAddressStillLetsTheOtherReceiveTheReminder) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    e.p_Emails() = QStringList{"recusado@teste.local", "ana@teste.local"};
    books.loans.save();
    auto s = service(books);
    QList<TSendFailure> failed;
    QObject::connect(s.get(), &TOverdueService::sendFailed,
                     [&](const TSendFailure& f) { failed << f; });
    pass(*s, at("10:01:30"));
    ASSERT_EQ(sent(), 1);
    EXPECT_EQ(Server().envelope(before), (QStringList{"jo@teste.local", "ana@teste.local"}));
    EXPECT_TRUE(mailedOn(e, kToday));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].address, "recusado@teste.local");
    EXPECT_TRUE(failed[0].reason.startsWith("550")) << failed[0].reason.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("recusada para recusado@teste.local")), 1);
    // The next pass the same day sends nothing more.
    pass(*s, at("10:05:00"));
    EXPECT_EQ(sent(), 1);
}

// A slot booked to catch up one day belongs to that day: on the loan's next collection date the
// reminder goes at its own send time, not at the hour of the old catch-up.
TEST_F(Overdue, ACatchUpSlotDoesNotOutliveItsDay) {
    Books books(dir.path(), 6, 1);
    TEmprestimo& a = AddDue(books, "A", kToday, "10:00:00", false);
    books.loans.save();
    auto s = service(books);  // one run, left open for days
    pass(*s, at("14:31:00"));
    ASSERT_EQ(sent(), 1);
    ASSERT_EQ(a.p_DatasCobranca().last(), ShortDateText(kToday.addDays(3)));
    AddDue(books, "B", kToday.addDays(3), "14:00:00", true, "bia");
    pass(*s, at("10:01:30", 3));
    EXPECT_EQ(sent(), 2);
    EXPECT_TRUE(mailedOn(a, kToday.addDays(3)));
    pass(*s, at("14:01:30", 3));
    EXPECT_EQ(sent(), 3);  // bia's, in its own hour
}

// A program left running for months keeps the latest failures, not every one since it started.
TEST_F(Overdue, TheFailuresListKeepsTheLatest) {
    Books books(dir.path(), 12000, 500);
    const int loans = int(TOverdueService::kFailuresKept) + 5;
    for (int i = 0; i < loans; ++i)
        AddDue(books, QString::number(i), kToday, "10:00:00", false, QStringLiteral("p%1").arg(i));
    TOverdueService s(books.loans, books.calendar);  // no account: every sending fails
    pass(s, at("10:30:00"));
    ASSERT_EQ(s.failures().size(), TOverdueService::kFailuresKept);
    EXPECT_EQ(s.failures().last().address, QStringLiteral("p%1@teste.local").arg(loans - 1));
    EXPECT_EQ(s.failures().first().address, QStringLiteral("p%1@teste.local").arg(loans - 200));
}

TEST_F(Overdue, AnOpenEndedLoanIsRemindedOnceForTheLatestReminderDay) {
    Books books(dir.path(), 6, 6);
    TEmprestimo& e = AddOpenEnded(books, "A", kToday.addDays(-45));
    TEmprestimo& missed = AddOpenEnded(books, "B", kToday.addDays(-62));  // 60 passed unsent
    TEmprestimo& young = AddOpenEnded(books, "C", kToday.addDays(-20));
    // Its settings say not by mail on its own: the user collects it.
    TEmprestimo& manual = AddOpenEnded(books, "D", kToday.addDays(-45));
    manual.set_p_CobraAuto(false);
    auto s = service(books);
    pass(*s, at("09:00:00"));
    EXPECT_EQ(sent(), 2);
    EXPECT_FALSE(mailedOn(manual, kToday));
    EXPECT_TRUE(mailedOn(e, kToday));
    EXPECT_TRUE(mailedOn(missed, kToday));
    EXPECT_FALSE(mailedOn(young, kToday));
    pass(*s, at("09:00:00", 1));  // 46 and 63 days: nothing
    EXPECT_EQ(sent(), 2);
}

TEST_F(Overdue, AnEntryAlreadyMailedOrCalledIsOnlyChecked) {
    Books books(dir.path());
    for (const char* thing : {"A", "B"}) {
        TEmprestimo& e = AddDue(books, thing, kToday, "10:00:00");
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns(ShortDateText(kToday));
        if (QString(thing) == "A")
            e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        else
            e.p_CobrancaManager()->p_CobrancaAtu()->set_p_FonemaRegistrado(true);
    }
    auto s = service(books);
    pass(*s, at("10:02:00"));
    EXPECT_EQ(sent(), 0);
    EXPECT_TRUE(s->p_LastActivity().startsWith(QString::fromUtf8("Lista de cobranças verificada")));
}

TEST_F(Overdue, AServerOutOfReachLeavesTheEntryUnmarkedAndListsTheFailure) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    auto s = service(books, "segredo", 1);  // nothing listens on port 1
    pass(*s, at("10:02:00"));
    EXPECT_FALSE(mailedOn(e, kToday));
    ASSERT_EQ(s->failures().size(), 1);
    EXPECT_EQ(s->failures()[0].loanID, e.p_ID());
    EXPECT_EQ(s->failures()[0].address, "ana@teste.local");
    EXPECT_FALSE(s->failures()[0].reason.isEmpty());
    EXPECT_FALSE(s->p_LastActivity().startsWith("Email enviado"));
    EXPECT_EQ(e.p_DatasCobranca().size(), 1);  // nothing scheduled past a failure
}

TEST_F(Overdue, ThreeAuthenticationFailuresPauseSendingUntilResumed) {
    Books books(dir.path(), 6, 6);
    for (const char* thing : {"A", "B", "C", "D"}) AddDue(books, thing, kToday, "10:00:00");
    auto s = service(books, "errada");
    QList<bool> paused;
    QObject::connect(s.get(), &TOverdueService::pausedChanged, [&](bool p) { paused << p; });
    int passes = 0;
    QList<int> failedPerPass;
    QObject::connect(s.get(), &TOverdueService::passFinished,
                     [&](int, const QList<TSendFailure>& f) {
                         ++passes;
                         failedPerPass << int(f.size());
                     });
    pass(*s, at("10:02:00"));
    EXPECT_EQ(s->failures().size(), 3);  // the fourth was never tried
    EXPECT_TRUE(s->p_Paused());
    EXPECT_EQ(paused, QList<bool>{true});
    EXPECT_EQ(s->p_LastActivity(), TOverdueService::PausedText());
    EXPECT_EQ(failedPerPass, QList<int>{3});  // one report for the pass
    pass(*s, at("10:03:00"));
    EXPECT_EQ(s->failures().size(), 3);
    const TSmtpTransport right = overdue_test::TransportFor(
        Server().port(), TestSmtpServer::user(), "segredo", TestSmtpServer::certificate());
    s->set_p_Transport([right] { return right; });
    s->SettingsChanged();
    EXPECT_FALSE(s->p_Paused());
    pass(*s, at("10:04:00"));
    EXPECT_EQ(sent(), 4);
}

TEST_F(Overdue, AReminderOfOneLoanIsInFlightAtMostOnce) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    auto s = service(books);
    ScopedClock clock(at("10:02:00"));
    s->ProcessAtrazado(e.p_ID());
    EXPECT_TRUE(s->inFlight(e.p_ID()));
    s->ProcessAtrazado(e.p_ID());
    s->RunPass();
    ASSERT_TRUE(s->waitIdle(60000));
    EXPECT_EQ(sent(), 1);
}

TEST_F(Overdue, ClosingWhileAReminderIsWithTheServerRecordsItsAnswerAndSendsNoMore) {
    TestSmtpServer slow("smtps", 1.5);
    ASSERT_TRUE(slow.ok()) << slow.error().toStdString();
    Books books(dir.path(), 6, 6);
    TEmprestimo& a = AddDue(books, "A", kToday, "10:00:00");
    TEmprestimo& b = AddDue(books, "B", kToday, "10:00:00");
    books.loans.save();
    const QString idA = a.p_ID(), idB = b.p_ID();
    {
        auto s = service(books, "segredo", slow.port());
        ScopedClock clock(at("10:02:00"));
        s->RunPass();
        ASSERT_TRUE(s->p_ServiceBusy());
        EXPECT_TRUE(s->Stop(30000));
        EXPECT_FALSE(s->p_ServiceBusy());
        s->RunPass();  // closing: no pass runs any more
        EXPECT_FALSE(s->p_ServiceBusy());
    }
    EXPECT_EQ(slow.count(), 1);
    // The next start finds the accepted one recorded, and sends only the other.
    Books again(dir.path(), 6, 6);
    ASSERT_GE(again.loans.findByID(idA), 0);
    EXPECT_TRUE(mailedOn(*again.loans.p_EmprestimoAtu(), kToday));
    ASSERT_GE(again.loans.findByID(idB), 0);
    EXPECT_FALSE(mailedOn(*again.loans.p_EmprestimoAtu(), kToday));
    auto s2 = service(again, "segredo", slow.port());
    pass(*s2, at("10:30:00"));
    EXPECT_EQ(slow.count(), 2);
}

TEST_F(Overdue, AKillBetweenTwoSendsRepeatsNothingAlreadyAccepted) {
    {
        // The helper sends digests: A and C go to ana in one mail, B to bia in another.
        Books books(dir.path());
        AddDue(books, "A", kToday, "10:00:00");
        AddDue(books, "B", kToday, "10:00:00").p_Emails() = QStringList{"bia@teste.local"};
        AddDue(books, "C", kToday, "10:00:00");
        ASSERT_TRUE(books.loans.save());
    }
    EXPECT_EQ(runKillHelper("1"), -1);  // killed right after the first accepted mail, the digest
    EXPECT_EQ(sent(), 1);
    // The digest took the 11:00 hour (its 10:00 slot went by): bia's waits for 12:00.
    EXPECT_EQ(runKillHelper("0"), 0);
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(runKillHelper("0", "12:00:30"), 0);
    EXPECT_EQ(sent(), 2);
    EXPECT_EQ(runKillHelper("0", "12:00:40"), 0);
    EXPECT_EQ(sent(), 2);
    Books books(dir.path());
    for (const auto& e : books.loans.p_Emprestimos()) EXPECT_TRUE(mailedOn(*e, kToday));
    EXPECT_EQ(Server().parsed(before)["to"].toArray().at(0).toArray().at(1).toString(),
              "ana@teste.local");
}

// The courtesy reminder before the due date is recorded in the loans register only: a kill
// right after the server took it must not send it again.
TEST_F(Overdue, AKillRightAfterACourtesyReminderDoesNotSendItAgain) {
    {
        ScopedClock registered(at("09:00:00"));
        Books books(dir.path());
        TEmprestimo& e = AddDue(books, "A", kToday.addDays(2), "10:00:00");
        quillo::SetCourtesyDays(e, 2);
        ASSERT_TRUE(quillo::BookCourtesy(e, kToday, &books.calendar).has_value());
        books.calendar.save();
        ASSERT_TRUE(books.loans.save());
    }
    const QString registerFile = dir.filePath("Emprestimos.empst");
    const QString journal = dir.filePath("Diario/Emprestimos.empst");
    const QByteArray before = quillo::test::ReadBytes(registerFile);
    EXPECT_EQ(runKillHelper("1"), -1);
    EXPECT_EQ(sent(), 1);
    // The accepted mail went to the register's journal, not into a rewrite of the register.
    EXPECT_EQ(quillo::test::ReadBytes(registerFile), before);
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(runKillHelper("0"), 0);
    EXPECT_EQ(sent(), 1);
    // A pass that ends saves the register once and empties the journal.
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_NE(quillo::test::ReadBytes(registerFile), before);
    Books books(dir.path());
    ASSERT_EQ(books.loans.p_Count(), 1);
    EXPECT_TRUE(quillo::CourtesySent(*books.loans.p_Emprestimos().front()));
}

TEST_F(Overdue, APromiseToReturnHoldsAutomaticRemindersUntilItsDateThenTheyResume) {
    // An open-ended loan at its 45th day, and a loan whose collection date today was kept
    // when the promise was made: both wait for the promised date.
    Books books(dir.path(), 6, 6);
    TEmprestimo& open = AddOpenEnded(books, "A", kToday.addDays(-45));
    TEmprestimo& due = AddDue(books, "B", kToday, "08:00:00");
    for (TEmprestimo* e : {&open, &due})
        e->p_Extra("PrometeuEm") = QStringList{ShortDateText(kToday.addDays(2))};
    auto s = service(books);
    pass(*s, at("09:00:00"));
    pass(*s, at("09:00:00", 1));
    EXPECT_EQ(sent(), 0);
    EXPECT_FALSE(mailedOn(open, kToday));
    EXPECT_FALSE(mailedOn(due, kToday));
    // The promised day passes without a return: the open-ended loan is reminded again.
    pass(*s, at("09:00:00", 2));
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(mailedOn(open, kToday.addDays(2)));
}

TEST_F(Overdue, APassHandsWhatItFoundToTheSendingInSlicesToo) {
    // Six people, one reminder each: six mails, each found a slot and written in its turn.
    Books books(dir.path(), 100, 100);
    for (int i = 0; i < 6; ++i)
        AddDue(books, QStringLiteral("L%1").arg(i), kToday, "10:00:00", false,
               QStringLiteral("p%1").arg(i));
    auto s = service(books);
    s->set_p_SliceMs(0);
    const auto handed = [&] {
        int n = 0;
        for (const auto& e : books.loans.p_Emprestimos())
            n += s->inFlight(e->p_ID()) || mailedOn(*e, kToday);
        return n;
    };
    QList<int> seen;  // at each turn of the event loop
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { seen << handed(); });
    turn.start(0);
    ScopedClock clock(at("10:05:00"));
    s->RunPass();
    ASSERT_TRUE(s->waitIdle(60000));
    turn.stop();
    EXPECT_EQ(sent(), 6);
    EXPECT_EQ(handed(), 6);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < 6; }))
        << "the window ran only before or after all six were handed over";
}

TEST_F(Overdue, APassOverManyLoansLetsTheWindowRunBetweenThemAndRemindsEveryLoan) {
    Books books(dir.path(), 100, 100);
    for (int i = 0; i < 6; ++i)
        AddDue(books, QStringLiteral("L%1").arg(i), kToday, "10:00:00", false);
    auto s = service(books);
    s->set_p_SliceMs(0);  // as when each loan takes the whole slice
    int seen = 0;
    QObject::connect(s.get(), &TOverdueService::overdueSeen, [&] { ++seen; });
    int seenWhenTheWindowRan = -1;
    QTimer::singleShot(0, [&] { seenWhenTheWindowRan = seen; });
    ScopedClock clock(at("10:05:00"));
    s->RunPass();
    EXPECT_TRUE(s->p_ServiceBusy());
    ASSERT_TRUE(s->waitIdle(60000));
    EXPECT_EQ(seenWhenTheWindowRan, 1);
    EXPECT_EQ(seen, 6);
    for (const auto& e : books.loans.p_Emprestimos()) EXPECT_TRUE(mailedOn(*e, kToday));
    // The slot the pass booked reached the calendar's file.
    TCtrlDataMan reread(dir.path() + QStringLiteral("/ctl"));
    reread.set_p_MaxEmailDia(100);
    reread.set_p_MaxEmailHora(100);
    reread.LoadFiles(ShortDateText(kToday));
    int booked = 0;
    if (reread.dataFind(ShortDateText(kToday)) >= 0)
        for (const auto& slot : reread.p_DataAtu()->horas()) booked += int(slot->p_Ids().size());
    EXPECT_GE(booked, 1);
}

TEST_F(Overdue, EveryReminderIsKeptInTheLoansTimelineAsItWentOrWhyItDidNot) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    books.loans.save();
    {
        auto down = service(books, "segredo", 1);  // nothing listens on port 1
        pass(*down, at("10:02:00"));
        pass(*down, at("10:02:40"));  // the same failure again: kept once
    }
    auto s = service(books);
    pass(*s, at("10:03:00"));
    ASSERT_EQ(sent(), 1);
    const QString body = Server().parsed(before)["body"].toString();
    // Read again from disk, as the history would.
    Books again(dir.path());
    ASSERT_GE(again.loans.findByID(e.p_ID()), 0);
    TEmprestimo& read = *again.loans.p_EmprestimoAtu();
    read.CobraCreate();
    const auto contacts = quillo::ContactsOf(read);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_FALSE(contacts[0].accepted);
    EXPECT_FALSE(contacts[0].why.isEmpty());
    EXPECT_TRUE(contacts[1].accepted);
    EXPECT_EQ(contacts[1].origin, quillo::TContact::Origin::Automatic);
    EXPECT_EQ(contacts[1].number, 1);
    EXPECT_EQ(contacts[1].to, "ana@teste.local");
    EXPECT_EQ(contacts[1].subject, QString::fromUtf8("Cobrança de emprestimo"));
    // The text as the server got it (the wire's line ends aside).
    EXPECT_EQ(contacts[1].text.join(u'\n').trimmed(), QString(body).remove(u'\r').trimmed());
}

TEST_F(Overdue, ARemindNowGoesWithItsEditedTextInTheLoansThreadWithinTheQuotaOrWhenAskedBeyond) {
    Books books(dir.path(), 6, 1);
    TEmprestimo& e = AddDue(books, "A", kToday.addDays(-3), "10:00:00");
    books.loans.save();
    auto s = service(books);
    pass(*s, at("10:02:00", -3));  // the first reminder, three days ago
    ASSERT_EQ(sent(), 1);
    const auto first = quillo::FirstReminderSentId(e);
    ASSERT_TRUE(first);

    std::vector<std::pair<QString, bool>> answers;
    QObject::connect(
        s.get(), &TOverdueService::manualSent,
        [&](const QString& aID, bool aOk, const QString&) { answers.emplace_back(aID, aOk); });
    ScopedClock clock(at("15:10:00"));
    const QStringList text{"Oi Ana, lembra do livro?", "Abraço"};
    ASSERT_EQ(s->SendManual(e.p_ID(), {"ana@teste.local"}, "Lembrete do livro", text),
              TOverdueService::TManual::Queued);
    ASSERT_TRUE(s->waitIdle(60000));
    ASSERT_EQ(sent(), 2);
    const QJsonObject mail = Server().parsed(before + 1);
    EXPECT_EQ(mail["subject"].toString(), "Lembrete do livro");
    EXPECT_TRUE(mail["body"].toString().contains("lembra do livro?"));
    EXPECT_EQ(mail["in_reply_to"].toString(), "<" + *first + ">");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].second);
    // In the timeline as manual, the second reminder; today counts as reminded.
    const auto contacts = quillo::ContactsOf(e);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[1].origin, quillo::TContact::Origin::Manual);
    EXPECT_EQ(contacts[1].number, 2);
    EXPECT_EQ(contacts[1].text, text);
    EXPECT_TRUE(mailedOn(e, kToday));

    // This hour's quota (one) is spent: refused unless the user sends anyway.
    EXPECT_EQ(s->SendManual(e.p_ID(), {"ana@teste.local"}, "De novo", text),
              TOverdueService::TManual::QuotaFull);
    EXPECT_EQ(sent(), 2);
    ASSERT_EQ(s->SendManual(e.p_ID(), {"ana@teste.local"}, "De novo", text, true),
              TOverdueService::TManual::Queued);
    ASSERT_TRUE(s->waitIdle(60000));
    EXPECT_EQ(sent(), 3);
    EXPECT_EQ(log.count(QString::fromUtf8("além da cota")), 1);
}
