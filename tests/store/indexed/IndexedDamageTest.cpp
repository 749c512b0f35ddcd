// Damaged scripts: read as far as they make sense, every problem logged, nothing lost that can
// be placed, and a later save writes a sound script.
#include "IndexedManager.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo::inx;
using quillo::test::LogCapture;
using quillo::test::ScopedLocale;
using quillo::test::WriteBytes;

namespace {
// Loads damaged scripts into the indexed TManager and checks that it reads whatever can be placed,
// logs each problem and ends with a working list that CheckWorkingList accepts. Keys flattens a
// document into one string of "section.key=value", "section/header.key=value" and
// "section.mult[lines]" items, leaving out the notice section a save adds, so each case states its
// expected reading as text. Every case then takes the saved Script, loads it into a second manager
// with Load and requires the same keys and the same script back. A last case checks that a load
// with many problems logs only the first ones and a count of the rest.
QString Keys(const TManager& doc) {
    QStringList out;
    for (const auto& s : doc.MySections()->p_Sections()) {
        if (s->p_ID() == "Tervia.Advertise") continue;  // the notice a save adds
        auto common = [&](const TCommon& c, const QString& where) {
            for (const auto& k : c.p_Keys()) out << where + "." + k->p_Key() + "=" + k->ValueLine();
            for (const auto& m : c.p_Mults())
                out << where + "." + m->p_Mult() + "[" + m->p_Content().join('/') + "]";
        };
        common(s->p_Common(), s->p_ID());
        for (const auto& h : s->p_Headers()) common(h->p_Common(), s->p_ID() + "/" + h->p_ID());
    }
    return out.join(' ');
}

// One damaged script, the items Keys must produce from it, and a piece of a log line that must
// appear; an empty piece skips the log check.
struct DamageCase {
    const char* name;
    QStringList script;
    const char* keys;    // what is read
    const char* logged;  // a piece of the log line
};
}  // namespace

TEST(IndexedDamage, DamagedScriptsAreReadAsFarAsTheyGoAndLogged) {
    ScopedLocale locale{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    // In the tag case "<Section>" gives a section with an empty ID, hence ".a=S|1", and "<Key=a"
    // without its bracket still names key a.
    const DamageCase cases[] = {
        {"section without its end",
         {"<Section=A>", "<Key=a>", "S|1", "</Key>", "<Section=B>", "<Key=b>", "S|2", "</Key>",
          "</Section>"},
         "A.a=S|1 B.b=S|2",
         "a seção \"A\" da linha 1 não foi fechada"},
        {"header without its end",
         {"<Section=A>", "<Header=H>", "<Key=a>", "S|1", "</Key>", "<Header=J>", "<Key=b>", "S|2",
          "</Key>", "</Section>"},
         "A/H.a=S|1 A/J.b=S|2",
         "o cabeçalho \"H\" da linha 2 não foi fechado"},
        {"last section without its end",
         {"<Section=A>", "<Key=a>", "S|1", "</Key>"},
         "A.a=S|1",
         "não foi fechada"},
        {"unknown tag",
         {"<Section=A>", "<Foo=bar>", "<Key=a>", "S|1", "</Key>", "</Section>", "fim"},
         "A.a=S|1",
         "linha desconhecida ignorada: \"<Foo=bar>\""},
        {"mult without an end",
         {"<Section=A>", "<Mult=M>", "um", "dois", "<Header=H>", "<Key=a>", "S|1", "</Key>",
          "</Header>", "</Section>"},
         "A.M[um/dois] A/H.a=S|1",
         "o mult \"M\" não tem fim"},
        {"comment without an end at the end of the file",
         {"<Section=A>", "<Key=a>", "S|1", "</Key>", "<Comment=C>", "texto"},
         "A.a=S|1",
         "o comentário \"C\" não tem fim"},
        {"key without its value",
         {"<Section=A>", "<Key=a>", "<Key=b>", "S|2", "</Key>", "</Section>"},
         "A.b=S|2",
         "a chave \"a\" não tem valor"},
        {"key at the end of the file", {"<Section=A>", "<Key=a>"}, "", "não tem valor"},
        // The rest of the section used to be given up after a value that did not convert.
        {"integer that is not a number",
         {"<Section=A>", "<Key=a>", "I|doze", "</Key>", "<Key=b>", "I|12", "</Key>", "</Section>"},
         "A.a=I|doze A.b=I|12",
         "o valor \"I|doze\" da chave \"a\" não converte"},
        {"boolean other than 0 or 1",
         {"<Section=A>", "<Key=a>", "B|sim", "</Key>", "</Section>"},
         "A.a=B|sim",
         "não converte"},
        {"elements before any section",
         {"<Key=a>", "S|1", "</Key>", "<Header=H>", "<Section=A>", "</Section>"},
         "",
         "fora de uma seção foi ignorado"},
        {"key after its section's end",
         {"<Section=A>", "</Section>", "<Key=a>", "S|1", "</Key>"},
         "A.a=S|1",
         "depois do fim da seção \"A\" fica nela"},
        {"tag line without a name or closing bracket",
         {"<Section>", "<Key=a", "S|1", "</Section>"},
         ".a=S|1",
         ""},
        {"point lines skip themselves and the next",
         {"<Section=A>", "<--K ", "lixo", "<Key=a>", "S|1", "</Key>", "</Section>"},
         "A.a=S|1",
         ""},
        {"only garbage", {"\x01\x02", "", "<<<>>>", "x"}, "", "linha desconhecida"},
    };
    // Each case gets its own folder, file and log capture.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("D.inx");
        WriteBytes(file, quillo::EncodeTextLines(c.script));
        LogCapture log;
        TManager doc(file);
        // Keeps the manager from saving the file when it goes out of scope.
        doc.set_iSaveOnFree(false);
        // Damage never stops the load: every case must end with stFileLoaded set.
        EXPECT_TRUE(doc.Status().Has(stFileLoaded));
        EXPECT_EQ(Keys(doc), QString::fromUtf8(c.keys));
        if (*c.logged) {
            EXPECT_GE(log.count(QString::fromUtf8(c.logged)), 1)
                << log.lines().join('\n').toStdString();
        }
        // An empty result means the consistency check of the loaded tree found nothing.
        EXPECT_EQ(doc.CheckWorkingList(), QString());

        // What was read is written soundly and reads back the same, with nothing to log.
        const QStringList script = doc.Script();
        LogCapture again;
        // This manager is filled from the saved script through Load, not from the damaged file.
        TManager reread(dir.filePath("R.inx"), false);
        reread.set_iSaveOnFree(false);
        reread.Load("Self", &script);
        EXPECT_EQ(Keys(reread), Keys(doc));
        EXPECT_EQ(reread.Script(), script);
        // Only a value kept as it was read is reported again.
        EXPECT_EQ(again.count("UMyIniExInx"), again.count("não converte"))
            << again.lines().join('\n').toStdString();
    }
}

TEST(IndexedDamage, AHeavilyDamagedFileLogsASummaryInsteadOfEveryLine) {
    QTemporaryDir dir;
    QStringList script = {"<Section=A>"};
    for (int i = 0; i < 100; ++i) script << QString("<Foo%1>").arg(i);
    script << "</Section>";
    WriteBytes(dir.filePath("D.inx"), quillo::EncodeTextLines(script));
    LogCapture log;
    TManager doc(dir.filePath("D.inx"));
    doc.set_iSaveOnFree(false);
    // 20 of the 100 unknown lines are logged one by one, and the other 80 are counted in a single
    // summary line.
    EXPECT_EQ(log.count("linha desconhecida"), 20);
    EXPECT_EQ(log.count("mais 80 problemas"), 1);
}
