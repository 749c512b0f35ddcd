// The to-do file: every field of every item through a save and a load, in a tagged document.
#include "Clock.h"
#include "Document.h"
#include "TestSupport.h"
#include "TodoList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks that to-do items survive SaveTodoFile and LoadTodoFile unchanged. It uses one item with
// every field set and one with no dates and empty texts. The saved file, read as a tagged
// document, must show dates as day/month/year with the time and a missing date as "None". Loading
// must also behave correctly when the path is absent or is a folder.
TEST(TodoFile, EveryFieldOfEveryItemSurvivesASaveAndALoad) {
    QTemporaryDir dir;
    const QString file = quillo::TodoFileName(dir.path(), QStringLiteral("Projeto X"));
    EXPECT_EQ(file, dir.path() + QStringLiteral("/Projeto X.TodoList"));
    TTodoItem full;
    full.Subject = QStringLiteral("Trocar a correia");
    // The empty middle note checks that a blank line inside the notes is neither dropped nor
    // merged on the way back.
    full.Notes = QStringList{QStringLiteral("comprar peça"), QString(),
                             QStringLiteral("ação: ligar ao João")};
    full.Completion = 40;
    full.DueDate = QDateTime(QDate(2026, 2, 15), QTime(9, 30, 5));
    full.CreationDate = QDateTime(QDate(2025, 12, 17), QTime(23, 59, 59));
    full.CompletionDate = QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1));
    full.Priority = tpHighest;
    full.Resource = QStringLiteral("ana");
    full.Project = QStringLiteral("Projeto X");
    full.Status = tsInProgress;
    full.ImageIndex = 4;
    TTodoItem empty;  // no dates at all, every text empty
    empty.Priority = tpLowest;
    empty.Status = tsDeferred;
    empty.ImageIndex = 0;
    const std::vector<TTodoItem> items{full, empty};
    ASSERT_TRUE(quillo::SaveTodoFile(file, items));

    std::vector<TTodoItem> back;
    ASSERT_TRUE(quillo::LoadTodoFile(file, back));
    EXPECT_EQ(back, items);

    // A document of the store: what quillo-doc reads, with "None" for a missing date.
    TIniManager doc(dir.path(), QStringLiteral("Projeto X"), QStringLiteral(".TodoList"));
    // Items are numbered from 1 in the document, so Item2 is the dateless item.
    EXPECT_EQ(doc.ReadKey("ToDo", "Finalizacao", "Item2", "x", ktString)->AsString(), "None");
    EXPECT_EQ(doc.ReadKey("ToDo", "Vencimento", "Item1", "x", ktString)->AsString(),
              "15/02/2026 09:30:05");
    EXPECT_EQ(quillo::TodoDateText(full.DueDate), "15/02/2026");
    EXPECT_EQ(quillo::TodoDateText(empty.DueDate), "None");
}

TEST(TodoFile, AMissingFileIsAnEmptyListAndAFolderInItsPlaceIsRefused) {
    QTemporaryDir dir;
    // The list starts with one item, so an emptied list proves that loading a missing file clears
    // old contents.
    std::vector<TTodoItem> items(1);
    EXPECT_TRUE(quillo::LoadTodoFile(dir.filePath("nada.TodoList"), items));
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.TodoList"));
    quillo::test::LogCapture log;
    EXPECT_FALSE(quillo::LoadTodoFile(dir.filePath("pasta.TodoList"), items));
    EXPECT_EQ(log.count("Lista de afazeres não lida"), 1);
}
