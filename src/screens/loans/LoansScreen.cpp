/*
 * Runs the loans screen: it registers and edits loans between the signed-in user and another
 * person, lists the user's loans with a folded-text filter, and closes them with a return note.
 * The constructor builds the form, connects the calendar and mail callbacks and fills the person
 * and thing combos and the search grid. The usual path is to pick a person, then a thing (which
 * writes the reminder text), set the term and the collection options, and call Salvar, which books
 * the reminders, saves the register and calls Novo to clear the form. Much of the code works on
 * the register's current loan, which findByID, EmprestimoIns and the listing all move, so
 * p_EmprestimoAtu is read right after the call that sets it. FFilling marks code-driven widget
 * changes so the change handlers neither react nor call Modified, and FEditMode and FEditModified
 * tell insert from edit and a clean form from a changed one.
 */
#include "LoansScreen.h"

#include "Clock.h"
#include "Exceptions.h"
#include "Globals.h"
#include "LoanExtras.h"
#include "LoanSections.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "OverdueRules.h"
#include "People.h"
#include "Questions.h"
#include "ReminderSettings.h"
#include "ReminderText.h"
#include "Routines.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "Things.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

using quillo::ExceptionHandler;
using quillo::GetField;
using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;
using quillo::SignedInName;

namespace {
// Separates the fields of register lines and of the stored Eu, Quem and OQ values.
const QChar kTab = u'\t';
const QString kTitle = QStringLiteral("Empréstimos");
const QString kChoosePerson =
    QStringLiteral("Por favor! Escolha uma pessoa antes de escolher uma coisa. Obrigado!");

// The combos hold several columns: people as alias and name, things as type, id and lent state.
QStandardItemModel* modelOf(QComboBox* aCombo) {
    return static_cast<QStandardItemModel*>(aCombo->model());
}
// A row out of range, such as -1 when nothing is picked, gives an empty string because the model
// returns no item.
QString cell(QComboBox* aCombo, int aRow, int aColumn) {
    const QStandardItem* item = modelOf(aCombo)->item(aRow, aColumn);
    return item ? item->text() : QString();
}
// A negative row gives empty text without asking the grid, so callers can pass a row from an empty
// selection.
QString cell(QTableWidget* aGrid, int aRow, int aColumn) {
    const QTableWidgetItem* item = aRow >= 0 ? aGrid->item(aRow, aColumn) : nullptr;
    return item ? item->text() : QString();
}
// A cell that shows a date in the user's locale and sorts by the date itself; one without a
// date (an open-ended loan) sorts last.
class DateItem : public QTableWidgetItem {
  public:
    // Two valid dates compare as dates. If either one is missing, this cell sorts first only when
    // it has a date and the other does not: a 3 March cell against an empty one gives true, the
    // reverse gives false, and two empty cells are equal.
    bool operator<(const QTableWidgetItem& aOther) const override {
        const QDate mine = data(Qt::UserRole).toDate(), theirs = aOther.data(Qt::UserRole).toDate();
        if (!mine.isValid() || !theirs.isValid()) return mine.isValid() && !theirs.isValid();
        return mine < theirs;
    }
};
// Cells past the grid's column count are dropped, and a short list leaves the last columns without
// items.
void addRow(QTableWidget* aGrid, const QStringList& aCells) {
    const int row = aGrid->rowCount();
    aGrid->insertRow(row);
    for (int c = 0; c < aCells.size() && c < aGrid->columnCount(); ++c)
        aGrid->setItem(row, c, new QTableWidgetItem(aCells[c]));
}
// Every item starts unticked, which Checked reads as "use them all".
void fillCheckable(QListWidget* aList, const QStringList& aItems) {
    aList->clear();
    for (const QString& s : aItems) {
        auto* item = new QListWidgetItem(s, aList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}
// Today in the short form that the calendar lookups also use.
QString todayText() {
    return quillo::ShortDateText(quillo::Today());
}
}  // namespace

TfrmEmprestimos::TfrmEmprestimos(TEmprestimoManager& aLoans, TCoisaManager& aCoisas,
                                 TPessFile& aPessoas, TCtrlDataMan& aCalendar, TSMTPConfig* aSmtp,
                                 QWidget* aParent)
    : TformBasic(aParent),
      FLoans(aLoans),
      FCoisas(aCoisas),
      FPessoas(aPessoas),
      FCalendar(aCalendar),
      FSmtp(aSmtp) {
    // Every widget used below is created here, so this call must come first.
    BuildForm();
    // Opening: collection pages hidden, insert mode, "Menu" first, the term "Dias".
    pgcCobranca->setTabVisible(0, false);
    pgcCobranca->setTabVisible(1, false);
    pgcMain->setCurrentIndex(0);
    pgcCondicoes->setCurrentIndex(0);
    ResetCollectionSettings();
    // The calendar reports refused hours and its hourly and daily mail limits through these
    // callbacks, and all three end up in the activity log. They capture this, so the destructor
    // empties them.
    FCalendar.set_p_DoOnHoraAddNegado([this](const QString& aData, const QString& aHora) {
        LogActivity(QStringLiteral("Email negado para ") + aData + QStringLiteral(" às ") + aHora);
    });
    FCalendar.set_p_OnMaxMailHoraFind(
        [this](int) { LogActivity(QStringLiteral("Máximo de email por hora atingido.")); });
    FCalendar.set_p_OnMaxMailDiaFind(
        [this](int) { LogActivity(QStringLiteral("Máximo de email por dia atingido")); });
    // With no SMTP settings there is no connection and SendDone is never called.
    if (FSmtp) connect(FSmtp, &TSMTPConfig::mailSent, this, &TfrmEmprestimos::SendDone);
    FormShow();
    // Set after the fills so the screen always opens unmodified.
    FEditModified = emNotModified;
}

// Empties every callback this screen gave the shared managers, since each one captures this.
TfrmEmprestimos::~TfrmEmprestimos() {
    FCalendar.set_p_DoOnHoraAddNegado({});
    FCalendar.set_p_OnMaxMailHoraFind({});
    FCalendar.set_p_OnMaxMailDiaFind({});
    FLoans.set_p_onFindMines({});
    FLoans.set_p_onSave({});
}

// Fills the user's own label, the people, the search grid and today's calendar files, and then the
// things, whose lent state is read from the loan register.
void TfrmEmprestimos::FormShow() {
    FillMe();
    FillPessoas();
    RefillGrids();
    FCalendar.LoadFiles(todayText());
    FillCoisas();
}

void TfrmEmprestimos::FillMe() {
    // Makes the user's own person record current, looked up by login. When nothing matches, p_ME
    // is null and the label shows the login alone.
    FPessoas.pessFindME(SignedInLogin);
    if (TPessData* me = FPessoas.p_ME())
        lblEu->setText(me->p_Nome() + kTab + me->p_Apelido());
    else
        lblEu->setText(SignedInLogin);
    FMeIncluded = true;
}

// Remembers the picked alias and name, rebuilds the list and picks the same person again by both
// fields. If that person is gone, keep stays -1 and the combo is left empty.
void TfrmEmprestimos::FillPessoas() {
    const QString alias = cell(cbbPessoas, cbbPessoas->currentIndex(), 0);
    const QString name = cell(cbbPessoas, cbbPessoas->currentIndex(), 1);
    FFilling = true;
    auto* model = modelOf(cbbPessoas);
    model->removeRows(0, model->rowCount());
    int keep = -1;
    for (const QString& line : FPessoas.p_Names()) {
        // Register lines carry the name in field 1 and the alias in field 2, while the combo shows
        // the alias first.
        const QString n = GetField(line, 1, kTab), a = GetField(line, 2, kTab);
        if (a == alias && n == name) keep = model->rowCount();
        model->appendRow({new QStandardItem(a), new QStandardItem(n)});
    }
    cbbPessoas->setCurrentIndex(keep);
    // A hidden list lays out its rows only when shown: until then a screen reader finds it
    // empty.
    cbbPessoas->view()->doItemsLayout();
    FFilling = false;
    FPQuemIncluded = true;
}

// Works the same way for things. Deleted things are skipped, and each one's lent flag is set in
// memory from the loan register but not saved here.
void TfrmEmprestimos::FillCoisas() {
    const QString tipo = cell(cbbCoisas, cbbCoisas->currentIndex(), 0);
    const QString id = cell(cbbCoisas, cbbCoisas->currentIndex(), 1);
    FFilling = true;
    auto* model = modelOf(cbbCoisas);
    model->removeRows(0, model->rowCount());
    int keep = -1;
    for (const auto& c : FCoisas.p_coisas()) {
        if (c->p_Deleted()) continue;
        const bool lent = FLoans.verifyObject(c->p_Tipo(), c->p_ID());
        c->set_p_Emprestado(lent);
        if (c->p_Tipo() == tipo && c->p_ID() == id) keep = model->rowCount();
        model->appendRow(
            {new QStandardItem(c->p_Tipo()), new QStandardItem(c->p_ID()),
             new QStandardItem(lent ? QStringLiteral("Emprestado") : QStringLiteral("Livre"))});
    }
    // The closed combo shows the id column.
    cbbCoisas->setModelColumn(1);
    cbbCoisas->setCurrentIndex(keep);
    cbbCoisas->view()->doItemsLayout();
    FFilling = false;
    FCoisaIncluded = true;
}

// Like FillCoisas, but it saves the things when any lent flag changed. A failed save is only
// logged, and the combo is refilled in every case.
void TfrmEmprestimos::SyncLentFlags() {
    bool changed = false;
    for (const auto& c : FCoisas.p_coisas()) {
        if (c->p_Deleted()) continue;
        const bool lent = FLoans.verifyObject(c->p_Tipo(), c->p_ID());
        if (lent != c->p_Emprestado()) {
            c->set_p_Emprestado(lent);
            changed = true;
        }
    }
    if (changed && !FCoisas.save())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimos: não foi possível gravar a situação das coisas"));
    FillCoisas();
}

// Empties the grid and the summary hook, then lists the loans again.
void TfrmEmprestimos::RefillGrids() {
    grdPesquisa->setRowCount(0);
    if (FHooks.summaryClear) FHooks.summaryClear();
    ListMines();
}

void TfrmEmprestimos::ListMines() {
    // Rows go in as the register lists them; the user's sort comes back afterwards.
    grdPesquisa->setSortingEnabled(false);
    // The callback lives only for this listing and is emptied right after it.
    FLoans.set_p_onFindMines([this](const QString& aLine) { AddMine(aLine); });
    FLoans.findMines(SignedInLogin);
    FLoans.set_p_onFindMines({});
    grdPesquisa->setSortingEnabled(true);
    // Applies the current search text to the new rows.
    FilterSearch(edtProcurar->text());
}

// Expects at least eight tab fields. Column 0 stays empty, fields 2 and 3 share column 3 joined by
// a tab, field 5 is the loan id that column 5 carries, and column 8 gets the due date.
void TfrmEmprestimos::AddMine(const QString& aLine) {
    const QStringList f = aLine.split(kTab);
    if (f.size() < 8) return;
    addRow(grdPesquisa, {QString(), f[0], f[1], f[2] + kTab + f[3], f[4], f[5], f[6], f[7]});
    const int row = grdPesquisa->rowCount() - 1;
    // The listing makes each loan current as it reports it.
    const TEmprestimo* e = FLoans.p_EmprestimoAtu();
    auto* due = new DateItem;
    // The date is shown only when the current loan is this row's loan and has a term. Otherwise
    // the cell stays empty and sorts last.
    if (e && e->p_ID() == f[5] && e->p_CobraQuando() != TEmprestimo::Indeterminado())
        if (const auto d = quillo::TextToDate(e->p_DataAtrazo())) {
            due->setText(quillo::DisplayDateText(*d));
            due->setData(Qt::UserRole, *d);
        }
    grdPesquisa->setItem(row, 8, due);
    // Field 6 holds the status. A late loan gets the highlight colour at alpha 70, out of 255, in
    // bold on every cell.
    if (f[6] == QLatin1String("Atrazado")) {
        // Marked in the palette's own colours, and said in words for a screen reader.
        QColor tint = grdPesquisa->palette().color(QPalette::Highlight);
        tint.setAlpha(70);
        for (int c = 0; c < grdPesquisa->columnCount(); ++c)
            if (QTableWidgetItem* item = grdPesquisa->item(row, c)) {
                item->setBackground(tint);
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Atrasado"));
            }
    }
    // The summary hook receives the raw register line.
    if (FHooks.summaryRow) FHooks.summaryRow(aLine);
}

namespace {
// Folded for finding: lower case, without accents ("José" finds "jose").
QString folded(const QString& aText) {
    // Decomposition splits an accented letter into its base letter and a non-spacing mark, and the
    // marks are dropped, so "Ação" becomes "acao".
    QString out;
    for (const QChar c : aText.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
    return out;
}
}  // namespace

// An empty search shows every row. Otherwise a row stays visible when its alias, its other alias
// or its joined column 3 contains the folded text.
void TfrmEmprestimos::FilterSearch(const QString& aText) {
    const QString wanted = folded(aText.trimmed());
    for (int r = 0; r < grdPesquisa->rowCount(); ++r) {
        bool match = wanted.isEmpty();
        for (int c : {1, 2, 3}) match = match || folded(cell(grdPesquisa, r, c)).contains(wanted);
        grdPesquisa->setRowHidden(r, !match);
    }
}

// Page names map to tab indexes, and an unknown name does nothing. Each page refreshes its content
// before it is shown.
void TfrmEmprestimos::ShowPage(const QString& aName) {
    static const QStringList pages{QStringLiteral("Menu"), QStringLiteral("Cadastro"),
                                   QStringLiteral("Pesquisa"), QStringLiteral("Cobranças")};
    const int i = int(pages.indexOf(aName));
    if (i < 0) return;
    if (i == 0) {
        // The menu page is refused while nobody is signed in. Otherwise it starts the overdue
        // timer hook.
        if (!SignedIn) return;
        if (FHooks.overdueTimer) FHooks.overdueTimer(true);
    }
    if (i == 1) ShowTermPage(cbbTermo->currentText());
    if (i == 2) RefillGrids();
    if (i == 3) FillCobrancas();
    pgcMain->setCurrentIndex(i);
}

void TfrmEmprestimos::Modified() {
    FEditModified = emModified;
}

// The person manager can still hold the last current person while the combo shows nobody, so the
// combo selection decides.
TPessData* TfrmEmprestimos::Other() const {
    return cbbPessoas->currentIndex() >= 0 ? FPessoas.p_PQuem() : nullptr;
}

void TfrmEmprestimos::SelectPerson(int aRow) {
    if (aRow < 0) return;
    Modified();
    // The email and phone choices belonged to the previous person, so they are reset.
    ResetCollectionSettings();
    FPessoas.pessFindPQuem(cell(cbbPessoas, aRow, 1), cell(cbbPessoas, aRow, 0));
    ShowPersonRecord(cell(cbbPessoas, aRow, 0));
}

void TfrmEmprestimos::ShowPersonRecord(const QString& aAlias) {
    // The record button is hidden when there is no hook or no alias. Otherwise FFichaDetails keeps
    // the details for it.
    if (!FHooks.personRecord || aAlias.isEmpty()) {
        btnFichaPessoa->hide();
        return;
    }
    const quillo::TPersonRecord record = FHooks.personRecord(aAlias);
    btnFichaPessoa->setText(quillo::PersonRecordLine(record));
    btnFichaPessoa->setAccessibleName(QStringLiteral("Ficha da pessoa: ") + btnFichaPessoa->text());
    FFichaDetails = quillo::PersonRecordDetails(record);
    btnFichaPessoa->show();
}

void TfrmEmprestimos::SelectThing(int aRow) {
    if (aRow < 0) return;
    // A thing needs a person first. The combo is cleared under FFilling so its own handler does
    // not run again.
    if (!Other()) {
        Questions::Inform(this, kTitle, kChoosePerson);
        FFilling = true;
        cbbCoisas->setCurrentIndex(-1);
        FFilling = false;
        return;
    }
    Modified();
    const QString tipo = cell(cbbCoisas, aRow, 0), id = cell(cbbCoisas, aRow, 1);
    FCoisas.coisaFind(id, tipo);
    TPessData* me = FPessoas.p_ME();
    FFilling = true;
    // Signed with the user's name; the login only when no name was ever given.
    const QString myName = me                        ? me->p_Nome()
                           : !SignedInName.isEmpty() ? SignedInName
                                                     : SignedInLogin;
    // The reminder text is rebuilt from the direction, the user's name, the other person's name
    // and the thing's id, and this replaces any text typed before.
    mmoTexto->setPlainText(
        quillo::ReminderFor(cbbParaDe->currentText(), myName, Other()->p_Nome(), id).join(u'\n'));
    FFilling = false;
}

void TfrmEmprestimos::ChangeDirection() {
    Modified();
    // The contact lists depend on the direction, so they are reset.
    ResetCollectionSettings();
}

void TfrmEmprestimos::ResetCollectionSettings() {
    // The caller's FFilling is kept and restored, so a call from inside another fill leaves it
    // set.
    const bool was = FFilling;
    FFilling = true;
    chkPorEmail->setChecked(false);
    chkPorTelefone->setChecked(false);
    lstEmails->clear();
    lstFones->clear();
    chkCobrarAuto->setChecked(false);
    // The combo index is the number of courtesy days.
    cbbLembrarAntes->setCurrentIndex(quillo::Reminders().courtesyDays);
    spnVezes->setValue(0);
    spnIntervalo->setValue(3);
    spnDias->setValue(3);
    const QDateTime now = quillo::Now();
    dtpVencimento->setDateTime(now);
    tedHoraEnvio->setTime(now.time());
    mmoTexto->setPlainText(quillo::ReminderTemplate().join(u'\n'));
    // Shows the date that the default three days lead to, counted from today.
    edtDataCalc->setText(quillo::DisplayDateText(quillo::Today().addDays(spnDias->value())));
    ShowTermPage(TEmprestimo::Dias());
    FFilling = was;
}

void TfrmEmprestimos::ShowTermPage(const QString& aTerm) {
    const bool was = FFilling;
    FFilling = true;
    // Indeterminado gives page 0, DataDeVencimento gives page 1, and any other term gives the days
    // page, 2. The combo, the tabs and the three check boxes are kept in step.
    int page = 2;
    if (aTerm == TEmprestimo::Indeterminado()) page = 0;
    if (aTerm == TEmprestimo::DataDeVencimento()) page = 1;
    cbbTermo->setCurrentIndex(page);
    pgcTermo->setCurrentIndex(page);
    chkIndeterminado->setChecked(page == 0);
    chkUsarVenc->setChecked(page == 1);
    chkUsarDias->setChecked(page == 2);
    // An open-ended loan is collected too, on its 30th, 45th and 60th day: only the count and
    // interval of a dated loan's reminders and the reminder before a due date do not apply.
    for (QSpinBox* w : {spnVezes, spnIntervalo}) {
        w->setEnabled(page != 0);
        w->setToolTip(page == 0 ? QStringLiteral("Sem prazo: lembretes aos 30, 45 e 60 dias do "
                                                 "empréstimo")
                                : QString());
    }
    cbbLembrarAntes->setEnabled(page != 0);
    FFilling = was;
    // Counts as a user change only when it is not part of a fill.
    if (!FFilling) Modified();
}

// Gives the ticked entries, or every entry when none is ticked. An empty list gives an empty
// result.
QStringList TfrmEmprestimos::Checked(QListWidget* aList) const {
    QStringList ticked, all;
    for (int i = 0; i < aList->count(); ++i) {
        all << aList->item(i)->text();
        if (aList->item(i)->checkState() == Qt::Checked) ticked << aList->item(i)->text();
    }
    return ticked.isEmpty() ? all : ticked;
}

// The contact type is upper-cased and searched for each kind, so "Email pessoal" matches "EMAIL".
// Deleted contacts are skipped, and a null person gives an empty list.
void TfrmEmprestimos::FillContacts(QListWidget* aList, TPessData* aPerson,
                                   const QStringList& aKinds) {
    QStringList ids;
    if (aPerson)
        for (const auto& c : aPerson->contatos()) {
            if (c->p_Deleted()) continue;
            for (const QString& kind : aKinds)
                if (c->p_Tipo().toUpper().contains(kind)) ids << c->p_ID();
        }
    fillCheckable(aList, ids);
}

void TfrmEmprestimos::PorEmailChanged() {
    const bool was = FFilling;
    FFilling = true;
    // The automatic email box mirrors this one, set under FFilling so its handler stays quiet.
    chkPorEmailAuto->setChecked(chkPorEmail->isChecked());
    FFilling = was;
    if (!chkPorEmail->isChecked()) {
        lstEmails->clear();
        return;
    }
    // Any direction other than "PARA" uses the user's own addresses, and "PARA" uses the other
    // person's.
    const bool de = cbbParaDe->currentText().toUpper() != QLatin1String("PARA");
    FillContacts(lstEmails, de ? FPessoas.p_ME() : Other(), {QStringLiteral("EMAIL")});
    // With no address to offer, the option is unticked again.
    if (lstEmails->count() == 0) chkPorEmail->setChecked(false);
    if (!FFilling) Modified();
}

void TfrmEmprestimos::PorTelefoneChanged() {
    const bool was = FFilling;
    FFilling = true;
    chkPorTelefoneAuto->setChecked(chkPorTelefone->isChecked());
    FFilling = was;
    if (!chkPorTelefone->isChecked()) {
        lstFones->clear();
        return;
    }
    // Calls are logged for what the user lent; for a borrowed thing there is nobody to call.
    if (cbbParaDe->currentText().toUpper() != QLatin1String("PARA")) {
        chkPorTelefone->setChecked(false);
        return;
    }
    // A contact counts as a phone when its type contains FONE or CELULAR.
    FillContacts(lstFones, Other(), {QStringLiteral("FONE"), QStringLiteral("CELULAR")});
    if (lstFones->count() == 0) chkPorTelefone->setChecked(false);
    if (!FFilling) Modified();
}

QPlainTextEdit* TfrmEmprestimos::ActivityMemo() const {
    // The due-date page logs to its own memo, and both other term pages log to the days memo.
    return pgcTermo->currentIndex() == 1 ? mmoInfoVenc : mmoInfoDias;
}

void TfrmEmprestimos::LogActivity(const QString& aText) {
    const QDateTime now = quillo::Now();
    // Lines take the form "short date - long time: text".
    const QString line = quillo::ShortDateText(now.date()) + QStringLiteral(" - ") +
                         quillo::LongTimeText(now.time()) + QStringLiteral(": ") + aText;
    ActivityMemo()->appendPlainText(line);
    if (FHooks.activity) FHooks.activity(line);
}

void TfrmEmprestimos::VerificarDisponibilidade() {
    // The date comes from the due-date picker on page 1, and from today plus the days otherwise.
    const QDate date = pgcTermo->currentIndex() == 1 ? dtpVencimento->date()
                                                     : quillo::Today().addDays(spnDias->value());
    // A daily maximum of zero means sending is not set up.
    if (FCalendar.p_MaxEmailDia() == 0) {
        LogActivity(QStringLiteral("Email de envio não configurado."));
        return;
    }
    cbbHorasDisp->clear();
    const QString text = quillo::ShortDateText(date);
    QStringList hours;
    // A date the calendar does not know offers all 24 hours, from "0:00:00" to "23:00:00". A known
    // date under its daily maximum offers its free hours, and a full date offers none.
    if (FCalendar.dataFind(text) < 0) {
        for (int h = 0; h < 24; ++h) hours << QString::number(h) + QStringLiteral(":00:00");
    } else if (FCalendar.p_DataAtu()->ctrlMaxMailFind() < FCalendar.p_MaxEmailDia()) {
        hours = FCalendar.p_DataAtu()->HorasDisp();
    } else {
        LogActivity(QStringLiteral("Data Indisponível"));
        return;
    }
    LogActivity(QStringLiteral("Data Disponível"));
    cbbHorasDisp->addItems(hours);
    // Nothing is preselected, so the user must pick an hour.
    cbbHorasDisp->setCurrentIndex(-1);
}

void TfrmEmprestimos::ChooseHour(const QString& aHour) {
    const auto t = quillo::TextToTime(aHour);
    // Unreadable hour text is logged and the send time stays as it was.
    if (!t) {
        LogActivity(
            QStringLiteral("Erro de hora inválida: \"%1\" não é uma hora válida").arg(aHour));
        return;
    }
    tedHoraEnvio->setTime(*t);
    Modified();
}

int TfrmEmprestimos::AskPick(const QStringList& aItems) {
    // A pick function set on the screen takes the place of the list window.
    return FPickList ? FPickList(aItems) : quillo::PickFromList(this, aItems);
}

void TfrmEmprestimos::VerListaCoisas() {
    if (!Other()) {
        Questions::Inform(this, kTitle, kChoosePerson);
        return;
    }
    QStringList items;
    for (int r = 0; r < cbbCoisas->count(); ++r)
        items << cell(cbbCoisas, r, 0) + cell(cbbCoisas, r, 1);
    const int picked = AskPick(items);
    cbbCoisas->setCurrentIndex(picked);
    SelectThing(picked);
}

void TfrmEmprestimos::ThingRegistered(const QString& aTipo, const QString& aID) {
    // The new thing appears only after the refill. If it is still not found, nothing changes.
    FillCoisas();
    int row = -1;
    for (int r = 0; r < cbbCoisas->count() && row < 0; ++r)
        if (cell(cbbCoisas, r, 0) == aTipo && cell(cbbCoisas, r, 1) == aID) row = r;
    if (row < 0) return;
    ShowPage(QStringLiteral("Cadastro"));
    if (Other()) {
        cbbCoisas->setCurrentIndex(row);
        SelectThing(row);
    } else {
        // No person yet: the thing waits in its list without the "choose a person" message.
        FFilling = true;
        cbbCoisas->setCurrentIndex(row);
        FFilling = false;
    }
    cbbCoisas->setFocus();
}

void TfrmEmprestimos::VerListaPessoas() {
    QStringList items;
    for (int r = 0; r < cbbPessoas->count(); ++r)
        items << cell(cbbPessoas, r, 0) + cell(cbbPessoas, r, 1);
    const int picked = AskPick(items);
    cbbPessoas->setCurrentIndex(picked);
    SelectPerson(picked);
}

void TfrmEmprestimos::Salvar() {
    // Disabled to stop a second save while this one runs, and enabled again on every way out.
    btnSalvar->setEnabled(false);
    const QString term = cbbTermo->currentText();
    QString message;
    // Each later check overwrites the message, so only the last failing one is shown. With no
    // thing and no person, the user sees "Para quem indeterminado".
    if (cbbCoisas->currentIndex() < 0) message = QStringLiteral("Coisa indeterminada");
    if (!Other()) message = QStringLiteral("Para quem indeterminado");
    if (term == TEmprestimo::Dias() && spnDias->value() == 0)
        message = QStringLiteral("Número de dias indeterminado");
    if (chkCobrarAuto->isChecked() && !chkPorEmail->isChecked() && !chkPorTelefone->isChecked())
        message = QStringLiteral("Especificar email ou telefone para cobrança automática");
    if (chkPorEmail->isChecked() && lstEmails->count() == 0)
        message = QStringLiteral("Emails não disponíveis");
    if (chkPorTelefone->isChecked() && lstFones->count() == 0)
        message = QStringLiteral("Telefones não disponíveis");
    if (!message.isEmpty()) {
        Questions::Inform(this, kTitle, message, QMessageBox::Warning);
        btnSalvar->setEnabled(true);
        return;
    }
    // None ticked means all of them, as Checked returns.
    const QStringList mails = chkPorEmail->isChecked() ? Checked(lstEmails) : QStringList();
    const QStringList fones = chkPorTelefone->isChecked() ? Checked(lstFones) : QStringList();
    const QString tipo = cell(cbbCoisas, cbbCoisas->currentIndex(), 0);
    const QString ident = cell(cbbCoisas, cbbCoisas->currentIndex(), 1);
    const QDateTime now = quillo::Now();
    const QDate today = now.date();

    if (FEditMode == modeEdit) {
        // The edited loan must still exist, and findByID makes it current.
        if (FLoans.findByID(edtID->text()) < 0) {
            Questions::Inform(
                this, kTitle,
                QStringLiteral("Empréstimo \"%1\" não encontrado.").arg(edtID->text()),
                QMessageBox::Warning);
            btnSalvar->setEnabled(true);
            return;
        }
    } else {
        // A new loan is refused for a thing that is already lent. EmprestimoIns then makes a fresh
        // current loan, stamped with today's date and time.
        if (FLoans.verifyObject(tipo, ident)) {
            Questions::Inform(this, kTitle, QStringLiteral("Este objeto já está emprestado."),
                              QMessageBox::Warning);
            btnSalvar->setEnabled(true);
            return;
        }
        FLoans.EmprestimoIns();
        FLoans.p_EmprestimoAtu()->set_p_DataCad(quillo::ShortDateText(today));
        FLoans.p_EmprestimoAtu()->set_p_HoraCad(quillo::LongTimeText(now.time()));
    }
    // Refers to the current loan, set by findByID or by EmprestimoIns above.
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    // What books a reminder: an edit that leaves these alone keeps the dates it has.
    const QStringList booking{e.p_CobraQuando(), e.p_CobraQuandoTempo(), e.p_CobraHoraEnvio()};
    // What an edit changes goes into the loan's story.
    const QStringList fieldsBefore =
        FEditMode == modeEdit ? quillo::LoanFields(e, false) : QStringList();

    TPessData* me = FPessoas.p_ME();
    TPessData* other = Other();
    // Stored as alias and name. Without the user's own record, the login stands as the alias, and
    // as the name too when no name is known.
    const QString eu =
        me ? me->p_Apelido() + kTab + me->p_Nome()
           : SignedInLogin + kTab + (SignedInName.isEmpty() ? SignedInLogin : SignedInName);
    // Validation has already refused a missing person, so other is not null here.
    const QString quem = other->p_Apelido() + kTab + other->p_Nome();
    const QString oq = tipo + kTab + ident;
    if (e.p_Eu() != eu) e.set_p_Eu(eu);
    if (e.p_Quem() != quem) e.set_p_Quem(quem);
    if (e.p_OQ() != oq) e.set_p_OQ(oq);
    FCoisas.coisaFind(ident, tipo);  // its lent flag follows once the loan is saved
    e.set_p_ParaDe(cbbParaDe->currentText());
    const QString myMail = me ? me->p_Email() : SignedInEmail;
    // Any direction other than "PARA" stores the other person's email, and "PARA" stores the
    // user's own.
    e.set_p_MyMail(cbbParaDe->currentText().toUpper() != QLatin1String("PARA") ? other->p_Email()
                                                                               : myMail);
    e.set_p_CobraECVezes(spnVezes->value());
    e.set_p_CobraECInterval(spnIntervalo->value());
    e.set_p_CobraHoraEnvio(quillo::LongTimeText(tedHoraEnvio->time()));
    e.set_p_CobraQuando(term);
    // Days are stored as a number, a due date in the short date form, and an open-ended loan as
    // the Indeterminado text itself.
    if (term == TEmprestimo::Dias())
        e.set_p_CobraQuandoTempo(QString::number(spnDias->value()));
    else if (term == TEmprestimo::DataDeVencimento())
        e.set_p_CobraQuandoTempo(quillo::ShortDateText(dtpVencimento->date()));
    else
        e.set_p_CobraQuandoTempo(TEmprestimo::Indeterminado());

    // A new loan is always booked. An edit is booked again only when the term, its value or the
    // send hour changed.
    const bool rebook =
        FEditMode != modeEdit ||
        booking != QStringList{e.p_CobraQuando(), e.p_CobraQuandoTempo(), e.p_CobraHoraEnvio()};
    if (rebook) {
        const TScheduleResult scheduled = e.ScheduleNewLoan();
        if (!scheduled.message.isEmpty()) LogActivity(scheduled.message);
        std::optional<QDate> check;
        if (term == TEmprestimo::Dias() && !e.p_DatasCobranca().isEmpty())
            check = quillo::TextToDate(e.p_DatasCobranca().last());
        else if (term == TEmprestimo::DataDeVencimento())
            check = dtpVencimento->date();
        // A last reminder date or due date that is already today or past gets a collection at
        // once, dated that day. For example, a days term whose last date was yesterday gets a
        // collection dated yesterday.
        if (check && *check <= today) {
            e.CobraCreate();
            e.p_CobrancaManager()->CobrancaIns(quillo::ShortDateText(*check));
            FTemATRAZADO = true;
        }
        if (!e.p_DatasCobranca().isEmpty())
            LogActivity(QStringLiteral("Cobrança agendada para ") + e.p_DatasCobranca().last());
    }
    // A due moment already gone (a loan entered late, or edited to an earlier date) makes the
    // loan due now: the pass after this save reminds it, not tomorrow's first start.
    try {
        // A failure here is logged and the save goes on.
        if (quillo::CatchUpPastDue(e, now)) {
            FTemATRAZADO = true;
            LogActivity(QStringLiteral("Vencimento já passou: cobrança incluída para hoje"));
        }
    } catch (const quillo::Exception& ex) {
        LogActivity(QStringLiteral("Erro ao recalcular: ") + ex.message());
    }
    // The courtesy reminder follows the due date and the option.
    const int courtesy = std::max(0, cbbLembrarAntes->currentIndex());
    if (rebook || courtesy != quillo::CourtesyDays(e)) {
        quillo::SetCourtesyDays(e, courtesy);
        if (const auto d = quillo::BookCourtesy(e, today, &FCalendar))
            LogActivity(QStringLiteral("Lembrete antes do vencimento agendado para ") +
                        quillo::ShortDateText(*d));
    }
    // Copies the items and state of the thing that coisaFind made current.
    if (FCoisas.p_coisaAtu()) {
        e.p_Items() = std::as_const(*FCoisas.p_coisaAtu()).p_Itens();
        e.p_Estado() = std::as_const(*FCoisas.p_coisaAtu()).p_Estado();
    }
    e.putMailMessage(mmoTexto->toPlainText().split(u'\n'));
    e.putMails(mails);
    e.putFones(fones);
    e.set_p_CobraAuto(chkCobrarAuto->isChecked());
    e.set_p_CobraEmail(chkPorEmail->isChecked());
    e.set_p_CobraTel(chkPorTelefone->isChecked());

    // On an edit, the field names that differ from the snapshot taken before are added to the
    // loan's notes.
    if (FEditMode == modeEdit)
        if (const QStringList changed =
                quillo::ChangedFields(fieldsBefore, quillo::LoanFields(e, false));
            !changed.isEmpty())
            quillo::AddLoanNote(e, today,
                                QStringLiteral("Alterado: ") + changed.join(QStringLiteral(", ")));
    if (FHooks.threadTimeAdd) FHooks.threadTimeAdd(e.p_CobraHoraEnvio());
    // The loan is updated and the calendar saved before the register is written.
    FLoans.EmprestimoUpdate();
    FCalendar.save();
    // With 250 loans the step is 25, so the bar paints at 0, 25 and so on up to 250. Below 10
    // loans, every step paints.
    FLoans.set_p_onSave([this](int aIndex, int aMax) {
        // Each step of the bar paints it at once: a tenth at a time, not a loan at a time.
        if (aIndex != aMax && aIndex % std::max(aMax / 10, 1) != 0) return;
        quillo::StepProgress(prgSalvar, aIndex, aMax);
    });
    // Taken before the save, because the relisting below moves the current loan.
    const QString savedID = e.p_ID();
    const QString savedText = SavedLoanText(e);
    const bool saved = FLoans.save();
    FLoans.set_p_onSave({});
    quillo::EndProgress(prgSalvar);
    if (!saved)
        Questions::Inform(this, kTitle,
                          QStringLiteral("Não foi possível gravar os empréstimos. Veja o log."),
                          QMessageBox::Warning);
    LogActivity((FEditMode == modeEdit ? QStringLiteral("Empréstimo alterado: ")
                                       : QStringLiteral("Empréstimo registrado: ")) +
                savedID);
    // The form clears for the next loan: the status line keeps what was saved.
    showStatus(saved ? savedText
                     : QStringLiteral("Empréstimo não gravado: ") + savedText.section(u':', 1));

    // Cleared before Novo, so Novo never asks about abandoning this edit.
    FEditModified = emNotModified;
    edtID->clear();
    RefillGrids();
    // Saves the things' lent flags now that the register has changed.
    SyncLentFlags();
    Novo();
    if (chkVoltarEdicao->isChecked()) ShowPage(QStringLiteral("Pesquisa"));
    btnSalvar->setEnabled(true);
    if (FHooks.startOverduePass) FHooks.startOverduePass();
}

QString TfrmEmprestimos::SavedLoanText(const TEmprestimo& aLoan) const {
    QString due = QStringLiteral("sem prazo");
    // A loan with no term, or with an unreadable due date, is shown as "sem prazo".
    if (aLoan.p_CobraQuando() != TEmprestimo::Indeterminado())
        if (const auto d = quillo::TextToDate(aLoan.p_DataAtrazo()))
            due = QStringLiteral("vence em ") + quillo::DisplayDateText(*d);
    return QStringLiteral("Empréstimo salvo: %1, %2").arg(quillo::LoanCaption(aLoan), due);
}

void TfrmEmprestimos::Novo() {
    // Answering "no" to abandoning keeps modeEdit and returns early, and Editar checks for exactly
    // that.
    if (FEditMode == modeEdit) {
        btnSalvar->setEnabled(true);
        if (FEditModified == emModified &&
            !Questions::AskYesNo(this, kTitle,
                                 QStringLiteral("Edição em andamento. deseja abandonar?")))
            return;
    }
    // Clearing the combos under FFilling keeps their selection handlers from running.
    FFilling = true;
    btnFichaPessoa->hide();
    cbbPessoas->setCurrentIndex(-1);
    cbbCoisas->setCurrentIndex(-1);
    cbbParaDe->setCurrentIndex(0);
    edtID->clear();
    FFilling = false;
    ResetCollectionSettings();
    FEditMode = modeIns;
    FEditModified = emNotModified;
}

TEmprestimo* TfrmEmprestimos::LoanOfSearchRow(int aRow) {
    // Column 5 holds the loan id, and findByID makes that loan current.
    const QString id = cell(grdPesquisa, aRow, 5);
    if (id.isEmpty() || FLoans.findByID(id) < 0) return nullptr;
    return FLoans.p_EmprestimoAtu();
}

void TfrmEmprestimos::SelectSearchRow(int aRow) {
    // Rows without an alias in column 1 are ignored.
    if (cell(grdPesquisa, aRow, 1).isEmpty()) return;
    if (TEmprestimo* loan = LoanOfSearchRow(aRow))
        mmoInfoPesquisa->setPlainText(loan->getInfo().join(u'\n'));
}

void TfrmEmprestimos::Editar(int aRow) {
    const QString id = cell(grdPesquisa, aRow, 5);
    if (id.isEmpty()) return;
    // Read before Novo clears the form.
    const QString quemAlias = cell(grdPesquisa, aRow, 1);
    const QString paraAlias = cell(grdPesquisa, aRow, 2);
    Novo();
    // The user chose to keep the edit in progress.
    if (FEditMode == modeEdit) return;  // the user kept the edit in progress
    ShowPage(QStringLiteral("Cadastro"));
    if (FLoans.findByID(id) < 0) return;
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    FFilling = true;
    edtID->setText(id);
    FEditMode = modeEdit;
    // Column 1's alias becomes the user's own person record, and column 2's alias becomes the
    // other person.
    FPessoas.pessFindME(quemAlias);
    if (TPessData* me = FPessoas.p_ME()) lblEu->setText(me->p_Nome() + kTab + me->p_Apelido());
    FPessoas.pessFindPQuem(paraAlias);
    const QString paraName = GetField(e.p_Quem(), 2, kTab);
    // The row must match the alias, and the stored name too unless that name is "None".
    for (int r = 0; r < cbbPessoas->count(); ++r)
        if (cell(cbbPessoas, r, 0) == paraAlias &&
            (cell(cbbPessoas, r, 1) == paraName || paraName == QLatin1String("None")))
            cbbPessoas->setCurrentIndex(r);
    const QString tipo = GetField(e.p_OQ(), 1, kTab), ident = GetField(e.p_OQ(), 2, kTab);
    for (int r = 0; r < cbbCoisas->count(); ++r)
        if (cell(cbbCoisas, r, 0) == tipo && cell(cbbCoisas, r, 1) == ident)
            cbbCoisas->setCurrentIndex(r);
    FCoisas.coisaFind(ident, tipo);
    // Only "De" selects the second direction.
    cbbParaDe->setCurrentIndex(e.p_ParaDe() == QLatin1String("De") ? 1 : 0);
    ShowTermPage(e.p_CobraQuando());
    if (e.p_CobraQuando() == TEmprestimo::DataDeVencimento()) {
        if (const auto d = quillo::TextToDate(e.p_CobraQuandoTempo())) dtpVencimento->setDate(*d);
        pgcCondicoes->setCurrentIndex(1);
    } else if (e.p_CobraQuando() == TEmprestimo::Dias()) {
        spnDias->setValue(e.p_CobraQuandoTempo().toInt());
        pgcCondicoes->setCurrentIndex(1);
    } else {
        pgcCondicoes->setCurrentIndex(0);
    }
    chkCobrarAuto->setChecked(e.p_CobraAuto());
    chkPorEmail->setChecked(e.p_CobraEmail());
    chkPorTelefone->setChecked(e.p_CobraTel());
    // Ticks each list entry that the loan has stored.
    for (QListWidget* list : {lstEmails, lstFones}) {
        const QStringList& stored = list == lstEmails ? e.p_Emails() : e.p_fones();
        for (int i = 0; i < list->count(); ++i)
            if (stored.contains(list->item(i)->text())) list->item(i)->setCheckState(Qt::Checked);
    }
    // Capped at 2 days to match the combo.
    cbbLembrarAntes->setCurrentIndex(std::min(quillo::CourtesyDays(e), 2));
    mmoTexto->setPlainText(e.p_CobraEmailText().join(u'\n'));
    spnVezes->setValue(e.p_CobraECVezes());
    // An interval below 1 is shown as 1.
    spnIntervalo->setValue(std::max(1, e.p_CobraECInterval()));
    if (const auto t = quillo::TextToTime(e.p_CobraHoraEnvio())) tedHoraEnvio->setTime(*t);
    FFilling = false;
    FEditModified = emNotModified;
}

void TfrmEmprestimos::DarBaixa(int aRow) {
    const QString id = cell(grdPesquisa, aRow, 5);
    if (id.isEmpty()) return;
    // The bar steps from 40 to 60 to 100 while the loan is closed.
    prgPesquisa->show();
    prgPesquisa->setValue(40);
    TEmprestimo* loan = LoanOfSearchRow(aRow);
    if (!loan) {
        prgPesquisa->hide();
        return;
    }
    // A return asker set on the screen takes the place of the return window, which receives only
    // the thing's id.
    const auto answer = FReturnAsker ? FReturnAsker(loan->p_OQ())
                                     : quillo::AskReturnNote(this, GetField(loan->p_OQ(), 2, kTab));
    // A cancelled return leaves the loan open.
    if (!answer) {
        prgPesquisa->hide();
        return;
    }
    // The note, photos and time are written to the loan before the register closes it.
    quillo::RecordReturn(*loan, quillo::Now(), answer->note, answer->photos);
    if (answer->mistake) quillo::MarkReturnedByMistake(*loan);
    // Kept for the log, taken before the register closes the loan.
    const QString thing = loan->p_OQ();
    prgPesquisa->setValue(60);
    grdPesquisa->setRowCount(0);
    if (FHooks.summaryClear) FHooks.summaryClear();
    const bool returned = FLoans.DarBaixa(id);
    ListMines();
    if (returned)
        LogActivity((answer->mistake ? QStringLiteral("Baixa (registrado por engano): ")
                                     : QStringLiteral("Devolvido: ")) +
                    QString(thing).replace(kTab, u' '));
    else
        Questions::Inform(
            this, kTitle,
            QStringLiteral("Não foi possível dar baixa neste empréstimo: ele continua em "
                           "aberto. Veja o log."),
            QMessageBox::Warning);
    prgPesquisa->setValue(100);
    // Forgets the collection loan when it is the one just closed.
    if (FCobrancaID == id) FCobrancaID.clear();
    SyncLentFlags();
    mmoInfoPesquisa->clear();
    prgPesquisa->hide();
}

void TfrmEmprestimos::Excluir() {
    // Loans are not deleted here, so the user is pointed to Dar Baixa.
    Questions::Inform(this, kTitle,
                      QStringLiteral("Para encerrar um empréstimo use Dar Baixa (Devolvido)."));
}
