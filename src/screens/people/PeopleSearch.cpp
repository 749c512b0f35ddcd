// The people screen's search page: the list with its filters, the details of the chosen
// person with their addresses and contacts, editing and deleting.
#include "PeopleScreen.h"

#include "AddressMarks.h"
#include "LocaleText.h"
#include "People.h"
#include "PeopleEditing.h"
#include "PhotoStrip.h"
#include "Questions.h"
#include "Routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

using quillo::GetField;

namespace {
// Lists people from the register, shows the chosen one's details, and hands that person to the
// edit form or deletes them. FillSearchGrid rebuilds the grid and clears the details.
// PessoaEscolhida stores the chosen row's name and alias in FSearchNome/FSearchApelido. Every
// later step looks the person up again by those two through SelectedSearchPerson, so an empty
// FSearchNome means nobody is chosen. ShowSearchDetails pages through the person's live addresses
// and contacts using FEnderIndex and FContatoIndex, which the arrow buttons move. Editar and
// Excluir first choose the grid's current row if nothing has been chosen yet.
const QString kTitulo = QStringLiteral("Pessoas");

// Decomposes to NFD, drops the non-spacing marks and case-folds, so "José" and "JOSE" both become
// "jose". Both the typed text and every compared field pass through here.
QString folded(const QString& aText) {
    QString out;
    for (const QChar c : aText.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toCaseFolded();
}

// aWanted must already be folded. An empty filter matches everybody. Otherwise a person matches on
// name, alias or e-mail, or on the ID of any live contact whose type contains "mail" in any case.
bool matches(const TPessData& aPerson, const QString& aWanted) {
    if (aWanted.isEmpty()) return true;
    for (const QString* field : {&aPerson.p_Nome(), &aPerson.p_Apelido(), &aPerson.p_Email()})
        if (folded(*field).contains(aWanted)) return true;
    for (const auto& c : aPerson.contatos())
        if (!c->p_Deleted() &&
            c->p_Tipo().contains(QLatin1StringView("mail"), Qt::CaseInsensitive) &&
            folded(c->p_ID()).contains(aWanted))
            return true;
    return false;
}

// Gives six lines in a fixed order. Type, street and number share one line, and simplified()
// squeezes out the gap an empty part leaves: "Rua", "", "10" gives "Rua 10". The state line always
// has its " - ", even when both parts are empty.
QStringList addressLines(const TPessEnder& e) {
    return {e.p_EnderDe(),
            QStringList{e.p_Tipo(), e.p_Rua(), e.p_Num()}.join(u' ').simplified(),
            e.p_Bairro(),
            e.p_Cidade(),
            e.p_FUF() + QStringLiteral(" - ") + e.p_UFExt(),
            e.p_CEP()};
}
}  // namespace

void TfrmPessoas::FillSearchGrid() {
    // Blocks the grid's signals until return, so clearing and refilling it emit nothing.
    const QSignalBlocker quiet(grdPesquisa);
    grdPesquisa->setRowCount(0);
    if (!FCtx.people) return;
    TPessFile& reg = *FCtx.people;
    const QString wanted = folded(edtProcurar->text().trimmed());
    // Whom the grid lists, as (alias, name): the sorted name list for everybody, the
    // register's order for a category.
    QList<std::pair<QString, QString>> rows;
    // An index of 0 or below, meaning the first entry or none, lists everybody. The two sources
    // put name and alias in opposite tab-separated fields, hence the swapped GetField indices.
    if (cbFiltro->currentIndex() <= 0) {
        for (const QString& line : reg.p_Names())
            rows.append({GetField(line, 2, u'\t'), GetField(line, 1, u'\t')});
    } else {
        // The callback captures the local list by reference, so it is cleared right after the
        // search, before the list goes out of scope.
        reg.set_p_onFindByCat([&rows](const QString& aLine) {
            rows.append({GetField(aLine, 1, u'\t'), GetField(aLine, 2, u'\t')});
        });
        reg.PessFindByCat(cbFiltro->currentText());
        reg.set_p_onFindByCat({});
    }
    for (const auto& [apelido, nome] : rows) {
        const TPessData* person = nullptr;
        // Matches a live entry by name and alias, ignoring case. If several match, the last one
        // wins. Rows with no live match, or that fail the filter, are dropped.
        for (const auto& p : reg.pessoas())
            if (!p->p_Deleted() && p->p_Nome().compare(nome, Qt::CaseInsensitive) == 0 &&
                p->p_Apelido().compare(apelido, Qt::CaseInsensitive) == 0)
                person = p.get();
        if (!person || !matches(*person, wanted)) continue;
        const int r = grdPesquisa->rowCount();
        grdPesquisa->insertRow(r);
        // Column 0 stays empty. Column 1 holds the alias and column 2 the name, which
        // PessoaEscolhida reads back.
        grdPesquisa->setItem(r, 0, new QTableWidgetItem());
        grdPesquisa->setItem(r, 1, new QTableWidgetItem(apelido));
        grdPesquisa->setItem(r, 2, new QTableWidgetItem(nome));
    }
    // Any earlier choice may no longer be in the grid, so the details are reset.
    ClearSearchDetails();
}

void TfrmPessoas::FiltrarPesquisa() {
    FillSearchGrid();
}

void TfrmPessoas::ClearSearchDetails() {
    FSearchNome.clear();
    FSearchApelido.clear();
    for (QLabel* l : {lblPesqNome, lblPesqApelido, lblPesqNascimento}) l->clear();
    btnFicha->hide();
    lblRecusado->hide();
    btnTentarDeNovo->hide();
    imgPesqFoto->setFile({});
    mmoPesqEndereco->clear();
    mmoPesqContato->clear();
    for (QPushButton* b : {btnEnderAnt, btnEnderProx, btnContatoAnt, btnContatoProx})
        b->setEnabled(false);
}

// Looks the person up anew on each call. A negative pessFind result counts as not found; otherwise
// the register's p_Pessoa is returned.
TPessData* TfrmPessoas::SelectedSearchPerson() {
    if (!FCtx.people || FSearchNome.isEmpty()) return nullptr;
    if (FCtx.people->pessFind(FSearchNome, FSearchApelido) < 0) return nullptr;
    return FCtx.people->p_Pessoa();
}

void TfrmPessoas::PessoaEscolhida(int aRow) {
    ClearSearchDetails();
    // Guards against -1 and out-of-range rows, and against rows missing the name cell.
    if (aRow < 0 || aRow >= grdPesquisa->rowCount() || !grdPesquisa->item(aRow, 2)) return;
    FSearchApelido = grdPesquisa->item(aRow, 1)->text();
    FSearchNome = grdPesquisa->item(aRow, 2)->text();
    const TPessData* p = SelectedSearchPerson();
    if (!p) return;
    lblPesqNome->setText(p->p_Nome());
    lblPesqApelido->setText(p->p_Apelido());
    lblPesqNascimento->setText(p->p_DataNasc());
    // The person-record callback is optional. Without it the record button stays hidden, as
    // ClearSearchDetails left it.
    if (FCtx.personRecord) {
        const quillo::TPersonRecord record = FCtx.personRecord(p->p_Apelido());
        btnFicha->setText(quillo::PersonRecordLine(record));
        btnFicha->setAccessibleName(QStringLiteral("Ficha da pessoa: ") + btnFicha->text());
        FFichaDetails = quillo::PersonRecordDetails(record);
        btnFicha->show();
    }
    ShowBounced(*p);
    imgPesqFoto->setFile(QFile::exists(p->p_Foto()) ? p->p_Foto() : QString());
    // Each newly chosen person starts at their first address and first contact.
    FEnderIndex = 0;
    FContatoIndex = 0;
    ShowSearchDetails();
}

// Lists only those of the person's addresses whose mark says they are failing. The label shows one
// per line, while its accessible name joins them with spaces. The label and the retry button show
// only when at least one is listed.
void TfrmPessoas::ShowBounced(const TPessData& aPerson) {
    QStringList lines;
    const quillo::TAddressMarks marks(FCtx.dataFolder);
    for (const QString& a : people::PersonAddresses(aPerson))
        if (const auto m = marks.find(a); m && m->failing)
            lines << QStringLiteral("E-mail recusado: %1 — %2 %3 (%4)")
                         .arg(m->address, m->status, m->reason,
                              quillo::DisplayDateText(m->when.date()));
    lblRecusado->setText(lines.join(u'\n'));
    lblRecusado->setAccessibleName(lines.join(u' '));
    lblRecusado->setVisible(!lines.isEmpty());
    btnTentarDeNovo->setVisible(!lines.isEmpty());
}

void TfrmPessoas::ShowSearchDetails() {
    TPessData* p = SelectedSearchPerson();
    mmoPesqEndereco->clear();
    mmoPesqContato->clear();
    if (!p) return;
    QList<const TPessEnder*> enders;
    for (const auto& e : p->enders())
        if (!e->p_deleted()) enders << e.get();
    QList<const TPessFContato*> contatos;
    for (const auto& c : p->contatos())
        if (!c->p_Deleted()) contatos << c.get();
    // Clamps both indices to the live lists, so the arrow handlers can step blindly. With three
    // addresses an index of 5 becomes 2, and with none it becomes 0.
    FEnderIndex = qBound(0, FEnderIndex, qMax(0, int(enders.size()) - 1));
    FContatoIndex = qBound(0, FContatoIndex, qMax(0, int(contatos.size()) - 1));
    if (!enders.isEmpty())
        mmoPesqEndereco->setPlainText(addressLines(*enders[FEnderIndex]).join(u'\n'));
    if (!contatos.isEmpty()) {
        const TPessFContato& c = *contatos[FContatoIndex];
        // Shows the type, then the ID, then each line of the notes.
        mmoPesqContato->setPlainText((QStringList{c.p_Tipo(), c.p_ID()} + c.p_Obs()).join(u'\n'));
    }
    btnEnderAnt->setEnabled(FEnderIndex > 0);
    // With an empty list size() - 1 is -1, so both arrows stay disabled.
    btnEnderProx->setEnabled(FEnderIndex < enders.size() - 1);
    btnContatoAnt->setEnabled(FContatoIndex > 0);
    btnContatoProx->setEnabled(FContatoIndex < contatos.size() - 1);
}

void TfrmPessoas::EnderecoAnterior() {
    --FEnderIndex;
    ShowSearchDetails();
}
void TfrmPessoas::EnderecoSeguinte() {
    ++FEnderIndex;
    ShowSearchDetails();
}
void TfrmPessoas::ContatoAnterior() {
    --FContatoIndex;
    ShowSearchDetails();
}
void TfrmPessoas::ContatoSeguinte() {
    ++FContatoIndex;
    ShowSearchDetails();
}

void TfrmPessoas::Editar() {
    // When a grid row is current but nothing has been chosen yet, that row is chosen first.
    if (grdPesquisa->currentRow() >= 0 && FSearchNome.isEmpty())
        PessoaEscolhida(grdPesquisa->currentRow());
    TPessData* p = SelectedSearchPerson();
    if (!p) return;
    // Only unsaved edits prompt; answering no keeps the form as it was.
    if (FEditModified == emModified &&
        !Questions::AskYesNo(this, kTitulo, QStringLiteral("Edição em andamento. Abandonar?")))
        return;
    ClearForm();
    FEditMode = modeEdit;
    FNovo = false;
    FFotoFile.clear();
    FFotoFileEnc.clear();
    FFotoTirada = false;
    // FLoading is raised while the form is filled, and FEditModified is reset afterwards, so the
    // loaded person starts out unmodified.
    FLoading = true;
    edtNome->setText(p->p_Nome());
    edtApelido->setText(p->p_Apelido());
    const auto born = quillo::TextToDate(p->p_DataNasc());
    // A birth date that does not parse shows as the editor's minimum date.
    dteNascimento->setDate(born ? *born : dteNascimento->minimumDate());
    imgFoto->setFile(QFile::exists(p->p_Foto()) ? p->p_Foto() : QString());
    // An unknown sex stays unknown rather than becoming "Feminino" at the next save.
    if (p->p_Sexo() == QLatin1StringView("Masculino")) rbMasculino->setChecked(true);
    if (p->p_Sexo() == QLatin1StringView("Feminino")) rbFeminino->setChecked(true);
    // A non-empty category missing from the list is added, so setCurrentText can select it.
    if (cbCategoria->findText(p->p_Cat()) < 0 && !p->p_Cat().isEmpty())
        cbCategoria->addItem(p->p_Cat());
    cbCategoria->setCurrentText(p->p_Cat());
    // FOldName and FOldAlias record whom the form is editing. Excluir compares against them.
    FOldName = p->p_Nome();
    FOldAlias = p->p_Apelido();
    FOldFoto = p->p_Foto();
    for (const auto& e : p->enders()) {
        if (e->p_deleted()) continue;
        const int r = grdEnderecos->rowCount();
        grdEnderecos->insertRow(r);
        // Only live addresses are loaded, and each row's last cell starts as "Nada a fazer"; the
        // contacts below are loaded the same way.
        const QStringList cells{e->p_EnderDe(), e->p_CEP(),
                                e->p_Tipo(),    e->p_Rua(),
                                e->p_Num(),     e->p_Bairro(),
                                e->p_Cidade(),  e->p_FUF(),
                                e->p_UFExt(),   QStringLiteral("Nada a fazer")};
        for (int c = 0; c < cells.size(); ++c)
            grdEnderecos->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    for (const auto& c : p->contatos()) {
        if (c->p_Deleted()) continue;
        const int r = grdContatos->rowCount();
        grdContatos->insertRow(r);
        const QStringList cells{c->p_Tipo(), c->p_ID(), people::NotesCell(c->p_Obs()),
                                QStringLiteral("Nada a fazer")};
        for (int i = 0; i < cells.size(); ++i)
            grdContatos->setItem(r, i, new QTableWidgetItem(cells[i]));
    }
    FLoading = false;
    FEditModified = emNotModified;
    pgcPrincipal->setCurrentWidget(tabCadastro);
    pgcCadastro->setCurrentWidget(tabPessoa);
    edtNome->setFocus();
}

void TfrmPessoas::Excluir() {
    if (grdPesquisa->currentRow() >= 0 && FSearchNome.isEmpty())
        PessoaEscolhida(grdPesquisa->currentRow());
    TPessData* p = SelectedSearchPerson();
    if (!p || !FCtx.people) return;
    // Copied before deletion, since they are needed for the messages, the save and the photo step
    // afterwards.
    const QString nome = p->p_Nome(), apelido = p->p_Apelido(), foto = p->p_Foto();
    if (!Questions::AskYesNo(
            this, kTitulo,
            QStringLiteral("Excluir %1 (%2) do cadastro de pessoas?").arg(nome, apelido)))
        return;
    // Deletion is refused while the loans register shows open loans for this name and alias.
    if (FCtx.loans && people::HasOpenLoans(*FCtx.loans, nome, apelido)) {
        Questions::Inform(this, kTitulo, QStringLiteral("Esta pessoa tem empréstimos em aberto."),
                          QMessageBox::Warning);
        return;
    }
    // The form may hold this very person: it would save them back.
    if (FEditMode == modeEdit && FOldName.compare(nome, Qt::CaseInsensitive) == 0 &&
        FOldAlias.compare(apelido, Qt::CaseInsensitive) == 0) {
        FEditModified = emNotModified;
        Novo();
    }
    // Deletes and saves at once. The progress callback is cleared after the save, and the bar is
    // ended whether or not the save worked.
    FCtx.people->pessDelete(nome, apelido);
    FCtx.people->set_p_onPessSave(
        [this](int aIndex, int aMax) { quillo::StepProgress(pbSalvar, aIndex, aMax); });
    const bool saved = FCtx.people->save();
    FCtx.people->set_p_onPessSave({});
    quillo::EndProgress(pbSalvar);
    // A failed save only warns; the photo question and the grid refresh still follow.
    if (!saved)
        Questions::Inform(this, kTitulo,
                          QStringLiteral("Não foi possível gravar o arquivo de pessoas."),
                          QMessageBox::Warning);
    // The photo file is offered for deletion only if it exists on disk.
    if (!foto.isEmpty() && QFile::exists(foto) &&
        Questions::AskYesNo(this, kTitulo, QStringLiteral("Apagar também o arquivo da foto?")))
        DeletePhotoFileIfUnused(foto, p);
    FillSearchGrid();
}
