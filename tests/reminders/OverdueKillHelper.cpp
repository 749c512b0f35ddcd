// Runs one overdue pass over the loans of a folder against an SMTP server and, when asked,
// dies by SIGKILL right after the first reminder the server accepted was recorded: the
// crash that must never make a reminder go out twice.
//   overdue_kill_helper FOLDER PORT CA "dd/MM/yyyy HH:mm:ss" KILL(0|1)
#include "Clock.h"
#include "OverdueFixture.h"
#include "OverdueService.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) return 2;
    quillo::ScopedClock clock(
        QDateTime::fromString(args[4], QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    overdue_test::Books books(args[1]);
    TOverdueService service(books.loans, books.calendar);
    const TSmtpTransport transport = overdue_test::TransportFor(
        args[2].toInt(), QStringLiteral("conta@teste.local"), QStringLiteral("segredo"), args[3]);
    service.set_p_Transport([transport] { return transport; });
    if (args[5] == QLatin1String("1"))
        service.set_p_AfterAccepted([](const QString&) { std::raise(SIGKILL); });
    service.RunPass();
    return service.waitIdle(60000) ? 0 : 3;
}
