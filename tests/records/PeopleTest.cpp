/*
 * Tests TPessFile, a register of people identified by name plus alias and saved as "<name>.pess".
 * It writes one section per person, named "name<tab>alias", with nested headers for addresses and
 * contacts. The tests cover save and reload in name order and loading partial files with missing
 * keys logged. They also check cursors (current, ME, PQuem, DQuem) that move independently,
 * category listing, and case-insensitive lookups of contacts and addresses by their current kind.
 * Contact and address lookups are timed against a hash table, and deletion is checked to clear the
 * cursors on the deleted person while the others survive a save.
 */
#include "People.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using quillo::test::LogCapture;
using quillo::test::WriteBytes;

namespace {
class Pessoas : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(Pessoas, SavedRegisterReloadsToTheSamePeopleInNameOrder) {
    {
        TPessFile reg(dir.path(), "Pessoas");
        reg.pessInsert(QString::fromUtf8("Zé Silva"), "ze");
        reg.pessInsert("ana Souza", "ana");
        TPessData* ana = reg.p_Pessoa();
        ana->set_p_DataNasc("05/03/1990");
        ana->set_p_Sexo("Feminino");
        ana->set_p_Cat("Amigo");
        ana->set_p_Email("ana@mail.com");
        ana->EnderInsert("Casa");
        ana->p_EnderAtu()->set_p_Rua("Avenida Paulista");
        ana->p_EnderAtu()->set_p_Num("1000");
        ana->p_EnderAtu()->set_p_CEP("01310100");
        ana->p_EnderAtu()->set_p_FUF("SP");
        ana->ContatoInsert("Celular pessoal");
        ana->p_ContatoAtu()->set_p_ID("(11) 99999-0000");
        ana->p_ContatoAtu()->p_Obs() << "depois das 18h";
        // Inserting a type already present, ignoring case, selects that contact instead of adding
        // one.
        ana->ContatoInsert("CELULAR PESSOAL");  // same type in another case: selects it
        EXPECT_EQ(ana->p_ContatoCount(), 1);
        reg.pessInsert("Removido", "rem");
        // The person is removed before the save, so it is never written.
        reg.pessRemove("removido", "REM", true);
        EXPECT_TRUE(reg.p_Modified());
        QList<int> progress;
        // For two people, progress comes as (index, count) from 0 to 2, three calls in all,
        // matching the three repaints.
        reg.set_p_onPessSave([&](int i, int max) { progress << i << max; });
        int repaints = 0;
        reg.set_p_ProcessMessages([&] { ++repaints; });
        ASSERT_TRUE(reg.save());
        EXPECT_FALSE(reg.p_Modified());
        EXPECT_EQ(progress, (QList<int>{0, 2, 1, 2, 2, 2}));
        EXPECT_EQ(repaints, 3);
    }
    QStringList lines;
    quillo::ReadTextLines(dir.filePath("Pessoas.pess"), lines);
    // Each section is named by the name, a tab and the alias.
    const qsizetype anaAt = lines.indexOf("<Section Nome=\"ana Souza\tana\">");
    const qsizetype zeAt = lines.indexOf(QString::fromUtf8("<Section Nome=\"Zé Silva\tze\">"));
    ASSERT_GE(anaAt, 0);
    // "ana Souza" is written before "Zé Silva" because order ignores case.
    EXPECT_LT(anaAt, zeAt);  // sorted ignoring case
    EXPECT_FALSE(lines.contains("<Section Nome=\"Removido\trem\">"));

    TPessFile back(dir.path(), "Pessoas");
    EXPECT_EQ(back.p_PessCount(), 2);
    EXPECT_FALSE(back.p_Modified());
    EXPECT_EQ(back.p_Names(), (QStringList{"ana Souza\tana", QString::fromUtf8("Zé Silva\tze")}));
    // pessFind matches both name and alias ignoring case.
    ASSERT_GE(back.pessFind("ANA SOUZA", "Ana"), 0);
    const TPessData* ana = back.p_Pessoa();
    EXPECT_EQ(ana->p_DataNasc(), "05/03/1990");
    EXPECT_EQ(ana->p_Email(), "ana@mail.com");
    ASSERT_EQ(ana->p_EnderCount(), 1);
    EXPECT_EQ(ana->enders()[0]->p_Rua(), "Avenida Paulista");
    EXPECT_EQ(ana->enders()[0]->p_CEP(), "01310100");
    ASSERT_EQ(ana->p_ContatoCount(), 1);
    EXPECT_EQ(ana->contatos()[0]->p_ID(), "(11) 99999-0000");
    EXPECT_EQ(ana->contatos()[0]->p_Obs(), QStringList{"depois das 18h"});
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(Pessoas, LoadingWithoutNameListAndWithMissingKeys) {
    WriteBytes(dir.filePath("Pessoas.pess"),
               "<Section Nome=\"Bia\tbia\">\r\n"
               "<Key Nome=\"Sexo\" Tipo=\"String\">\r\n      Feminino\r\n</key>\r\n"
               "  <Header Nome=\"Trabalho\tEnder\">\r\n"
               "<Key Nome=\"Rua\" Tipo=\"String\">\r\n      Rua A\r\n</key>\r\n"
               "  </Header>\r\n"
               "  <Header Nome=\"Skype\tOutra coisa\">\r\n"
               "<Key Nome=\"ID\" Tipo=\"String\">\r\n      bia.s\r\n</key>\r\n"
               "  </Header>\r\n"
               "</Section>\r\n"
               "<Section Nome=\"Caio\tcaio\">\r\n"
               "</Section>\r\n"
               "</Manager>\r\n");
    TPessFile reg(dir.path(), "Pessoas");
    EXPECT_EQ(reg.p_Names(), (QStringList{"Bia\tbia", "Caio\tcaio"}));
    ASSERT_GE(reg.pessFind("bia"), 0);
    const TPessData* bia = reg.p_Pessoa();
    EXPECT_EQ(bia->p_Sexo(), "Feminino");
    EXPECT_EQ(bia->p_Email(), "");
    EXPECT_EQ(bia->p_Cat(), "");
    EXPECT_EQ(bia->p_EnderCount(), 1);
    // A header whose second field is "Ender" is an address. Any other second field makes a contact
    // whose type is the first field.
    ASSERT_EQ(bia->p_ContatoCount(), 1);  // a second field other than "Ender" is a contact
    EXPECT_EQ(bia->contatos()[0]->p_Tipo(), "Skype");
    EXPECT_EQ(bia->contatos()[0]->p_ID(), "bia.s");
    // Missing keys are logged once per key with the count and the quoted section names, except
    // MyMail, whose absence is not reported.
    EXPECT_EQ(log.count("2 pessoas sem a chave DataNasc: \"Bia\tbia\", \"Caio\tcaio\""), 1);
    EXPECT_EQ(log.count("sem a chave MyMail"), 0);
}

TEST_F(Pessoas, CursorsAndCategories) {
    TPessFile reg(dir.path(), "Pessoas");
    reg.pessInsert("Ana", "ana");
    reg.p_Pessoa()->set_p_Cat("Amigo");
    reg.pessInsert("Bruno", "bru");
    reg.p_Pessoa()->set_p_Cat("Familiar");
    // Two people share an alias, and pessFind with the alias alone returns the first of them.
    reg.pessInsert("Ana Outra", "ana");  // same alias, another person
    reg.p_Pessoa()->set_p_Cat("amigo");
    EXPECT_EQ(reg.pessFind("ANA"), 0);  // the first with that alias

    // pessFindME moves its own cursor. A failed search leaves it in place, and neither search
    // moves p_Pessoa.
    EXPECT_EQ(reg.pessFindME("bru"), 1);
    EXPECT_EQ(reg.p_ME()->p_Nome(), "Bruno");
    EXPECT_EQ(reg.pessFindME("ninguem"), -1);
    EXPECT_EQ(reg.p_ME()->p_Nome(), "Bruno");
    EXPECT_EQ(reg.p_Pessoa()->p_Nome(), "Ana");  // the current person did not move
    EXPECT_EQ(reg.pessFindPQuem("Ana Outra", "ANA"), 2);
    EXPECT_EQ(reg.p_PQuem()->p_Nome(), "Ana Outra");
    EXPECT_EQ(reg.pessFindDQuem("bru"), 1);

    QStringList found;
    reg.set_p_onFindByCat([&](const QString& l) { found << l; });
    reg.PessFindByCat("AMIGO");
    // Lines come as "alias<tab>name", and the category matches ignoring case; "tudo" lists
    // everyone.
    EXPECT_EQ(found, (QStringList{"ana\tAna", "ana\tAna Outra"}));
    found.clear();
    reg.PessFindByCat("tudo");
    EXPECT_EQ(found.size(), 3);

    // Entries in the name list are compared ignoring case.
    reg.removeNameFromPessNames("bruno", "BRU");
    EXPECT_FALSE(reg.p_Names().contains("Bruno\tbru"));
    reg.includeNameOnPessNames("Bruno", "bru");
    reg.includeNameOnPessNames("BRUNO", "BRU");  // equal ignoring case: ignored
    EXPECT_EQ(reg.p_Names().count("Bruno\tbru"), 1);
    EXPECT_EQ(reg.p_Names().size(), 3);
}

TEST_F(Pessoas, ContactsAndAddressesAreFoundByTheirCurrentKind) {
    TPessData ana;
    ana.ContatoInsert("Celular");
    ana.ContatoInsert("Skype");
    ASSERT_EQ(ana.ContatoFind("celular"), 0);
    // After its type changes, a contact is found under the new type and no longer under the old
    // one.
    ana.p_ContatoAtu()->set_p_Tipo("Celular pessoal");
    EXPECT_EQ(ana.ContatoFind("CELULAR PESSOAL"), 0);
    EXPECT_EQ(ana.ContatoFind("Celular"), -1);
    // The renamed contact matches, so nothing is added.
    ana.ContatoInsert("celular pessoal");
    EXPECT_EQ(ana.p_ContatoCount(), 2);
    // A cleared contact no longer matches any type but keeps its place, so Skype stays at index 1.
    ana.p_ContatoAtu()->Clear();
    EXPECT_EQ(ana.ContatoFind("Celular pessoal"), -1);
    EXPECT_EQ(ana.ContatoFind("skype"), 1);

    ana.EnderInsert("Casa");
    // The address is found under its new kind and no longer as "Casa", so the next insert adds a
    // second one.
    ana.p_EnderAtu()->set_p_EnderDe("Trabalho");
    EXPECT_EQ(ana.EnderFind("trabalho"), 0);
    EXPECT_EQ(ana.EnderFind("Casa"), -1);
    ana.EnderInsert("Casa");
    EXPECT_EQ(ana.p_EnderCount(), 2);
    ana.EnderFind("Trabalho");
    ana.p_EnderAtu()->Clear();
    EXPECT_EQ(ana.EnderFind("Trabalho"), -1);
    EXPECT_EQ(ana.EnderFind("casa"), 1);
}

namespace {
// The shortest of a few runs, in nanoseconds: the least disturbed by the other work of a
// shared machine.
qint64 Shortest(const std::function<void()>& work) {
    // Starting at the largest value lets the first run always replace it.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}
}  // namespace

TEST_F(Pessoas, ManyContactsTakeLinearTime) {
    const int n = 10000;
    QStringList types;
    for (int i = 0; i < n; ++i) types << QStringLiteral("Contato %1").arg(i);
    // The anchor: what one lookup table of the types costs at the least.
    int sink = 0;
    // The anchor builds a hash of the 10000 uppercased types and looks each one up again.
    const qint64 anchor = Shortest([&] {
        QHash<QString, int> table;
        for (int i = 0; i < n; ++i) table.insert(types[i].toUpper(), i);
        for (const QString& t : types) sink += table.value(t.toUpper());
    });
    const qint64 contacts = Shortest([&] {
        TPessData p;
        for (const QString& t : types) p.ContatoInsert(t);
        // Lookups use lowercase to force a match that ignores case.
        for (const QString& t : types) sink += p.ContatoFind(t.toLower());
    });
    const qint64 addresses = Shortest([&] {
        TPessData p;
        for (const QString& t : types) p.EnderInsert(t);
        for (const QString& t : types) sink += p.EnderFind(t.toLower());
    });
    EXPECT_NE(sink, 0);
    // The bound is a multiple of the anchor rather than a fixed time, so it scales with the
    // machine's speed.
    EXPECT_LT(contacts, 40 * anchor)
        << "contacts " << contacts << " ns, anchor " << anchor << " ns";
    EXPECT_LT(addresses, 40 * anchor)
        << "addresses " << addresses << " ns, anchor " << anchor << " ns";
}

TEST_F(Pessoas, ADeletedPersonIsNeitherFoundNorListedNorSavedAndTheOthersStay) {
    {
        TPessFile reg(dir.path(), "Pessoas");
        for (const char* alias : {"ana", "bia", "caio"}) {
            reg.pessInsert(QString::fromLatin1(alias).toUpper() + " Lima", alias);
            reg.p_Pessoa()->set_p_Cat("Amigo");
        }
        // PQuem points at bia and ME at caio, so deleting bia must clear one cursor and keep the
        // other.
        reg.pessFindPQuem("bia");
        reg.pessFindME("caio");
        // The alias matches but the name does not, so nothing is deleted.
        EXPECT_FALSE(reg.pessDelete("Ninguem", "bia"));
        // Saving first clears p_Modified, so the delete must set it again.
        reg.save();
        EXPECT_TRUE(reg.pessDelete("bia lima", "BIA"));  // identity ignores case
        EXPECT_TRUE(reg.p_Modified());
        EXPECT_EQ(reg.pessFind("BIA Lima", "bia"), -1);
        EXPECT_EQ(reg.pessFind("bia"), -1);
        EXPECT_EQ(reg.p_PQuem(), nullptr);
        ASSERT_NE(reg.p_ME(), nullptr);
        EXPECT_EQ(reg.p_Names(), (QStringList{"ANA Lima\tana", "CAIO Lima\tcaio"}));
        QStringList listed;
        reg.set_p_onFindByCat([&](const QString& aLine) { listed << aLine; });
        reg.PessFindByCat("Amigo");
        EXPECT_EQ(listed, (QStringList{"ana\tANA Lima", "caio\tCAIO Lima"}));
        EXPECT_FALSE(reg.pessDelete("BIA Lima", "bia"));  // once only
        // The same identity comes back as a fresh record with an empty category.
        reg.pessInsert("BIA Lima", "bia");  // the same identity may come back as a new person
        EXPECT_TRUE(reg.p_Pessoa()->p_Cat().isEmpty());
        EXPECT_TRUE(reg.pessDelete("BIA Lima", "bia"));
        reg.save();
    }
    // The reloaded register holds only the two people who were never deleted.
    TPessFile reg(dir.path(), "Pessoas");
    EXPECT_EQ(reg.p_PessCount(), 2);
    EXPECT_EQ(reg.p_Names(), (QStringList{"ANA Lima\tana", "CAIO Lima\tcaio"}));
    EXPECT_GE(reg.pessFind("CAIO Lima", "caio"), 0);
}
