// The document tree: lookups, writes, cursors and the odd rules callers rely on.
#include "Document.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using quillo::test::LogCapture;

namespace {
// Checks the rules of TIniManager's document tree, starting each case from a document built from
// no lines. A key written under the header "None" is kept apart from keys of named headers, and
// the two kinds behave differently on rewrite, deletion and duplicate names. Lookups fold only
// ASCII case, reads never create anything, and each lookup moves the section, header and key
// cursors that later calls read. List getters append to what they already hold, and Clear drops
// the tree but keeps the description.
std::unique_ptr<TIniManager> emptyDoc() {
    return std::make_unique<TIniManager>("/nonexistent", QStringList{}, "Doc", ".iniEx");
}
}  // namespace

TEST(Tree, OwnKeysAndHeaderKeysAreSeparate) {
    auto doc = emptyDoc();
    // The same section and key written under "None" and under "H" make two separate keys.
    doc->WriteKey("S", "K", QString("own"), ktString, "None");
    doc->WriteKey("S", "K", QString("in header"), ktString, "H");
    EXPECT_EQ(doc->ReadKey("S", "K", "None", "", ktString)->AsString(), "own");
    EXPECT_EQ(doc->ReadKey("S", "K", "H", "", ktString)->AsString(), "in header");
    // "None" means no header only when spelled exactly so.
    doc->WriteKey("S", "K", QString("header none"), ktString, "NONE");
    EXPECT_EQ(doc->ReadKey("S", "K", "None", "", ktString)->AsString(), "own");
    EXPECT_EQ(doc->ReadKey("S", "K", "NONE", "", ktString)->AsString(), "header none");
}

TEST(Tree, RewritingAnOwnKeyKeepsItsTypeButAHeaderKeyTakesTheNewOne) {
    LogCapture log;
    auto doc = emptyDoc();
    doc->WriteKey("S", "k", 5, ktInt, "None");
    // Under "None" this write finds "k" despite the case difference and replaces only its value,
    // so the key keeps ktInt and the name "k".
    doc->WriteKey("S", "K", QString("x"), ktString, "None");
    TIniKey* own = doc->ReadKey("S", "k", "None", "", ktString).get();
    EXPECT_EQ(own->p_Type(), ktInt);
    EXPECT_EQ(own->p_Nome(), "k");  // the stored name keeps its letter case
    EXPECT_EQ(own->AsString(), "x");

    doc->WriteKey("S", "k", 5, ktInt, "H");
    // Under a header the last write sets both the type and the name, here ktString and "K".
    doc->WriteKey("S", "K", QString("x"), ktString, "H");
    TIniKey* inHeader = doc->ReadKey("S", "k", "H", "", ktString).get();
    EXPECT_EQ(inHeader->p_Type(), ktString);
    EXPECT_EQ(inHeader->p_Nome(), "K");

    // The own key no longer converts to its type: the next text drops it and says so.
    doc->GetBody("D");
    EXPECT_FALSE(doc->p_Body().contains("    <Key Nome=\"k\" Tipo=\"Integer\">"));
    EXPECT_TRUE(doc->p_Body().contains("    <Key Nome=\"K\" Tipo=\"String\">"));
    EXPECT_EQ(log.count("uKeys - GetBody - Montagem do body : "), 1);
}

TEST(Tree, OwnKeyRewriteKeepsTheDeletedMarkWhileHeaderRewriteClearsIt) {
    auto doc = emptyDoc();
    doc->WriteKey("S", "K", 1, ktInt, "None");
    doc->p_Section()->DelKey("K", true, "None");
    // The rewrite under "None" keeps the mark that DelKey set.
    doc->WriteKey("S", "K", 2, ktInt, "None");
    EXPECT_TRUE(doc->ReadKey("S", "K", "None", "", ktInt)->p_Deleted());

    doc->WriteKey("S", "K", 1, ktInt, "H");
    doc->p_Section()->DelKey("K", true, "H");
    EXPECT_TRUE(doc->ReadKey("S", "K", "H", "", ktInt)->p_Deleted());
    doc->WriteKey("S", "K", 2, ktInt, "H");
    EXPECT_FALSE(doc->ReadKey("S", "K", "H", "", ktInt)->p_Deleted());
}

TEST(Tree, NamesIgnoreAsciiCaseOnly) {
    auto doc = emptyDoc();
    doc->WriteKey("Seção", "Chave", 1, ktInt, "Cabeçalho");
    EXPECT_TRUE(doc->GetSection("SEÇÃO") == false);  // Ç and ç differ; Ã and ã differ
    EXPECT_TRUE(doc->GetSection("SEçãO"));
    EXPECT_NE(doc->ReadKey("seção", "CHAVE", "CABEçALHO", "", ktInt).get(), nullptr);
    // With "CABEÇALHO" no header matches, so the default text "-1" is read as ktInt.
    EXPECT_EQ(doc->ReadKey("seção", "CHAVE", "CABEÇALHO", "-1", ktInt)->AsInt(), -1);
}

TEST(Tree, OwnKeysTakeTheLastMatchAndHeadersTheFirst) {
    // Renaming is the one way to hold two elements of the same name; the index follows it.
    auto doc = emptyDoc();
    doc->WriteKey("S", "A", 1, ktInt, "None");
    doc->WriteKey("S", "B", 2, ktInt, "None");
    // Two own keys now match "A": the read returns the later one (2), and "B" is no longer found,
    // giving the default -1.
    doc->ReadKey("S", "B", "None", "", ktInt)->set_p_Nome("a");
    EXPECT_EQ(doc->ReadKey("S", "A", "None", "", ktInt)->AsInt(), 2);
    EXPECT_EQ(doc->ReadKey("S", "B", "None", "-1", ktInt)->AsInt(), -1);

    doc->WriteKey("S", "A", 1, ktInt, "H");
    doc->WriteKey("S", "B", 2, ktInt, "H");
    doc->ReadKey("S", "B", "H", "", ktInt)->set_p_Nome("a");
    // Among header keys the first match, the one holding 1, wins.
    EXPECT_EQ(doc->ReadKey("S", "A", "H", "", ktInt)->AsInt(), 1);
}

TEST(Tree, ReadKeyDefaultsAndTheKeyCursor) {
    auto doc = emptyDoc();
    doc->WriteKey("S", "K", 1, ktInt, "None");
    TIniKey* existing = doc->p_Key();
    ASSERT_NE(existing, nullptr);

    // A missing key comes back detached, built from the default text "6" and named "None".
    auto missing = doc->ReadKey("S", "Nope", "None", "6", ktInt);
    EXPECT_TRUE(missing.isDetached());
    EXPECT_EQ(missing->AsInt(), 6);
    EXPECT_EQ(missing->p_Nome(), "None");
    EXPECT_EQ(doc->p_Key(), nullptr);  // the section exists: the cursor says "not found"

    doc->ReadKey("S", "K", "None", "", ktInt);
    EXPECT_EQ(doc->p_Key(), existing);
    // With no section the default "0" read as ktBool gives false.
    auto noSection = doc->ReadKey("Other", "K", "None", "0", ktBool);
    EXPECT_FALSE(noSection->AsBool());
    EXPECT_EQ(doc->p_Key(), existing);  // no section: the cursor keeps its value

    EXPECT_EQ(doc->ReadKey("S", "K", "NoHeader", "7", ktInt)->AsInt(), 7);
    EXPECT_EQ(doc->p_SecCount(), 1);  // reading never creates
}

TEST(Tree, ReadMultGivesTheOwnListOrAnEmptyOne) {
    auto doc = emptyDoc();
    EXPECT_TRUE(doc->ReadMult("S", "M", "H").isEmpty());
    doc->WriteMult("S", "M", {"a", "", " b "}, "H");
    // ReadMult returns a reference, so appending through it grows the stored mult from 3 to 4
    // lines.
    QStringList& lines = doc->ReadMult("S", "M", "H");
    EXPECT_EQ(lines, (QStringList{"a", "", " b "}));  // stored untrimmed
    lines << "c";
    EXPECT_EQ(doc->ReadMult("S", "M", "H").size(), 4);
}

TEST(Tree, WriteMultOnAnExistingHeaderKeyReplacesLinesOnlyForMult) {
    auto doc = emptyDoc();
    doc->WriteMult("S", "M", {"a"}, "H");
    TIniSection* s = doc->p_Section();
    // With ktString the existing lines stay; only ktMult replaces them.
    s->WriteMult("M", {"b"}, ktString, "H");
    EXPECT_EQ(doc->ReadMult("S", "M", "H"), QStringList{"a"});
    s->WriteMult("M", {"c"}, ktMult, "H");
    EXPECT_EQ(doc->ReadMult("S", "M", "H"), QStringList{"c"});
}

TEST(Tree, ListsCursorsAndDeletion) {
    auto doc = emptyDoc();
    doc->WriteKey("A", "k", 1, ktInt, "H1");
    doc->WriteKey("A", "k", 1, ktInt, "H2");
    doc->WriteKey("B", "k", 1, ktInt, "None");

    doc->GetSectionList();
    doc->GetSectionList();  // appends, never clears
    EXPECT_EQ(doc->p_SectionList(), (QStringList{"A", "B", "A", "B"}));
    // The section cursor ends on the last section listed.
    EXPECT_EQ(doc->p_Section()->p_Nome(), "B");

    ASSERT_TRUE(doc->GetSection("A"));
    TIniSection* a = doc->p_Section();
    // DelHeader with true only marks H1: it stays listed and findable, and only GetBody skips it.
    a->DelHeader("H1", true);
    a->GetHeaderList();
    EXPECT_EQ(a->p_HeaderList(), (QStringList{"H1", "H2"}));
    EXPECT_EQ(a->p_Header()->p_Nome(), "H2");
    EXPECT_TRUE(a->GetHeader("H1"));  // a deleted header still answers
    EXPECT_EQ(a->p_KeyOf(), koHeader);

    EXPECT_FALSE(a->GetHeader("H9"));
    // A failed GetHeader resets the header cursor.
    EXPECT_EQ(a->p_Header(), nullptr);

    doc->GetBody("D");
    EXPECT_FALSE(doc->p_Body().contains("  <Header Nome=\"H1\">"));
    EXPECT_TRUE(doc->p_Body().contains("  <Header Nome=\"H2\">"));

    doc->DelSection("B");
    doc->GetBody("D");
    EXPECT_FALSE(doc->p_Body().contains("<Section Nome=\"B\">"));
}

TEST(Tree, HeaderCursorByNameAndIndex) {
    TIniHeader h("H");
    EXPECT_FALSE(h.GetKey("x"));
    h.WriteKey("a", 1, ktInt);
    h.WriteKey("b", 2, ktInt);
    // Index 1 is the second key written; an index past the end sets the index to -1 and the key
    // cursor to nullptr.
    EXPECT_TRUE(h.GetKey(1));
    EXPECT_EQ(h.p_Key()->p_Nome(), "b");
    EXPECT_FALSE(h.GetKey(2));
    EXPECT_EQ(h.p_KeyIndex(), -1);
    EXPECT_EQ(h.p_Key(), nullptr);
    // Lookup by name ignores ASCII case and sets the index of the match.
    EXPECT_TRUE(h.GetKey("A"));
    EXPECT_EQ(h.p_KeyIndex(), 0);
}

TEST(Tree, KeyListsShareSnapshots) {
    auto doc = emptyDoc();
    doc->WriteKey("S", "a", 1, ktInt, "None");
    doc->WriteMult("S", "m", {"x", "y"}, "None");
    TKeyList mine;
    // One entry per own key, name and pointer, in write order; a mult's value is each of its lines
    // followed by a newline.
    doc->p_Section()->GetKeyList(&mine);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].name, "a");
    EXPECT_EQ(mine[1].key->p_Value(), "x\ny\n");
    // The section's own p_KeyList holds the same key pointers.
    EXPECT_EQ(doc->p_Section()->p_KeyList()[1].key, mine[1].key);

    TIniSection empty("E");
    TKeyList untouched{{"keep", nullptr}};
    empty.GetKeyList(&untouched);  // no own keys: nothing happens
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(Tree, ClearDropsTheTreeButKeepsTheDescription) {
    auto doc = std::make_unique<TIniManager>(
        "/x",
        QStringList{"<Manager Quillo Algo Desc=\"Coisas\">", "<Section Nome=\"S\">", "</Section>",
                    "</Manager>"},
        "Doc", ".iniEx");
    // The constructor reads the Desc attribute and the one section S from these lines.
    EXPECT_EQ(doc->p_SecCount(), 1);
    doc->GetSectionList();
    doc->Clear();
    // Clear keeps the description and the section list filled before it, so S is still listed
    // although GetSection no longer finds it.
    EXPECT_EQ(doc->p_SecCount(), 0);
    EXPECT_EQ(doc->p_Section(), nullptr);
    EXPECT_EQ(doc->p_Key(), nullptr);
    EXPECT_TRUE(doc->p_Body().isEmpty());
    EXPECT_EQ(doc->p_Desc(), "Coisas");
    EXPECT_EQ(doc->p_SectionList(), QStringList{"S"});
    EXPECT_FALSE(doc->GetSection("S"));
}
