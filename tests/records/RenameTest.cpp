// A record renamed through its register's cursor is found, kept and saved under its new
// name, the way the screens rename people, things, messages and collection dates.
#include "CollectionLog.h"
#include "Loans.h"
#include "Messages.h"
#include "People.h"
#include "TestSupport.h"
#include "Things.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Serves both as the owner of the collection-date register and as a loan key; its "-2" form is the
// new name for loans.
const QString kLoan = QStringLiteral("jo_ana_Livro_A_201537_953");

// Each struct adapts one register to the same static interface, so the typed test runs one
// scenario on all of them. In every register key(2) is the new name for key(0).
struct Things {
    using Reg = TCoisaManager;
    static QString key(int i) { return QStringList{"Martelo", "Serrote", "Martelo grande"}[i]; }
    static std::unique_ptr<Reg> open(const QString& d) { return std::make_unique<Reg>(d); }
    static void insert(Reg& r, const QString& k) { r.coisaIns(k, "Ferramenta"); }
    static void rename(Reg& r, const QString&, const QString& to) { r.p_coisaAtu()->set_p_ID(to); }
    // Things are identified by identification and type without regard to case, so the lower-case
    // type still finds "Ferramenta".
    static int find(Reg& r, const QString& k) { return r.coisaFind(k, "ferramenta"); }
    static int count(const Reg& r) { return r.p_Count(); }
    static bool save(Reg& r) { return r.save(); }
};

// Renamed as the people screen does: the person through the cursor, the name list by hand.
struct People {
    using Reg = TPessFile;
    static QString key(int i) { return QStringList{"Ana", "Bruno", "Ana Maria"}[i]; }
    static std::unique_ptr<Reg> open(const QString& d) {
        return std::make_unique<Reg>(d, "Pessoas");
    }
    // The nickname is the first three letters lower-cased. Rename passes the fixed "ana" because
    // both "Ana" and "Ana Maria" yield it.
    static void insert(Reg& r, const QString& k) { r.pessInsert(k, k.left(3).toLower()); }
    static void rename(Reg& r, const QString& from, const QString& to) {
        r.p_Pessoa()->set_p_Nome(to);
        r.removeNameFromPessNames(from, "ana");
        r.includeNameOnPessNames(to, "ana");
    }
    static int find(Reg& r, const QString& k) { return r.pessFind(k, k.left(3).toLower()); }
    static int count(const Reg& r) { return r.p_PessCount(); }
    static bool save(Reg& r) { return r.save(); }
};

struct Messages {
    using Reg = TRecadoManager;
    static QString key(int i) {
        return QStringList{"Ligar para Ana", "Pagar Bruno", "Ligar para Ana hoje"}[i];
    }
    static std::unique_ptr<Reg> open(const QString& d) {
        return std::make_unique<Reg>("Recado Manager", d);
    }
    static void insert(Reg& r, const QString& k) { r.RecadoIns(k); }
    static void rename(Reg& r, const QString&, const QString& to) {
        r.p_RecadoAtu()->set_p_Title(to);
    }
    // The title is searched upper-cased while insert and rename keep it as typed; the scenario
    // still expects hits, so this register's lookup must match regardless of that case.
    static int find(Reg& r, const QString& k) { return r.RecadoFind(k.toUpper()); }
    static int count(const Reg& r) { return r.p_Count(); }
    static bool save(Reg& r) { return r.Save(true); }
};

struct CollectionDates {
    using Reg = TCobrancaManager;
    static QString key(int i) { return QStringList{"10/03/2015", "13/03/2015", "11/03/2015"}[i]; }
    // The register belongs to one loan, kLoan, and is reopened under the same identifier after the
    // save.
    static std::unique_ptr<Reg> open(const QString& d) { return std::make_unique<Reg>(kLoan, d); }
    static void insert(Reg& r, const QString& k) {
        r.CobrancaIns(k);
        r.p_CobrancaAtu()->set_p_EmailEnviado(true);  // only entries with an event are written
    }
    static void rename(Reg& r, const QString&, const QString& to) {
        r.p_CobrancaAtu()->set_p_Data(to);
    }
    static int find(Reg& r, const QString& k) { return r.CobrancaFind(k); }
    static int count(const Reg& r) { return r.p_Count(); }
    static bool save(Reg& r) { return r.Save(); }
};

struct Loans {
    using Reg = TEmprestimoManager;
    static QString key(int i) {
        return QStringList{kLoan, "jo_bia_Livro_B_201537_953", kLoan + "-2"}[i];
    }
    static std::unique_ptr<Reg> open(const QString& d) {
        auto r = std::make_unique<Reg>("Emprestimos", d);
        r->initialize();
        return r;
    }
    static void insert(Reg& r, const QString& k) {
        // A record is created only when the identifier is not found. A second insert of a known
        // key then leaves the count unchanged, which is what the scenario requires of every
        // register.
        if (r.findByID(k) >= 0) return;
        r.EmprestimoIns();
        r.p_EmprestimoAtu()->set_p_ID(k);
    }
    static void rename(Reg& r, const QString&, const QString& to) {
        r.p_EmprestimoAtu()->set_p_ID(to);
    }
    static int find(Reg& r, const QString& k) { return r.findByID(k); }
    static int count(const Reg& r) { return r.p_Count(); }
    static bool save(Reg& r) { return r.save(); }
};

template <class T>
class RenamedRecords : public ::testing::Test {};
using Registers = ::testing::Types<Things, People, Messages, CollectionDates, Loans>;
TYPED_TEST_SUITE(RenamedRecords, Registers);
}  // namespace

// Two records go in, and the first is renamed to key(2). The old name then misses, the new one
// sits at index 0, and the second stays at 1. Re-inserting key(2) adds nothing (count 2), while
// key(0) is free and lands at index 2 (count 3). After the save, a fresh open must find all three,
// and nothing may have been logged.
TYPED_TEST(RenamedRecords, AreFoundSavedAndReloadedUnderTheirNewName) {
    using T = TypeParam;
    QTemporaryDir dir;
    quillo::test::LogCapture log;
    {
        auto reg = T::open(dir.path());
        T::insert(*reg, T::key(0));
        T::insert(*reg, T::key(1));
        ASSERT_EQ(T::find(*reg, T::key(0)), 0);
        T::rename(*reg, T::key(0), T::key(2));
        EXPECT_EQ(T::find(*reg, T::key(0)), -1);
        EXPECT_EQ(T::find(*reg, T::key(2)), 0);
        EXPECT_EQ(T::find(*reg, T::key(1)), 1);
        T::insert(*reg, T::key(2));  // selects the renamed record
        EXPECT_EQ(T::count(*reg), 2);
        T::insert(*reg, T::key(0));  // the old name is free again
        EXPECT_EQ(T::count(*reg), 3);
        EXPECT_EQ(T::find(*reg, T::key(0)), 2);
        ASSERT_TRUE(T::save(*reg));
    }
    auto back = T::open(dir.path());
    EXPECT_EQ(T::count(*back), 3);
    for (int i = 0; i < 3; ++i) EXPECT_GE(T::find(*back, T::key(i)), 0) << T::key(i).toStdString();
    EXPECT_EQ(log.lines().size(), 0) << log.lines().join('\n').toStdString();
}
