// Start-up with loans whose records lack keys (files of an earlier version) against the same
// loans complete: 10 000 things and 10 000 loans with their collection logs are loaded as the
// program's start-up loads them, over the log of a long-used installation, and the log is
// written at the end as start-up writes it. The complete loans are the anchor; the goal is
// at most 1.2x.
//
// "startup_bench --write-data FOLDER complete|lacking" only writes such a data folder (for
// timing the real program, see scripts/startup-time.sh).
#include "Clock.h"
#include "Loans.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "TextFile.h"
#include "Things.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using quillo::FlushLog;
using quillo::LogFileName;

namespace {

constexpr int kRecords = 10000;

QString thing(int i) {
    return QStringLiteral("Coisa %1").arg(i);
}
QString type(int i) {
    return QStringLiteral("Tipo %1").arg(i % 20);
}

// Keys an earlier version did not write: four in every loan, two in every collection entry.
const char* const kLoanKeysLacking[] = {"CobraECVezes", "CobraECInterval", "Atrazado", "HoraEnvio"};
const char* const kLogKeysLacking[] = {"fonemaRegistrado", "Fone"};

void removeKeys(const QString& file, const char* const* keys, std::size_t count) {
    QByteArray bytes;
    quillo::ReadFileBytes(file, bytes);
    QString text = QString::fromLatin1(bytes);  // byte for byte
    for (std::size_t i = 0; i < count; ++i)
        text.remove(QRegularExpression(
            QStringLiteral("[ \\t]*<Key Nome=\"%1\"[^<]*</key>\\r\\n").arg(keys[i])));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(text.toLatin1());
}

// Things and loans (each with its collection log) as the program writes them.
void writeData(const QString& dir, bool lacking) {
    QDir().mkpath(dir);
    QStringList ids;
    {
        TCoisaManager coisas(dir);
        for (int i = 0; i < kRecords; ++i) {
            coisas.coisaIns(thing(i), type(i));
            coisas.p_coisaAtu()->p_Itens() << "capa"
                                           << "manual";
            coisas.p_coisaAtu()->p_Estado() << "bom";
        }
        coisas.save();
        TEmprestimoManager loans("Emprestimos", dir);
        const QDate start(2015, 3, 7);
        for (int i = 0; i < kRecords; ++i) {
            loans.EmprestimoIns();
            TEmprestimo& e = *loans.p_EmprestimoAtu();
            e.set_p_Eu("eu\tEu");
            e.set_p_Quem(QStringLiteral("p%1\tPessoa").arg(i));
            e.set_p_OQ(type(i) + '\t' + thing(i));
            e.set_p_DataCad(start.addDays(i % 365).toString("dd/MM/yyyy"));
            e.set_p_HoraCad(QTime(i % 24, i % 60, (i / 60) % 60).toString("HH:mm:ss"));
            e.set_p_CobraQuando("Dias");
            e.p_DatasCobranca() << start.addDays(i % 30).toString("dd/MM/yyyy");
            e.CobraCreate();
            e.p_CobrancaManager()->CobrancaIns(e.p_DatasCobranca().first());
            e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
            ids << e.p_ID();
        }
        loans.save();
    }
    if (!lacking) return;
    removeKeys(dir + "/Emprestimos.empst", kLoanKeysLacking, std::size(kLoanKeysLacking));
    for (const QString& id : ids) {
        removeKeys(TCobrancaManager::DocumentFileNameOf(id, dir), kLogKeysLacking,
                   std::size(kLogKeysLacking));
    }
}

QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}

const QString& dataFolder(bool lacking) {
    static std::map<bool, QString> made;
    auto it = made.find(lacking);
    if (it != made.end()) return it->second;
    const QString dir = root().filePath(lacking ? "lacking" : "complete");
    writeData(dir, lacking);
    return made.emplace(lacking, dir).first->second;
}

// The log of an installation used for a long time: nearly the size limit, many old days.
const QByteArray& seasonedLog() {
    static const QByteArray bytes = [] {
        QStringList lines{"[LogTervia]"};
        int days = 0;
        for (QDate d(2023, 1, 1); quillo::EncodeTextLines(lines).size() < 900 * 1024;
             d = d.addDays(-1), ++days) {
            lines << QStringLiteral("[%1/%2/%3]").arg(d.day()).arg(d.month()).arg(d.year());
            for (int i = 40; i > 0; --i) {
                lines << QStringLiteral("%1:00:00-Exception=Ocorreu uma exceção")
                             .arg(i % 24, 2, 10, QChar('0'));
                lines
                    << QStringLiteral("uManager:Load:Carregando:Coisas: registro %1 do dia").arg(i);
            }
        }
        for (int i = 0; i < days; ++i) lines << QString();
        return quillo::EncodeTextLines(lines);
    }();
    return bytes;
}

struct Outcome {
    qint64 logBytes = 0;
    int logLines = 0;
};
std::map<bool, Outcome> outcomes;

void startUp(benchmark::State& s, bool lacking) {
    const QString& dir = dataFolder(lacking);
    const QString log = root().filePath(lacking ? "lacking.log" : "complete.log");
    LogFileName = log;
    for (auto _ : s) {
        s.PauseTiming();
        QFile f(log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(seasonedLog());
        f.close();
        QDir(dir + "/FControle").removeRecursively();
        s.ResumeTiming();

        TCoisaManager things(dir);
        TCtrlDataMan calendar(dir + "/FControle");
        TEmprestimoManager loans("Emprestimos", dir, &calendar);
        loans.initialize();
        FlushLog();  // the end of start-up writes what was logged
        benchmark::DoNotOptimize(things.p_Count() + loans.p_Count());
    }
    QStringList lines;
    quillo::ReadTextLines(log, lines);
    outcomes[lacking] = {QFileInfo(log).size(), int(lines.size())};
    LogFileName.clear();
}

void BM_StartUp_CompleteLoans(benchmark::State& s) {
    startUp(s, false);
}
void BM_StartUp_LoansLackingKeys(benchmark::State& s) {
    startUp(s, true);
}
BENCHMARK(BM_StartUp_CompleteLoans)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StartUp_LoansLackingKeys)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (argc == 4 && std::strcmp(argv[1], "--write-data") == 0) {
        writeData(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "lacking") == 0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double complete = reporter.medians["BM_StartUp_CompleteLoans"];
    const double lacking = reporter.medians["BM_StartUp_LoansLackingKeys"];
    if (complete > 0 && lacking > 0) {
        std::printf(
            "\nStart-up loading of 10 000 things and 10 000 loans, log written at the end "
            "(medians):\n");
        std::printf("  complete loans (anchor)   %8.1f ms  log %lld bytes, %d lines\n", complete,
                    static_cast<long long>(outcomes[false].logBytes), outcomes[false].logLines);
        std::printf("  loans lacking keys        %8.1f ms  log %lld bytes, %d lines\n", lacking,
                    static_cast<long long>(outcomes[true].logBytes), outcomes[true].logLines);
        std::printf("  ratio                     %8.2fx (goal <= 1.20x)\n", lacking / complete);
    }
    benchmark::Shutdown();
    return 0;
}
