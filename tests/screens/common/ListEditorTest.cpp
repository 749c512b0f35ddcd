/*
 * Tests the list editor dialog: each list kind brings its own window title, label, file name and
 * default entries, and the dialog adds, refuses and deletes entries. Duplicates that differ only
 * by case are refused, and default entries cannot be deleted. The list file is written only when
 * the user leaves with saving. A kept editor is created once per owner and keeps unsaved entries
 * between openings. Shown and Select read and pick rows by their text so the tests can compare
 * whole lists.
 */
#include "Globals.h"
#include "ListEditor.h"
#include "Questions.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using quillo::Folders;
using quillo::test::ReadBytes;

namespace {
// Collects every row's text in display order, so whole lists can be compared with QStringList
// equality.
QStringList Shown(const QListWidget* aList) {
    QStringList out;
    for (int i = 0; i < aList->count(); ++i) out << aList->item(i)->text();
    return out;
}
// Requires exactly one row with exactly this text and makes it current so the editor's actions act
// on it; a failed ASSERT only leaves this helper, so the calling test goes on.
void Select(QListWidget* aList, const QString& aText) {
    const auto found = aList->findItems(aText, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << aText.toStdString();
    aList->setCurrentItem(found.front());
}
}  // namespace

TEST(ListEditor, EachKindHasItsCaptionLabelFileAndDefaults) {
    // Each row gives a kind and what it must produce: window title, label text, file name, number
    // of defaults and the first default.
    const struct {
        TfrmListEditor::Kind kind;
        const char* caption;
        const char* label;
        const char* file;
        int defaults;
        const char* first;
    } cases[] = {
        {TfrmGereCoisaTipo::kind(), "frmGereCoisaTipo", "Tipo de coisa...", "tcoisa.txt", 8,
         "Ferramenta"},
        {TfrmGereContato::kind(), "frmGereContato", "Tipo de contato...", "tcontato.txt", 8,
         "Celular pessoal"},
        {TfrmGereEnderDe::kind(), "frmGereEnderDe", "Ender De...", "enderde.txt", 4, "Casa"},
        {TfrmGereCategoria::kind(), "Gerenciador de categoria", "Categoria...", "catPess.txt", 5,
         "Amigo"},
    };
    // One empty folder serves every case, so no list file exists and each editor shows only its
    // kind's defaults.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        TfrmListEditor editor(c.kind, dir.path());
        EXPECT_EQ(editor.windowTitle(), c.caption);
        EXPECT_EQ(editor.lblCampo->text(), c.label);
        // The label's buddy is the text field, so the label's shortcut moves focus there.
        EXPECT_EQ(editor.lblCampo->buddy(), editor.edtTexto);
        EXPECT_EQ(c.kind.file, QString(c.file));
        EXPECT_EQ(Shown(editor.lstItens).size(), c.defaults) << c.file;
        EXPECT_EQ(Shown(editor.lstItens).value(0), c.first);
        // The shown list must equal the kind's defaults, in the same order.
        EXPECT_EQ(Shown(editor.lstItens), c.kind.defaults);
    }
    // The thing types lack "Livro", which the things screen's own list has.
    EXPECT_FALSE(TfrmGereCoisaTipo::kind().defaults.contains("Livro"));
}

TEST(ListEditor, CaseRulesAndUndeletableDefaultsThroughTheDialog) {
    QTemporaryDir dir;
    TfrmGereCoisaTipo editor(dir.path());
    const int before = editor.lstItens->count();
    // "cd" is refused while "CD" is there.
    editor.edtTexto->setText("cd");
    // "cd" differs from the default "CD" only by case, so the add is refused and the count stays
    // at the number of defaults.
    editor.btnAdicionar->click();
    EXPECT_EQ(editor.lstItens->count(), before);
    // "Excluir" on a default does nothing; with nothing selected nothing happens.
    Select(editor.lstItens, "CD");
    editor.actExcluir->trigger();
    EXPECT_TRUE(Shown(editor.lstItens).contains("CD"));
    editor.lstItens->clearSelection();
    // The selection and the current row are both cleared, so the action finds no current item.
    editor.lstItens->setCurrentRow(-1);
    editor.actExcluir->trigger();
    EXPECT_EQ(editor.lstItens->count(), before);
    // A user's entry is added and can be deleted.
    editor.edtTexto->setText("Livro");
    editor.btnAdicionar->click();
    EXPECT_EQ(Shown(editor.lstItens).last(), "Livro");
    // A successful add empties the text field for the next entry.
    EXPECT_TRUE(editor.edtTexto->text().isEmpty());
    editor.edtTexto->setText("Jogo");
    editor.btnAdicionar->click();
    Select(editor.lstItens, "Livro");
    editor.actExcluir->trigger();
    EXPECT_FALSE(Shown(editor.lstItens).contains("Livro"));
    // Deleting "Livro" leaves "Jogo", which was added after it, at the end: the other entries keep
    // their order.
    EXPECT_EQ(Shown(editor.lstItens).last(), "Jogo");
}

TEST(ListEditor, SavingWritesTheFileAndLeavingWithoutSavingDoesNot) {
    QTemporaryDir dir;
    const QString file = dir.filePath("enderde.txt");
    {
        TfrmGereEnderDe editor(dir.path());
        editor.edtTexto->setText("Praia");
        editor.btnAdicionar->click();
        // Leaving without saving ends the dialog as Rejected and writes nothing.
        editor.btnSairSemSalvar->click();
        EXPECT_EQ(editor.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(file));
        // The same dialog can still be saved afterwards, and its in-memory list still holds
        // "Praia".
        editor.btnSairSalvar->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    // After the editor is destroyed, the file holds the four defaults and then the added entry,
    // each ending in CRLF.
    EXPECT_EQ(ReadBytes(file), "Casa\r\nTrabalho\r\nCorrespond\xeancia\r\nOutro\r\nPraia\r\n");
    TfrmGereEnderDe again(dir.path());
    EXPECT_EQ(Shown(again.lstItens).last(), "Praia");
    // With an empty last argument, PickListEntries yields the same entries the editor shows.
    EXPECT_EQ(PickListEntries(TfrmGereEnderDe::kind(), dir.path(), {}), Shown(again.lstItens));
}

TEST(ListEditor, TheKeptEditorIsCreatedOnceAndKeepsUnsavedChanges) {
    QTemporaryDir dir;
    // The global data folder is pointed at the temporary folder, so the kept editor reads from
    // there; it is restored at the end.
    const QString before = Folders().DataFolder;
    Folders().DataFolder = dir.path();
    QWidget owner;
    TfrmGereCategoria* first = KeptListEditor<TfrmGereCategoria>(&owner);
    first->edtTexto->setText("Vizinho");
    first->btnAdicionar->click();
    // Abrir runs the dialog modally; the zero-delay timer fires inside that loop and clicks
    // leave-without-saving, so Abrir returns Rejected.
    QTimer::singleShot(0, first, [first] { first->btnSairSemSalvar->click(); });
    EXPECT_EQ(first->Abrir(), QDialog::Rejected);
    TfrmGereCategoria* second = KeptListEditor<TfrmGereCategoria>(&owner);
    // The second request for the same owner returns the same object, so "Vizinho" is still listed
    // although catPess.txt was never written.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(Shown(second->lstItens).contains("Vizinho"));
    EXPECT_FALSE(QFile::exists(dir.filePath("catPess.txt")));
    EXPECT_EQ(second->parentWidget(), &owner);
    Folders().DataFolder = before;
}
