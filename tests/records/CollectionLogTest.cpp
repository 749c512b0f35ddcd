#include "Clock.h"
#include "CollectionLog.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::ScopedClock;
using quillo::test::LogCapture;

namespace {
const QString kLoan = QStringLiteral("jo_ana_Livro_Dom Casmurro_201537_953");

class Cobrancas : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(Cobrancas, OnlyEntriesWithAnEventAreWrittenAndTheyReloadInOrder) {
    {
        ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
        TCobrancaManager log1(kLoan, dir.path());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        log1.CobrancaIns("13/03/2015");  // nothing happened: not written
        log1.CobrancaIns("16/03/2015");
        TCobranca* call = log1.p_CobrancaAtu();
        call->p_Fonema().set_p_Fone("(11) 5555-0000");
        call->p_Fonema().p_Obs() << "prometeu devolver"
                                 << ""
                                 << "na sexta";
        call->set_p_FonemaRegistrado(true);
        ASSERT_TRUE(log1.Save());
        EXPECT_TRUE(QFile::exists(dir.filePath(kLoan + ".Cobra")));
    }
    ScopedClock later(QDateTime(QDate(2015, 3, 20), QTime(18, 0, 0)));
    TCobrancaManager back(kLoan, dir.path());
    ASSERT_EQ(back.p_Count(), 2);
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
    back.CobrancaIns("13/03/2015");
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "18:00:00");
    // A logged date keeps its state and creation time.
    back.CobrancaIns("10/03/2015");
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "09:00:01");
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_EQ(log.lines().size(), 0);
}

TEST_F(Cobrancas, UnsafeIdentifiersStayInsideTheDataFolder) {
    const QString sub = dir.filePath("dados");
    ASSERT_TRUE(QDir().mkpath(sub));
    for (const QString& id : {QStringLiteral("eu_ele_Livro_a/b_2015310_900"),
                              QStringLiteral("../../x"), QStringLiteral("..")}) {
        TCobrancaManager log1(id, sub);
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(log1.Save()) << id.toStdString();
        EXPECT_EQ(QFileInfo(log1.documentFileName()).absolutePath(),
                  QFileInfo(sub).absoluteFilePath());
        TCobrancaManager back(id, sub);  // the same identifier finds the same file
        EXPECT_EQ(back.p_Count(), 1) << id.toStdString();
    }
    EXPECT_EQ(QDir(sub).entryList(QDir::Files).size(), 3)
        << QDir(sub).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    // Inside the document the identifier is kept as it is.
    QStringList lines;
    quillo::ReadTextLines(sub + "/%2E.%2F..%2Fx.Cobra", lines);
    EXPECT_TRUE(lines.contains("<Section Nome=\"../../x\">"));
}

TEST_F(Cobrancas, ALogStoredUnderTheEarlierNameOfItsLoanIsFound) {
    const QString id = QString::fromUtf8("eu_ele_Livro_100% Jovem_2015310_900");
    {
        TCobrancaManager first(id, dir.path());
        first.CobrancaIns("10/03/2015");
        first.p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(first.Save());
    }
    // Earlier versions named the file by the identifier as it is.
    const QString present =
        dir.filePath(QString::fromUtf8("eu_ele_Livro_100%25 Jovem_2015310_900.Cobra"));
    ASSERT_TRUE(QFile::rename(present, dir.filePath(id + ".Cobra")));
    TCobrancaManager back(id, dir.path());
    EXPECT_EQ(back.p_Count(), 1);
    EXPECT_TRUE(QFile::exists(present));
    EXPECT_EQ(log.count("renomeado"), 1);
}

TEST_F(Cobrancas, AnEntryMissingKeysKeepsWhatItHas) {
    quillo::test::WriteBytes(
        dir.filePath(kLoan + ".Cobra"),
        ("<Section Nome=\"" + kLoan +
         "\">\r\n"
         "  <Header Nome=\"10/03/2015\t08:00:00\">\r\n"
         "    <Key Nome=\"emailEnviado\" Tipo=\"Boolean\">\r\n      True\r\n    </key>\r\n"
         "  </Header>\r\n</Section>\r\n</Manager>\r\n")
            .toUtf8());
    TCobrancaManager back(kLoan, dir.path());
    ASSERT_EQ(back.CobrancaFind("10/03/2015"), 0);
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_EQ(back.p_CobrancaAtu()->p_Data(), "10/03/2015");
    EXPECT_EQ(log.count("sem a chave Data"), 1);
    EXPECT_EQ(log.count("sem a chave Fone"), 1);
}

TEST_F(Cobrancas, AnEntryMovedToAnotherDateLeavesItsOldPlaceInTheDocument) {
    {
        ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 0, 1)));
        TCobrancaManager log1(kLoan, dir.path());
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        log1.CobrancaIns("13/03/2015");
        log1.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
        ASSERT_TRUE(log1.Save());
    }
    {
        TCobrancaManager log1(kLoan, dir.path());
        ASSERT_EQ(log1.CobrancaFind("10/03/2015"), 0);
        log1.p_CobrancaAtu()->set_p_Data("11/03/2015");
        log1.p_CobrancaAtu()->set_p_Hora("10:00:00");
        EXPECT_EQ(log1.CobrancaFind("11/03/2015"), 0);
        EXPECT_EQ(log1.CobrancaFind("10/03/2015"), -1);
        ASSERT_TRUE(log1.Save());
    }
    TCobrancaManager back(kLoan, dir.path());
    EXPECT_EQ(back.p_Count(), 2);
    EXPECT_EQ(back.CobrancaFind("10/03/2015"), -1);
    ASSERT_GE(back.CobrancaFind("11/03/2015"), 0);
    EXPECT_EQ(back.p_CobrancaAtu()->p_Hora(), "10:00:00");
    EXPECT_TRUE(back.p_CobrancaAtu()->p_EmailEnviado());
    ASSERT_GE(back.CobrancaFind("13/03/2015"), 0);
    EXPECT_TRUE(back.p_CobrancaAtu()->p_FonemaRegistrado());
}
