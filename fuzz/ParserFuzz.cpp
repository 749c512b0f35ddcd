// Differential fuzzing of the document parser: the same bytes read from a file in tiny
// slices, read from a file whole, and given as lines must give the same document, and
// rendering it must not fail. Sanitizers catch memory and undefined-behaviour faults.
#include "Ciphers.h"
#include "Document.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdint>
#include <cstdlib>

namespace {
QString folder() {
    static const QString dir = [] {
        const QString d = QDir::tempPath() +
                          QStringLiteral("/quillo-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QStringList renderFromFile(const QByteArray& bytes, qsizetype slice) {
    QFile f(folder() + QStringLiteral("/Doc.iniEx"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
    f.close();
    TIniManager::SetReadSliceBytes(slice);
    TIniManager doc(folder(), QStringLiteral("Doc"), QStringLiteral(".iniEx"));
    doc.GetBody(QStringLiteral("Fuzz"));
    return doc.p_Body();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(quiet);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList whole = renderFromFile(bytes, 1 << 20);
    const QStringList sliced = renderFromFile(bytes, 3);
    if (whole != sliced) std::abort();

    // The same text given as lines (only for plain text: an enciphered file is deciphered
    // on reading, lines are taken as they are).
    const QStringList lines = quillo::DecodeTextLines(bytes);
    if (!lines.isEmpty() && !quillo::IsCipherLine(lines.first())) {
        TIniManager fromLines(folder(), lines, QStringLiteral("Doc"), QStringLiteral(".iniEx"));
        fromLines.GetBody(QStringLiteral("Fuzz"));
        if (fromLines.p_Body() != whole) std::abort();
    }
    return 0;
}
