// One loans register, two writers (the window and quillo-remind, or two computers through a sync
// tool): a save merges what the other wrote since it read the file, loan by loan, and loses
// nothing; and a write that fails is a failed save.
#include "Loans.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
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

class LoanMerge : public ::testing::Test {
  protected:
    // Thing -> its state, for the loans of a register read afresh.
    std::map<std::string, std::string> onDisk(const QString& aName) const {
        TEmprestimoManager reg(aName, dir.path());
        reg.initialize();
        std::map<std::string, std::string> out;
        for (const auto& e : reg.p_Emprestimos())
            out[e->p_OQ().section(u'\t', 1).toStdString()] = e->p_Estado().join(u',').toStdString();
        return out;
    }
    QTemporaryDir dir;
    LogCapture log;
};

using Change = std::function<void(TEmprestimoManager&)>;

Change state(const char* aThing, const char* aState) {
    return [=](TEmprestimoManager& r) { find(r, aThing)->p_Estado() = QStringList{aState}; };
}

}  // namespace

TEST_F(LoanMerge, ASaveMergesWhatAnotherWriterSavedSinceItRead) {
    using Loans = std::map<std::string, std::string>;
    const struct {
        const char* name;
        Change there;  // saved first, by the other writer
        Change here;   // saved after, by this one, from what it read before
        Loans expected;
        Loans conflicts;
    } cases[] = {
        {"um lado de cada vez",
         state("A", "riscado"),
         [](auto& r) { lend(r, "D"); },
         {{"A", "riscado"}, {"B", "novo"}, {"C", "novo"}, {"D", "novo"}},
         {}},
        {"empréstimos diferentes",
         state("B", "sem capa"),
         state("A", "riscado"),
         {{"A", "riscado"}, {"B", "sem capa"}, {"C", "novo"}},
         {}},
        {"novos dos dois lados",
         [](auto& r) { lend(r, "E"); },
         [](auto& r) { lend(r, "D"); },
         {{"A", "novo"}, {"B", "novo"}, {"C", "novo"}, {"D", "novo"}, {"E", "novo"}},
         {}},
        {"devolvido lá",
         [](auto& r) { ASSERT_TRUE(r.DarBaixa(find(r, "C")->p_ID())); },
         state("A", "riscado"),
         {{"A", "riscado"}, {"B", "novo"}},
         {}},
        {"retirado aqui, mudado lá",
         state("C", "molhado"),
         [](auto& r) { find(r, "C")->Delete(true); },
         {{"A", "novo"}, {"B", "novo"}, {"C", "molhado"}},
         {}},
        {"o mesmo dos dois lados",
         state("A", "riscado"),
         state("A", "rasgado"),
         {{"A", "rasgado"}, {"B", "novo"}, {"C", "novo"}},
         {{"A", "riscado"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
        {
            TEmprestimoManager first("Emprestimos", dir.path());
            first.initialize();
            for (const char* thing : {"A", "B", "C"}) lend(first, thing);
            ASSERT_TRUE(first.save());
        }
        TEmprestimoManager here("Emprestimos", dir.path());
        here.initialize();
        {
            TEmprestimoManager there("Emprestimos", dir.path());
            there.initialize();
            c.there(there);
            ASSERT_TRUE(there.save());
        }
        c.here(here);
        ASSERT_TRUE(here.save());
        EXPECT_EQ(onDisk("Emprestimos"), c.expected);
        EXPECT_EQ(onDisk("EmprestimosConflitos"), c.conflicts);
        // What the merge took in is this writer's too: a second save changes nothing.
        ASSERT_TRUE(here.save());
        EXPECT_EQ(onDisk("Emprestimos"), c.expected);
    }
}

// A write that fails is a failed save, and a return whose history cannot be written leaves the
// loan open in both the register and the program.
TEST_F(LoanMerge, AWriteThatFailsIsAFailedSaveAndAReturnKeepsTheLoanOpen) {
    TEmprestimoManager reg("Emprestimos", dir.path());
    reg.initialize();
    lend(reg, "A");
    ASSERT_TRUE(reg.save());
    // The history's file cannot be replaced: a folder stands where it would go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("EmprestimosHist.empst"));
    EXPECT_FALSE(reg.DarBaixa(find(reg, "A")->p_ID()));
    EXPECT_NE(find(reg, "A"), nullptr);
    EXPECT_EQ(onDisk("Emprestimos").count("A"), 1u);
    TEmprestimoManager blocked("Bloqueado", dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Bloqueado.empst"));
    blocked.initialize();
    lend(blocked, "B");
    EXPECT_FALSE(blocked.save());
}
