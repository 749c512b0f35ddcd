/*
 * Exercises TCoisaManager, the register of things kept in Coisas.coisa inside a temporary
 * directory. The tests cover saving and reloading, identity by identification plus type without
 * regard to case, and how finds and removals move the register's cursor. They also cover the
 * document written for an empty register, tolerant loading of a hand-written damaged file, and
 * things whose identification resembles "None". Each test gets a fresh directory and a LogCapture
 * from the fixture, and several of them check what was logged.
 */
#include "TestSupport.h"
#include "Things.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
class Coisas : public ::testing::Test {
  protected:
    // Path of the document the register reads and writes in dir. Tests write it by hand before a
    // load or read it after a save.
    QString file() const { return dir.filePath("Coisas.coisa"); }
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(Coisas, SavedRegisterReloadsToTheSameThings) {
    {
        TCoisaManager reg(dir.path());
        reg.coisaIns("Dom Casmurro", "Livro");
        // The empty middle item is saved and comes back, unlike the blank photo lines that loading
        // drops.
        reg.p_coisaAtu()->p_Itens() << "capa"
                                    << ""
                                    << "marcador";
        reg.p_coisaAtu()->p_Estado() << "bom";
        reg.p_coisaAtu()->p_Fotos() << "/fotos/dc.jpg";
        reg.p_coisaAtu()->set_p_Video("/videos/dc.webm");
        reg.p_coisaAtu()->set_p_Emprestado(true);
        // Identity is identification plus type, so this is a second thing and the count reaches 3.
        reg.coisaIns("Dom Casmurro", "Filme");  // same identification, another type
        reg.coisaIns("Furadeira", "Ferramenta");
        QList<QPair<int, int>> progress;
        // The callback gets (index, max). With three things it is called for 0, 1 and 2, and max
        // is 2, the last index rather than the count.
        reg.set_p_OnSave([&](int i, int max) { progress << qMakePair(i, max); });
        ASSERT_TRUE(reg.save());
        EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    }
    TCoisaManager back(dir.path());
    ASSERT_EQ(back.p_Count(), 3);
    // Both the identification and the type are matched without regard to case.
    ASSERT_GE(back.coisaFind("dom casmurro", "LIVRO"), 0);
    const TCoisa* c = back.p_coisaAtu();
    EXPECT_EQ(c->p_ID(), "Dom Casmurro");
    EXPECT_EQ(c->p_Itens(), (QStringList{"capa", "", "marcador"}));
    EXPECT_EQ(c->p_Estado(), QStringList{"bom"});
    EXPECT_EQ(c->p_Fotos(), QStringList{"/fotos/dc.jpg"});
    EXPECT_EQ(c->p_Video(), "/videos/dc.webm");
    EXPECT_TRUE(c->p_Emprestado());
    EXPECT_GE(back.coisaFind("Dom Casmurro", "Filme"), 0);
    // Emprestado was set only on the book, so the film with the same identification reads false.
    EXPECT_FALSE(back.p_coisaAtu()->p_Emprestado());
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(Coisas, IdentityIgnoresCaseAndFindNextWalksByIdentification) {
    TCoisaManager reg(dir.path());
    reg.coisaIns("Martelo", "Ferramenta");
    // Differs from the first only in case, so nothing is added and the cursor stays at index 0.
    reg.coisaIns("MARTELO", "ferramenta");
    EXPECT_EQ(reg.p_Count(), 1);
    EXPECT_EQ(reg.p_Index(), 0);
    reg.coisaIns("martelo", "Brinquedo");
    reg.coisaIns("Serrote", "Ferramenta");
    reg.coisaIns("Martelo", "Livro");
    // coisaFind(int) moves the cursor to an index. coisaFindNext then searches forward from it for
    // the same identification in any type and any case: index 1 (martelo, Brinquedo), then 3
    // (Martelo, Livro), then -1.
    ASSERT_EQ(reg.coisaFind(0), 0);
    EXPECT_EQ(reg.coisaFindNext("MARTELO"), 1);
    EXPECT_EQ(reg.coisaFindNext("martelo"), 3);
    EXPECT_EQ(reg.coisaFindNext("martelo"), -1);
    EXPECT_EQ(reg.p_Index(), 3);  // a miss leaves the cursor
    EXPECT_EQ(reg.coisaFind("Nada", "Livro"), -1);
    // An index past the end misses with -1.
    EXPECT_EQ(reg.coisaFind(9), -1);
    // With true the thing is only flagged: the cursor still gives it, now marked Deleted, unlike
    // coisaRemove further on.
    reg.coisaDelete("serrote", "FERRAMENTA", true);
    EXPECT_TRUE(reg.p_coisaAtu()->p_Deleted());
}

TEST_F(Coisas, LoadingDropsBlankPhotosAndToleratesDamage) {
    // The hand-written document has a header with no ID key, photo lines that are blank or only
    // spaces, a Boolean with an unreadable value, and a section with no headers.
    WriteBytes(file(),
               "<Manager Quillo Algo Desc=\"Coisas\">\r\n"
               "<Section Nome=\"Livro\">\r\n"
               "  <Header Nome=\"Sem ID\">\r\n"
               "    <Key Nome=\"Fotos\" Tipo=\"Mult\">\r\n"
               "/a.jpg\r\n"
               "   \r\n"
               "\r\n"
               "/b.jpg\r\n"
               "    </key>\r\n"
               "  </Header>\r\n"
               "  <Header Nome=\"Ok\">\r\n"
               "    <Key Nome=\"ID\" Tipo=\"String\">\r\n"
               "      Ok\r\n"
               "    </key>\r\n"
               "    <Key Nome=\"Emprestado\" Tipo=\"Boolean\">\r\n"
               "      talvez\r\n"
               "    </key>\r\n"
               "  </Header>\r\n"
               "</Section>\r\n"
               "<Section Nome=\"Vazio\">\r\n"
               "</Section>\r\n"
               "</Manager>\r\n");
    TCoisaManager reg(dir.path());
    // The empty section adds no thing, so only the two headers of Livro load.
    ASSERT_EQ(reg.p_Count(), 2);
    ASSERT_GE(reg.coisaFind("Sem ID", "Livro"), 0);
    // Lines holding only whitespace or nothing are dropped. A thing with no Video key reads an
    // empty video.
    EXPECT_EQ(reg.p_coisaAtu()->p_Fotos(), (QStringList{"/a.jpg", "/b.jpg"}));
    EXPECT_EQ(reg.p_coisaAtu()->p_Video(), "");
    ASSERT_GE(reg.coisaFind("Ok", "Livro"), 0);
    // The unreadable Boolean becomes false and is reported once in the log.
    EXPECT_FALSE(reg.p_coisaAtu()->p_Emprestado());
    EXPECT_EQ(log.count("1 coisa sem a chave ID (usado o nome do registro): \"Sem ID (Livro)\""),
              1);
    EXPECT_EQ(log.count("o tipo \"Vazio\" não tem nenhuma coisa"), 1);
    EXPECT_EQ(log.count("chave \"Emprestado\" (Boolean): valor \"talvez\""), 1);
}

TEST_F(Coisas, AnEmptyRegisterSavesAnEmptyDocument) {
    TCoisaManager reg(dir.path());
    ASSERT_TRUE(reg.save());
    // Even with no things, the save writes the bracketed title line and then the Manager opening
    // and closing tags, each ended by CRLF.
    EXPECT_EQ(
        ReadBytes(file()),
        "[Tervia System BR - Documento Quillo Algo]\r\n<Manager Quillo Algo Desc=\"Coisas\">\r\n"
        "</Manager>\r\n");
}

TEST_F(Coisas, AThingIdentifiedAsNoneComesBackAsTyped) {
    // "None" names no header in the store: such things must not vanish at the next start.
    const struct {
        const char* id;
        const char* tipo;
    } things[] = {{"None", "Livro"}, {"NONE", "Filme"}, {"Nonê", "Livro"}, {"None capa", "Livro"}};
    {
        TCoisaManager reg(dir.path());
        for (const auto& t : things) {
            reg.coisaIns(QString::fromUtf8(t.id), t.tipo);
            // Each thing's item repeats its own identification and type, so two things swapped on
            // reload would show in the items.
            reg.p_coisaAtu()->p_Itens() << QString::fromUtf8(t.id) + " " + t.tipo;
        }
        ASSERT_TRUE(reg.save());
    }
    TCoisaManager back(dir.path());
    EXPECT_EQ(back.p_Count(), 4);
    for (const auto& t : things) {
        ASSERT_GE(back.coisaFind(QString::fromUtf8(t.id), t.tipo), 0) << t.id;
        EXPECT_EQ(back.p_coisaAtu()->p_ID(), QString::fromUtf8(t.id));
        EXPECT_EQ(back.p_coisaAtu()->p_Itens(),
                  QStringList{QString::fromUtf8(t.id) + " " + t.tipo});
    }
    EXPECT_EQ(log.lines().size(), 0) << log.lines().join('\n').toStdString();
}

TEST_F(Coisas, ARemovedThingIsGoneAfterTheSaveAndTheOthersStayFindable) {
    {
        TCoisaManager reg(dir.path());
        reg.coisaIns("Martelo", "Ferramenta");
        reg.coisaIns("Serrote", "Ferramenta");
        reg.coisaIns("Martelo", "Livro");
        // Removing a thing that does not exist answers false and changes nothing.
        EXPECT_FALSE(reg.coisaRemove("Nada", "Ferramenta"));
        ASSERT_TRUE(reg.coisaRemove("serrote", "FERRAMENTA"));
        EXPECT_EQ(reg.p_Count(), 2);
        // A successful removal leaves no current thing, and the index is -1.
        EXPECT_EQ(reg.p_coisaAtu(), nullptr);
        EXPECT_EQ(reg.p_Index(), -1);
        // The thing after the removed one moved up and is still found, also after a rename.
        ASSERT_EQ(reg.coisaFind("martelo", "livro"), 1);
        reg.p_coisaAtu()->set_p_ID("Martelo de borracha");
        // Finding by the new name returns the same index 1, so a rename needs no other step for
        // lookups to follow it.
        EXPECT_EQ(reg.coisaFind("Martelo de borracha", "Livro"), 1);
        EXPECT_EQ(reg.coisaFind("Serrote", "Ferramenta"), -1);
        ASSERT_TRUE(reg.save());
    }
    TCoisaManager back(dir.path());
    EXPECT_EQ(back.p_Count(), 2);
    EXPECT_EQ(back.coisaFind("Serrote", "Ferramenta"), -1);
    EXPECT_GE(back.coisaFind("Martelo de borracha", "Livro"), 0);
}
