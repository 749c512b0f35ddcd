// The document text: what GetBody writes and what the parser reads back.
#include "Document.h"
#include "LocaleText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using quillo::test::LogCapture;
using quillo::test::ScopedLocale;

namespace {
std::unique_ptr<TIniManager> parse(const QStringList& lines) {
    return std::make_unique<TIniManager>("/nonexistent", lines, "Doc", ".iniEx");
}
std::unique_ptr<TIniManager> emptyDoc() {
    return parse({});
}

// Calls GetBody with no ordering for sections or headers and returns the lines it left in p_Body.
// The default description "D" is what the Manager line carries.
QStringList render(TIniManager& doc, const QString& desc = "D") {
    doc.GetBody(desc, toNone, toNone);
    return doc.p_Body();
}

// Builds a section A with a header H holding k and an own key j, plus a section B with a header H.
// The header name "None" puts a key among the section's own keys, outside any Header block. It is
// used to check that well-formed header blocks read back without the unclosed-header warning.
std::unique_ptr<TIniManager> emptyDocWithHeaders() {
    auto doc = emptyDoc();
    doc->WriteKey("A", "k", 1, ktInt, "H");
    doc->WriteKey("A", "j", 2, ktInt, "None");
    doc->WriteKey("B", "k", 1, ktInt, "H");
    return doc;
}
}  // namespace

// One key under a named header gives the whole layout. The layout is the banner, then the Manager
// line with Desc, then the section. The header is indented two spaces, the Key tag four and the
// value six, and the closing tag is the lowercase "</key>".
TEST(TextFormat, TheTenLineExample) {
    auto doc = emptyDoc();
    doc->WriteKey("Livros", "Tipo", QString("Livros"), ktString, "Livro 1");
    EXPECT_EQ(render(*doc, "Coisas"), (QStringList{
                                          TIniManager::DefaultBanner(),
                                          "<Manager Quillo Algo Desc=\"Coisas\">",
                                          "<Section Nome=\"Livros\">",
                                          "  <Header Nome=\"Livro 1\">",
                                          "    <Key Nome=\"Tipo\" Tipo=\"String\">",
                                          "      Livros",
                                          "    </key>",
                                          "  </Header>",
                                          "</Section>",
                                          "</Manager>",
                                      }));
    // Only checks that the banner contains that fixed word.
    EXPECT_TRUE(TIniManager::DefaultBanner().contains("Tervia"));
}

// Every key here uses header "None", so no Header block is written and the keys start at index 3,
// after the banner, the Manager line and the Section line.
TEST(TextFormat, ValueLinesByType) {
    auto doc = emptyDoc();
    doc->WriteKey("S", "i", -42, ktInt, "None");
    doc->WriteKey("S", "b", true, ktBool, "None");
    doc->WriteKey("S", "f", 1234.5, ktFloat, "None");
    doc->WriteKey("S", "s", QString("  com brancos  "), ktString, "None");
    doc->WriteKey("S", "e", QString(""), ktString, "None");
    doc->WriteKey("S", "u", 1, ktUnknow, "None");
    doc->WriteMult("S", "m", {"  um  ", "", "dois"}, "None");
    // The 21 lines are six single-value keys of three lines each, plus the Mult tag, "um" and the
    // empty line. The slice stops before "dois" and its closing tag. Floats come out with a comma
    // separator. Strings are trimmed, an empty string and an unknown type both give a bare
    // six-space line, and Mult lines are trimmed but not indented.
    EXPECT_EQ(render(*doc).mid(3, 21), (QStringList{
                                           "    <Key Nome=\"i\" Tipo=\"Integer\">",
                                           "      -42",
                                           "    </key>",
                                           "    <Key Nome=\"b\" Tipo=\"Boolean\">",
                                           "      True",
                                           "    </key>",
                                           "    <Key Nome=\"f\" Tipo=\"Float\">",
                                           "      1234,5",
                                           "    </key>",
                                           "    <Key Nome=\"s\" Tipo=\"String\">",
                                           "      com brancos",
                                           "    </key>",
                                           "    <Key Nome=\"e\" Tipo=\"String\">",
                                           "      ",
                                           "    </key>",
                                           "    <Key Nome=\"u\" Tipo=\"Desconhecido\">",
                                           "      ",
                                           "    </key>",
                                           "    <Key Nome=\"m\" Tipo=\"Mult\">",
                                           "um",
                                           "",
                                       }));
}

// Renders a document, parses the text back and compares what is read. Surrounding spaces of
// strings and Mult lines are lost, empty Mult lines survive, and a second render must match the
// first exactly.
TEST(TextFormat, SaveAndParseGiveTheSameTree) {
    auto doc = emptyDoc();
    doc->WriteKey("Livros", "Conta", 3, ktInt, "None");
    doc->WriteKey("Livros", "Preço", 12.75, ktFloat, "Livro 1");
    doc->WriteKey("Livros", "Emprestado", false, ktBool, "Livro 1");
    doc->WriteKey("Livros", "Nome", QString("  Dom Casmurro "), ktString, "Livro 1");
    doc->WriteMult("Livros", "Partes", {"capa", "", "  miolo  ", ""}, "Livro 1");
    doc->WriteKey("Filmes", "Nome", QString(""), ktString, "Filme");

    auto back = parse(render(*doc, "Coisas"));
    EXPECT_EQ(back->p_Desc(), "Coisas");
    EXPECT_EQ(back->ReadKey("Livros", "Conta", "None", "", ktInt)->AsInt(), 3);
    EXPECT_DOUBLE_EQ(back->ReadKey("Livros", "Preço", "Livro 1", "", ktFloat)->AsFloat(), 12.75);
    // The default "True" is the opposite of the stored value, so a false result proves the stored
    // value was read rather than the default.
    EXPECT_FALSE(back->ReadKey("Livros", "Emprestado", "Livro 1", "True", ktBool)->AsBool());
    EXPECT_EQ(back->ReadKey("Livros", "Nome", "Livro 1", "", ktString)->AsString(), "Dom Casmurro");
    EXPECT_EQ(back->ReadMult("Livros", "Partes", "Livro 1"),
              (QStringList{"capa", "", "miolo", ""}));
    // The default "x" likewise shows that an empty string is kept as a real value.
    EXPECT_EQ(back->ReadKey("Filmes", "Nome", "Filme", "x", ktString)->AsString(), "");
    EXPECT_EQ(render(*back, "Coisas"), render(*doc, "Coisas"));
}

TEST(TextFormat, ParserQuirks) {
    // No banner and no document-start line: still parses, and the description comes from
    // the caller.
    auto bare = parse({"<Section Nome=\"S\">", "    <Key Nome=\"k\" Tipo=\"Integer\">", "      5",
                       "    </key>", "</Section>", "</Manager>"});
    // With no Manager line the parsed description stays empty.
    EXPECT_EQ(bare->p_Desc(), "");
    EXPECT_EQ(bare->ReadKey("S", "k", "None", "", ktInt)->AsInt(), 5);
    // Index 1 of the rendered text is the Manager line, and it takes the description passed to
    // render.
    EXPECT_EQ(render(*bare, "Dado")[1], "<Manager Quillo Algo Desc=\"Dado\">");

    // Repeated section blocks merge; a key given twice keeps the later value.
    auto merged =
        parse({"<Section Nome=\"S\">", "<Key Nome=\"k\" Tipo=\"String\">", "primeiro", "</key>",
               "</Section>", "<Section Nome=\"s\">", "<Key Nome=\"k\" Tipo=\"String\">", "segundo",
               "</key>", "</Section>", "</Manager>"});
    // "S" and "s" end up in one section, so section names match regardless of case, and the second
    // block's "segundo" wins.
    EXPECT_EQ(merged->p_SecCount(), 1);
    EXPECT_EQ(merged->ReadKey("S", "k", "None", "", ktString)->AsString(), "segundo");

    // Unknown types are not recreated; keys before any section are ignored.
    auto odd = parse({"<Key Nome=\"solto\" Tipo=\"String\">", "x", "<Section Nome=\"S\">",
                      "<Key Nome=\"u\" Tipo=\"Desconhecido\">", "      ", "</key>", "</Manager>"});
    // isDetached being true means no stored key was found. The key of unknown type was not
    // recreated.
    EXPECT_EQ(odd->ReadKey("S", "u", "None", "", ktString).isDetached(), true);
    // The loose key before any Section line creates no section, so only S counts.
    EXPECT_EQ(odd->p_SecCount(), 1);

    // The last line is never examined unless it is the only one.
    EXPECT_EQ(parse({})->p_SecCount(), 0);
    // With two Section lines only the first is seen, because the second is the last line.
    EXPECT_EQ(parse({"<Section Nome=\"A\">", "<Section Nome=\"B\">"})->p_SecCount(), 1);
    // A single line is examined even though it is also the last one.
    EXPECT_EQ(parse({"<Section Nome=\"A\">"})->p_SecCount(), 1);

    // A multi-line value runs to the first "</key" (or the end), and its lines are still
    // examined as tags afterwards.
    auto mult = parse({"<Section Nome=\"S\">", "<Key Nome=\"m\" Tipo=\"Mult\">", "a",
                       "<Section Nome=\"T\">", "</key>", "</Manager>"});
    // The Section line inside the Mult value becomes one of its lines, ending at "</key>".
    EXPECT_EQ(mult->ReadMult("S", "m", "None"), (QStringList{"a", "<Section Nome=\"T\">"}));
    // Even so, section T is still created from that same line.
    EXPECT_TRUE(mult->GetSection("T"));
}

// The Manager line has surrounding spaces and a lowercase "desc" attribute name. The section name
// contains " = ". The header name has no closing quote, so it keeps the trailing ">". The Key tag
// lists Tipo before Nome and spells the type "string" in lowercase.
TEST(TextFormat, AttributeReading) {
    auto doc =
        parse({"  <Manager Quillo Algo desc=\"Minha Desc\">  ", "<Section Nome=\"Com = igual\">",
               "<Header Nome=\"sem aspas final>", "<Key Tipo=\"string\" Nome=\"k\">", "v", "</key>",
               "</Header>", "</Section>", "</Manager>"});
    EXPECT_EQ(doc->p_Desc(), "Minha Desc");
    EXPECT_TRUE(doc->GetSection("Com = igual"));
    EXPECT_EQ(doc->ReadKey("Com = igual", "k", "sem aspas final>", "", ktString)->AsString(), "v");
}

TEST(TextFormat, UnconvertedValuesAreKeptAsReadAndLogged) {
    LogCapture log;
    const QStringList text = {
        TIniManager::DefaultBanner(),
        "<Manager Quillo Algo Desc=\"Coisas\">",
        "<Section Nome=\"S\">",
        "  <Header Nome=\"H\">",
        "    <Key Nome=\"Preco\" Tipo=\"Float\">",
        "      2.5",
        "    </key>",
        "    <Key Nome=\"Conta\" Tipo=\"Integer\">",
        "      12x",
        "    </key>",
        "    <Key Nome=\"Ok\" Tipo=\"Boolean\">",
        "      talvez",
        "    </key>",
        "    <Key Nome=\"Nome\" Tipo=\"String\">",
        "      depois",
        "    </key>",
        "  </Header>",
        "</Section>",
        "</Manager>",
    };
    // A bad value does not stop parsing of the keys after it.
    auto doc = parse(text);
    // The rest of the document is there.
    EXPECT_EQ(doc->ReadKey("S", "Nome", "H", "", ktString)->AsString(), "depois");
    // Each bad value is logged with its file, line and key.
    EXPECT_EQ(log.count("/nonexistent/Doc.iniEx, linha 6, chave \"Preco\" (Float): valor \"2.5\""),
              1);
    EXPECT_EQ(log.count("linha 9, chave \"Conta\" (Integer): valor \"12x\""), 1);
    EXPECT_EQ(log.count("linha 12, chave \"Ok\" (Boolean): valor \"talvez\""), 1);
    // The next save writes them back exactly.
    EXPECT_EQ(render(*doc, "Coisas"), text);

    // A new value replaces the kept text and is written normally.
    doc->WriteKey("S", "Preco", 3.25, ktFloat, "H");
    // A freshly written float is rendered with the comma separator.
    EXPECT_TRUE(render(*doc).contains("      3,25"));
    // Under the locale that wrote it, the same text converts.
    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_DOUBLE_EQ(parse(text)->ReadKey("S", "Preco", "H", "", ktFloat)->AsFloat(), 2.5);
}

// Sections and headers are created in the order beta, Alfa, gama and b, C, a, so insertion order
// differs from name order either way.
TEST(TextFormat, OrderedOutput) {
    auto doc = emptyDoc();
    for (const char* s : {"beta", "Alfa", "gama"}) doc->WriteKey(s, "k", 1, ktInt, "None");
    for (const char* h : {"b", "C", "a"}) doc->WriteKey("beta", "k", 1, ktInt, h);
    // Collects the quoted name from each Section or Header line, in the order they were rendered.
    auto sectionOrder = [&](TTagOrd secOrd, TTagOrd headOrd) {
        doc->GetBody("D", secOrd, headOrd);
        QStringList names;
        for (const QString& l : doc->p_Body())
            if (l.startsWith("<Section") || l.startsWith("  <Header"))
                names << l.section('"', 1, 1);
        return names;
    };
    // With toNone, insertion order is kept, and beta's headers come right after beta.
    EXPECT_EQ(sectionOrder(toNone, toNone), (QStringList{"beta", "b", "C", "a", "Alfa", "gama"}));
    // The ascending order ignores case: "Alfa" comes before "beta", and "C" comes after "b".
    EXPECT_EQ(sectionOrder(toAsc, toAsc), (QStringList{"Alfa", "beta", "a", "b", "C", "gama"}));
    EXPECT_EQ(sectionOrder(toDesc, toDesc), (QStringList{"gama", "beta", "C", "b", "a", "Alfa"}));
    // GetBody leaves the last section order it was given in p_SectionOrd.
    EXPECT_EQ(doc->p_SectionOrd(), toDesc);
}

// The Key tag is padded with 40000 '=' characters. The anchor puts the same number of characters
// in a value line instead.
TEST(TextFormat, ATagLineWithManyEqualSignsIsReadInLinearTime) {
    const int n = 40000;
    const QString many = QString(n, u'=');
    auto doc = [&](const QString& keyLine, const QString& value) {
        // The trailing empty line is the unexamined last line, so "</Section>" is still read.
        return QStringList{"<Section Nome=\"S\">", keyLine, value, "</key>", "</Section>", ""};
    };
    const QStringList tagged = doc("<Key " + many + " Nome=\"k\" Tipo=\"String\">", "v");
    // The anchor: the same amount of text as a plain value.
    const QStringList plain = doc("<Key Nome=\"k\" Tipo=\"String\">", many);
    std::unique_ptr<TIniManager> read;
    // FastestRun times the callable, in seconds as the failure message prints them. The assignment
    // inside keeps the parsed document for the content checks that follow.
    const double tagTime = quillo::test::FastestRun([&] { read = parse(tagged); });
    EXPECT_EQ(read->ReadKey("S", "k", "None", "", ktString)->AsString(), "v");
    const double anchor = quillo::test::FastestRun([&] { read = parse(plain); });
    EXPECT_EQ(read->ReadKey("S", "k", "None", "", ktString)->AsString(), many);
    // Quadratic reading would take thousands of times the anchor: the margin leaves room for a
    // busy machine without letting that through.
    EXPECT_LT(tagTime, 100 * anchor) << tagTime << " s, anchor " << anchor << " s";
}

// Header H opens in section A and is never closed. Section C's header is closed, and the final
// empty line lets "</Section>" of C be examined.
TEST(TextFormat, AnUnclosedHeaderIsLoggedWhereItStarts) {
    LogCapture log;
    const QStringList text = {
        "<Section Nome=\"A\">",
        "  <Header Nome=\"H\">",
        "    <Key Nome=\"k\" Tipo=\"Integer\">",
        "      1",
        "    </key>",
        "</Section>",
        "<Section Nome=\"B\">",
        "    <Key Nome=\"j\" Tipo=\"Integer\">",
        "      2",
        "    </key>",
        "</Section>",
        "<Section Nome=\"C\">",
        "  <Header Nome=\"Fechado\">",
        "  </Header>",
        "</Section>",
        "",
    };
    auto doc = parse(text);
    // The parser's rules stay: the later key lands in the open header...
    EXPECT_EQ(doc->ReadKey("B", "j", "H", "", ktInt)->AsInt(), 2);
    // j is not among the section's own keys, only under H.
    EXPECT_EQ(doc->p_Section()->ReadKey("j", "None"), nullptr);
    // ...and the log says why, once, with both lines.
    EXPECT_EQ(
        log.count("/nonexistent/Doc.iniEx, linha 6: o cabeçalho \"H\" aberto na linha 2 não foi "
                  "fechado"),
        1);
    // The warning appears once, even though H stays open through section B.
    EXPECT_EQ(log.count("não foi fechado"), 1);

    // A fresh capture, so the earlier warning is not counted.
    LogCapture clean;
    parse(render(*emptyDocWithHeaders()));
    EXPECT_EQ(clean.count("não foi fechado"), 0);
}

// Two 20-digit values exceed the int range in either direction, while 2147483647 is the largest
// int and must convert.
TEST(TextFormat, AnOverflowingNumberIsUnconvertibleAndItsReaderGetsTheDefault) {
    LogCapture log;
    const QStringList text = {
        TIniManager::DefaultBanner(),
        "<Manager Quillo Algo Desc=\"Emprestimos\">",
        "<Section Nome=\"E\">",
        "    <Key Nome=\"CobraECInterval\" Tipo=\"Integer\">",
        "      99999999999999999999",
        "    </key>",
        "    <Key Nome=\"CobraECVezes\" Tipo=\"Integer\">",
        "      -99999999999999999999",
        "    </key>",
        "    <Key Nome=\"Bom\" Tipo=\"Integer\">",
        "      2147483647",
        "    </key>",
        "</Section>",
        "</Manager>",
    };
    auto doc = parse(text);
    // The overflow is logged once at parse time, like any other unconverted value.
    EXPECT_EQ(log.count("chave \"CobraECInterval\" (Integer): valor \"99999999999999999999\""), 1);
    TIniKeyRef interval = doc->ReadKey("E", "CobraECInterval", "None", "3", ktInt);
    EXPECT_EQ(interval->AsInt(), 3);
    EXPECT_FALSE(interval.isDetached());  // the key is there, with a value that does not convert
    // Reading a present but unconvertible key returns the caller's default and marks it with
    // usesDefault.
    EXPECT_TRUE(interval.usesDefault());
    EXPECT_EQ(doc->ReadKey("E", "CobraECVezes", "None", "0", ktInt)->AsInt(), 0);
    // A second message, at read time, names the section, the raw value and the default that was
    // used.
    EXPECT_EQ(
        log.count("/nonexistent/Doc.iniEx, seção \"E\": o valor \"99999999999999999999\" da chave "
                  "\"CobraECInterval\" não é Integer; usado o padrão \"3\""),
        1);
    // The negative overflow is reported the same way, with its default "0".
    EXPECT_EQ(log.count("usado o padrão \"0\""), 1);
    EXPECT_EQ(doc->ReadKey("E", "Bom", "None", "0", ktInt)->AsInt(), 2147483647);
    // Read as text, the value is what the file holds; the next save writes it back.
    EXPECT_EQ(doc->ReadKey("E", "CobraECInterval", "None", "", ktString)->AsString(),
              "99999999999999999999");
    // The raw digits are also what the next render writes.
    EXPECT_EQ(render(*doc, "Emprestimos"), text);
}

// A document that keeps its sections' rendered text writes, after any change made through
// any way the store offers, exactly what a document rendering everything writes.
TEST(TextFormat, KeptSectionTextFollowsEveryChange) {
    // Section A has own keys k, s and m, plus header H with hk. Section B has one key.
    const QStringList lines{"<Manager Quillo Algo Desc=\"D\">",
                            "<Section Nome=\"A\">",
                            "    <Key Nome=\"k\" Tipo=\"Integer\">",
                            "      1",
                            "    </key>",
                            "    <Key Nome=\"s\" Tipo=\"String\">",
                            "      texto",
                            "    </key>",
                            "    <Key Nome=\"m\" Tipo=\"Mult\">",
                            "a",
                            "b",
                            "    </key>",
                            "  <Header Nome=\"H\">",
                            "    <Key Nome=\"hk\" Tipo=\"String\">",
                            "      h",
                            "    </key>",
                            "  </Header>",
                            "</Section>",
                            "<Section Nome=\"B\">",
                            "    <Key Nome=\"k\" Tipo=\"Integer\">",
                            "      2",
                            "    </key>",
                            "</Section>",
                            "</Manager>"};
    // Each case has a name for the failure messages and a change applied identically to both
    // documents.
    const struct {
        const char* name;
        std::function<void(TIniManager&)> change;
    } cases[] = {
        {"own key written", [](TIniManager& d) { d.WriteKey("A", "k", 5, ktInt, "None"); }},
        {"header key written",
         [](TIniManager& d) { d.WriteKey("A", "hk", QString("z"), ktString, "H"); }},
        {"new own key", [](TIniManager& d) { d.WriteKey("A", "novo", 1, ktInt, "None"); }},
        {"new header", [](TIniManager& d) { d.WriteKey("A", "x", 1, ktInt, "H2"); }},
        {"lines written",
         [](TIniManager& d) {
             d.WriteMult("A", "m", {"x", "y"}, "None");
         }},
        {"lines changed in place", [](TIniManager& d) { d.ReadMult("A", "m", "None") << "z"; }},
        {"value through the key read",
         [](TIniManager& d) { d.ReadKey("A", "s", "None", "", ktString)->set_p_Value("q"); }},
        {"key renamed",
         [](TIniManager& d) { d.ReadKey("A", "s", "None", "", ktString)->set_p_Nome("s2"); }},
        {"key type changed",
         [](TIniManager& d) { d.ReadKey("A", "k", "None", "", ktInt)->set_p_Type(ktString); }},
        {"own key deleted",
         [](TIniManager& d) {
             // GetSection is called first so that p_Section() gives section A.
             d.GetSection("A");
             d.p_Section()->DelKey("k", true, "None");
         }},
        {"header key deleted",
         [](TIniManager& d) {
             d.GetSection("A");
             d.p_Section()->DelKey("hk", true, "H");
         }},
        {"header deleted",
         [](TIniManager& d) {
             d.GetSection("A");
             d.p_Section()->DelHeader("H", true);
         }},
        {"key of the section's list",
         [](TIniManager& d) {
             d.GetSection("A");
             // Index 1 of A's own keys is "s", following the order k, s, m in the text.
             d.p_Section()->keys()[1]->set_p_Value(QString("w"));
         }},
        {"key of a header's list",
         [](TIniManager& d) {
             d.GetSection("A");
             d.p_Section()->GetHeader("H");
             // hk is the only key of header H, so it sits at index 0.
             d.p_Section()->p_Header()->keys()[0]->set_p_Value(QString("w"));
         }},
        {"section deleted", [](TIniManager& d) { d.DelSection("A"); }},
        {"section added", [](TIniManager& d) { d.WriteKey("C", "k", 3, ktInt, "None"); }},
    };
    // Each case starts from two fresh parses of the same text. Only kept keeps its sections'
    // rendered text.
    for (const auto& c : cases) {
        auto kept = parse(lines), plain = parse(lines);
        kept->set_p_KeepRenderedSections(true);
        const QStringList before = render(*kept);
        // Before any change, kept text and plain rendering must agree.
        ASSERT_EQ(before, render(*plain)) << c.name;
        c.change(*kept);
        c.change(*plain);
        const QStringList after = render(*plain);
        // The plain output must differ, or the case would prove nothing.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(render(*kept), after) << c.name;
        // Unchanged since, it writes the same again; and in name order too.
        EXPECT_EQ(render(*kept), after) << c.name;
        // Rendering again with headers in descending order must still match, so kept text cannot
        // stand in for a different order.
        kept->GetBody("D", toNone, toDesc);
        plain->GetBody("D", toNone, toDesc);
        EXPECT_EQ(kept->p_Body(), plain->p_Body()) << c.name;
    }
}
