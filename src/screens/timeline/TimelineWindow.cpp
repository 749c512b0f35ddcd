/*
 * Builds a dialog for one loan, looked up again by its ID before each action. The dialog shows the
 * loan's timeline and, when a service is present and the loan is not returned, lets the user send
 * a mail reminder, record a contact, open a WhatsApp reminder or correct a contact's note. Every
 * successful action ends in refresh(), which reloads the loan, rebuilds the tree and resets which
 * buttons show and work. say() puts each outcome on the status line and hands it to the activity
 * callback. The asker and confirm callbacks, when set, take the place of the dialogs.
 */
#include "TimelineWindow.h"

#include "Clock.h"
#include "CollectionLog.h"
#include "Exceptions.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "OverdueService.h"
#include "Questions.h"
#include "ReminderText.h"
#include "TimelineView.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

using quillo::TContact;

namespace {
// Used both as the window title's prefix and as the title of the yes/no question in confirm().
const QString kTitle = QStringLiteral("Linha do tempo");
}

// The manager is held by reference, so it must outlive the dialog. The calendar and service are
// plain pointers, and the service may be null.
TfrmLinhaDoTempo::TfrmLinhaDoTempo(TEmprestimoManager& aLoans, const QString& aID,
                                   TCtrlDataMan* aCalendar, TOverdueService* aService,
                                   QWidget* aParent)
    : QDialog(aParent), FLoans(aLoans), FID(aID), FCalendar(aCalendar), FService(aService) {
    setObjectName(QStringLiteral("frmLinhaDoTempo"));
    auto* v = new QVBoxLayout(this);
    trvLinhaDoTempo = new TLoanTimelineView;
    v->addWidget(trvLinhaDoTempo, 1);
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setAccessibleName(QStringLiteral("Situação"));
    v->addWidget(lblStatus);
    auto* row = new QHBoxLayout;
    // Each call appends its button to the row, so the order of the calls below is the order on
    // screen. With autoDefault off, no focused button becomes the default button that Enter would
    // press.
    auto button = [&](const QString& aText, const char* aName, const QString& aTip) {
        auto* b = new QPushButton(aText);
        b->setObjectName(QString::fromLatin1(aName));
        b->setToolTip(aTip);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    btnLembrar =
        button(QStringLiteral("&Lembrar agora..."), "btnLembrarAgora",
               QStringLiteral("Enviar agora um lembrete por e-mail, com o texto que quiser"));
    btnContato =
        button(QStringLiteral("Registrar &contato..."), "btnRegistrarContato",
               QStringLiteral("Uma ligação, mensagem ou conversa, com anotação e promessa"));
    btnWhatsApp = button(QStringLiteral("Enviar por &WhatsApp"), "btnWhatsApp",
                         QStringLiteral("Abre o WhatsApp no navegador com o texto do lembrete"));
    btnCorrigir = button(QStringLiteral("Corrigir &anotação..."), "btnCorrigir",
                         QStringLiteral("Corrige a anotação do contato selecionado"));
    btnTexto = button(QStringLiteral("Ver &texto inteiro"), "btnTexto",
                      QStringLiteral("O texto do lembrete ou a anotação, inteiros (Enter)"));
    row->addStretch(1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fechar"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(close);
    v->addLayout(row);
    connect(btnLembrar, &QPushButton::clicked, this, &TfrmLinhaDoTempo::remindNow);
    connect(btnContato, &QPushButton::clicked, this, &TfrmLinhaDoTempo::registerContact);
    connect(btnWhatsApp, &QPushButton::clicked, this, &TfrmLinhaDoTempo::sendWhatsApp);
    connect(btnCorrigir, &QPushButton::clicked, this, &TfrmLinhaDoTempo::correctNote);
    // The view itself decides what the current row's text is, so the dialog only enables or
    // disables this button.
    connect(btnTexto, &QPushButton::clicked, trvLinhaDoTempo, &TLoanTimelineView::openText);
    // Re-checked on every row change. The text button needs an event with text. Correction needs a
    // service and a contact that is neither a mail nor an earlier correction, which is the same
    // test correctNote() repeats before it acts.
    connect(trvLinhaDoTempo, &QTreeWidget::currentItemChanged, this, [this] {
        const int i = trvLinhaDoTempo->currentEvent();
        const auto* ev = i >= 0 ? &trvLinhaDoTempo->events()[size_t(i)] : nullptr;
        btnTexto->setEnabled(ev && !ev->text.isEmpty());
        btnCorrigir->setEnabled(FService && ev && ev->contact &&
                                ev->contact->kind != TContact::Kind::Mail &&
                                ev->contact->kind != TContact::Kind::Correction);
    });
    // The service reports sends for any loan, so results for other IDs are ignored. The refresh
    // that follows re-enables the remind button once the service no longer reports this ID as in
    // flight.
    if (FService)
        connect(FService, &TOverdueService::manualSent, this,
                [this](const QString& aID, bool aOk, const QString& aError) {
                    if (aID != FID) return;
                    say(aOk ? QStringLiteral("Lembrete aceito pelo servidor.")
                            : QStringLiteral("Lembrete não enviado: ") + aError);
                    refresh();
                });
    resize(760, 560);
    // Runs last, after every button exists, because refresh() touches all of them.
    refresh();
    trvLinhaDoTempo->setFocus();
}

// A non-negative result from findByID counts as found, and the loan is then read as the manager's
// current one, so this pointer comes from the lookup that just ran. The result is null once the
// loan is gone from the list.
TEmprestimo* TfrmLinhaDoTempo::loan() const {
    return FLoans.findByID(FID) >= 0 ? FLoans.p_EmprestimoAtu() : nullptr;
}

// When the loan is gone, the tree is emptied and the four action buttons are disabled. The text
// button is left to the row-change handler. CobraCreate runs on the loan before its timeline is
// built.
void TfrmLinhaDoTempo::refresh() {
    TEmprestimo* e = loan();
    if (!e) {
        trvLinhaDoTempo->show({});
        say(QStringLiteral("Este empréstimo não está mais na lista."));
        for (QPushButton* b : {btnLembrar, btnContato, btnWhatsApp, btnCorrigir})
            b->setEnabled(false);
        return;
    }
    setWindowTitle(kTitle + QStringLiteral(": ") + quillo::LoanCaption(*e));
    e->CobraCreate();
    trvLinhaDoTempo->show(quillo::LoanTimeline(*e));
    // The action buttons show only for a loan still out and only when a service was given;
    // otherwise the window only shows.
    const bool open = FService && !e->p_Devolvido();
    btnLembrar->setVisible(open);
    btnContato->setVisible(open);
    btnWhatsApp->setVisible(open);
    btnCorrigir->setVisible(open);
    btnLembrar->setEnabled(!e->p_Emails().isEmpty() && !FService->inFlight(FID));
    btnLembrar->setToolTip(e->p_Emails().isEmpty()
                               ? QStringLiteral("Este empréstimo não tem e-mail para o lembrete")
                               : QStringLiteral("Enviar agora um lembrete por e-mail"));
    // The button stays enabled only if at least one phone, from the loan or the person, converts
    // to a WhatsApp number.
    btnWhatsApp->setEnabled(whatsAppNumber().has_value());
    if (!btnWhatsApp->isEnabled())
        btnWhatsApp->setToolTip(QStringLiteral("Nenhum celular com DDD entre os telefones"));
}

// An empty text clears the label without reporting anything to the activity callback.
void TfrmLinhaDoTempo::say(const QString& aText) {
    lblStatus->setText(aText);
    if (FOnActivity && !aText.isEmpty()) FOnActivity(aText);
}

bool TfrmLinhaDoTempo::confirm(const QString& aQuestion) {
    return FConfirm ? FConfirm(aQuestion) : Questions::AskYesNo(this, kTitle, aQuestion);
}

// The proposed mail is built from the loan and today's date. The asker may edit it, or cancel it
// by returning nothing. If the quota is full and the user agrees, the same mail is sent again with
// the override flag set to true. Only the final result is reported.
void TfrmLinhaDoTempo::remindNow() {
    TEmprestimo* e = loan();
    if (!e || !FService) return;
    const quillo::TManualMail proposed = quillo::ProposedReminder(*e, quillo::Today());
    const auto mail =
        FRemindAsker ? FRemindAsker(proposed) : quillo::AskManualReminder(this, *e, proposed);
    if (!mail) return;
    auto result = FService->SendManual(FID, mail->to, mail->subject, mail->body);
    if (result == TOverdueService::TManual::QuotaFull &&
        confirm(QStringLiteral("A cota de e-mails desta hora ou de hoje já foi usada. "
                               "Enviar assim mesmo?")))
        result = FService->SendManual(FID, mail->to, mail->subject, mail->body, true);
    switch (result) {
        // A queued mail is not yet sent, so the button stays off until manualSent triggers a
        // refresh.
        case TOverdueService::TManual::Queued:
            btnLembrar->setEnabled(false);
            say(QStringLiteral("Enviando lembrete para ") + mail->to.join(QStringLiteral(", ")) +
                QStringLiteral("..."));
            break;
        case TOverdueService::TManual::QuotaFull:
            say(QStringLiteral("Lembrete não enviado: cota de e-mails cheia."));
            break;
        case TOverdueService::TManual::Busy:
            say(QStringLiteral("Um lembrete deste empréstimo já está sendo enviado."));
            break;
        case TOverdueService::TManual::Paused:
            // Keeps PausedText up to its first ':' and lowercases it. QString::section returns the
            // whole text when there is no ':'.
            say(QStringLiteral("Lembrete não enviado: ") +
                TOverdueService::PausedText().section(u':', 0, 0).toLower() +
                QStringLiteral(" (verifique a senha do e-mail)."));
            break;
        // The service no longer knows the loan, and refresh() then shows the "not in the list"
        // state.
        case TOverdueService::TManual::NoLoan:
            refresh();
            break;
    }
}

// The time is always set to now, whatever the asker returned. A promise is applied and the loan
// list saved first. A failed save is reported, but the contact is still recorded. A failed
// CobraSave stops before refresh(), so the tree keeps its old rows.
void TfrmLinhaDoTempo::registerContact() {
    TEmprestimo* e = loan();
    if (!e) return;
    auto contact = FContactAsker ? FContactAsker()
                                 : quillo::AskContact(this, *e, quillo::Today(), FPersonPhones);
    if (!contact) return;
    contact->when = quillo::Now();
    if (contact->promised) {
        quillo::PromiseReturn(*e, *contact->promised, quillo::Today(), FCalendar);
        if (!FLoans.save()) say(QStringLiteral("A promessa não pôde ser gravada. Veja o log."));
    }
    quillo::RecordContact(*e, *contact);
    if (!e->CobraSave()) {
        say(QStringLiteral("O contato não pôde ser gravado. Veja o log."));
        return;
    }
    say(QStringLiteral("Contato registrado (%1): %2")
            .arg(quillo::ContactKindText(contact->kind), quillo::LoanCaption(*e)));
    refresh();
}

// Loan phones come before the person's phones, and the first phone that WhatsAppNumber accepts
// wins.
std::optional<QString> TfrmLinhaDoTempo::whatsAppNumber() const {
    const TEmprestimo* e = loan();
    if (!e) return std::nullopt;
    for (const QString& phone : e->p_fones() + FPersonPhones)
        if (auto n = quillo::WhatsAppNumber(phone)) return n;
    return std::nullopt;
}

void TfrmLinhaDoTempo::sendWhatsApp() {
    TEmprestimo* e = loan();
    const auto number = whatsAppNumber();
    if (!e || !number) return;
    // The text is built once and used both for the URL and for the recorded contact, so the record
    // matches what the browser received.
    const QStringList text = quillo::ReminderToSend(*e, quillo::Today());
    // No shell between: the number and text go to the browser as one argument.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"),
                                 {quillo::WhatsAppUrl(*number, text)})) {
        say(QStringLiteral("Não foi possível abrir o navegador (xdg-open)."));
        quillo::ExceptionHandler().set_iLogString(
            QStringLiteral("WhatsApp: xdg-open não pôde ser executado"));
        return;
    }
    // Recorded only after xdg-open started. It records that the reminder was opened in the
    // browser, not that the message was sent.
    TContact c;
    c.when = quillo::Now();
    c.kind = TContact::Kind::WhatsApp;
    c.origin = TContact::Origin::Manual;
    c.phone = *number;
    c.text = text;
    quillo::RecordContact(*e, c);
    if (!e->CobraSave()) {
        say(QStringLiteral("O contato não pôde ser gravado. Veja o log."));
        return;
    }
    // The number is shown with a leading '+'.
    say(QStringLiteral("Lembrete aberto no WhatsApp para +") + *number);
    refresh();
}

void TfrmLinhaDoTempo::correctNote() {
    TEmprestimo* e = loan();
    const int i = trvLinhaDoTempo->currentEvent();
    if (!e || i < 0) return;
    // A copy, so it stays valid even if a refresh replaces the view's events while the note dialog
    // is open.
    const quillo::TTimelineEvent ev = trvLinhaDoTempo->events()[size_t(i)];
    if (!ev.contact || ev.contact->kind == TContact::Kind::Mail ||
        ev.contact->kind == TContact::Kind::Correction)
        return;
    const std::optional<QStringList> note =
        FNoteAsker ? FNoteAsker(ev.text) : quillo::AskNote(this, ev.text);
    // A cancelled or unchanged note records nothing.
    if (!note || *note == ev.text) return;
    // The original contact stays as it was. The fix is a new Correction contact whose corrects
    // field holds the original's timestamp, and that timestamp is how it points back to the
    // contact it fixes.
    TContact fix;
    fix.when = quillo::Now();
    fix.kind = TContact::Kind::Correction;
    fix.origin = TContact::Origin::Manual;
    fix.corrects = ev.contact->when;
    fix.text = *note;
    quillo::RecordContact(*e, fix);
    if (!e->CobraSave()) {
        say(QStringLiteral("A correção não pôde ser gravada. Veja o log."));
        return;
    }
    say(QStringLiteral("Anotação corrigida."));
    refresh();
}
