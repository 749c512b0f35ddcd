#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace quillo {

// Dates and times are stored and logged in the locale's short date and long time formats
// (dd/MM/yyyy and HH:mm:ss under pt_BR). Qt's long time format carries a time zone, which
// the stored texts never had, so it is removed here.
QString ShortDateFormat();
QString LongTimeFormat();
QString ShortDateText(const QDate& date);
QString LongTimeText(const QTime& time);

// Reading dates and times as users and stored files write them: the locale's short date
// (day, month and year in the locale's order; one- or two-digit day and month) and a time
// of hours, minutes and optional seconds, with or without leading zeros.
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
