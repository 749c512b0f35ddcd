/*
 * Builds the modal windows for collecting a loan by hand, plus the mail they start from.
 * ProposedReminder fills a TManualMail from the loan. AskManualReminder lets the user edit it
 * while MailPreview keeps a live preview in step, and AskContact and AskNote gather a contact or a
 * corrected note. Each window is a QDialog on the stack whose widgets belong to it through its
 * layout. Each is run with exec(), and its result is read from the widgets only after Accepted;
 * any other outcome gives nullopt.
 */
#include "ContactDialogs.h"

#include "LoanExtras.h"
#include "Loans.h"
#include "MailSettings.h"
#include "ReminderMail.h"
#include "ReminderText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

// Addresses are all of the loan's, the subject follows the loan's reminder stage, and the body is
// today's reminder text with the footer lines appended after it.
TManualMail ProposedReminder(const TEmprestimo& aLoan, const QDate& aToday) {
    TManualMail m;
    m.to = aLoan.p_Emails();
    m.subject = ReminderSubject(ReminderStage(aLoan));
    m.body = ReminderToSend(aLoan, aToday) + CollectionMailFooter();
    return m;
}

// The result is the header lines, one empty line, then the body lines, joined by newlines; two
// addresses "a@x" and "b@y" give "Para: a@x, b@y", and no addresses give "Para: " alone.
QString MailPreview(const QString& aFrom, const TManualMail& aMail) {
    QStringList lines{QStringLiteral("De: ") + aFrom,
                      QStringLiteral("Para: ") + aMail.to.join(QStringLiteral(", ")),
                      QStringLiteral("Assunto: ") + aMail.subject, QString()};
    lines << aMail.body;
    return lines.join(u'\n');
}

std::optional<TManualMail> AskManualReminder(QWidget* aParent, const TEmprestimo& aLoan,
                                             const TManualMail& aProposed) {
    // The dialog lives until the function returns, so current() can still read its widgets after
    // exec() ends; they are destroyed with it afterwards.
    QDialog d(aParent);
    d.setObjectName(QStringLiteral("frmLembrarAgora"));
    d.setWindowTitle(QStringLiteral("Lembrar agora: ") + LoanCaption(aLoan));
    auto* v = new QVBoxLayout(&d);
    auto* to = new QListWidget;
    to->setObjectName(QStringLiteral("lstPara"));
    to->setAccessibleName(QStringLiteral("Para"));
    to->setMaximumHeight(90);
    // Only the loan's own addresses are listed, each ticked when the proposal contains it; an
    // address in aProposed.to that the loan lacks cannot be chosen or sent.
    for (const QString& a : aLoan.p_Emails()) {
        auto* item = new QListWidgetItem(a, to);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(aProposed.to.contains(a) ? Qt::Checked : Qt::Unchecked);
    }
    auto* lblTo = new QLabel(QStringLiteral("&Para:"));
    lblTo->setBuddy(to);
    v->addWidget(lblTo);
    v->addWidget(to);
    auto* subject = new QLineEdit(aProposed.subject);
    subject->setObjectName(QStringLiteral("edtAssunto"));
    subject->setAccessibleName(QStringLiteral("Assunto"));
    auto* lblSubject = new QLabel(QStringLiteral("&Assunto:"));
    lblSubject->setBuddy(subject);
    v->addWidget(lblSubject);
    v->addWidget(subject);
    // The body lines are joined here and split again on the same character in current(), so
    // unedited lines come back as they were.
    auto* text = new QPlainTextEdit(aProposed.body.join(u'\n'));
    text->setObjectName(QStringLiteral("mmoTexto"));
    text->setAccessibleName(QStringLiteral("Texto do lembrete"));
    text->setTabChangesFocus(true);
    auto* lblText = new QLabel(QStringLiteral("&Texto:"));
    lblText->setBuddy(text);
    v->addWidget(lblText);
    v->addWidget(text, 2);
    auto* preview = new QPlainTextEdit;
    preview->setObjectName(QStringLiteral("mmoPrevia"));
    preview->setAccessibleName(QStringLiteral("Prévia da mensagem"));
    preview->setReadOnly(true);
    preview->setTabChangesFocus(true);
    auto* lblPreview = new QLabel(QStringLiteral("P&révia da mensagem como será enviada:"));
    lblPreview->setBuddy(preview);
    v->addWidget(lblPreview);
    v->addWidget(preview, 2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* send = box->button(QDialogButtonBox::Ok);
    send->setText(QStringLiteral("&Enviar"));
    send->setObjectName(QStringLiteral("btnEnviar"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    v->addWidget(box);
    // Captures the widget pointers by value and rebuilds the mail from the window: ticked
    // addresses in list order, the subject trimmed, and the text split into lines without
    // trimming.
    auto current = [=] {
        TManualMail m;
        for (int i = 0; i < to->count(); ++i)
            if (to->item(i)->checkState() == Qt::Checked) m.to << to->item(i)->text();
        m.subject = subject->text().trimmed();
        m.body = text->toPlainText().split(u'\n');
        return m;
    };
    const QString from = aLoan.p_MyMail();
    // Run on every edit so the preview always shows what would be sent; Enviar stays disabled
    // unless at least one address is ticked and both subject and text hold something other than
    // blanks.
    auto refresh = [=] {
        const TManualMail m = current();
        preview->setPlainText(MailPreview(from, m));
        send->setEnabled(!m.to.isEmpty() && !m.subject.isEmpty() &&
                         !text->toPlainText().trimmed().isEmpty());
    };
    QObject::connect(to, &QListWidget::itemChanged, &d, refresh);
    QObject::connect(subject, &QLineEdit::textChanged, &d, refresh);
    QObject::connect(text, &QPlainTextEdit::textChanged, &d, refresh);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // The first call makes the preview and the button state match the proposal before any edit
    // fires a signal.
    refresh();
    text->setFocus();
    d.resize(620, 600);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The mail is read once more after acceptance; leading or trailing empty lines of the text
    // stay in the body.
    return current();
}

std::optional<TContact> AskContact(QWidget* aParent, const TEmprestimo& aLoan, const QDate& aToday,
                                   const QStringList& aMorePhones) {
    QDialog d(aParent);
    d.setObjectName(QStringLiteral("frmRegistrarContato"));
    d.setWindowTitle(QStringLiteral("Registrar contato: ") + LoanCaption(aLoan));
    auto* f = new QFormLayout(&d);
    auto* kind = new QComboBox;
    kind->setObjectName(QStringLiteral("cbxTipo"));
    kind->setAccessibleName(QStringLiteral("Tipo de contato"));
    // Only these four kinds are offered, in this order; each item carries the kind's int value,
    // which is cast back to TContact::Kind when read.
    for (const TContact::Kind k : {TContact::Kind::Call, TContact::Kind::WhatsApp,
                                   TContact::Kind::Message, TContact::Kind::InPerson})
        kind->addItem(ContactKindText(k), int(k));
    f->addRow(QStringLiteral("&Tipo:"), kind);
    auto* phone = new QComboBox;
    phone->setObjectName(QStringLiteral("cbxFone"));
    phone->setAccessibleName(QStringLiteral("Telefone"));
    phone->setEditable(true);
    phone->lineEdit()->setAccessibleName(QStringLiteral("Telefone"));
    // The loan's phones come first; a phone from aMorePhones is skipped when the loan already has
    // it. The combo is editable, so a typed number also counts.
    phone->addItems(aLoan.p_fones());
    for (const QString& p : aMorePhones)
        if (!aLoan.p_fones().contains(p)) phone->addItem(p);
    f->addRow(QStringLiteral("Tele&fone:"), phone);
    auto* note = new QPlainTextEdit;
    note->setObjectName(QStringLiteral("mmoNota"));
    note->setAccessibleName(QStringLiteral("Anotação"));
    note->setTabChangesFocus(true);
    f->addRow(QStringLiteral("&Anotação:"), note);
    auto* promised = new QCheckBox(QStringLiteral("&Prometeu devolver em:"));
    promised->setObjectName(QStringLiteral("chkPrometeu"));
    // The suggested date is today plus the loan's interval, but at least one day: an interval of 0
    // or less gives tomorrow, 7 gives a week ahead. The date cannot be set before today and stays
    // disabled until the box is ticked.
    auto* date = new QDateEdit(aToday.addDays(std::max(1, aLoan.p_CobraECInterval())));
    date->setObjectName(QStringLiteral("dtpPrometeu"));
    date->setAccessibleName(QStringLiteral("Data prometida"));
    date->setCalendarPopup(true);
    date->setMinimumDate(aToday);
    date->setEnabled(false);
    QObject::connect(promised, &QCheckBox::toggled, date, &QWidget::setEnabled);
    f->addRow(promised, date);
    // Only index changes disable the phone; the first kind offered is Call, which needs the phone,
    // so the initial enabled state already matches.
    QObject::connect(kind, &QComboBox::currentIndexChanged, &d, [=] {
        phone->setEnabled(TContact::Kind(kind->currentData().toInt()) != TContact::Kind::InPerson);
    });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Registrar"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    f->addRow(box);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    TContact c;
    c.kind = TContact::Kind(kind->currentData().toInt());
    // The contact's moment is not set here; the caller supplies it.
    c.origin = TContact::Origin::Manual;
    // An in-person contact gets no phone even if one is shown; otherwise the text is trimmed and
    // may be empty.
    if (c.kind != TContact::Kind::InPerson) c.phone = phone->currentText().trimmed();
    const QString text = note->toPlainText();
    // A blank note leaves the contact's text untouched; otherwise every line is kept, untrimmed.
    if (!text.trimmed().isEmpty()) c.text = text.split(u'\n');
    // The promise date is taken only when the box is ticked.
    if (promised->isChecked()) c.promised = date->date();
    return c;
}

std::optional<QStringList> AskNote(QWidget* aParent, const QStringList& aNote) {
    QDialog d(aParent);
    d.setObjectName(QStringLiteral("frmCorrigirAnotacao"));
    d.setWindowTitle(QStringLiteral("Corrigir anotação"));
    auto* v = new QVBoxLayout(&d);
    auto* note = new QPlainTextEdit(aNote.join(u'\n'));
    note->setObjectName(QStringLiteral("mmoNota"));
    note->setAccessibleName(QStringLiteral("Anotação"));
    note->setTabChangesFocus(true);
    auto* label = new QLabel(QStringLiteral("&Anotação:"));
    label->setBuddy(note);
    v->addWidget(label);
    v->addWidget(note);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Corrigir"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(box);
    note->setFocus();
    d.resize(460, 260);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // An emptied editor still yields a list holding one empty line, not an empty list.
    return note->toPlainText().split(u'\n');
}

}  // namespace quillo
