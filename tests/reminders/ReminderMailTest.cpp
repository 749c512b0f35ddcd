// The reminder mails against a real SMTP server, with the clock pinned: the courtesy reminder
// before the due date, one digest per person, the thread of one loan's reminders, the quiet
// hours, and the quota across all of them.
#include "LoanExtras.h"
#include "MailHeaders.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueService.h"
#include "ReminderMail.h"
#include "ReminderSettings.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using overdue_test::AddDue;
using overdue_test::AddLoan;
using overdue_test::Books;
using quillo::MessageIdDomain;
using quillo::ScopedClock;
using quillo::ShortDateText;

namespace {
// Every test pins its clock relative to this date, through at() or ScopedClock, so dates in
// expectations are derived from it and never from the real day.
const QDate kToday(2026, 3, 10);

// Builds a time on kToday moved by aDayOffset days; for example, at("10:01:00", 3) is 13 March
// 2026 at 10:01. The text must be in HH:mm:ss form or QTime gives an invalid time.
QDateTime at(const char* aTime, int aDayOffset = 0) {
    return QDateTime(kToday.addDays(aDayOffset), QTime::fromString(aTime, "HH:mm:ss"));
}

// A function-local static, so one server serves every test in the binary and keeps its mails
// between tests. That is why the fixture counts from `before` rather than from zero.
TestSmtpServer& Server() {
    static TestSmtpServer server("smtps");
    return server;
}

// A header of a raw mail, unfolded; empty when it is missing.
QString Header(const QByteArray& aRaw, const QString& aName) {
    // Keeps only the header block, the bytes before the first blank line, so a body line that
    // looks like a header cannot match.
    const QString text = QString::fromUtf8(aRaw.left(aRaw.indexOf("\r\n\r\n")));
    // Matches the name at the start of a line, in any case, and captures its value with any
    // continuation lines that begin with a space or tab. The name is placed into the pattern as it
    // stands.
    const QRegularExpression re(
        QStringLiteral("^%1: ([^\\r\\n]*(?:\\r\\n[ \\t][^\\r\\n]*)*)").arg(aName),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    // Unfolding turns each line end and the whitespace that follows it into one space, so a
    // References value folded over two lines compares equal to its one-line text.
    return m.hasMatch() ? m.captured(1).replace(QRegularExpression("\\r\\n[ \\t]+"), " ")
                        : QString();
}

// A loan due on aDue, registered through the calendar as the loans screen does.
TEmprestimo& Register(Books& aBooks, const QString& aThing, const QDate& aDue, const char* aHora,
                      const QString& aPerson = QStringLiteral("ana")) {
    // The loan is lent on the pinned clock's today at aHora. It is set to be collected by due
    // date, with the due date as short text. ScheduleNewLoan books it, and saving the calendar
    // lets a fresh Books on the same folder see the booking.
    TEmprestimo& e = AddLoan(aBooks.loans, aThing, quillo::Today(), aHora, aPerson);
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo(ShortDateText(aDue));
    e.ScheduleNewLoan();
    aBooks.calendar.save();
    return e;
}

// Counts the mail slots the calendar holds for a day, or zero when the day has no entry. dataFind
// moves the calendar's current date, which p_DataAtu then reads, so the two calls must stay in
// this order.
int Booked(TCtrlDataMan& aCalendar, const QDate& aDay) {
    return aCalendar.dataFind(ShortDateText(aDay)) < 0 ? 0
                                                       : aCalendar.p_DataAtu()->ctrlMaxMailFind();
}

class Reminders : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts only with a running server, and it records the server's count so
        // sent(), raw() and mail() index this test's own mails from 0.
        ASSERT_TRUE(Server().ok()) << Server().error().toStdString();
        before = Server().count();
    }
    int sent() const { return Server().count() - before; }
    QByteArray raw(int aIndex) const { return Server().message(before + aIndex); }
    QJsonObject mail(int aIndex) const { return Server().parsed(before + aIndex); }
    // The plain text as a reader shows it, one "\n" per line end.
    QString body(int aIndex) const {
        // The parsed body keeps CRLF line ends; replacing them lets expectations use "\n".
        return mail(aIndex)["body"].toString().replace(QStringLiteral("\r\n"),
                                                       QStringLiteral("\n"));
    }
    void pass(TOverdueService& aService, const QDateTime& aNow) {
        // The clock is pinned only while the pass runs, and ScopedClock releases it when pass
        // returns. The wait, up to 60 s, ensures the mails the pass started have reached the
        // server before the count is read.
        ScopedClock clock(aNow);
        aService.RunPass();
        ASSERT_TRUE(aService.waitIdle(60000));
    }
    std::unique_ptr<TOverdueService> service(Books& aBooks) {
        auto s = std::make_unique<TOverdueService>(aBooks.loans, aBooks.calendar);
        const TSmtpTransport t = overdue_test::TransportFor(
            Server().port(), TestSmtpServer::user(), "segredo", TestSmtpServer::certificate());
        // The transport is handed over as a closure that returns a copy of t, built once for the
        // test server's port and certificate.
        s->set_p_Transport([t] { return t; });
        return s;
    }
    static bool mailedOn(TEmprestimo& e, const QDate& aDay) {
        // CobraCreate comes first so the loan has a collection log to search. The result is true
        // only when that day has an entry and its email-sent flag is set.
        e.CobraCreate();
        TCobrancaManager& log = *e.p_CobrancaManager();
        return log.CobrancaFind(ShortDateText(aDay)) >= 0 && log.p_CobrancaAtu()->p_EmailEnviado();
    }
    // Each test starts from the default reminder settings; tests that need another setting
    // override them in a nested scope.
    quillo::ScopedReminderSettings settings{quillo::TReminderSettings{}};
    QTemporaryDir dir;
    quillo::test::LogCapture log;
    // The server's mail count when the test, or the current case, began.
    int before = 0;
};
}  // namespace

TEST_F(Reminders, ACourtesyReminderIsBookedDaysBeforeTheDueDateAndSentOnce) {
    const struct {
        int days;
        int dueIn;    // days from today
        bool booked;  // for today
    } cases[] = {{0, 1, false}, {1, 1, true}, {2, 2, true}, {2, 1, false}, {1, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " dias, vence em " << c.dueIn);
        // Cases share the server, so each case counts its own mails from here.
        before = Server().count();
        QTemporaryDir folder;
        QString id;
        {
            // The inner block destroys the first Books before the reload below, as if the program
            // had closed.
            ScopedClock clock(at("09:00:00"));
            Books books(folder.path());
            TEmprestimo& e = Register(books, "A", kToday.addDays(c.dueIn), "10:00:00");
            quillo::SetCourtesyDays(e, c.days);
            const auto date = quillo::BookCourtesy(e, kToday, &books.calendar);
            EXPECT_EQ(date.has_value(), c.days > 0 && c.dueIn >= c.days);
            if (date) {
                // The booking lands c.days before the due date; for example, {2, 2} gives
                // kToday+0, which is why it is sent today.
                EXPECT_EQ(*date, kToday.addDays(c.dueIn - c.days));
            }
            ASSERT_TRUE(books.loans.save());
            id = e.p_ID();
        }
        // The program starts again: the option and the booking were kept in the loan.
        Books books(folder.path());
        ASSERT_GE(books.loans.findByID(id), 0);
        TEmprestimo& e = *books.loans.p_EmprestimoAtu();
        EXPECT_EQ(quillo::CourtesyDays(e), c.days);
        // This reads the count before the passes, so log lines from earlier cases with other ids
        // cannot shift the expectation.
        const int logged =
            log.count(QString::fromUtf8("Lembrete antes do vencimento enviado: ") + id);
        auto s = service(books);
        // At 09:59 the 10:00 slot is still ahead. The passes at 10:01 and 11:00 together may send
        // at most the one booked mail.
        pass(*s, at("09:59:00"));
        EXPECT_EQ(sent(), 0);
        pass(*s, at("10:01:00"));
        pass(*s, at("11:00:00"));
        ASSERT_EQ(sent(), c.booked ? 1 : 0);
        EXPECT_EQ(quillo::CourtesySent(e), c.booked);
        if (!c.booked) continue;
        const QJsonObject m = mail(0);
        EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Lembrete de devolução"));
        const QString due = ShortDateText(kToday.addDays(c.dueIn));
        EXPECT_TRUE(body(0).startsWith(
            QString::fromUtf8("Lembrete: o prazo de devolução de A termina em %1.\n\nOlá Ana, "
                              "devolva A, por favor.")
                .arg(due)))
            << body(0).toStdString();
        EXPECT_EQ(log.count(QString::fromUtf8("Lembrete antes do vencimento enviado: ") + id),
                  logged + 1);
        // Not a collection: nothing in the collection log, and it is not sent again.
        EXPECT_FALSE(mailedOn(e, kToday));
        // A second load from disk with a new service: the mail sent at 12:00 still counts as one,
        // so the sent flag was saved with the loan.
        Books again(folder.path());
        auto s2 = service(again);
        pass(*s2, at("12:00:00"));
        EXPECT_EQ(sent(), 1);
    }
}

TEST_F(Reminders, ACourtesyReminderTakesItsPlaceInTheDailyQuota) {
    // The two numbers are the quotas per day and per hour, both 1 here.
    Books books(dir.path(), 1, 1);
    TEmprestimo& courtesy = [&]() -> TEmprestimo& {
        // The courtesy reminder is booked five days earlier, so today's only slot is taken before
        // the late loan exists.
        ScopedClock clock(at("08:00:00", -5));
        TEmprestimo& e = Register(books, "A", kToday.addDays(1), "10:00:00");
        quillo::SetCourtesyDays(e, 1);
        quillo::BookCourtesy(e, quillo::Today(), &books.calendar);
        return e;
    }();
    EXPECT_EQ(Booked(books.calendar, kToday), 1);
    // Due today, with no slot: catch-up finds the day's one mail taken.
    TEmprestimo& late = AddDue(books, "B", kToday, "09:00:00", false, "bia");
    auto s = service(books);
    pass(*s, at("10:01:00"));
    // At 16:00 catch-up looks for room for "B" and finds the day's one slot used by the courtesy
    // mail.
    pass(*s, at("16:00:00"));
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(quillo::CourtesySent(courtesy));
    EXPECT_FALSE(mailedOn(late, kToday));
    EXPECT_EQ(Booked(books.calendar, kToday), 1);
}

TEST_F(Reminders, SeveralRemindersToOnePersonGoOutAsOneDigest) {
    const struct {
        bool digest;
        int mails;
        int booked;  // slots of today still taken after the pass
    } cases[] = {{true, 2, 2}, {false, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        quillo::TReminderSettings r;
        r.digest = c.digest;
        quillo::ScopedReminderSettings digest(r);
        before = Server().count();
        QTemporaryDir folder;
        // Quotas of 6 a day and 6 an hour leave room for all four loans, so only the digest
        // setting changes the count.
        Books books(folder.path(), 6, 6);
        QList<TEmprestimo*> ana;
        for (const char* thing : {"A", "B", "C"}) ana << &AddDue(books, thing, kToday, "10:00:00");
        TEmprestimo& bob = AddDue(books, "D", kToday, "10:00:00", true, "bob");
        auto s = service(books);
        pass(*s, at("10:01:00"));
        ASSERT_EQ(sent(), c.mails);
        for (TEmprestimo* e : ana) EXPECT_TRUE(mailedOn(*e, kToday));
        EXPECT_TRUE(mailedOn(bob, kToday));
        EXPECT_EQ(Booked(books.calendar, kToday), c.booked);
        // A later pass the same day sends nothing more: each loan's reminder for today is already
        // recorded.
        pass(*s, at("11:00:00"));
        EXPECT_EQ(sent(), c.mails);
        if (!c.digest) continue;
        const QJsonObject m = mail(0);
        EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Cobrança de emprestimos (3 itens)"));
        EXPECT_EQ(m["to"].toArray().at(0).toArray().at(1).toString(), "ana@teste.local");
        const QString text = body(0);
        // Each search starts after the previous item, so the loop also proves the order A, B, C,
        // each heading followed by its own item.
        qsizetype from = 0;
        for (const char* thing : {"A", "B", "C"}) {
            const qsizetype heading = text.indexOf(QStringLiteral("Livro - %1\n").arg(thing), from);
            ASSERT_GE(heading, 0) << thing;
            const qsizetype item =
                text.indexOf(QStringLiteral("Olá Ana, devolva %1, por favor.").arg(thing), heading);
            EXPECT_GT(item, heading) << thing;
            from = item;
        }
        EXPECT_EQ(text.count(QStringLiteral("Este email fo gerado")), 1);  // one footer, last
        EXPECT_GT(text.indexOf(QStringLiteral("Este email fo gerado")), from);
        // When QUILLO_DIGEST_SAMPLE names a file, the raw digest is written there so it can be
        // opened in a mail reader.
        if (const QByteArray out = qgetenv("QUILLO_DIGEST_SAMPLE"); !out.isEmpty()) {
            QFile f(QString::fromLocal8Bit(out));
            if (f.open(QIODevice::WriteOnly)) f.write(raw(0));
        }
    }
}

TEST_F(Reminders, TheRemindersOfOneLoanFormOneThread) {
    Books books(dir.path());
    TEmprestimo& e = AddDue(books, "A", kToday, "10:00:00");
    // An interval of 3 days gives reminders on days 0, 3 and 6, the three passes below.
    e.set_p_CobraECInterval(3);
    auto s = service(books);
    pass(*s, at("10:01:00"));
    pass(*s, at("10:01:00", 3));
    pass(*s, at("10:01:00", 6));
    ASSERT_EQ(sent(), 3);
    // The first Message-ID is rebuilt from the loan id, the date, the kind and the sender. Its
    // domain comes from the sender's address.
    const QString first = quillo::ReminderMessageId(e.p_ID(), kToday, "cobranca", "jo@teste.local");
    EXPECT_TRUE(first.endsWith("@teste.local"));
    EXPECT_EQ(Header(raw(0), "Message-ID"), "<" + first + ">");
    EXPECT_TRUE(Header(raw(0), "In-Reply-To").isEmpty());
    EXPECT_TRUE(Header(raw(0), "References").isEmpty());
    EXPECT_EQ(mail(0)["subject"].toString(), QString::fromUtf8("Cobrança de emprestimo"));
    // Mail i was sent on day 3*i. Its subject counts from 2, so i = 2 reads "3º lembrete", and
    // both later mails point back at the first one only.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Header(raw(i), "Message-ID"),
                  "<" +
                      quillo::ReminderMessageId(e.p_ID(), kToday.addDays(3 * i), "cobranca",
                                                "jo@teste.local") +
                      ">");
        EXPECT_EQ(Header(raw(i), "In-Reply-To"), "<" + first + ">");
        EXPECT_EQ(Header(raw(i), "References"), "<" + first + ">");
        EXPECT_EQ(mail(i)["subject"].toString(),
                  QString::fromUtf8("Cobrança de emprestimo (%1º lembrete)").arg(i + 1));
        // The parser reports no header or encoding defects in the later mails.
        EXPECT_TRUE(mail(i)["defects"].toArray().isEmpty());
    }
}

// A loan whose first reminder went out inside a digest: its later reminders reply to the
// digest, the mail that really was sent, and name no Message-ID no mail carried.
TEST_F(Reminders, AFirstReminderInsideADigestIsWhatTheLaterOnesReplyTo) {
    Books books(dir.path(), 6, 6);
    TEmprestimo& a = AddDue(books, "A", kToday, "10:00:00");
    a.set_p_CobraECInterval(3);
    // B's 5-day interval puts its next reminder on day 5, after A's on day 3, so each later mail
    // goes alone.
    AddDue(books, "B", kToday, "10:00:00").set_p_CobraECInterval(5);
    auto s = service(books);
    pass(*s, at("10:01:00"));
    ASSERT_EQ(sent(), 1);  // A and B in one digest
    // The value keeps its angle brackets, so it compares directly with the In-Reply-To and
    // References values below.
    const QString digest = Header(raw(0), "Message-ID");
    ASSERT_FALSE(digest.isEmpty());
    pass(*s, at("10:01:00", 3));
    ASSERT_EQ(sent(), 2);  // A alone
    EXPECT_EQ(mail(1)["subject"].toString(),
              QString::fromUtf8("Cobrança de emprestimo (2º lembrete)"));
    EXPECT_EQ(Header(raw(1), "In-Reply-To"), digest);
    EXPECT_EQ(Header(raw(1), "References"), digest);
    // And so after the program starts again.
    Books again(dir.path(), 6, 6);
    auto s2 = service(again);
    pass(*s2, at("10:01:00", 5));
    ASSERT_EQ(sent(), 3);  // B alone
    EXPECT_EQ(Header(raw(2), "In-Reply-To"), digest);
}

TEST(ReminderMail, TheMessageIdDomainComesFromTheSender) {
    const struct {
        const char* from;
        const char* domain;
    } cases[] = {{"jo@teste.local", "teste.local"},
                 {"Jo Silva <JO@Exemplo.COM.br>", "exemplo.com.br"},
                 {"\"Silva, Jo\" <jo@mail.example>", "mail.example"},
                 {"sem-arroba", "quillo.invalid"},
                 {"jo@dominio ruim", "quillo.invalid"},
                 {"jo@[127.0.0.1]", "quillo.invalid"},
                 {"", "quillo.invalid"}};
    for (const auto& c : cases) EXPECT_EQ(MessageIdDomain(c.from), c.domain) << c.from;
    const QString id = quillo::ReminderMessageId("jo_ana_Livro_Dom Casmurro_2026310_90503", kToday,
                                                 "cobranca", "jo@teste.local");
    // The id is the kind, 20 hex digits, the date as yyyyMMdd and the sender's domain; only the
    // format is checked, not the hex value.
    EXPECT_TRUE(QRegularExpression("^cobranca\\.[0-9a-f]{20}\\.20260310@teste\\.local$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();
}

TEST_F(Reminders, NoReminderGoesOutInTheQuietHours) {
    const struct {
        const char* name;
        const char* hora;
        bool registered;    // booked through the calendar, or a date added at the day's start
        bool bookedQuiet;   // registered while the quiet hours were on
        const char* first;  // a pass inside the quiet hours: nothing
        int firstDay;
        int sendDay;             // the day it goes at 08:00
        bool laterDate = false;  // its next collection date, days ahead, is already booked
    } cases[] = {{"23:00 registrado com silêncio", "23:00:00", true, true, "23:00:30", 0, 1},
                 {"23:00 registrado antes", "23:00:00", true, false, "23:00:30", 0, 1},
                 {"10:00 com o programa fechado", "10:00:00", true, false, "22:30:00", 0, 1},
                 {"06:00 registrado antes", "06:00:00", true, false, "06:00:30", 0, 0},
                 {"23:00 sem reserva no dia", "23:00:00", false, false, "07:00:00", 0, 0},
                 // The computer switched on at 23:30: the day's start added today, and the
                 // next date three days on; it goes when the quiet hours end, not then.
                 {"10:00 recalculado às 23:30", "10:00:00", false, false, "23:30:00", 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        before = Server().count();
        QTemporaryDir folder;
        Books books(folder.path());
        quillo::TQuietHours quiet{true, QTime(22, 0), QTime(8, 0)};
        books.calendar.set_p_QuietHours(c.bookedQuiet ? quiet : quillo::TQuietHours{});
        TEmprestimo& e = [&]() -> TEmprestimo& {
            // Loans are registered five days earlier at 09:00, outside the quiet hours.
            ScopedClock clock(at("09:00:00", -5));
            return c.registered ? Register(books, "A", kToday, c.hora)
                                : AddDue(books, "A", kToday, c.hora, false);
        }();
        // The laterDate case adds a collection date three days on, which must not draw the
        // reminder away from 08:00.
        if (c.laterDate) e.p_DatasCobranca() << ShortDateText(kToday.addDays(3));
        books.calendar.set_p_QuietHours(quiet);
        auto s = service(books);
        pass(*s, at(c.first, c.firstDay));
        // A second pass of the same quiet hours books nothing more.
        pass(*s, at(c.first, c.firstDay).addSecs(600));
        pass(*s, at("07:59:00", c.sendDay));
        EXPECT_EQ(sent(), 0);
        pass(*s, at("08:00:30", c.sendDay));
        EXPECT_EQ(sent(), 1);
        EXPECT_TRUE(mailedOn(e, kToday.addDays(c.sendDay)));
        // After the 08:00:30 send, the service's schedule lists 08:01:00 among its run times.
        EXPECT_TRUE(s->schedule().p_ThreadTime().contains("08:01:00"));
        pass(*s, at("09:00:00", c.sendDay));
        EXPECT_EQ(sent(), 1);
        // Exactly one slot remains booked on the send day, so moving the reminder out of the quiet
        // hours booked no second slot.
        EXPECT_EQ(Booked(books.calendar, kToday.addDays(c.sendDay)), 1);
    }
}

TEST_F(Reminders, AfterTheQuietHoursTheQuotaHolds) {
    // Hourly quota 1: two reminders of 23:00 to two people go at 08:00 and at 09:00.
    Books books(dir.path(), 6, 1);
    books.calendar.set_p_QuietHours({true, QTime(22, 0), QTime(8, 0)});
    ScopedClock registered(at("09:00:00", -5));
    TEmprestimo& a = Register(books, "A", kToday, "23:00:00");
    TEmprestimo& b = Register(books, "B", kToday, "23:00:00", "bia");
    auto s = service(books);
    // At 23:30 both are inside the quiet hours, so this pass sends nothing.
    pass(*s, at("23:30:00"));
    // Both wait for 08:00; the hourly quota of 1 lets only A go, and B follows at 09:00.
    pass(*s, at("08:00:30", 1));
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(mailedOn(a, kToday.addDays(1)));
    pass(*s, at("09:00:30", 1));
    EXPECT_EQ(sent(), 2);
    EXPECT_TRUE(mailedOn(b, kToday.addDays(1)));
}

TEST_F(Reminders, TheDailyQuotaHoldsAcrossADigestAndCatchUp) {
    const struct {
        bool bookedAhead;  // ana's three and bob's reminders hold slots of today
        int perDay;
        int afterFirst, afterSecond;
        bool carlToday;
    } cases[] = {{false, 2, 2, 2, false}, {true, 4, 2, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bookedAhead);
        before = Server().count();
        QTemporaryDir folder;
        Books books(folder.path(), c.perDay, 6);
        QList<TEmprestimo*> all;
        for (const char* thing : {"A", "B", "C"})
            all << &AddDue(books, thing, kToday, "10:00:00", c.bookedAhead);
        all << &AddDue(books, "D", kToday, "10:00:00", c.bookedAhead, "bob");
        TEmprestimo& carl = AddDue(books, "E", kToday, "10:00:00", false, "carl");
        auto s = service(books);
        pass(*s, at("11:00:00"));
        EXPECT_EQ(sent(), c.afterFirst);
        for (TEmprestimo* e : all) EXPECT_TRUE(mailedOn(*e, kToday));
        pass(*s, at("11:00:30"));
        pass(*s, at("16:00:00"));
        EXPECT_EQ(sent(), c.afterSecond);
        EXPECT_EQ(mailedOn(carl, kToday), c.carlToday);
        // The slots left for today equal the mails actually sent, never more than the day's quota.
        EXPECT_LE(Booked(books.calendar, kToday), c.perDay);
        EXPECT_EQ(Booked(books.calendar, kToday), c.afterSecond);
    }
}
