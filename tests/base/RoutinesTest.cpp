/*
 * Tests for the shared helper routines: field splitting and trimming, e-mail checks, lookup
 * tables, "name (address)" parsing and host lookup, duration texts, folder creation and pattern
 * copies, version records, turning any text into a distinct file name, and setting up the global
 * folder set. Most tests loop over a table of cases and stream the input into the failure message
 * so a failing row can be identified. Tests that touch the disk work inside a QTemporaryDir, so
 * each starts empty and its files are removed afterwards. The folder test keeps a ScopedFolders
 * alive while SetUpFolders changes the set that Folders() returns.
 */
#include "Globals.h"
#include "Routines.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::AdoptEarlierSafeName;
using quillo::copyFilesTo;
using quillo::CountFields;
using quillo::FileVersionText;
using quillo::FirstWord;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::FolderSet;
using quillo::ForceFolders;
using quillo::GetField;
using quillo::GetFieldTrimmed;
using quillo::HostToIP;
using quillo::IPInParens;
using quillo::IsEmailValid;
using quillo::IsImageFile;
using quillo::LastField;
using quillo::NameBeforeParens;
using quillo::NameBeforeParensCut;
using quillo::ReadVersionInfo;
using quillo::RemoveChar;
using quillo::SafeFileName;
using quillo::SecondsToText;
using quillo::SetUpFolders;
using quillo::SkinNameOf;
using quillo::StateCodes;
using quillo::StateName;
using quillo::TimeOfDaySeconds;
using quillo::VersionValue;
using quillo::ZeroPrefix;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

// GetField counts fields from 1, so field 2 of "a|b|c" is "b". A field past the end, or field 0,
// gives the text "None" rather than an empty string. The table also pins a border case: field 2 of
// "a=" is "", while field 2 of "a==b" is "None".
TEST(Util, Fields) {
    const struct {
        const char* text;
        int n;
        char sep;
        const char* field;
    } cases[] = {
        {"a|b|c", 2, '|', "b"},   {"abc", 1, '|', "abc"},  {"abc", 2, '|', "None"},
        {"a==b", 2, '=', "None"}, {"a=", 2, '=', ""},      {"a=b", 3, '=', "None"},
        {"", 1, '|', ""},         {"a|b", 0, '|', "None"}, {"jo\tJoão", 2, '\t', "João"},
    };
    // The text and field number are streamed into the failure message so the failing row can be
    // found.
    for (const auto& c : cases)
        EXPECT_EQ(GetField(QString::fromUtf8(c.text), c.n, QChar(c.sep)),
                  QString::fromUtf8(c.field))
            << c.text << " " << c.n;
    // An empty text has no fields at all, not one empty field.
    EXPECT_EQ(CountFields("", u'|'), 0);
    EXPECT_EQ(CountFields("a|b", u'|'), 2);
    // The blanks around the field are trimmed, so " b " comes back as "b".
    EXPECT_EQ(GetFieldTrimmed(" a | b |", 2, u'|'), "b");
    // A trailing separator adds no empty last field: "a/b/c/" gives "c", not "".
    EXPECT_EQ(LastField("a/b/c/", u'/'), "c");
    // With true, the character is appended only to a text that lacks it, and an empty text stays
    // empty. With false, "a//" comes back as "a/".
    EXPECT_EQ(FixTrailingChar("", u'/', true), "");
    EXPECT_EQ(FixTrailingChar("a", u'/', true), "a/");
    EXPECT_EQ(FixTrailingChar("a//", u'/', false), "a/");
    EXPECT_EQ(RemoveChar("a-b-c", u'-'), "abc");
    // Two zeros are put in front whatever the length of the text, so "7" becomes "007" and is not
    // padded to a width of two.
    EXPECT_EQ(ZeroPrefix("7", 2), "007");
    // The first word keeps its following blank; a text without a blank is returned whole.
    EXPECT_EQ(FirstWord("joao silva"), "joao ");
    EXPECT_EQ(FirstWord("joao"), "joao");
}

// The table pins these rules: a non-empty local part, a single "@", no blanks, and a dot in the
// domain with a final part longer than one letter. It also pins the border pair "a.co" refused and
// "m.com" accepted, which any change to the domain rule must keep.
TEST(Util, EmailValidity) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"ana@mail.com", true},
        {"ana@mail.c", false},
        {"@mail.com", false},
        {"ana@a.co", false},
        {"an a@mail.com", false},
        {"ana@ma@il.com", false},
        {"a_n-a.b@sub.mail.com", true},
        {"ana@mailcom", false},
        {"ana", false},
        {"ana@m.com", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEmailValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// StateName accepts a lower-case code and writes only to its output argument. An unknown code
// leaves the previous value, so the second call still shows "São Paulo".
TEST(Util, Tables) {
    QString name = "antes";
    StateName("sp", name);
    EXPECT_EQ(name, QString::fromUtf8("São Paulo"));
    StateName("XX", name);
    EXPECT_EQ(name, QString::fromUtf8("São Paulo"));
    EXPECT_EQ(StateCodes().size(), 27);
    // An index past the table, 40, gives the same skin name as index 14.
    EXPECT_EQ(SkinNameOf(14), "LiquidSky");
    EXPECT_EQ(SkinNameOf(0), "Black");
    EXPECT_EQ(SkinNameOf(40), "LiquidSky");
    // The extension is compared regardless of case ("JPG" passes). "tiff" is not in the list, and
    // a name without an extension is never an image.
    EXPECT_TRUE(IsImageFile("foto.JPG"));
    EXPECT_FALSE(IsImageFile("foto.tiff"));
    EXPECT_FALSE(IsImageFile("semextensao"));
}

TEST(Util, ParensAndNetwork) {
    // The text between the parentheses is returned; without them the marker "No IP" comes back.
    EXPECT_EQ(IPInParens("SERVIDOR (192.168.0.2)"), "192.168.0.2");
    EXPECT_EQ(IPInParens("SERVIDOR"), "No IP");
    // Leading blanks are trimmed. A text without parentheses gives "None" here, while
    // NameBeforeParensCut is checked only on the case with parentheses.
    EXPECT_EQ(NameBeforeParens("  SERVIDOR (1.2.3.4)"), "SERVIDOR");
    EXPECT_EQ(NameBeforeParens("SERVIDOR"), "None");
    EXPECT_EQ(NameBeforeParensCut("SERVIDOR (1.2.3.4)"), "SERVIDOR");
    // Needs the local resolver to map "localhost". A literal address comes back unchanged.
    EXPECT_EQ(HostToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(HostToIP("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(HostToIP(""), "");  // no name: nothing to resolve (and no query leaves the machine)
}

TEST(Util, TimeTexts) {
    // Each part is padded to two digits. Hours past 999 get a thousands dot: 1234 h and 59 s gives
    // "1.234:00:59".
    EXPECT_EQ(SecondsToText(0), "00:00:00");
    EXPECT_EQ(SecondsToText(3 * 3600 + 4 * 60 + 5), "03:04:05");
    EXPECT_EQ(SecondsToText(qint64(1234) * 3600 + 59), "1.234:00:59");
    // 1 h 2 min 3 s is 3600 + 120 + 3 = 3723 seconds; with true the same time is given in
    // milliseconds, 3723000.
    EXPECT_EQ(TimeOfDaySeconds(false, QTime(1, 2, 3)), 3723);
    EXPECT_EQ(TimeOfDaySeconds(true, QTime(1, 2, 3)), 3723000);
}

TEST(Util, FoldersAndCopies) {
    QTemporaryDir dir;
    const QString deep = dir.filePath("a/b/c");
    // Every missing level of "a/b/c" is created in one call.
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(QDir(deep).exists());
    EXPECT_TRUE(ForceFolders(deep));  // existing: unchanged, still true
    // A relative path is refused, and so is a path that runs through a regular file.
    EXPECT_FALSE(ForceFolders("relativo/x"));
    WriteBytes(dir.filePath("arquivo"), "x");
    EXPECT_FALSE(ForceFolders(dir.filePath("arquivo/sub")));

    // Of the three source files only the two "*.cep" match. "dois.cep" already exists in the
    // target and is not overwritten: the result holds an error line for it, then the source path
    // of the one file copied.
    const QString from = dir.filePath("de"), to = dir.filePath("para");
    ForceFolders(from);
    ForceFolders(to);
    WriteBytes(from + "/um.cep", "1");
    WriteBytes(from + "/dois.cep", "2");
    WriteBytes(from + "/outro.txt", "3");
    WriteBytes(to + "/dois.cep", "antigo");
    QStringList progress;
    const QStringList result =
        copyFilesTo(from, to, "*.cep", [&](const QString& l) { progress << l; });
    EXPECT_EQ(result, (QStringList{"Erro ao copiar " + from + "/dois.cep para " + to + "/dois.cep",
                                   from + "/um.cep"}));
    EXPECT_EQ(ReadBytes(to + "/dois.cep"), "antigo");
    EXPECT_EQ(ReadBytes(to + "/um.cep"), "1");
    EXPECT_FALSE(QFile::exists(to + "/outro.txt"));
    // The progress callback gets a first line naming the operation and the pattern, and six lines
    // in all: two per matched file plus two more.
    EXPECT_EQ(progress.first(), QString::fromUtf8("Operação copyFilesTo *.cep"));
    EXPECT_EQ(progress.size(), 2 + 2 * 2);
    // No match gives an empty result, and the progress callback may be left out.
    EXPECT_TRUE(copyFilesTo(from, to, "*.none").isEmpty());
}

// A copy of the running test binary, read through the Linux "/proc/self/exe" link, carries a real
// version record because it is linked with the same routines.
TEST(Util, VersionRecord) {
    QTemporaryDir dir;
    // A program of ours carries its version: a copy of this test program, which is linked
    // with the same routines, under one of our names.
    const QString ours = dir.filePath("QuilloPRJ");
    // ASSERT, because every later check reads this copy.
    ASSERT_TRUE(QFile::copy("/proc/self/exe", ours));
    const TVersionInfo info = ReadVersionInfo(ours);
    EXPECT_EQ(info.names[0], QString::fromUtf8("Informações sobre o arquivo"));
    // Keys are matched without regard to case; an unknown key gives "None".
    EXPECT_EQ(VersionValue("FileVersion", info), QUILLO_VERSION);
    EXPECT_EQ(VersionValue("fileversion", info), QUILLO_VERSION);
    EXPECT_EQ(VersionValue("Coments", info), "None");
    EXPECT_EQ(FileVersionText(), "None");  // the test program is not one of ours

    WriteBytes(dir.filePath("Reelbox"), "no version in here");
    // A missing file, a known name holding no record, a missing sibling path, a system binary and
    // a folder must all give the "not found" heading and "None" for every key.
    for (const QString& none :
         {QStringLiteral("/nonexistent/QuilloPRJ"), dir.filePath("Reelbox"),
          dir.path() + "/../quillo-doc", QStringLiteral("/bin/ls"), dir.path()}) {
        const TVersionInfo other = ReadVersionInfo(none);
        EXPECT_EQ(other.names[0], QString::fromUtf8("Versão não encontrada")) << none.toStdString();
        EXPECT_EQ(VersionValue("FileVersion", other), "None") << none.toStdString();
    }
}

// SafeFileName writes "/", "\", tab and "%" itself as "%" plus two upper-case hex digits. A
// leading dot is escaped too, so no name is ".", ".." or hidden. Only the first dot changes:
// "../../x" gives "%2E.%2F..%2Fx". Escaping "%" keeps texts apart: "a/b" becomes "a%2Fb" but
// "a%2Fb" becomes "a%252Fb". Colons, blanks and accented letters are kept.
TEST(Util, SafeFileNames) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"jo_ana_Livro_Dom Casmurro_201537_953", "jo_ana_Livro_Dom Casmurro_201537_953"},
        {"a/b", "a%2Fb"},
        {"../../x", "%2E.%2F..%2Fx"},
        {"..", "%2E."},
        {".", "%2E"},
        {".oculto", "%2Eoculto"},
        {"a.b", "a.b"},
        {"c:\\x", "c:%5Cx"},
        {"tab\there", "tab%09here"},
        {"100% ação", "100%25 ação"},
        {"a%2Fb", "a%252Fb"},
        {"%", "%25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;

    // A text longer than the limit is cut to at most 200 UTF-8 bytes. The result is the same on
    // every call, differs when the text differs, and holds no "/".
    const QString longText = QString(300, u'x');
    const QString name = SafeFileName(longText);
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_EQ(SafeFileName(longText), name);        // stable
    EXPECT_NE(SafeFileName(longText + "y"), name);  // distinct texts, distinct names
    EXPECT_FALSE(name.contains(u'/'));
    // A cut never splits a character: "ç" is two bytes, "𝄞" four.
    for (const QString& wide : {QString(300, QChar(0xE7)), QString::fromUtf8("x𝄞").repeated(100)}) {
        const QString cut = SafeFileName(wide);
        EXPECT_LE(cut.toUtf8().size(), 200);
        EXPECT_GE(cut.toUtf8().size(), 196);
        EXPECT_TRUE(wide.startsWith(cut.left(cut.indexOf(u'~'))));
        EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
    }
}

// Nine texts that differ only in how they are escaped must give nine different names, so none of
// them can overwrite another's file.
TEST(Util, TextsThatDifferNameDifferentFiles) {
    const QStringList texts = {"a/b", "a%2Fb", "a%252Fb", "a%b",  "a%25b",
                               ".x",  "%2Ex",  "a\\b",    "a%5Cb"};
    QSet<QString> names;
    for (const QString& t : texts) names.insert(SafeFileName(t));
    EXPECT_EQ(names.size(), texts.size());
}

// The anchor copies the same text character by character and encodes it, which is linear work.
// Shortening must stay within 20 times that anchor. "sink" is checked afterwards so the anchor's
// work is not dropped.
TEST(Util, ShorteningALongTextIntoAFileNameTakesLinearTime) {
    const QString text = QString(50000, u'x') + QString::fromUtf8("ação/fim");
    QString name;
    const double shorten = quillo::test::FastestRun([&] { name = SafeFileName(text); }, 3);
    qsizetype sink = 0;
    const double anchor = quillo::test::FastestRun([&] {
        QString copy;
        for (QChar c : text) copy += c;
        sink += copy.toUtf8().size();
    });
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_GT(sink, 0);
    EXPECT_LT(shorten, 20 * anchor) << shorten << " s, anchor " << anchor << " s";
}

// AdoptEarlierSafeName returns the name now used for the text. If a file exists under the text
// itself and none under the new name, the file is renamed and its old path is stored in "from".
// "100% ação" now maps to "100%25 ação", so the old file moves there with its data.
TEST(Util, AFileNamedTheEarlierWayIsTakenOver) {
    QTemporaryDir dir;
    // Before "%" was escaped, "100% ação" was stored under its own text.
    WriteBytes(dir.filePath(QString::fromUtf8("100% ação.Cobra")), "dados");
    QString from;
    EXPECT_EQ(AdoptEarlierSafeName(dir.path(), QString::fromUtf8("100% ação"), ".Cobra", &from),
              QString::fromUtf8("100%25 ação"));
    EXPECT_EQ(from, dir.filePath(QString::fromUtf8("100% ação.Cobra")));
    EXPECT_EQ(ReadBytes(dir.filePath(QString::fromUtf8("100%25 ação.Cobra"))), "dados");
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromUtf8("100% ação.Cobra"))));

    // "a%25b" was stored as "a%25b", which is now the name of "a%b": that file is not taken.
    WriteBytes(dir.filePath("a%25b.Cobra"), "de a%b");
    // The old-style name of "a%25b" is "a%25b", which is now the name of "a%b". That file is left
    // alone and "from" stays empty.
    EXPECT_EQ(AdoptEarlierSafeName(dir.path(), "a%25b", ".Cobra", &from), "a%2525b");
    EXPECT_TRUE(from.isEmpty());
    EXPECT_EQ(ReadBytes(dir.filePath("a%25b.Cobra")), "de a%b");

    // A present file wins; texts without "%" keep their name and nothing is renamed.
    WriteBytes(dir.filePath("x%y.Cobra"), "antigo");
    WriteBytes(dir.filePath("x%25y.Cobra"), "atual");
    // When both files exist, the one under the new name is used and the old file is not touched.
    EXPECT_EQ(AdoptEarlierSafeName(dir.path(), "x%y", ".Cobra", &from), "x%25y");
    EXPECT_TRUE(from.isEmpty());
    EXPECT_EQ(ReadBytes(dir.filePath("x%y.Cobra")), "antigo");
    EXPECT_EQ(AdoptEarlierSafeName(dir.path(), "plain/x", ".Cobra", &from), "plain%2Fx");
    EXPECT_TRUE(from.isEmpty());
}

TEST(Folders, SetUpCreatesTheFolderSetAndLeavesExistingOnesAlone) {
    // Kept alive for the whole test, because SetUpFolders below replaces the folder set that
    // Folders() returns.
    quillo::ScopedFolders keep;
    QTemporaryDir dir;
    const QString docs = dir.filePath("docs"), pub = dir.filePath("pub"),
                  common = dir.filePath("common");
    // An earlier data folder holding a file, opened to group and others, checks that setup keeps
    // its content but takes those rights away.
    ASSERT_TRUE(QDir().mkpath(docs + "/Tervia/Quillo Algo"));
    WriteBytes(docs + "/Tervia/Quillo Algo/Coisas.coisa", "dados");
    // Left readable by every user by an earlier run.
    QFile::setPermissions(docs + "/Tervia/Quillo Algo",
                          QFile::permissions(docs + "/Tervia/Quillo Algo") | QFile::ReadOther |
                              QFile::ExeOther | QFile::ReadGroup);
    quillo::test::LogCapture log;
    QString failed;
    ASSERT_TRUE(SetUpFolders(docs, pub, common, &failed)) << failed.toStdString();
    const FolderSet& f = Folders();
    // The data and settings folders are the user's alone.
    for (const QString& folder : {f.AppFolder, f.DataFolder})
        EXPECT_EQ(QFile::permissions(folder) &
                      (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                  QFile::Permissions())
            << folder.toStdString();
    // The app folder is returned with a trailing "/" and the data folder without one.
    EXPECT_EQ(f.AppFolder, docs + "/Tervia/Apps/Quillo Algo/");
    EXPECT_EQ(f.DataFolder, docs + "/Tervia/Quillo Algo");
    EXPECT_EQ(f.CepFolder, pub + "/Tervia/Data Manager/cep");
    EXPECT_EQ(f.ControlFolder, docs + "/Tervia/Quillo Algo/FControle");
    for (const QString& folder : {f.AppFolder, f.DataFolder, f.MessFolder, f.EmailFolder,
                                  f.DataManagerFolder, f.PublicFolder, f.UserStoreFolder,
                                  f.CommonFolder, f.LocalesFolder, f.CepFolder, f.ControlFolder})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    EXPECT_EQ(ReadBytes(docs + "/Tervia/Quillo Algo/Coisas.coisa"), "dados");

    // A regular file where the documents folder should be makes setup fail, and "failed" names the
    // path that could not be made.
    WriteBytes(dir.filePath("blocked"), "a file where a folder should be");
    EXPECT_FALSE(SetUpFolders(dir.filePath("blocked"), pub, common, &failed));
    EXPECT_TRUE(failed.startsWith(dir.filePath("blocked")));
}

// The shipped data is found in "{prefix}/share/quillo" for a program installed in
// "{prefix}/bin", and beside the program in a build tree or any other folder.
TEST(Folders, ShippedDataIsFoundInstalledOrBesideTheProgram) {
    // Only "usr" has "share/quillo" beside its "bin", so "opt/bin" keeps the data with the
    // program.
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/usr/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/usr/share/quillo"));
    ASSERT_TRUE(QDir().mkpath(root + "/opt/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/build/src/app"));
    ASSERT_TRUE(QDir().mkpath(root + "/build/share/quillo"));
    // Each program folder is given with and without a trailing "/". Every non-empty result ends
    // with "/", and an empty program folder gives an empty result.
    const struct {
        QString program, expected;
    } cases[] = {
        {root + "/usr/bin/", root + "/usr/share/quillo/"},
        {root + "/usr/bin", root + "/usr/share/quillo/"},
        // a "bin" without the installed data beside it keeps the data with the program
        {root + "/opt/bin/", root + "/opt/bin/"},
        // a build folder: the data is copied beside the programs
        {root + "/build/src/app/", root + "/build/src/app/"},
        {root + "/build/src/app", root + "/build/src/app/"},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillo::ShareFolderFor(c.program), c.expected) << c.program.toStdString();
}
