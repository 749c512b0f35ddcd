/*
 * Converts dates, times and numbers between text and values. Files use a fixed day-first, 24-hour
 * form written with the C locale, while screen text follows the user's QLocale. The readers try
 * the fixed file form first, then the locale's formats, with a field-by-field walk and an AM/PM
 * pass as the last resorts. Numbers go through std::to_chars and std::from_chars on an ASCII copy,
 * and only the decimal separator comes from the locale.
 */
#include "LocaleText.h"

#include "Clock.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quillo {

namespace {
const QRegularExpression& fileDatePattern() {
    // Compiled once and shared; the year must have four digits, so "5/3/16" is left to the locale
    // readers.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    return re;
}
const QRegularExpression& fileTimePattern() {
    // Seconds are optional: a missing third group captures empty text, which toInt turns into 0.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    return re;
}

// A two-digit year within fifty years of today, as the Windows program takes it.
int fullYear(int twoDigits) {
    const int thisYear = Today().year();
    // Keeps the year within 50 years before to 49 after this year: in a year ending in 30, 79
    // stays in this century and 80 moves back to the previous one.
    int year = thisYear - thisYear % 100 + twoDigits;
    if (year > thisYear + 49)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

// Day, month and year read in the order of the locale's short date format, whatever the
// separators; one- or two-digit day and month.
std::optional<QDate> localeDate(const QString& t) {
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,4})[^\\d\\p{L}]+(\\d{1,4})[^\\d\\p{L}]+(\\d{1,4})$"));
    const auto m = numeric.match(t);
    if (!m.hasMatch()) return std::nullopt;
    int day = -1, month = -1, year = -1, field = 0;
    QChar last;
    bool quoted = false;
    for (QChar c : DisplayDateFormat()) {
        if (c == u'\'') quoted = !quoted;
        // Each run of one letter (dd, MM, yyyy) outside quotes takes the next captured number, so
        // the format M/d/yy reads "3/14/25" as month 3, day 14, year fullYear(25); a fourth field
        // is ignored.
        if (!quoted && (c == u'd' || c == u'M' || c == u'y') && c != last) {
            if (field >= 3) break;
            const QString part = m.captured(++field);
            const int v = part.toInt();
            if (c == u'd') day = v;
            if (c == u'M') month = v;
            if (c == u'y') year = part.size() <= 2 ? fullYear(v) : v;
        }
        last = c;
    }
    const QDate d(year, month, day);
    // With fewer than three fields, a -1 is left in the date, which QDate rejects.
    if (field != 3 || !d.isValid()) return std::nullopt;
    return d;
}

std::optional<QTime> timeOf(int h, int m, int s) {
    const QTime t(h, m, s);
    if (!t.isValid()) return std::nullopt;
    return t;
}

// Hours, minutes and optional seconds followed by the locale's (or the usual) AM/PM text.
std::optional<QTime> twelveHourTime(const QString& t) {
    const QLocale locale;
    // AM marks are tried before PM, and the locale's text before the plain one; the first suffix
    // found decides, so a bad remainder fails without trying the others.
    for (const bool pm : {false, true}) {
        const QStringList marks{pm ? locale.pmText() : locale.amText(),
                                pm ? QStringLiteral("PM") : QStringLiteral("AM")};
        for (const QString& mark : marks) {
            if (mark.isEmpty() || !t.endsWith(mark, Qt::CaseInsensitive)) continue;
            const auto m = fileTimePattern().match(t.chopped(mark.size()).trimmed());
            if (!m.hasMatch()) return std::nullopt;
            const int h = m.captured(1).toInt();
            if (h < 1 || h > 12) return std::nullopt;
            // h % 12 maps 12 AM to hour 0 and 12 PM to 12, while 1 PM becomes 13.
            return timeOf(h % 12 + (pm ? 12 : 0), m.captured(2).toInt(), m.captured(3).toInt());
        }
    }
    return std::nullopt;
}
}  // namespace

QString ShortDateText(const QDate& date) {
    return QLocale::c().toString(date, QStringLiteral("dd/MM/yyyy"));
}

QString LongTimeText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}

QString DateTimeText(const QDateTime& when) {
    return ShortDateText(when.date()) + u' ' + LongTimeText(when.time());
}

QString DisplayDateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString DisplayTimeFormat() {
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Drop the time-zone designators ("t", "tt", "ttt", "tttt") and the blanks before them.
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        // Every unquoted t is dropped: "HH:mm:ss t" becomes "HH:mm:ss " and the final trim removes
        // the trailing blank.
        if (!quoted && c == u't') continue;
        out.append(c);
    }
    return out.trimmed();
}

QString DisplayDateText(const QDate& date) {
    return QLocale().toString(date, DisplayDateFormat());
}

QString DisplayTimeText(const QTime& time) {
    return QLocale().toString(time, DisplayTimeFormat());
}

std::optional<QDate> TextToDate(QStringView text) {
    const QString t = text.trimmed().toString();
    if (t.isEmpty()) return std::nullopt;
    // An impossible date in the file form, such as day 31 of month 2, falls through to the locale
    // readers instead of failing here.
    if (const auto m = fileDatePattern().match(t); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid()) return d;
    }
    const QDate d = QLocale().toDate(t, DisplayDateFormat());
    // When the format has no four-digit year, Qt gives 1925 for "25"; fullYear moves it to within
    // fifty years of today.
    if (d.isValid() && !DisplayDateFormat().contains(QStringLiteral("yyyy")) &&
        d.year() < 100 + 1900) {
        // Qt puts two-digit years in the 1900s.
        const QDate shifted(fullYear(d.year() % 100), d.month(), d.day());
        if (shifted.isValid()) return shifted;
    }
    if (d.isValid()) return d;
    return localeDate(t);
}

std::optional<QTime> TextToTime(QStringView text) {
    const QString t = text.trimmed().toString();
    // A text in the file form is decided here: an impossible value such as 25:00 returns empty
    // without trying the locale formats.
    if (const auto m = fileTimePattern().match(t); m.hasMatch())
        return timeOf(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    for (const QString& format :
         {DisplayTimeFormat(), QLocale().timeFormat(QLocale::ShortFormat)}) {
        const QTime time = QLocale().toTime(t, format);
        if (time.isValid()) return time;
    }
    return twelveHourTime(t);
}

QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // Only the first character is used, and '.' stands in when the locale gives none.
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

QString FloatToText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0) return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±x
    // to_chars ignores the C locale, which Qt sets from the environment.
    char buf[64];
    // Precision 14 after the point gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03", which leaves digits "12345" once trailing zeros go, with exponent 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const QChar sep = DecimalSeparator();
    QString out;
    if (negative) out.append(u'-');
    // An exponent of 15 or more, or below -5, gives the scientific form: 1e20 as "1E20", and
    // 1.5e-7 as "1,5E-7" with a comma separator.
    if (exponent >= 15 || exponent < -5) {
        out.append(QLatin1Char(digits[0]));
        if (digits.size() > 1) {
            out.append(sep);
            out.append(QLatin1String(digits.data() + 1, qsizetype(digits.size() - 1)));
        }
        out.append(u'E');
        out.append(QString::number(exponent));
    } else if (exponent >= 0) {
        const size_t intDigits = size_t(exponent) + 1;
        // Exponent 3 means four integer digits, so "12345" splits into "1234" and "5"; 1.2e5 pads
        // "12" with four zeros to "120000".
        if (digits.size() <= intDigits) {
            out.append(QLatin1String(digits.data(), qsizetype(digits.size())));
            out.append(QString(qsizetype(intDigits - digits.size()), u'0'));
        } else {
            out.append(QLatin1String(digits.data(), qsizetype(intDigits)));
            out.append(sep);
            out.append(
                QLatin1String(digits.data() + intDigits, qsizetype(digits.size() - intDigits)));
        }
    } else {
        out.append(u'0');
        out.append(sep);
        // 0.00012 has exponent -4: three zeros follow the separator, then the digits "12".
        out.append(QString(qsizetype(-exponent - 1), u'0'));
        out.append(QLatin1String(digits.data(), qsizetype(digits.size())));
    }
    return out;
}

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
}  // namespace

std::optional<double> TextToFloat(QStringView text) {
    const QStringView t = text.trimmed();
    const QChar sep = DecimalSeparator();
    std::string normal;
    normal.reserve(size_t(t.size()));
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-') normal.push_back('-');  // from_chars takes no leading '+'
        ++i;
    }
    bool mantissaDigits = false;
    while (i < t.size() && isDigit(t[i])) {
        normal.push_back(char(t[i++].unicode()));
        mantissaDigits = true;
    }
    // Only the locale's separator is accepted, and it is rewritten as the '.' that from_chars
    // expects; "5," and ",5" both convert because one side has digits.
    if (i < t.size() && t[i] == sep) {
        normal.push_back('.');
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            normal.push_back(char(t[i++].unicode()));
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits) return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        normal.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            normal.push_back(char(t[i++].unicode()));
        bool expDigits = false;
        while (i < t.size() && isDigit(t[i])) {
            normal.push_back(char(t[i++].unicode()));
            expDigits = true;
        }
        // An exponent marker without digits, as in "1e" or "1e+", rejects the whole text.
        if (!expDigits) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Values beyond the range of double come back as result_out_of_range and are rejected.
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> TextToInt(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    const bool negative = t[0] == u'-';
    if (t[0] == u'-' || t[0] == u'+') ++i;
    if (i == t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i])) return std::nullopt;
        v = v * 10 + (t[i].unicode() - u'0');
        // Stopping past 2147483648, the magnitude of the lowest int, keeps the accumulator from
        // overflowing on long digit strings.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    // Only the sign decides here: "-2147483648" fits, while "2147483648" passes the loop but fails
    // this check.
    if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
    return int(v);
}

}  // namespace quillo
