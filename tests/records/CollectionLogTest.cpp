/*
 * Tests the collection log kept per loan. TCobrancaManager holds dated TCobranca entries, each
 * with an e-mail flag and a call record, and writes them to identifier plus ".Cobra" in a data
 * folder. The parametrised cases run in both loading modes. ScopedClock fixes the time stamped on
 * new entries, and LogCapture gathers messages so a case can demand none or count one. Covered are
 * which entries are written, how identifiers become file names, a file under an older name,
 * missing keys, moved entries, the modified flag and reading on first use.
 */
#include "Clock.h"
#include "CollectionLog.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using quillo::ScopedClock;
using quillo::test::LogCapture;

namespace {
// A loan identifier in the shape idOf builds elsewhere, with a blank in the title that the file
// name must carry.
const QString kLoan = QStringLiteral("jo_ana_Livro_Dom Casmurro_201537_953");

// Every case runs with the log read at once and with the log read on first use.
class Cobrancas : public ::testing::TestWithParam<TLogLoading> {
  protected:
    // Each case gets a fresh folder, so files never pass between the eager and lazy runs.
    QTemporaryDir dir;
    LogCapture log;
};
INSTANTIATE_TEST_SUITE_P(Loading, Cobrancas,
                         ::testing::Values(TLogLoading::Eager, TLogLoading::Lazy),
                         [](const auto& info) {
                             // Gives the instances readable names, Eager and Lazy, instead of
                             // numbers.
                             return info.param == TLogLoading::Eager ? "Eager" : "Lazy";
                         });
}  // namespace

TEST_P(Cobrancas, OnlyEntriesWithAnEventAreWrittenAndTheyReloadInOrder) {
    {
        // New entries take their creation time from this clock, and 09:00:01 is read back below.
        ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
        TCobrancaManager log1(kLoan, dir.path(), GetParam());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        // Only entries with an e-mail sent or a call registered reach the file, so two of the
        // three survive.
        log1.CobrancaIns("13/03/2015");  // nothing happened: not written
        log1.CobrancaIns("16/03/2015");
        TCobranca* call = log1.p_CobrancaAtu();
        call->p_Fonema().set_p_Fone("(11) 5555-0000");
        // The empty middle line must survive the round trip as an empty element.
        call->p_Fonema().p_Obs() << "prometeu devolver"
                                 << ""
                                 << "na sexta";
        call->set_p_FonemaRegistrado(true);
        ASSERT_TRUE(log1.Save());
        // The file is named after the identifier, and its blank is kept as it is.
        EXPECT_TRUE(QFile::exists(dir.filePath(kLoan + ".Cobra")));
    }
    ScopedClock later(QDateTime(QDate(2015, 3, 20), QTime(18, 0, 0)));
    TCobrancaManager back(kLoan, dir.path(), GetParam());
    ASSERT_EQ(back.p_Count(), 2);
    // Finding by position or by date makes the found entry current and returns its index, or -1
    // when there is none.
    ASSERT_EQ(back.CobrancaFind(0), 0);
    EXPECT_EQ(back.p_CobrancaAtu()->p_Data(), "10/03/2015");
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "09:00:01");
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_FALSE(back.p_CobrancaAtu()->p_FonemaRegistrado());
    ASSERT_EQ(back.CobrancaFind("16/03/2015"), 1);
    EXPECT_FALSE(back.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_TRUE(back.p_CobrancaAtu()->p_FonemaRegistrado());
    EXPECT_EQ(back.p_CobrancaAtu()->p_Fonema().p_Fone(), "(11) 5555-0000");
    EXPECT_EQ(back.p_CobrancaAtu()->p_Fonema().p_Obs(),
              (QStringList{"prometeu devolver", "", "na sexta"}));

    // A date not logged before is created anew, with the time of now.
    EXPECT_EQ(back.CobrancaFind("13/03/2015"), -1);
    // The new entry is stamped with the present clock, 18:00:00, not the time of the first
    // session.
    back.CobrancaIns("13/03/2015");
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "18:00:00");
    // A logged date keeps its state and creation time.
    back.CobrancaIns("10/03/2015");
    // Inserting a date already present makes that entry current instead of adding a second one.
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "09:00:01");
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_P(Cobrancas, UnsafeIdentifiersStayInsideTheDataFolder) {
    const QString sub = dir.filePath("dados");
    ASSERT_TRUE(QDir().mkpath(sub));
    // Three identifiers that, used raw as file names, would name a subfolder, climb out of the
    // folder, or name the parent itself.
    for (const QString& id : {QStringLiteral("eu_ele_Livro_a/b_2015310_900"),
                              QStringLiteral("../../x"), QStringLiteral("..")}) {
        TCobrancaManager log1(id, sub, GetParam());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(log1.Save()) << id.toStdString();
        // Every file lands directly in sub, whatever the identifier holds.
        EXPECT_EQ(QFileInfo(log1.documentFileName()).absolutePath(),
                  QFileInfo(sub).absoluteFilePath());
        TCobrancaManager back(id, sub, GetParam());  // the same identifier finds the same file
        EXPECT_EQ(back.p_Count(), 1) << id.toStdString();
    }
    // Three distinct files, so the escaping keeps the identifiers apart, and nothing reaches the
    // parent folder.
    EXPECT_EQ(QDir(sub).entryList(QDir::Files).size(), 3)
        << QDir(sub).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    // Inside the document the identifier is kept as it is.
    QStringList lines;
    // Here the leading dot and each slash are escaped, so the name is a single path part that is
    // neither "." nor "..".
    quillo::ReadTextLines(sub + "/%2E.%2F..%2Fx.Cobra", lines);
    EXPECT_TRUE(lines.contains("<Section Nome=\"../../x\">"));
}

TEST_P(Cobrancas, ALogStoredUnderTheEarlierNameOfItsLoanIsFound) {
    // A percent sign is escaped as %25 in the file name, so the present name and the raw
    // identifier differ.
    const QString id = QString::fromUtf8("eu_ele_Livro_100% Jovem_2015310_900");
    {
        TCobrancaManager first(id, dir.path(), GetParam());
        first.CobrancaIns("10/03/2015");
        first.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(first.Save());
    }
    // Earlier versions named the file by the identifier as it is.
    const QString present =
        dir.filePath(QString::fromUtf8("eu_ele_Livro_100%25 Jovem_2015310_900.Cobra"));
    // Moves the log to the raw identifier name, so it exists only under that name.
    ASSERT_TRUE(QFile::rename(present, dir.filePath(id + ".Cobra")));
    TCobrancaManager back(id, dir.path(), GetParam());
    EXPECT_EQ(back.p_Count(), 1);
    // Loading finds the old name, renames the file to the present one and logs this once.
    EXPECT_TRUE(QFile::exists(present));
    EXPECT_EQ(log.count("renomeado"), 1);
}

TEST_P(Cobrancas, AnEntryMissingKeysKeepsWhatItHas) {
    // A hand-written document whose only entry carries just the emailEnviado key, using the CRLF
    // line ends and lower-case closing tag that saved documents use.
    quillo::test::WriteBytes(
        dir.filePath(kLoan + ".Cobra"),
        ("<Section Nome=\"" + kLoan +
         "\">\r\n"
         "  <Header Nome=\"10/03/2015\t08:00:00\">\r\n"
         "    <Key Nome=\"emailEnviado\" Tipo=\"Boolean\">\r\n      True\r\n    </key>\r\n"
         "  </Header>\r\n</Section>\r\n</Manager>\r\n")
            .toUtf8());
    TCobrancaManager back(kLoan, dir.path(), GetParam());
    ASSERT_EQ(back.CobrancaFind("10/03/2015"), 0);
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    // With no Data key, the date is taken from the header name, the part before the tab.
    EXPECT_EQ(back.p_CobrancaAtu()->p_Data(), "10/03/2015");
    // Each missing key is logged once, by name.
    EXPECT_EQ(log.count("sem a chave Data"), 1);
    EXPECT_EQ(log.count("sem a chave Fone"), 1);
}

TEST_P(Cobrancas, AnEntryMovedToAnotherDateLeavesItsOldPlaceInTheDocument) {
    {
        ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
        TCobrancaManager log1(kLoan, dir.path(), GetParam());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        log1.CobrancaIns("13/03/2015");
        log1.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
        ASSERT_TRUE(log1.Save());
    }
    {
        TCobrancaManager log1(kLoan, dir.path(), GetParam());
        ASSERT_EQ(log1.CobrancaFind("10/03/2015"), 0);
        // Changing the date of the current entry re-keys it: the new date finds it, and the old
        // one no longer does.
        log1.p_CobrancaAtu()->set_p_Data("11/03/2015");
        log1.p_CobrancaAtu()->set_p_Hora("10:00:00");
        EXPECT_EQ(log1.CobrancaFind("11/03/2015"), 0);
        EXPECT_EQ(log1.CobrancaFind("10/03/2015"), -1);
        ASSERT_TRUE(log1.Save());
    }
    TCobrancaManager back(kLoan, dir.path(), GetParam());
    // Two entries after reload, so the moved entry is not also written under its old date.
    EXPECT_EQ(back.p_Count(), 2);
    EXPECT_EQ(back.CobrancaFind("10/03/2015"), -1);
    ASSERT_GE(back.CobrancaFind("11/03/2015"), 0);
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "10:00:00");
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    ASSERT_GE(back.CobrancaFind("13/03/2015"), 0);
    EXPECT_TRUE(back.p_CobrancaAtu()->p_FonemaRegistrado());
}

TEST_P(Cobrancas, ChangedMeansASaveWouldWriteSomethingNew) {
    {
        ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
        TCobrancaManager log1(kLoan, dir.path(), GetParam());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        log1.CobrancaIns("13/03/2015");
        log1.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
        log1.p_CobrancaAtu()->p_Fonema().p_Obs() << "prometeu";
        // Changes set the modified flag, and a successful save clears it.
        EXPECT_TRUE(log1.p_Modified());
        ASSERT_TRUE(log1.Save());
        EXPECT_FALSE(log1.p_Modified());
    }
    // Finds an entry by date, failing the case if it is absent, and returns the entry to change.
    auto at = [](TCobrancaManager& l, const char* data) -> TCobranca& {
        EXPECT_GE(l.CobrancaFind(data), 0) << data;
        return *l.p_CobrancaAtu();
    };
    // Each case reloads the saved log and applies one change. Modified must be true only when a
    // save would write something new.
    const struct {
        const char* what;
        std::function<void(TCobrancaManager&)> change;
        bool modified;
    } cases[] = {
        {"nothing", [](TCobrancaManager&) {}, false},
        {"every entry read",
         [](TCobrancaManager& l) {
             // Reading through the accessors, even the notes list taken by reference, must not
             // count as a change.
             for (const auto& c : l.cobrancas()) (void)c->p_Fonema().p_Obs().size();
             (void)l.p_Count();
         },
         false},
        {"a date without an event", [](TCobrancaManager& l) { l.CobrancaIns("20/03/2015"); },
         false},
        {"a logged date again", [](TCobrancaManager& l) { l.CobrancaIns("10/03/2015"); }, false},
        {"an e-mail sent again",
         [&](TCobrancaManager& l) { at(l, "10/03/2015").set_p_EmailEnviado(true); }, false},
        {"an e-mail on a new date",
         [](TCobrancaManager& l) {
             l.CobrancaIns("20/03/2015");
             l.p_CobrancaAtu()->set_p_EmailEnviado(true);
         },
         true},
        {"a call on a mailed date",
         [&](TCobrancaManager& l) { at(l, "10/03/2015").set_p_FonemaRegistrado(true); }, true},
        {"a line of notes",
         [&](TCobrancaManager& l) { at(l, "13/03/2015").p_Fonema().p_Obs() << "de novo"; }, true},
        {"the number called",
         [&](TCobrancaManager& l) { at(l, "13/03/2015").p_Fonema().set_p_Fone("5555"); }, true},
        {"an entry moved to another date",
         [&](TCobrancaManager& l) { at(l, "10/03/2015").set_p_Data("11/03/2015"); }, true},
        {"a creation time",
         [&](TCobrancaManager& l) { at(l, "13/03/2015").set_p_Hora("10:00:00"); }, true},
    };
    // Inserting a new date with no event, repeating a logged date or setting the e-mail flag to
    // the value it already has would leave the file unchanged, so none of these counts. Every
    // other change does count.
    for (const auto& c : cases) {
        TCobrancaManager log1(kLoan, dir.path(), GetParam());
        EXPECT_FALSE(log1.p_Modified()) << c.what;
        c.change(log1);
        EXPECT_EQ(log1.p_Modified(), c.modified) << c.what;
    }
    // No case may log anything, so even the lazy reloads log nothing.
    EXPECT_EQ(log.lines().size(), 0);
}

// A lazy log reads its document when first used, not when made: what the file holds then is
// what it shows.
TEST(CobrancasLazy, TheDocumentIsReadOnFirstUse) {
    QTemporaryDir dir;
    LogCapture log;
    // Each pass deletes this file before the lazy manager is made, and another manager writes it
    // afterwards.
    const QString file = dir.filePath(kLoan + ".Cobra");
    const struct {
        const char* what;
        // Each use must return 1, seeing the one e-mailed entry as counted, listed, current or
        // found, or giving a non-empty file name. A read at construction would have found no file.
        std::function<int(TCobrancaManager&)> use;
    } uses[] = {
        {"count", [](TCobrancaManager& l) { return l.p_Count(); }},
        {"entries", [](TCobrancaManager& l) { return int(l.cobrancas().size()); }},
        {"current", [](TCobrancaManager& l) { return l.p_CobrancaAtu() ? 1 : 0; }},
        {"find a date", [](TCobrancaManager& l) { return l.CobrancaFind("10/03/2015") + 1; }},
        {"find a position", [](TCobrancaManager& l) { return l.CobrancaFind(0) + 1; }},
        {"file", [](TCobrancaManager& l) { return l.documentFileName().isEmpty() ? 0 : 1; }},
        {"insert", [](TCobrancaManager& l) { return l.CobrancaIns("10/03/2015"), l.p_Count(); }},
    };
    for (const auto& u : uses) {
        QFile::remove(file);
        TCobrancaManager lazy(kLoan, dir.path(), TLogLoading::Lazy);
        EXPECT_FALSE(lazy.p_Loaded()) << u.what;
        EXPECT_FALSE(lazy.p_Modified()) << u.what;
        {
            // Uses the default loading mode to write the document that the lazy manager has not
            // read yet.
            TCobrancaManager other(kLoan, dir.path());
            other.CobrancaIns("10/03/2015");
            other.p_CobrancaAtu()->set_p_EmailEnviado(true);
            ASSERT_TRUE(other.Save());
        }
        EXPECT_EQ(u.use(lazy), 1) << u.what;
        EXPECT_TRUE(lazy.p_Loaded()) << u.what;
        ASSERT_EQ(lazy.CobrancaFind("10/03/2015"), 0) << u.what;
        EXPECT_TRUE(lazy.p_CobrancaAtu()->p_EmailEnviado()) << u.what;
        // Loading on first use does not count as a change.
        EXPECT_FALSE(lazy.p_Modified()) << u.what;
    }
    // Saving an unread log reads it first: what was there stays.
    TCobrancaManager lazy(kLoan, dir.path(), TLogLoading::Lazy);
    ASSERT_TRUE(lazy.Save());
    // Reads with the default mode, so it sees exactly what the lazy save left.
    TCobrancaManager back(kLoan, dir.path());
    EXPECT_EQ(back.p_Count(), 1);
    EXPECT_EQ(log.lines().size(), 0);
}
