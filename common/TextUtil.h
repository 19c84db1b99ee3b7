#pragma once
// Conversions between texts and numbers, bytes and date-times in the forms
// the server protocol, the branding file and the exports use. All functions
// are pure and callable from any thread.
//
// Date-times are day-based: a double counting days since 1899-12-30, the
// fraction being the time of day (for days before that date the fraction is
// subtracted, so -1.25 is 1899-12-29 06:00). 0.0 is the "empty" date-time.
//
// Only ToInt, ToLongInt, ToDateTime and ToFloat throw, always EConvertError
// (common/Exception.h); the first three carry exactly the function's name
// ("TextUtil::ToInt", ...) as message.

#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace TextUtil {

// ---- hexadecimal text: two digits per byte, high half first ----

// Upper-case hexadecimal text of count bytes; empty for count 0.
QString BinToHex(const void *bytes, qsizetype count);
QString BinToHex(QByteArrayView bytes);

// Decodes text into buffer, which holds bufferSize bytes. Returns the number
// of bytes decoded: length / 2, or 0 for an odd length (nothing written) or
// at the first pair that is not two hexadecimal digits (earlier pairs are
// already written). Either letter case is read. A text longer than the
// buffer can hold is cut to 2 * bufferSize characters first, so the buffer is
// never overrun.
int HexToBin(unsigned char *buffer, qsizetype bufferSize, const QString &text);
// The same for a zero-terminated 8-bit text.
int HexToBinChars(unsigned char *buffer, qsizetype bufferSize, const char *text);

// Decode into a temporary buffer; the vector's content is replaced by the
// decoded bytes only when at least one byte was decoded. Return the count.
int HexToByteVector(std::vector<unsigned char> &bytes, const QString &text);
int HexToCharVector(std::vector<char> &chars, const QString &text);

// ---- protocol time stamp "yyyy/mm/dd hh:nn:ss" ----

// Exactly 19 characters; '/' or '-' accepted for each date separator. Any
// other text, or an invalid date or time, gives the empty date-time 0.0.
double ParseDateTime(const QString &text);
// Writes the stamp with '/' separators, 24-hour clock.
QString FormatDateTime(double dateTime);

// Compiler build-date text as in "Nov 25 2008" (a one-digit day has a blank
// before it) -> that date at midnight; -1000000000000.0 for any error.
double ParseBuildDate(const QString &text);

// ---- numbers ----

// Floating-point text with '.' as the decimal separator (blanks around it
// allowed, exponent allowed). Bad text throws EConvertError
// ("'<text>' is not a valid floating point value").
double ToFloat(const QString &text);
// Strict decimal integers: an optional '+' or '-' then at least one digit,
// nothing else (no blanks). Bad text, or a value outside the type's range,
// throws EConvertError("TextUtil::ToInt") / ("TextUtil::ToLongInt").
int32_t ToInt(const QString &text);
int64_t ToLongInt(const QString &text);

// ---- date-times ----

// The day numbers that name a date lie within kLastDayNumber days either
// side of 30 December 1899 (some 270 million years; a moment's milliseconds
// then still fit 64 bits). A day number past them (a chart zoomed far out,
// NaN or infinity from a broken block) names none: the texts below are
// empty for it and ToQDateTime gives an invalid QDateTime.
inline constexpr double kLastDayNumber = 1e11;

// Day-based date-time of a calendar date and time of day; year 1..9999,
// month 1..12, day within the month (Gregorian leap years), hour < 24,
// minute < 60, second < 60, msec < 1000, else throws
// EConvertError("TextUtil::ToDateTime").
double ToDateTime(uint16_t year, uint16_t month, uint16_t day,
                  uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec);

// Conversion to and from QDateTime (local time, or whatever time zone kind the
// caller gives; the day-based value carries no zone). Milliseconds are
// rounded.
QDateTime ToQDateTime(double dateTime, Qt::TimeSpec timeSpec = Qt::LocalTime);
double FromQDateTime(const QDateTime &dateTime);
// The present local date and time.
double Now();

// Formats with a date-time pattern of the classic form used by the settings
// (DateFormatString "yyyy-mm-dd", TimeFormatString "hh:nn:ss"):
//   yyyy yy  year          mm m   month (minutes right after h/hh)
//   dd d     day           ddd dddd  short/long day name
//   hh h     hour          nn n   minutes        ss s  seconds
//   zzz z    milliseconds  am/pm a/p ampm  12-hour clock markers
//   '/'      the system date separator; ':' the time separator
//   'text' or "text"  literal; c  short date and long time
// Any other character is copied.
QString FormatDateTimePattern(const QString &pattern, double dateTime);

// The system's short date, long time and their combination ("date time",
// the date alone when the time is exactly midnight). "The system" is the
// default locale, which the programs set to their language
// (ProgramLanguage); so are the day and month names and the date separator
// of the patterns above.
QString DateToStr(double dateTime);
QString TimeToStr(double dateTime);
QString DateTimeToStr(double dateTime);

// The Qt date format of the program's date fields (date pickers): the
// system's short date, as DateToStr writes it, with the year in four digits
// where that has two, so that a date typed there reads back as the same.
// The same of another locale, for texts that one writes.
QString ShortDateFormat(const QLocale &locale = QLocale());
// The Qt time format of TimeToStr: the locale's long time format without
// the time-zone name.
QString LongTimeFormat(const QLocale &locale = QLocale());

// ---- report and export texts ----

// "1 h 2 min 5 sec " style: each part followed by a blank and left out when
// zero; "0 h" for zero; the empty text for a negative duration.
QString DurationText(int32_t seconds);

// The one conversion of a duration in days (the difference of two day-based
// times, or a sum of such differences) to whole seconds, for every place
// that shows, sums or exports one. Day-based times hold a second only to
// some microseconds (06:40 to 07:00 comes to 1199.9999995 s), so the
// seconds are rounded to the nearest, a half second down: 0.499 is added
// to the magnitude before it is cut, as the drive seconds of the trips are
// made. A negative duration (times out of order) rounds the same way, its
// sign kept. Times from a broken block (NaN, astronomic values) give 0
// instead of an undefined conversion.
int64_t WholeSeconds(double days);
// WholeSeconds held to the signed 32-bit seconds of DurationText and of a
// trip's drive seconds.
int32_t DurationSeconds(double days);
// DurationText of DurationSeconds(days).
QString DaysDurationText(double days);

// The one conversion of a time that a view shows together with durations
// (a trip's start and end, the stops between trips, a report's period):
// the date-time at the whole second shown for it, to the millisecond first
// and then to the nearest second, a half second down, as WholeSeconds makes
// a duration whole. Such a view writes the time of WholeSecondTime(t) and
// the duration between two times as DurationSecondsBetween, so that the
// end shown less the start shown is the duration shown, whatever fraction
// of a second either end has. NaN and times beyond any calendar come back
// unchanged.
double WholeSecondTime(double dateTime);
// DurationSeconds of the span between the whole seconds of two times, and
// its text.
int32_t DurationSecondsBetween(double from, double to);
QString DurationTextBetween(double from, double to);

// Whether the day-based date-time a is at b's millisecond or later: times
// as they are typed and shown (to the second), compared whole, so that a
// record at a limit's very second is at it whatever the last bit of either
// sum (a day number plus the time of day, a time zone's hours added).
// Times beyond any calendar (only broken data has them) and NaN compare as
// the doubles do.
bool NotBefore(double a, double b);

// Every '.' and ',' of the number text replaced by the first character of
// the decimal-point text; unchanged when that text is empty.
QString ReplaceDecimalPoint(const QString &number, const QString &decimalPoint);

// Characters (each one entry, a pair of halves as one) as a message names
// them, separated by blanks: each as it looks, a blank or an unprintable
// one by its code ("U+2003").
QString NamedCharacters(const QStringList &characters);

// Long mode: time formatted with dateFormat + " " + timeFormat. Short mode:
// timeFormat alone when time and reference fall on the same day (whole-day
// parts truncated towards zero), dateFormat alone otherwise.
QString FormatTimeStamp(double time, double reference, const QString &dateFormat,
                        const QString &timeFormat, bool shortFormat);

} // namespace TextUtil
