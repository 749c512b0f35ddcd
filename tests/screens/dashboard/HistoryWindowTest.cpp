// The history window over real registers, offscreen: the returned loans read on a worker and
// listed, found as one types, filtered and sorted, a loan's story with its contacts, and a
// return made by mistake undone.
#include "Clock.h"
#include "CollectionLog.h"
#include "Globals.h"
#include "HistoryWindow.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "Questions.h"
#include "Registers.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Adds an unsaved due-date loan of a book from jo and returns its ID; the due date serves as the
// due time, the overdue date and the only collection date.
QString lend(TEmprestimoManager& aLoans, const QString& aThing, const QString& aWho,
             const QString& aParaDe, const QString& aDue) {
    aLoans.EmprestimoIns();
    TEmprestimo& e = *aLoans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem(aWho);
    e.set_p_OQ("Livro\t" + aThing);
    e.set_p_DataCad("01/03/2026");
    e.set_p_HoraCad("09:05:04");
    e.set_p_ParaDe(aParaDe);
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo(aDue);
    e.set_p_DataAtrazo(aDue);
    e.p_DatasCobranca() << aDue;
    return e.p_ID();
}

// Three loans, Duna, Iracema and Solaris, with Duna reminded once by e-mail; Duna and Iracema are
// returned with a note and moved to the history, and Solaris stays open.
class HistoryWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Questions::setHeadless(true);
        folders.DataFolder = dir.filePath("dados");
        folders.ControlFolder = dir.filePath("ctrl");
        folders.CepFolder = dir.filePath("cep");
        folders.AppFolder = dir.filePath("app") + '/';
        for (const QString& f :
             {folders.DataFolder, folders.ControlFolder, folders.CepFolder, folders.AppFolder})
            QDir().mkpath(f);
        // The registers live for the whole test, and each window is built over them.
        registers = std::make_unique<Registers>(folders);
        TEmprestimoManager& loans = registers->emprestimos();
        duna = lend(loans, "Duna", "ana\tAna", "Para", "05/03/2026");
        lend(loans, "Iracema", "bia\tBia", "De", "20/03/2026");
        lend(loans, "Solaris", "ana\tAna", "Para", "25/03/2026");
        ASSERT_TRUE(loans.save());
        // Duna: reminded on the 6th, returned 12 days late with a note.
        ASSERT_GE(loans.findByID(duna), 0);
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        // Creates Duna's reminder log and saves a 06/03 entry marked as sent by e-mail; the story
        // shows it, and it comes back when the loan is reopened.
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns("06/03/2026");
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        ASSERT_TRUE(e.CobraSave());
        // Duna is due 05/03 and returned 17/03, 12 days late; Iracema is due 20/03 and returned
        // 19/03, which counts as 0.
        for (const auto& [thing, when] :
             {std::pair{"Duna", QDateTime(QDate(2026, 3, 17), QTime(10, 0))},
              std::pair{"Iracema", QDateTime(QDate(2026, 3, 19), QTime(11, 0))}}) {
            // The loop breaks right after DarBaixa, since DarBaixa takes the loan out of the list
            // being walked.
            for (const auto& l : loans.p_Emprestimos())
                if (l->p_OQ() == QString("Livro\t") + thing) {
                    // Stores the return time and the note in the loan's extras before DarBaixa
                    // moves it to the history.
                    quillo::RecordReturn(*l, when, {"capa riscada"}, {});
                    ASSERT_TRUE(loans.DarBaixa(l->p_ID()));
                    break;
                }
        }
    }
    void TearDown() override { Questions::setHeadless(false); }

    // The grid's cell texts, row by row as shown.
    static QStringList column(QTableView* aGrid, int aColumn) {
        // Read through the view's model, so the rows come filtered and ordered as shown.
        QStringList out;
        for (int r = 0; r < aGrid->model()->rowCount(); ++r)
            out << aGrid->model()->index(r, aColumn).data().toString();
        return out;
    }

    // Every row of a tree, its columns joined, children after their parent.
    static QString treeText(QTreeWidget* aTree) {
        QStringList out;
        // A std::function lets the lambda call itself, so each item is listed before its children.
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* aItem) {
            out << aItem->text(0) + ' ' + aItem->text(1);
            for (int i = 0; i < aItem->childCount(); ++i) walk(aItem->child(i));
        };
        for (int i = 0; i < aTree->topLevelItemCount(); ++i) walk(aTree->topLevelItem(i));
        return out.join('\n');
    }

    QTemporaryDir dir;
    quillo::FolderSet folders;
    quillo::test::LogCapture log;
    std::unique_ptr<Registers> registers;
    QString duna;
};

}  // namespace

TEST_F(HistoryWindow, ListsFindsFiltersSortsTellsTheStoryAndReopens) {
    TfrmHistorico window(*registers);
    // The returned loans are read on a worker thread, so the test waits until the window says that
    // they are loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loaded(); }, 10000));
    auto* grid = window.findChild<QTableView*>("grdHistorico");
    // The latest return first.
    EXPECT_EQ(column(grid, 0), (QStringList{"Livro Iracema", "Livro Duna"}));
    EXPECT_EQ(column(grid, 6), (QStringList{"0", "12"}));

    auto* search = window.findChild<QLineEdit*>("edtBusca");
    // Only Duna was lent to Ana among the returned loans.
    QTest::keyClicks(search, "ana");
    EXPECT_EQ(column(grid, 0), QStringList{"Livro Duna"});
    search->clear();
    // "Tomado" keeps the loans whose ParaDe is "De", here Iracema only.
    window.findChild<QComboBox*>("cbxDirecao")->setCurrentText("Tomado");
    EXPECT_EQ(column(grid, 0), QStringList{"Livro Iracema"});
    // Index 0 takes the direction filter off again.
    window.findChild<QComboBox*>("cbxDirecao")->setCurrentIndex(0);
    // Sorted by days late, descending: Duna (12) before Iracema (0).
    grid->sortByColumn(6, Qt::DescendingOrder);
    EXPECT_EQ(column(grid, 0), (QStringList{"Livro Duna", "Livro Iracema"}));

    // Selecting Duna fills the story tree with its return, its note and its reminder.
    grid->selectRow(0);
    const QString story = treeText(window.findChild<QTreeWidget*>("trvLinhaDoTempo"));
    EXPECT_TRUE(story.contains("17/03/2026") && story.contains("Devolvido")) << story.toStdString();
    EXPECT_TRUE(story.contains("capa riscada")) << story.toStdString();
    EXPECT_TRUE(story.contains("06/03/2026")) << story.toStdString();
    EXPECT_TRUE(story.contains("Lembrete por e-mail enviado")) << story.toStdString();

    // Returned by mistake: asked first, then the loan is open again with its log.
    Questions::setNextAnswer(true);
    window.findChild<QPushButton*>("btnReabrir")->click();
    // Reopening reloads the history, so the test waits for the new reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loaded(); }, 10000));
    EXPECT_EQ(column(grid, 0), QStringList{"Livro Iracema"});
    ASSERT_NE(registers->emprestimos().byID(duna), nullptr);
    EXPECT_FALSE(registers->emprestimos().byID(duna)->p_Devolvido());
    EXPECT_TRUE(registers->emprestimos().byID(duna)->p_Extra("DevolvidoEm").isEmpty());
    // The open loans are read again from disk to see that Duna came back there with its reminder
    // log.
    TEmprestimoManager again("Emprestimos", folders.DataFolder);
    again.initialize();
    ASSERT_GE(again.findByID(duna), 0);
    again.p_EmprestimoAtu()->CobraCreate();
    TCobrancaManager& logOf = *again.p_EmprestimoAtu()->p_CobrancaManager();
    EXPECT_GE(logOf.CobrancaFind("06/03/2026"), 0);
    EXPECT_EQ(log.count("voltou aos empréstimos em aberto"), 1);
}

// A thing lent again since its return: reopening the old loan would lend it twice.
TEST_F(HistoryWindow, AReturnIsNotReopenedWhenTheThingWasLentAgain) {
    // Lends Duna again, to bia, and saves, so the thing is out again while the old return waits in
    // the history.
    lend(registers->emprestimos(), "Duna", "bia\tBia", "Para", "30/03/2026");
    ASSERT_TRUE(registers->emprestimos().save());
    QString why;
    // The refusal's reason names the thing, and the old return stays in the history, not among the
    // open loans.
    EXPECT_FALSE(quillo::ReopenReturn(registers->emprestimos(), folders.DataFolder, duna, &why));
    EXPECT_TRUE(why.contains("Livro Duna")) << why.toStdString();
    EXPECT_EQ(registers->emprestimos().byID(duna), nullptr);
    TEmprestimoManager history("EmprestimosHist", folders.DataFolder);
    history.initialize();
    EXPECT_GE(history.findByID(duna), 0);
}

TEST_F(HistoryWindow, AReturnRegisteredByMistakeIsLeftOutUnlessAsked) {
    TEmprestimoManager& loans = registers->emprestimos();
    for (const auto& l : loans.p_Emprestimos())
        if (l->p_OQ() == QString("Livro\tSolaris")) {
            quillo::RecordReturn(*l, QDateTime(QDate(2026, 3, 20), QTime(9, 0)), {}, {});
            quillo::MarkReturnedByMistake(*l);
            // Solaris is returned and marked as a mistake; the list leaves it out until chkEngano
            // is ticked.
            ASSERT_TRUE(loans.DarBaixa(l->p_ID()));
            break;
        }
    TfrmHistorico window(*registers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loaded(); }, 10000));
    auto* grid = window.findChild<QTableView*>("grdHistorico");
    EXPECT_EQ(column(grid, 0), (QStringList{"Livro Iracema", "Livro Duna"}));
    window.findChild<QCheckBox*>("chkEngano")->setChecked(true);
    // Returned 20/03, the latest date, so Solaris comes first once shown.
    EXPECT_EQ(column(grid, 0), (QStringList{"Livro Solaris", "Livro Iracema", "Livro Duna"}));
    grid->selectRow(0);
    EXPECT_TRUE(treeText(window.findChild<QTreeWidget*>("trvLinhaDoTempo"))
                    .contains("Baixa: registrado por engano"));
}
