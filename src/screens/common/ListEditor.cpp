/*
 * Builds a modal editor over a TPickList held in a file of a given folder. The field and
 * "Adicionar" add entries, and the "Excluir" action removes the selected entry; it is reached from
 * the list's context menu or the Delete key. The two exit buttons save the list or leave it. Each
 * subclass supplies one static Kind with its object name, caption, field label, file and defaults.
 * KeptListEditor keeps one dialog per subclass, and PickListEntries reads the same file for the
 * drop-downs without opening a dialog.
 */
#include "ListEditor.h"

#include "Globals.h"
#include "Questions.h"

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using quillo::Folders;
using quillo::ReadPickList;

// The list's file is aKind.file joined to aFolder; aKind.defaults go to the list with it.
TfrmListEditor::TfrmListEditor(const Kind& aKind, const QString& aFolder, QWidget* aParent)
    : QDialog(aParent), FList(QDir(aFolder).filePath(aKind.file), aKind.defaults) {
    setObjectName(aKind.objectName);
    setWindowTitle(aKind.caption);
    setModal(true);
    lblCampo = new QLabel(aKind.label, this);
    edtTexto = new QLineEdit(this);
    edtTexto->setObjectName(QStringLiteral("edtTexto"));
    lblCampo->setBuddy(edtTexto);
    btnAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    btnAdicionar->setObjectName(QStringLiteral("btnAdicionar"));
    lstItens = new QListWidget(this);
    lstItens->setObjectName(QStringLiteral("lstItens"));
    lstItens->setAccessibleName(aKind.caption);
    // ActionsContextMenu turns the list's own actions, here only actExcluir, into its right-click
    // menu.
    lstItens->setContextMenuPolicy(Qt::ActionsContextMenu);
    actExcluir = new QAction(QStringLiteral("Excluir"), lstItens);
    actExcluir->setShortcut(QKeySequence::Delete);
    // With WidgetShortcut, Delete removes an entry only while the list has focus, so Delete in the
    // text field still edits the text.
    actExcluir->setShortcutContext(Qt::WidgetShortcut);
    lstItens->addAction(actExcluir);
    btnSairSalvar = new QPushButton(QStringLiteral("Sair e salvar"), this);
    btnSairSalvar->setObjectName(QStringLiteral("btnSairSalvar"));
    btnSairSemSalvar = new QPushButton(QStringLiteral("Sair sem salvar"), this);
    btnSairSemSalvar->setObjectName(QStringLiteral("btnSairSemSalvar"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblCampo, 0, 0, 1, 2);
    grid->addWidget(edtTexto, 1, 0);
    grid->addWidget(btnAdicionar, 1, 1);
    grid->addWidget(lstItens, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSairSalvar);
    buttons->addWidget(btnSairSemSalvar);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setFixedSize(360, 320);

    connect(btnAdicionar, &QPushButton::clicked, this, &TfrmListEditor::Adicionar);
    connect(edtTexto, &QLineEdit::returnPressed, this, &TfrmListEditor::Adicionar);
    connect(actExcluir, &QAction::triggered, this, &TfrmListEditor::Excluir);
    connect(btnSairSalvar, &QPushButton::clicked, this, &TfrmListEditor::SairESalvar);
    connect(btnSairSemSalvar, &QPushButton::clicked, this, &TfrmListEditor::SairSemSalvar);

    // Loaded once here; the widget is filled only after the load so it shows the file's entries.
    FList.load();
    fill();
}

void TfrmListEditor::fill() {
    // The widget is rebuilt from FList.entries() after each change, so its rows always follow the
    // list's order.
    lstItens->clear();
    lstItens->addItems(FList.entries());
}

void TfrmListEditor::Adicionar() {
    // When add refuses the text, nothing changes and the text stays in the field to be corrected.
    if (!FList.add(edtTexto->text())) return;
    fill();
    // Selects the last row after the refill, then empties the field for the next entry.
    lstItens->setCurrentRow(lstItens->count() - 1);
    edtTexto->clear();
}

void TfrmListEditor::Excluir() {
    // Without a selected current item, -1 goes to removeAt. A current but deselected row (for
    // example after a Ctrl-click) is therefore not removed. removeAt's result decides whether the
    // list is redrawn.
    const int row = lstItens->currentItem() && lstItens->currentItem()->isSelected()
                        ? lstItens->currentRow()
                        : -1;
    if (!FList.removeAt(row)) return;
    fill();
}

void TfrmListEditor::SairESalvar() {
    QString error;
    // On failure, the dialog stays open with the edits kept. The message shows the path with the
    // platform's separators, followed by the error text.
    if (!FList.save(&error)) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("A lista não pôde ser salva em %1: %2")
                              .arg(QDir::toNativeSeparators(FList.file()), error),
                          QMessageBox::Warning);
        return;
    }
    // The dialog closes as Accepted only after a successful save.
    accept();
}

void TfrmListEditor::SairSemSalvar() {
    // FList is not reloaded, so the dialog kept by KeptListEditor still holds these entries the
    // next time it opens.
    reject();
}

int TfrmListEditor::Abrir() {
    // Moves the dialog by the offset between the owner window's centre and its own centre. Without
    // a parent, the position is left as it is.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
    edtTexto->setFocus();
    // Returns QDialog::Accepted only after a save, and Rejected for "Sair sem salvar" or closing
    // the window.
    return exec();
}

// Built on the first call and shared by every instance of the type; the object name and caption
// are the same here, unlike in TfrmGereCategoria.
const TfrmListEditor::Kind& TfrmGereCoisaTipo::kind() {
    static const Kind k{
        QStringLiteral("frmGereCoisaTipo"),
        QStringLiteral("frmGereCoisaTipo"),
        QStringLiteral("Tipo de coisa..."),
        QStringLiteral("tcoisa.txt"),
        {QStringLiteral("Ferramenta"), QStringLiteral("kit de ferramentas"),
         QStringLiteral("Equipamento eletrônico"), QStringLiteral("CD"), QStringLiteral("DVD"),
         QStringLiteral("Pen drive"), QStringLiteral("Roupa"), QStringLiteral("Outro")}};
    return k;
}

const TfrmListEditor::Kind& TfrmGereContato::kind() {
    static const Kind k{
        QStringLiteral("frmGereContato"),
        QStringLiteral("frmGereContato"),
        QStringLiteral("Tipo de contato..."),
        QStringLiteral("tcontato.txt"),
        {QStringLiteral("Celular pessoal"), QStringLiteral("Celular profissional"),
         QStringLiteral("Telefone Residencial"), QStringLiteral("Telefone Comercial"),
         QStringLiteral("eMail pessoal"), QStringLiteral("eMail profissional"),
         QStringLiteral("Skype"), QStringLiteral("Outro")}};
    return k;
}

const TfrmListEditor::Kind& TfrmGereEnderDe::kind() {
    static const Kind k{QStringLiteral("frmGereEnderDe"),
                        QStringLiteral("frmGereEnderDe"),
                        QStringLiteral("Ender De..."),
                        QStringLiteral("enderde.txt"),
                        {QStringLiteral("Casa"), QStringLiteral("Trabalho"),
                         QStringLiteral("Correspondência"), QStringLiteral("Outro")}};
    return k;
}

const TfrmListEditor::Kind& TfrmGereCategoria::kind() {
    static const Kind k{
        QStringLiteral("frmGereCategoria"),
        QStringLiteral("Gerenciador de categoria"),
        QStringLiteral("Categoria..."),
        QStringLiteral("catPess.txt"),
        {QStringLiteral("Amigo"), QStringLiteral("Familiar"), QStringLiteral("Empregado"),
         QStringLiteral("Conhecido"), QStringLiteral("Outro")}};
    return k;
}

template <class Editor>
Editor* KeptListEditor(QWidget* aOwner) {
    // QPointer turns null when the dialog is destroyed, so the next call creates a new one. aOwner
    // is used only at creation.
    static QPointer<Editor> kept;
    if (!kept) kept = new Editor(Folders().DataFolder, aOwner ? aOwner->window() : nullptr);
    return kept;
}
// The template is defined in this file, so only these four explicit instantiations can be called
// from other files.
template TfrmGereCoisaTipo* KeptListEditor<TfrmGereCoisaTipo>(QWidget*);
template TfrmGereContato* KeptListEditor<TfrmGereContato>(QWidget*);
template TfrmGereEnderDe* KeptListEditor<TfrmGereEnderDe>(QWidget*);
template TfrmGereCategoria* KeptListEditor<TfrmGereCategoria>(QWidget*);

QStringList PickListEntries(const TfrmListEditor::Kind& aKind, const QString& aFolder,
                            const QStringList& aFallback) {
    // Reads the same path the editor writes, so a saved list reaches the drop-downs on their next
    // read.
    return ReadPickList(QDir(aFolder).filePath(aKind.file), aFallback);
}
