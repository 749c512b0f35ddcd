// "Mini cadastro" of the messages screen: a person registered in a few fields, with contacts.
#include "ListEditor.h"
#include "MessagesScreen.h"
#include "People.h"
#include "Questions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Contact type whose ID becomes the person's e-mail in SalvarRegistro; the comparison with the
// grid ignores case.
const QString kEmailPessoal = QStringLiteral("eMail pessoal");
// Value of every row's Comando cell as AdicionarContato fills it; SalvarRegistro writes only rows
// whose Comando equals it.
const QString kInserir = QStringLiteral("Inserir");
// Column indexes of grdContatos, in the same order as its header labels.
enum Column { cTipo, cID, cObs, cCmd };
}  // namespace

// Builds the "Mini cadastro" tab on pgcBonus and wires its three buttons. The category and
// contact-type lists come from pick lists in FDataFolder, with each kind's defaults.
void TfrmBonus::buildMiniPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edtNome = new QLineEdit;
    edtApelido = new QLineEdit;
    cbbSexo = new QComboBox;
    cbbSexo->addItems({QStringLiteral("Masculino"), QStringLiteral("Feminino")});
    cbbCategoria = new QComboBox;
    cbbCategoria->addItems(PickListEntries(TfrmGereCategoria::kind(), FDataFolder,
                                           TfrmGereCategoria::kind().defaults));
    form->addRow(QStringLiteral("Nome"), edtNome);
    form->addRow(QStringLiteral("Apelido"), edtApelido);
    form->addRow(QStringLiteral("Sexo"), cbbSexo);
    form->addRow(QStringLiteral("Categoria:"), cbbCategoria);
    cbbTipoContato = new QComboBox;
    cbbTipoContato->addItems(
        PickListEntries(TfrmGereContato::kind(), FDataFolder, TfrmGereContato::kind().defaults));
    edtContatoID = new QLineEdit;
    mmoObs = new QPlainTextEdit;
    mmoObs->setMaximumHeight(60);
    form->addRow(QStringLiteral("Tipo de contato"), cbbTipoContato);
    form->addRow(QStringLiteral("ID (Num, email...)"), edtContatoID);
    form->addRow(QStringLiteral("Obs."), mmoObs);
    mmoObs->setAccessibleName(QStringLiteral("Obs."));
    column->addLayout(form);
    btnAdicionarContato = new QPushButton(QStringLiteral("Adicionar"));
    column->addWidget(btnAdicionarContato, 0, Qt::AlignLeft);
    // Starts with no rows and one column per Column value. NoEditTriggers means rows change only
    // through AdicionarContato, which always fills all four cells.
    grdContatos = new QTableWidget(0, 4);
    grdContatos->setAccessibleName(QStringLiteral("Contatos"));
    grdContatos->setHorizontalHeaderLabels({QStringLiteral("Tipo de contato"),
                                            QStringLiteral("ID (Num, email...)"),
                                            QStringLiteral("Obs."), QStringLiteral("Comando")});
    grdContatos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdContatos->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(grdContatos, 1);
    auto* buttons = new QHBoxLayout;
    btnSalvarRegistro = new QPushButton(QStringLiteral("Salvar registro"));
    btnNovo = new QPushButton(QStringLiteral("Novo"));
    buttons->addWidget(btnSalvarRegistro);
    buttons->addWidget(btnNovo);
    buttons->addStretch(1);
    column->addLayout(buttons);
    pgcBonus->addTab(page, QStringLiteral("Mini cadastro"));

    connect(btnAdicionarContato, &QPushButton::clicked, this, &TfrmBonus::AdicionarContato);
    connect(btnSalvarRegistro, &QPushButton::clicked, this, &TfrmBonus::SalvarRegistro);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmBonus::NovoRegistro);
    // textEdited fires only when the user types, not on clear() or setText(). NovoRegistro's
    // clearing therefore leaves FMiniModified false. Changes in the combo boxes never set the
    // flag.
    for (QLineEdit* e : {edtNome, edtApelido})
        connect(e, &QLineEdit::textEdited, this, [this] { FMiniModified = true; });
}

// Adds a row for the selected contact type, or rewrites the row already holding that type after a
// Yes. The grid thus keeps at most one row per type. An empty type list leaves the grid untouched.
void TfrmBonus::AdicionarContato() {
    const QString tipo = cbbTipoContato->currentText();
    if (tipo.isEmpty()) return;
    int row = -1;
    // There is no break, so if several rows matched, the last one would be the one rewritten.
    for (int r = 0; r < grdContatos->rowCount(); ++r)
        if (grdContatos->item(r, cTipo)->text().compare(tipo, Qt::CaseInsensitive) == 0) row = r;
    if (row >= 0) {
        if (!Questions::AskYesNo(this, windowTitle(),
                                 QStringLiteral("O Item já existe na grade. Atualizar?")))
            return;
    } else {
        row = grdContatos->rowCount();
        grdContatos->insertRow(row);
    }
    // One cell per Column value. The ID is trimmed, the notes are kept as typed, and Comando is
    // set to kInserir so SalvarRegistro writes the row.
    const QStringList cells{tipo, edtContatoID->text().trimmed(), mmoObs->toPlainText(), kInserir};
    for (int c = 0; c < cells.size(); ++c)
        grdContatos->setItem(row, c, new QTableWidgetItem(cells[c]));
    // Only ID and notes are cleared, so the same type stays selected for the next contact.
    edtContatoID->clear();
    mmoObs->clear();
    FMiniModified = true;
}

// Validates the form and grid, creates a new person from them and saves the store. On the first
// failed check, or a failed save, it warns and returns false. On success it returns true.
bool TfrmBonus::SalvarRegistro() {
    const QString nome = edtNome->text().trimmed();
    const QString apelido = edtApelido->text().trimmed();
    QString email;
    // email stays a null QString unless some row's type matches kEmailPessoal. The isNull check
    // below tests exactly that.
    for (int r = 0; r < grdContatos->rowCount(); ++r)
        if (grdContatos->item(r, cTipo)->text().compare(kEmailPessoal, Qt::CaseInsensitive) == 0)
            email = grdContatos->item(r, cID)->text();
    QString message;
    // Checks run in this order and only the first failure is shown. For example, with both name
    // and nickname empty, only "Nome não preenchido" appears.
    if (nome.isEmpty())
        message = QStringLiteral("Nome não preenchido");
    else if (apelido.isEmpty())
        message = QStringLiteral("Apelido não preenchido");
    else if (email.isNull())
        message = QStringLiteral("Email pessoal não incluido");
    else if (FPessoas.pessFind(nome, apelido) >= 0)
        // Saving would write these contacts over the registered person's.
        message = QStringLiteral("Já existe uma pessoa com este nome e apelido.");
    if (!message.isEmpty()) {
        Questions::Inform(this, windowTitle(), message, QMessageBox::Warning);
        return false;
    }
    // The person pessInsert creates is read back through p_Pessoa() and filled field by field.
    FPessoas.pessInsert(nome, apelido);
    TPessData* p = FPessoas.p_Pessoa();
    p->set_p_Nome(nome);
    p->set_p_Apelido(apelido);
    p->set_p_Sexo(cbbSexo->currentText());
    p->set_p_Cat(cbbCategoria->currentText());
    p->set_p_Email(email);
    for (int r = 0; r < grdContatos->rowCount(); ++r) {
        const auto cell = [&](int c) { return grdContatos->item(r, c)->text(); };
        if (cell(cCmd) != kInserir) continue;
        p->ContatoInsert(cell(cTipo));
        TPessFContato* c = p->p_ContatoAtu();
        c->set_p_ID(cell(cID));
        // Splitting an empty string yields one empty line. An empty Obs cell is therefore stored
        // as an empty list, and a text "a\nb" as the two lines a and b.
        c->p_Obs() = cell(cObs).isEmpty() ? QStringList() : cell(cObs).split(u'\n');
        p->ContatoUpdate();
    }
    FPessoas.pessUpdate();
    if (!FPessoas.save()) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Não foi possível gravar o cadastro de pessoas."),
                          QMessageBox::Warning);
        return false;
    }
    // FMiniModified is cleared only after a successful save, so after a failure NovoRegistro still
    // asks before discarding. FillPessoas then refreshes the people shown elsewhere on the screen.
    FMiniModified = false;
    FillPessoas();
    Questions::Inform(this, windowTitle(), QStringLiteral("Registro salvo."));
    return true;
}

// Empties the form and grid, asking first only when FMiniModified is set. Both combo boxes return
// to their first entries.
void TfrmBonus::NovoRegistro() {
    if (FMiniModified && !Questions::AskYesNo(this, windowTitle(),
                                              QStringLiteral("Edição em andamento. Abandonar?")))
        return;
    edtNome->clear();
    edtApelido->clear();
    edtContatoID->clear();
    mmoObs->clear();
    cbbSexo->setCurrentIndex(0);
    cbbCategoria->setCurrentIndex(0);
    grdContatos->setRowCount(0);
    FMiniModified = false;
}
