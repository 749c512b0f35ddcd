/*
 * Reads reminder-related mail from an IMAP account and records it on loans. FetchInbox opens a
 * session and reads INBOX, plus the junk mailbox when the server names one other than INBOX. For
 * each mailbox it collects the parsed messages whose headers mark them as candidates, together
 * with the next per-mailbox state. TInboxStateFile keeps that state for one account between runs.
 * ApplyInbox maps each message to loans through TLoanIndex, records it once per loan as a contact
 * and saves the collection log, then updates address marks for replies and bounces.
 */
#include "InboxReader.h"

#include "AddressMarks.h"
#include "LoanContacts.h"
#include "Loans.h"
#include "ReminderMail.h"
#include "TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>

#include <map>
#include <set>

namespace quillo {

namespace {
// Host and user are trimmed and lowercased, so spacing or case does not matter. A different host,
// port or user makes read() discard the saved state.
QString AccountKey(const TImapAccount& a) {
    return a.host.trimmed().toLower() + u':' + QString::number(a.port) + u'|' +
           a.user.trimmed().toLower();
}

bool Ours(const QString& aId) {
    return IsReminderMessageId(aId);
}

// One mailbox: the new messages since the state, or the last days again when the state is
// missing or for another UIDVALIDITY.
bool ReadMailbox(TImapSession& aSession, const QString& aName, const TInboxState& aFrom,
                 const QDate& aToday, TInboxFetch& aOut) {
    // Any session failure returns false and this mailbox's state is not stored. A missing state or
    // a changed UIDVALIDITY rereads by date over the last kInboxRereadDays days; otherwise only
    // UIDs after the last one seen are fetched.
    const auto box = aSession.examine(aName);
    if (!box) return false;
    const auto known = aFrom.find(aName);
    std::optional<QList<quint32>> uids;
    if (known == aFrom.end() || known->validity != box->uidValidity) {
        if (known != aFrom.end())
            aOut.notes << QStringLiteral("Caixa %1: UIDVALIDITY mudou, relendo %2 dias")
                              .arg(aName)
                              .arg(kInboxRereadDays);
        uids = aSession.uidsSince(aToday.addDays(-kInboxRereadDays));
    } else {
        uids = aSession.uidsFrom(known->last + 1);
    }
    if (!uids) return false;
    TInboxMailboxState next;
    next.validity = box->uidValidity;
    // The old last UID is kept only while UIDVALIDITY is unchanged, then raised to uidNext - 1 so
    // the state advances even with nothing new. For example, last 40 and uidNext 45 with no UIDs
    // returned stores 44.
    next.last = known != aFrom.end() && known->validity == box->uidValidity ? known->last : 0;
    if (box->uidNext > 0) next.last = qMax(next.last, box->uidNext - 1);
    if (uids->isEmpty()) {
        aOut.state.insert(aName, next);
        return true;
    }
    const auto heads = aSession.headers(*uids);
    if (!heads) return false;
    for (const TImapHeaders& h : *heads) {
        // The last UID rises past every header, candidate or not, so none is fetched again. An
        // unreadable candidate is noted and skipped, but the state still moves past it. A failed
        // download aborts the whole mailbox.
        next.last = qMax(next.last, h.uid);
        if (!InboxCandidate(h.headers, Ours)) continue;
        const auto raw = aSession.message(h.uid, kInboxMaxMessageBytes);
        if (!raw) return false;
        QString why;
        const auto message = ReadInboxMessage(*raw, &why);
        if (!message) {
            aOut.notes << QStringLiteral("Caixa %1: mensagem %2 ignorada: %3")
                              .arg(aName)
                              .arg(h.uid)
                              .arg(why);
            continue;
        }
        aOut.found << TInboxFound{aName, h.uid, *message};
    }
    aOut.state.insert(aName, next);
    return true;
}

// Which open loans a message identifier names: a reminder's carries its loan's digest; a
// digest's is found in the logs of the loans that recorded it.
class TLoanIndex {
  public:
    explicit TLoanIndex(TEmprestimoManager& aLoans) : FLoans(aLoans) {}

    // Ids that are not reminder ids give nothing. An id that carries a loan digest is looked up in
    // a map from the digest of each non-deleted loan's ID, built on first use. Any other reminder
    // id is looked up among the message ids of the mail contacts of non-deleted loans that have a
    // log, scanned once. One id may name several loans, and duplicates are removed.
    QStringList loansOf(const QString& aId) {
        if (!IsReminderMessageId(aId)) return {};
        if (const auto digest = ReminderIdLoanDigest(aId)) {
            if (FByDigest.empty())
                for (const auto& loan : FLoans.p_Emprestimos())
                    if (!loan->p_Deleted()) FByDigest[LoanIdDigest(loan->p_ID())] = loan->p_ID();
            const auto it = FByDigest.find(*digest);
            return it == FByDigest.end() ? QStringList() : QStringList{it->second};
        }
        if (!FDigestsRead) {
            FDigestsRead = true;
            for (const auto& loan : FLoans.p_Emprestimos()) {
                if (loan->p_Deleted() || !loan->p_CobrancaManager()) continue;
                for (const TContact& c : ContactsOf(*loan))
                    if (c.kind == TContact::Kind::Mail && !c.messageId.isEmpty())
                        FByMessage[c.messageId] << loan->p_ID();
            }
        }
        const auto it = FByMessage.find(aId);
        if (it == FByMessage.end()) return {};
        QStringList ids = it->second;
        ids.removeDuplicates();
        return ids;
    }

  private:
    TEmprestimoManager& FLoans;
    std::map<QString, QString> FByDigest;
    std::map<QString, QStringList> FByMessage;
    bool FDigestsRead = false;
};
}  // namespace

TInboxStateFile::TInboxStateFile(const QString& aSettingsFolder)
    : FFileName(QDir(aSettingsFolder).filePath(QStringLiteral("Caixa.estado"))) {}

TInboxState TInboxStateFile::read(const TImapAccount& aAccount) const {
    TInboxState state;
    // If the path is not a regular file, or it belongs to another account, an empty state is
    // returned, which makes every mailbox reread its last days. Entries with an empty name or a
    // zero validity are dropped.
    if (!NotARegularFile(FFileName).isEmpty()) return state;  // read the last days again
    QSettings ini(FFileName, QSettings::IniFormat);
    if (ini.value(QStringLiteral("Conta/Chave")).toString() != AccountKey(aAccount)) return state;
    const int n = ini.beginReadArray(QStringLiteral("Caixas"));
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        TInboxMailboxState s;
        s.validity = ini.value(QStringLiteral("Validade")).toUInt();
        s.last = ini.value(QStringLiteral("Ultimo")).toUInt();
        const QString name = ini.value(QStringLiteral("Nome")).toString();
        if (!name.isEmpty() && s.validity > 0) state.insert(name, s);
    }
    ini.endArray();
    return state;
}

bool TInboxStateFile::write(const TImapAccount& aAccount, const TInboxState& aState) const {
    QSettings ini(FFileName, QSettings::IniFormat);
    // The whole file is cleared and rewritten. Success means QSettings reports no error after
    // sync.
    ini.clear();
    ini.setValue(QStringLiteral("Conta/Chave"), AccountKey(aAccount));
    ini.beginWriteArray(QStringLiteral("Caixas"), int(aState.size()));
    int i = 0;
    for (auto it = aState.begin(); it != aState.end(); ++it, ++i) {
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Nome"), it.key());
        ini.setValue(QStringLiteral("Validade"), it->validity);
        ini.setValue(QStringLiteral("Ultimo"), it->last);
    }
    ini.endArray();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

TInboxFetch FetchInbox(const TImapAccount& aAccount, const TInboxState& aFrom, const QDate& aToday,
                       const std::atomic<bool>* aCancel) {
    TInboxFetch out;
    TImapSession session;
    // Copies the session's failure and error into the result and clears ok. Messages and notes
    // gathered before the failure stay in the result.
    const auto fail = [&] {
        out.ok = false;
        out.failure = session.failure();
        out.error = session.error();
        return out;
    };
    if (!session.open(aAccount, aCancel)) return fail();
    QStringList boxes{QStringLiteral("INBOX")};
    // When no junk mailbox is found and the session reports a failure, the whole fetch fails. If
    // there is none but no failure, only INBOX is read.
    if (const auto junk = session.junkMailbox();
        junk && junk->compare(QLatin1String("INBOX"), Qt::CaseInsensitive) != 0)
        boxes << *junk;
    else if (session.failure() != TImapSession::Failure::None)
        return fail();
    for (const QString& box : boxes)
        if (!ReadMailbox(session, box, aFrom, aToday, out)) return fail();
    session.close();
    out.ok = true;
    return out;
}

// Without a Message-ID, the key is "sem-id." followed by 24 hex digits of a SHA-1 over the sender,
// the ISO date, the subject and the first text line. A message fetched again gets the same key,
// which the duplicate check in ApplyInbox relies on.
QString InboxMessageKey(const TInboxMessage& aMessage) {
    if (!aMessage.messageId.isEmpty()) return aMessage.messageId;
    const QString seed = aMessage.fromAddress + u'|' + aMessage.date.toString(Qt::ISODate) + u'|' +
                         aMessage.subject + u'|' + aMessage.text.value(0);
    return QStringLiteral("sem-id.") +
           QString::fromLatin1(
               QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

TInboxOutcome ApplyInbox(const QList<TInboxFound>& aFound, TEmprestimoManager& aLoans,
                         TAddressMarks& aMarks, const QDateTime& aNow) {
    TInboxOutcome out;
    TLoanIndex index(aLoans);
    for (const TInboxFound& f : aFound) {
        const TInboxMessage& m = f.message;
        const bool bounce = m.kind == TInboxMessage::Kind::Bounce;
        QStringList loans;
        // Bounces are matched by the ids of the mail that bounced, other messages by the ids they
        // refer to. A message that matches no loan is only counted.
        for (const QString& id : bounce ? m.originalIds : m.refersTo) loans += index.loansOf(id);
        loans.removeDuplicates();
        if (loans.isEmpty()) {
            ++out.unmatched;
            continue;
        }
        TContact c;
        // A missing or future date is replaced by aNow.
        c.when = m.date.isValid() && m.date <= aNow ? m.date : aNow;
        c.kind = bounce ? (m.hard ? TContact::Kind::HardBounce : TContact::Kind::SoftBounce)
                 : m.kind == TInboxMessage::Kind::AutoReply ? TContact::Kind::AutoReply
                                                            : TContact::Kind::Reply;
        c.to = bounce ? m.recipient : m.fromAddress;
        c.subject = m.subject;
        c.messageId = InboxMessageKey(m);
        c.text = m.text;
        if (bounce) c.why = (m.status + u' ' + m.diagnostic).trimmed();
        for (const QString& id : loans) {
            // A loan no longer in the register is skipped. findByID makes the loan current, which
            // is why p_EmprestimoAtu is read next. The same kind with the same message key is
            // recorded only once per loan.
            if (aLoans.findByID(id) < 0) continue;
            TEmprestimo& loan = *aLoans.p_EmprestimoAtu();
            const std::vector<TContact> known = ContactsOf(loan);
            if (std::any_of(known.begin(), known.end(), [&](const TContact& k) {
                    return k.kind == c.kind && k.messageId == c.messageId;
                }))
                continue;
            RecordContact(loan, c);
            // If the save fails, the contact stays recorded in memory, but no counter or address
            // mark is updated for this loan.
            if (!loan.CobraSave()) {
                out.saveFailed = true;
                out.notes << QStringLiteral("Cobrança de %1: resposta não gravada").arg(id);
                continue;
            }
            // Counts are taken per loan, so a message that matches two loans counts twice. A reply
            // marks its sender as answered, and a bounce is reported for its recipient as hard or
            // soft.
            switch (c.kind) {
                case TContact::Kind::Reply:
                    ++out.replies;
                    out.replyLoans << id;
                    out.notes << QStringLiteral("Resposta de %1 ao lembrete de %2").arg(c.to, id);
                    if (!c.to.isEmpty()) aMarks.answered(c.to);
                    break;
                case TContact::Kind::AutoReply:
                    ++out.autoReplies;
                    out.notes << QStringLiteral("Resposta automática de %1 ao lembrete de %2")
                                     .arg(c.to, id);
                    break;
                default:
                    ++out.bounces;
                    out.bounced << TInboxOutcome::Bounce{id, c.to, c.why};
                    out.notes << QStringLiteral("Lembrete de %1 devolvido para %2: %3")
                                     .arg(id, c.to, c.why);
                    if (!c.to.isEmpty() &&
                        !aMarks.report(c.to, c.kind == TContact::Kind::HardBounce, c.messageId,
                                       c.when, m.status, m.diagnostic, id)) {
                        out.saveFailed = true;
                        out.notes << QStringLiteral("Endereço %1: devolução não gravada").arg(c.to);
                    }
                    break;
            }
        }
    }
    // A loan with several replies appears once.
    out.replyLoans.removeDuplicates();
    return out;
}

}  // namespace quillo
