// The dashboard driven through its controls, offscreen, with the clock pinned: the summary,
// a return from it, the session record and the reminder pass it starts.
#include "Clock.h"
#include "DashboardScreen.h"
#include "Globals.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "Questions.h"
#include "Registers.h"
#include "SignInState.h"
#include "TestSupport.h"
#include "Things.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::FolderSet;
using quillo::ScopedClock;
using quillo::SignedIn;

namespace {
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));

class Dashboard : public ::testing::Test {
  protected:
    void SetUp() override {
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        SignedInLogin = QStringLiteral("jo");
        SignedIn = true;
        folders.DataFolder = dir.filePath("dados");
        folders.ControlFolder = dir.filePath("ctrl");
        folders.CepFolder = dir.filePath("cep");
        folders.AppFolder = dir.filePath("app");
        for (const QString& f :
             {folders.DataFolder, folders.ControlFolder, folders.CepFolder, folders.AppFolder})
            QDir().mkpath(f);
        {
            Registers r(folders);
            r.coisas().coisaIns("Dom Casmurro", "Livro");
            r.coisas().p_coisaAtu()->set_p_Emprestado(true);
            r.coisas().save();
            TEmprestimoManager& loans = r.emprestimos();
            loans.EmprestimoIns();
            TEmprestimo& e = *loans.p_EmprestimoAtu();
            e.set_p_Eu("jo\tJo");
            e.set_p_Quem("ana\tAna");
            e.set_p_OQ("Livro\tDom Casmurro");
            e.set_p_DataCad("01/03/2026");
            e.set_p_HoraCad("09:05:03");
            e.set_p_ParaDe("Para");
            e.set_p_CobraQuando(TEmprestimo::Indeterminado());
            e.set_p_CobraHoraEnvio("08:00:00");
            id = e.p_ID();
            loans.save();
        }
    }
    void TearDown() override {
        screen.reset();
        registers.reset();
        Questions::setHeadless(false);
    }
    TfrmApresentaA& open() {
        registers = std::make_unique<Registers>(folders);
        screen = std::make_unique<TfrmApresentaA>(*registers, nullptr, folders.AppFolder,
                                                  QString::fromUtf8(QUILLO_SOURCE_DIR "/data"));
        screen->FormCreate(false);
        return *screen;
    }
    QTemporaryDir dir;
    FolderSet folders;
    quillo::test::LogCapture log;
    ScopedClock clock{kNow};
    std::unique_ptr<Registers> registers;
    std::unique_ptr<TfrmApresentaA> screen;
    QString id;
};
}  // namespace

TEST_F(Dashboard, AReturnFromTheSummaryMovesTheLoanToTheHistoryAndFreesTheThing) {
    TfrmApresentaA& d = open();
    ASSERT_EQ(d.grdResumo->rowCount(), 1);
    EXPECT_EQ(d.grdResumo->item(0, 5)->text(), id);
    EXPECT_EQ(d.grdLembretes->rowCount(), 1);  // open-ended: listed for manual control
    d.grdResumo->setCurrentCell(0, 1);

    Questions::setNextAnswer(false);  // "Confirma" answered No: nothing changes
    d.actDarBaixa->trigger();
    EXPECT_EQ(d.grdResumo->rowCount(), 1);
    EXPECT_EQ(registers->emprestimos().p_Count(), 1);

    Questions::setNextAnswer(true);
    d.actDarBaixa->trigger();
    EXPECT_EQ(d.grdResumo->rowCount(), 0);
    EXPECT_EQ(d.grdLembretes->rowCount(), 0);
    EXPECT_EQ(registers->emprestimos().p_Count(), 0);
    EXPECT_TRUE(LastActivity.startsWith(QString::fromUtf8("Devolução registrada...")));
    TEmprestimoManager history("EmprestimosHist", folders.DataFolder);
    history.initialize();
    ASSERT_EQ(history.findByID(id), 0);
    EXPECT_TRUE(history.p_EmprestimoAtu()->p_Devolvido());
    TCoisaManager things(folders.DataFolder);
    ASSERT_EQ(things.p_coisas().size(), 1u);
    EXPECT_FALSE(things.p_coisas()[0]->p_Emprestado());
}

TEST_F(Dashboard, ReturnIsRefusedOnTheRemindersPage) {
    TfrmApresentaA& d = open();
    d.pgcMain->setCurrentIndex(1);
    d.grdResumo->setCurrentCell(0, 1);
    d.actDarBaixa->trigger();
    EXPECT_EQ(registers->emprestimos().p_Count(), 1);
    EXPECT_TRUE(Questions::shownTexts().join("|").contains("selecione a aba resumo"));
}

TEST_F(Dashboard, TheSessionIsRecordedAndRecalculatedOnlyAtTheFirstStartOfTheDay) {
    EXPECT_TRUE(open().p_Recalculated());
    screen->Finish();
    screen.reset();
    registers.reset();
    EXPECT_FALSE(open().p_Recalculated());  // a second start the same day, after a clean end
    EXPECT_FALSE(screen->frases().isEmpty());
    EXPECT_NE(screen->Frase(), "Sem mensagens...");
}
