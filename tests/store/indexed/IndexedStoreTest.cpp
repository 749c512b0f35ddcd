// The indexed document: its file, typed keys, headers and the working list's layout.
#include "IndexedManager.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using namespace quillo::inx;
using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::ScopedLocale;
using quillo::test::WriteBytes;

namespace {

// The lines a new document's script starts with: the first test expects them ahead of the written
// section, and after a reload their section is listed first.
const QStringList kNotice = {
    "<Section=Tervia.Advertise>",
    "<Mult=PT-BR>",
    "   Não edite este arquivo diretamente, salvo se você seguir o padrão de",
    "armazenamento. Entenda, este arquivo armazena informações sobre objetos.",
    "   É um script criado pela Tervia para utilização interna.",
    "   A edição direta neste documento é de inteira responsabilidade do usuário.",
    "   Não nos responsabilizamos por perda de informação decorrente desta ação.",
    ".",
    ".",
    "Obrigado!",
    "</Mult>",
    "</Section>"};

// Each test gets its own temporary folder, a log capture and the Brazilian Portuguese default
// locale, all undone when the test ends; the locale is why a real value is saved with a comma, as
// R|2,5.
class Indexed : public ::testing::Test {
  protected:
    // Logins.inx is the default name, so path, fileLines and open without arguments all work on
    // the same file.
    QString path(const QString& name = "Logins.inx") const { return dir.filePath(name); }
    // The saved bytes go through the program's own decoder, so the tests compare text lines and
    // not CR LF bytes.
    QStringList fileLines(const QString& name = "Logins.inx") const {
        return quillo::DecodeTextLines(ReadBytes(path(name)));
    }
    // Each call builds a fresh manager that loads the file; tests that keep iSaveOnFree on rely on
    // the pointer's release to save.
    std::unique_ptr<TManager> open(const QString& name = "Logins.inx") {
        return std::make_unique<TManager>(path(name));
    }
    QTemporaryDir dir;
    LogCapture log;
    ScopedLocale locale{QLocale(QLocale::Portuguese, QLocale::Brazil)};
};

}  // namespace

// The inner block ends the manager before the file is checked; turning iSaveOnFree off after the
// explicit Save leaves that Save as the only write.
TEST_F(Indexed, ANewDocumentSavesTheNoticeItsSectionAndTheBannerAndReloadsToTheSameBytes) {
    {
        TManager doc(path());
        // A missing file still counts as loaded, not as being created.
        EXPECT_TRUE(doc.Status().Has(stFileLoaded));
        EXPECT_FALSE(doc.Status().Has(stCreating));
        // With ipEnd and a header name, the key goes under <Header=ana> inside <Section=Logins>
        // and is written as S|value.
        EXPECT_TRUE(doc.WriteStr("Logins", "Email", "ana@exemplo.com.br", ipEnd, "ana"));
        EXPECT_TRUE(doc.Save(path()));
        EXPECT_TRUE(doc.Status().Has(stFileSaved));
        doc.set_iSaveOnFree(false);
    }
    QStringList expected = kNotice;
    expected << "<Section=Logins>"
             << "<Header=ana>"
             << "<Key=Email>"
             << "S|ana@exemplo.com.br"
             << "</Key>"
             << "</Header>"
             << "</Section>" << kBanner;
    EXPECT_EQ(fileLines(), expected);
    const QByteArray bytes = ReadBytes(path());
    // The ã of the notice is stored as a single byte.
    EXPECT_TRUE(bytes.contains("N\xE3o edite"));  // Windows-1252
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Every line, the last one included, ends in CR LF and no LF stands alone, so both counts
    // equal the number of lines.
    EXPECT_EQ(bytes.count("\r\n"), expected.size());
    EXPECT_EQ(bytes.count('\n'), expected.size());

    {
        // Loading and releasing with no edit must rewrite the very same bytes, which the
        // comparison after the block checks.
        TManager again(path());  // saves on release
        EXPECT_EQ(again.GetSections(), QStringList({"Tervia.Advertise", "Logins"}));
    }
    EXPECT_EQ(ReadBytes(path()), bytes);
}

TEST_F(Indexed, ReadingAMissingKeyCreatesItWithTheDefault) {
    {
        auto doc = open();
        // The missing key is added with the default under the named header, so the header is
        // listed and the release saves the key.
        EXPECT_EQ(doc->ReadStr("Logins", "Nome", "x", "ana"), "x");
        EXPECT_EQ(doc->GetHeaders("Logins"), QStringList({"ana"}));
        EXPECT_FALSE(doc->Status().Has(stNoKeys));
    }
    // Joining the decoded lines with LF lets one contains check that the four lines follow each
    // other.
    EXPECT_TRUE(fileLines().join('\n').contains("<Header=ana>\n<Key=Nome>\nS|x\n</Key>"));
}

TEST_F(Indexed, ReadingAnExistingKeyGivesItsValueAndChangesNothing) {
    {
        auto doc = open();
        // Only the Integer key goes under a header; the Boolean and Real keys sit directly in
        // section S.
        doc->WriteInt("S", "Idade", 41, ipEnd, "ana");
        doc->WriteBool("S", "Ativo", true);
        doc->WriteReal("S", "Saldo", 2.5);
    }
    const QByteArray before = ReadBytes(path());
    {
        auto doc = open();
        EXPECT_EQ(doc->ReadInt("S", "Idade", 7, "ana"), 41);
        // ReadStr on an Integer key gives its text, 41, and not the default.
        EXPECT_EQ(doc->ReadStr("S", "Idade", "z", "ana"), "41");
        EXPECT_TRUE(doc->ReadBool("S", "Ativo", false));
        EXPECT_DOUBLE_EQ(doc->ReadReal("S", "Saldo", 0), 2.5);
        EXPECT_DOUBLE_EQ(doc->ReadReal("s", "SALDO", 0), 2.5);  // ASCII case folded
    }
    // Reads of keys that exist leave the file byte for byte as it was, even though the release
    // saves.
    EXPECT_EQ(ReadBytes(path()), before);
    EXPECT_TRUE(fileLines().contains("R|2,5"));  // the locale's decimal separator
}

TEST_F(Indexed, AWriteReplacesTheValueAndALaterReadSeesIt) {
    auto doc = open();
    doc->set_iSaveOnFree(false);
    EXPECT_TRUE(doc->WriteStr("S", "k", "um"));
    // Key names fold case, so K replaces the value of k.
    EXPECT_TRUE(doc->WriteStr("S", "K", "dois"));
    EXPECT_EQ(doc->ReadStr("S", "k", "?"), "dois");
    EXPECT_TRUE(doc->WriteInt("S", "k", 3));  // takes the type written
    EXPECT_EQ(doc->ReadInt("S", "k", 0), 3);
    // p_Common holds the keys outside any header; a count of 1 shows that neither K nor the
    // Integer write added a second key.
    EXPECT_EQ(doc->MySections()->FindSection("S")->p_Common().p_CountKeys(), 1);
}

// Values and names used to be cut at "=" or "|" when written.
TEST_F(Indexed, ValuesAndNamesWithEqualsAndBarsSurviveSaveAndLoad) {
    {
        auto doc = open();
        // An = or | inside a section, header or key name, or inside a value, must come back whole
        // after the save and reload.
        doc->WriteStr("S", "a=b", "x=y|z|w", ipEnd, "h=1");
        doc->WriteStr("S=2", "k", "|", ipEnd);
    }
    auto doc = open();
    doc->set_iSaveOnFree(false);
    EXPECT_EQ(doc->ReadStr("S", "a=b", "?", "h=1"), "x=y|z|w");
    // A value made of a single | reads back as |.
    EXPECT_EQ(doc->ReadStr("S=2", "k", "?"), "|");
    EXPECT_EQ(doc->GetHeaders("S"), QStringList({"h=1"}));
}

// A line break would end the value's line: the next line would be read as an element.
TEST_F(Indexed, AValueOrNameThatTheScriptCannotCarryIsRefused) {
    auto doc = open();
    doc->set_iSaveOnFree(false);
    doc->WriteStr("S", "k", "antes");
    // A CR LF inside the value is refused and the earlier value stays.
    EXPECT_FALSE(doc->WriteStr("S", "k", "a\r\n</Section>"));
    // A key name holding <Section is refused as well.
    EXPECT_FALSE(doc->WriteStr("S", "x<Section", "v"));
    EXPECT_FALSE(doc->WriteStr("S", "k", "v", ipEnd, "h\nx"));
    EXPECT_EQ(doc->ReadStr("S", "k", "?"), "antes");
    // A refused write to a new section creates neither the section nor its header.
    EXPECT_FALSE(doc->WriteStr("Nova", "k\r", "v"));
    EXPECT_EQ(doc->GetHeaders("S"), QStringList());
    EXPECT_EQ(doc->GetSections(), QStringList({"S"}));  // nothing made for a refused write
    EXPECT_EQ(log.count("não foi gravada"), 3);
}

TEST_F(Indexed, ARemovedHeaderIsListedButNotSaved) {
    {
        auto doc = open();
        doc->WriteStr("Logins", "k", "1", ipEnd, "ana");
        doc->WriteStr("Logins", "k", "2", ipEnd, "bia");
        // Header lookup folds case, so ANA finds ana; a header that does not exist gives false.
        EXPECT_TRUE(doc->RemoveHeader("Logins", "ANA"));
        EXPECT_FALSE(doc->RemoveHeader("Logins", "caio"));
        EXPECT_EQ(doc->GetHeaders("Logins"), QStringList({"ana", "bia"}));
        // Removal only marks the header with stRemoved: it stays listed and readable until the
        // save leaves it out.
        EXPECT_EQ(doc->MySections()->FindSection("Logins")->FindHeader("ana")->p_Status(),
                  TStatusSet{stRemoved});
        EXPECT_EQ(doc->ReadStr("Logins", "k", "?", "ana"), "1");  // still answers
    }
    EXPECT_FALSE(fileLines().contains("<Header=ana>"));
    EXPECT_TRUE(fileLines().contains("<Header=bia>"));
}

TEST_F(Indexed, GetHeadersComparesTheSectionNameExactly) {
    auto doc = open();
    doc->set_iSaveOnFree(false);
    doc->WriteStr("Logins", "k", "1", ipEnd, "ana");
    EXPECT_EQ(doc->GetHeaders("Logins"), QStringList({"ana"}));
    // Unlike key and header names, the section name given to GetHeaders must match in case.
    EXPECT_EQ(doc->GetHeaders("LOGINS"), QStringList());
}

TEST_F(Indexed, ADocumentWithoutSectionsIsNotSavedAndTheFileStays) {
    WriteBytes(path(), "antes\r\n");
    {
        TManager doc(path());
        // Clear leaves no sections, so Save refuses and the single line already in the file stays.
        doc.Clear();
        EXPECT_TRUE(doc.Status().Has(stCleaned));
        EXPECT_TRUE(doc.Status().Has(stNoSections));
        EXPECT_FALSE(doc.Save(path()));
        EXPECT_TRUE(doc.Status().Has(stFileSaveFail));
    }
    EXPECT_EQ(ReadBytes(path()), "antes\r\n");
    // A missing file is an empty document, and releasing it writes nothing.
    { TManager nothing(path("Nada.inx")); }
    EXPECT_FALSE(QFile::exists(path("Nada.inx")));
}

TEST_F(Indexed, AnUnknownTypeLetterGivesAKeyOfTypeNoneWhoseLineIsKeptAsItWas) {
    WriteBytes(path(), "<Section=S>\r\n<Key=k>\r\nX|abc\r\n</Key>\r\n</Section>\r\n");
    {
        auto doc = open();
        // The header name None reaches a key that sits directly in the section.
        const TKeyIndex* key = doc->FindKey("S", "None", "k");
        ASSERT_TRUE(key);
        EXPECT_EQ(key->p_KeyType(), kNone);
        // A kNone key reads as the text None and not as the default ?.
        EXPECT_EQ(doc->ReadStr("S", "k", "?"), "None");
    }
    // The line with the unknown letter is saved back unchanged.
    EXPECT_TRUE(fileLines().contains("X|abc"));
}

TEST_F(Indexed, TheWorkingListIsLaidOutAroundTheElementsPoints) {
    auto doc = open();
    doc->set_iSaveOnFree(false);
    doc->WriteStr("A", "k1", "1");
    // ipBegin puts k0 before k1, and the later ipBegin write puts the new header H1 before H2.
    doc->WriteStr("A", "k0", "0", ipBegin);
    doc->WriteStr("A", "hk", "h", ipEnd, "H2");
    doc->WriteStr("A", "hk", "g", ipBegin, "H1");  // a new header at the beginning
    doc->WriteMult({"m1", "m2"}, "M", "A");
    doc->WriteComment({"c"}, "C", "A");
    doc->WriteStr("B", "k", "b");
    // Keys outside headers are name=type|value lines; <--K ends the keys of a section or header,
    // <--H stands before a section's headers, and <--/name closes a header or section. The comment
    // block comes first and the mult block after <--K. B, with no headers, still gets both marks.
    const QStringList expected = {
        "<Section=A>", "<Comment=C>", "c",     "</Comment>",  "k0=S|0",      "k1=S|1",
        "<--K ",       "<Mult=M>",    "m1",    "m2",          "</Mult>",     "<--H ",
        "<Header=H1>", "hk=S|g",      "<--K ", "<--/H1",      "<Header=H2>", "hk=S|h",
        "<--K ",       "<--/H2",      "<--/A", "<Section=B>", "k=S|b",       "<--K ",
        "<--H ",       "<--/B",       kBanner};
    EXPECT_EQ(doc->Lines(), expected);
    // For this layout CheckWorkingList is expected to report nothing.
    EXPECT_EQ(doc->CheckWorkingList(), QString());
    // The saved script follows creation order, whatever the working list's order.
    const QStringList script = doc->Script();
    EXPECT_EQ(script.mid(script.indexOf("<Section=A>"), 4),
              QStringList({"<Section=A>", "<Comment=C>", "c", "</Comment>"}));
    // k1 was created first, so its key comes first in the script even though the working list puts
    // k0 first.
    EXPECT_LT(script.indexOf("<Key=k1>"), script.indexOf("<Key=k0>"));
    EXPECT_LT(script.indexOf("<Header=H2>"), script.indexOf("<Header=H1>"));
}

TEST_F(Indexed, LoadingAnotherFileSavesTheCurrentOneFirst) {
    TManager doc(path("A.inx"));
    doc.WriteStr("S", "k", "a");
    // A.inx is saved before B.inx is loaded; B.inx does not exist, so the document starts with no
    // sections, and iSaveOnFree is then turned off so that nothing is written for it.
    EXPECT_TRUE(doc.Load(path("B.inx")));
    EXPECT_EQ(doc.FileName(), path("B.inx"));
    EXPECT_TRUE(fileLines("A.inx").contains("S|a"));
    EXPECT_TRUE(doc.GetSections().isEmpty());
    doc.set_iSaveOnFree(false);
}

TEST_F(Indexed, LoadAndSaveReportTheirProgress) {
    {
        auto doc = open();
        doc->WriteStr("S", "k", "v");
    }
    QStringList seen;
    TManager doc(path(), false);
    doc.set_OnProgress([&](int, int, const QString& id) { seen << id; });
    // The callback keeps only the id texts; the load is expected to report its start, a first step
    // and a wait message.
    doc.Load("Self");
    EXPECT_TRUE(seen.contains("INI"));
    EXPECT_TRUE(seen.contains("-> 0"));
    EXPECT_TRUE(seen.contains("Wait, Please!"));
    seen.clear();
    // Saving reports one id per section in section order, the notice's section first.
    doc.Save();
    EXPECT_EQ(seen, QStringList({"Seção --> Tervia.Advertise", "Seção --> S"}));
}

// A file that exists but cannot be read must not be replaced by what little was read.
TEST_F(Indexed, AFileThatCouldNotBeReadIsNeverSavedOver) {
    // A FIFO exists but is not a regular file, so loading it fails and the manager is marked with
    // both load and creation failures.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("Fifo.inx")).constData(), 0600), 0);
    {
        TManager doc(path("Fifo.inx"));
        EXPECT_TRUE(doc.Status().Has(stFileLoadFail));
        EXPECT_TRUE(doc.Status().Has(stCreationFail));
        doc.WriteStr("S", "k", "v");
        // Save refuses, the release writes nothing either, and at least two log lines say so.
        EXPECT_FALSE(doc.Save());
    }
    // The FIFO is still a FIFO afterwards and has not been replaced by a file.
    EXPECT_FALSE(QFileInfo(path("Fifo.inx")).isFile());
    EXPECT_GE(log.count("não será substituído"), 2);
}

TEST_F(Indexed, AConversionThatFailsOnReadGivesTheDefault) {
    auto doc = open();
    doc->set_iSaveOnFree(false);
    doc->WriteStr("S", "k", "abc");
    // abc is no integer, so ReadInt gives the default 9 and logs the failed conversion once; the
    // string 12 converts to 12.
    EXPECT_EQ(doc->ReadInt("S", "k", 9), 9);
    EXPECT_EQ(log.count("não converte para kInt"), 1);
    doc->WriteStr("S", "n", "12");
    EXPECT_EQ(doc->ReadInt("S", "n", 9), 12);
}

// Building keys, headers and mults at the beginning of their elements, the way the working
// list is hardest on positions, grows about linearly: eight times the elements may not take
// anywhere near the sixty-four times a position search per operation would.
TEST_F(Indexed, BuildingGrowsLinearlyNotQuadratically) {
    auto build = [](int n) {
        TManager doc(QString(), false);
        doc.set_iSaveOnFree(false);
        for (int i = 0; i < n; ++i) {
            // With n = 2000, keys are spread over 200 headers named 0 to 199, so each ipBegin
            // write lands in front of keys already in that header.
            const QString h = QString::number(i % (n / 10));
            doc.WriteStr("S", QString::number(i), "v", ipBegin, h);
            if (i % 10 == 0) doc.WriteMult({"a", "b"}, "M" + QString::number(i), "S", "None");
        }
        // The last step reads a missing key, which adds the new header novo at the beginning.
        doc.ReadStr("S", "k", "d", "novo", ipBegin);
        return doc.Lines().size();
    };
    const int small = 2000;
    qsizetype linesSmall = 0, linesLarge = 0;
    const double tSmall = quillo::test::FastestRun([&] { linesSmall = build(small); }, 3);
    const double tLarge = quillo::test::FastestRun([&] { linesLarge = build(8 * small); }, 3);
    // Eight times the writes must give more than seven times the lines, so that the large run
    // really did the extra work.
    EXPECT_GT(linesLarge, 7 * linesSmall);
    // Linear growth gives a ratio near 8 and a position search per operation one near 64; 24
    // leaves room for timing noise.
    EXPECT_LT(tLarge / tSmall, 24.0)
        << tSmall << " s for " << small << ", " << tLarge << " s for " << 8 * small;
}
