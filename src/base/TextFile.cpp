#include "TextFile.h"

#include "BackgroundWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo {

QString NotARegularFile(const QString& path) {
    struct stat st {};
    // lstat's target: a link to a regular file is one; a loop or a dangling link is not.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT) {
            struct stat link {};
            if (::lstat(QFile::encodeName(path).constData(), &link) != 0) return QString();
            return QStringLiteral("%1: link quebrado").arg(path);
        }
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISREG(st.st_mode)) return QString();
    if (S_ISDIR(st.st_mode)) return QStringLiteral("%1 é uma pasta, não um arquivo").arg(path);
    return QStringLiteral("%1 não é um arquivo comum").arg(path);
}
namespace {

constexpr const char* kAnsiCodec = "windows-1252";

// Windows-1252 agrees with Latin-1 everywhere but 0x80 to 0x9F. Those 32 characters are
// taken once from the real codec, so that text can be widened with Qt's fast Latin-1
// conversion and then corrected.
const std::array<char16_t, 32>& ansiC1() {
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t{};
        QByteArray bytes;
        for (int b = 0x80; b < 0xA0; ++b) bytes.append(char(b));
        QStringDecoder d(kAnsiCodec);
        const QString text = d.decode(bytes);
        for (int i = 0; i < 32; ++i)
            t[size_t(i)] = i < text.size() ? text[i].unicode() : char16_t(0x80 + i);
        return t;
    }();
    return table;
}

// Encodes aText to Windows-1252 after aOut's bytes; false (aOut then holds a part) when a
// character has no place in it. The real codec is far slower and says the same: the 32
// characters of 0x80 to 0x9F are its own, everything else is Latin-1.
bool appendAnsi(QStringView aText, QByteArray& aOut) {
    static const auto back = [] {
        // The characters the codec reads from 0x80 to 0x9F, each to its byte.
        std::array<std::pair<char16_t, char>, 32> t{};
        const auto& c1 = ansiC1();
        for (int i = 0; i < 32; ++i) t[size_t(i)] = {c1[size_t(i)], char(0x80 + i)};
        return t;
    }();
    const qsizetype had = aOut.size();
    aOut.resize(had + aText.size());
    char* out = aOut.data() + had;
    for (const QChar qc : aText) {
        const char16_t c = qc.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            *out++ = char(c);
            continue;
        }
        char byte = 0;
        bool found = false;
        for (const auto& [u, b] : back) {
            if (u == c && u != QChar::ReplacementCharacter) {
                byte = b;
                found = true;
                break;
            }
        }
        if (!found) {
            aOut.resize(out - aOut.constData());
            return false;
        }
        *out++ = byte;
    }
    return true;
}

}  // namespace

TextDecoder::TextDecoder(QByteArrayView fileStart) {
    // UTF-32 first: its little-endian mark starts like UTF-16's.
    if (fileStart.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) {
        FBom = 4;
        FWhole = true;
        FDecoder = QStringDecoder(QStringConverter::Utf32LE);
    } else if (fileStart.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
        FBom = 4;
        FWhole = true;
        FDecoder = QStringDecoder(QStringConverter::Utf32BE);
    } else if (fileStart.startsWith("\xEF\xBB\xBF")) {
        FBom = 3;
        FDecoder = QStringDecoder(QStringConverter::Utf8);
    } else if (fileStart.startsWith("\xFF\xFE")) {
        FBom = 2;
        FWhole = true;
        FDecoder = QStringDecoder(QStringConverter::Utf16LE);
    } else if (fileStart.startsWith("\xFE\xFF")) {
        FBom = 2;
        FWhole = true;
        FDecoder = QStringDecoder(QStringConverter::Utf16BE);
    } else {
        FAnsi = true;
    }
}

void TextDecoder::appendTo(QString& out, QByteArrayView bytes) {
    const qsizetype had = out.size();
    if (FAnsi) {
        out.append(QLatin1StringView(bytes.data(), bytes.size()));
        const auto& c1 = ansiC1();
        for (QChar *c = out.data() + had, *end = out.data() + out.size(); c != end; ++c) {
            const char16_t u = c->unicode();
            if (u >= 0x80 && u < 0xA0) {
                *c = QChar(c1[u - 0x80]);
                if (c->unicode() == QChar::ReplacementCharacter) FAnsiError = true;
            }
        }
        return;
    }
    out.resize(had + FDecoder.requiredSpace(bytes.size()));
    QChar* end = FDecoder.appendToBuffer(out.data() + had, bytes);
    out.resize(end - out.constData());
}

qsizetype TextDecoder::pieceEnd(QByteArrayView bytes, qsizetype pos, qsizetype want) const {
    const qsizetype end = bytes.size();
    if (end - pos <= want) return end;
    if (FAnsi) return pos + want;
    if (FWhole) return end;  // rare: such a file is decoded in one piece
    const qsizetype lf = bytes.indexOf('\n', pos + want - 1);
    return lf < 0 ? end : lf + 1;
}

QString DecodeText(const QByteArray& bytes) {
    TextDecoder decoder(bytes);
    QString text;
    decoder.appendTo(text, QByteArrayView(bytes).sliced(decoder.bomLength()));
    return text;
}

std::vector<QStringView> SplitLineViews(QStringView text) {
    std::vector<QStringView> lines;
    SplitLineViews(text, lines);
    return lines;
}

void SplitLineViews(QStringView text, std::vector<QStringView>& lines) {
    lines.clear();
    const QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\r' || c == u'\n') {
            lines.emplace_back(data + start, i - start);
            if (c == u'\r') {
                // CR CR LF (a CR LF file passed through a conversion that added a CR) ends
                // one line, like CR LF.
                qsizetype j = i + 1;
                while (j < n && data[j] == u'\r') ++j;
                if (j < n && data[j] == u'\n') i = j;
            }
            start = i + 1;
        }
    }
    if (start < n) lines.emplace_back(data + start, n - start);
}

QStringList DecodeTextLines(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);
    QStringList lines;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return lines;
}

QByteArray EncodeText(const QString& text) {
    QByteArray bytes;
    if (appendAnsi(text, bytes)) return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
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
    return EncodeText(text);
}

namespace {
bool readText(const QString& path, QString& text, QString* error) {
    text.clear();
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes, error)) return false;
    text = DecodeText(bytes);
    return true;
}
}  // namespace

bool ReadTextLines(const QString& path, QStringList& lines, QString* error) {
    lines.clear();
    QString text;
    if (!readText(path, text, error)) return false;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return true;
}

bool ReadFileBytes(const QString& path, QByteArray& bytes, QString* error, qint64 maxBytes) {
    // A save handed to the background writer is read back as written.
    WaitForBackgroundWrites(path);
    bytes.clear();
    if (error) error->clear();
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        bytes.clear();
        return false;
    };
    // Opened without waiting, so that a FIFO cannot block; only a regular file is read,
    // so that neither a FIFO nor a device such as /dev/zero (an endless read) is.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;  // missing is not an error
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) return fail(QStringLiteral("é uma pasta, não um arquivo"));
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("não é um arquivo comum"));
    if (maxBytes >= 0 && qint64(st.st_size) > maxBytes) {
        constexpr qint64 kMB = 1024 * 1024;
        return fail(QStringLiteral("tem %1 MB, acima do limite de %2 MB")
                        .arg((qint64(st.st_size) + kMB - 1) / kMB)
                        .arg(maxBytes / kMB));
    }
    bytes.reserve(qsizetype(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (got == 0) break;
        bytes.append(buffer, qsizetype(got));
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    // Unbuffered, as every QSaveFile of the program: buffered bytes that fail to reach a full
    // disk when commit() flushes them are not counted as a write error by Qt 6.4, which then
    // replaces the file with the empty or cut temporary one and reports success.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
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

bool WriteText(const QString& path, const QString& text, QString* error) {
    return WriteFileAtomically(path, EncodeText(text), error);
}
namespace {

class FileSink : public TextSink {
  public:
    FileSink(QIODevice& file, bool utf8, QByteArray* copy)
        : FFile(file), FUtf8(utf8), FEncoder(QStringConverter::Utf8), FCopy(copy) {
        FBuffer.reserve(kChunk + kChunk / 4);
    }
    void flushIfLarge() override {
        if (FBuffer.size() >= kChunk) flush();
    }
    void flush() {
        if (!FFailed && !FBuffer.isEmpty()) {
            QByteArray bytes;
            if (FUtf8)
                bytes = FEncoder.encode(FBuffer);
            else if (!appendAnsi(FBuffer, bytes))
                FUnencodable = true;
            if (FUnencodable || FFile.write(bytes) != bytes.size()) FFailed = true;
            if (FCopy && !FFailed) FCopy->append(bytes);
        }
        FBuffer.resize(0);  // keeps the capacity for the next chunk
    }
    bool failed() const { return FFailed; }
    bool unencodable() const { return FUnencodable; }

  private:
    static constexpr qsizetype kChunk = 256 * 1024;
    QIODevice& FFile;
    bool FUtf8;
    QStringEncoder FEncoder;
    QByteArray* FCopy;
    bool FFailed = false;
    bool FUnencodable = false;
};

}  // namespace

bool WriteTextStream(const QString& path, const std::function<void(TextSink&)>& produce,
                     QString* error, QByteArray* written) {
    for (bool utf8 : {false, true}) {
        if (written) written->clear();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            if (error) *error = file.errorString();
            return false;
        }
        if (utf8) {
            file.write("\xEF\xBB\xBF");
            if (written) written->append("\xEF\xBB\xBF");
        }
        FileSink sink(file, utf8, written);
        produce(sink);
        sink.flush();
        if (sink.unencodable() && !utf8) {
            file.cancelWriting();
            continue;
        }
        if (sink.failed()) {
            if (error) *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        if (!file.commit()) {
            if (error) *error = file.errorString();
            return false;
        }
        return true;
    }
    return false;
}

QByteArray RenderTextStream(const std::function<void(TextSink&)>& produce) {
    QByteArray bytes;
    for (bool utf8 : {false, true}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (utf8) buffer.write("\xEF\xBB\xBF");
        FileSink sink(buffer, utf8, nullptr);
        produce(sink);
        sink.flush();
        if (sink.unencodable() && !utf8) continue;
        bytes = buffer.buffer();
        break;
    }
    return bytes;
}

}  // namespace quillo
