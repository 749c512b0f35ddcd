// The loans register and its collection logs on disk: a save writes only the logs that
// changed, and logs read on first use behave as logs read with their loans.
#include "Clock.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using quillo::ScopedClock;
using quillo::test::LogCapture;

namespace {
// Every file's modification time is set to this after writing, so a file with any other time was
// written again.
const QDateTime kLongAgo(QDate(2001, 1, 1), QTime(12, 0));
// Titles of the four saved loans, in the order they come back from the document.
const QStringList kThings{"A", "B", "C", "D"};

// Loans differ in identifier, and so in log file name, only by the title.
QString idOf(const QString& aThing) {
    return "jo_ana_Livro_" + aThing + "_201537_953";
}

// A loan of book aThing from jo to ana; each thing its own identifier.
TEmprestimo& addLoan(TEmprestimoManager& reg, const QString& aThing) {
    // EmprestimoIns makes the new loan current, which is why it is reached through
    // p_EmprestimoAtu.
    reg.EmprestimoIns();
    TEmprestimo& e = *reg.p_EmprestimoAtu();
    e.set_p_ID(idOf(aThing));
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna");
    e.set_p_OQ("Livro\t" + aThing);
    e.set_p_DataCad("07/03/2015");
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    // Dias with the one date 10/03/2015 makes the loan due on that date. The due-loan test adds
    // dates to change this.
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.set_p_CobraHoraEnvio("14:00:00");
    e.p_DatasCobranca() << "10/03/2015";
    return e;
}

void mailOn(TEmprestimo& e, const QString& aData) {
    // CobraCreate gives the loan its log before the entry is inserted. The e-mail flag is what
    // makes the entry worth writing.
    e.CobraCreate();
    e.p_CobrancaManager()->CobrancaIns(aData);
    e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
}

void setModified(const QString& aFile, const QDateTime& aWhen) {
    QFile f(aFile);
    // A failed ASSERT here returns from this helper only, but it still marks the calling test as
    // failed.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << aFile.toStdString();
    ASSERT_TRUE(f.setFileTime(aWhen, QFileDevice::FileModificationTime));
}

QDateTime modifiedAt(const QString& aFile) {
    return QFileInfo(aFile).fileTime(QFileDevice::FileModificationTime);
}

// Loans A to D, each with a log of one e-mailed date, saved; every file dated long ago.
void writeRegister(const QString& aDir) {
    // Fixed clock, so every register made this way holds entries stamped 10/03/2015 09:00:01.
    ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
    TEmprestimoManager reg("Emprestimos", aDir);
    for (const QString& t : kThings) mailOn(addLoan(reg, t), "10/03/2015");
    ASSERT_TRUE(reg.save());
    // Dating every file long ago lets a later check tell which files a save touched.
    for (const QString& f : QDir(aDir).entryList(QDir::Files))
        setModified(aDir + '/' + f, kLongAgo);
}

// Everything a reload gives of a register: each loan's stored fields and its log.
QStringList dump(TEmprestimoManager& reg) {
    // One line per loan with its stored fields joined by "|", then one indented line per log
    // entry. A loan with no log gives only its own line.
    QStringList lines;
    for (const auto& e : reg.p_Emprestimos()) {
        lines << QStringList{e->p_ID(),
                             e->p_Eu(),
                             e->p_Quem(),
                             e->p_OQ(),
                             e->p_ParaDe(),
                             e->p_CobraQuando(),
                             e->p_DataAtrazo(),
                             e->p_DatasCobranca().join(','),
                             e->p_fones().join(','),
                             QString::number(e->p_CobraTel())}
                     .join('|');
        if (!e->p_CobrancaManager()) continue;
        for (const auto& c : e->p_CobrancaManager()->cobrancas())
            lines << QStringList{"  ",
                                 c->p_Data(),
                                 c->p_Hora(),
                                 QString::number(c->p_EmailEnviado()),
                                 QString::number(c->p_FonemaRegistrado()),
                                 c->p_Fonema().p_Fone(),
                                 c->p_Fonema().p_Obs().join('/')}
                         .join('|');
    }
    return lines;
}

class LogsOnDisk : public ::testing::TestWithParam<TLogLoading> {
  protected:
    // The loading mode is set before initialize, so the logs made while the document is read
    // follow it.
    std::unique_ptr<TEmprestimoManager> open(const QString& aDir,
                                             const QString& aName = "Emprestimos") {
        auto reg = std::make_unique<TEmprestimoManager>(aName, aDir);
        reg->set_p_LogLoading(GetParam());
        reg->initialize();
        return reg;
    }
    LogCapture log;
};
INSTANTIATE_TEST_SUITE_P(Loading, LogsOnDisk,
                         ::testing::Values(TLogLoading::Eager, TLogLoading::Lazy),
                         [](const auto& info) {
                             return info.param == TLogLoading::Eager ? "Eager" : "Lazy";
                         });
}  // namespace

TEST_P(LogsOnDisk, ASaveWritesTheLoansDocumentAndOnlyTheLogsThatChanged) {
    using Change = std::function<void(TEmprestimoManager&)>;
    // Makes the loan with title t current by identifier, failing the case if it is missing.
    auto loan = [](TEmprestimoManager& reg, const QString& t) -> TEmprestimo& {
        EXPECT_GE(reg.findByID(idOf(t)), 0) << t.toStdString();
        return *reg.p_EmprestimoAtu();
    };
    const struct {
        const char* what;
        Change change;
        QSet<QString> rewritten;   // logs of A to D written again
        QStringList inDocument;    // loans in "Emprestimos.empst" after the save
        QSet<QString> newLogs;     // logs that did not exist before
        bool saves = true;         // whether the change is a save of this register
        QStringList history = {};  // loans in "EmprestimosHist.empst"
    } cases[] = {
        {"nothing", [](TEmprestimoManager&) {}, {}, kThings, {}},
        {"a date mailed on one loan",
         [&](TEmprestimoManager& r) { mailOn(loan(r, "B"), "13/03/2015"); },
         {"B"},
         kThings,
         {}},
        {"logs read, nothing changed",
         [&](TEmprestimoManager& r) {
             for (const QString& t : kThings) {
                 TEmprestimo& e = loan(r, t);
                 // Every way of reading a loan and its log is used here, along with a find and an
                 // insert of a date with no event. None of them may cause a log to be written
                 // again.
                 e.set_p_AtrazadoFlag(true);
                 (void)e.getInfo();
                 e.p_CobrancaManager()->CobrancaFind("10/03/2015");
                 e.p_CobrancaManager()->CobrancaIns("13/03/2015");  // nothing happened on it
             }
         },
         {},
         kThings,
         {}},
        {"a loan's own fields",
         [&](TEmprestimoManager& r) { loan(r, "C").putFones({"5555"}); },
         {},
         kThings,
         {}},
        {"a new loan with its log",
         [](TEmprestimoManager& r) { addLoan(r, "E").CobraCreate(); },
         {},
         kThings + QStringList{"E"},
         {"E"}},
        {"a new loan without a log",
         [](TEmprestimoManager& r) { addLoan(r, "E"); },
         {},
         kThings + QStringList{"E"},
         {}},
        {"a deleted loan",
         [&](TEmprestimoManager& r) {
             // Makes D current, since EmprestimoDel acts on the current loan.
             loan(r, "D");
             r.EmprestimoDel(true);
         },
         {},
         {"A", "B", "C"},
         {}},
        {"a returned loan",
         [](TEmprestimoManager& r) { ASSERT_TRUE(r.DarBaixa(idOf("B"))); },
         {},
         {"A", "C", "D"},
         {},
         false,
         {"B"}},
    };
    // Each case starts from the same four saved loans in a fresh folder. The return case writes
    // through DarBaixa alone: B moves to the history document, and its log stays on disk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeRegister(dir.path());
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        const QSet<QString> before(files.begin(), files.end());
        {
            // A later clock, so any entry made in the case is stamped 13/03/2015.
            ScopedClock clock(QDateTime(QDate(2015, 3, 13), QTime(10, 0)));
            auto reg = open(dir.path());
            c.change(*reg);
            // A return is written by DarBaixa itself, so that case skips the save.
            if (c.saves) {
                ASSERT_TRUE(reg->save());
            }
        }
        // The loans document is written whole, every time.
        EXPECT_NE(modifiedAt(dir.filePath("Emprestimos.empst")), kLongAgo);
        for (const QString& t : kThings) {
            const QString file = TCobrancaManager::DocumentFileNameOf(idOf(t), dir.path());
            ASSERT_TRUE(QFile::exists(file)) << t.toStdString();  // no log is ever removed
            // A log's time differs from kLongAgo exactly when the case expects that log rewritten.
            EXPECT_EQ(modifiedAt(file) != kLongAgo, c.rewritten.contains(t)) << t.toStdString();
        }
        QSet<QString> made;
        for (const QString& f : QDir(dir.path()).entryList({"*.Cobra"}, QDir::Files))
            if (!before.contains(f)) made << f.section('_', 3, 3);
        EXPECT_EQ(made, c.newLogs);

        TEmprestimoManager back("Emprestimos", dir.path());
        back.initialize();
        QStringList stored;
        // Titles in document order, taken from the text after the tab in p_OQ.
        for (const auto& e : back.p_Emprestimos()) stored << e->p_OQ().section('\t', 1);
        EXPECT_EQ(stored, c.inDocument);
        TEmprestimoManager history("EmprestimosHist", dir.path());
        history.initialize();
        QStringList returned;
        for (const auto& e : history.p_Emprestimos())
            if (e->p_Devolvido()) returned << e->p_OQ().section('\t', 1);
        EXPECT_EQ(returned, c.history);
        for (const QString& t : c.rewritten) {
            ASSERT_GE(back.findByID(idOf(t)), 0);
            // The only rewritten log, B's, holds its first entry and the one added, so it has 2.
            EXPECT_EQ(back.p_EmprestimoAtu()->p_CobrancaManager()->p_Count(), 2);
        }
    }
    EXPECT_EQ(log.lines().size(), 0) << log.lines().join('\n').toStdString();
}

TEST_P(LogsOnDisk, AReloadAfterSavingOnlyChangedLogsGivesWhatAFullSaveGives) {
    // One folder gets the normal save. In the other, every kept log is also saved afterwards, as
    // it would be by a save of all logs.
    QTemporaryDir changedOnly, everything;
    QStringList dumps[2];
    int i = 0;
    for (QTemporaryDir* dir : {&changedOnly, &everything}) {
        writeRegister(dir->path());
        {
            ScopedClock clock(QDateTime(QDate(2015, 3, 13), QTime(10, 0)));
            auto reg = open(dir->path());
            // findByID makes the found loan current, and each change below acts on the current
            // loan.
            reg->findByID(idOf("A"));
            // A changes only a field of its own, B gains a mailed date and C a call with notes on
            // its existing entry. D is deleted, and E is new with a log.
            reg->p_EmprestimoAtu()->set_p_CobraTel(true);
            reg->findByID(idOf("B"));
            mailOn(*reg->p_EmprestimoAtu(), "13/03/2015");
            reg->findByID(idOf("C"));
            TCobrancaManager& calls = *reg->p_EmprestimoAtu()->p_CobrancaManager();
            // Finds C's existing entry, so the call is recorded on it and not on a new date.
            calls.CobrancaFind("10/03/2015");
            calls.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
            calls.p_CobrancaAtu()->p_Fonema().set_p_Fone("5555");
            calls.p_CobrancaAtu()->p_Fonema().p_Obs() << "prometeu"
                                                      << "na sexta";
            reg->findByID(idOf("D"));
            reg->EmprestimoDel(true);
            mailOn(addLoan(*reg, "E"), "13/03/2015");
            ASSERT_TRUE(reg->save());
            if (dir == &everything)  // as saves were: every log, changed or not
                for (const auto& e : reg->p_Emprestimos())
                    if (!e->p_Deleted() && e->p_CobrancaManager()) {
                        // Deleted loans are skipped, so D's log is left alone in both folders.
                        ASSERT_TRUE(e->p_CobrancaManager()->Save());
                    }
        }
        auto back = open(dir->path());
        dumps[i++] = dump(*back);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // Loans A, B, C and E have 1, 2, 1 and 1 entries, giving 4 loan lines and 5 entry lines.
    EXPECT_EQ(dumps[0].size(), 4 + 5);  // A, B, C, E and their entries
}

TEST(LazyLogs, OnlyTheLogsOfDueLoansAreReadAndEachReadsAsItWouldHaveLoaded) {
    QTemporaryDir dir;
    LogCapture log;
    writeRegister(dir.path());
    {
        TEmprestimoManager reg("Emprestimos", dir.path());
        reg.initialize();
        reg.findByID(idOf("B"));
        // With B now also due on the 13th and C always due, while A and D stay due on the 10th
        // only, just B and C are due today.
        reg.p_EmprestimoAtu()->p_DatasCobranca() << "13/03/2015";  // due on the 13th
        reg.findByID(idOf("C"));
        reg.p_EmprestimoAtu()->set_p_CobraQuando(TEmprestimo::Indeterminado());  // always due
        ASSERT_TRUE(reg.save());
    }
    // The clock sets "today" for findAtrazados and stamps the entries inserted below.
    ScopedClock today(QDateTime(QDate(2015, 3, 13), QTime(14, 0)));
    TEmprestimoManager eager("Emprestimos", dir.path());
    eager.initialize();
    TEmprestimoManager lazy("Emprestimos", dir.path());
    lazy.set_p_LogLoading(TLogLoading::Lazy);
    lazy.initialize();
    // Identifiers of the lazy register's loans whose log has been read. Every loan here was saved
    // with a log, so each has a log manager.
    auto loaded = [&] {
        QStringList ids;
        for (const auto& e : lazy.p_Emprestimos())
            if (e->p_CobrancaManager()->p_Loaded()) ids << e->p_ID();
        return ids;
    };
    // A lazy initialize reads no log at all.
    EXPECT_EQ(loaded(), QStringList());

    QStringList due;
    // The callback receives the identifier of each due loan, in register order.
    lazy.set_p_onFindAtrazados([&](const QString& id) { due << id; });
    lazy.findAtrazados("jo");
    EXPECT_EQ(due, (QStringList{idOf("B"), idOf("C")}));
    EXPECT_EQ(loaded(), QStringList());  // the listing itself needs no log

    // The overdue pass logs today's reminder on each due loan, as it does on the eager one.
    for (TEmprestimoManager* reg : {&eager, &lazy}) {
        // Each register gets a callback bound to itself that logs today's e-mail on the due loan.
        // On the lazy register this is the first use of those logs.
        reg->set_p_onFindAtrazados([reg](const QString& id) {
            ASSERT_GE(reg->findByID(id), 0);
            TCobrancaManager& c = *reg->p_EmprestimoAtu()->p_CobrancaManager();
            c.CobrancaIns("13/03/2015");
            c.p_CobrancaAtu()->set_p_EmailEnviado(true);
        });
        reg->findAtrazados("jo");
    }
    // Only B's and C's logs were read, by that first use.
    EXPECT_EQ(loaded(), (QStringList{idOf("B"), idOf("C")}));
    for (const QString& t : kThings) {
        ASSERT_GE(eager.findByID(idOf(t)), 0);
        ASSERT_GE(lazy.findByID(idOf(t)), 0);
        for (TEmprestimoManager* reg : {&eager, &lazy})
            reg->p_EmprestimoAtu()->set_p_AtrazadoFlag(true);
        EXPECT_EQ(lazy.p_EmprestimoAtu()->getInfo(), eager.p_EmprestimoAtu()->getInfo())
            << t.toStdString();
    }
    // The dump walks every log, so it also compares A's and D's logs, which nothing had used
    // before.
    EXPECT_EQ(dump(lazy), dump(eager));
    EXPECT_EQ(log.lines().size(), 0);
}

// A save that writes only new and changed loans leaves the document byte for byte as a save
// that writes every loan.
TEST(LoansDocument, WritingOnlyChangedLoansGivesTheDocumentOfAFullSave) {
    using Change = std::function<void(TEmprestimoManager&)>;
    auto at = [](TEmprestimoManager& r, const QString& t) -> TEmprestimo& {
        EXPECT_GE(r.findByID(idOf(t)), 0) << t.toStdString();
        return *r.p_EmprestimoAtu();
    };
    // Removes the first key element with that name, through its closing tag and line end. The 8 is
    // the length of "</key>" plus CRLF.
    auto drop = [](const QString& file, const QString& key) {
        QByteArray bytes = quillo::test::ReadBytes(file);
        const qsizetype from = bytes.indexOf(("<Key Nome=\"" + key + "\"").toUtf8());
        ASSERT_GE(from, 0);
        bytes.remove(from, bytes.indexOf("</key>\r\n", from) + 8 - from);
        quillo::test::WriteBytes(file, bytes);
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> before;  // on the saved document
        Change change;
    } cases[] = {
        {"nothing", {}, [](TEmprestimoManager&) {}},
        {"a loan's fields",
         {},
         [&](TEmprestimoManager& r) {
             // Changes fields of existing loans only: B's phones and reminder dates, and C's
             // interval.
             at(r, "B").putFones({"5555", "6666"});
             at(r, "B").p_DatasCobranca() << "13/03/2015";
             at(r, "C").set_p_CobraECInterval(7);
         }},
        {"a deleted loan", {}, [&](TEmprestimoManager& r) { at(r, "A").Delete(true); }},
        {"a new loan", {}, [](TEmprestimoManager& r) { addLoan(r, "E").set_p_CobraTel(true); }},
        {"deleted, changed and new",
         {},
         [&](TEmprestimoManager& r) {
             at(r, "C").Delete(true);
             // C is deleted, D is changed, and E and F are new, so every kind of change goes into
             // one save.
             at(r, "D").set_p_MyMail("jo@mail.com");
             addLoan(r, "E");
             addLoan(r, "F");
         }},
        {"a new loan named as another but for case",
         {},
         [](TEmprestimoManager& r) { addLoan(r, "A").set_p_ID(idOf("a")); }},
        {"a deleted loan back",
         {},
         [&](TEmprestimoManager& r) {
             // B is deleted and saved, then brought back before the case's own save, which must
             // still match a full save.
             at(r, "B").Delete(true);
             ASSERT_TRUE(r.save());
             at(r, "B").Delete(false);
         }},
        {"an identifier changed",
         {},
         [&](TEmprestimoManager& r) { at(r, "B").set_p_ID(idOf("B") + "-2"); }},
        {"keys of our own, kept, come and gone",
         [](const QString& dir) {
             TEmprestimoManager reg("Emprestimos", dir);
             reg.initialize();
             for (const auto& e : reg.p_Emprestimos())
                 e->p_Extra(quillo::LoanExtraKeys().last()) = QStringList{"20/03/2015"};
             ASSERT_TRUE(reg.save());
         },
         [&](TEmprestimoManager& r) {
             // A gains a value under the first extra key, B loses its value, and C gains a second
             // one.
             at(r, "A").p_Extra(quillo::LoanExtraKeys().first()) = QStringList{"x"};
             at(r, "B").p_Extra(quillo::LoanExtraKeys().last()).clear();
             at(r, "C").p_Extra(quillo::LoanExtraKeys().last()) << "21/03/2015";
         }},
        {"a key of our own changed",
         [](const QString& dir) {
             TEmprestimoManager reg("Emprestimos", dir);
             reg.initialize();
             for (const auto& e : reg.p_Emprestimos())
                 e->p_Extra(quillo::LoanExtraKeys().last()) = QStringList{"20/03/2015"};
             ASSERT_TRUE(reg.save());
         },
         [&](TEmprestimoManager& r) {
             at(r, "C").p_Extra(quillo::LoanExtraKeys().last()) << "21/03/2015";
         }},
        {"a document lacking a key",
         [&](const QString& dir) { drop(dir + "/Emprestimos.empst", "CobraECVezes"); },
         [](TEmprestimoManager&) {}},
        {"a loan with an interval the register refused",
         [](const QString& dir) {
             const QString file = dir + "/Emprestimos.empst";
             QByteArray bytes = quillo::test::ReadBytes(file);
             const QByteArray key = "<Key Nome=\"CobraECInterval\" Tipo=\"Integer\">\r\n";
             // The position just past the key's line, at the start of its value line.
             const qsizetype from = bytes.indexOf(key) + key.size();
             // Replaces the value line with 0, indented by six spaces as saved values are.
             bytes.replace(from, bytes.indexOf("\r\n", from) - from, "      0");
             quillo::test::WriteBytes(file, bytes);
         },
         [](TEmprestimoManager&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir changedOnly, full;
        LogCapture log;
        {
            writeRegister(changedOnly.path());
            // The edit is made before the copy, so both folders start from the same document.
            if (c.before) c.before(changedOnly.path());
            QFile::copy(changedOnly.filePath("Emprestimos.empst"),
                        full.filePath("Emprestimos.empst"));
            TEmprestimoManager reg("Emprestimos", changedOnly.path());
            reg.set_p_LogLoading(TLogLoading::Lazy);
            reg.initialize();
            c.change(reg);
            ASSERT_TRUE(reg.save());
            // The same loans saved by a register that writes every one of them (into a folder
            // of its own: a register that never read a file merges what it holds).
            QFile::remove(full.filePath("Emprestimos.empst"));
            TEmprestimoManager every("Emprestimos", full.path());
            for (const auto& e : reg.p_Emprestimos()) {
                // Deleted loans are left out, as the changed-only document must leave them out
                // too.
                if (e->p_Deleted()) continue;
                every.EmprestimoIns();
                every.p_EmprestimoAtu()->copyFrom(*e);
            }
            ASSERT_TRUE(every.save());
        }
        const QByteArray written =
            quillo::test::ReadBytes(changedOnly.filePath("Emprestimos.empst"));
        // The documents must match to the byte, key order and line ends included.
        EXPECT_EQ(written, quillo::test::ReadBytes(full.filePath("Emprestimos.empst")));
        QStringList dumps[2];
        for (int i : {0, 1}) {
            TEmprestimoManager back("Emprestimos", (i ? full : changedOnly).path());
            back.set_p_LogLoading(TLogLoading::Lazy);
            back.initialize();
            // Both reloads must also list the same loans in the same order, by identifier and
            // owner.
            for (const auto& e : back.p_Emprestimos()) dumps[i] << e->p_ID() + '|' + e->p_Eu();
        }
        EXPECT_EQ(dumps[0], dumps[1]);
    }
}
