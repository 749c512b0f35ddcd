// One data folder, two writers (the window and quillo-remind, or two computers through a sync
// tool): a save merges what the other wrote since it read the file, record by record, in every
// register, and loses nothing; and a write that fails is a failed save.
#include "CollectionLog.h"
#include "Conflicts.h"
#include "Loans.h"
#include "MailQuotaCalendar.h"
#include "Messages.h"
#include "People.h"
#include "RegisterRecords.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "Things.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

using quillo::test::LogCapture;

namespace {

// A loan of aThing from jo to ana, stated "novo".
TEmprestimo& lend(TEmprestimoManager& aReg, const QString& aThing) {
    aReg.EmprestimoIns();
    TEmprestimo& e = *aReg.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna");
    e.set_p_OQ("Livro\t" + aThing);
    e.set_p_DataCad("07/03/2015");
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    e.set_p_CobraHoraEnvio("14:00:00");
    e.p_Estado() = QStringList{"novo"};
    return e;
}
TEmprestimo* find(TEmprestimoManager& aReg, const QString& aThing) {
    for (const auto& e : aReg.p_Emprestimos())
        if (!e->p_Deleted() && e->p_OQ() == "Livro\t" + aThing) return e.get();
    return nullptr;
}

using Records = std::map<std::string, std::string>;  // record -> its one changing value

// One register as a writer holds it: records named A, B, C... each with one value to change.
class Writer {
  public:
    virtual ~Writer() = default;
    virtual void add(const QString& aName) = 0;  // with the value "novo"
    virtual void set(const QString& aName, const QString& aValue) = 0;
    virtual void remove(const QString& aName) = 0;
    virtual bool save() = 0;
    virtual Records records() = 0;
};

class LoansWriter : public Writer {
  public:
    explicit LoansWriter(const QString& aDir) : FReg("Emprestimos", aDir) { FReg.initialize(); }
    void add(const QString& aName) override { lend(FReg, aName); }
    void set(const QString& aName, const QString& aValue) override {
        find(FReg, aName)->p_Estado() = QStringList{aValue};
    }
    // A loan leaves the open register by its return.
    void remove(const QString& aName) override {
        ASSERT_TRUE(FReg.DarBaixa(find(FReg, aName)->p_ID()));
    }
    bool save() override { return FReg.save(); }
    Records records() override {
        Records out;
        for (const auto& e : FReg.p_Emprestimos())
            if (!e->p_Deleted())
                out[e->p_OQ().section(u'\t', 1).toStdString()] =
                    e->p_Estado().join(u',').toStdString();
        return out;
    }

  private:
    TEmprestimoManager FReg;
};

class ThingsWriter : public Writer {
  public:
    explicit ThingsWriter(const QString& aDir) : FReg(aDir) {}
    void add(const QString& aName) override {
        FReg.coisaIns(aName, "Livro");
        FReg.p_coisaAtu()->p_Estado() = QStringList{"novo"};
    }
    void set(const QString& aName, const QString& aValue) override {
        ASSERT_GE(FReg.coisaFind(aName, "Livro"), 0);
        FReg.p_coisaAtu()->p_Estado() = QStringList{aValue};
    }
    void remove(const QString& aName) override { ASSERT_TRUE(FReg.coisaRemove(aName, "Livro")); }
    bool save() override { return FReg.save(); }
    Records records() override {
        Records out;
        for (const auto& c : FReg.p_coisas())
            out[c->p_ID().toStdString()] = c->p_Estado().join(u',').toStdString();
        return out;
    }

  private:
    TCoisaManager FReg;
};

class PeopleWriter : public Writer {
  public:
    explicit PeopleWriter(const QString& aDir) : FReg(aDir, "Pessoas") {}
    void add(const QString& aName) override {
        FReg.pessInsert(aName, aName.toLower());
        FReg.p_Pessoa()->set_p_Cat("novo");
        FReg.p_Pessoa()->ContatoInsert("Email");
        FReg.p_Pessoa()->p_ContatoAtu()->set_p_ID(aName.toLower() + "@example.com");
    }
    void set(const QString& aName, const QString& aValue) override {
        ASSERT_GE(FReg.pessFind(aName, aName.toLower()), 0);
        FReg.p_Pessoa()->set_p_Cat(aValue);
    }
    void remove(const QString& aName) override {
        ASSERT_TRUE(FReg.pessDelete(aName, aName.toLower()));
    }
    bool save() override { return FReg.save(); }
    Records records() override {
        Records out;
        for (const auto& p : FReg.pessoas()) {
            if (p->p_Deleted()) continue;
            // The contacts come along with the person.
            const QString mail = p->p_ContatoCount() ? p->contatos().front()->p_ID() : QString();
            out[p->p_Nome().toStdString()] =
                p->p_Cat().toStdString() + (mail.startsWith(p->p_Apelido()) ? "" : " sem e-mail");
        }
        return out;
    }

  private:
    TPessFile FReg;
};

class MessagesWriter : public Writer {
  public:
    explicit MessagesWriter(const QString& aDir) : FReg("Recados", aDir) {}
    void add(const QString& aName) override {
        FReg.RecadoIns(aName);
        FReg.p_RecadoAtu()->p_Recado() = QStringList{"novo"};
    }
    void set(const QString& aName, const QString& aValue) override {
        ASSERT_GE(FReg.RecadoFind(aName), 0);
        FReg.p_RecadoAtu()->p_Recado() = QStringList{aValue};
    }
    void remove(const QString& aName) override { FReg.RecadoDelete(aName, true); }
    bool save() override { return FReg.Save(true); }
    Records records() override {
        Records out;
        for (const auto& r : FReg.recados())
            if (!r->p_Deleted())
                out[r->p_Title().toStdString()] = r->p_Recado().join(u',').toStdString();
        return out;
    }

  private:
    TRecadoManager FReg;
};

struct Kind {
    const char* name;
    const char* file;
    std::function<std::unique_ptr<Writer>(const QString&)> open;
    bool removingReturns = false;  // a loan leaves by its return, which stays
};
template <class W>
Kind kind(const char* aName, const char* aFile, bool aRemovingReturns = false) {
    return {aName, aFile, [](const QString& d) { return std::make_unique<W>(d); },
            aRemovingReturns};
}

using Change = std::function<void(Writer&)>;
Change set(const char* aName, const char* aValue) {
    return [=](Writer& w) { w.set(aName, aValue); };
}
Change add(const char* aName) {
    return [=](Writer& w) { w.add(aName); };
}
Change takeOut(const char* aName) {
    return [=](Writer& w) { w.remove(aName); };
}

class RegisterMerge : public ::testing::Test {
  protected:
    void clear() {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
    }
    QTemporaryDir dir;
    LogCapture log;
};

}  // namespace

TEST_F(RegisterMerge, ASaveMergesWhatAnotherWriterSavedSinceItRead) {
    const Kind kinds[] = {kind<LoansWriter>("empréstimos", "Emprestimos.empst", true),
                          kind<ThingsWriter>("coisas", "Coisas.coisa"),
                          kind<PeopleWriter>("pessoas", "Pessoas.pess"),
                          kind<MessagesWriter>("recados", "Recados.Recado")};
    const struct {
        const char* name;
        Change there;  // saved first, by the other writer
        Change here;   // saved after, by this one, from what it read before
        Records expected;
        const char* conflict;  // the other's value kept in the conflicts, if any
        // Where taking out here is a return: a return stays, the other's change is kept aside.
        std::optional<Records> expectedAfterReturn = std::nullopt;
        const char* conflictAfterReturn = nullptr;
    } cases[] = {
        {"um lado de cada vez",
         set("A", "riscado"),
         add("D"),
         {{"A", "riscado"}, {"B", "novo"}, {"C", "novo"}, {"D", "novo"}},
         nullptr},
        {"registros diferentes",
         set("B", "sem capa"),
         set("A", "riscado"),
         {{"A", "riscado"}, {"B", "sem capa"}, {"C", "novo"}},
         nullptr},
        {"novos dos dois lados",
         add("E"),
         add("D"),
         {{"A", "novo"}, {"B", "novo"}, {"C", "novo"}, {"D", "novo"}, {"E", "novo"}},
         nullptr},
        {"retirado lá",
         takeOut("C"),
         set("A", "riscado"),
         {{"A", "riscado"}, {"B", "novo"}},
         nullptr},
        {"retirado aqui, mudado lá",
         set("C", "molhado"),
         takeOut("C"),
         {{"A", "novo"}, {"B", "novo"}, {"C", "molhado"}},
         nullptr,
         Records{{"A", "novo"}, {"B", "novo"}},
         "molhado"},
        {"a mesma mudança dos dois lados",
         set("A", "riscado"),
         set("A", "riscado"),
         {{"A", "riscado"}, {"B", "novo"}, {"C", "novo"}},
         nullptr},
        {"o mesmo registro mudado dos dois lados",
         set("A", "riscado"),
         set("A", "rasgado"),
         {{"A", "rasgado"}, {"B", "novo"}, {"C", "novo"}},
         "riscado"},
    };
    for (const Kind& k : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            const bool returned = k.removingReturns && c.expectedAfterReturn;
            const Records& expected = returned ? *c.expectedAfterReturn : c.expected;
            const char* conflict = returned ? c.conflictAfterReturn : c.conflict;
            clear();
            {
                auto first = k.open(dir.path());
                for (const char* name : {"A", "B", "C"}) first->add(name);
                ASSERT_TRUE(first->save());
            }
            auto here = k.open(dir.path());
            {
                auto there = k.open(dir.path());
                c.there(*there);
                ASSERT_TRUE(there->save());
            }
            c.here(*here);
            ASSERT_TRUE(here->save());
            EXPECT_EQ(k.open(dir.path())->records(), expected);
            EXPECT_EQ(here->records(), expected);
            const auto conflicts = quillo::TConflictRegister(dir.path()).list();
            ASSERT_EQ(conflicts.size(), conflict ? 1u : 0u);
            if (conflict) {
                EXPECT_EQ(conflicts[0].registro, k.file);
                EXPECT_TRUE(conflicts[0].deles.join('\n').contains(conflict));
                if (!returned) {
                    EXPECT_TRUE(conflicts[0].nosso.join('\n').contains("rasgado"));
                }
                EXPECT_FALSE(conflicts[0].documento.isEmpty());
                EXPECT_FALSE(conflicts[0].programa.isEmpty());
            }
            // What the merge took in is this writer's too: a second save changes nothing.
            ASSERT_TRUE(here->save());
            EXPECT_EQ(k.open(dir.path())->records(), expected);
            EXPECT_EQ(quillo::TConflictRegister(dir.path()).list().size(), conflict ? 1u : 0u);
        }
    }
}

// A day's bookings and a loan's contacts are only ever made or given back: two writers' are
// both kept.
TEST_F(RegisterMerge, TwoWritersBookingsAndContactsAreBothKept) {
    const QString day = "17/12/2026";
    {
        TCtrlData first(day, dir.path());
        first.load();
        first.set_p_MaxEmailHora(3);
        ASSERT_TRUE(first.horaAdd("9:10:00", "L1"));
        ASSERT_TRUE(first.horaAdd("10:10:00", "L2"));
        ASSERT_TRUE(first.save());
    }
    TCtrlData here(day, dir.path());
    here.load();
    {
        TCtrlData there(day, dir.path());
        there.load();
        there.set_p_MaxEmailHora(3);
        ASSERT_TRUE(there.horaAdd("9:20:00", "L3"));
        ASSERT_TRUE(there.horaRelease("L2"));
        ASSERT_TRUE(there.save());
    }
    ASSERT_TRUE(here.horaAdd("11:00:00", "L4"));
    ASSERT_TRUE(here.save());
    TCtrlData read(day, dir.path());
    read.load();
    QStringList ids;
    for (const auto& slot : read.horas()) ids += slot->p_Ids();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"L1", "L3", "L4"}));
    EXPECT_EQ(read.ctrlMaxMailFind(), 3);

    {
        TCobrancaManager first("L1", dir.path());
        first.CobrancaIns("15/12/2026");
        first.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(first.Save());
    }
    TCobrancaManager window("L1", dir.path());
    window.CobrancaFind(0);
    {
        TCobrancaManager remind("L1", dir.path());
        remind.CobrancaIns("17/12/2026");
        remind.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(remind.Save());
    }
    window.CobrancaIns("17/12/2026");
    window.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
    window.p_CobrancaAtu()->p_Fonema().p_Obs() = QStringList{"devolve sábado"};
    window.CobrancaIns("16/12/2026");
    window.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
    ASSERT_TRUE(window.Save());
    TCobrancaManager log("L1", dir.path());
    std::map<std::string, std::string> entries;
    for (int i = 0; log.CobrancaFind(i) >= 0; ++i) {
        const TCobranca& c = *log.p_CobrancaAtu();
        entries[c.p_Data().toStdString()] =
            std::string(c.p_EmailEnviado() ? "e-mail" : "") +
            (c.p_FonemaRegistrado() ? " ligação " + c.p_Fonema().p_Obs().join(',').toStdString()
                                    : "");
    }
    EXPECT_EQ(entries, (std::map<std::string, std::string>{
                           {"15/12/2026", "e-mail"},
                           {"16/12/2026", " ligação "},
                           {"17/12/2026", "e-mail ligação devolve sábado"}}));
}

// A write that fails is a failed save, and a return whose history cannot be written leaves the
// loan open in both the register and the program.
TEST_F(RegisterMerge, AWriteThatFailsIsAFailedSaveAndAReturnKeepsTheLoanOpen) {
    TEmprestimoManager reg("Emprestimos", dir.path());
    reg.initialize();
    lend(reg, "A");
    ASSERT_TRUE(reg.save());
    // The history's file cannot be replaced: a folder stands where it would go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("EmprestimosHist.empst"));
    EXPECT_FALSE(reg.DarBaixa(find(reg, "A")->p_ID()));
    EXPECT_NE(find(reg, "A"), nullptr);
    EXPECT_EQ(LoansWriter(dir.path()).records().count("A"), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("Emprestimos.baixas")));
    TEmprestimoManager blocked("Bloqueado", dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Bloqueado.empst"));
    blocked.initialize();
    lend(blocked, "B");
    EXPECT_FALSE(blocked.save());
}

// A return cut between writing the history and writing the open loans leaves the loan in both:
// the next reading keeps it once, as returned. Cut before the history was written, it stays open.
TEST_F(RegisterMerge, AReturnCutHalfwayKeepsTheLoanOnceAsReturned) {
    QString a, b;
    {
        TEmprestimoManager reg("Emprestimos", dir.path());
        reg.initialize();
        a = lend(reg, "A").p_ID();
        b = lend(reg, "B").p_ID();
        ASSERT_TRUE(reg.save());
        TEmprestimoManager history("EmprestimosHist", dir.path());
        history.initialize();
        history.EmprestimoIns();
        history.p_EmprestimoAtu()->copyFrom(*find(reg, "A"));
        history.p_EmprestimoAtu()->set_p_Devolvido(true);
        ASSERT_TRUE(history.save());
    }
    // Both returns were begun; only A's reached the history.
    ASSERT_TRUE(quillo::WriteFileAtomically(dir.filePath("Emprestimos.baixas"),
                                            (a + "\n" + b + "\n").toUtf8()));
    TEmprestimoManager reg("Emprestimos", dir.path());
    reg.initialize();
    EXPECT_EQ(find(reg, "A"), nullptr);
    EXPECT_NE(find(reg, "B"), nullptr);
    EXPECT_EQ(log.count("fica só no histórico"), 1);
    ASSERT_TRUE(reg.save());
    EXPECT_EQ(LoansWriter(dir.path()).records(), (Records{{"B", "novo"}}));
    ASSERT_TRUE(reg.DarBaixa(b));
    EXPECT_FALSE(QFile::exists(dir.filePath("Emprestimos.baixas")));
}

// Changes recorded in the journal (a pass's accepted mails) and not yet saved in the register
// survive a kill: the next reading takes them in, except for a loan changed there since, or
// returned; the writer's own journal is not taken in again, and a save empties it.
TEST_F(RegisterMerge, AJournalNotYetSavedIsTakenInByTheNextReading) {
    QString c;
    {
        TEmprestimoManager reg("Emprestimos", dir.path());
        reg.initialize();
        lend(reg, "A");
        lend(reg, "B");
        c = lend(reg, "C").p_ID();
        ASSERT_TRUE(reg.save());
    }
    const QByteArray saved = quillo::test::ReadBytes(dir.filePath("Emprestimos.empst"));
    TEmprestimoManager window("Emprestimos", dir.path());
    window.initialize();
    {
        TEmprestimoManager pass("Emprestimos", dir.path());
        pass.initialize();
        for (const char* thing : {"A", "B", "C"}) {
            find(pass, thing)->p_Estado() = QStringList{"lembrado"};
            ASSERT_TRUE(pass.journalLoan(find(pass, thing)->p_ID()));
        }
    }  // killed before its save
    EXPECT_EQ(quillo::test::ReadBytes(dir.filePath("Emprestimos.empst")), saved);
    {
        TEmprestimoManager reader("Emprestimos", dir.path());
        reader.initialize();
        EXPECT_EQ(find(reader, "A")->p_Estado(), QStringList{"lembrado"});
    }
    // The window, which read before the pass, changed B and returns C.
    find(window, "B")->p_Estado() = QStringList{"riscado"};
    ASSERT_TRUE(window.DarBaixa(c));
    EXPECT_EQ(log.count("retomados do diário de lembretes"), 2);  // the reader and the window
    EXPECT_EQ(log.count("diário de lembretes não aplicado a"), 1);
    EXPECT_FALSE(QFile::exists(window.journalFileName()));
    EXPECT_EQ(LoansWriter(dir.path()).records(), (Records{{"A", "lembrado"}, {"B", "riscado"}}));
}

// A sync tool that saw both computers change a register leaves a copy beside it: it is found by
// each tool's naming, compared record by record, and the user's choice is taken into the register.
TEST_F(RegisterMerge, ASyncToolsConflictCopyIsFoundComparedAndChosenFrom) {
    const struct {
        const char* file;
        bool isCopy;
    } names[] = {
        {"Emprestimos.sync-conflict-20261217-101500-ABCDEFG.empst", true},
        {"Emprestimos (conflicted copy 2026-12-17 101500).empst", true},
        {"Emprestimos (Ana's conflicted copy 2026-12-17).empst", true},
        {"Pessoas (Cópia em conflito de Ana 2026-12-17).pess", true},
        {"Emprestimos.empst", false},
        {"Notas (conflicted copy 2026-12-17).txt", false},
        {"Emprestimos copy.empst", false},
    };
    for (const auto& n : names) {
        clear();
        ASSERT_TRUE(quillo::WriteFileAtomically(dir.filePath(n.file), QByteArray()));
        const auto copies = quillo::FindConflictCopies(dir.path());
        ASSERT_EQ(copies.size(), n.isCopy ? 1u : 0u) << n.file;
        if (n.isCopy) {
            EXPECT_EQ(copies[0].registerFile.section('.', -1), QString(n.file).section('.', -1));
        }
    }

    clear();
    QTemporaryDir other;
    {
        LoansWriter here(dir.path());
        for (const char* name : {"A", "B"}) here.add(name);
        ASSERT_TRUE(here.save());
        ASSERT_TRUE(
            QFile::copy(dir.filePath("Emprestimos.empst"), other.filePath("Emprestimos.empst")));
        LoansWriter there(other.path());
        there.set("A", "riscado");
        there.add("D");
        ASSERT_TRUE(there.save());
    }
    const QString copyName = "Emprestimos.sync-conflict-20261217-101500-ABCDEFG.empst";
    ASSERT_TRUE(QFile::copy(other.filePath("Emprestimos.empst"), dir.filePath(copyName)));
    const auto copies = quillo::FindConflictCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].registerFile, "Emprestimos.empst");
    auto ours = quillo::FileRecordSet(dir.path(), copies[0].registerFile);
    auto theirs = quillo::FileRecordSet(dir.path(), copies[0].fileName);
    const auto differences = quillo::Differences(*ours, *theirs);
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_TRUE(differences[0].ours.join('\n').contains("novo"));
    EXPECT_TRUE(differences[0].theirs.join('\n').contains("riscado"));
    EXPECT_TRUE(differences[1].ours.isEmpty());
    EXPECT_TRUE(differences[1].title.contains("Livro D"));
    // A: the other version, kept as a second loan beside this one; D: taken in.
    ASSERT_TRUE(ours->keepsBoth());
    ours->addBoth(*theirs, differences[0].key);
    ours->take(*theirs, differences[1].key);
    ASSERT_TRUE(ours->save());
    std::multiset<std::string> states;
    TEmprestimoManager read("Emprestimos", dir.path());
    read.initialize();
    for (const auto& e : read.p_Emprestimos())
        states.insert(e->p_OQ().section('\t', 1).toStdString() + " " +
                      e->p_Estado().join(',').toStdString());
    EXPECT_EQ(states, (std::multiset<std::string>{"A novo", "A riscado", "B novo", "D novo"}));
    EXPECT_TRUE(QFile::exists(dir.filePath(copyName)));  // removed only when the user says so
}
