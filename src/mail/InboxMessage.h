// A message of the user's inbox read with GMime: who wrote it, which messages it answers, its
// own text without the quoted reminder, and for a delivery report (RFC 3464) which address
// failed, how and for which original message.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

struct TInboxMessage {
    enum class Kind { Reply, AutoReply, Bounce, Other };
    Kind kind = Kind::Reply;
    QString messageId;  // without angle brackets
    QString from;       // "Name <address>" as the header had it, decoded
    QString fromAddress;
    QDateTime date;
    QString subject;
    // In-Reply-To then References, without angle brackets, each once.
    QStringList refersTo;
    // The writer's own text: the quoted reminder and what follows it are cut off.
    QStringList text;

    // A delivery report: the failed recipient, its status ("5.1.1"), the server's words, and
    // the Message-ID, In-Reply-To and References of the returned original.
    bool hard = false;  // 5.x.x, or failed without a status
    QString recipient;
    QString status;
    QString diagnostic;
    QStringList originalIds;
};

// Reads a whole message (or its first bytes). None, with the reason in aError, when it has no
// header at all, or is an answer whose sender cannot be read.
std::optional<TInboxMessage> ReadInboxMessage(const QByteArray& aRaw, QString* aError = nullptr);

// Whether the headers alone say the message may concern the reader: it answers an
// identifier aOurs accepts, or it looks like a delivery report or an automatic answer.
// Anything else is never fetched whole.
bool InboxCandidate(const QByteArray& aHeaders, bool (*aOurs)(const QString& aMessageId));

// The text of an HTML part as lines, for a reply written in HTML only.
QStringList HtmlToLines(const QString& aHtml);
// The lines up to the quoted message: "Em …, … escreveu:", "On … wrote:", a line of '>',
// an "Original Message" rule or an Outlook header block ("De:" … "Enviado:").
QStringList WithoutQuote(const QStringList& aLines);

}  // namespace quillo
