// The notes window with real widgets offscreen, on files of a temporary folder.
#include "Clock.h"
#include "Document.h"
#include "NotesScreen.h"
#include "Questions.h"
#include "SmtpSettings.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using quillo::ScopedClock;

namespace {

// Returns the item texts of a list widget in display order.
QStringList listed(const QListWidget* aList) {
    QStringList out;
    for (int i = 0; i < aList->count(); ++i) out << aList->item(i)->text();
    return out;
}

// Returns the whole file, or an empty array when the file cannot be opened, which includes a
// missing file.
QByteArray bytesOf(const QString& aFile) {
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder and a headless question log. FSmtp supplies the user
// name the window can copy.
class NotesScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        Questions::setHeadless(true);
        Questions::clearShownTexts();
    }
    void TearDown() override { Questions::setHeadless(false); }

    std::unique_ptr<TfrmNotes> open(const QString& aProject = QStringLiteral("Quillo Algo")) {
        // Each call builds an independent window over the same folder, so a second window shows
        // only what the first one saved. The default project is "Quillo Algo" and the user is
        // "ana".
        auto w = std::make_unique<TfrmNotes>(&FSmtp);
        w->Inicializar(FDir.path(), aProject, QStringLiteral("ana"));
        return w;
    }
    // Adds a note and waits for the form to be cleared.
    static void addNote(TfrmNotes& w, const QString& aTitle, const QString& aText) {
        w.edtTitulo->setText(aTitle);
        w.mmoNota->setPlainText(aText);
        w.btnAdicionar->click();
        // Waits up to 3 seconds, because the form is cleared only some time after the click.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.edtTitulo->text().isEmpty(); }, 3000));
    }
    static void selectNote(TfrmNotes& w, const QString& aTitle) {
        // Requires exactly one item whose text matches exactly.
        const auto found = w.lstNotas->findItems(aTitle, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        w.lstNotas->setCurrentItem(found.first());
    }

    QTemporaryDir FDir;
    TSMTPConfig FSmtp;
};

TEST_F(NotesScreen, ANoteUnderADeletedNotesTitleComesBackWithTheNewText) {
    auto w = open();
    addNote(*w, QStringLiteral("Compras"), QStringLiteral("pão\nleite"));
    addNote(*w, QStringLiteral("Oficina"), QStringLiteral("freio"));
    EXPECT_EQ(listed(w->lstNotas), (QStringList{"Compras", "Oficina"}));
    // The status label is back at its initial text once the form has been cleared.
    EXPECT_EQ(w->lblStatus->text(), "Ainda não inserido");

    selectNote(*w, QStringLiteral("Compras"));
    w->actApagarNota->trigger();
    EXPECT_EQ(listed(w->lstNotas), QStringList{"Oficina"});
    // A fresh window already lacks the deleted note, so the deletion was saved at once.
    EXPECT_EQ(listed(open()->lstNotas), QStringList{"Oficina"});  // saved so

    addNote(*w, QStringLiteral("Compras"), QStringLiteral("café"));
    // No overwrite question appears, because the old note under that title is gone.
    EXPECT_TRUE(Questions::shownTexts().isEmpty());  // a deleted note is not overwritten
    auto again = open();
    EXPECT_EQ(listed(again->lstNotas), (QStringList{"Compras", "Oficina"}));
    EXPECT_EQ(again->NoteLines(QStringLiteral("Compras")),
              (QStringList{"Projeto: Quillo Algo", "Usuário: ana", "/*", "café", "*/"}));
}

TEST_F(NotesScreen, AddingAnExistingTitleAsksBeforeOverwriting) {
    auto w = open();
    addNote(*w, QStringLiteral("Ideias"), QStringLiteral("primeira"));
    // The uppercase title matches the existing "Ideias", so the overwrite question is asked.
    w->edtTitulo->setText(QStringLiteral("IDEIAS"));  // titles compare without case
    w->mmoNota->setPlainText(QStringLiteral("segunda"));
    // Answering no leaves the stored note as it was and keeps the typed text in the form.
    Questions::setNextAnswer(false);
    w->btnAdicionar->click();
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts().first().contains("Substituí-la?"));
    EXPECT_EQ(w->lblStatus->text(), "Ainda não inserido");
    EXPECT_EQ(w->mmoNota->toPlainText(), "segunda");  // kept for another title
    EXPECT_EQ(w->NoteLines(QStringLiteral("Ideias")).value(3), "primeira");

    Questions::setNextAnswer(true);
    addNote(*w, QStringLiteral("Ideias"), QStringLiteral("segunda"));
    EXPECT_EQ(open()->NoteLines(QStringLiteral("Ideias")).value(3), "segunda");
}

TEST_F(NotesScreen, TheViewerShowsProjectUserAndTheNoteBetweenCommentMarks) {
    // Project and user are trimmed in the header, but the note text is shown exactly as typed.
    auto w = open(QStringLiteral("  Casa  "));
    w->edtUsuario->setText(QStringLiteral("  Bia "));
    addNote(*w, QStringLiteral("Lista"), QStringLiteral("  um\ndois  "));
    selectNote(*w, QStringLiteral("Lista"));
    EXPECT_EQ(w->mmoViewer->toPlainText(), "Projeto: Casa\nUsuário: Bia\n/*\n  um\ndois  \n*/");

    // "Editar" brings the note back with its lines trimmed.
    w->actEditarNota->trigger();
    // Editing switches to the first page and fills the title and the text, with each line trimmed.
    EXPECT_EQ(w->pgcNotas->currentIndex(), 0);
    EXPECT_EQ(w->edtTitulo->text(), "Lista");
    EXPECT_EQ(w->mmoNota->toPlainText(), "um\ndois");

    // The update button copies the SMTP settings' name into both user fields.
    FSmtp.fields().Nome = QStringLiteral("Ana Souza");
    w->btnAtualizarUsuario->click();
    EXPECT_EQ(w->edtUsuario->text(), "Ana Souza");
    EXPECT_EQ(w->edtTodoUsuario->text(), "Ana Souza");
}

TEST_F(NotesScreen, NothingHappensBeforeInicializar) {
    TfrmNotes w(&FSmtp);
    w.edtTitulo->setText(QStringLiteral("Nota"));
    w.mmoNota->setPlainText(QStringLiteral("texto"));
    w.btnAdicionar->click();
    w.edtTodoTitulo->setText(QStringLiteral("Afazer"));
    w.btnTodoAdicionar->click();
    EXPECT_FALSE(w.SalvarAfazeres());
    // A queued file name answers the load dialog, so "Carregar" could proceed if it were allowed
    // to.
    Questions::setNextFileName(FDir.filePath("x.TodoList"));
    w.btnCarregar->click();
    w.FillNotes();
    // Waits 1.2 seconds, so any delayed clearing or saving would have happened before the checks.
    QTest::qWait(1200);
    EXPECT_EQ(w.lblStatus->text(), "Ainda não inserido");
    EXPECT_TRUE(w.todoItems().empty());
    EXPECT_EQ(w.lstNotas->count(), 0);
    EXPECT_TRUE(QDir(FDir.path()).isEmpty());
    EXPECT_TRUE(QDir::current().entryList({"*.Notes", "*.TodoList"}).isEmpty());
}

TEST_F(NotesScreen, ATodoItemIsAddedSavedAndReloadedWithEveryField) {
    // The pinned clock fixes the creation date. The expected due date, 15/02/2027 at the same
    // time, is 60 days later.
    ScopedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)));
    auto w = open();
    w->edtTodoTitulo->setText(QStringLiteral("Pintar a cerca"));
    w->mmoTodoTexto->setPlainText(QStringLiteral("tinta branca\ndois pincéis"));
    // Index 1 is stored as tpHigh ("Alta"), status index 2 as tsDeferred ("Postergado"), and icon
    // index 5 is kept.
    w->cbbPrioridade->setCurrentIndex(1);
    w->cbbStatus->setCurrentIndex(2);
    w->cbbIcone->setCurrentIndex(5);
    w->edtTodoUsuario->setText(QStringLiteral("bia"));
    w->btnTodoAdicionar->click();
    // "Inserido." shows at once. The later reset brings back "Ainda não inserido", "Normal", "Não
    // iniciado" and icon index 2.
    EXPECT_EQ(w->lblTodoStatus->text(), "Inserido.");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->lblTodoStatus->text() == "Ainda não inserido"; }, 3000));
    EXPECT_EQ(w->cbbPrioridade->currentText(), "Normal");
    EXPECT_EQ(w->cbbStatus->currentText(), "Não iniciado");
    EXPECT_EQ(w->cbbIcone->currentIndex(), 2);
    EXPECT_TRUE(w->edtTodoTitulo->text().isEmpty());

    // A fresh window reads the saved list back, with every field intact.
    auto again = open();
    ASSERT_EQ(again->todoItems().size(), 1u);
    const TTodoItem& t = again->todoItems().front();
    EXPECT_EQ(t.Subject, "Pintar a cerca");
    EXPECT_EQ(t.Notes, (QStringList{"tinta branca", "dois pincéis"}));
    EXPECT_EQ(t.Completion, 0);
    EXPECT_EQ(t.DueDate, QDateTime(QDate(2027, 2, 15), QTime(10, 20, 30)));
    EXPECT_EQ(t.CreationDate, QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)));
    EXPECT_FALSE(t.CompletionDate.isValid());
    EXPECT_EQ(t.Priority, tpHigh);
    EXPECT_EQ(t.Status, tsDeferred);
    EXPECT_EQ(t.ImageIndex, 5);
    EXPECT_EQ(t.Resource, "bia");
    EXPECT_EQ(t.Project, "Quillo Algo");
    QTreeWidgetItem* row = again->tvTodo->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    // Row columns 6, 8, 9 and 10 show priority, status, creation date and "None" for an unset
    // completion date.
    EXPECT_EQ(row->text(6), "Alta");
    EXPECT_EQ(row->text(8), "Postergado");
    EXPECT_EQ(row->text(9), "17/12/2026");
    EXPECT_EQ(row->text(10), "None");

    // Ticking the done mark completes it now, and "Salvar" keeps that.
    row->setCheckState(0, Qt::Checked);
    // Ticking the done mark enables Salvar. Saving disables it again and stores 100, tsCompleted
    // and the clock's time as the completion date.
    EXPECT_TRUE(again->btnSalvar->isEnabled());
    again->btnSalvar->click();
    EXPECT_FALSE(again->btnSalvar->isEnabled());
    const TTodoItem done = open()->todoItems().front();
    EXPECT_EQ(done.Completion, 100);
    EXPECT_EQ(done.Status, tsCompleted);
    EXPECT_EQ(done.CompletionDate, QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)));
}

TEST_F(NotesScreen, DeletingAnItemWithoutSavingLeavesTheFileUnchanged) {
    auto w = open();
    for (const QString& title : {QStringLiteral("um"), QStringLiteral("dois")}) {
        w->edtTodoTitulo->setText(title);
        w->btnTodoAdicionar->click();
        // Each add saves and disables Salvar. Re-enabling it lets the next iteration's wait detect
        // its own save.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->btnSalvar->isEnabled(); }, 3000));
        w->btnSalvar->setEnabled(true);
    }
    const QString file = quillo::TodoFileName(FDir.path(), QStringLiteral("Quillo Algo"));
    // Snapshots the file after both items were saved.
    const QByteArray before = bytesOf(file);
    ASSERT_FALSE(before.isEmpty());
    w->tvTodo->setCurrentItem(w->tvTodo->topLevelItem(0));
    // Deleting one item and clearing all change only the window's list.
    w->btnApagarItem->click();
    EXPECT_EQ(w->todoItems().size(), 1u);
    w->btnLimparTudo->click();
    EXPECT_TRUE(w->todoItems().empty());
    // Closing the window without Salvar leaves the file byte for byte as it was, and both items
    // load again.
    w.reset();  // the program closes
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(open()->todoItems().size(), 2u);
}

TEST_F(NotesScreen, CarregarLoadsTheChosenFileAndPreviewShowsTheNotesUnderEachItem) {
    TTodoItem item;
    item.Subject = QStringLiteral("de outro projeto");
    item.Notes = QStringList{QStringLiteral("nota")};
    const QString other = FDir.filePath("Outro.TodoList");
    // The list is written straight to another file and then chosen through the queued file name.
    ASSERT_TRUE(quillo::SaveTodoFile(other, {item}));
    auto w = open();
    Questions::setNextFileName(other);
    w->btnCarregar->click();
    ASSERT_EQ(w->todoItems().size(), 1u);
    EXPECT_EQ(w->todoItems().front().Subject, "de outro projeto");
    // With preview on, each item gets a child row whose column 2 holds a text view of its notes,
    // as tall as the spin box value. The spin box's maximum is 200.
    w->spnPreview->setValue(150);
    w->chkPreview->setChecked(true);
    QTreeWidgetItem* row = w->tvTodo->topLevelItem(0);
    ASSERT_EQ(row->childCount(), 1);
    auto* view = qobject_cast<QPlainTextEdit*>(w->tvTodo->itemWidget(row->child(0), 2));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toPlainText(), "nota");
    EXPECT_EQ(view->height(), 150);
    EXPECT_EQ(w->spnPreview->maximum(), 200);
}

TEST_F(NotesScreen, AProjectNamedLikeAPathKeepsItsFilesInsideTheFolder) {
    // Names with ".." or "/" must neither write outside the folder nor create subfolders.
    for (const QString& project : {QStringLiteral("../../x"), QStringLiteral("a/b")}) {
        auto w = open(project);
        addNote(*w, QStringLiteral("t"), QStringLiteral("n"));
        w->edtTodoTitulo->setText(QStringLiteral("afazer"));
        w->btnTodoAdicionar->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->btnSalvar->isEnabled(); }, 3000));
        // Read back under the same name, and the project itself unchanged inside.
        auto again = open(project);
        EXPECT_EQ(listed(again->lstNotas), QStringList{"t"});
        ASSERT_EQ(again->todoItems().size(), 1u);
        EXPECT_EQ(again->todoItems().front().Project, project);
    }
    QStringList files;
    // Walks every file, hidden ones included, through all subfolders.
    QDirIterator it(FDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(FDir.path()).relativeFilePath(it.next());
    files.sort();
    EXPECT_EQ(files.size(), 4) << files.join(' ').toStdString();
    for (const QString& f : files) EXPECT_FALSE(f.contains(u'/')) << f.toStdString();
    EXPECT_FALSE(QFile::exists(FDir.filePath("../../x.Notes")));
}

}  // namespace
