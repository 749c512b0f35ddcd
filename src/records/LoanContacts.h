// Every contact made to collect a loan, as it happened: each reminder mail with its text as it
// went and the server's answer, each call, message or talk with its note and promise, and the
// later corrections of a note. They are kept in the loan's collection log, beside the entry of
// their day, under a key the Windows program does not read.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TEmprestimo;
class TCobranca;

namespace quillo {

struct TContact {
    // The last four come from the inbox: a reply of the borrower, an automatic answer (out of
    // office), and a delivery report that the address failed for good or for now.
    enum class Kind {
        Mail,
        Call,
        WhatsApp,
        Message,
        InPerson,
        Correction,
        Reply,
        AutoReply,
        HardBounce,
        SoftBounce
    };
    // Who sent a mail: the automatic collection, the courtesy reminder before the due date,
    // or the user ("Lembrar agora").
    enum class Origin { Automatic, Courtesy, Manual };

    QDateTime when;
    Kind kind = Kind::Mail;
    Origin origin = Origin::Automatic;
    int number = 0;  // the reminder's number (mails of the collection)
    bool accepted = true;
    QString why;  // the server's refusal, for a mail it did not take
    // For what the inbox brings: to is the sender (or the failed address of a report),
    // messageId the incoming message's own, why a report's status and words.
    QString to, subject, messageId;
    QStringList text;  // the mail's body as it went, or the note of a contact
    QString phone;
    std::optional<QDate> promised;
    QDateTime corrects;  // a correction: the contact whose note it replaces

    // One line for the log's document; Parse gives none for a line it cannot read.
    QString Line() const;
    static std::optional<TContact> Parse(const QString& aLine);
};

// "Ligação", "WhatsApp", "Mensagem", "Pessoalmente" (as the user picks a kind).
QString ContactKindText(TContact::Kind aKind);

// Adds the contact to the log entry of its day (creating the log and the entry as needed;
// nothing is saved). A call, message or talk also marks the day as collected by phone, as the
// Windows program records a call; a mail the server accepted marks it as mailed unless it was
// the courtesy reminder, which is no collection.
void RecordContact(TEmprestimo& aLoan, const TContact& aContact);
// What the inbox brought.
inline bool FromInbox(TContact::Kind aKind) {
    return aKind == TContact::Kind::Reply || aKind == TContact::Kind::AutoReply ||
           aKind == TContact::Kind::HardBounce || aKind == TContact::Kind::SoftBounce;
}
// The loan's contacts, in the order they happened.
std::vector<TContact> ContactsOf(const TEmprestimo& aLoan);
// The contacts of one log entry.
std::vector<TContact> ContactsOf(const TCobranca& aEntry);

// A phone number as WhatsApp takes it: E.164 digits without '+'. Brazilian numbers get 55;
// only mobiles (area code and nine digits starting with 9) qualify; a number in another
// country written with its '+' or 00 is taken as it is. None for a landline, a number
// without its area code, or no number at all.
std::optional<QString> WhatsAppNumber(const QString& aPhone);
// "https://wa.me/<number>?text=<the text, percent-encoded>".
QString WhatsAppUrl(const QString& aNumber, const QStringList& aText);

}  // namespace quillo
