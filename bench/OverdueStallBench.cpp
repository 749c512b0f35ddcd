// How long the window thread's event loop stalls while the overdue service sends 20
// reminders: against a local SMTP server that waits 2 s before accepting each message, and,
// as the anchor, against the same server answering at once. A 10 ms timer measures the
// longest gap between its ticks while the pass and its sendings run.
#include "Clock.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueService.h"
#include "StallProbe.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int kReminders = 20;

double LongestStallMs(double aServerDelay) {
    TestSmtpServer server("smtps", aServerDelay);
    if (!server.ok()) {
        std::fprintf(stderr, "servidor SMTP: %s\n", qPrintable(server.error()));
        return -1;
    }
    QTemporaryDir dir;
    const QDate today(2026, 3, 10);
    quillo::ScopedClock clock(QDateTime(today, QTime(10, 5)));
    overdue_test::Books books(dir.path(), 100, 100);
    // Each to a person of its own: reminders to one person would go out as one digest.
    for (int i = 0; i < kReminders; ++i)
        overdue_test::AddDue(books, QStringLiteral("Livro %1").arg(i), today,
                             QStringLiteral("10:00:00"), true, QStringLiteral("pessoa%1").arg(i));
    TOverdueService service(books.loans, books.calendar);
    const TSmtpTransport t =
        overdue_test::TransportFor(server.port(), TestSmtpServer::user(),
                                   TestSmtpServer::password(), TestSmtpServer::certificate());
    service.set_p_Transport([t] { return t; });

    const double longest =
        bench::LongestStallMs([&] { service.RunPass(); }, [&] { return !service.p_ServiceBusy(); });
    if (server.count() != kReminders)
        std::fprintf(stderr, "esperados %d lembretes, recebidos %d\n", kReminders, server.count());
    return longest;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double instant = LongestStallMs(0);
    const double slow = LongestStallMs(2.0);
    std::printf("%d lembretes; maior parada do laço de eventos (timer de 10 ms):\n", kReminders);
    std::printf("  servidor imediato:          %.1f ms\n", instant);
    std::printf("  servidor com 2 s por envio: %.1f ms\n", slow);
    std::printf("  razão lento/imediato:       %.2f\n", instant > 0 ? slow / instant : 0.0);
    return 0;
}
