// The reminder mails of the overdue pass: the subject with the reminder's number, thread headers
// made from the loan's identifier and dates, and the digest of several reminders to one person.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TEmprestimo;

namespace quillo {

// The number of the loan's next reminder: the reminders already mailed, plus one.
int ReminderStage(const TEmprestimo& aLoan);
// The first and the latest collection dates whose reminder was mailed, from the loan's log.
std::optional<QDate> FirstMailed(const TEmprestimo& aLoan);
std::optional<QDate> LastMailed(const TEmprestimo& aLoan);
// "Cobrança de emprestimo"; from the second one on "Cobrança de emprestimo (2º lembrete)".
QString ReminderSubject(int aStage);
// The subject of the reminder sent before the due date.
QString CourtesySubject();

// The Message-ID (without angle brackets) of a loan's reminder for aDate, the same whenever
// it is made: from the loan's identifier, the date and aKind ("cobranca", "lembrete"), in the
// domain of the sender aFrom.
QString ReminderMessageId(const QString& aLoanID, const QDate& aDate, const QString& aKind,
                          const QString& aFrom);
// Whether a Message-ID is one ReminderMessageId makes (a reminder, a collection, a digest, or a
// reminder the user sent now).
bool IsReminderMessageId(const QString& aMessageId);
// The digest of the loan identifier a reminder's Message-ID carries; none for a digest's
// (it names several loans) and for any other identifier.
std::optional<QString> ReminderIdLoanDigest(const QString& aMessageId);
// That digest for a loan identifier.
QString LoanIdDigest(const QString& aLoanID);
// The Message-ID of the first reminder mailed for the loan; none before one was mailed.
std::optional<QString> FirstReminderId(const TEmprestimo& aLoan, const QString& aFrom);

// One loan's reminder inside a digest: the thing it is about and its text.
struct TDigestItem {
    QString thing;
    QStringList text;
};
// "Cobrança de emprestimos (3 itens)", or "Lembrete de devolução (2 itens)" when every item
// is a reminder before the due date.
QString DigestSubject(int aCount, bool aAnyCollection);
// Each item's text under a heading with the thing, in order; the footer is added after.
QStringList DigestBody(const QList<TDigestItem>& aItems);

}  // namespace quillo
