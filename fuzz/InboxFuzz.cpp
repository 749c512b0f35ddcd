// Fuzzing what the inbox reader takes from strangers: any bytes as a message (headers, MIME,
// charsets, delivery reports) and as the headers the candidate check reads. Whatever comes in,
// the reader gives a message or a reason, never a crash; the identifiers it finds of a report's
// original are only ever matched, never trusted further. Seeds: tests/data/inbox.
#include "InboxMessage.h"
#include "ReminderMail.h"

#include <QByteArray>

#include <cstdint>

namespace {
bool Ours(const QString& aId) {
    return quillo::IsReminderMessageId(aId);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    const QByteArray raw(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    QString why;
    if (const auto m = quillo::ReadInboxMessage(raw, &why)) {
        for (const QString& id : m->refersTo + m->originalIds) {
            (void)quillo::IsReminderMessageId(id);
            (void)quillo::ReminderIdLoanDigest(id);
        }
        (void)quillo::WithoutQuote(m->text);
    } else if (why.isEmpty()) {
        __builtin_trap();  // a refusal always says why
    }
    (void)quillo::InboxCandidate(raw, Ours);
    (void)quillo::HtmlToLines(QString::fromUtf8(raw));
    return 0;
}
