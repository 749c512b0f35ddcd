// A loan's story in order, from what its registers keep: lent, its notes (extensions of its
// term), each contact of its collection (every mail with its text as it went, every call,
// message or talk with its note, later corrections), returned. Older records that kept only
// "a mail went out" or "a call was logged" on a day are shown as that.
#pragma once

#include "LoanContacts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TEmprestimo;

namespace quillo {

struct TTimelineEvent {
    QDateTime when;
    bool timeKnown = true;  // notes keep their day only
    QString title;          // "Lembrete 2 por e-mail (automático)"
    QStringList details;    // "Para: ...", "Assunto: ...", "Aceito pelo servidor"
    QStringList text;       // a mail's body as it went; a contact's note
    std::optional<TContact> contact;
};

std::vector<TTimelineEvent> LoanTimeline(const TEmprestimo& aLoan);

// The timeline as plain lines (for copying and the history export).
QStringList TimelineLines(const std::vector<TTimelineEvent>& aEvents);

}  // namespace quillo
