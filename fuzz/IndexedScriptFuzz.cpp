// Differential fuzzing of the indexed store's script reader. For any bytes: reading them from a
// file and from lines gives the same document; the working list agrees with the elements;
// saving what was read and reading that back gives the same tree (plus the notice block a
// first save adds) and the same script; and edits afterwards keep the working list sound.
// Sanitizers catch memory and undefined-behaviour faults.
#include "IndexedManager.h"
#include "LogFile.h"
#include "NameIndex.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdint>
#include <cstdlib>

using namespace quillo::inx;

namespace {

const QString kAdvertise = QStringLiteral("Tervia.Advertise");

QString folder() {
    static const QString dir = [] {
        const QString d =
            QDir::tempPath() +
            QStringLiteral("/quillo-inx-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

[[noreturn]] void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "inx fuzz: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write", path);
    f.write(bytes);
}

// The tree as text, in creation order; the notice section left out when asked.
QString Dump(const TManager& doc, bool skipAdvertise) {
    QString out;
    auto common = [&](const TCommon& c) {
        if (c.p_Comment())
            out += "C " + c.p_Comment()->p_Mult() + "\n" + c.p_Comment()->p_Content().join('\n') +
                   "\n";
        for (const auto& k : c.p_Keys())
            out +=
                "K " + k->p_Key() + " " + KeyTypeName(k->p_KeyType()) + " " + k->ValueLine() + "\n";
        for (const auto& m : c.p_Mults())
            out += "M " + m->p_Mult() + "\n" + m->p_Content().join('\n') + "\n";
    };
    for (const auto& s : doc.MySections()->p_Sections()) {
        if (skipAdvertise && quillo::SameName(s->p_ID(), kAdvertise)) continue;
        out += "S " + s->p_ID() + "\n";
        common(s->p_Common());
        for (const auto& h : s->p_Headers()) {
            out += "H " + h->p_ID() + "\n";
            common(h->p_Common());
        }
    }
    return out;
}

void checkList(const TManager& doc, const char* when) {
    const QString problem = doc.CheckWorkingList();
    if (!problem.isEmpty()) fail(when, problem);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(quiet);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    quillo::LogFileName = folder() + QStringLiteral("/Log.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = folder() + QStringLiteral("/Fuzz.inx");
    writeFile(file, bytes);

    TManager fromFile(file);
    fromFile.set_iSaveOnFree(false);
    checkList(fromFile, "working list after reading");
    const QStringList script = fromFile.Script();

    const QStringList lines = quillo::DecodeTextLines(bytes);
    TManager fromLines(folder() + QStringLiteral("/Linhas.inx"), false);
    fromLines.set_iSaveOnFree(false);
    fromLines.Load(QStringLiteral("Self"), &lines);
    if (fromLines.Script() != script) fail("file and lines read differently");

    // Saved and read back: the same tree and the same script.
    const QString saved = folder() + QStringLiteral("/Salvo.inx");
    writeFile(saved, quillo::EncodeTextLines(script));
    TManager again(saved);
    again.set_iSaveOnFree(false);
    checkList(again, "working list after reading the save");
    const TSectionIndex* advertise = fromFile.MySections()->FindSection(kAdvertise);
    if (Dump(again, !advertise) != Dump(fromFile, false)) fail("tree changed by save and read");
    if (again.Script() != script) fail("script changed by save and read");

    // Edits where the working list is hardest on positions: at the beginning of elements,
    // inside mults, and removals.
    const auto& sections = fromFile.MySections()->p_Sections();
    if (!sections.empty()) {
        const QString s = sections.front()->p_ID();
        const QString h = sections.front()->p_Headers().empty()
                              ? QStringLiteral("novo")
                              : sections.front()->p_Headers().front()->p_ID();
        fromFile.WriteStr(s, QStringLiteral("fuzz"), QStringLiteral("v"), ipBegin, h);
        fromFile.WriteMult({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("fm"), s, h,
                           ipBegin);
        fromFile.AddInMult({QStringLiteral("c")}, QStringLiteral("fm"), s, h, msMidle);
        fromFile.WriteComment({QStringLiteral("nota")}, QStringLiteral("fc"), s);
        fromFile.ReadStr(sections.back()->p_ID(), QStringLiteral("k"), QStringLiteral("d"),
                         QStringLiteral("outro"), ipBegin);
        fromFile.RemoveHeader(s, h);
        checkList(fromFile, "working list after edits");
    }
    // Log entries wait in memory for the next flush; dropped here, so that they neither grow
    // without end nor look like a leak to the fuzzer.
    quillo::ClearFile(quillo::LogFileName);
    return 0;
}
