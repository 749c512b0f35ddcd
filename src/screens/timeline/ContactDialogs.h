// The windows of collecting a loan at any moment: "Lembrar agora" (the reminder's text,
// editable, to the addresses ticked, with a preview of the mail) and "Registrar contato" (a
// call, a message or a talk, its note and a promise to return).
#pragma once

#include "LoanContacts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class TEmprestimo;

namespace quillo {

struct TManualMail {
    QStringList to;  // the addresses ticked
    QString subject;
    QStringList body;
};
// What "Lembrar agora" proposes for the loan today: every address, the subject of its next
// reminder, its text with the placeholders filled and the footer.
TManualMail ProposedReminder(const TEmprestimo& aLoan, const QDate& aToday);
// The window; nullopt when cancelled.
std::optional<TManualMail> AskManualReminder(QWidget* aParent, const TEmprestimo& aLoan,
                                             const TManualMail& aProposed);
// The mail as it will go, for the preview.
QString MailPreview(const QString& aFrom, const TManualMail& aMail);

// "Registrar contato": the contact (its moment is the caller's); nullopt when cancelled. The
// phones offered are the loan's, then aMorePhones (the person's).
std::optional<TContact> AskContact(QWidget* aParent, const TEmprestimo& aLoan, const QDate& aToday,
                                   const QStringList& aMorePhones = {});
// "Corrigir anotação": the corrected note; nullopt when cancelled.
std::optional<QStringList> AskNote(QWidget* aParent, const QStringList& aNote);

}  // namespace quillo
