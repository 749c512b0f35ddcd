// Start-up, two ways.
//
// Loading as the program's start-up loads: 10 000 things and 10 000 loans with their
// collection logs, over the log of a long-used installation, the log written at the end as
// start-up writes it; loans whose records lack keys (files of an earlier version) against the
// same loans complete (the anchor). The goal is at most 1.2x.
//
// The real QuilloPRJ (offscreen, a home of its own where the first run is done), from its
// start until its window with the dashboard is painted: with 10 000 things, 5 000 people and
// 10 000 loans with their logs against an empty data folder (the anchor), goal at most 2x.
// And its resident memory with 100 000 things: at most the empty program's plus 3x the size
// of "Coisas.coisa" (the program reads things when a screen first needs them, so the heap the
// register holds once read is measured here too). The program claims its single-instance socket:
// run the benchmark where no other copy runs for this user (in a network namespace of its own, for
// instance).
//
// "startup_bench --write-data FOLDER complete|lacking|long-used|things" only writes such a data
// folder (for timing the real program under X, see scripts/startup-time.sh, or profiling it);
// "startup_bench --home HOME [DATAFOLDER]" only prepares a home as the benchmark does.
#include "Clock.h"
#include "Loans.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "ProfileStore.h"
#include "SampleData.h"
#include "TextFile.h"
#include "Things.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using quillo::FlushLog;
using quillo::LogFileName;

namespace {

constexpr int kRecords = 10000;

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
    quillo::bench::WriteSampleThings(dir, kRecords);
    quillo::bench::WriteSampleLoans(dir, kRecords, 0);
    QStringList ids;
    {
        TEmprestimoManager loans("Emprestimos", dir);
        loans.set_p_LogLoading(TLogLoading::Lazy);
        loans.initialize();
        for (const auto& e : loans.p_Emprestimos()) ids << e->p_ID();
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

// The real program.

// "long-used": 10 000 things, 5 000 people, 10 000 loans with their logs; "things": 100 000
// things.
void writeProgramData(const QString& aDir, const QString& aKind) {
    if (aKind == QLatin1String("things")) {
        quillo::bench::WriteSampleThings(aDir, 100000);
        return;
    }
    quillo::bench::WriteSampleThings(aDir, kRecords);
    quillo::bench::WriteSamplePeople(aDir, kRecords / 2);
    quillo::bench::WriteSampleLoans(aDir, kRecords, kRecords / 2);
}

// Such a data folder, made once per kind.
const QString& programData(const QString& aKind) {
    static std::map<QString, QString> made;
    auto it = made.find(aKind);
    if (it != made.end()) return it->second;
    const QString dir = root().filePath(QStringLiteral("program-") + aKind);
    writeProgramData(dir, aKind);
    return made.emplace(aKind, dir).first->second;
}

// A home where the first run is done (the program has its profile, so no wizard comes
// first), holding a copy of aData as its data folder when given.
bool prepareHome(const QString& aHome, const QString& aData) {
    const QString settings = aHome + "/Documents/Tervia/Apps/Quillo Algo";
    const QString store = aHome + "/.local/share/Tervia Public/Tervia/Data Manager";
    if (!QDir().mkpath(settings) || !QDir().mkpath(store)) return false;
    // The connectivity watch probes at start: keep it on this machine.
    QSettings(settings + "/CheckLan.ini", QSettings::IniFormat)
        .setValue("CheckCom/URL", "http://127.0.0.1:9/");
    TUserInfo info(store);
    info.RegisterProgram();
    info.UsersAppsAdd("ana", "Quillo Algo");
    info.GetUsersApps("ana", "Quillo Algo");
    info.UsersAppAtu()->FAppID = 100;
    if (!info.save()) return false;
    return aData.isEmpty() ||
           QProcess::execute("cp", {"-r", aData, aHome + "/Documents/Tervia/Quillo Algo"}) == 0;
}

qint64 residentKb(qint64 aPid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(aPid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The processor time the process used so far, all its threads: on a busy machine wall time
// mostly waits.
double processorMs(qint64 aPid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(aPid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // After the command in parentheses: state is field 3, utime 14 and stime 15.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return 0;
    return double(f[11].toLongLong() + f[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct ProgramStart {
    double ms = -1;       // from the process start to the first paint of its window
    double loansMs = -1;  // from the process start until the loans register was read
    double cpuMs = 0;
    qint64 residentKb = 0;
    QString error;
};

// Starts QuilloPRJ on a fresh home, waits for its window's first paint, lets it settle for a
// second, reads its resident memory and ends it as a logout would.
ProgramStart startProgram(const QString& aData) {
    ProgramStart r;
    QTemporaryDir home;
    if (!prepareHome(home.path(), aData)) {
        r.error = "home not prepared";
        return r;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("QUILLO_REPORT_FIRST_PAINT", "1");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    app.start(QUILLO_BIN, {});
    QByteArray out;
    while (!out.contains("first paint")) {
        if (!app.waitForReadyRead(180000)) {
            r.error = "no first paint: " + app.errorString();
            break;
        }
        out += app.readAllStandardOutput();
    }
    if (r.error.isEmpty()) {
        r.ms = double(clock.nsecsElapsed()) / 1e6;
        r.cpuMs = processorMs(app.processId());
        // The loans are read while the window shows, on a thread of their own.
        while (!out.contains("loans read") && app.waitForReadyRead(180000))
            out += app.readAllStandardOutput();
        if (out.contains("loans read")) r.loansMs = double(clock.nsecsElapsed()) / 1e6;
        QThread::msleep(1000);
        r.residentKb = residentKb(app.processId());
    }
    app.terminate();
    if (!app.waitForFinished(180000)) {
        app.kill();
        app.waitForFinished();
    }
    return r;
}

std::map<std::string, qint64> fileBytes;

void program(benchmark::State& s, const QString& aKind) {
    const QString data = aKind.isEmpty() ? QString() : programData(aKind);
    if (aKind == QLatin1String("things"))
        fileBytes["things"] = QFileInfo(data + "/Coisas.coisa").size();
    for (auto _ : s) {
        const ProgramStart r = startProgram(data);
        if (r.ms < 0) {
            s.SkipWithError(qPrintable(r.error));
            break;
        }
        s.SetIterationTime(r.ms / 1000);
        s.counters["rss_kb"] = double(r.residentKb);
        s.counters["cpu_ms"] = r.cpuMs;
        s.counters["loans_read_ms"] = r.loansMs;
    }
}
void BM_Program_EmptyDataFolder(benchmark::State& s) {
    program(s, {});
}
void BM_Program_LongUsedDataFolder(benchmark::State& s) {
    program(s, "long-used");
}
void BM_Program_100000Things(benchmark::State& s) {
    program(s, "things");
}
// The things register of 100 000 things once read, as the things screen reads it: the heap
// it holds (glibc's count of bytes in use, which freed and reused memory does not blur).
void BM_Memory_ThingsRegister100000(benchmark::State& s) {
    const QString& data = programData("things");
    fileBytes["things"] = QFileInfo(data + "/Coisas.coisa").size();
    for (auto _ : s) {
        const size_t before = mallinfo2().uordblks;
        auto things = std::make_unique<TCoisaManager>(data);
        const size_t after = mallinfo2().uordblks;
        s.counters["heap_kb"] = double(after - before) / 1024;
        benchmark::DoNotOptimize(things->p_Count());
    }
}
BENCHMARK(BM_Memory_ThingsRegister100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void programRuns(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
}
BENCHMARK(BM_Program_EmptyDataFolder)->Apply(programRuns);
BENCHMARK(BM_Program_LongUsedDataFolder)->Apply(programRuns);
BENCHMARK(BM_Program_100000Things)->Apply(programRuns);

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Measured once, without repetitions: the run itself.
            if (const auto c = r.counters.find("heap_kb");
                c != r.counters.end() && r.run_type == Run::RT_Iteration)
                heapKb = c->second.value;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
                if (const auto c = r.counters.find("rss_kb"); c != r.counters.end())
                    residentKb[r.run_name.function_name] = c->second.value;
                if (const auto c = r.counters.find("cpu_ms"); c != r.counters.end())
                    processorMs[r.run_name.function_name] = c->second.value;
                if (const auto c = r.counters.find("loans_read_ms"); c != r.counters.end())
                    loansReadMs[r.run_name.function_name] = c->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
    std::map<std::string, double> residentKb;
    std::map<std::string, double> processorMs;
    std::map<std::string, double> loansReadMs;
    double heapKb = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (argc == 4 && std::strcmp(argv[1], "--write-data") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]), kind = QString::fromLocal8Bit(argv[3]);
        if (kind == QLatin1String("long-used") || kind == QLatin1String("things"))
            writeProgramData(dir, kind);
        else
            writeData(dir, kind == QLatin1String("lacking"));
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--home") == 0)
        return prepareHome(QString::fromLocal8Bit(argv[2]),
                           argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString())
                   ? 0
                   : 1;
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
    const double empty = reporter.medians["BM_Program_EmptyDataFolder"];
    const double used = reporter.medians["BM_Program_LongUsedDataFolder"];
    if (empty > 0 && used > 0) {
        std::printf("\nQuilloPRJ from its start to its first paint (medians):\n");
        const double emptyCpu = reporter.processorMs["BM_Program_EmptyDataFolder"];
        const double usedCpu = reporter.processorMs["BM_Program_LongUsedDataFolder"];
        std::printf("  empty data folder (anchor)                  %8.1f ms (cpu %7.1f ms)\n",
                    empty, emptyCpu);
        std::printf("  10 000 things, 5 000 people, 10 000 loans   %8.1f ms (cpu %7.1f ms)\n", used,
                    usedCpu);
        std::printf(
            "  ratio                                       %8.2fx, cpu %5.2fx (goal <= 2x)\n",
            used / empty, emptyCpu > 0 ? usedCpu / emptyCpu : 0.0);
        std::printf("  the loans register read, in the background   %8.1f ms (empty: %.1f ms)\n",
                    reporter.loansReadMs["BM_Program_LongUsedDataFolder"],
                    reporter.loansReadMs["BM_Program_EmptyDataFolder"]);
    }
    if (reporter.heapKb > 0 && fileBytes["things"] > 0) {
        const double fileKb = double(fileBytes["things"]) / 1024;
        std::printf("\nThe things register of 100 000 things once read:\n");
        std::printf("  heap in use %9.0f KiB, Coisas.coisa %9.0f KiB: %5.2fx (goal <= 3x)\n",
                    reporter.heapKb, fileKb, reporter.heapKb / fileKb);
    }
    const double emptyKb = reporter.residentKb["BM_Program_EmptyDataFolder"];
    const double thingsKb = reporter.residentKb["BM_Program_100000Things"];
    const double fileKb = double(fileBytes["things"]) / 1024;
    if (emptyKb > 0 && thingsKb > 0 && fileKb > 0) {
        std::printf("\nQuilloPRJ resident memory a second after its first paint (medians):\n");
        std::printf("  empty data folder                %9.0f KiB\n", emptyKb);
        std::printf("  100 000 things                   %9.0f KiB\n", thingsKb);
        std::printf("  Coisas.coisa                     %9.0f KiB\n", fileKb);
        std::printf("  (things - empty) / file size     %9.2fx (goal <= 3x; limit %.0f KiB)\n",
                    (thingsKb - emptyKb) / fileKb, emptyKb + 3 * fileKb);
    }
    benchmark::Shutdown();
    return 0;
}
