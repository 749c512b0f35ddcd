// The people screen's addresses and contacts: the postal-code directory, the web lookup,
// the street search and the two grids.
#include "PeopleScreen.h"

#include "People.h"
#include "PeopleEditing.h"
#include "PostalCodeWeb.h"
#include "PostalCodes.h"
#include "Questions.h"
#include "Routines.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

using quillo::CepDigits;
using quillo::CepField;

namespace {
const QString kTitulo = QStringLiteral("Pessoas");
// kInserir and kAtualizar are the command text in a grid row's last cell, which tells Salvar
// whether and how to write that row.
const QString kInserir = QStringLiteral("Inserir");
const QString kAtualizar = QStringLiteral("Atualizar");
// Fewer characters would list most streets of a state.
constexpr qsizetype kMinStreet = 3;

// Fills a row from the left with new items, which the grid takes ownership of. Cells past
// aCells.size() keep what they had, so callers pass every column.
void setRow(QTableWidget* aGrid, int aRow, const QStringList& aCells) {
    for (int c = 0; c < aCells.size(); ++c)
        aGrid->setItem(aRow, c, new QTableWidgetItem(aCells[c]));
}

// Reads every column of a row as text, with an empty string for a cell that has no item, so
// callers can index up to columnCount() - 1 without a null check.
QStringList rowCells(const QTableWidget* aGrid, int aRow) {
    QStringList cells;
    for (int c = 0; c < aGrid->columnCount(); ++c)
        cells << (aGrid->item(aRow, c) ? aGrid->item(aRow, c)->text() : QString());
    return cells;
}

// Returns the first row whose first cell equals aKey ignoring case, or -1. The first cell is the
// key of the address and contact grids, so "Casa" and "casa" are the same item.
int rowOf(const QTableWidget* aGrid, const QString& aKey) {
    for (int r = 0; r < aGrid->rowCount(); ++r)
        if (aGrid->item(r, 0) && aGrid->item(r, 0)->text().compare(aKey, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}
}  // namespace

// Both directory searches are disabled together while either runs, since both drive the same
// directory.
void TfrmPessoas::SetCepBusy(bool aBusy) {
    btnEncontrarCEP->setEnabled(!aBusy);
    btnEncontrarRua->setEnabled(!aBusy);
}

void TfrmPessoas::EncontrarCEP() {
    // The enabled check also stops Enter in the code field from starting a second search while one
    // is running.
    if (!btnEncontrarCEP->isEnabled()) return;
    pnlCepNaoEncontrado->hide();
    lblCepMensagem->clear();
    const QString typed = edtCEP->text().trimmed();
    // Text with no digits is rejected before the directory is touched.
    if (CepDigits(typed).isEmpty()) {
        Questions::Inform(this, kTitulo, QStringLiteral("CEP inválido"), QMessageBox::Warning);
        return;
    }
    if (!FCtx.cep) return;
    SetCepBusy(true);
    TCepManager& dir = *FCtx.cep;
    // The state is chosen from the code first. When it is "None", or the directory has no code
    // file, nothing is searched and the not-found panel shows below.
    dir.setUFbyCEP(typed);
    if (dir.p_UF() != QLatin1StringView("None") && dir.p_CepFileX() && dir.p_CepFileX()->p_CEP()) {
        TCepFile* file = dir.p_CepFileX()->p_CEP();
        // On a hit the callbacks fill the form, and during the scan they move the bar. aMax is
        // kept at least 1 so the bar never gets a zero range.
        file->set_p_OnFind([this](const QString& aLine) {
            edtCidade->setText(CepField(aLine, 2));
            edtRua->setText(CepField(aLine, 3));
            edtBairro->setText(CepField(aLine, 4));
            edtTipo->setText(CepField(aLine, 5));
            edtNumero->setFocus();
        });
        file->set_p_OnSearch([this](int aIndex, int aMax) {
            pbCEP->setMaximum(qMax(aMax, 1));
            pbCEP->setValue(aIndex);
        });
        // findByCEP returns only after the scan, so the callbacks are cleared right after it and
        // the file holds no calls into the window.
        dir.findByCEP(typed);
        file->set_p_OnFind({});
        file->set_p_OnSearch({});
        if (dir.p_FindRes() == frEncontrado) {
            edtUF->setText(dir.p_UF());
            edtUFExt->setText(dir.p_UFExt());
        }
    }
    // The panel shows whenever the directory's result is not frEncontrado, which includes the case
    // where no file was searched.
    if (dir.p_FindRes() != frEncontrado) pnlCepNaoEncontrado->show();
    pbCEP->setValue(0);
    SetCepBusy(false);
}

// Starts an asynchronous lookup. The button stays disabled until WebFinished runs, and when
// start() refuses, nothing on the screen changes.
void TfrmPessoas::EncontrarNaWeb() {
    const QString typed = edtCEP->text().trimmed();
    if (CepDigits(typed).isEmpty()) {
        Questions::Inform(this, kTitulo, QStringLiteral("CEP inválido"), QMessageBox::Warning);
        return;
    }
    if (!FWeb->start(typed)) return;
    btnEncontrarWeb->setEnabled(false);
    lblCepMensagem->setText(QStringLiteral("Consultando o CEP na WEB..."));
}

// Slot of the lookup's finished signal. On any outcome other than Found, the lookup's own message
// is shown and the fields are left as they were.
void TfrmPessoas::WebFinished(const TCepWebResult& aResult) {
    btnEncontrarWeb->setEnabled(true);
    if (aResult.outcome != TCepWebResult::Found) {
        lblCepMensagem->setText(aResult.message);
        return;
    }
    lblCepMensagem->clear();
    pnlCepNaoEncontrado->hide();
    // The first address fills the fields; a code names one address.
    const TCepWebAddress& a = aResult.addresses.first();
    edtTipo->setText(a.tipo);
    edtRua->setText(a.rua);
    edtBairro->setText(a.bairro);
    edtCidade->setText(a.cidade);
    edtUF->setText(a.uf);
    edtUFExt->setText(a.ufExt);
    edtNumero->setFocus();
}

void TfrmPessoas::EncontrarRua() {
    // FStreetSearch blocks re-entry. The scan pumps window events, so Enter or the button could
    // otherwise start a second scan inside the first.
    if (FStreetSearch || !btnEncontrarRua->isEnabled() || !FCtx.cep) return;
    const QString rua = edtLogradouro->text().trimmed();
    if (rua.size() < kMinStreet) {
        Questions::Inform(this, kTitulo, QStringLiteral("Digite ao menos 3 letras do nome da rua."),
                          QMessageBox::Warning);
        return;
    }
    // Earlier results are removed before the scan, so an empty grid afterwards means nothing was
    // found.
    grdRuas->setRowCount(0);
    TCepManager& dir = *FCtx.cep;
    dir.setUFByLogra(cbUF->currentText());
    TRuaFile* file = dir.p_CepFileX() ? dir.p_CepFileX()->p_Rua() : nullptr;
    if (!file) return;
    FStreetSearch = true;
    SetCepBusy(true);
    btnPauseRua->setEnabled(true);
    btnStopRua->setEnabled(true);
    btnPlayRua->setEnabled(false);
    // The QPointer turns null if the window is destroyed while events are pumped inside the scan,
    // so every callback checks it before touching a widget.
    QPointer<TfrmPessoas> self(this);
    file->set_p_OnFind([self](const QString& aLine) {
        if (!self) return;
        const int r = self->grdRuas->rowCount();
        self->grdRuas->insertRow(r);
        // The column order is CEP, tipo, rua, bairro, cidade. RuaEscolhida reads the cells in that
        // order, so both must change together.
        setRow(self->grdRuas, r,
               {CepField(aLine, 2), CepField(aLine, 5), CepField(aLine, 1), CepField(aLine, 4),
                CepField(aLine, 3)});
    });
    file->set_p_OnSearch([self](int aIndex, int aMax) {
        if (!self) return;
        self->pbRua->setMaximum(qMax(aMax, 1));
        self->pbRua->setValue(aIndex);
    });
    // The search runs on the window thread and lets the window work between lines (a few
    // times a second is enough); while paused it sleeps until the next event.
    QElapsedTimer since;
    since.start();
    // While playing, events are pumped at most once every 30 ms. While paused, processEvents
    // blocks until an event such as the Play or Stop click arrives. A destroyed window sets the
    // status to stopped so that the scan ends.
    file->set_p_ProcessMessages([self, file, since]() mutable {
        if (file->p_StatusPlay() == plPaused) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else if (since.elapsed() >= 30) {
            QCoreApplication::processEvents();
            since.restart();
        }
        if (!self) file->set_p_StatusPlay(plStoped);
    });
    // Returns once the file is exhausted or the status is stopped. The callbacks are cleared at
    // once since they capture the file and the window.
    dir.findByRua(rua);
    file->set_p_OnFind({});
    file->set_p_OnSearch({});
    file->set_p_ProcessMessages({});
    // A window destroyed during the scan has no members left to reset, so the method stops here.
    if (!self) return;
    FStreetSearch = false;
    pbRua->setValue(0);
    for (QPushButton* b : {btnPauseRua, btnStopRua, btnPlayRua}) b->setEnabled(false);
    SetCepBusy(false);
    // The not-found message names both the typed street and the state searched.
    if (grdRuas->rowCount() == 0)
        lblCepMensagem->setText(QStringLiteral("Nenhuma rua encontrada com \"%1\" em %2.")
                                    .arg(rua, cbUF->currentText()));
}

namespace {
// Gives the street file only while a scan runs and null otherwise, so Pause, Play and Stop do
// nothing between scans.
TRuaFile* runningStreetFile(TCepManager* aDir, bool aRunning) {
    if (!aRunning || !aDir || !aDir->p_CepFileX()) return nullptr;
    return aDir->p_CepFileX()->p_Rua();
}
}  // namespace

// Only sets the status. The running scan sees it on its next ProcessMessages call and then waits
// for events.
void TfrmPessoas::PausarRua() {
    if (TRuaFile* f = runningStreetFile(FCtx.cep, FStreetSearch)) {
        f->set_p_StatusPlay(plPaused);
        btnPauseRua->setEnabled(false);
        btnPlayRua->setEnabled(true);
    }
}

void TfrmPessoas::ContinuarRua() {
    if (TRuaFile* f = runningStreetFile(FCtx.cep, FStreetSearch)) {
        f->set_p_StatusPlay(plPlaying);
        btnPauseRua->setEnabled(true);
        btnPlayRua->setEnabled(false);
    }
}

// Stopping only marks the status. findByRua returns later, and EncontrarRua then resets the
// buttons and the bar.
void TfrmPessoas::PararRua() {
    if (TRuaFile* f = runningStreetFile(FCtx.cep, FStreetSearch)) f->set_p_StatusPlay(plStoped);
}

// The double-click arrives while the scan pumps events, so the scan is stopped first. The state
// comes from the directory, which setUFByLogra set to cbUF's choice.
void TfrmPessoas::RuaEscolhida(int aRow) {
    if (aRow < 0 || aRow >= grdRuas->rowCount()) return;
    PararRua();
    const QStringList cells = rowCells(grdRuas, aRow);
    if (FCtx.cep) {
        edtUF->setText(FCtx.cep->p_UF());
        edtUFExt->setText(FCtx.cep->p_UFExt());
    }
    edtCEP->setText(cells[0]);
    edtTipo->setText(cells[1]);
    edtRua->setText(cells[2]);
    edtBairro->setText(cells[3]);
    edtCidade->setText(cells[4]);
    // Closes the street band and opens the address band, whose toggled handlers hide and show the
    // panels.
    btnBandaRua->setChecked(false);
    btnBandaEndereco->setChecked(true);
    edtNumero->setFocus();
}

void TfrmPessoas::ClearAddressFields() {
    for (QLineEdit* e : {edtCEP, edtTipo, edtRua, edtNumero, edtBairro, edtCidade, edtUF, edtUFExt})
        e->clear();
}

// Rua, número and bairro must be filled, or nothing happens. The address kind is the row key: an
// existing row is overwritten only after the user agrees, and otherwise a new row is appended.
void TfrmPessoas::AdicionarEndereco() {
    if (edtRua->text().trimmed().isEmpty() || edtNumero->text().trimmed().isEmpty() ||
        edtBairro->text().trimmed().isEmpty())
        return;
    const QString kind = cbEnderDe->currentText();
    int row = rowOf(grdEnderecos, kind);
    if (row >= 0) {
        if (!Questions::AskYesNo(this, kTitulo,
                                 QStringLiteral("O item já existe na grade. Atualizar?"))) {
            // The kind is re-enabled on every exit, because EnderecoEscolhido locks it while a
            // stored address is being edited.
            cbEnderDe->setEnabled(true);
            return;
        }
    } else {
        row = grdEnderecos->rowCount();
        grdEnderecos->insertRow(row);
    }
    TPessData* edited = EditedPerson();
    // The last cell tells Salvar whether to update an address the person already has or to insert
    // a new one.
    const bool stored = edited && edited->EnderFind(kind) >= 0;
    // The postal code is kept as eight digits.
    const QString digits = CepDigits(edtCEP->text());
    setRow(grdEnderecos, row,
           {kind, digits.isEmpty() ? edtCEP->text().trimmed() : digits, edtTipo->text(),
            edtRua->text(), edtNumero->text(), edtBairro->text(), edtCidade->text(), edtUF->text(),
            edtUFExt->text(), stored ? kAtualizar : kInserir});
    // Grid changes alone count as an edit, so Novo asks before dropping them.
    FEditModified = emModified;
    ClearAddressFields();
    edtCEP->setFocus();
    cbEnderDe->setEnabled(true);
}

// Follows the same flow as AdicionarEndereco, with the contact type as the key. Only the ID is
// required, and the notes are packed into one cell by NotesCell.
void TfrmPessoas::AdicionarContato() {
    if (edtContatoID->text().trimmed().isEmpty()) return;
    const QString type = cbTipoContato->currentText();
    int row = rowOf(grdContatos, type);
    if (row >= 0) {
        if (!Questions::AskYesNo(this, kTitulo,
                                 QStringLiteral("O Item já existe na grade. Atualizar?"))) {
            cbTipoContato->setEnabled(true);
            return;
        }
    } else {
        row = grdContatos->rowCount();
        grdContatos->insertRow(row);
    }
    TPessData* edited = EditedPerson();
    const bool stored = edited && edited->ContatoFind(type) >= 0;
    setRow(grdContatos, row,
           {type, edtContatoID->text().trimmed(),
            people::NotesCell(mmoObs->toPlainText().split(u'\n')), stored ? kAtualizar : kInserir});
    FEditModified = emModified;
    edtContatoID->clear();
    mmoObs->clear();
    edtContatoID->setFocus();
    cbTipoContato->setEnabled(true);
}

// For a kind the person already has stored, EnderFind makes that address current, and its stored
// values replace the grid cells. The kind is then locked so the row key cannot change.
void TfrmPessoas::EnderecoEscolhido(int aRow) {
    if (aRow < 0 || aRow >= grdEnderecos->rowCount()) return;
    QStringList cells = rowCells(grdEnderecos, aRow);
    TPessData* edited = EditedPerson();
    if (edited && edited->EnderFind(cells[0]) >= 0) {
        const TPessEnder* e = edited->p_EnderAtu();
        cells = {e->p_EnderDe(), e->p_CEP(),    e->p_Tipo(), e->p_Rua(),  e->p_Num(),
                 e->p_Bairro(),  e->p_Cidade(), e->p_FUF(),  e->p_UFExt()};
        cbEnderDe->setEnabled(false);
    }
    cbEnderDe->setCurrentText(cells[0]);
    edtCEP->setText(cells[1]);
    edtTipo->setText(cells[2]);
    edtRua->setText(cells[3]);
    edtNumero->setText(cells[4]);
    edtBairro->setText(cells[5]);
    edtCidade->setText(cells[6]);
    edtUF->setText(cells[7]);
    edtUFExt->setText(cells[8]);
}

// As with addresses, a contact type the person already has is shown from the stored contact, notes
// included, and the type is locked. Otherwise the notes are unpacked from the grid cell.
void TfrmPessoas::ContatoEscolhido(int aRow) {
    if (aRow < 0 || aRow >= grdContatos->rowCount()) return;
    QStringList cells = rowCells(grdContatos, aRow);
    QStringList notes = people::NotesLines(cells[2]);
    TPessData* edited = EditedPerson();
    if (edited && edited->ContatoFind(cells[0]) >= 0) {
        const TPessFContato* c = edited->p_ContatoAtu();
        cells[0] = c->p_Tipo();
        cells[1] = c->p_ID();
        notes = c->p_Obs();
        cbTipoContato->setEnabled(false);
    }
    cbTipoContato->setCurrentText(cells[0]);
    edtContatoID->setText(cells[1]);
    mmoObs->setPlainText(notes.join(u'\n'));
}
