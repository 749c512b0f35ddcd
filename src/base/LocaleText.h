// How dates and times are written and read: always dd/MM/yyyy and HH:mm:ss in files, the user's
// locale on screen.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace quillo {

// Dates and times in files are always dd/MM/yyyy and HH:mm:ss, whatever the user's locale:
// the files are shared with the Windows program, which writes them so, and a locale with
// two-digit years or AM/PM would not read back (or would give loans no identifier).
QString ShortDateText(const QDate& date);
QString LongTimeText(const QTime& time);
// Both, a blank between: "dd/MM/yyyy HH:mm:ss".
QString DateTimeText(const QDateTime& when);

// On screen dates and times follow the user's locale: its short date and its long time
// without the time zone that Qt's long format carries.
QString DisplayDateFormat();
QString DisplayTimeFormat();
QString DisplayDateText(const QDate& date);
QString DisplayTimeText(const QTime& time);

// Reading dates and times: the file forms first (day/month/year with a four-digit year;
// hours:minutes[:seconds]; one or two digits each), then the locale's own (its short date,
// one or two digits for day and month, a two-digit year taken within fifty years of today;
// its times, with AM/PM where it has them). A text in the file form is read as such even
// where the locale puts the month first.
std::optional<QDate> TextToDate(QStringView text);
std::optional<QTime> TextToTime(QStringView text);

// The locale's decimal separator as one character.
QChar DecimalSeparator();

// Floating-point numbers in the general format of the stored files: up to 15 significant
// digits, no thousands separator, the locale's decimal separator, and scientific notation
// ("1E20", "1,5E-7") only outside 0.00001 to 15 integer digits.
QString FloatToText(double value);

// The reverse: the locale's decimal separator only, optional sign and exponent; blanks
// around the number are allowed. Anything else (another locale's separator, thousands
// separators, trailing text, inf/nan) does not convert.
std::optional<double> TextToFloat(QStringView text);

// Signed 32-bit decimal integer with optional sign; blanks around it are allowed.
std::optional<int> TextToInt(QStringView text);

}  // namespace quillo
