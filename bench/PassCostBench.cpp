// What an overdue pass that sends 100 reminders costs, over a register of 1 000 loans (the
// anchor) and of 10 000, in the same run: a pass's cost per accepted mail should not grow with
// the register. The SMTP server is the tests' own (TLS and AUTH on 127.0.0.1), answering at
// once; the register is read from disk with its collection logs read on first use, as the
// programs read it.
#include "Clock.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
constexpr int kReminders = 100;
const QDate kToday(2026, 3, 10);

// aLoans loans, of which kReminders fall due today at 10:00, each to a person of its own.
void Fill(const QString& aFolder, int aLoans) {
    overdue_test::Books books(aFolder, 10000, 10000);
    for (int i = 0; i < kReminders; ++i)
        overdue_test::AddDue(books, QStringLiteral("Livro %1").arg(i), kToday,
                             QStringLiteral("10:00:00"), false, QStringLiteral("pessoa%1").arg(i));
    for (int i = kReminders; i < aLoans; ++i)
        overdue_test::AddOpenEnded(books, QStringLiteral("Livro %1").arg(i), kToday.addDays(-1))
            .set_p_CobraAuto(false);
    books.loans.save();
}

void BM_PassOf100Reminders(benchmark::State& aState) {
    TestSmtpServer server("smtps", 0);
    if (!server.ok()) {
        aState.SkipWithError(qPrintable(server.error()));
        return;
    }
    const TSmtpTransport t =
        overdue_test::TransportFor(server.port(), TestSmtpServer::user(),
                                   TestSmtpServer::password(), TestSmtpServer::certificate());
    quillo::ScopedClock clock(QDateTime(kToday, QTime(10, 5)));
    for (auto _ : aState) {
        aState.PauseTiming();
        QTemporaryDir dir;
        Fill(dir.path(), int(aState.range(0)));
        overdue_test::Books books(dir.path(), 10000, 10000, TLogLoading::Lazy);
        TOverdueService service(books.loans, books.calendar);
        service.set_p_Transport([t] { return t; });
        const int before = server.count();
        aState.ResumeTiming();
        service.RunPass();
        service.waitIdle(600000);
        aState.PauseTiming();
        if (server.count() - before != kReminders)
            aState.SkipWithError("the server did not get every reminder");
        aState.ResumeTiming();
    }
    aState.counters["ms/lembrete"] =
        benchmark::Counter(double(kReminders) * double(aState.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PassOf100Reminders)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
