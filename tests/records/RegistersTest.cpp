// The registers of a run: opened on the run's folders, the loans booking in their calendar.
#include "Clock.h"
#include "Loans.h"
#include "MailQuotaCalendar.h"
#include "People.h"
#include "Registers.h"
#include "Things.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::FolderSet;

TEST(Registers, OpenWhatTheRunsFoldersHoldAndBookLoansInTheirOwnCalendar) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = dir.filePath("dados");
    f.CepFolder = dir.filePath("cep");
    f.ControlFolder = dir.filePath("controle");
    for (const QString& folder : {f.DataFolder, f.CepFolder, f.ControlFolder})
        ASSERT_TRUE(QDir().mkpath(folder));
    {
        TCoisaManager coisas(f.DataFolder);
        coisas.coisaIns("Dom Casmurro", "Livro");
        ASSERT_TRUE(coisas.save());
        TPessFile pessoas(f.DataFolder, "Pessoas");
        pessoas.pessInsert("Ana Souza", "ana");
        ASSERT_TRUE(pessoas.save());
    }
    quillo::ScopedClock today(QDateTime(QDate(2015, 3, 10), QTime(10, 0)));
    Registers r(f);
    EXPECT_EQ(r.coisas().p_Count(), 1);
    EXPECT_EQ(r.pessoas().p_PessCount(), 1);

    r.startCalendar(6, 1, "10/03/2015");
    EXPECT_EQ(r.calendar().p_MaxEmailDia(), 6);
    EXPECT_EQ(r.calendar().p_MaxEmailHora(), 1);

    TEmprestimoManager& loans = r.emprestimos();
    loans.EmprestimoIns();
    TEmprestimo& e = *loans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna Souza");
    e.set_p_OQ("Livro\tDom Casmurro");
    e.set_p_DataCad("07/03/2015");
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    e.set_p_CobraHoraEnvio("14:00:00");
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.p_DatasCobranca() << "10/03/2015";
    e.cobrar();
    ASSERT_EQ(e.p_DatasCobranca().last(), "13/03/2015");
    EXPECT_TRUE(QFile::exists(f.ControlFolder + "/2015_3_13.iniEx"));
}

TEST(Registers, PeopleAndThingsAreReadWhenFirstAskedForNotAtStart) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = f.CepFolder = f.ControlFolder = dir.path();
    Registers r(f);
    // Written after the registers opened, before anyone asked for them.
    {
        TCoisaManager coisas(f.DataFolder);
        coisas.coisaIns("Dom Casmurro", "Livro");
        ASSERT_TRUE(coisas.save());
        TPessFile pessoas(f.DataFolder, "Pessoas");
        pessoas.pessInsert("Ana Souza", "ana");
        ASSERT_TRUE(pessoas.save());
    }
    EXPECT_EQ(r.coisas().p_Count(), 1);
    EXPECT_EQ(r.pessoas().p_PessCount(), 1);
    EXPECT_EQ(&r.coisas(), &r.coisas());  // read once
}
