// The open loans with a due date as an iCalendar file (RFC 5545), for the user's calendar.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TEmprestimo;

namespace quillo {

// The calendar's UID for a loan: the same for the same loan identifier in every export, so
// that a calendar importing the file again updates the event instead of adding a second one.
QString LoanEventUid(const QString& aLoanId);

// One all-day VEVENT per open loan with a due date (returned loans and open-ended ones are
// left out): the thing and the other person in its summary, the direction in its description.
// aStamp (the export's moment) goes into each event's DTSTAMP. CR LF lines, folded at 75
// octets, UTF-8. aEvents, when given, receives the number of events.
QByteArray LoansCalendar(const std::vector<std::unique_ptr<TEmprestimo>>& aLoans,
                         const QDateTime& aStamp, int* aEvents = nullptr);

}  // namespace quillo
