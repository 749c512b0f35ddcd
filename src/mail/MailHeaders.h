// Mail header values as RFC 5322 and RFC 2047 want them, the Date header, and a failed transfer in
// words the user reads.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Only display names and free texts are encoded, addresses never; no header value can carry a
// line break, so no text typed by a user can add a header of its own.

namespace quillo {

// A free text (Subject): plain when it is printable ASCII, otherwise UTF-8 encoded words,
// folded so that no line grows long. Line breaks in the text become spaces.
QByteArray MailHeaderText(const QString& aText);

// A comma-separated list of addresses, each "address" or "Name <address>", as the value
// of From, To or Cc: each display name alone is quoted or encoded.
QByteArray MailAddressHeader(const QString& aList);

// The members of a comma-separated address list; commas inside quotes or angle brackets
// do not split.
QStringList SplitAddressList(const QString& aList);

// The right-hand side of Message-ID values: the domain of the sender's address, in lower
// case, when it is a plain host name; "quillo.invalid" otherwise.
QByteArray MessageIdDomain(const QString& aFrom);

// "Tue, 07 Mar 2025 14:05:09 -0300": English names and a numeric zone.
QByteArray MailDate(const QDateTime& aWhen);

// A failed transfer in words the user reads: what went wrong in Portuguese, then curl's
// code and its own text (which carries the server's answer when there was one).
QString SmtpErrorText(int aCurlCode, const QString& aDetail);

}  // namespace quillo
