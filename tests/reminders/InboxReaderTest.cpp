// The inbox: messages read with GMime (replies, automatic answers, delivery reports of Postfix
// and Exim), a real Dovecot read without changing it, what is recorded in the loans' stories
// and the address marks, and what the planner does with them.
#include "AddressMarks.h"
#include "ImapClient.h"
#include "InboxMessage.h"
#include "InboxReader.h"
#include "LoanContacts.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "ReminderMail.h"
#include "ReminderPlanner.h"
#include "Timeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace overdue_test;

namespace {

const QDate kToday(2026, 12, 17);
const QString kFrom = QStringLiteral("jo@teste.local");

QByteArray Fixture(const char* aName, const QMap<QString, QString>& aIds = {}) {
    QFile f(QStringLiteral(QUILLO_SOURCE_DIR "/tests/data/inbox/") + QLatin1String(aName));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aName;
    QByteArray raw = f.readAll();
    for (auto it = aIds.begin(); it != aIds.end(); ++it)
        raw.replace(("{" + it.key() + "}").toUtf8(), it.value().toUtf8());
    return raw;
}

// Ids of the shape the reminders have, for the parsing cases.
const QMap<QString, QString> kIds{
    {"FIRST", "cobranca.0123456789abcdef0123.20261210@teste.local"},
    {"SECOND", "cobranca.0123456789abcdef0123.20261217@teste.local"},
    {"OTHER", "cobranca.fedcba9876543210fedc.20261217@teste.local"},
};

struct Shape {
    const char* file;
    quillo::TInboxMessage::Kind kind;
    const char* fromOrRecipient;
    const char* firstLine;  // of the text kept ("" for no check)
    const char* idFound;    // among refersTo (replies) or originalIds (reports)
    bool hard;
};

}  // namespace

TEST(InboxMessage, ReadsTheShapesMailArrivesIn) {
    using K = quillo::TInboxMessage::Kind;
    const Shape shapes[] = {
        {"reply-plain.eml", K::Reply, "ana@teste.local", "Oi Jo, devolvo sábado sem falta.",
         "FIRST", false},
        {"reply-html-latin1.eml", K::Reply, "bia@teste.local",
         "Já devolvi ontem, está na portaria.", "OTHER", false},
        {"reply-second.eml", K::Reply, "ana@teste.local", "Ja separei o livro, passo ai amanha.",
         "SECOND", false},
        {"out-of-office.eml", K::AutoReply, "ana@teste.local",
         "Estou de férias até 10/01. Respondo na volta.", "FIRST", false},
        {"bounce-postfix.eml", K::Bounce, "bia.antiga@teste.local", "", "OTHER", true},
        {"bounce-exim.eml", K::Bounce, "ana.velha@teste.local", "", "SECOND", true},
        {"bounce-soft.eml", K::Bounce, "ana@teste.local", "", "FIRST", false},
        {"unrelated.eml", K::Reply, "ana@teste.local", "Oi Jo, e aquele churrasco?", nullptr,
         false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.file);
        QString why;
        const auto m = quillo::ReadInboxMessage(Fixture(s.file, kIds), &why);
        ASSERT_TRUE(m) << why.toStdString();
        EXPECT_EQ(m->kind, s.kind);
        if (s.kind == K::Bounce) {
            EXPECT_EQ(m->recipient, QLatin1String(s.fromOrRecipient));
            EXPECT_EQ(m->hard, s.hard);
            EXPECT_TRUE(m->originalIds.contains(kIds.value(s.idFound)))
                << m->originalIds.join(' ').toStdString();
        } else {
            EXPECT_EQ(m->fromAddress, QLatin1String(s.fromOrRecipient));
            ASSERT_FALSE(m->text.isEmpty());
            EXPECT_EQ(m->text.first(), QString::fromUtf8(s.firstLine));
            // The quoted reminder is cut off.
            EXPECT_FALSE(m->text.join(u'\n').contains(QLatin1String("devolva")));
            if (s.idFound) {
                EXPECT_TRUE(m->refersTo.contains(kIds.value(s.idFound)));
            } else {
                for (const QString& id : m->refersTo) EXPECT_FALSE(quillo::IsReminderMessageId(id));
            }
        }
    }
    // The second reply threads under both reminders.
    const auto second = quillo::ReadInboxMessage(Fixture("reply-second.eml", kIds));
    EXPECT_EQ(second->refersTo, (QStringList{kIds["SECOND"], kIds["FIRST"]}));
    // A report without its original names no reminder; the status and words are kept.
    const auto lone = quillo::ReadInboxMessage(Fixture("dsn-no-original.eml"));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->kind, K::Bounce);
    EXPECT_TRUE(lone->originalIds.isEmpty());
    EXPECT_EQ(lone->status, QLatin1String("5.1.1"));
}

TEST(InboxMessage, DamagedInputIsReadOrRefusedWithoutHarm) {
    // Broken MIME, an unknown charset, bad base64 and a sender that cannot be read: refused
    // with a reason, as is nothing at all.
    for (const QByteArray& raw :
         {Fixture("broken.eml", kIds), QByteArray(), QByteArray("\r\n\r\n")}) {
        QString why;
        EXPECT_FALSE(quillo::ReadInboxMessage(raw, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    // A truncated large attachment (only its first bytes were fetched).
    QByteArray big = Fixture("reply-plain.eml", kIds);
    big.replace("Content-Type: text/plain; charset=UTF-8\r\n",
                "Content-Type: multipart/mixed; boundary=\"X\"\r\n");
    big +=
        "--X\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n" +
        QByteArray(200000, 'A');
    EXPECT_TRUE(quillo::ReadInboxMessage(big));
}

TEST(InboxMessage, KnowsTheRemindersOwnIdentifiers) {
    const QString id = quillo::ReminderMessageId(QStringLiteral("Livro\t1"), kToday,
                                                 QStringLiteral("cobranca"), kFrom);
    EXPECT_TRUE(quillo::IsReminderMessageId(id));
    EXPECT_EQ(quillo::ReminderIdLoanDigest(id), quillo::LoanIdDigest(QStringLiteral("Livro\t1")));
    // "Lembrar agora": the time of day in its kind.
    const QString manual = quillo::ReminderMessageId(QStringLiteral("Livro\t1"), kToday,
                                                     QStringLiteral("manual093000"), kFrom);
    EXPECT_EQ(quillo::ReminderIdLoanDigest(manual),
              quillo::LoanIdDigest(QStringLiteral("Livro\t1")));
    const QString digest =
        quillo::ReminderMessageId(QStringLiteral("a\nb"), kToday, QStringLiteral("resumo"), kFrom);
    EXPECT_TRUE(quillo::IsReminderMessageId(digest));
    EXPECT_FALSE(quillo::ReminderIdLoanDigest(digest));
    for (const char* other : {"resposta-ana-1@teste.local", "cobranca.xyz.20261217@a", ""})
        EXPECT_FALSE(quillo::IsReminderMessageId(QLatin1String(other))) << other;
}

TEST(AddressMarks, ThreeTemporaryFailuresInARowCountAsOne) {
    QTemporaryDir dir;
    quillo::TAddressMarks marks(dir.path());
    const QDateTime now(kToday, QTime(10, 0));
    const QString a = QStringLiteral("Ana@Teste.local");
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(
            marks.report(a, false, QStringLiteral("r%1").arg(i), now, "4.4.7", "later", "L"));
    // The same report read again counts once.
    ASSERT_TRUE(marks.report(a, false, QStringLiteral("r2"), now, "4.4.7", "later", "L"));
    EXPECT_TRUE(marks.failing().isEmpty());
    // A reply from the address breaks the row.
    ASSERT_TRUE(marks.answered(a));
    for (int i = 3; i <= 4; ++i)
        ASSERT_TRUE(
            marks.report(a, false, QStringLiteral("r%1").arg(i), now, "4.4.7", "later", "L"));
    EXPECT_TRUE(marks.failing().isEmpty());
    ASSERT_TRUE(marks.report(a, false, QStringLiteral("r5"), now, "4.4.7", "later", "L"));
    EXPECT_EQ(marks.failing(), QStringList{QStringLiteral("ana@teste.local")});
    // One permanent failure is enough; the user's retry clears it.
    ASSERT_TRUE(marks.report("bia@teste.local", true, "h1", now, "5.1.1", "User unknown", "M"));
    EXPECT_EQ(marks.find("BIA@teste.local")->reason, QStringLiteral("User unknown"));
    ASSERT_TRUE(marks.clear("bia@teste.local"));
    EXPECT_EQ(marks.failing(), QStringList{QStringLiteral("ana@teste.local")});
}

namespace {

// Two loans reminded by mail: ana's (two reminders) and bia's (one, to her old address too).
struct InboxBooks {
    quillo::ScopedClock clock{QDateTime(kToday, QTime(15, 0))};
    QTemporaryDir dir;
    std::unique_ptr<Books> books;
    QString ana, bia, first, second, other;

    InboxBooks() {
        books = std::make_unique<Books>(dir.path());
        TEmprestimo& a = AddDue(*books, "O Hobbit", kToday.addDays(-7), "09:00:00", false);
        ana = a.p_ID();
        TEmprestimo& b =
            AddDue(*books, "Duna", kToday.addDays(-1), "09:00:00", false, QStringLiteral("bia"));
        b.p_Emails() << QStringLiteral("bia.antiga@teste.local");
        bia = b.p_ID();
        EXPECT_TRUE(books->loans.save());
        first = remind(ana, kToday.addDays(-7));
        second = remind(ana, kToday);
        other = remind(bia, kToday);
    }

    QString remind(const QString& aID, const QDate& aDay) {
        books->loans.findByID(aID);
        TEmprestimo& loan = *books->loans.p_EmprestimoAtu();
        quillo::TContact c;
        c.when = QDateTime(aDay, QTime(9, 0));
        c.to = loan.p_Emails().join(QStringLiteral(", "));
        c.subject = QStringLiteral("Cobrança de emprestimo");
        c.messageId = quillo::ReminderMessageId(aID, aDay, QStringLiteral("cobranca"), kFrom);
        c.text = {QStringLiteral("Olá, devolva, por favor.")};
        quillo::RecordContact(loan, c);
        EXPECT_TRUE(loan.CobraSave());
        return c.messageId;
    }
    QMap<QString, QString> ids() const {
        return {{"FIRST", first}, {"SECOND", second}, {"OTHER", other}};
    }
    std::vector<quillo::TContact> inbox(const QString& aID) {
        books->loans.findByID(aID);
        std::vector<quillo::TContact> out;
        for (const quillo::TContact& c : quillo::ContactsOf(*books->loans.p_EmprestimoAtu()))
            if (quillo::FromInbox(c.kind)) out.push_back(c);
        return out;
    }
};

TImapAccount AccountOf(const TestImapServer& aServer, bool aStartTls = false) {
    TImapAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = aStartTls ? aServer.startTlsPort() : aServer.tlsPort();
    a.security = aStartTls ? TImapAccount::StartTls : TImapAccount::ImplicitTls;
    a.user = TestImapServer::user();
    a.password = TestImapServer::password();
    a.extraCaFile = TestSmtpServer::certificate();
    a.connectTimeoutMs = 5000;
    a.readTimeoutMs = 10000;
    return a;
}

}  // namespace

TEST(InboxReader, ReadsRepliesAndBouncesFromARealServerWithoutChangingIt) {
    TestImapServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    InboxBooks b;
    const auto ids = b.ids();
    for (const char* f : {"reply-plain.eml", "reply-html-latin1.eml", "reply-second.eml",
                          "bounce-postfix.eml", "bounce-exim.eml", "out-of-office.eml",
                          "unrelated.eml", "dsn-no-original.eml", "broken.eml"})
        ASSERT_TRUE(server.deliver(Fixture(f, ids))) << f;
    // The soft report went to the spam folder.
    ASSERT_TRUE(server.deliver(Fixture("bounce-soft.eml", ids), TestImapServer::junk()));
    const QStringList flagsBefore = server.flags();

    const auto fetch = quillo::FetchInbox(AccountOf(server), {}, kToday);
    ASSERT_TRUE(fetch.ok) << fetch.error.toStdString();
    EXPECT_EQ(fetch.state.size(), 2);  // INBOX and the spam folder
    // The unrelated message with the reminder's subject is never fetched whole.
    for (const auto& f : fetch.found)
        EXPECT_NE(f.message.messageId, QLatin1String("outro-assunto@teste.local"));

    quillo::TAddressMarks marks(b.dir.path());
    const QDateTime now(kToday, QTime(15, 0));
    const auto outcome = quillo::ApplyInbox(fetch.found, b.books->loans, marks, now);
    EXPECT_FALSE(outcome.saveFailed);
    EXPECT_EQ(outcome.replies, 3);
    EXPECT_EQ(outcome.autoReplies, 1);
    EXPECT_EQ(outcome.bounces, 3);
    EXPECT_EQ(outcome.replyLoans.size(), 2);

    using K = quillo::TContact::Kind;
    const auto ana = b.inbox(b.ana);
    const auto count = [](const std::vector<quillo::TContact>& cs, K k) {
        return std::count_if(cs.begin(), cs.end(), [&](const auto& c) { return c.kind == k; });
    };
    EXPECT_EQ(count(ana, K::Reply), 2);
    EXPECT_EQ(count(ana, K::AutoReply), 1);
    EXPECT_EQ(count(ana, K::HardBounce), 1);  // Exim, for ana.velha
    EXPECT_EQ(count(ana, K::SoftBounce), 1);  // from the spam folder
    const auto bia = b.inbox(b.bia);
    EXPECT_EQ(count(bia, K::Reply), 1);
    EXPECT_EQ(count(bia, K::HardBounce), 1);
    // The timeline shows who answered and what, without the quoted reminder.
    b.books->loans.findByID(b.ana);
    const QString story =
        quillo::TimelineLines(quillo::LoanTimeline(*b.books->loans.p_EmprestimoAtu())).join(u'\n');
    EXPECT_TRUE(story.contains(QStringLiteral("Resposta de ana@teste.local")))
        << story.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("devolvo sábado sem falta")));
    EXPECT_TRUE(story.contains(QStringLiteral("E-mail devolvido: ana.velha@teste.local")));
    // The hard bounces mark their addresses; ana's single soft one does not.
    QStringList failing = marks.failing();
    failing.sort();
    EXPECT_EQ(failing, (QStringList{"ana.velha@teste.local", "bia.antiga@teste.local"}));

    // Nothing in the mailbox changed: no flag set, nothing moved.
    EXPECT_EQ(server.flags(), flagsBefore);

    // Read again from where it stopped: nothing new. The same messages applied twice: nothing.
    const auto again = quillo::FetchInbox(AccountOf(server), fetch.state, kToday);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.found.isEmpty());
    const auto twice = quillo::ApplyInbox(fetch.found, b.books->loans, marks, now);
    EXPECT_EQ(twice.replies + twice.autoReplies + twice.bounces, 0);
    EXPECT_EQ(b.inbox(b.ana).size(), ana.size());

    // A new message arrives: only it is read.
    QByteArray late = Fixture("reply-plain.eml", b.ids());
    late.replace("resposta-ana-1@", "resposta-ana-3@");
    ASSERT_TRUE(server.deliver(late));
    const auto third = quillo::FetchInbox(AccountOf(server, true), again.state, kToday);
    ASSERT_TRUE(third.ok) << third.error.toStdString();
    ASSERT_EQ(third.found.size(), 1);
    EXPECT_EQ(quillo::ApplyInbox(third.found, b.books->loans, marks, now).replies, 1);

    // A new UIDVALIDITY: the last days are read again, and nothing is recorded twice.
    ASSERT_TRUE(server.renewUidValidity());
    const auto reread = quillo::FetchInbox(AccountOf(server), third.state, kToday);
    ASSERT_TRUE(reread.ok) << reread.error.toStdString();
    EXPECT_GE(reread.found.size(), 7);
    const auto none = quillo::ApplyInbox(reread.found, b.books->loans, marks, now);
    EXPECT_EQ(none.replies + none.autoReplies + none.bounces, 0);
}

TEST(InboxReader, ServerFaultsAreAnswersNotHangs) {
    TestImapServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    TImapAccount wrong = AccountOf(server);
    wrong.password = QStringLiteral("errada");
    const auto refused = quillo::FetchInbox(wrong, {}, kToday);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failure, quillo::TImapSession::Failure::Login);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("autenticação")))
        << refused.error.toStdString();

    TImapAccount untrusted = AccountOf(server);
    untrusted.extraCaFile.clear();  // the test certificate is nobody's
    const auto tls = quillo::FetchInbox(untrusted, {}, kToday);
    EXPECT_FALSE(tls.ok);
    EXPECT_EQ(tls.failure, quillo::TImapSession::Failure::Connect);

    // A port where a listener takes the connection and never answers: the time-out ends it.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    TImapAccount silent = AccountOf(server);
    silent.port = mute.serverPort();
    silent.connectTimeoutMs = 1000;
    silent.readTimeoutMs = 1000;
    QElapsedTimer t;
    t.start();
    const auto hung = quillo::FetchInbox(silent, {}, kToday);
    EXPECT_FALSE(hung.ok);
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_FALSE(hung.error.isEmpty());
}

TEST(InboxPlanner, AReplyHoldsTheNextReminderAndFailingAddressesAreLeftOut) {
    InboxBooks b;
    quillo::TReminderPlanner planner(b.books->loans, b.books->calendar);
    const QDateTime now(kToday, QTime(15, 0));
    // Due today, not reminded yet, with two addresses.
    TEmprestimo& bia =
        AddDue(*b.books, "Neuromancer", kToday, "09:00:00", false, QStringLiteral("bia"));
    bia.p_Emails() << QStringLiteral("bia.antiga@teste.local");
    EXPECT_TRUE(planner.Consider(bia, now).due);

    // Both of bia's addresses, until one bounces.
    EXPECT_EQ(planner.Recipients(bia).size(), 2);
    planner.set_p_Holds({{QStringLiteral("bia.antiga@teste.local")}, 2});
    EXPECT_EQ(planner.Recipients(bia), QStringList{QStringLiteral("bia@teste.local")});
    // Every address failing: no automatic reminder.
    planner.set_p_Holds({{"bia.antiga@teste.local", "bia@teste.local"}, 2});
    EXPECT_FALSE(planner.Consider(bia, now).due);

    // A reply yesterday holds it for two days: today nothing, the day after tomorrow again.
    planner.set_p_Holds({{}, 2});
    quillo::TContact reply;
    reply.kind = quillo::TContact::Kind::Reply;
    reply.when = QDateTime(kToday.addDays(-1), QTime(18, 0));
    reply.to = QStringLiteral("bia@teste.local");
    reply.messageId = QStringLiteral("r@teste.local");
    quillo::RecordContact(bia, reply);
    const auto held = planner.Consider(bia, now);
    EXPECT_FALSE(held.due);
    EXPECT_TRUE(held.activity.contains(QStringLiteral("Resposta recebida")));
    planner.set_p_Holds({{}, 0});
    EXPECT_TRUE(planner.Consider(bia, now).due);
}

// Real-world shapes damaged at random (seeded, so a failure replays): the reader gives a
// message or says why, and what it keeps stays small.
TEST(InboxMessage, DamagedShapesAreReadOrRefusedSeeded) {
    const char* files[] = {"reply-plain.eml",    "reply-html-latin1.eml", "reply-second.eml",
                           "bounce-postfix.eml", "bounce-exim.eml",       "bounce-soft.eml",
                           "out-of-office.eml",  "unrelated.eml",         "dsn-no-original.eml"};
    const quint32 seed = 20261217;
    QRandomGenerator rng(seed);
    for (int round = 0; round < 3000; ++round) {
        QByteArray raw = Fixture(files[rng.bounded(int(std::size(files)))], kIds);
        switch (rng.bounded(4)) {
            case 0:  // cut anywhere
                raw.truncate(rng.bounded(int(raw.size())));
                break;
            case 1:  // flip bytes
                for (int i = 0; i < 8; ++i)
                    raw[rng.bounded(int(raw.size()))] = char(rng.bounded(256));
                break;
            case 2:  // lose the boundaries' ends
                raw.replace("--\r\n", "\r\n");
                break;
            default:  // a run of one byte in the middle
                raw.insert(rng.bounded(int(raw.size())),
                           QByteArray(rng.bounded(4096), char(rng.bounded(256))));
                break;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        QString why;
        const auto m = quillo::ReadInboxMessage(raw, &why);
        if (!m) {
            ASSERT_FALSE(why.isEmpty());
            continue;
        }
        // What is kept of a message stays as small as the timeline shows it.
        ASSERT_LE(m->text.size(), 200);
        if (m->kind != quillo::TInboxMessage::Kind::Bounce) {
            ASSERT_TRUE(m->fromAddress.contains(u'@'));
        }
    }
}
