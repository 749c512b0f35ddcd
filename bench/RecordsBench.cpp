// How the registers scale: 1 000, 10 000 and 100 000 things, people and loans (each loan
// with its collection log). Prints how the time grows from 10 000 to 100 000 records;
// linear work grows about 10x.
//
// And the loans register of 10 000 loans against anchors of the same run: a save after one
// loan changed against writing "Emprestimos.empst" alone (goal <= 2x); loading with the
// collection logs read on first use against parsing "Emprestimos.empst" alone (goal <= 3x)
// and against one pass over its bytes for line ends plus its Windows-1252 decode.
#include "Clock.h"
#include "Document.h"
#include "Loans.h"
#include "MailQuotaCalendar.h"
#include "People.h"
#include "SampleData.h"
#include "TextFile.h"
#include "Things.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One temporary root for the whole process, shared by every benchmark; QTemporaryDir removes it
// when the static is destroyed at exit.
QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}

using quillo::bench::SampleThing;
using quillo::bench::SampleType;

// A data folder with n things, people and loans, made once per size.
const QString& folder(int n) {
    // Caches one folder per size, so the sample files are written once and every later benchmark
    // at that size reads the same files, including whatever the save benchmarks rewrote.
    // References into std::map stay valid across later inserts, so returning one is sound.
    static std::map<int, QString> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    const QString dir = root().filePath(QString::number(n));
    quillo::bench::WriteSampleThings(dir, n);
    quillo::bench::WriteSamplePeople(dir, n);
    quillo::bench::WriteSampleLoans(dir, n, n);
    return made.emplace(n, dir).first->second;
}

// A fresh manager each iteration, so reading the folder is what gets timed; passing the count to
// DoNotOptimize keeps the construction from being dropped.
void BM_Things_Load(benchmark::State& s) {
    const QString& dir = folder(int(s.range(0)));
    for (auto _ : s) benchmark::DoNotOptimize(TCoisaManager(dir).p_Count());
}
// Loaded once outside the loop, so only save() is timed.
void BM_Things_Save(benchmark::State& s) {
    TCoisaManager reg(folder(int(s.range(0))));
    for (auto _ : s) reg.save();
}
void BM_People_Load(benchmark::State& s) {
    const QString& dir = folder(int(s.range(0)));
    for (auto _ : s) benchmark::DoNotOptimize(TPessFile(dir, "Pessoas").p_PessCount());
}
void BM_People_Save(benchmark::State& s) {
    TPessFile reg(folder(int(s.range(0))), "Pessoas");
    for (auto _ : s) reg.save();
}
void BM_Loans_Load(benchmark::State& s) {
    const QString& dir = folder(int(s.range(0)));
    for (auto _ : s) {
        // The loans manager needs initialize() after construction before its count is read.
        TEmprestimoManager reg("Emprestimos", dir);
        reg.initialize();
        benchmark::DoNotOptimize(reg.p_Count());
    }
}
void BM_Loans_Save(benchmark::State& s) {
    TEmprestimoManager reg("Emprestimos", folder(int(s.range(0))));
    reg.initialize();
    for (auto _ : s) reg.save();
}
void BM_Loans_Listings(benchmark::State& s) {
    const int n = int(s.range(0));
    TEmprestimoManager reg("Emprestimos", folder(n));
    reg.initialize();
    // Fixes today to 20/03/2015 so the listings give the same results whatever day the run happens
    // on; the sample loans start on 07/03/2015.
    quillo::ScopedClock today(QDateTime(QDate(2015, 3, 20), QTime(12, 0)));
    int hits = 0;
    reg.set_p_onFindAtrazados([&](const QString&) { ++hits; });
    reg.set_p_onFindMines([&](const QString&) { ++hits; });
    for (auto _ : s) {
        reg.findAtrazados("eu");
        reg.findMines("eu");
        // The sample loans were written with the same SampleType(i) and SampleThing(i) pair for
        // each i below n, so each query names a pair present in the register.
        for (int i = 0; i < n; ++i) hits += reg.verifyObject(SampleType(i), SampleThing(i)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
}
// Uses the same 10 000-record folder as the scaling benchmarks, so the goal benchmarks share its
// files.
constexpr int kGoalLoans = 10000;

void BM_Loans_SaveOneChanged(benchmark::State& s) {
    TEmprestimoManager reg("Emprestimos", folder(kGoalLoans));
    // Lazy log loading is set before initialize(), so the load that follows already uses it.
    reg.set_p_LogLoading(TLogLoading::Lazy);
    reg.initialize();
    int i = 0;
    for (auto _ : s) {
        // The change is made with timing paused, so only the save is measured.
        s.PauseTiming();
        // A reminder logged on one loan, a different loan each time.
        TEmprestimo& e = *reg.p_Emprestimos()[size_t(i * 7919 % kGoalLoans)];
        // Each iteration logs a distinct date, one day later than the last: i = 0 gives
        // 01/01/2016, i = 1 gives 02/01/2016. The format matches the sample data.
        e.p_CobrancaManager()->CobrancaIns(QDate(2016, 1, 1).addDays(i++).toString("dd/MM/yyyy"));
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        s.ResumeTiming();
        if (!reg.save()) s.SkipWithError("save failed");
    }
}
void BM_Loans_WriteDocumentAlone(benchmark::State& s) {
    // The anchor opens the same Emprestimos.empst as a plain document and saves it without
    // building loan objects.
    TIniManager doc(folder(kGoalLoans), "Emprestimos", ".empst");
    for (auto _ : s)
        if (!doc.Save("Emprestimos")) s.SkipWithError("save failed");
}
void BM_Loans_LoadLogsOnFirstUse(benchmark::State& s) {
    const QString& dir = folder(kGoalLoans);
    for (auto _ : s) {
        TEmprestimoManager reg("Emprestimos", dir);
        reg.set_p_LogLoading(TLogLoading::Lazy);
        reg.initialize();
        benchmark::DoNotOptimize(reg.p_Count());
    }
}
void BM_Loans_ParseDocumentAlone(benchmark::State& s) {
    const QString& dir = folder(kGoalLoans);
    for (auto _ : s) {
        // A fresh document each iteration, so the timing covers reading and parsing the file; the
        // section count keeps it live.
        TIniManager doc(dir, "Emprestimos", ".empst");
        benchmark::DoNotOptimize(doc.p_SecCount());
    }
}
// The floor of any parser of the document: its bytes read, one pass for the line ends, and
// the Windows-1252 decode into one text.
void BM_Loans_ScanAndDecodeAlone(benchmark::State& s) {
    const QString file = folder(kGoalLoans) + "/Emprestimos.empst";
    for (auto _ : s) {
        QByteArray bytes;
        quillo::ReadFileBytes(file, bytes);
        qsizetype lines = 0;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        // Each newline found moves p just past it, and the loop ends when memchr finds none. A
        // last line without a trailing newline is not counted: "a\nb" gives 1.
        while (const void* nl = std::memchr(p, '\n', size_t(end - p))) {
            p = static_cast<const char*>(nl) + 1;
            ++lines;
        }
        const QString text = quillo::DecodeText(bytes);
        // Summing both results keeps the scan and the decode from being optimized away.
        benchmark::DoNotOptimize(lines + text.size());
    }
}

void BM_Calendar_Booking(benchmark::State& s) {
    const int n = int(s.range(0));
    for (auto _ : s) {
        // A fresh directory each iteration, so each calendar starts empty; the n bookings share
        // one date and time and differ only by ID.
        QTemporaryDir dir;
        TCtrlDataMan cal(dir.path());
        for (int i = 0; i < n; ++i) cal.GetDataForID("07/03/2015", "14:00:00", QString::number(i));
        benchmark::DoNotOptimize(cal.p_Count());
    }
}

// One iteration per repetition and three repetitions, so a median aggregate exists. The reporter
// keeps only medians, so without repetitions nothing would be printed for these.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
}
BENCHMARK(BM_Things_Load)->Apply(sizes);
BENCHMARK(BM_Things_Save)->Apply(sizes);
BENCHMARK(BM_People_Load)->Apply(sizes);
BENCHMARK(BM_People_Save)->Apply(sizes);
BENCHMARK(BM_Loans_Load)->Apply(sizes);
BENCHMARK(BM_Loans_Save)->Apply(sizes);
BENCHMARK(BM_Loans_Listings)->Apply(sizes);
BENCHMARK(BM_Calendar_Booking)->Apply(sizes);

// These benchmarks take no argument, so their run name's args is empty, the "" key that median()
// looks up.
void goal(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
}
BENCHMARK(BM_Loans_SaveOneChanged)->Apply(goal);
BENCHMARK(BM_Loans_WriteDocumentAlone)->Apply(goal);
BENCHMARK(BM_Loans_LoadLogsOnFirstUse)->Apply(goal);
BENCHMARK(BM_Loans_ParseDocumentAlone)->Apply(goal);
BENCHMARK(BM_Loans_ScanAndDecodeAlone)->Apply(goal);

class GrowthReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Medians are keyed by function name and then by the argument string ("10000"). Processor
        // medians are keyed by function name alone; ratio() reads them only for the argument-less
        // goal benchmarks.
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name][r.run_name.args] = r.GetAdjustedRealTime();
                cpuMedians[r.run_name.function_name] = r.GetAdjustedCPUTime();
            }
        }
        // Forwards to the console reporter so the usual table still prints.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> medians;
    // On a busy machine wall time waits for the processor: the ratio of processor times
    // is printed too.
    std::map<std::string, double> cpuMedians;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nGrowth from 10 000 to 100 000 records (medians; linear is about 10x, goal <= 12x):\n");
    // Benchmarks missing either size, or with a zero small time, are skipped; the goal benchmarks
    // have only the "" key. Example: 40 ms at 10 000 and 460 ms at 100 000 print 11.50x.
    for (const auto& [name, bySize] : reporter.medians) {
        const auto small = bySize.find("10000"), large = bySize.find("100000");
        if (small == bySize.end() || large == bySize.end() || small->second <= 0) continue;
        std::printf("  %-22s %8.1f ms -> %9.1f ms  %5.2fx\n", name.c_str(), small->second,
                    large->second, large->second / small->second);
    }
    // Returns 0 when the benchmark or its argument-less entry is absent, for instance when
    // filtered out on the command line.
    auto median = [&](const char* name) {
        const auto f = reporter.medians.find(name);
        if (f == reporter.medians.end()) return 0.0;
        const auto r = f->second.find("");
        return r == f->second.end() ? 0.0 : r->second;
    };
    auto ratio = [&](const char* what, const char* name, const char* anchorWhat, const char* anchor,
                     const char* goalText) {
        const double t = median(name), a = median(anchor);
        // Prints nothing unless both sides ran. operator[] on cpuMedians yields 0 when absent, and
        // the ac > 0 guard avoids dividing by it.
        if (t <= 0 || a <= 0) return;
        const double tc = reporter.cpuMedians[name], ac = reporter.cpuMedians[anchor];
        std::printf("  %-44s %8.1f ms (cpu %7.1f ms)\n", what, t, tc);
        std::printf("  %-44s %8.1f ms (cpu %7.1f ms)  ratio %5.2fx, cpu %5.2fx%s\n", anchorWhat, a,
                    ac, t / a, ac > 0 ? tc / ac : 0.0, goalText);
    };
    std::printf("\nLoans register of 10 000 loans with their collection logs (medians):\n");
    ratio("save after one loan changed", "BM_Loans_SaveOneChanged",
          "writing Emprestimos.empst alone (anchor)", "BM_Loans_WriteDocumentAlone",
          " (goal <= 2x)");
    ratio("load, collection logs read on first use", "BM_Loans_LoadLogsOnFirstUse",
          "parsing Emprestimos.empst alone (anchor)", "BM_Loans_ParseDocumentAlone",
          " (goal <= 3x)");
    // The scan-and-decode floor is compared with the full load and the bare parse, and neither
    // comparison has a goal.
    ratio("load, collection logs read on first use", "BM_Loans_LoadLogsOnFirstUse",
          "memchr line ends + Windows-1252 decode", "BM_Loans_ScanAndDecodeAlone", "");
    ratio("parsing Emprestimos.empst alone", "BM_Loans_ParseDocumentAlone",
          "memchr line ends + Windows-1252 decode", "BM_Loans_ScanAndDecodeAlone", "");
    benchmark::Shutdown();
    return 0;
}
