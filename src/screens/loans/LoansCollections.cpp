// The collections page of the loans screen: open a collection, mail the reminder now, log a
// call (with a promise to return), close it; and the extension of a loan's term.
#include "LoansScreen.h"

#include "Clock.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "Questions.h"
#include "ReminderText.h"
#include "Routines.h"
#include "SmtpSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

using quillo::CollectionMailFooter;
using quillo::GetField;
using quillo::MessageMailFooter;

namespace {
const QString kTitle = QStringLiteral("Empréstimos");
// The short date text of today is the key that collection logs are searched and inserted by.
QString todayText() {
    return quillo::ShortDateText(quillo::Today());
}
// Empty for a negative row or a missing cell. Column 3 of grdCobrancas holds the loan identifier,
// as AddCobrancaRow puts it.
QString cell(QTableWidget* aGrid, int aRow, int aColumn) {
    const QTableWidgetItem* item = aRow >= 0 ? aGrid->item(aRow, aColumn) : nullptr;
    return item ? item->text() : QString();
}
void fillCheckable(QListWidget* aList, const QStringList& aItems) {
    aList->clear();
    for (const QString& s : aItems) {
        auto* item = new QListWidgetItem(s, aList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}
// The loan is to be collected today: a reminder falls due today, an open-ended loan, or a
// due date gone by with nothing booked after it and no promise holding it back.
bool ToCollect(TEmprestimo& aLoan, const QDate& aToday) {
    // Open-ended and overdue loans are collected before any promise or later booking is looked at.
    if (aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()) return true;
    if (aLoan.Atrazado()) return true;
    if (quillo::PromiseHolds(aLoan, aToday) || quillo::HasLaterCollection(aLoan, aToday))
        return false;
    // Due date text that does not parse gives false. For example, due on the 10th, today the 12th,
    // no promise and nothing booked later gives true.
    const auto due = quillo::TextToDate(aLoan.p_DataAtrazo());
    return due && *due <= aToday;
}
}  // namespace

void TfrmEmprestimos::FillCobrancas() {
    // The grid is rebuilt from the whole register, skipping deleted loans.
    grdCobrancas->setRowCount(0);
    const QDate today = quillo::Today();
    for (const auto& e : FLoans.p_Emprestimos())
        if (!e->p_Deleted() && ToCollect(*e, today)) AddCobrancaRow(*e);
}

void TfrmEmprestimos::AddCobrancaRow(const TEmprestimo& e) {
    const int row = grdCobrancas->rowCount();
    grdCobrancas->insertRow(row);
    // The "None" due text is shown as an empty cell.
    const QString due = e.p_DataAtrazo() == QLatin1String("None") ? QString() : e.p_DataAtrazo();
    // Cells are due date, when, thing (tabs shown as " - ") and identifier, in columns 0 to 3.
    const QStringList cells{due, e.p_CobraQuandoTempo(),
                            QString(e.p_OQ()).replace(u'\t', QStringLiteral(" - ")), e.p_ID()};
    for (int c = 0; c < cells.size(); ++c)
        grdCobrancas->setItem(row, c, new QTableWidgetItem(cells[c]));
}

void TfrmEmprestimos::CobrancaVista(const QString& aID, bool aAtrasado) {
    // The overdue flag is set even when the row is already listed.
    if (aAtrasado) FTemATRAZADO = true;
    // A loan already in the grid is not added twice.
    for (int r = 0; r < grdCobrancas->rowCount(); ++r)
        if (cell(grdCobrancas, r, 3) == aID) return;
    // The service's pass moved the register's cursor; the row is found by its identifier.
    for (const auto& e : FLoans.p_Emprestimos())
        if (!e->p_Deleted() && e->p_ID() == aID) {
            AddCobrancaRow(*e);
            return;
        }
}

void TfrmEmprestimos::SelectCobrancaRow(int aRow) {
    const QString id = cell(grdCobrancas, aRow, 3);
    // findByID moves the register's cursor, which p_EmprestimoAtu then reads.
    if (id.isEmpty() || FLoans.findByID(id) < 0) return;
    mmoInfoCob->setPlainText(FLoans.p_EmprestimoAtu()->getInfo().join(u'\n'));
}

void TfrmEmprestimos::AbrirCobranca(int aRow) {
    const QString id = cell(grdCobrancas, aRow, 3);
    if (id.isEmpty()) return;
    // Only one collection is open at a time: a new one is refused while Terminei is shown and not
    // yet clicked.
    if (!FTerminei && !btnTerminei->isHidden()) {
        Questions::Inform(
            this, kTitle,
            QStringLiteral(
                "Por favor! Clique no botão terminei antes de abrir uma nova cobrança."));
        return;
    }
    btnTerminei->show();
    FTerminei = false;
    // The overdue timer is held until Terminei resumes it.
    if (FHooks.overdueTimer) FHooks.overdueTimer(false);
    // Both tabs are hidden before the lookup, so an identifier that is not found leaves them
    // hidden.
    pgcCobranca->setTabVisible(0, false);
    pgcCobranca->setTabVisible(1, false);
    if (FLoans.findByID(id) < 0) return;
    FCobrancaID = id;
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    const QString today = todayText();
    if (TCobrancaManager* log = e.p_CobrancaManager()) {
        // Today's entry is added when missing. When today's mail is sent and a call is registered,
        // nothing is left to do and no page is shown.
        if (log->CobrancaFind(today) < 0) {
            log->CobrancaIns(today);
        } else if (log->p_CobrancaAtu()->p_EmailEnviado() &&
                   log->p_CobrancaAtu()->p_FonemaRegistrado()) {
            return;
        }
    } else {
        // A loan with no log yet gets one, with today's entry.
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns(today);
    }
    ShowCollectionPages(e);
}

void TfrmEmprestimos::ShowCollectionPages(TEmprestimo& e) {
    TCobrancaManager* log = e.p_CobrancaManager();
    // This places the log's cursor on today's entry; entry may be null, which the checks below
    // allow for.
    log->CobrancaFind(todayText());
    const TCobranca* entry = log->p_CobrancaAtu();
    FFilling = true;
    fillCheckable(lstEmailsCob, e.p_Emails());
    fillCheckable(lstFonesCob, e.p_fones());
    chkPorEmailAuto->setChecked(e.p_CobraEmail());
    chkPorTelefoneAuto->setChecked(e.p_CobraTel());
    FFilling = false;
    cbbDatasCobranca->clear();
    for (const auto& c : log->cobrancas()) cbbDatasCobranca->addItem(c->p_Data());
    mmoEmail->setPlainText(
        (quillo::ReminderToSend(e, quillo::Today()) + CollectionMailFooter()).join(u'\n'));
    mmoLigacao->clear();
    chkPrometeu->setChecked(false);
    // The promise date defaults to today plus the collection interval, at least one day: an
    // interval of 0 gives tomorrow and 7 gives a week ahead.
    dtpPrometeu->setDate(quillo::Today().addDays(std::max(1, e.p_CobraECInterval())));
    mmoInfoCob->setPlainText(e.getInfo().join(u'\n'));
    bool mail, phone;
    // A scheduled loan shows the mail tab only for manual mail collection not yet sent today, and
    // the phone tab only when no call is registered today. An open-ended loan follows its settings
    // alone.
    if (e.p_CobraQuando() != TEmprestimo::Indeterminado()) {
        mail = e.p_CobraEmail() && !e.p_CobraAuto() && !(entry && entry->p_EmailEnviado());
        phone = e.p_CobraTel() && !(entry && entry->p_FonemaRegistrado());
    } else {
        mail = e.p_CobraEmail();
        phone = e.p_CobraTel();
    }
    pgcCobranca->setTabVisible(0, mail);
    pgcCobranca->setTabVisible(1, phone);
    // The first visible page is shown, or the info page when neither tab is visible.
    pgcCobranca->setCurrentWidget(mail ? tsEnvioEmail : phone ? tsTelefone : tsInfo);
}

void TfrmEmprestimos::EnviarAgora() {
    if (FSending || FCobrancaID.isEmpty() || FLoans.findByID(FCobrancaID) < 0) return;
    const QString today = todayText();
    // The daily quota is checked against today's calendar entry: once its count reaches
    // p_MaxEmailDia, sending is refused.
    if (FCalendar.dataFind(today) >= 0 &&
        FCalendar.p_DataAtu()->ctrlMaxMailFind() >= FCalendar.p_MaxEmailDia()) {
        Questions::Inform(this, kTitle,
                          QStringLiteral("Atingido limite de emails por dia. Sinto muito!"));
        return;
    }
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    QStringList to, all;
    for (int i = 0; i < lstEmailsCob->count(); ++i) {
        all << lstEmailsCob->item(i)->text();
        if (lstEmailsCob->item(i)->checkState() == Qt::Checked) to << lstEmailsCob->item(i)->text();
    }
    // With no address checked, the mail goes to every listed address.
    if (to.isEmpty()) to = all;
    TCobrancaManager* log = e.p_CobrancaManager();
    const bool sent =
        log && log->CobrancaFind(today) >= 0 && log->p_CobrancaAtu()->p_EmailEnviado();
    // With no SMTP, a mail already sent today or no address, the tab is hidden without sending;
    // only the missing-address case is logged.
    if (!FSmtp || sent || to.isEmpty()) {
        if (to.isEmpty()) LogActivity(QStringLiteral("Nenhum email para enviar a cobrança."));
        pgcCobranca->setTabVisible(0, false);
        return;
    }
    // Addresses are sent one at a time: SendNext takes one and SendDone takes the next. FSendMarks
    // true marks this as a collection mail, which marks today's entry when done.
    FSendQueue = to;
    FSendBody = quillo::ReminderToSend(e, quillo::Today()) + CollectionMailFooter();
    FSendFrom = e.p_MyMail();
    FSendLoan = e.p_ID();
    FSendMarks = true;
    FLastSendOk = false;
    FSending = true;
    btnEnviarAgora->setEnabled(false);
    lblEnviando->show();
    SendNext();
}

void TfrmEmprestimos::SendNext() {
    // The queue must not be empty here; both callers fill it with at least one address.
    const QString to = FSendQueue.takeFirst();
    const QString subject =
        FSendMarks ? QStringLiteral("Cobrança automatica") : QStringLiteral("Prazo prorrogado");
    if (!FSmtp->StartSendMail(subject, FSendBody, FSendFrom, to, QString(), QString(), 1, false,
                              nullptr)) {
        // Another sending of the program is on its way: this one is given up, said so.
        FSendQueue.clear();
        FLastSendOk = false;
        FSending = true;
        QMetaObject::invokeMethod(
            this, [this] { SendDone(false, QStringLiteral("outro envio em andamento")); },
            Qt::QueuedConnection);
        return;
    }
    LogActivity(QStringLiteral("Enviando email para ") + to);
}

void TfrmEmprestimos::SendDone(bool aOk, const QString& aError) {
    if (!FSending) return;  // a sending of another window
    // Only the last address's result is kept: with two addresses, the first sent and the second
    // failed, today is not marked as mailed.
    FLastSendOk = aOk;
    LogActivity(aOk ? QStringLiteral("Email enviado.")
                    : QStringLiteral("Falha no envio: ") + aError);
    if (!FSendQueue.isEmpty()) {
        SendNext();
        return;
    }
    FSending = false;
    btnEnviarAgora->setEnabled(true);
    lblEnviando->hide();
    // Extension notices stop here; they mark nothing.
    if (!FSendMarks) return;
    // The loan is found again by identifier because the register's cursor may have moved during
    // sending.
    if (FLastSendOk && FLoans.findByID(FSendLoan) >= 0) {
        TEmprestimo& e = *FLoans.p_EmprestimoAtu();
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns(todayText());
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        e.CobraSave();
        mmoInfoCob->setPlainText(e.getInfo().join(u'\n'));
    }
    // The mail tab is hidden only if the same collection is still open.
    if (FSendLoan == FCobrancaID) pgcCobranca->setTabVisible(0, false);
}

void TfrmEmprestimos::RegistrarLigacao() {
    if (FCobrancaID.isEmpty() || FLoans.findByID(FCobrancaID) < 0) return;
    QString fone;
    // The first checked phone is used; failing that, the selected current item.
    for (int i = 0; i < lstFonesCob->count() && fone.isEmpty(); ++i)
        if (lstFonesCob->item(i)->checkState() == Qt::Checked) fone = lstFonesCob->item(i)->text();
    if (fone.isEmpty() && lstFonesCob->currentItem() && lstFonesCob->currentItem()->isSelected())
        fone = lstFonesCob->currentItem()->text();
    if (fone.isEmpty()) {
        Questions::Inform(
            this, kTitle,
            QStringLiteral("Por favor selecione um telefone. Não registrado! Sorry!"));
        return;
    }
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    e.CobraCreate();
    TCobrancaManager* log = e.p_CobrancaManager();
    // CobrancaIns leaves the cursor on today's entry, which the lines below fill in.
    log->CobrancaIns(todayText());
    TCobranca& entry = *log->p_CobrancaAtu();
    entry.p_Fonema().set_p_Fone(fone);
    const QString notes = mmoLigacao->toPlainText();
    if (!notes.isEmpty()) entry.p_Fonema().p_Obs() << notes.split(u'\n');
    // A promise adds its line to the call notes and the activity log. The loan register is saved
    // only in that case, on top of the log saved just before.
    if (chkPrometeu->isChecked()) {
        const QString line =
            quillo::PromiseReturn(e, dtpPrometeu->date(), quillo::Today(), &FCalendar);
        entry.p_Fonema().p_Obs() << line;
        LogActivity(line);
    }
    entry.set_p_FonemaRegistrado(true);
    log->CobrancaUPD();
    log->Save();
    if (chkPrometeu->isChecked()) FLoans.save();
    LogActivity(QStringLiteral("Ligação registrada para ") + fone);
    mmoInfoCob->setPlainText(e.getInfo().join(u'\n'));
    pgcCobranca->setTabVisible(1, false);
}

void TfrmEmprestimos::Terminei() {
    if (!FCobrancaID.isEmpty() && FLoans.findByID(FCobrancaID) >= 0) {
        TEmprestimo& e = *FLoans.p_EmprestimoAtu();
        TCobrancaManager* log = e.p_CobrancaManager();
        // The next collection is scheduled only when today's entry shows a mail sent or a call
        // registered.
        if (log && log->CobrancaFind(todayText()) >= 0 &&
            (log->p_CobrancaAtu()->p_EmailEnviado() ||
             log->p_CobrancaAtu()->p_FonemaRegistrado())) {
            // A date already booked after today (an extension, a promise) is the next one.
            if (!quillo::HasLaterCollection(e, quillo::Today())) {
                const TScheduleResult next = e.cobrar();
                if (next.added())
                    LogActivity(QStringLiteral("Próxima cobrança em ") +
                                quillo::ShortDateText(next.date));
                if (!next.message.isEmpty()) LogActivity(next.message);
            }
            FLoans.save();
        }
    }
    // Whatever happened, the page is reset, the timer resumes, a new collection may be opened and
    // the grid is rebuilt.
    pgcCobranca->setTabVisible(0, false);
    pgcCobranca->setTabVisible(1, false);
    if (FHooks.overdueTimer) FHooks.overdueTimer(true);
    FTerminei = true;
    btnTerminei->hide();
    FCobrancaID.clear();
    FillCobrancas();
}

void TfrmEmprestimos::Prorrogar(const QString& aID) {
    if (FLoans.findByID(aID) < 0) return;
    TEmprestimo& e = *FLoans.p_EmprestimoAtu();
    const QDate today = quillo::Today();
    // An open-ended loan has no due date, so the asker gets an invalid date and the dialog starts
    // at today.
    const auto due = e.p_CobraQuando() == TEmprestimo::Indeterminado()
                         ? std::nullopt
                         : quillo::TextToDate(e.p_DataAtrazo());
    // When FExtensionAsker is set, it replaces the dialog.
    const auto answer = FExtensionAsker ? FExtensionAsker(due.value_or(QDate()))
                                        : quillo::AskNewDue(this, due.value_or(QDate()), today);
    if (!answer || !answer->due.isValid()) return;
    // The dialog can return today or an earlier date; only a date after today is accepted.
    if (answer->due <= today) {
        Questions::Inform(this, kTitle, QStringLiteral("A nova data deve ser depois de hoje."),
                          QMessageBox::Warning);
        return;
    }
    const QString note = quillo::ExtendLoan(e, answer->due, today, &FCalendar);
    FLoans.save();
    LogActivity(note);
    if (answer->mail) MailExtension(e, note);
    // Page 2 or page 3 is refilled only when it is the one on screen.
    if (pgcMain->currentIndex() == 2) RefillGrids();
    if (pgcMain->currentIndex() == 3) FillCobrancas();
}

void TfrmEmprestimos::MailExtension(TEmprestimo& e, const QString& aNote) {
    // The notice is dropped, and logged, when there is no SMTP, a sending is in progress or the
    // loan has no email address.
    if (!FSmtp || FSending || e.p_Emails().isEmpty()) {
        LogActivity(
            QStringLiteral("Aviso da prorrogação não enviado: sem email ou envio em andamento."));
        return;
    }
    // Field 2 of the tab-separated p_Quem is the greeting name, and field 2 of p_OQ is the thing
    // named in the note.
    const QString name = GetField(e.p_Quem(), 2, u'\t');
    FSendQueue = e.p_Emails();
    FSendBody = QStringList{QStringLiteral("Olá ") + name + u'!', QString(),
                            aNote + QStringLiteral(" (") + GetField(e.p_OQ(), 2, u'\t') +
                                QStringLiteral(")."),
                            QString(), QStringLiteral("T+")} +
                MessageMailFooter();
    FSendFrom = e.p_MyMail();
    FSendLoan = e.p_ID();
    // False selects the "Prazo prorrogado" subject in SendNext and skips marking in SendDone.
    FSendMarks = false;
    FSending = true;
    btnEnviarAgora->setEnabled(false);
    lblEnviando->show();
    SendNext();
}
