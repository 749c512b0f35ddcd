/*
 * Tests the media helpers that bring a picture or video into a records folder and delete media
 * when a record goes. CopyMediaInto returns a MediaCopy holding the path a record should keep,
 * whether bytes were copied, and an error text. It reuses a folder file with equal bytes and
 * otherwise numbers the name through NumberedName until it finds a free or matching one.
 * MediaUsage gathers the paths that other things and people still point at, and
 * DeleteUnsharedMedia removes only the listed folder files that none of them uses. The fixture
 * keeps a "Fotos" folder and an outside folder inside one temporary directory.
 */
#include "MediaFiles.h"
#include "People.h"
#include "TestSupport.h"
#include "Things.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
class MediaFiles : public ::testing::Test {
  protected:
    // Both folders exist before each test, so tests write into them directly.
    void SetUp() override {
        QDir().mkpath(fotos());
        QDir().mkpath(outside());
    }
    // An empty name gives the folder path itself, without a trailing slash.
    QString fotos(const QString& aName = {}) const {
        return dir.filePath("Fotos") + (aName.isEmpty() ? QString() : "/" + aName);
    }
    QString outside(const QString& aName = {}) const {
        return dir.filePath("Camera de fora") + (aName.isEmpty() ? QString() : "/" + aName);
    }
    QTemporaryDir dir;
};
}  // namespace

TEST_F(MediaFiles, NumberedNamesKeepTheExtension) {
    // The number goes before the last dot; a name with no dot, or with only a leading dot, gets it
    // at the end.
    EXPECT_EQ(NumberedName("casa.jpg", 2), "casa-2.jpg");
    EXPECT_EQ(NumberedName("ferias.2019.jpeg", 3), "ferias.2019-3.jpeg");
    EXPECT_EQ(NumberedName("video", 2), "video-2");
    EXPECT_EQ(NumberedName(".oculto", 2), ".oculto-2");
}

TEST_F(MediaFiles, ACopyNeverPointsAtAnotherPicture) {
    // Each case: what the folder holds beforehand, the source's bytes, where the record
    // points afterwards and whether a file was copied.
    const struct {
        const char* name;
        QList<QPair<const char*, const char*>> before;
        const char* bytes;
        // The path, relative to the photo folder, that the record keeps afterwards.
        const char* kept;
        bool copied;
    } cases[] = {
        {"free name", {}, "A", "foto.jpg", true},
        {"same bytes", {{"foto.jpg", "A"}}, "A", "foto.jpg", false},
        {"other bytes", {{"foto.jpg", "B"}}, "A", "foto-2.jpg", true},
        {"other bytes twice", {{"foto.jpg", "B"}, {"foto-2.jpg", "C"}}, "A", "foto-3.jpg", true},
        {"same bytes further on",
         {{"foto.jpg", "B"}, {"foto-2.jpg", "A"}},
         "A",
         "foto-2.jpg",
         false},
        {"longer file", {{"foto.jpg", "AA"}}, "A", "foto-2.jpg", true},
    };
    // Each case starts from an emptied folder. For "other bytes twice", foto.jpg and foto-2.jpg
    // both differ from the source, so the copy becomes foto-3.jpg.
    for (const auto& c : cases) {
        QDir(fotos()).removeRecursively();
        QDir().mkpath(fotos());
        for (const auto& [name, bytes] : c.before) WriteBytes(fotos(name), bytes);
        WriteBytes(outside("foto.jpg"), c.bytes);
        const MediaCopy copy = CopyMediaInto(outside("foto.jpg"), fotos());
        EXPECT_EQ(copy.path, fotos(c.kept)) << c.name;
        EXPECT_EQ(copy.copied, c.copied) << c.name;
        EXPECT_TRUE(copy.error.isEmpty()) << c.name;
        // The kept path always holds the source bytes, and the files already present keep theirs,
        // so no copy overwrites a file.
        EXPECT_EQ(ReadBytes(copy.path), QByteArray(c.bytes)) << c.name;
        for (const auto& [name, bytes] : c.before)
            EXPECT_EQ(ReadBytes(fotos(name)), QByteArray(bytes)) << c.name << " " << name;
    }
}

TEST_F(MediaFiles, AFileInTheFolderStaysAndAMissingOneKeepsItsPath) {
    WriteBytes(fotos("ja aqui.jpg"), "X");
    // A source already inside the folder is kept where it is, with no second file made.
    const MediaCopy inside = CopyMediaInto(fotos("ja aqui.jpg"), fotos());
    EXPECT_EQ(inside.path, fotos("ja aqui.jpg"));
    EXPECT_FALSE(inside.copied);
    EXPECT_EQ(QDir(fotos()).entryList(QDir::Files), QStringList{"ja aqui.jpg"});
    // The same folder written another way is the same folder.
    EXPECT_TRUE(LiesIn(dir.filePath("Fotos/../Fotos/ja aqui.jpg"), fotos() + "/"));

    // A missing source keeps its own path, copies nothing and reports an error.
    const MediaCopy missing = CopyMediaInto(outside("sumiu.jpg"), fotos());
    EXPECT_EQ(missing.path, outside("sumiu.jpg"));
    EXPECT_FALSE(missing.copied);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST_F(MediaFiles, AGivenNameIsUsedInsteadOfTheSources) {
    WriteBytes(outside("IMG_0001.jpg"), "P");
    // The third argument replaces the source's file name.
    const MediaCopy copy = CopyMediaInto(outside("IMG_0001.jpg"), fotos(), "A1B2C3.jpg");
    EXPECT_EQ(copy.path, fotos("A1B2C3.jpg"));
    EXPECT_EQ(ReadBytes(fotos("A1B2C3.jpg")), "P");
}

TEST_F(MediaFiles, DeletingRemovesOnlyWhatNoOtherRecordUses) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "v.webm", "p.jpg"})
        WriteBytes(fotos(name), name);
    WriteBytes(outside("fora.jpg"), "F");
    TCoisaManager things(dir.path());
    things.coisaIns("Furadeira", "Ferramenta");
    TCoisa* mine = things.p_coisaAtu();
    // c.jpg is listed with spaces around it and is still deleted, so paths are compared trimmed.
    mine->p_Fotos() << fotos("a.jpg") << fotos("b.jpg") << "  " + fotos("c.jpg") + " "
                    << outside("fora.jpg") << fotos("p.jpg");
    mine->set_p_Video(fotos("v.webm"));
    things.coisaIns("Parafusadeira", "Ferramenta");
    things.p_coisaAtu()->p_Fotos() << fotos("b.jpg");
    TPessFile people(dir.path(), "Pessoas");
    people.pessInsert("Ana", "ana");
    // The person's photo is written through "Fotos/../Fotos" and still counts as p.jpg.
    people.p_Pessoa()->set_p_Foto(dir.filePath("Fotos/../Fotos/p.jpg"));

    MediaUsage others;
    // addThings skips the given thing, so only the other records' media count as used.
    others.addThings(things, mine);
    others.addPeople(people);
    EXPECT_TRUE(others.uses(fotos("b.jpg")));
    EXPECT_TRUE(others.uses(fotos("p.jpg")));
    EXPECT_FALSE(others.uses(fotos("a.jpg")));
    QStringList files = mine->p_Fotos();
    // a.jpg appears twice in the list but is deleted, and reported, once.
    files << mine->p_Video() << fotos("a.jpg");
    const QStringList deleted = DeleteUnsharedMedia(files, fotos(), others);
    // b.jpg stays for the other tool and p.jpg for Ana; fora.jpg stays because it lies outside the
    // folder.
    EXPECT_EQ(deleted, (QStringList{fotos("a.jpg"), fotos("c.jpg"), fotos("v.webm")}));
    EXPECT_EQ(QDir(fotos()).entryList(QDir::Files), (QStringList{"b.jpg", "p.jpg"}));
    EXPECT_TRUE(QFile::exists(outside("fora.jpg")));  // not in the photo folder
}
