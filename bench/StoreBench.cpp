// Document store throughput against anchors measured in the same run:
//   limit   raw read of the same bytes plus splitting them into lines;
//   ini     Qt's QSettings in IniFormat over the same records;
//   xml     QXmlStreamReader over the same records as XML.
// The documents are shaped like the things register: a section per type, a header per
// thing, seven keys of which three are multi-line.
#include "Document.h"
#include "Repetitions.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records are spread over twenty sections: typeName uses i % kTypes, so record 25 lands in "Tipo
// 5" along with records 5, 45, 65 and so on.
constexpr int kTypes = 20;

// The three files written for one record count, with their sizes on disk; the byte counts feed
// SetBytesProcessed, so each format's MB/s is measured against its own file size.
struct Fixture {
    QString folder;
    QString docName;  // without extension
    QString iniPath;
    QString xmlPath;
    qint64 docBytes = 0;
    qint64 iniBytes = 0;
    qint64 xmlBytes = 0;
};

// One temporary folder for the whole run; every fixture's files live in it, named by record count
// so the 10 000 and 100 000 sets sit side by side.
QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// Unique per record, so each of the store's headers, and each lookup in BM_Store_Search, names a
// different thing.
QString thingName(int i) {
    return QStringLiteral("Coisa número %1").arg(i);
}
QString typeName(int i) {
    return QStringLiteral("Tipo %1").arg(i % kTypes);
}

// Built at most once per record count and cached in a static map; the returned reference stays
// valid because std::map does not move its nodes when later counts are inserted.
const Fixture& fixture(int records) {
    static std::map<int, Fixture> made;
    auto it = made.find(records);
    if (it != made.end()) return it->second;

    Fixture f;
    f.folder = tempDir().path();
    f.docName = QStringLiteral("Coisas%1").arg(records);
    {
        // Each record becomes a header (the thing's name) in its type's section, with four single
        // keys and three multi-line keys.
        TIniManager doc(f.folder, QStringList{}, f.docName, ".coisa");
        for (int i = 0; i < records; ++i) {
            const QString sec = typeName(i), head = thingName(i);
            doc.WriteKey(sec, "Tipo", sec, ktString, head);
            doc.WriteKey(sec, "Identificacao", head, ktString, head);
            doc.WriteKey(sec, "Valor", 10.5 + i, ktFloat, head);
            doc.WriteKey(sec, "Emprestado", (i % 3) == 0, ktBool, head);
            doc.WriteMult(sec, "Partes", {"Capa", "Manual de instruções", "Caixa original"}, head);
            doc.WriteMult(sec, "Estado", {"Bom estado", "Pequeno risco na lateral"}, head);
            doc.WriteMult(sec, "Obs", {"Comprado em São Paulo", "", "Presente de aniversário"},
                          head);
        }
        doc.Save("Coisas");
        // Measured after Save, so docBytes is the size of the file as the store writes it, which
        // is what Load and Save are charged for.
        f.docBytes = QFileInfo(doc.FileName()).size();
    }
    {
        // The group path "type/thing" nests the INI keys two levels deep, like section and header
        // in the store.
        f.iniPath = f.folder + QStringLiteral("/coisas%1.ini").arg(records);
        QSettings ini(f.iniPath, QSettings::IniFormat);
        for (int i = 0; i < records; ++i) {
            ini.beginGroup(typeName(i) + u'/' + thingName(i));
            ini.setValue("Tipo", typeName(i));
            ini.setValue("Identificacao", thingName(i));
            ini.setValue("Valor", 10.5 + i);
            ini.setValue("Emprestado", (i % 3) == 0);
            ini.setValue("Partes", QStringList{"Capa", "Manual de instruções", "Caixa original"});
            ini.setValue("Estado", QStringList{"Bom estado", "Pequeno risco na lateral"});
            ini.setValue("Obs",
                         QStringList{"Comprado em São Paulo", "", "Presente de aniversário"});
            ini.endGroup();
        }
        // Forces the write to disk before the size is read; without it the file might not exist
        // yet and iniBytes would be zero.
        ini.sync();
        f.iniBytes = QFileInfo(f.iniPath).size();
    }
    {
        f.xmlPath = f.folder + QStringLiteral("/coisas%1.xml").arg(records);
        QFile out(f.xmlPath);
        out.open(QIODevice::WriteOnly);
        QXmlStreamWriter w(&out);
        // The indentation and newlines this adds are part of xmlBytes, so the XML reader is
        // charged for them too.
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement("coisas");
        for (int i = 0; i < records; ++i) {
            w.writeStartElement("coisa");
            w.writeAttribute("tipo", typeName(i));
            w.writeTextElement("Identificacao", thingName(i));
            w.writeTextElement("Valor", QString::number(10.5 + i));
            w.writeTextElement("Emprestado", (i % 3) == 0 ? "true" : "false");
            // The multi-line values become one text element each, with their lines joined by
            // newlines.
            w.writeTextElement("Partes", "Capa\nManual de instruções\nCaixa original");
            w.writeTextElement("Estado", "Bom estado\nPequeno risco na lateral");
            w.writeTextElement("Obs", "Comprado em São Paulo\n\nPresente de aniversário");
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
        out.close();
        f.xmlBytes = QFileInfo(f.xmlPath).size();
    }
    return made.emplace(records, f).first->second;
}

// The floor: read the whole store file and split it into lines with no parsing at all; the load
// figure is compared against this.
void BM_Limit_ReadAndSplit(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)));
    const QString path = f.folder + u'/' + f.docName + QStringLiteral(".coisa");
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QList<QByteArray> lines = bytes.split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes);
}

// A fresh document is read from disk in every iteration; p_SecCount keeps the load from being
// optimized away.
void BM_Store_Load(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        auto doc = std::make_unique<TIniManager>(f.folder, f.docName, ".coisa");
        benchmark::DoNotOptimize(doc->p_SecCount());
        state.PauseTiming();  // loading is timed, freeing the tree is not
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes);
}

// Loaded once outside the loop, then the same document is saved again in every iteration.
void BM_Store_Save(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)));
    TIniManager doc(f.folder, f.docName, ".coisa");
    for (auto _ : state) doc.Save("Coisas");
    state.SetBytesProcessed(state.iterations() * f.docBytes);
}

// Section and header strings are built before the timed loop, so only ReadKey is timed.
void BM_Store_Search(benchmark::State& state) {
    const int records = int(state.range(0));
    const Fixture& f = fixture(records);
    TIniManager doc(f.folder, f.docName, ".coisa");
    QStringList types, things;
    for (int i = 0; i < records; ++i) {
        types << typeName(i);
        things << thingName(i);
    }
    const QString key = QStringLiteral("Valor"), none = QStringLiteral("0");
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < records; ++i)
            found += doc.ReadKey(types[i], key, things[i], none, ktFloat).isDetached() ? 0 : 1;
        if (found != records) state.SkipWithError("lookup missed");
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// Reads every key and value, so the INI parsing is fully timed; as in BM_Store_Load, freeing the
// object is left untimed.
void BM_Anchor_QSettingsIni(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        auto ini = std::make_unique<QSettings>(f.iniPath, QSettings::IniFormat);
        const QStringList keys = ini->allKeys();
        for (const QString& k : keys) benchmark::DoNotOptimize(ini->value(k));
        state.PauseTiming();
        ini.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.iniBytes);
}

void BM_Anchor_QXmlStreamReader(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        QFile file(f.xmlPath);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&file);
        qint64 n = 0;
        // Sums the text length of every element except the root and record elements, so each value
        // is really read; n keeps that work alive.
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() != u"coisas" &&
                r.name() != u"coisa")
                n += r.readElementText().size();
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * f.xmlBytes);
}

// Each benchmark runs at 10 000 and 100 000 records; the pair gives the "10x the records" lines
// printed at the end.
BENCHMARK(BM_Limit_ReadAndSplit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Search)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_QSettingsIni)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_QXmlStreamReader)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Keeps every run's figures so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // GetAdjustedRealTime is in the benchmark's unit, milliseconds here, hence the division by 1e3
    // to get seconds; bytes_per_second is divided by 1e6 to give MB/s, and runs without that
    // counter (Search) get 0.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double seconds = r.GetAdjustedRealTime() / 1e3;  // reported in ms
            const auto bps = r.counters.find("bytes_per_second");
            results[r.benchmark_name()] = {
                seconds, bps != r.counters.end() ? double(bps->second) / 1e6 : 0.0};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Figure {
        double seconds;
        double mbps;
    };
    // Keyed by the full run name, for example "BM_Store_Load/10000" for single runs and
    // "BM_Store_Load/10000_median" for the median aggregate.
    std::map<std::string, Figure> results;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // This machine's timings wander from run to run: unless told otherwise, every
    // benchmark runs five times and the ratios use the medians.
    bench::InitializeRepeated(argc, argv, 5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Prefers the median aggregate and falls back to the plain name when repetitions were turned
    // off; for ("BM_Store_Load", 100000) it tries "BM_Store_Load/100000_median" first. It returns
    // zeros when neither name was run.
    auto fig = [&](const char* name, int n) -> RatioReporter::Figure {
        const std::string base = std::string(name) + "/" + std::to_string(n);
        for (const std::string& key : {base + "_median", base}) {
            auto it = reporter.results.find(key);
            if (it != reporter.results.end()) return it->second;
        }
        return {0, 0};
    };
    std::printf("\nThroughput (MB/s, medians) and ratios, same run:\n");
    for (int n : {10000, 100000}) {
        const auto limit = fig("BM_Limit_ReadAndSplit", n), load = fig("BM_Store_Load", n),
                   save = fig("BM_Store_Save", n), ini = fig("BM_Anchor_QSettingsIni", n),
                   xml = fig("BM_Anchor_QXmlStreamReader", n);
        std::printf(
            "  %6d records: load %.1f, save %.1f, limit %.1f, QSettings %.1f, QXmlStreamReader "
            "%.1f\n",
            n, load.mbps, save.mbps, limit.mbps, ini.mbps, xml.mbps);
        // Ratios are printed only when the load figure exists; with the limit at 400 MB/s and load
        // at 100 MB/s the first line reads 4.00x, right at the goal.
        if (load.mbps > 0) {
            std::printf("    load is %.2fx slower than the limit (goal <= 4x)\n",
                        limit.mbps / load.mbps);
            std::printf(
                "    load is %.2fx the speed of QSettings and %.2fx that of QXmlStreamReader (goal "
                ">= 2x)\n",
                load.mbps / ini.mbps, load.mbps / xml.mbps);
        }
    }
    // Linear scaling would give about 10x; for example, 12 ms at 10 000 records and 130 ms at 100
    // 000 prints 10.83x.
    for (const char* name : {"BM_Store_Load", "BM_Store_Save", "BM_Store_Search"}) {
        const auto small = fig(name, 10000), large = fig(name, 100000);
        if (small.seconds > 0)
            std::printf("  %s: 10x the records took %.2fx the time\n", name,
                        large.seconds / small.seconds);
    }
    benchmark::Shutdown();
    return 0;
}
