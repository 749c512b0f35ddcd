// How long the window thread's event loop stalls with 1 000 and with 10 000 open loans (or the
// counts given as arguments), each due today with a reminder by e-mail: while the loans screen
// saves after one loan changed, and while a full overdue pass decides over every loan and sends
// what the quota allows this hour to a local SMTP server. A 10 ms timer measures the longest gap
// between its ticks; the anchor is the same timer with nothing to do, measured in the same run. The
// goal is at most 100 ms.
#include "Clock.h"
#include "Loans.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueService.h"
#include "People.h"
#include "Questions.h"
#include "SignInState.h"
#include "StallProbe.h"
#include "Things.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
using bench::LongestStallMs;
using quillo::SignedInLogin;
const QDate kToday(2026, 3, 10);

QString book(int i) {
    return QStringLiteral("Livro %1").arg(i);
}

// The registers of one user, "jo", who lent a book to each of aLoans people.
struct Folder {
    QTemporaryDir dir;
    std::unique_ptr<TPessFile> people;
    std::unique_ptr<TCoisaManager> things;
    std::unique_ptr<overdue_test::Books> books;

    explicit Folder(int aLoans) {
        {
            TPessFile p(dir.path(), QStringLiteral("Pessoas"));
            // "jo" lends a book to each of the people.
            QStringList aliases{"jo"};
            for (int i = 0; i < aLoans; ++i) aliases << QStringLiteral("p%1").arg(i);
            for (const QString& alias : aliases) {
                const QString mail = alias + QStringLiteral("@teste.local");
                p.pessInsert(QStringLiteral("Pessoa ") + alias, alias);
                p.p_Pessoa()->set_p_Email(mail);
                p.p_Pessoa()->ContatoInsert(QStringLiteral("Email"));
                p.p_Pessoa()->p_ContatoAtu()->set_p_ID(mail);
            }
            p.save();
            TCoisaManager t(dir.path());
            for (int i = 0; i < aLoans; ++i) t.coisaIns(book(i), QStringLiteral("Livro"));
            t.save();
            // Quotas of a large account: this hour takes a hundred reminders.
            overdue_test::Books b(dir.path(), 2000, 100);
            for (int i = 0; i < aLoans; ++i) {
                TEmprestimo& e =
                    overdue_test::AddDue(b, book(i), kToday, QStringLiteral("10:00:00"), false);
                e.set_p_Quem(aliases[i + 1] + QStringLiteral("\tPessoa ") + aliases[i + 1]);
                e.p_Emails() = QStringList{aliases[i + 1] + QStringLiteral("@teste.local")};
                e.CobraCreate();
                e.p_CobrancaManager()->CobrancaIns(quillo::ShortDateText(kToday.addDays(-20)));
                e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
            }
            b.loans.save();
        }
        people = std::make_unique<TPessFile>(dir.path(), QStringLiteral("Pessoas"));
        things = std::make_unique<TCoisaManager>(dir.path());
        books = std::make_unique<overdue_test::Books>(dir.path(), 2000, 100);
    }
};

// The stalls over aLoans loans due today: 0 when measured.
int Measure(int aLoans) {
    Folder f(aLoans);

    const double idle = LongestStallMs([] {},
                                       [since = QElapsedTimer()]() mutable {
                                           if (!since.isValid()) since.start();
                                           return since.elapsed() > 1000;
                                       });

    // The loans screen: one loan opened from the search grid, its reminder count changed,
    // saved.
    TfrmEmprestimos screen(f.books->loans, *f.things, *f.people, f.books->calendar, nullptr);
    screen.resize(1000, 700);
    screen.show();
    screen.FormShow();
    QCoreApplication::processEvents();
    screen.Editar(0);
    screen.spnVezes->setValue(screen.spnVezes->value() + 1);
    bool saved = false;
    const double save = LongestStallMs(
        [&] {
            screen.Salvar();
            saved = true;
        },
        [&] { return saved; });
    const int rows = screen.grdPesquisa->rowCount();
    if (screen.p_EditMode() == modeEdit) {
        std::fprintf(stderr, "a tela não gravou o empréstimo\n");
        return 1;
    }

    // A full overdue pass, with its sendings.
    TestSmtpServer server("smtps");
    if (!server.ok()) {
        std::fprintf(stderr, "servidor SMTP: %s\n", qPrintable(server.error()));
        return 1;
    }
    TOverdueService service(f.books->loans, f.books->calendar);
    const TSmtpTransport t =
        overdue_test::TransportFor(server.port(), TestSmtpServer::user(),
                                   TestSmtpServer::password(), TestSmtpServer::certificate());
    service.set_p_Transport([t] { return t; });
    QElapsedTimer passTime;
    passTime.start();
    const double pass = LongestStallMs([&] { service.RunPass(QStringLiteral("jo")); },
                                       [&] { return !service.p_ServiceBusy(); });
    const double passSeconds = double(passTime.elapsed()) / 1000;

    std::printf("%d empréstimos vencendo hoje; maior parada do laço de eventos (timer de 10 ms):\n",
                aLoans);
    std::printf("  sem trabalho (âncora):                      %7.1f ms\n", idle);
    std::printf("  gravar na tela de empréstimos (%d linhas):  %7.1f ms\n", rows, save);
    std::printf("  passada de atrasados completa (%d envios, %.1f s): %7.1f ms\n", server.count(),
                passSeconds, pass);
    std::printf("  meta: no máximo 100 ms\n");
    return 0;
}

}  // namespace

// usage: loans_stall_bench [LOANS...] (1000 and 10000 unless told)
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Questions::setHeadless(true);
    quillo::ScopedClock clock(QDateTime(kToday, QTime(10, 5)));
    SignedInLogin = QStringLiteral("jo");
    quillo::SignedIn = true;
    QList<int> counts;
    for (const QString& a : app.arguments().mid(1)) counts << a.toInt();
    if (counts.isEmpty()) counts = {1000, 10000};
    for (int loans : counts)
        if (loans <= 0 || Measure(loans) != 0) return 1;
    return 0;
}
