/*
 * Tests for reading and writing text files. Decoding recognises a UTF-8, UTF-16 or UTF-32 byte
 * order mark, otherwise reads Windows-1252, and splits lines on LF, CR and runs of CR ending in
 * LF. Encoding writes Windows-1252 with CRLF after each line and no mark, but switches the whole
 * text to UTF-8 with a mark when any character has no Windows-1252 byte. The write and read
 * functions are checked on the disk: atomic replacement, only regular files read, and a missing
 * file told apart from a failure by an empty error text.
 */
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillo;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

// A run of CRs ending in LF is one break: "a\r\r\nb\r\r\n" gives "a", "b". CRs without an LF each
// end a line: "a\r\rb\r" gives "a", "", "b". A final break adds no empty line, while a lone CRLF
// is one empty line. Byte 0x80 reads as "€", as in Windows-1252.
TEST(TextFile, DecodesEncodingsAndLineEnds) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"ansi crlf", QByteArray("Ol\xE1\r\nb\r\n"), {QString::fromUtf8("Olá"), "b"}},
        {"ansi euro", QByteArray("\x80 5"), {QString::fromUtf8("€ 5")}},
        {"lf only", QByteArray("a\nb\n"), {"a", "b"}},
        {"cr only", QByteArray("a\rb"), {"a", "b"}},
        {"empty lines kept", QByteArray("a\r\n\r\nb\r\n"), {"a", "", "b"}},
        {"no final break", QByteArray("a\r\nb"), {"a", "b"}},
        {"only a break", QByteArray("\r\n"), {""}},
        {"empty", QByteArray(), {}},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBFOl\xC3\xA1\r\n"), {QString::fromUtf8("Olá")}},
        {"utf-16le bom",
         QByteArray("\xFF\xFEO\0l\0\xE1\0\r\0\n\0", 12),
         {QString::fromUtf8("Olá")}},
        {"utf-16be bom",
         QByteArray("\xFE\xFF\0O\0l\0\xE1\0\r\0\n", 12),
         {QString::fromUtf8("Olá")}},
        {"utf-32le bom",
         QByteArray("\xFF\xFE\0\0O\0\0\0\xE1\0\0\0\x1E\xD1\x01\0\r\0\0\0\n\0\0\0", 24),
         {QString::fromUtf8("Oá𝄞")}},
        {"utf-32be bom",
         QByteArray("\0\0\xFE\xFF\0\0\0O\0\0\0\xE1\0\0\0\r\0\0\0\n", 20),
         {QString::fromUtf8("Oá")}},
        {"cr cr lf", QByteArray("a\r\r\nb\r\r\n"), {"a", "b"}},
        {"a run of crs before lf", QByteArray("a\r\r\r\n\r\r\nb"), {"a", "", "b"}},
        {"crs without lf", QByteArray("a\r\rb\r"), {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeTextLines(c.bytes), c.lines) << c.name;
}

// Each line, the last included, ends in CRLF; an empty list gives no bytes at all.
TEST(TextFile, WritesWindows1252WithCrLfAndNoBom) {
    EXPECT_EQ(EncodeTextLines({QString::fromUtf8("ação"), QString::fromUtf8("€")}),
              QByteArray("a\xE7\xE3o\r\n\x80\r\n"));
    EXPECT_EQ(EncodeTextLines({}), QByteArray());
}

// CR and LF are left out because DecodeTextLines treats them as breaks. The other 254 bytes must
// decode as Qt's Windows-1252 decoder does, then come back byte for byte once a final CRLF is
// added.
TEST(TextFile, EveryAnsiByteDecodesAsTheCodecSaysAndSurvivesReadAndWrite) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') all.append(char(b));
    }
    QStringDecoder codec("windows-1252");
    EXPECT_EQ(DecodeText(all), codec.decode(all));
    all.append("\r\n");
    EXPECT_EQ(EncodeTextLines(DecodeTextLines(all)), all);
}

// Writing encodes without the codec: every character, alone and inside a text, gives the
// bytes the codec gives, or the UTF-8 form where the codec has no place for it.
TEST(TextFile, EveryCharacterEncodesAsTheCodecSays) {
    // Reference encoding: if Qt's encoder finds any character with no Windows-1252 byte, the whole
    // text is expected as a UTF-8 mark plus UTF-8, not just that character.
    const auto viaCodec = [](const QString& aText) {
        QStringEncoder codec("windows-1252");
        const QByteArray bytes = codec.encode(aText);
        return codec.hasError() ? QByteArray("\xEF\xBB\xBF") + aText.toUtf8() : bytes;
    };
    int mismatches = 0;
    // Every UTF-16 code unit, surrogates included, is tested between "a" and "b". Only the first
    // five mismatches are reported so the output stays short.
    for (int c = 0; c < 0x10000; ++c) {
        const QString text = QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("b");
        if (EncodeText(text) != viaCodec(text) && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << QString::number(c, 16).toStdString();
    }
    EXPECT_EQ(mismatches, 0);
    // A character outside the 16-bit range travels as a surrogate pair and must also take the
    // UTF-8 path.
    const QString beyond = QStringLiteral("a") + QString::fromUtf8("𝄞") + QStringLiteral("b");
    EXPECT_EQ(EncodeText(beyond), viaCodec(beyond));
    // Through the streaming writer too, in Windows-1252 and in its UTF-8 fallback.
    for (const QString& text : {QString::fromUtf8("Ação € “x” Ÿ\r\n"), beyond + "\r\n"}) {
        // The streaming writer is fed through its sink's buffer and must give the same bytes as
        // the reference.
        const QByteArray streamed =
            RenderTextStream([&](TextSink& aSink) { aSink.buffer() += text; });
        EXPECT_EQ(streamed, viaCodec(text)) << text.toStdString();
    }
}

TEST(TextFile, TextBeyondWindows1252IsKeptAsUtf8WithBom) {
    // "Ō" and "ā" have no Windows-1252 byte, so the mark is written, and decoding the result gives
    // back the same lines.
    const QStringList lines = {QString::fromUtf8("Ōsaka ā"), "b"};
    const QByteArray bytes = EncodeTextLines(lines);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeTextLines(bytes), lines);
}

TEST(TextFile, AtomicWriteReplacesOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QString error;
    ASSERT_TRUE(WriteTextLines(path, {"one"}, &error)) << error.toStdString();
    // The second write replaces the first. Only "a.txt" may remain in the folder, so the temporary
    // file was renamed or removed.
    ASSERT_TRUE(WriteTextLines(path, {"two"}, &error));
    EXPECT_EQ(ReadBytes(path), QByteArray("two\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});  // no temporary left

    // A missing parent folder makes the write fail with an error text and create nothing.
    EXPECT_FALSE(WriteTextLines(dir.filePath("missing/a.txt"), {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/a.txt")));

    // The target is a folder: nothing can be written there and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_FALSE(WriteTextLines(dir.filePath("sub"), {"x"}, &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
}

TEST(TextFile, ReadReportsMissingAndUnreadableFiles) {
    QTemporaryDir dir;
    // The output list and error start non-empty to show that a missing file clears both. It
    // returns false with an empty error, which is how callers tell "missing" from "failed".
    QStringList lines{"stale"};
    QString error = "x";
    EXPECT_FALSE(ReadTextLines(dir.filePath("none.txt"), lines, &error));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(error.isEmpty());  // missing is not an error

    WriteBytes(dir.filePath("ok.txt"), "a\r\n");
    EXPECT_TRUE(ReadTextLines(dir.filePath("ok.txt"), lines, &error));
    EXPECT_EQ(lines, QStringList{"a"});
}

TEST(TextFile, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    // A FIFO, a folder, a link to an endless device and a link to a file whose read fails must
    // each be refused with an error text and cleared bytes. None may block or read forever.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));
    ASSERT_TRUE(QFile::link("/proc/self/mem", dir.filePath("mem")));  // read fails, even for root
    for (const char* name : {"fifo", "pasta", "zero", "mem"}) {
        QByteArray bytes("stale");
        QString error;
        EXPECT_FALSE(ReadFileBytes(dir.filePath(name), bytes, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_TRUE(bytes.isEmpty()) << name;
    }
    // A link to a regular file is read through.
    WriteBytes(dir.filePath("ok.txt"), "a\r\n");
    ASSERT_TRUE(QFile::link(dir.filePath("ok.txt"), dir.filePath("link")));
    QByteArray bytes;
    EXPECT_TRUE(ReadFileBytes(dir.filePath("link"), bytes));
    EXPECT_EQ(bytes, "a\r\n");
    // A link that leads nowhere is a missing file.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    QString error = "x";
    EXPECT_FALSE(ReadFileBytes(dir.filePath("dangling"), bytes, &error));
    EXPECT_TRUE(error.isEmpty());
}
