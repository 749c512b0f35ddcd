/*
 * Reads and writes the program's text files: bytes are decoded by BOM or as Windows-1252, split
 * into lines on CR LF, LF or CR, and encoded back as Windows-1252 with CR LF, falling back to
 * UTF-8 with a BOM. Every write goes through WriteFileAtomically, which replaces the target only
 * after all bytes are written.
 */
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillo {
namespace {

constexpr const char* kAnsiCodec = "windows-1252";

}  // namespace

QString DecodeText(const QByteArray& bytes) {
    // The UTF-8 BOM is dropped from the text; UTF-16 BOMs below are handled likewise with their
    // own byte order.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // With no BOM, the bytes are taken as Windows-1252.
    QStringDecoder d(kAnsiCodec);
    return d.decode(bytes);
}

// The views point into text, so text must outlive the returned list.
std::vector<QStringView> SplitLineViews(QStringView text) {
    std::vector<QStringView> lines;
    const QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\r' || c == u'\n') {
            lines.emplace_back(data + start, i - start);
            // A CR directly followed by LF ends a single line, while a lone CR or LF each ends
            // one; "a\r\n\nb" gives "a", "" and "b".
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    // A final break adds no empty trailing line: "a\n" gives only "a".
    if (start < n) lines.emplace_back(data + start, n - start);
    return lines;
}

QStringList DecodeTextLines(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);
    QStringList lines;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return lines;
}

QByteArray EncodeText(const QString& text) {
    QStringEncoder ansi(kAnsiCodec);
    QByteArray bytes = ansi.encode(text);
    // A character with no place in Windows-1252 sets the error, and the whole text is then written
    // as UTF-8 with a BOM.
    if (!ansi.hasError()) return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray EncodeTextLines(const QStringList& lines) {
    qsizetype total = 0;
    // Two extra characters per line make room for the CR LF each line gets, the last one included.
    for (const QString& l : lines) total += l.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString& l : lines) {
        text.append(l);
        text.append(QLatin1StringView("\r\n"));
    }
    return EncodeText(text);
}

bool ReadTextLines(const QString& path, QStringList& lines, QString* error) {
    lines.clear();
    QString text;
    if (!ReadText(path, text, error)) return false;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return true;
}

bool ReadText(const QString& path, QString& text, QString* error) {
    text.clear();
    if (error) error->clear();
    QFile f(path);
    // A missing file returns false with the error left empty, which callers use to tell it apart
    // from a read failure.
    if (!f.exists()) return false;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString();
        return false;
    }
    text = DecodeText(bytes);
    return true;
}

// QSaveFile writes to a separate file and only commit replaces the target, so a failed write
// leaves the old file as it was; empty bytes give an empty file.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        if (error) *error = f.errorString();
        // Discards the partly written data so commit never replaces the target.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool WriteTextLines(const QString& path, const QStringList& lines, QString* error) {
    return WriteFileAtomically(path, EncodeTextLines(lines), error);
}

bool WriteText(const QString& path, const QString& text, QString* error) {
    return WriteFileAtomically(path, EncodeText(text), error);
}
}  // namespace quillo
