// The indexed store at 10 000 and 100 000 keys: building the document (keys spread over sections
// and headers, ten keys a header, a hundred headers a section), saving it and reloading it. The
// growth from 10k to 100k keys is printed (goal <= 12x), beside the growth of the anchor: the
// same lines written and read back as plain text, which is linear.
#include "IndexedManager.h"
#include "Repetitions.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quillo::inx;

namespace {

constexpr int kKeysPerHeader = 10;
constexpr int kHeadersPerSection = 100;

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

QString fileFor(int keys) {
    return tempDir().filePath(QStringLiteral("Logins%1.inx").arg(keys));
}

// Shaped like the login list: each header a user, its keys the user's fields.
void build(TManager& doc, int keys) {
    for (int i = 0; i < keys; ++i) {
        const int header = i / kKeysPerHeader;
        const QString section = QStringLiteral("Seção %1").arg(header / kHeadersPerSection);
        const QString name = QStringLiteral("usuário%1").arg(header);
        switch (i % 4) {
            case 0:
                doc.WriteStr(section, QStringLiteral("Email%1").arg(i), name + "@exemplo.com.br",
                             ipEnd, name);
                break;
            case 1:
                doc.WriteInt(section, QStringLiteral("Tentativas%1").arg(i), i, ipEnd, name);
                break;
            case 2:
                doc.WriteBool(section, QStringLiteral("Ativo%1").arg(i), i % 3 == 0, ipEnd, name);
                break;
            default:
                doc.WriteReal(section, QStringLiteral("Cota%1").arg(i), i / 7.0, ipEnd, name);
                break;
        }
    }
}

void BM_Build(benchmark::State& state) {
    const int keys = int(state.range(0));
    for (auto _ : state) {
        TManager doc(QString(), false);
        doc.set_iSaveOnFree(false);
        build(doc, keys);
        benchmark::DoNotOptimize(doc.Lines().size());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

void BM_Save(benchmark::State& state) {
    const int keys = int(state.range(0));
    TManager doc(fileFor(keys), false);
    doc.set_iSaveOnFree(false);
    build(doc, keys);
    for (auto _ : state)
        if (!doc.Save()) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * keys);
}

void BM_Reload(benchmark::State& state) {
    const int keys = int(state.range(0));
    {
        TManager doc(fileFor(keys), false);
        doc.set_iSaveOnFree(false);
        build(doc, keys);
        doc.Save();
    }
    for (auto _ : state) {
        TManager doc(fileFor(keys));
        doc.set_iSaveOnFree(false);
        if (doc.MySections()->p_CountSections() == 0) state.SkipWithError("nothing loaded");
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

// The whole cycle the issue names: build, save, reload.
void BM_BuildSaveReload(benchmark::State& state) {
    const int keys = int(state.range(0));
    const QString file = fileFor(keys) + QStringLiteral(".ciclo");
    for (auto _ : state) {
        {
            TManager doc(file, false);
            doc.set_iSaveOnFree(false);
            build(doc, keys);
            doc.Save();
        }
        TManager again(file);
        again.set_iSaveOnFree(false);
        benchmark::DoNotOptimize(again.MySections()->p_CountSections());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

// Anchor: the saved script's lines written and read back as plain text.
void BM_Anchor_TextWriteRead(benchmark::State& state) {
    const int keys = int(state.range(0));
    QStringList lines;
    {
        TManager doc(QString(), false);
        doc.set_iSaveOnFree(false);
        build(doc, keys);
        lines = doc.Script();
    }
    const QString file = fileFor(keys) + QStringLiteral(".txt");
    for (auto _ : state) {
        quillo::WriteTextLines(file, lines);
        QStringList back;
        quillo::ReadTextLines(file, back);
        benchmark::DoNotOptimize(back.size());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

BENCHMARK(BM_Build)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSaveReload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_TextWriteRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

class GrowthReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Timings wander on a shared machine: unless told otherwise, every benchmark runs three
    // times and the growth uses the medians.
    bench::InitializeRepeated(argc, argv, 3);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto time = [&](const char* name, int n) {
        const std::string base = std::string(name) + "/" + std::to_string(n);
        for (const std::string& key : {base + "_median", base}) {
            auto it = reporter.seconds.find(key);
            if (it != reporter.seconds.end()) return it->second;
        }
        return 0.0;
    };
    std::printf("\nGrowth from 10 000 to 100 000 keys (medians, same run; linear is 10x):\n");
    for (const char* name :
         {"BM_Build", "BM_Save", "BM_Reload", "BM_BuildSaveReload", "BM_Anchor_TextWriteRead"}) {
        const double small = time(name, 10000), large = time(name, 100000);
        if (small > 0)
            std::printf("  %-24s %8.1f ms -> %8.1f ms: %.2fx%s\n", name, small * 1e3, large * 1e3,
                        large / small,
                        std::string(name) == "BM_BuildSaveReload" ? " (goal <= 12x)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
