/*
 * Tests a pick list of text entries kept in a file. `load` reads the file's lines, or takes the
 * given defaults when the file is missing. `add` refuses an entry already present, ignoring case
 * but not surrounding spaces. `removeAt` refuses default entries and indexes out of range, and
 * `save` writes one CRLF-ended line per entry. Each test gets a fresh temporary folder from the
 * fixture, and calls `load` before reading `entries`.
 */
#include "PickList.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::ReadPickList;

using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
const QStringList kDefaults{"Ferramenta", "CD", "Outro"};

class PickList : public ::testing::Test {
  protected:
    QString file() const { return dir.filePath("tcoisa.txt"); }
    QTemporaryDir dir;
};
}  // namespace

TEST_F(PickList, AMissingFileGivesTheDefaultsAndAFileItsLines) {
    TPickList list(file(), kDefaults);
    list.load();
    EXPECT_EQ(list.entries(), kDefaults);
    // The empty middle line is dropped, and the single byte shown is read back as ô, as the next
    // check expects.
    WriteBytes(file(), "Livro\r\n\r\nEquipamento eletr\xf4nico\r\n");
    list.load();
    EXPECT_EQ(list.entries(), (QStringList{"Livro", QString::fromUtf8("Equipamento eletrônico")}));
    // The free function gives the same fallback for a file that does not exist.
    EXPECT_EQ(ReadPickList(dir.filePath("nada.txt"), kDefaults), kDefaults);
}

TEST_F(PickList, AddingIgnoresCaseButNotBlanks) {
    // A leading or trailing space makes an entry new: " cd" and "Pen drive " are added beside "CD"
    // and "Pen drive", while an empty string never is.
    const struct {
        const char* text;
        bool added;
    } cases[] = {
        {"cd", false},        {"CD", false},        {"Livro", true},  {"LIVRO", false},
        {" cd", true},        {"", false},          {"outro", false}, {"Pen drive", true},
        {"pen DRIVE", false}, {"Pen drive ", true},
    };
    TPickList list(file(), kDefaults);
    list.load();
    QStringList expected = kDefaults;
    for (const auto& c : cases) {
        EXPECT_EQ(list.add(QString::fromUtf8(c.text)), c.added) << c.text;
        if (c.added) expected << QString::fromUtf8(c.text);
    }
    EXPECT_EQ(list.entries(), expected);
}

TEST_F(PickList, OnlyEntriesOutsideTheDefaultsCanBeDeleted) {
    TPickList list(file(), kDefaults);
    list.load();
    list.add("Livro");
    list.add("cd ");  // not the default "CD"
    const struct {
        const char* entry;
        bool removed;
    } cases[] = {{"CD", false}, {"Ferramenta", false}, {"cd ", true}, {"Livro", true}};
    for (const auto& c : cases) {
        const int at = list.entries().indexOf(QString::fromUtf8(c.entry));
        ASSERT_GE(at, 0) << c.entry;
        EXPECT_EQ(list.removeAt(at), c.removed) << c.entry;
    }
    EXPECT_FALSE(list.removeAt(-1));  // nothing selected
    // An index past the end is refused like -1.
    EXPECT_FALSE(list.removeAt(99));
    EXPECT_EQ(list.entries(), kDefaults);
}

TEST_F(PickList, SavedListIsOneEntryPerLineInTheProgramsTextFormat) {
    TPickList list(file(), kDefaults);
    list.load();
    list.add(QString::fromUtf8("Eletrônico"));
    ASSERT_TRUE(list.save());
    EXPECT_EQ(ReadBytes(file()), "Ferramenta\r\nCD\r\nOutro\r\nEletr\xf4nico\r\n");
    // With no defaults, every entry, the former defaults included, must come from the saved file.
    TPickList again(file(), {});
    again.load();
    EXPECT_EQ(again.entries(), list.entries());
}
