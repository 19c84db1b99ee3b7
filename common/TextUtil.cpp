/*
 * Converts between texts and values: hex text to bytes and back, strict integer and float parsing,
 * and day-based date-times (doubles counting days from 1899-12-30, the time of day as the
 * fraction) to and from calendar fields, QDateTime, locale texts and a letter-pattern language.
 * split() is the common reading of a day-based value that every formatter uses; ToDateTime and
 * FromQDateTime build values the mirror way, subtracting the time fraction for days before day 0.
 * The duration helpers round to whole seconds before making "h min sec" texts. Failures come back
 * either as EConvertError or as a fixed return value, depending on the function.
 */
#include "common/TextUtil.h"

#include "common/Exception.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// ParseBuildDate returns this value for text it cannot read, so callers can tell a failure from
// any real date.
constexpr double kBuildDateError = -1000000000000.0;

qint64 baseJulianDay()
{
    // Julian day of the epoch; subtracting it makes 1899-12-30 day 0, 1899-12-31 day 1, and so on.
    return QDate(1899, 12, 30).toJulianDay();
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A day-based date-time split into its calendar day and the milliseconds of
// that day. For negative values the fraction counts forwards from the day too.
// A day number that names no date (TextUtil::kLastDayNumber) gives an
// invalid date and no milliseconds.
struct DayAndTime
{
    QDate date;
    qint64 msecs = 0;
};

DayAndTime split(double dateTime)
{
    // NaN fails the comparison too.
    if (!(std::fabs(dateTime) <= TextUtil::kLastDayNumber))
        return {};
    double whole = std::trunc(dateTime);
    // The fraction's magnitude is used, so -1.25 gives whole -1 and 0.25 * 86400000 = 21600000 ms,
    // that is 06:00 on the day before the epoch.
    qint64 msecs = std::llround(std::fabs(dateTime - whole) * kMsecsPerDay);
    if (msecs >= kMsecsPerDay) {
        // Rounded up to midnight: the next calendar day.
        msecs -= kMsecsPerDay;
        whole += 1;
    }
    return {QDate::fromJulianDay(baseJulianDay() + static_cast<qint64>(whole)), msecs};
}

// Strict decimal integer: optional sign, then digits only. Magnitude limits
// are those of a signed 64-bit value; the caller narrows further.
bool parseStrict(QStringView text, qint64 minValue, qint64 maxValue, qint64 &result)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return false; // a sign alone
    // Accumulate negatively so that the minimum value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        const int digit = text[i].unicode() - '0';
        // The check ensures value * 10 - digit stays at or above the 64-bit minimum. Integer
        // division truncates towards zero, which here rounds the negative bound up, exactly the
        // smallest value allowed.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so an unsigned text of that magnitude overflows
        // and is refused.
        if (value == std::numeric_limits<qint64>::min())
            return false;
        value = -value;
    }
    if (value < minValue || value > maxValue)
        return false;
    result = value;
    return true;
}

QChar systemDateSeparator()
{
    // Used for '/' in FormatDateTimePattern. The first character outside quotes that is neither
    // letter, digit nor space wins, so "dd.MM.yyyy" gives '.'; a format without one falls back to
    // '/'.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return u'/';
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace TextUtil {

// ---- hexadecimal ----

QString BinToHex(const void *bytes, qsizetype count)
{
    // Uppercase digits, high nibble first: the byte 0x3C becomes "3C". A count of zero or less
    // gives an empty text.
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    if (count <= 0)
        return out;
    out.resize(count * 2);
    const auto *p = static_cast<const unsigned char *>(bytes);
    for (qsizetype i = 0; i < count; ++i) {
        out[2 * i] = QLatin1Char(digits[p[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[p[i] & 0x0F]);
    }
    return out;
}

QString BinToHex(QByteArrayView bytes)
{
    return BinToHex(bytes.data(), bytes.size());
}

int HexToBin(unsigned char *buffer, qsizetype bufferSize, const QString &hex)
{
    QStringView text(hex);
    // An odd-length text is refused as a whole and writes nothing.
    if (text.size() % 2 != 0)
        return 0;
    if (bufferSize < 0)
        bufferSize = 0;
    // Text longer than the buffer is cut to the buffer's size, so only the first bufferSize bytes
    // are decoded and the count returned is at most bufferSize.
    if (text.size() > 2 * bufferSize)
        text = text.first(2 * bufferSize);
    const qsizetype n = text.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return 0;
        buffer[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return static_cast<int>(n);
}

int HexToBinChars(unsigned char *buffer, qsizetype bufferSize, const char *text)
{
    if (!text)
        return 0;
    return HexToBin(buffer, bufferSize, QString::fromLatin1(text));
}

int HexToByteVector(std::vector<unsigned char> &bytes, const QString &text)
{
    // One byte more than half the text length always holds the whole decoded result, so HexToBin
    // never truncates here. The vector keeps its previous contents when the result is 0.
    std::vector<unsigned char> temp(text.size() / 2 + 1);
    const int n = HexToBin(temp.data(), static_cast<qsizetype>(temp.size()), text);
    if (n > 0)
        bytes.assign(temp.begin(), temp.begin() + n);
    return n;
}

int HexToCharVector(std::vector<char> &chars, const QString &text)
{
    std::vector<unsigned char> temp(text.size() / 2 + 1);
    const int n = HexToBin(temp.data(), static_cast<qsizetype>(temp.size()), text);
    if (n > 0)
        chars.assign(temp.begin(), temp.begin() + n);
    return n;
}

// ---- protocol time stamp ----

double ParseDateTime(const QString &text)
{
    // Only the exact 19-character shape "yyyy-mm-dd hh:mm:ss" is accepted; the two date separators
    // may each be '-' or '/', and any failure gives 0.0.
    if (text.size() != 19)
        return 0.0;
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        const QChar c = text[i];
        switch (shape[i]) {
        case 'd':
            if (!isDigit(c))
                return 0.0;
            break;
        case '-':
            if (c != u'/' && c != u'-')
                return 0.0;
            break;
        default:
            if (c != QLatin1Char(shape[i]))
                return 0.0;
        }
    }
    auto num = [&](int pos, int len) {
        int v = 0;
        for (int i = pos; i < pos + len; ++i)
            v = v * 10 + (text[i].unicode() - '0');
        return static_cast<uint16_t>(v);
    };
    try {
        // The layout already guarantees digits, so only out-of-range fields such as month 13 or
        // hour 24 can still fail, through ToDateTime's EConvertError.
        return ToDateTime(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2), 0);
    } catch (const EConvertError &) {
        return 0.0;
    }
}

QString FormatDateTime(double dateTime)
{
    const DayAndTime dt = split(dateTime);
    if (!dt.date.isValid())
        return QString();
    // Milliseconds are dropped, not rounded, so 10:00:00.999 prints as 10:00:00.
    const qint64 secs = dt.msecs / 1000;
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(dt.date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(dt.date.month()), twoDigits(dt.date.day()),
             twoDigits(static_cast<int>(secs / 3600)), twoDigits(static_cast<int>(secs / 60 % 60)),
             twoDigits(static_cast<int>(secs % 60)));
}

double ParseBuildDate(const QString &text)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Expected layout: a three-letter English month abbreviation, a day in columns 4 and 5 (a
    // leading blank is trimmed away) and a year from column 6.
    const QString name = text.mid(0, 3).trimmed();
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(months[i]))
            month = i + 1;
    bool dayOk = false, yearOk = false;
    const int day = text.mid(4, 2).trimmed().toInt(&dayOk);
    const int year = text.mid(6, 5).trimmed().toInt(&yearOk);
    // The 0xFFFF limits only keep the uint16_t casts from wrapping; ToDateTime rejects day 0, day
    // 32 or year 0.
    if (!dayOk || !yearOk || month == 0 || day < 0 || day > 0xFFFF || year < 0 || year > 0xFFFF)
        return kBuildDateError;
    try {
        return ToDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                          static_cast<uint16_t>(day), 0, 0, 0, 0);
    } catch (const EConvertError &) {
        return kBuildDateError;
    }
}

// ---- numbers ----

double ToFloat(const QString &text)
{
    // QString::toDouble reads the C locale ('.' decimal point, no group
    // separators) and skips surrounding blanks.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

int32_t ToInt(const QString &text)
{
    qint64 v = 0;
    // parseStrict accepts no blanks or other extra characters: "+5" gives 5, while " 5", "5x" and
    // "2147483648" throw.
    if (!parseStrict(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        throw EConvertError(QStringLiteral("TextUtil::ToInt"));
    return static_cast<int32_t>(v);
}

int64_t ToLongInt(const QString &text)
{
    qint64 v = 0;
    if (!parseStrict(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), v))
        throw EConvertError(QStringLiteral("TextUtil::ToLongInt"));
    return v;
}

// ---- date-times ----

double ToDateTime(uint16_t year, uint16_t month, uint16_t day,
                  uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day) || hour >= 24 || minute >= 60
        || second >= 60 || msec >= 1000)
        throw EConvertError(QStringLiteral("TextUtil::ToDateTime"));
    const double date = static_cast<double>(QDate(year, month, day).toJulianDay() - baseJulianDay());
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsecsPerDay;
    // Before day 0 the time is subtracted so that the fraction still counts forwards within the
    // day. 1900-01-01 12:00 gives 2 + 0.5 = 2.5, and 1899-12-29 06:00 gives -1 - 0.25 = -1.25,
    // which split reads back the same way.
    return date < 0 ? date - time : date + time;
}

QDateTime ToQDateTime(double dateTime, Qt::TimeSpec timeSpec)
{
    const DayAndTime dt = split(dateTime);
    if (!dt.date.isValid())
        return QDateTime();
    return QDateTime(dt.date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(dt.msecs)), timeSpec);
}

double FromQDateTime(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    const double date = static_cast<double>(d.toJulianDay() - baseJulianDay());
    const double time = static_cast<double>(t.msecsSinceStartOfDay()) / kMsecsPerDay;
    // The same sign rule as ToDateTime, so values built either way split identically.
    return date < 0 ? date - time : date + time;
}

double Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

QString FormatDateTimePattern(const QString &pattern, double dateTime)
{
    const DayAndTime dt = split(dateTime);
    if (!dt.date.isValid())
        return QString();
    const QDate date = dt.date;
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(dt.msecs));
    const QLocale locale = QLocale();

    // A 12-hour clock applies to every hour field when any am/pm marker is
    // present in the pattern.
    const QString lower = pattern.toLower();
    // The 12-hour switch is decided once for the whole pattern, so "h:nn am/pm" at 00:05 gives
    // "12:05 am".
    const bool twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
                            || lower.contains(QLatin1String("ampm"));

    QString out;
    QChar lastToken;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    auto runLength = [&](QChar c) {
        qsizetype j = i;
        while (j < n && pattern[j].toUpper() == c)
            ++j;
        return j - i;
    };
    while (i < n) {
        const QChar ch = pattern[i];
        QChar token = ch.toUpper();
        if (token >= u'A' && token <= u'Z') {
            // Letters that follow an hour field mean minutes rather than month, even with
            // separators between them: in "hh:mm" the ':' is not a letter, so lastToken is still
            // H. In "hh dd mm" the last letter token is D, so mm is the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        if (ch == u'\'' || ch == u'"') {
            // Quoted text is copied without its quotes; a quote that is never closed copies
            // everything after it.
            const qsizetype end = pattern.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(pattern).sliced(i + 1, stop - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (token == u'A') {
            const QStringView rest = QStringView(pattern).sliced(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                const QString marker = pm ? QStringLiteral("pm") : QStringLiteral("am");
                // The case of the marker follows the first letter of the pattern: "AM/PM" gives
                // "PM", and "am/pm" gives "pm".
                out += rest[0].isUpper() ? marker.toUpper() : marker;
                i += 5;
            } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                const QChar c = pm ? QChar(u'p') : QChar(u'a');
                out += rest[0].isUpper() ? c.toUpper() : c;
                i += 3;
            } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += pm ? locale.pmText() : locale.amText();
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            continue;
        }
        switch (token.unicode()) {
        case 'Y': {
            const qsizetype len = runLength(u'Y');
            // One or two y's give the year modulo 100; three or more give four digits, so "yyy"
            // prints as "yyyy" does.
            out += len <= 2 ? twoDigits(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += len;
            break;
        }
        case 'M': {
            const qsizetype len = runLength(u'M');
            if (len == 1)
                out += QString::number(date.month());
            else if (len == 2)
                out += twoDigits(date.month());
            else if (len == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            i += len;
            break;
        }
        case 'D': {
            const qsizetype len = runLength(u'D');
            switch (len) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += twoDigits(date.day()); break;
            case 3: out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
            case 5: out += locale.toString(date, QLocale::ShortFormat); break;
            default: out += locale.toString(date, QLocale::LongFormat); break;
            }
            // Runs longer than six consume only six letters, so "ddddddd" gives the long date
            // followed by a one-letter day field.
            i += std::min<qsizetype>(len, 6);
            break;
        }
        case 'H': {
            const qsizetype len = std::min<qsizetype>(runLength(u'H'), 2);
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len == 1 ? QString::number(h) : twoDigits(h);
            i += len;
            break;
        }
        case 'N': {
            // Minutes, written as n/nn or as m/mm right after an hour field.
            const qsizetype len = std::min<qsizetype>(runLength(ch.toUpper()), 2);
            out += len == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            i += len;
            break;
        }
        case 'S': {
            const qsizetype len = std::min<qsizetype>(runLength(u'S'), 2);
            out += len == 1 ? QString::number(time.second()) : twoDigits(time.second());
            i += len;
            break;
        }
        case 'Z': {
            const qsizetype len = std::min<qsizetype>(runLength(u'Z'), 3);
            // One or two z's give the milliseconds unpadded; three give exactly three digits, so 7
            // ms is "7" or "007".
            out += len < 3 ? QString::number(time.msec())
                           : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            i += len;
            break;
        }
        case 'T': {
            const qsizetype len = std::min<qsizetype>(runLength(u'T'), 2);
            out += len == 1 ? locale.toString(time, QLocale::ShortFormat) : locale.toString(time, LongTimeFormat());
            i += len;
            break;
        }
        case 'C':
            out += DateTimeToStr(dateTime);
            ++i;
            break;
        case '/':
            out += systemDateSeparator();
            ++i;
            break;
        default:
            out += ch;
            ++i;
        }
    }
    return out;
}

QString DateToStr(double dateTime)
{
    return QLocale().toString(split(dateTime).date, QLocale::ShortFormat);
}

QString ShortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years are widened, so "M/d/yy" becomes "M/d/yyyy"; a format that already has
    // "yyyy" is left as it is.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString LongTimeFormat(const QLocale &locale)
{
    // Qt's long time format ends with the zone name ("t"), which the
    // programs' time texts never show.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' is removed, and trimming drops the blank the zone name leaves behind.
    format.remove(u't');
    return format.trimmed();
}

QString TimeToStr(double dateTime)
{
    const DayAndTime dt = split(dateTime);
    if (!dt.date.isValid())
        return QString();
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(dt.msecs));
    return QLocale().toString(t, LongTimeFormat());
}

QString DateTimeToStr(double dateTime)
{
    // A value whose time rounds to exactly midnight shows only the date.
    if (split(dateTime).msecs == 0)
        return DateToStr(dateTime);
    return DateToStr(dateTime) + QLatin1Char(' ') + TimeToStr(dateTime);
}

// ---- report and export texts ----

int64_t WholeSeconds(double days)
{
    // Adding 0.499 rounds only fractions above about half a second up: 1.5 s gives 1 and 1.502 s
    // gives 2. Rounding the magnitude keeps the result symmetric for negative values.
    const double magnitude = std::fabs(days * 86400.0) + 0.499;
    // The limit keeps the cast within int64_t; NaN fails the comparison too and gives 0.
    if (!(magnitude < 9.0e18))
        return 0;
    const auto whole = static_cast<int64_t>(magnitude);
    return days < 0 ? -whole : whole;
}

int32_t DurationSeconds(double days)
{
    // Durations beyond the 32-bit range are clamped to its limits instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(WholeSeconds(days), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

QString DaysDurationText(double days)
{
    return DurationText(DurationSeconds(days));
}

double WholeSecondTime(double dateTime)
{
    if (!(std::fabs(dateTime) <= kLastDayNumber))
        return dateTime;
    // The calendar's reading of a day-based time: the whole days name the
    // date, the fraction's magnitude is the time of day (also before day 0).
    const double whole = std::trunc(dateTime);
    const qint64 msecs = std::llround(std::fabs(dateTime - whole) * kMsecsPerDay);
    // Adding 499 rounds 500 ms and less down and 501 ms and more up. A value that reaches 86400 s
    // becomes the next whole day, as split does.
    const qint64 seconds = (msecs + 499) / 1000;
    if (seconds >= 86400)
        return whole + 1;
    const double time = double(seconds) / 86400.0;
    return dateTime < 0 ? whole - time : whole + time;
}

int32_t DurationSecondsBetween(double from, double to)
{
    // Both ends are rounded first, so the result is the difference of the whole-second times as
    // shown. From 10:00:00.4 to 10:00:01.4 gives 1 s.
    return DurationSeconds(WholeSecondTime(to) - WholeSecondTime(from));
}

QString DurationTextBetween(double from, double to)
{
    return DurationText(DurationSecondsBetween(from, to));
}

bool NotBefore(double a, double b)
{
    // Some 270,000 years of milliseconds, well inside 64 bits.
    constexpr double kWholeDays = 1e8;
    if (!(std::fabs(a) < kWholeDays && std::fabs(b) < kWholeDays))
        return a >= b;
    // Values are compared at millisecond resolution, so times that differ only by floating-point
    // noise count as equal. Beyond 1e8 days, or when either value is NaN, the plain comparison is
    // used.
    return std::llround(a * kMsecsPerDay) >= std::llround(b * kMsecsPerDay);
}

QString DurationText(int32_t seconds)
{
    const int32_t h = seconds / 3600;
    const int32_t m = seconds % 3600 / 60;
    const int32_t r = seconds % 60;
    // Example: 3725 gives "1 h 2 min 5 sec " with a trailing blank, and 0 gives "0 h". Zero parts
    // are left out, so 3600 gives "1 h ".
    if (h == 0 && m == 0 && r == 0)
        return QStringLiteral("0 h");
    QString out;
    if (h > 0)
        out += QString::number(h) + QLatin1String(" h ");
    if (m > 0)
        out += QString::number(m) + QLatin1String(" min ");
    if (r > 0)
        out += QString::number(r) + QLatin1String(" sec ");
    return out;
}

QString ReplaceDecimalPoint(const QString &number, const QString &decimalPoint)
{
    if (decimalPoint.isEmpty())
        return number;
    QString out = number;
    // Every dot and every comma becomes the first character of decimalPoint, so "1,234.5" with ","
    // gives "1,234,5".
    const QChar point = decimalPoint[0];
    for (QChar &c : out)
        if (c == u'.' || c == u',')
            c = point;
    return out;
}

QString NamedCharacters(const QStringList &characters)
{
    QStringList shown;
    for (const QString &c : characters) {
        // Only the first code point of each entry counts; an empty entry reads as 0.
        const char32_t u = c.toUcs4().value(0);
        shown << (QChar::isPrint(u) && !QChar::isSpace(u)
                      ? c
                      : QStringLiteral("U+") + QString::number(u, 16).toUpper().rightJustified(4, u'0'));
    }
    return shown.join(QLatin1Char(' '));
}

QString FormatTimeStamp(double time, double reference, const QString &dateFormat,
                        const QString &timeFormat, bool shortFormat)
{
    if (!shortFormat)
        return FormatDateTimePattern(dateFormat + QLatin1Char(' ') + timeFormat, time);
    // In short form the whole-day numbers decide: the time alone on the reference's day, otherwise
    // the date alone.
    const bool sameDay = std::trunc(time) == std::trunc(reference);
    return FormatDateTimePattern(sameDay ? timeFormat : dateFormat, time);
}

} // namespace TextUtil
