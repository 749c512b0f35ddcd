// Mults and comments of the indexed document, and a round trip of every element kind.
#include "Ciphers.h"
#include "IndexedManager.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo::inx;
using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::ScopedLocale;

namespace {
// Covers mults and comments of the indexed TManager and a save-and-reload of every element kind.
// The IndexedMult fixture gives each case a fresh temporary folder, a log capture and a Brazilian
// Portuguese locale, and fileLines decodes the saved file into text lines. Dump renders a whole
// document as indented text, each section followed by its headers, so a written document and a
// reloaded one compare as strings. Most cases turn iSaveOnFree off; those that leave it on rely on
// the manager writing its file when it goes out of scope.
class IndexedMult : public ::testing::Test {
  protected:
    QString path(const QString& name = "Logins.inx") const { return dir.filePath(name); }
    QStringList fileLines() const { return quillo::DecodeTextLines(ReadBytes(path())); }
    QTemporaryDir dir;
    LogCapture log;
    ScopedLocale locale{QLocale(QLocale::Portuguese, QLocale::Brazil)};
};

// Everything a document holds, as text, in creation order.
QString Dump(const TManager& doc) {
    QString out;
    auto common = [&](const TCommon& c, const QString& indent) {
        // Each level prints its comment first, then its keys, then its mults, each kind in the
        // order it was written.
        if (c.p_Comment())
            out += indent + "comment " + c.p_Comment()->p_Mult() + ": " +
                   c.p_Comment()->p_Content().join('/') + '\n';
        for (const auto& k : c.p_Keys())
            out += indent + "key " + k->p_Key() + " " + KeyTypeName(k->p_KeyType()) + " " +
                   k->ValueLine() + '\n';
        for (const auto& m : c.p_Mults())
            out += indent + "mult " + m->p_Mult() + ": " + m->p_Content().join('/') + '\n';
    };
    for (const auto& s : doc.MySections()->p_Sections()) {
        out += "section " + s->p_ID() + '\n';
        common(s->p_Common(), "  ");
        for (const auto& h : s->p_Headers()) {
            out += "  header " + h->p_ID() + '\n';
            common(h->p_Common(), "    ");
        }
    }
    return out;
}
}  // namespace

TEST_F(IndexedMult, EveryElementKindSurvivesSaveAndReload) {
    QString written;
    {
        TManager doc(path());
        doc.WriteComment({"Lista de logins", "", "  recuado"}, "Nota", "Logins");
        doc.WriteStr("Logins", "Versão", "1.0 – ação");
        doc.WriteInt("Logins", "Total", -3);
        doc.WriteBool("Logins", "Ativa", false);
        doc.WriteReal("Logins", "Taxa", 0.125);
        // Tag-like text inside a line, as in "linha <Key=3>", must come back as content.
        doc.WriteMult({"linha 1", "", "linha <Key=3>"}, "Notas", "Logins");
        doc.WriteComment({"Usuária"}, "Sobre", "Logins", "ana");
        doc.WriteStr("Logins", "Email", "ana@exemplo.com.br", ipEnd, "ana");
        doc.WriteBool("Logins", "Admin", true, ipEnd, "ana");
        doc.WriteMult({"pergunta", "resposta"}, "Segredo", "Logins", "ana");
        // An empty string still makes section Vazia with key k.
        doc.WriteStr("Vazia", "k", "");
        written = Dump(doc);
        // First save: the notice block comes first, once.
        ASSERT_TRUE(doc.Save());
        const QStringList first = fileLines();
        EXPECT_EQ(first.first(), "<Section=Tervia.Advertise>");
        EXPECT_EQ(first.count("<Section=Tervia.Advertise>"), 1);
        EXPECT_EQ(first.last(), kBanner);
        // Turned off after the explicit save so that the end of scope does not write again.
        doc.set_iSaveOnFree(false);
    }
    const QByteArray firstBytes = ReadBytes(path());
    TManager again(path());
    again.set_iSaveOnFree(false);
    // After a reload the notice is the document's first section, written in its place.
    EXPECT_EQ(again.GetSections(), QStringList({"Tervia.Advertise", "Logins", "Vazia"}));
    const QString reloaded = Dump(again);
    // The reloaded dump starts with the notice section; from "section Logins" on it must match the
    // dump taken before saving.
    EXPECT_EQ(reloaded.mid(reloaded.indexOf("section Logins")), written);
    EXPECT_EQ(again.CheckWorkingList(), QString());
    ASSERT_TRUE(again.Save());
    // Saving the reloaded document gives the same bytes as the first save, so the notice is not
    // added a second time.
    EXPECT_EQ(ReadBytes(path()), firstBytes);
    QStringList notice;
    EXPECT_TRUE(again.ReadMult(notice, "PT-BR", "Tervia.Advertise"));
    EXPECT_EQ(notice.last(), "Obrigado!");
}

TEST_F(IndexedMult, EncipheredMultsComeBackPlainInSectionsAndHeadersAlike) {
    const QStringList secret = {"senha forte", "Qual o nome do cão?", "Rex"};
    {
        TManager doc(path());
        // The true flag and the last argument "ana" encipher the lines, once in header ana and
        // once with "None" in the section itself; the file is written at the end of scope.
        EXPECT_TRUE(doc.WriteMult(secret, "Segredo", "Logins", "ana", ipEnd, true, "ana"));
        EXPECT_TRUE(doc.WriteMult(secret, "Segredo", "Logins", "None", ipEnd, true, "ana"));
    }
    // No plain line reaches the saved file.
    EXPECT_FALSE(fileLines().join('\n').contains("senha"));
    TManager doc(path());
    doc.set_iSaveOnFree(false);
    for (const char* header : {"ana", "None"}) {
        QStringList got;
        EXPECT_TRUE(doc.ReadMult(got, "Segredo", "Logins", header, ipEnd, true, "ana"));
        EXPECT_EQ(got, secret) << header;
    }
}

TEST_F(IndexedMult, ReadingAMissingMultCreatesItFromTheGivenLines) {
    TManager doc(path());
    doc.set_iSaveOnFree(false);
    QStringList lines = {"a", "b"};
    // With no mult M yet, ReadMult creates it from the given lines and returns true.
    EXPECT_TRUE(doc.ReadMult(lines, "M", "S", "h"));
    QStringList got;
    EXPECT_TRUE(doc.ReadMult(got, "M", "S", "h"));
    EXPECT_EQ(got, QStringList({"a", "b"}));
    // Names fold case, so "m" replaces the lines of "M".
    EXPECT_TRUE(doc.WriteMult({"c"}, "m", "S", "h"));  // replaces
    got.clear();
    doc.ReadMult(got, "M", "S", "h");
    EXPECT_EQ(got, QStringList({"c"}));
    EXPECT_EQ(doc.CheckWorkingList(), QString());
}

TEST_F(IndexedMult, AddInMultPutsTheLinesWhereTheSiteSays) {
    // msMidle inserts at half the size, 4 / 2 = 2, after "2"; msSpecific inserts at the offset,
    // and an offset of 99, past the end, appends.
    const struct {
        TMultSite site;
        int offset;
        QStringList expected;
    } cases[] = {
        {msBegin, 0, {"x", "y", "1", "2", "3", "4"}},
        {msMidle, 0, {"1", "2", "x", "y", "3", "4"}},
        {msEnd, 0, {"1", "2", "3", "4", "x", "y"}},
        {msSpecific, 1, {"1", "x", "y", "2", "3", "4"}},
        {msSpecific, 99, {"1", "2", "3", "4", "x", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.site << " " << c.offset);
        TManager doc(path());
        doc.set_iSaveOnFree(false);
        for (const char* header : {"None", "h"}) {
            // Both the section itself ("None") and header h are checked, each starting again from
            // four lines.
            doc.WriteMult({"1", "2", "3", "4"}, "M", "S", header);
            EXPECT_TRUE(doc.AddInMult({"x", "y"}, "M", "S", header, c.site, c.offset));
            QStringList got;
            doc.ReadMult(got, "M", "S", header);
            EXPECT_EQ(got, c.expected);
        }
        // AddInMult does not create a missing mult.
        EXPECT_FALSE(doc.AddInMult({"x"}, "Nenhum", "S", "None", c.site));
        EXPECT_EQ(doc.CheckWorkingList(), QString());
    }
}

TEST_F(IndexedMult, CommentsAreReadOrSetAndAWriteReplacesThem) {
    TManager doc(path());
    doc.set_iSaveOnFree(false);
    QStringList given = {"primeiro"};
    EXPECT_TRUE(doc.ReadComment(given, "C", "S", "h"));  // none yet: set from the lines
    QStringList got;
    EXPECT_TRUE(doc.ReadComment(got, "C", "S", "h"));
    EXPECT_EQ(got, QStringList({"primeiro"}));
    EXPECT_TRUE(doc.WriteComment({"segundo", "linha"}, "C", "S", "h"));
    got.clear();
    doc.ReadComment(got, "C", "S", "h");
    EXPECT_EQ(got, QStringList({"segundo", "linha"}));
    EXPECT_EQ(doc.CheckWorkingList(), QString());
}

// A content line holding the end tag would end the mult early on reading.
TEST_F(IndexedMult, LinesThatWouldEndTheMultEarlyAreRefused) {
    TManager doc(path());
    doc.set_iSaveOnFree(false);
    // The "</Mult>" content line is refused, and so is a comment line holding a newline.
    EXPECT_FALSE(doc.WriteMult({"a", "</Mult>", "b"}, "M", "S"));
    EXPECT_FALSE(doc.WriteComment({"a\nb"}, "C", "S"));
    EXPECT_TRUE(doc.GetSections().isEmpty());  // nothing made for a refused write
    // Each refused write logs one line.
    EXPECT_EQ(log.count("não foi gravado"), 2);
}

TEST_F(IndexedMult, RemovedSectionsAreNotSaved) {
    {
        TManager doc(path());
        doc.WriteStr("A", "k", "1");
        doc.WriteStr("B", "k", "2");
        // Section names fold case, so "a" removes A; a missing section returns false.
        EXPECT_TRUE(doc.RemoveSection("a"));
        EXPECT_FALSE(doc.RemoveSection("C"));
    }
    // This file was written when doc went out of scope.
    EXPECT_FALSE(fileLines().contains("<Section=A>"));
    EXPECT_TRUE(fileLines().contains("<Section=B>"));
}
