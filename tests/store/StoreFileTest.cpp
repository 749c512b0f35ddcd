// Documents bound to files: naming, load, save, backup and the enciphered form.
#include "Ciphers.h"
#include "Clock.h"
#include "Document.h"
#include "RegisterLimits.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using quillo::IsCipherLine;

using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
// Limits the size of files this process writes, as a full disk would, for its lifetime.
class FileSizeLimit {
  public:
    // The old limit is saved first. SIGXFSZ is ignored so that a write past the limit fails with
    // an error instead of ending the process. Only the soft limit is changed.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FPrevious);
        FPreviousSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FPrevious;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FPrevious);
        signal(SIGXFSZ, FPreviousSignal);
    }

  private:
    rlimit FPrevious{};
    sighandler_t FPreviousSignal;
};

// The path is joined at compile time from the QUILLO_TEST_DATA literal.
const QString kFixture = QStringLiteral(QUILLO_TEST_DATA "/store/windows-coisas.coisa");

// Each test gets a fresh temporary folder and its own log capture, so log counts start at zero.
class StoreFile : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(StoreFile, AWindowsDocumentOpensUnchangedAndSavesToTheSameBytes) {
    const QByteArray original = ReadBytes(kFixture);
    ASSERT_FALSE(original.isEmpty());
    // The fixture is copied, so only the copy is ever written.
    WriteBytes(path("Coisas.coisa"), original);

    // Building the document loads its file at once, so ReadKey works without an explicit Load.
    TIniManager doc(dir.path(), "Coisas", ".coisa");
    EXPECT_EQ(doc.p_Body(), quillo::DecodeTextLines(original));  // the text as loaded
    EXPECT_EQ(doc.p_Desc(), "Coisas");
    EXPECT_EQ(doc.ReadKey("Livros", "Próximo", "None", "", ktInt)->AsInt(), 7);
    EXPECT_DOUBLE_EQ(doc.ReadKey("Livros", "Valor", "Coleção Machado", "", ktFloat)->AsFloat(),
                     12.5);
    EXPECT_EQ(doc.ReadMult("Livros", "Partes", "Coleção Machado"),
              (QStringList{"Capa dura", "", QString::fromUtf8("Sobrecapa – rasgada")}));
    EXPECT_EQ(doc.ReadKey("Ferramentas", "Observação", "Furadeira €", "", ktString)->AsString(),
              QString::fromUtf8("Não emprestar à vizinha"));

    // Saving an unchanged document must give back the original bytes exactly and log nothing.
    ASSERT_TRUE(doc.Save("Coisas"));
    EXPECT_EQ(ReadBytes(path("Coisas.coisa")), original);
    EXPECT_EQ(doc.p_Body(), quillo::DecodeTextLines(original));  // the text as saved
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(StoreFile, FolderWithOrWithoutTrailingSlashNamesTheSameFile) {
    TIniManager a(dir.path(), "Doc", ".iniEx");
    a.WriteKey("S", "k", 1, ktInt, "None");
    ASSERT_TRUE(a.Save("D"));
    // The folder is given with a trailing slash, and the file name must come out the same.
    TIniManager b(dir.path() + "/", "Doc", ".iniEx");
    EXPECT_EQ(b.FileName(), a.FileName());
    EXPECT_EQ(b.ReadKey("S", "k", "None", "", ktInt)->AsInt(), 1);
    // The backup goes next to the document, with ".iniBKP" in place of ".iniEx".
    ASSERT_TRUE(b.Backup("D"));
    EXPECT_TRUE(QFile::exists(path("Doc.iniBKP")));
}

TEST_F(StoreFile, MissingOrEmptyFilesStartEmptyWithoutLogging) {
    TIniManager missing(dir.path(), "Nada", ".iniEx");
    EXPECT_EQ(missing.p_SecCount(), 0);
    // Load returns false both for a missing file and for an empty one, and neither case is logged.
    EXPECT_FALSE(missing.Load());

    WriteBytes(path("Vazio.iniEx"), "");
    TIniManager empty(dir.path(), "Vazio", ".iniEx");
    EXPECT_FALSE(empty.Load());
    EXPECT_EQ(empty.p_SecCount(), 0);
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(StoreFile, UnreadableFileIsLoggedAndTheDocumentStartsEmpty) {
    // With a folder in the file's place the read fails; the failure is logged once and the
    // document starts empty.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Pasta.iniEx"));  // a folder where the file should be
    TIniManager doc(dir.path(), "Pasta", ".iniEx");
    EXPECT_EQ(doc.p_SecCount(), 0);
    EXPECT_EQ(log.count("uManager - Load - Load do Manager : "), 1);
}

TEST_F(StoreFile, BomFilesAreRead) {
    const QByteArray text =
        "<Section Nome=\"S\">\r\n<Key Nome=\"k\" Tipo=\"String\">\r\n  "
        "ação\r\n</key>\r\n</Manager>\r\n";
    WriteBytes(path("U8.iniEx"), "\xEF\xBB\xBF" + QString::fromUtf8(text).toUtf8());
    QByteArray utf16("\xFF\xFE");
    const QString s = QString::fromUtf8(text);
    // The string's UTF-16 units are copied as they sit in memory, behind an FF FE mark.
    utf16.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    WriteBytes(path("U16.iniEx"), utf16);
    for (const char* name : {"U8", "U16"}) {
        TIniManager doc(dir.path(), name, ".iniEx");
        EXPECT_EQ(doc.ReadKey("S", "k", "None", "", ktString)->AsString(),
                  QString::fromUtf8("ação"))
            << name;
    }
}

TEST_F(StoreFile, TextBeyondWindows1252SurvivesASave) {
    TIniManager doc(dir.path(), "Nomes", ".pess");
    // The value holds characters that Windows-1252 cannot hold, so the save must keep them in
    // another encoding.
    doc.WriteKey("Pessoas", "Nome", QString::fromUtf8("Ōno Tōru ✓"), ktString, "P1");
    ASSERT_TRUE(doc.Save("Pessoas"));
    TIniManager back(dir.path(), "Nomes", ".pess");
    EXPECT_EQ(back.ReadKey("Pessoas", "Nome", "P1", "", ktString)->AsString(),
              QString::fromUtf8("Ōno Tōru ✓"));
}

TEST_F(StoreFile, EncipheredDocumentsRoundTrip) {
    TIniManager doc(dir.path(), "Segredo", ".iniEx");
    doc.WriteKey("S", "Senha", QString::fromUtf8("pão & vinho"), ktString, "H");
    doc.WriteMult("S", "M", {"a", "", "b"}, "H");
    doc.set_p_SaveEncrypted(true);
    ASSERT_TRUE(doc.Save("Segredo"));
    // Every line of the file is upper-case hexadecimal ended by CR LF.
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]*\\r\\n)+$")
                    .match(QString::fromLatin1(ReadBytes(doc.FileName())))
                    .hasMatch());
    // No word of the plain header shows through in the file.
    EXPECT_FALSE(ReadBytes(doc.FileName()).contains("Tervia"));
    // The body in memory also holds the enciphered lines, not the plain ones.
    for (const QString& line : doc.p_Body()) EXPECT_TRUE(line.isEmpty() || IsCipherLine(line));

    TIniManager back(dir.path(), "Segredo", ".iniEx");
    EXPECT_EQ(back.ReadKey("S", "Senha", "H", "", ktString)->AsString(),
              QString::fromUtf8("pão & vinho"));
    EXPECT_EQ(back.ReadMult("S", "M", "H"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(back.p_Desc(), "Segredo");
    // Reading an enciphered file does not turn the flag on, so this document would save plain
    // unless the flag is set again.
    EXPECT_FALSE(back.p_SaveEncrypted());
}

TEST_F(StoreFile, DamagedCipherLinesBecomeEmptyAndParsingGoesOn) {
    TIniManager doc(dir.path(), "C", ".iniEx");
    doc.WriteKey("S", "a", 1, ktInt, "None");
    doc.WriteKey("S", "b", 2, ktInt, "None");
    doc.set_p_SaveEncrypted(true);
    ASSERT_TRUE(doc.Save("C"));
    QStringList lines = doc.p_Body();
    // "ZZ" is not hexadecimal, so that line deciphers to empty text.
    lines[3] = "ZZ";  // the key start of "a"
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toLatin1() + "\r\n";
    WriteBytes(doc.FileName(), bytes);
    TIniManager back(dir.path(), "C", ".iniEx");
    // Key "a" loses its start and is not found, while key "b" after it still parses.
    EXPECT_TRUE(back.ReadKey("S", "a", "None", "", ktInt).isDetached());
    EXPECT_EQ(back.ReadKey("S", "b", "None", "", ktInt)->AsInt(), 2);
}

TEST_F(StoreFile, APlainDocumentWithoutBannerIsReadAsPlain) {
    WriteBytes(
        path("Sem.iniEx"),
        "<Manager Quillo Algo Desc=\"X\">\r\n<Section Nome=\"S\">\r\n"
        "<Key Nome=\"k\" Tipo=\"Integer\">\r\n  4\r\n</key>\r\n</Section>\r\n</Manager>\r\n");
    TIniManager doc(dir.path(), "Sem", ".iniEx");
    EXPECT_EQ(doc.ReadKey("S", "k", "None", "", ktInt)->AsInt(), 4);
    // A hexadecimal-looking first line of a plain text is taken as cipher text: every
    // line is deciphered, and the document comes out empty, as the format says.
    WriteBytes(path("Hex.iniEx"), "CAFE\r\n<Section Nome=\"S\">\r\n</Manager>\r\n");
    TIniManager hex(dir.path(), "Hex", ".iniEx");
    // "CAFE" looks like cipher text, so the whole file is deciphered. The plain tag lines are not
    // hexadecimal and become empty, which leaves no sections.
    EXPECT_EQ(hex.p_SecCount(), 0);
}

TEST_F(StoreFile, BackupIsADatedPlainCopy) {
    // A fixed clock makes the date line predictable.
    quillo::ScopedClock clock(QDateTime(QDate(2015, 12, 25), QTime(10, 0)));
    TIniManager doc(dir.path(), "Coisas", ".coisa");
    doc.WriteKey("Livros", "Tipo", QString("Livros"), ktString, "Livro 1");
    doc.set_p_SaveEncrypted(true);
    ASSERT_TRUE(doc.Backup("Coisas"));
    QStringList lines;
    quillo::ReadTextLines(path("Coisas.iniBKP"), lines);
    ASSERT_GE(lines.size(), 3);
    // A backup is plain even with p_SaveEncrypted set. It starts with the day/month/year line,
    // then the default banner, then the Manager tag.
    EXPECT_EQ(lines[0], "25/12/2015");
    EXPECT_EQ(lines[1], TIniManager::DefaultBanner());
    EXPECT_EQ(lines[2], "<Manager Quillo Algo Desc=\"Coisas\">");
    // After a backup the body holds the backup's lines, date line included.
    EXPECT_EQ(doc.p_Body(), lines);
    EXPECT_FALSE(QFile::exists(doc.FileName()));  // a backup never writes the document itself
}

TEST_F(StoreFile, AFailedSaveLogsAndLeavesFileAndTreeAsTheyWere) {
    TIniManager nowhere(dir.filePath("no-such-folder"), "Doc", ".iniEx");
    nowhere.WriteKey("S", "k", 1, ktInt, "None");
    EXPECT_FALSE(nowhere.Save("D"));
    EXPECT_EQ(log.count("uManager - Save - Manager save : "), 1);
    EXPECT_FALSE(QDir(dir.filePath("no-such-folder")).exists());  // Save creates no folders
    // A failed save leaves the tree in memory, so the written value can still be read.
    EXPECT_EQ(nowhere.ReadKey("S", "k", "None", "", ktInt)->AsInt(), 1);

    EXPECT_FALSE(nowhere.Backup("D"));
    EXPECT_EQ(log.count("uManager - Backup - Manager backup : "), 1);

    // Saving over a file replaces it whole or not at all: a half-written temporary never
    // takes the document's name. The write fails part-way as on a full disk (a file size
    // limit stops root too).
    TIniManager doc(dir.path(), "Doc", ".iniEx");
    doc.WriteKey("S", "k", 1, ktInt, "None");
    ASSERT_TRUE(doc.Save("D"));
    const QByteArray before = ReadBytes(doc.FileName());
    doc.WriteKey("S", "k", 2, ktInt, "None");
    doc.WriteKey("S", "grande", QString(200000, u'x'), ktString, "None");
    // `saved` is declared outside the block so the limit is lifted before any file is read back.
    bool saved;
    {
        // The limit is 100000 bytes, below the 200000-character value, so the write fails
        // part-way.
        FileSizeLimit limit(100000);
        saved = doc.Save("D");
    }
    EXPECT_FALSE(saved);
    // The document file keeps its old bytes, and the body still holds that text on disk.
    EXPECT_EQ(ReadBytes(doc.FileName()), before);
    EXPECT_EQ(log.count("uManager - Save - Manager save : "), 2);
    EXPECT_EQ(doc.ReadKey("S", "k", "None", "", ktInt)->AsInt(), 2);
    EXPECT_EQ(doc.p_Body(), quillo::DecodeTextLines(before));  // still the text on disk
    // No temporary file is left behind, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Doc.iniEx"});
    ASSERT_TRUE(doc.Save("D"));
    // Once the limit is lifted, the same tree saves in full.
    EXPECT_GT(ReadBytes(doc.FileName()).size(), 200000);
}

TEST_F(StoreFile, TheBodyAfterASaveIsWhatWasWritten) {
    TIniManager doc(dir.path(), "Doc", ".iniEx");
    doc.WriteKey("S", "k", 1, ktInt, "None");
    ASSERT_TRUE(doc.Save("D"));
    doc.WriteKey("S", "k", 2, ktInt, "None");
    doc.WriteKey("S", "novo", QString("x"), ktString, "H");
    // Writing keys does not touch p_Body: it still matches the file from the last save, with the
    // old value 1 indented six spaces.
    EXPECT_EQ(doc.p_Body(), quillo::DecodeTextLines(ReadBytes(doc.FileName())));
    EXPECT_TRUE(doc.p_Body().contains("      1"));
    // Text beyond Windows-1252 is written as UTF-8 and kept as such.
    doc.WriteKey("S", "k", QString::fromUtf8("Ōsaka"), ktString, "H");
    ASSERT_TRUE(doc.Save("D"));
    doc.WriteKey("S", "k", QString("depois"), ktString, "H");
    // After the UTF-8 save, the body keeps "Ōsaka" and still matches the file.
    EXPECT_TRUE(doc.p_Body().contains(QString::fromUtf8("      Ōsaka")));
    EXPECT_EQ(doc.p_Body(), quillo::DecodeTextLines(ReadBytes(doc.FileName())));
}

// Written in the background, and with the sections' kept texts joined by the writer, a
// document writes the same bytes and keeps the same body as one saved in place.
TEST_F(StoreFile, EveryWayOfSavingWritesTheSameBytesAndBody) {
    // Each step is applied to all three documents, and each is saved. The bytes of the second and
    // third are compared with the in-place document's bytes.
    const struct {
        const char* name;
        bool background, kept;
    } modes[] = {{"in place", false, false},
                 {"in the background", true, false},
                 {"kept sections, in the background", true, true}};
    // The steps fill 50 sections, change one, delete one, put in text beyond Windows-1252, and
    // then take it back out.
    const std::function<void(TIniManager&)> steps[] = {
        [](TIniManager& d) {
            for (int i = 0; i < 50; ++i) {
                d.WriteKey(QStringLiteral("S%1").arg(i), "k", i, ktInt, "None");
                d.WriteMult(QStringLiteral("S%1").arg(i), "m", {"a", QString::fromUtf8("ção")},
                            "H");
            }
        },
        [](TIniManager& d) { d.WriteKey("S7", "k", 70, ktInt, "None"); },
        [](TIniManager& d) { d.DelSection("S8"); },
        // Beyond Windows-1252: the whole document goes as UTF-8.
        [](TIniManager& d) { d.WriteKey("S9", "k", QString::fromUtf8("Ōsaka"), ktString, "H"); },
        [](TIniManager& d) { d.WriteKey("S9", "k", QString("de volta"), ktString, "H"); },
    };
    std::vector<std::unique_ptr<TIniManager>> docs;
    for (const auto& m : modes) {
        docs.push_back(std::make_unique<TIniManager>(dir.path(), m.name, ".iniEx"));
        docs.back()->set_p_WriteInBackground(m.background);
        docs.back()->set_p_KeepRenderedSections(m.kept);
    }
    for (size_t step = 0; step < std::size(steps); ++step) {
        QByteArray first;
        for (size_t m = 0; m < docs.size(); ++m) {
            steps[step](*docs[m]);
            ASSERT_TRUE(docs[m]->Save("D"));
            QByteArray bytes;
            ASSERT_TRUE(quillo::ReadFileBytes(docs[m]->FileName(), bytes));
            EXPECT_EQ(docs[m]->p_Body(), quillo::DecodeTextLines(bytes)) << modes[m].name;
            if (m == 0)
                first = bytes;
            else
                EXPECT_EQ(bytes, first) << modes[m].name << ", step " << step;
        }
        // Only step 3 writes a UTF-8 BOM. Step 4 returns the text to Windows-1252 and the BOM goes
        // away again.
        EXPECT_EQ(first.startsWith("\xEF\xBB\xBF"), step == 3);
    }
    // Read back, each is the same document again.
    for (size_t m = 1; m < docs.size(); ++m) {
        // Each document is destroyed before its file is read afresh.
        docs[m].reset();
        TIniManager reread(dir.path(), modes[m].name, ".iniEx");
        // The reread document renders its body with the same argument used for the saves, so the
        // bodies can be compared with the in-place one.
        reread.GetBody("D");
        EXPECT_EQ(reread.p_Body(), docs[0]->p_Body()) << modes[m].name;
    }
}

TEST_F(StoreFile, LineEndsAndByteOrderMarksOfOtherPrograms) {
    const QStringList text = quillo::DecodeTextLines(ReadBytes(kFixture));
    // Built from lines, the reference never touches a file.
    TIniManager reference(dir.path(), text, "Ref", ".coisa");
    reference.GetBody("R");
    QByteArray crcrlf = quillo::EncodeTextLines(text);
    // Every CR LF becomes CR CR LF.
    crcrlf.replace("\r\n", "\r\r\n");
    // UTF-32 text in either byte order, each behind its own byte order mark.
    auto utf32 = [&](bool little) {
        QStringEncoder e(little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE);
        return (little ? QByteArray("\xFF\xFE\0\0", 4) : QByteArray("\0\0\xFE\xFF", 4)) +
               e.encode(text.join("\r\n") + "\r\n");
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"CR CR LF", crcrlf}, {"UTF-32LE", utf32(true)}, {"UTF-32BE", utf32(false)}};
    for (const auto& c : cases) {
        WriteBytes(path("Outro.coisa"), c.bytes);
        TIniManager doc(dir.path(), "Outro", ".coisa");
        EXPECT_EQ(doc.ReadKey("Livros", "Próximo", "None", "", ktInt)->AsInt(), 7) << c.what;
        doc.GetBody("R");
        EXPECT_EQ(doc.p_Body(), reference.p_Body()) << c.what;
    }
    // None of these foreign forms produces a log line.
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(StoreFile, WhatIsNotARegularFileIsNotReadAndSaysWhy) {
    // The targets cover a fifo, a folder, links to a fifo, to /dev/zero and to /proc/self/mem, a
    // loop of two links, and a 3 MB file under a 2 MB limit.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Pasta.coisa"));
    ASSERT_TRUE(QFile::link(path("fifo"), path("Fifo.coisa")));
    ASSERT_TRUE(QFile::link("/dev/zero", path("Zero.coisa")));
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("Mem.coisa")));
    ASSERT_TRUE(QFile::link(path("Laco2.coisa"), path("Laco.coisa")));
    ASSERT_TRUE(QFile::link(path("Laco.coisa"), path("Laco2.coisa")));
    WriteBytes(path("Grande.coisa"), QByteArray(3 * 1024 * 1024, 'x'));
    quillo::SetRegisterSizeLimit(2 * 1024 * 1024);
    // The watch collects load failures for as long as it lives.
    TIniManager::LoadFailureWatch watch;
    for (const char* name : {"Pasta", "Fifo", "Zero", "Mem", "Laco", "Grande"}) {
        TIniManager doc(dir.path(), name, ".coisa");
        EXPECT_EQ(doc.p_SecCount(), 0) << name;
        // Each failure is logged once, starting with the file's path.
        EXPECT_EQ(log.count(path(QString(name) + ".coisa") + ": "), 1) << name;
    }
    // The message gives the size and the limit in MB and says where the limit is set.
    EXPECT_EQ(log.count(path("Grande.coisa") + ": tem 3 MB, acima do limite de 2 MB (o limite está "
                                               "em Registros.ini, [Registros] TamanhoMaximoMB)"),
              1);
    quillo::SetRegisterSizeLimit(4 * 1024 * 1024);
    // Under a 4 MB limit the file is read; its bytes hold no sections, and no new line is logged.
    EXPECT_EQ(TIniManager(dir.path(), "Grande", ".coisa").p_SecCount(), 0);
    EXPECT_EQ(log.count(path("Grande.coisa") + ": "), 1);  // read this time: no new failure
    quillo::SetRegisterSizeLimit(0);                       // back to the default
    // All six failures are counted, and the read at 4 MB adds none.
    EXPECT_EQ(watch.failures().size(), 6);
    {
        // A missing file is an empty document, not a failure; watches nest.
        TIniManager::LoadFailureWatch inner;
        TIniManager missing(dir.path(), "Nada", ".coisa");
        EXPECT_TRUE(inner.failures().isEmpty());
    }
    EXPECT_EQ(watch.failures().size(), 6);
}

// A register that could not be read at start would otherwise come up empty and its first
// save would put an empty document where the user's records are.
TEST_F(StoreFile, ADocumentThatCouldNotBeReadIsNeverSavedOver) {
    // A link to /proc/self/mem and a fifo, neither of which could be read when the document was
    // opened.
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("Mem.coisa")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("Fifo.coisa")).constData(), 0600), 0);
    for (const char* name : {"Mem", "Fifo"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString(name) + ".coisa");
        const QFileInfo before(file);
        TIniManager doc(dir.path(), name, ".coisa");
        doc.WriteKey("Livros", "Próximo", 8, ktInt, "None");
        LogCapture own;
        // The save is refused and logged once, and the link and the fifo are left as they were.
        EXPECT_FALSE(doc.Save("Coisas"));
        EXPECT_EQ(own.count(file + ": não foi lido ao abrir"), 1);
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
    // Read again once it can be, the document is saved as usual.
    ASSERT_TRUE(QFile::remove(path("Mem.coisa")));
    // The link is replaced by a real file, so the document loads and then saves normally.
    WriteBytes(path("Mem.coisa"), ReadBytes(kFixture));
    TIniManager doc(dir.path(), "Mem", ".coisa");
    ASSERT_TRUE(doc.Load());
    EXPECT_TRUE(doc.Save("Coisas"));
}

TEST_F(StoreFile, UndecodableBytesAreLoggedOncePerDocument) {
    QStringList text = quillo::DecodeTextLines(ReadBytes(kFixture));
    const QByteArray utf8 = "\xEF\xBB\xBF" + text.join("\r\n").toUtf8() + "\r\n";
    QByteArray damaged = utf8;
    // Windows-1252 bytes behind a UTF-8 mark, on line 7 and again further down.
    damaged.replace(QString::fromUtf8("Coleção").toUtf8(), "Cole\xE7\xE3o");
    ASSERT_NE(damaged, utf8);
    // A 1 MB slice reads the file whole, while 5 bytes cuts through the damaged sequences.
    for (qsizetype slice : {qsizetype(1) << 20, qsizetype(5)}) {
        SCOPED_TRACE(slice);
        TIniManager::SetReadSliceBytes(slice);
        WriteBytes(path("Ruim.coisa"), damaged);
        LogCapture own;
        TIniManager doc(dir.path(), "Ruim", ".coisa");
        EXPECT_EQ(own.count(path("Ruim.coisa") + ", linha 7: bytes que não formam texto"), 1);
        EXPECT_EQ(own.count("bytes que não formam texto"), 1);
        // Loading goes on.
        EXPECT_EQ(doc.ReadKey("Livros", "Próximo", "None", "", ktInt)->AsInt(), 7);
    }
    // The slice size is shared by every document, so the 1 MB value is put back.
    TIniManager::SetReadSliceBytes(1 << 20);
    // Clean files say nothing.
    WriteBytes(path("Bom.coisa"), utf8);
    TIniManager good(dir.path(), "Bom", ".coisa");
    // The clean file adds no such line to the fixture's log.
    EXPECT_EQ(log.count("bytes que não formam texto"), 0);
}

TEST_F(StoreFile, ALargeFileReadInSlicesGivesTheSameTreeAsItsLines) {
    // Several megabytes, so that the file is parsed a slice at a time: keys and long
    // multi-line values (one longer than a slice, one holding tag-like text) straddle the
    // slice ends.
    QStringList text{TIniManager::DefaultBanner(), "<Manager Quillo Algo Desc=\"Grande\">"};
    // The 200-character filler, over 3 sections of 4000 headers each, pushes the file past several
    // megabytes.
    const QString filler = QString(200, u'x');
    for (int s = 0; s < 3; ++s) {
        text << QString("<Section Nome=\"Tipo %1\">").arg(s);
        for (int h = 0; h < 4000; ++h) {
            text << QString("  <Header Nome=\"Coisa %1\">").arg(h)
                 << "    <Key Nome=\"Nome\" Tipo=\"String\">"
                 << QString("      Coisa número %1 %2").arg(h).arg(filler) << "    </key>"
                 << "    <Key Nome=\"Valor\" Tipo=\"Float\">" << QString("      %1,5").arg(h)
                 << "    </key>"
                 << "    <Key Nome=\"Partes\" Tipo=\"Mult\">"
                 << "capa"
                 << ""
                 << "manual"
                 << "    </key>";
            // Only header 100 of section 1 gets the 6000-line key, which ends with a line that
            // looks like a Header tag.
            if (s == 1 && h == 100) {
                text << "    <Key Nome=\"Enorme\" Tipo=\"Mult\">";
                for (int k = 0; k < 6000; ++k) text << QString("linha %1 %2").arg(k).arg(filler);
                text << "<Header Nome=\"dentro\">"
                     << "    </key>";
            }
            text << "  </Header>";
        }
        text << "</Section>";
    }
    text << "</Manager>";
    // `conta` is the index of the first "2999,5" line, in section 0.
    const qsizetype conta = text.indexOf("      2999,5");
    // With a dot instead of a comma, the float reading fails.
    text[conta] = "      2999.5";  // damaged, far beyond the first slice

    const QByteArray bytes = quillo::EncodeTextLines(text);
    WriteBytes(path("Grande.coisa"), bytes);
    ASSERT_GT(bytes.size(), 4 << 20);

    TIniManager fromFile(dir.path(), "Grande", ".coisa");
    // The document built from the lines is the reference that the slice-read document must match.
    TIniManager fromLines(dir.path(), text, "Grande", ".coisa");
    fromFile.GetBody("G");
    fromLines.GetBody("G");
    EXPECT_EQ(fromFile.p_Body(), fromLines.p_Body());
    // The 6000 filler lines plus the tag-like line make 6001 values.
    EXPECT_EQ(fromFile.ReadMult("Tipo 1", "Enorme", "Coisa 100").size(), 6000 + 1);
    EXPECT_TRUE(fromFile.p_Section()->GetHeader("dentro"));
    // Both documents parse the same damaged value, so two lines are logged. The number is
    // one-based, so index `conta` is reported as `conta + 1`.
    EXPECT_EQ(
        log.count(QString("linha %1, chave \"Valor\" (Float): valor \"2999.5\"").arg(conta + 1)),
        2);
}

TEST_F(StoreFile, EverySliceSizeReadsTheSameTree) {
    // Tiny slices end inside lines, inside CR LF pairs, inside multi-byte characters and
    // right after key lines; the tree must not notice.
    QStringList text = quillo::DecodeTextLines(ReadBytes(kFixture));
    // The inserted multi-line key holds a Header-like line, so slice ends can fall near
    // tag-looking text.
    text.insert(5, "    <Key Nome=\"Quebra\" Tipo=\"Mult\">");
    text.insert(6, "linha com <Header Nome=\"falso\"> dentro");
    text.insert(7, "    </key>");
    const QByteArray ansi = quillo::EncodeTextLines(text);
    const QByteArray utf8 = "\xEF\xBB\xBF" + text.join("\r\n").toUtf8() + "\r\n";
    QByteArray crcrlf = ansi;
    crcrlf.replace("\r\n", "\r\r\n");
    TIniManager reference(dir.path(), text, "Ref", ".coisa");
    reference.GetBody("R");
    // The same text is tried as Windows-1252, as UTF-8 with a BOM, and with CR CR LF line ends.
    for (const QByteArray& bytes : {ansi, utf8, crcrlf}) {
        WriteBytes(path("Fatias.coisa"), bytes);
        for (qsizetype slice : {1, 2, 3, 5, 7, 16, 61, 200}) {
            SCOPED_TRACE(slice);
            TIniManager::SetReadSliceBytes(slice);
            TIniManager doc(dir.path(), "Fatias", ".coisa");
            doc.GetBody("R");
            EXPECT_EQ(doc.p_Body(), reference.p_Body());
        }
    }
    // Damaged UTF-8 (Windows-1252 bytes behind a UTF-8 BOM) reads the same in slices as
    // whole, even where a slice would cut a damaged sequence.
    QByteArray damaged = utf8;
    damaged.replace(QString::fromUtf8("Coleção").toUtf8(), "Cole\xE7\xE3o");
    WriteBytes(path("Fatias.coisa"), damaged);
    // The whole read at the 1 MB slice is the reference for the damaged file.
    TIniManager::SetReadSliceBytes(1 << 20);
    TIniManager whole(dir.path(), "Fatias", ".coisa");
    whole.GetBody("R");
    for (qsizetype slice : {1, 2, 3, 5, 7, 16, 61, 200}) {
        SCOPED_TRACE(slice);
        TIniManager::SetReadSliceBytes(slice);
        TIniManager doc(dir.path(), "Fatias", ".coisa");
        doc.GetBody("R");
        EXPECT_EQ(doc.p_Body(), whole.p_Body());
    }
    // The slice size is put back for the tests that follow.
    TIniManager::SetReadSliceBytes(1 << 20);
}

TEST(RegisterLimit, TheSettingIsReadAndABadValueIsNamedAndKeepsTheDefault) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Registros.ini");
    constexpr qint64 kMB = 1024 * 1024;
    const struct {
        const char* value;  // null: no file
        bool ok;
        qint64 limitMB;
    } cases[] = {{nullptr, true, 256},  {"512", true, 512}, {" 64 ", true, 64},
                 {"muito", false, 256}, {"0", false, 256},  {"-5", false, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(sem arquivo)");
        // The previous case's file is removed so that it cannot carry over.
        QFile::remove(ini);
        if (c.value)
            QSettings(ini, QSettings::IniFormat).setValue("Registros/TamanhoMaximoMB", c.value);
        QString error;
        EXPECT_EQ(quillo::LoadRegisterSettings(ini, &error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(error.contains("TamanhoMaximoMB")) << error.toStdString();
        }
        // The limit is kept in bytes: the value in MB times 1024 * 1024.
        EXPECT_EQ(quillo::RegisterSizeLimit(), c.limitMB * kMB);
    }
    // Zero puts back the default for the tests that follow.
    quillo::SetRegisterSizeLimit(0);
}
