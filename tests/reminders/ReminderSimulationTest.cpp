// Weeks of simulated use of the reminders, driven through the real planner and overdue service,
// loans register and quota calendar by a simulated clock: the program opened and closed at
// random, left open across midnight, killed, the computer off for weeks, quillo-remind running
// while the program is closed, loans lent and returned, a refused address and a server that fails
// now and then or takes a mail and loses its answer. Everything random comes from one seed; after
// every pass the invariants are checked, and a failure prints the seed and the events that led to
// it. QUILLO_SIM_SEED=N runs that seed alone (scripts/soak.sh tries new ones).
#include "BackgroundWriter.h"
#include "Clock.h"
#include "LoanExtras.h"
#include "OverdueFixture.h"
#include "OverdueRules.h"
#include "OverdueService.h"
#include "ReminderSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

using overdue_test::AddLoan;
using overdue_test::Books;
using quillo::ShortDateText;

namespace {

struct Sent {
    QDateTime at;
    QString messageId;
    QStringList threads;      // In-Reply-To and References
    bool answerLost = false;  // delivered, but the program never heard it was
};

class Simulation {
  public:
    Simulation(quint32 aSeed, const QString& aFolder)
        : FSeed(aSeed), FFolder(aFolder), FRng(aSeed) {
        FQuiet = pick(2) == 0 ? quillo::TQuietHours{true, QTime(22, 0), QTime(8, 0)}
                              : quillo::TQuietHours{};
        FGenerous = pick(2) == 0;
        FPerDay = FGenerous ? 12000 : 6;
        FPerHour = FGenerous ? 500 : 1;
        FTimer = pick(4) != 0;
        quillo::TReminderSettings r;
        r.digest = pick(2) == 0;
        FSettings = std::make_unique<quillo::ScopedReminderSettings>(r);
        FNow = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
        quillo::SetClock([this] { return FNow; });
        trace(QStringLiteral("semente %1: silêncio %2, cotas %3/%4 por hora/dia, timer %5, "
                             "resumo %6")
                  .arg(aSeed)
                  .arg(FQuiet.on)
                  .arg(FPerHour)
                  .arg(FPerDay)
                  .arg(FTimer)
                  .arg(r.digest));
    }
    ~Simulation() {
        FService.reset();
        FBooks.reset();
        quillo::SetClock({});
    }

    // Runs aDays days, an hour at a time; false at the first broken invariant.
    bool run(int aDays) {
        for (int hour = 0; hour < aDays * 24; ++hour) {
            FNow = FNow.addSecs(3600);
            if (FNow < FAwayUntil) continue;  // the computer is off
            events();
            if (FBooks) {
                if (FNow.date() != FOpenDay) {  // left open across midnight
                    FOpenDay = FNow.date();
                    recalculate(*FBooks);
                }
                pass(*FService);
            } else if (FTimer) {
                Books books(FFolder, FPerDay, FPerHour, TLogLoading::Lazy);
                books.calendar.set_p_QuietHours(FQuiet);
                recalculate(books);
                auto service = makeService(books);
                pass(*service);
            }
            if (FKill && FBooks) kill();
            FKill = false;
            if (!check()) return false;
        }
        return true;
    }
    QString failure() const {
        return QStringLiteral("semente %1: %2\n%3")
            .arg(FSeed)
            .arg(FBroken, FTrace.mid(std::max<qsizetype>(0, FTrace.size() - 40)).join(u'\n'));
    }
    int mails() const { return int(FSent.size()); }
    const QStringList& trail() const { return FTrace; }

  private:
    int pick(int aN) { return int(FRng() % quint32(aN)); }
    void trace(const QString& aText) {
        FTrace << quillo::ShortDateText(FNow.date()) + u' ' + FNow.time().toString("HH:mm") + u' ' +
                      aText;
    }

    void events() {
        const int h = FNow.time().hour();
        if (!FBooks && h >= 8 && h <= 22 && pick(6) == 0)
            open();
        else if (FBooks && pick(h >= 22 || h < 7 ? 3 : 10) == 0 && pick(5) != 0)
            close();
        else if (FBooks && pick(60) == 0)
            kill();
        if (!FBooks && pick(700) == 0) away();
        if (FBooks && pick(14) == 0) lend();
        if (FBooks && pick(20) == 0) giveBack();
    }
    void open() {
        FBooks = std::make_unique<Books>(FFolder, FPerDay, FPerHour, TLogLoading::Lazy);
        FBooks->calendar.set_p_QuietHours(FQuiet);
        FService = makeService(*FBooks);
        FOpenDay = FNow.date();
        recalculate(*FBooks);
        trace(QStringLiteral("programa aberto"));
    }
    void close() {
        FService->Stop(5000);
        FService.reset();
        FBooks.reset();
        trace(QStringLiteral("programa fechado"));
    }
    // Ended at once, with nothing of what it holds in memory written: a reminder the server
    // took while the answer was on its way stays unrecorded.
    void kill() {
        FService.reset();
        FBooks.reset();
        trace(QStringLiteral("programa morto"));
    }
    // The computer off (a trip): no program and no timer for weeks.
    void away() {
        FAwayUntil = FNow.addDays(7 + pick(15));
        FBack = FAwayUntil.date();
        trace(QStringLiteral("computador desligado até %1").arg(ShortDateText(FBack)));
    }
    std::unique_ptr<TOverdueService> makeService(Books& aBooks) {
        auto s = std::make_unique<TOverdueService>(aBooks.loans, aBooks.calendar);
        s->set_p_Transport([] { return overdue_test::TransportFor(25, "u", "p", {}); });
        // The server: refuses the mailbox that does not exist, fails now and then.
        auto fails = std::make_shared<quint32>(FRng());
        s->set_p_Sender([this, fails](const TSmtpTransport&, const TMailMessage& aMail,
                                      QString* aError, QStringList* aRefused) {
            *fails = *fails * 1664525u + 1013904223u;
            if (*fails % 20 == 0) {
                *aError = QStringLiteral("421 tente mais tarde");
                return false;
            }
            for (const QString& a : quillo::MailAddresses(aMail.to))
                if (a.startsWith(QLatin1String("recusado"))) *aRefused << a + ": 550 inexistente";
            if (aRefused->size() == quillo::MailAddresses(aMail.to).size()) {
                *aError = QStringLiteral("550 inexistente");
                return false;
            }
            // Taken, and then the connection drops before the answer (or the program is
            // killed before it records it): sent again later, as at-least-once allows.
            const bool lost = (*fails >> 8) % 25 == 0;
            FSending << Sent{quillo::Now(), aMail.messageId,
                             QStringList{aMail.inReplyTo} + aMail.references, lost};
            if (!lost) return true;
            FKill = (*fails >> 16) % 2 == 0;
            *aError = QStringLiteral("tempo esgotado esperando a resposta do servidor");
            return false;
        });
        QObject::connect(s.get(), &TOverdueService::reminderSent, [this](const QString& aID) {
            ++FPerLoanDay[aID + u'|' + ShortDateText(quillo::Today())];
            FEverSent.insert(aID);
        });
        return s;
    }
    static void recalculate(Books& aBooks) {
        quillo::RecalculateCollections(aBooks.loans, quillo::Now());
    }
    void pass(TOverdueService& aService) {
        aService.RunPass();
        aService.waitIdle(60000);
        FSent << FSending;
        for (const Sent& s : std::as_const(FSending)) {
            FIds.insert(s.messageId);
            trace(QStringLiteral("enviado às %1: %2%3")
                      .arg(s.at.toString("HH:mm"), s.messageId.section(u'@', 0, 0).left(24),
                           s.answerLost ? QStringLiteral(" (resposta perdida)") : QString()));
        }
        FSending.clear();
    }

    void lend() {
        TEmprestimoManager& loans = FBooks->loans;
        const QString person = QStringLiteral("p%1").arg(pick(6));
        TEmprestimo& e =
            AddLoan(loans, QStringLiteral("T%1").arg(++FLent), FNow.date(),
                    QStringLiteral("%1:00:00").arg(7 + pick(15), 2, 10, QChar(u'0')), person);
        e.set_p_HoraCad(FNow.time().toString("HH:mm:ss"));
        if (pick(5) == 0) e.p_Emails() << QStringLiteral("recusado.%1@teste.local").arg(person);
        e.set_p_CobraECInterval(1 + pick(5));
        const int kind = pick(6);
        if (kind == 0) {
            e.set_p_CobraQuando(TEmprestimo::Indeterminado());
            e.set_p_CobraQuandoTempo(TEmprestimo::Indeterminado());
        } else {
            // Some are entered a week or so after their due date.
            const QDate due = FNow.date().addDays(kind == 1 ? -pick(10) : pick(20));
            e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
            e.set_p_CobraQuandoTempo(ShortDateText(due));
            e.ScheduleNewLoan();
            if (pick(3) == 0) {
                quillo::SetCourtesyDays(e, 1 + pick(2));
                quillo::BookCourtesy(e, FNow.date(), &FBooks->calendar);
            }
            quillo::CatchUpPastDue(e, FNow);
        }
        FBooks->calendar.save();
        FBooks->loans.save();
        FOpen.insert(e.p_ID());
        trace(QStringLiteral("emprestado %1 (%2, %3)")
                  .arg(e.p_ID(), e.p_CobraQuandoTempo(), e.p_CobraHoraEnvio()));
    }
    void giveBack() {
        if (FOpen.isEmpty()) return;
        QStringList open(FOpen.cbegin(), FOpen.cend());
        open.sort();
        const QString id = open.at(pick(int(open.size())));
        if (FService->inFlight(id)) return;
        if (!FBooks->loans.DarBaixa(id)) return;
        FOpen.remove(id);
        trace(QStringLiteral("devolvido %1").arg(id));
    }

    // The slots the calendar on disk holds for a date, for the failure's text.
    QString bookings(const QDate& aDate) const {
        quillo::WaitForBackgroundWrites();
        TCtrlDataMan calendar(FFolder + QStringLiteral("/ctl"));
        if (calendar.dataFind(ShortDateText(aDate)) < 0) return QStringLiteral("nenhuma");
        QStringList out;
        for (const auto& slot : calendar.p_DataAtu()->horas())
            out << slot->p_Horas().join(u',') + u'=' + slot->p_Ids().join(u',');
        return out.join(QStringLiteral("; "));
    }
    bool broken(const QString& aWhy) {
        FBroken = aWhy;
        return false;
    }
    bool check() {
        QHash<QDate, int> perDay;
        QHash<QDateTime, int> perHour;
        QHash<QString, const Sent*> delivered;
        for (const Sent& s : std::as_const(FSent)) {
            if (FQuiet.on && FQuiet.contains(s.at.time()))
                return broken(QStringLiteral("lembrete no horário de silêncio às %1")
                                  .arg(s.at.toString("dd/MM HH:mm")));
            // The same mail twice only after its first answer was lost.
            if (const Sent* before = delivered.value(s.messageId); before && !before->answerLost)
                return broken(QStringLiteral("a mesma mensagem duas vezes: %1 (%2 e %3)")
                                  .arg(s.messageId, before->at.toString("dd/MM HH:mm"),
                                       s.at.toString("dd/MM HH:mm")));
            delivered.insert(s.messageId, &s);
            // A mail whose answer never came is counted apart: the program cannot know the
            // server took it, and sends it again.
            if (s.answerLost) continue;
            if (++perDay[s.at.date()] > FPerDay)
                return broken(QStringLiteral("cota do dia %1 excedida; reservas: %2")
                                  .arg(s.at.date().toString("dd/MM"), bookings(s.at.date())));
            const QDateTime hour(s.at.date(), QTime(s.at.time().hour(), 0));
            if (++perHour[hour] > FPerHour)
                return broken(QStringLiteral("cota da hora %1 excedida; reservas: %2")
                                  .arg(hour.toString("dd/MM HH:mm"), bookings(s.at.date())));
            for (const QString& id : s.threads)
                if (!id.isEmpty() && !FIds.contains(id))
                    return broken(
                        QStringLiteral("cabeçalho de conversa cita %1, nunca enviado").arg(id));
        }
        for (auto it = FPerLoanDay.cbegin(); it != FPerLoanDay.cend(); ++it)
            if (it.value() > 1)
                return broken(QStringLiteral("dois lembretes no mesmo dia: %1").arg(it.key()));
        // Nothing the user lent is lost: the register on disk holds every open loan.
        if (FNow.time().hour() == 23) {
            TEmprestimoManager disk(QStringLiteral("Emprestimos"), FFolder);
            quillo::WaitForBackgroundWrites();
            disk.set_p_LogLoading(TLogLoading::Lazy);  // the loans alone
            disk.initialize();
            QSet<QString> found;
            for (const auto& e : disk.p_Emprestimos()) found.insert(e->p_ID());
            for (const QString& id : std::as_const(FOpen))
                if (!found.contains(id))
                    return broken(QStringLiteral("empréstimo perdido: %1").arg(id));
            // With room in the quotas and a sender every hour, a loan past its due date by two
            // days has been reminded (its good address, whatever the refused one and the
            // server's passing failures).
            if (FGenerous && FTimer)
                for (const auto& e : disk.p_Emprestimos()) {
                    const auto due = quillo::TextToDate(e->p_DataAtrazo());
                    const auto lent = quillo::TextToDate(e->p_DataCad());
                    // The computer off, the count starts when it is back on.
                    if (e->p_CobraQuando() == TEmprestimo::Indeterminado() || !due || !lent ||
                        std::max({*due, *lent, FBack}) > FNow.date().addDays(-2) ||
                        FEverSent.contains(e->p_ID()))
                        continue;
                    return broken(QStringLiteral("nenhum lembrete de %1, vencido em %2")
                                      .arg(e->p_ID(), e->p_DataAtrazo()));
                }
        }
        return true;
    }

    quint32 FSeed;
    QString FFolder;
    std::mt19937 FRng;
    quillo::TQuietHours FQuiet;
    bool FGenerous = false, FTimer = true;
    int FPerDay = 6, FPerHour = 1;
    std::unique_ptr<quillo::ScopedReminderSettings> FSettings;
    QDateTime FNow;
    QDate FOpenDay;
    std::unique_ptr<Books> FBooks;
    std::unique_ptr<TOverdueService> FService;
    bool FKill = false;  // the server took a mail and the program dies before the answer
    QDateTime FAwayUntil;
    QDate FBack;
    int FLent = 0;
    QSet<QString> FOpen;
    QList<Sent> FSending, FSent;
    QSet<QString> FIds;
    QHash<QString, int> FPerLoanDay;
    QSet<QString> FEverSent;
    QStringList FTrace;
    QString FBroken;
};

}  // namespace

// One seed a test, so that ctest runs them side by side: each over 60 simulated days (about 35
// loans), QUILLO_SIM_DAYS for more; QUILLO_SIM_SEED=N runs that seed alone, QUILLO_SIM_TRACE
// prints its events.
class ReminderSimulation : public ::testing::TestWithParam<quint32> {};

TEST_P(ReminderSimulation, MonthsOfUseSendNoWrongMail) {
    quint32 seed = GetParam();
    if (const QByteArray one = qgetenv("QUILLO_SIM_SEED"); !one.isEmpty()) {
        if (seed != 1) GTEST_SKIP() << "QUILLO_SIM_SEED runs one seed";
        seed = one.toUInt();
    }
    const int days = qEnvironmentVariableIntValue("QUILLO_SIM_DAYS") > 0
                         ? qEnvironmentVariableIntValue("QUILLO_SIM_DAYS")
                         : 60;
    quillo::test::LogCapture log;
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("ctl"));
    Simulation sim(seed, folder.path());
    const bool ok = sim.run(days);
    EXPECT_TRUE(ok) << sim.failure().toStdString();
    if (qEnvironmentVariableIsSet("QUILLO_SIM_TRACE"))
        std::printf("%s\n", qPrintable(sim.trail().join(u'\n')));
    std::printf("semente %u: %d dias, %d lembretes\n", seed, days, sim.mails());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReminderSimulation, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));
