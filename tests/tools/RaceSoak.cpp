// Writers racing on one data folder, killed at random: quillo-remind sending to a slow mail
// server, the window's save code (a child process of this program) and quillo-doc set, round
// after round. Every record a writer acknowledged must be in the registers afterwards.
// Run through scripts/race-soak.sh; QUILLO_RACE_SEED replays a run.
#include "Clock.h"
#include "CollectionLog.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "SmtpSettings.h"
#include "Things.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

using overdue_test::AddLoan;
using quillo::ShortDateText;

namespace {

// Round n uses the day n days after this one, so every round has a due day of its own and
// reminders from different rounds never share a date.
const QDate kFirstDay(2026, 12, 1);

// All paths live under one temporary folder. environment() points HOME and the XDG folders there
// and drops the session bus address, so every child process works only inside it.
struct Home {
    QTemporaryDir dir;
    QString settings() const { return dir.filePath("Documents/Tervia/Apps/Quillo Algo"); }
    QString data() const { return dir.filePath("Documents/Tervia/Quillo Algo"); }
    QString control() const { return data() + "/FControle"; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", dir.filePath(".config"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }
};

// The window's part, in a process of its own so that it can be killed: a new loan and a new
// thing, each saved by the program's own code; a line on stdout once each is on disk.
int windowWriter(const QString& aData, const QString& aControl, const QString& aName,
                 const QString& aDay) {
    const QDate day = *quillo::TextToDate(aDay);
    {
        // The braces close the loan manager and its calendar before the things manager opens.
        TCtrlDataMan calendar(aControl);
        TEmprestimoManager loans("Emprestimos", aData, &calendar);
        loans.initialize();
        AddLoan(loans, aName, day.addDays(-3), "15:00:00");
        if (!loans.save()) return 1;
        // A line is printed only after save returned true, and it is flushed at once so that it
        // reaches the parent even if this process is killed a moment later.
        std::printf("loan %s\n", qPrintable(aName));
        std::fflush(stdout);
    }
    TCoisaManager things(aData);
    things.coisaIns(aName, "Livro");
    if (!things.save()) return 1;
    std::printf("thing %s\n", qPrintable(aName));
    std::fflush(stdout);
    return 0;
}

// Names or keys that a writer reported as saved; the check after each round expects every one of
// them to be on disk, including those from earlier rounds.
struct Acknowledged {
    QStringList loans, things, reminders;  // reminders: "loan id|date"
};

// True only if the collection log for loan aID has an entry for aDay and that entry is marked as
// emailed.
bool mailed(const QString& aData, const QString& aID, const QString& aDay) {
    TCobrancaManager log(aID, aData);
    return log.CobrancaFind(aDay) >= 0 && log.p_CobrancaAtu()->p_EmailEnviado();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--window-writer")
        return windowWriter(args.value(2), args.value(3), args.value(4), args.value(5));
    // The arguments are: round count (default 100), the quillo-remind binary, then the quillo-doc
    // binary; "--window-writer" instead makes this process the child writer.
    const int rounds = args.value(1, "100").toInt();
    const QString remindBin = args.value(2), docBin = args.value(3);
    // The seed is printed before anything else, so a failing run can be replayed with the same
    // kill choices and delays.
    const quint32 seed = qEnvironmentVariableIsSet("QUILLO_RACE_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUILLO_RACE_SEED"))
                             : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    std::printf("semente %u (QUILLO_RACE_SEED=%u repete)\n", seed, seed);

    TestSmtpServer slow("smtps", 0.5);
    if (!slow.ok()) {
        std::fprintf(stderr, "servidor SMTP: %s\n", qPrintable(slow.error()));
        return 2;
    }
    Home home;
    QDir().mkpath(home.settings());
    QDir().mkpath(home.control());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QSettings(home.settings() + "/Mail.ini", QSettings::IniFormat)
        .setValue("Mail/ExtraCaFile", TestSmtpServer::certificate());
    {
        // Mail settings are written once before any round, so every quillo-remind run sends to the
        // local test server with its test login.
        TSMTPConfig cfg;
        cfg.Inicializar(home.settings() + "/");
        cfg.selectPreset(3);
        cfg.fields().Host = "127.0.0.1";
        cfg.fields().Porta = QString::number(slow.port());
        cfg.fields().Username = TestSmtpServer::user();
        cfg.fields().Senha = TestSmtpServer::password();
        cfg.fields().EMail = "jo@teste.local";
        cfg.Aceitar();
    }

    Acknowledged acked;
    int kills = 0, lost = 0, remindersSent = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QDate day = kFirstDay.addDays(round);
        const QString dayText = ShortDateText(day);
        // A loan due today at 10:00: quillo-remind, run at 11:00, reminds it in this round.
        QString due;
        {
            // The due loan is created with the clock held at 10:00 of the round's day; the parent
            // saves it alone, before any child starts.
            quillo::ScopedClock clock(QDateTime(day, QTime(10, 0)));
            TCtrlDataMan calendar(home.control());
            TEmprestimoManager loans("Emprestimos", home.data(), &calendar);
            loans.initialize();
            TEmprestimo& e =
                AddLoan(loans, QStringLiteral("Devido%1").arg(round), day.addDays(-11), "10:00:00");
            e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
            e.set_p_CobraQuandoTempo(dayText);
            e.set_p_DataAtrazo(dayText);
            e.p_DatasCobranca() << dayText;
            due = e.p_ID();
            if (!loans.save()) {
                std::fprintf(stderr, "rodada %d: o empréstimo devido não foi gravado\n", round);
                return 2;
            }
            // It is acknowledged only after save succeeded, and a failed save ends the whole run
            // with code 2.
            acked.loans << QStringLiteral("Devido%1").arg(round);
        }
        const QString name = QStringLiteral("J%1").arg(round);
        const QString doc = QStringLiteral("Q%1").arg(round);
        // The order is fixed: index 0 is quillo-remind, 1 the window writer and 2 quillo-doc set;
        // the checks below rely on these indexes, as does the victim number.
        std::vector<std::unique_ptr<QProcess>> children;
        auto start = [&](const QString& aBin, const QStringList& aArgs) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(home.environment());
            p->start(aBin, aArgs);
            children.push_back(std::move(p));
        };
        start(remindBin, {"--at", dayText + " 11:00:00"});
        // This same test binary runs again as the window writer, taking the branch at the top of
        // main.
        start(QCoreApplication::applicationFilePath(),
              {"--window-writer", home.data(), home.control(), name, dayText});
        start(docBin, {"set", QDir(home.data()).filePath("Coisas.coisa"), "Livro", doc, "ID",
                       "String", doc});
        // Half the rounds, one writer dies at a random moment.
        int victim = -1;
        // A kill is counted only if the chosen child is still running after the random wait of up
        // to 1500 ms; the victim number is printed even when it had already exited.
        if (random.bounded(2) == 0) {
            victim = int(random.bounded(3));
            QThread::msleep(random.bounded(1500u));
            if (children[size_t(victim)]->state() != QProcess::NotRunning) {
                children[size_t(victim)]->kill();
                ++kills;
            }
        }
        for (auto& p : children) p->waitForFinished(120000);
        // A reminder counts as acknowledged only when quillo-remind exits normally with code 0;
        // the loan's log must then show that day's email as sent.
        const bool remindDone =
            children[0]->exitStatus() == QProcess::NormalExit && children[0]->exitCode() == 0;
        if (remindDone) {
            acked.reminders << due + u'|' + dayText;
            ++remindersSent;
        }
        // Lines the window writer flushed before a kill still count, so a loan acknowledged just
        // before the kill must survive it.
        for (const QString& line : QString::fromUtf8(children[1]->readAllStandardOutput())
                                       .split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("loan ")) acked.loans << line.mid(5);
            if (line.startsWith("thing ")) acked.things << line.mid(6);
        }
        // A successful set into Coisas.coisa under "Livro" must leave thing doc where coisaFind
        // finds it.
        if (children[2]->exitStatus() == QProcess::NormalExit && children[2]->exitCode() == 0)
            acked.things << doc;

        // Everything acknowledged so far, in this round or before, is there.
        QStringList missing;
        {
            TEmprestimoManager loans("Emprestimos", home.data());
            loans.initialize();
            QStringList open;
            // Field 1 of each loan's tab-separated p_OQ is compared with the acknowledged loan
            // names.
            for (const auto& e : loans.p_Emprestimos()) open << e->p_OQ().section(u'\t', 1);
            for (const QString& l : std::as_const(acked.loans))
                if (!open.contains(l)) missing << "empréstimo " + l;
        }
        {
            TCoisaManager things(home.data());
            for (const QString& t : std::as_const(acked.things))
                if (things.coisaFind(t, "Livro") < 0) missing << "coisa " + t;
        }
        for (const QString& r : std::as_const(acked.reminders))
            if (!mailed(home.data(), r.section(u'|', 0, 0), r.section(u'|', 1)))
                missing << "lembrete " + r;
        // With QUILLO_RACE_VERBOSE set, the children's output and the first 6000 bytes of the
        // settings log are dumped.
        if (!missing.isEmpty()) {
            if (qEnvironmentVariableIsSet("QUILLO_RACE_VERBOSE"))
                for (auto& p : children)
                    std::printf("%s\n%s\n", p->readAllStandardOutput().constData(),
                                p->readAllStandardError().constData());
            if (qEnvironmentVariableIsSet("QUILLO_RACE_VERBOSE")) {
                QFile log(home.settings() + "/Log.log");
                if (log.open(QIODevice::ReadOnly)) std::printf("%s\n", log.read(6000).constData());
            }
            lost += int(missing.size());
            std::printf("rodada %d (morto: %d): perdidos %s\n", round, victim,
                        qPrintable(missing.join(", ")));
            // Counted once: what is lost stays lost.
            for (const QString& m : std::as_const(missing)) {
                acked.loans.removeAll(m.section(u' ', 1));
                acked.things.removeAll(m.section(u' ', 1));
                acked.reminders.removeAll(m.section(u' ', 1));
            }
        }
        // Totals are printed every 25 rounds and after the last one.
        if (round % 25 == 0 || round == rounds)
            std::printf("rodadas %d, mortes %d, lembretes %d, registros perdidos %d\n", round,
                        kills, remindersSent, lost);
        std::fflush(stdout);
    }
    std::printf("semente %u: %d rodadas, %d mortes, %d lembretes gravados, %d registros perdidos\n",
                seed, rounds, kills, remindersSent, lost);
    // Exit 1 means records were lost; code 2 is kept for setup failures.
    return lost == 0 ? 0 : 1;
}
