// Reading and writing the program's text files: Windows-1252 with CR LF line ends and no BOM,
// byte-compatible with the Windows program's, written atomically.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace quillo {

// Reading honours UTF-8 and UTF-16 BOMs and splits on CR LF, LF or CR alone.

QStringList DecodeTextLines(const QByteArray& bytes);

// The whole text of a file's bytes (BOM honoured), line ends left in place.
QString DecodeText(const QByteArray& bytes);

// Decodes a file's bytes piece by piece: chosen by the BOM at the file's start (UTF-8,
// UTF-16 or UTF-32; Windows-1252 without one), and keeping the state of a character cut
// between pieces.
class TextDecoder {
  public:
    explicit TextDecoder(QByteArrayView fileStart);
    qsizetype bomLength() const { return FBom; }
    void appendTo(QString& out, QByteArrayView bytes);
    // Whether some bytes so far had no character in the encoding (they were read as
    // U+FFFD).
    bool hasError() const { return FAnsi ? FAnsiError : FDecoder.hasError(); }
    // Where a piece that starts at pos and wants about want bytes may end. Multi-byte text
    // is only cut after a line feed byte: Qt's decoders do not always resume damaged
    // sequences cut between two calls as they would read them whole.
    qsizetype pieceEnd(QByteArrayView bytes, qsizetype pos, qsizetype want) const;

  private:
    qsizetype FBom = 0;
    bool FAnsi = false;
    bool FAnsiError = false;
    bool FWhole = false;
    QStringDecoder FDecoder;
};

// The lines of a text, split on CR LF, LF or CR alone; a run of CRs before an LF ends one
// line. A final line end adds no line.
// The views point into text.
std::vector<QStringView> SplitLineViews(QStringView text);
void SplitLineViews(QStringView text, std::vector<QStringView>& lines);  // reuses lines' storage

// Windows-1252 when every character has a place in it. A text holding characters that
// Windows-1252 cannot carry is written as UTF-8 with a BOM instead of being reduced to
// question marks, so nothing the user typed is lost; readers honour the BOM.
QByteArray EncodeTextLines(const QStringList& lines);
// The same for a text that already carries its line ends.
QByteArray EncodeText(const QString& text);

// False when the file is missing or unreadable, or is not a regular file (a folder, FIFO
// or device); error says why (empty when missing).
bool ReadTextLines(const QString& path, QStringList& lines, QString* error = nullptr);
// Why a settings file must not be opened: it exists and is not a regular file (a FIFO would
// hang the reader, a device never end). Empty when it is one, or missing. The text names it:
// "<path> não é um arquivo comum".
QString NotARegularFile(const QString& path);
// A file larger than maxBytes (when given) is refused before any byte is read.
bool ReadFileBytes(const QString& path, QByteArray& bytes, QString* error = nullptr,
                   qint64 maxBytes = -1);

// Replaces the file atomically: the previous file stays whole when anything fails.
// The folder must exist.
bool WriteTextLines(const QString& path, const QStringList& lines, QString* error = nullptr);
bool WriteText(const QString& path, const QString& text, QString* error = nullptr);
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A text produced piece by piece. Producers append whole lines to buffer() and call
// flushIfLarge() between records; a sink that writes to a file then encodes and writes what
// it holds, so that even a very large document never sits in memory as one text.
class TextSink {
  public:
    virtual ~TextSink() = default;
    QString& buffer() { return FBuffer; }
    virtual void flushIfLarge() {}

  protected:
    QString FBuffer;
};

// Writes the text that produce() appends to a sink, atomically, in Windows-1252 when every
// character fits and else as UTF-8 with a BOM (produce() then runs a second time). written,
// when given, receives the bytes of the file written.
bool WriteTextStream(const QString& path, const std::function<void(TextSink&)>& produce,
                     QString* error = nullptr, QByteArray* written = nullptr);

// The bytes WriteTextStream would write for the text produce() appends, without a file.
QByteArray RenderTextStream(const std::function<void(TextSink&)>& produce);

}  // namespace quillo
