#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillo {
namespace {

constexpr const char* kAnsiCodec = "windows-1252";

QString decodeAll(const QByteArray& bytes) {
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
    QStringDecoder d(kAnsiCodec);
    return d.decode(bytes);
}

}  // namespace

QStringList DecodeTextLines(const QByteArray& bytes) {
    const QString text = decodeAll(bytes);
    QStringList lines;
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\r' || c == u'\n') {
            lines.append(QString(data + start, i - start));
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(QString(data + start, n - start));
    return lines;
}

QByteArray EncodeTextLines(const QStringList& lines) {
    qsizetype total = 0;
    for (const QString& l : lines) total += l.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString& l : lines) {
        text.append(l);
        text.append(QLatin1StringView("\r\n"));
    }
    QStringEncoder ansi(kAnsiCodec);
    QByteArray bytes = ansi.encode(text);
    if (!ansi.hasError()) return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool ReadTextLines(const QString& path, QStringList& lines, QString* error) {
    lines.clear();
    if (error) error->clear();
    QFile f(path);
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
    lines = DecodeTextLines(bytes);
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        if (error) *error = f.errorString();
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

}  // namespace quillo
