/*
 * Builds the subjects, bodies and Message-IDs of reminder mails from a loan's collection log. The
 * log's entries whose mail was sent give the next reminder's number and the first and latest
 * mailed dates. Message-IDs join a kind, a 20-character SHA-1 hex prefix of the loan identifier,
 * the date and a domain taken from the sender. One pattern recognises those identifiers again and
 * recovers the loan digest from them. Digests gather several reminders under numbered headings.
 */
#include "ReminderMail.h"

#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailHeaders.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace quillo {

namespace {
// The earliest (or the latest) collection date of the loan's log whose mail was sent.
std::optional<QDate> MailedDay(const TEmprestimo& aLoan, bool aLatest) {
    std::optional<QDate> found;
    const TCobrancaManager* log = aLoan.p_CobrancaManager();
    if (!log) return found;
    for (const auto& entry : log->cobrancas()) {
        if (!entry->p_EmailEnviado()) continue;
        const auto d = TextToDate(entry->p_Data());
        // Entries whose date does not parse are skipped, and a tie keeps the entry found first.
        // Example: mailed entries on the 3rd and the 10th give the 3rd as the first and the 10th
        // as the latest.
        if (d && (!found || (aLatest ? *d > *found : *d < *found))) found = d;
    }
    return found;
}
}  // namespace

std::optional<QDate> FirstMailed(const TEmprestimo& aLoan) {
    return MailedDay(aLoan, false);
}

std::optional<QDate> LastMailed(const TEmprestimo& aLoan) {
    return MailedDay(aLoan, true);
}

int ReminderStage(const TEmprestimo& aLoan) {
    int sent = 0;
    if (const TCobrancaManager* log = aLoan.p_CobrancaManager())
        for (const auto& entry : log->cobrancas())
            if (entry->p_EmailEnviado()) ++sent;
    // Only mailed entries count, so a day logged by phone alone does not raise the number.
    // Example: two mailed entries give stage 3.
    return sent + 1;
}

QString ReminderSubject(int aStage) {
    const QString subject = QStringLiteral("Cobrança de emprestimo");
    // Stage 1, and any value below it, gets the plain subject. Example: stage 3 appends " (3º
    // lembrete)".
    if (aStage < 2) return subject;
    return subject + QStringLiteral(" (%1º lembrete)").arg(aStage);
}

QString CourtesySubject() {
    return QStringLiteral("Lembrete de devolução");
}

QString ReminderMessageId(const QString& aLoanID, const QDate& aDate, const QString& aKind,
                          const QString& aFrom) {
    // The identifier may hold spaces, tabs and accents: a digest of it is a safe left side.
    return QStringLiteral("%1.%2.%3@%4")
        .arg(aKind, LoanIdDigest(aLoanID), aDate.toString(QStringLiteral("yyyyMMdd")),
             QString::fromLatin1(MessageIdDomain(aFrom)));
}

QString LoanIdDigest(const QString& aLoanID) {
    // Twenty lowercase hex characters are the first ten bytes of the hash, matching the
    // [0-9a-f]{20} group of ReminderIdPattern; changing the length here stops IsReminderMessageId
    // from recognising new identifiers.
    return QString::fromLatin1(
        QCryptographicHash::hash(aLoanID.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

namespace {
const QRegularExpression& ReminderIdPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(cobranca|lembrete|resumo|manual\\d{6})\\.([0-9a-f]{20})\\.\\d{8}@[^@\\s]+$"));
    return pattern;
}
}  // namespace

bool IsReminderMessageId(const QString& aMessageId) {
    // Trimming lets a header value with surrounding whitespace still match the anchored pattern;
    // angle brackets around it would still fail.
    return ReminderIdPattern().match(aMessageId.trimmed()).hasMatch();
}

std::optional<QString> ReminderIdLoanDigest(const QString& aMessageId) {
    const auto m = ReminderIdPattern().match(aMessageId.trimmed());
    // A digest mail's identifier hashes several sorted loan IDs joined together, so its digest
    // names no single loan.
    if (!m.hasMatch() || m.captured(1) == QLatin1String("resumo")) return std::nullopt;
    return m.captured(2);
}

std::optional<QString> FirstReminderId(const TEmprestimo& aLoan, const QString& aFrom) {
    // The one actually sent: a first reminder that went inside a digest carried the digest's.
    if (const auto sent = FirstReminderSentId(aLoan)) return sent;
    // When no sent identifier is kept, the identifier is rebuilt with kind "cobranca" from the
    // earliest mailed date.
    const auto first = FirstMailed(aLoan);
    if (!first) return std::nullopt;
    return ReminderMessageId(aLoan.p_ID(), *first, QStringLiteral("cobranca"), aFrom);
}

QString DigestSubject(int aCount, bool aAnyCollection) {
    return (aAnyCollection ? QStringLiteral("Cobrança de emprestimos (%1 itens)")
                           : QStringLiteral("Lembrete de devolução (%1 itens)"))
        .arg(aCount);
}

QStringList DigestBody(const QList<TDigestItem>& aItems) {
    QStringList body;
    body << QStringLiteral("Esta mensagem reúne %1 lembretes.").arg(aItems.size()) << QString();
    for (qsizetype i = 0; i < aItems.size(); ++i) {
        const QString heading = QStringLiteral("%1. %2").arg(i + 1).arg(aItems[i].thing);
        body << heading << QString(heading.size(), u'-') << aItems[i].text;
        // The blank line goes only between items, never after the last.
        if (i + 1 < aItems.size()) body << QString();  // the footer opens with its own
    }
    return body;
}

}  // namespace quillo
