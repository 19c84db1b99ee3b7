// Text conversions: hexadecimal, protocol time stamps, strict integers,
// date-time construction and round trips, durations, decimal points and
// time-stamp texts.
#include "common/TextUtil.h"

#include "common/Exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace TextUtil;

namespace {

// The value ParseBuildDate returns for text it cannot read, as the build-date table expects.
constexpr double kBuildDateError = -1000000000000.0;

// ---- hexadecimal ----

TEST(TextUtilHex, BinToHexWritesUpperCasePairs)
{
    // Each byte becomes two upper-case digits. The pointer-and-count form and the view form agree,
    // and a count of 0 gives an empty text.
    const unsigned char bytes[] = {0x00, 0xAB, 0xFF, 0x1c};
    EXPECT_EQ(BinToHex(bytes, 4), "00ABFF1C");
    EXPECT_EQ(BinToHex(bytes, 0), "");
    EXPECT_EQ(BinToHex(QByteArrayView("\x7f\x80", 2)), "7F80");
}

// The count is non-zero only when the whole text is decoded. An odd length writes nothing at all.
// A bad pair returns 0 but leaves the pairs before it written. Text longer than the buffer writes
// just 4 bytes and returns 4. The QString form and the char form behave alike, and a null char
// pointer gives 0.
TEST(TextUtilHex, HexToBinCountsAndWrites)
{
    struct Case
    {
        const char *text;
        int count;
        QByteArray buffer; // 4-byte buffer after the call, prefilled with 0xEE
    };
    const QByteArray untouched(4, '\xEE');
    const Case cases[] = {
        {"00ABFF", 3, QByteArray("\x00\xAB\xFF\xEE", 4)},
        {"00abff", 3, QByteArray("\x00\xAB\xFF\xEE", 4)},
        {"aBcD", 2, QByteArray("\xAB\xCD\xEE\xEE", 4)},
        {"", 0, untouched},
        {"00ABF", 0, untouched},                              // odd length: nothing written
        {"0102G304", 0, QByteArray("\x01\x02\xEE\xEE", 4)},   // bad third pair: two bytes kept
        {"01 2", 0, QByteArray("\x01\xEE\xEE\xEE", 4)},
        {"0102030405060708", 4, QByteArray("\x01\x02\x03\x04", 4)}, // cut to the buffer
        {"010203040", 0, untouched},                          // odd even when too long
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray buf = untouched;
        EXPECT_EQ(HexToBin(reinterpret_cast<unsigned char *>(buf.data()), 4, QString::fromLatin1(c.text)),
                  c.count);
        EXPECT_EQ(buf, c.buffer);
        QByteArray chars = untouched;
        EXPECT_EQ(HexToBinChars(reinterpret_cast<unsigned char *>(chars.data()), 4, c.text), c.count);
        EXPECT_EQ(chars, c.buffer);
    }
    unsigned char one = 0;
    EXPECT_EQ(HexToBinChars(&one, 1, nullptr), 0);
}

// A vector is replaced only on success, and then resized to the decoded length: three nines become
// two bytes.
TEST(TextUtilHex, VectorsChangeOnlyWhenBytesWereDecoded)
{
    std::vector<unsigned char> bytes{9, 9, 9};
    EXPECT_EQ(HexToByteVector(bytes, "0G"), 0);
    EXPECT_EQ(HexToByteVector(bytes, ""), 0);
    EXPECT_EQ(HexToByteVector(bytes, "ABC"), 0);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{9, 9, 9}));
    EXPECT_EQ(HexToByteVector(bytes, "0aff"), 2);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x0A, 0xFF}));

    std::vector<char> chars{'x'};
    EXPECT_EQ(HexToCharVector(chars, "zz"), 0);
    EXPECT_EQ(chars, std::vector<char>{'x'});
    EXPECT_EQ(HexToCharVector(chars, "414243"), 3);
    EXPECT_EQ(chars, (std::vector<char>{'A', 'B', 'C'}));
}

// ---- protocol time stamps and date-times ----

TEST(TextUtilTime, ParseDateTimeAcceptsOnlyTheStampShape)
{
    // The only accepted shape is the 19-character stamp, and each date separator may be '/' or '-'
    // on its own. Any failure yields 0.0, which is also the value of 1899/12/30 00:00:00. Year 0
    // is refused, as in ToDateTime.
    const double nov25 = ToDateTime(2008, 11, 25, 13, 5, 9, 0);
    struct Case { const char *text; double expected; };
    const Case cases[] = {
        {"2008/11/25 13:05:09", nov25},
        {"2008-11-25 13:05:09", nov25},
        {"2008/11-25 13:05:09", nov25},
        {"2000/02/29 00:00:00", ToDateTime(2000, 2, 29, 0, 0, 0, 0)},
        {"1800/01/01 06:00:00", ToDateTime(1800, 1, 1, 6, 0, 0, 0)},
        {"2008/11/25 13:05:090", 0.0},  // 20 characters
        {"2008/11/25T13:05:09", 0.0},
        {"2008/13/25 13:05:09", 0.0},
        {"1900/02/29 00:00:00", 0.0},   // not a leap year
        {"2008/11/25 24:00:00", 0.0},
        {"2008.11.25 13:05:09", 0.0},
        {"2008/11/25 13-05-09", 0.0},
        {"20O8/11/25 13:05:09", 0.0},
        {"0000/01/01 00:00:00", 0.0},
        {"", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateTime(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(TextUtilTime, StampsRoundTrip)
{
    // Round trips include moments before the 1899/12/30 epoch, year 1 and year 9999.
    const char *stamps[] = {
        "1899/12/30 00:00:00", "2008/11/25 13:05:09", "2000/02/29 23:59:59",
        "1800/01/01 06:00:00", "1899/12/29 18:30:00", "0001/01/01 00:00:01",
        "9999/12/31 23:59:59", "2038/01/19 03:14:08",
    };
    for (const char *s : stamps) {
        SCOPED_TRACE(s);
        EXPECT_EQ(FormatDateTime(ParseDateTime(QString::fromLatin1(s))), s);
    }
    EXPECT_EQ(FormatDateTime(0.0), "1899/12/30 00:00:00");
    // Just under a full second is rounded to the millisecond, never shown as
    // the previous second with 60 in it.
    EXPECT_EQ(FormatDateTime(ToDateTime(2008, 11, 25, 23, 59, 59, 999) + 0.0009 / 86400),
              "2008/11/26 00:00:00");
}

TEST(TextUtilTime, ToDateTimeValuesAndErrors)
{
    // A value counts days from 1899/12/30, with the time as the fraction. Before the epoch the
    // fraction carries the minus sign too. So 06:00 on day -1 is -(1 + 0.25) and 12:00 on the next
    // day is 1.5. 2008-11-25 is day 39777.
    EXPECT_EQ(ToDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(ToDateTime(1899, 12, 31, 12, 0, 0, 0), 1.5);
    EXPECT_EQ(ToDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25); // time counts forwards
    EXPECT_EQ(ToDateTime(2008, 11, 25, 0, 0, 0, 0), 39777.0);
    EXPECT_DOUBLE_EQ(ToDateTime(2008, 11, 25, 13, 5, 9, 500), 39777.0 + (13 * 3600 + 5 * 60 + 9.5) / 86400);

    // Each row breaks one field's range: year 1..9999, month 1..12, a real day of that month (1900
    // is no leap year), hour under 24, minute and second under 60, millisecond under 1000.
    struct Bad { uint16_t y, mo, d, h, mi, s, ms; };
    const Bad bad[] = {
        {0, 1, 1, 0, 0, 0, 0},    {10000, 1, 1, 0, 0, 0, 0}, {2008, 0, 1, 0, 0, 0, 0},
        {2008, 13, 1, 0, 0, 0, 0}, {2008, 1, 0, 0, 0, 0, 0},   {2008, 1, 32, 0, 0, 0, 0},
        {2007, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},  {2008, 4, 31, 0, 0, 0, 0},
        {2008, 1, 1, 24, 0, 0, 0}, {2008, 1, 1, 0, 60, 0, 0},  {2008, 1, 1, 0, 0, 60, 0},
        {2008, 1, 1, 0, 0, 0, 1000},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(testing::Message() << b.y << "-" << b.mo << "-" << b.d << " " << b.h << ":" << b.mi
                                        << ":" << b.s << "." << b.ms);
        try {
            ToDateTime(b.y, b.mo, b.d, b.h, b.mi, b.s, b.ms);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), "TextUtil::ToDateTime");
        }
    }
}

TEST(TextUtilTime, QDateTimeRoundTrip)
{
    // UTC values round-trip to the millisecond, including dates before the epoch.
    const QDateTime moments[] = {
        QDateTime(QDate(2008, 11, 25), QTime(13, 5, 9, 123), Qt::UTC),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1850, 6, 1), QTime(18, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC),
    };
    for (const QDateTime &m : moments) {
        SCOPED_TRACE(m.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(ToQDateTime(FromQDateTime(m), Qt::UTC), m);
    }
    // Now is in local time, so it is compared against the local current time.
    EXPECT_LT(std::fabs(Now() - FromQDateTime(QDateTime::currentDateTime())), 1.0 / 86400);
}

// The shape is "Mmm dd yyyy" with a space-padded day, like the C __DATE__ macro. Month names are
// case-sensitive, and an impossible date fails too.
TEST(TextUtilTime, ParseBuildDate)
{
    struct Case { const char *text; double expected; };
    const Case cases[] = {
        {"Nov 25 2008", ToDateTime(2008, 11, 25, 0, 0, 0, 0)},
        {"Jan  5 2010", ToDateTime(2010, 1, 5, 0, 0, 0, 0)},
        {"Dec 31 9999", ToDateTime(9999, 12, 31, 0, 0, 0, 0)},
        {"nov 25 2008", kBuildDateError}, // month names match exactly
        {"Foo 25 2008", kBuildDateError},
        {"Feb 30 2008", kBuildDateError},
        {"Nov xx 2008", kBuildDateError},
        {"Nov 25", kBuildDateError},
        {"", kBuildDateError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseBuildDate(QString::fromLatin1(c.text)), c.expected);
    }
}

// ---- numbers ----

TEST(TextUtilNumbers, StrictIntegers)
{
    // An optional sign and ASCII digits only, with no blanks, letters or base prefix. Leading
    // zeros may run to any length, since 29 digits still give 42. The range is checked per type,
    // and each function throws with its own name as message.
    struct Case
    {
        const char *text;
        std::optional<int32_t> asInt;     // nullopt: ToInt throws
        std::optional<int64_t> asLong;    // nullopt: ToLongInt throws
    };
    const Case cases[] = {
        {"007", 7, 7},
        {"+5", 5, 5},
        {"-0", 0, 0},
        {"000", 0, 0},
        {"-010", -10, -10},
        {"2147483647", 2147483647, 2147483647LL},
        {"-2147483648", INT32_MIN, -2147483648LL},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483649", std::nullopt, -2147483649LL},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"00000000000000000000000000042", 42, 42},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"12 ", std::nullopt, std::nullopt},
        {"1+2", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"\xd9\xa3", std::nullopt, std::nullopt}, // a non-ASCII digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (c.asInt) {
            EXPECT_EQ(ToInt(text), *c.asInt);
        } else {
            try {
                ToInt(text);
                ADD_FAILURE() << "ToInt did not throw";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), "TextUtil::ToInt");
            }
        }
        if (c.asLong) {
            EXPECT_EQ(ToLongInt(text), *c.asLong);
        } else {
            try {
                ToLongInt(text);
                ADD_FAILURE() << "ToLongInt did not throw";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), "TextUtil::ToLongInt");
            }
        }
    }
}

// Blanks around the number are allowed. A comma is refused, and so are inf and nan.
TEST(TextUtilNumbers, ToFloatUsesThePoint)
{
    struct Case { const char *text; double value; };
    const Case good[] = {{"1.5", 1.5}, {" 2.25 ", 2.25}, {"-1e3", -1000.0}, {"7", 7.0}, {".5", 0.5}};
    for (const Case &c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToFloat(QString::fromLatin1(c.text)), c.value);
    }
    for (const char *bad : {"1,5", "1,000.5", "abc", "", "1.5x", "inf", "nan"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ToFloat(QString::fromLatin1(bad)), EConvertError);
    }
}

// ---- report and export texts ----

TEST(TextUtilTexts, DurationText)
{
    // Each non-zero part is followed by a space and zero parts are left out: 3605 gives "1 h 5 sec
    // ". Hours do not roll into days (90000 gives 25 h). Zero alone gives "0 h" with no trailing
    // space, and negative durations give an empty text.
    struct Case { int32_t seconds; const char *text; };
    const Case cases[] = {
        {0, "0 h"},          {59, "59 sec "},     {60, "1 min "},
        {3600, "1 h "},      {3661, "1 h 1 min 1 sec "}, {3725, "1 h 2 min 5 sec "},
        {7200, "2 h "},      {90000, "25 h "},    {3605, "1 h 5 sec "},
        {-5, ""},            {-3600, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DurationText(c.seconds), c.text);
    }
}

// Durations in days, as differences of the server's day-based times, come
// to their whole seconds: rounded, a half second down, the same both ways
// round zero; broken times give 0, and the 32-bit forms hold at the ends.
TEST(TextUtilTexts, WholeSecondsOfDays)
{
    const double day = 46083;   // 2026-03-02
    // A time on that day as a day number: the day plus seconds over 86400.
    const auto at = [day](int h, int m, int s) { return day + (h * 3600 + m * 60 + s) / 86400.0; };
    const double huge = 3.0e9 / 86400;   // three billion seconds
    struct Case
    {
        const char *legend;
        double days;
        int64_t whole;
        int32_t clamped;
    };
    // The first row's 1199.9999995 s comes from subtracting doubles and still rounds to 1200.
    // Exactly 1.5 s gives 1 and -1.5 s gives -1. Values past int32 clamp only in the 32-bit form,
    // while non-finite and astronomic values give 0 in both.
    const Case cases[] = {
        {"06:40 to 07:00 (1199.9999995 s)", at(7, 0, 0) - at(6, 40, 0), 1200, 1200},
        {"07:00 back to 06:40", at(6, 40, 0) - at(7, 0, 0), -1200, -1200},
        {"23:59:59 to 00:00:01", day + 1 + 1 / 86400.0 - at(23, 59, 59), 2, 2},
        {"nothing", 0, 0, 0},
        {"0.4 s", 0.4 / 86400, 0, 0},
        {"half a second rounds down", 1.5 / 86400, 1, 1},
        {"just past the half", 1.6 / 86400, 2, 2},
        {"0.9 s", 0.9 / 86400, 1, 1},
        {"-0.4 s", -0.4 / 86400, 0, 0},
        {"-1.5 s", -1.5 / 86400, -1, -1},
        {"-1.6 s", -1.6 / 86400, -2, -2},
        {"a day", 1, 86400, 86400},
        {"past the 32-bit range", huge, 3000000000, 2147483647},
        {"below it", -huge, -3000000000, -2147483647 - 1},
        {"astronomic", 1e300, 0, 0},
        {"infinite", std::numeric_limits<double>::infinity(), 0, 0},
        {"no number", std::nan(""), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(WholeSeconds(c.days), c.whole);
        EXPECT_EQ(DurationSeconds(c.days), c.clamped);
        // The day-based text is exactly the seconds text of the clamped value.
        EXPECT_EQ(DaysDurationText(c.days), DurationText(c.clamped));
    }
}

// Date-times compared to the millisecond: an ulp either side of a second is
// that second, a millisecond is not; broken times compare as the doubles.
TEST(TextUtilTexts, NotBeforeToTheMillisecond)
{
    const double t = 46083 + 16 * 3600 / 86400.0;   // 2026-03-02 16:00
    // One millisecond expressed in days.
    const double ms = 1 / 86400000.0;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *legend;
        double a;
        double b;
        bool notBefore;
    };
    // NaN on either side and an infinite past all give false. A value astronomically far ahead
    // still counts as not before.
    const Case cases[] = {
        {"the same", t, t, true},
        {"an ulp before", std::nextafter(t, 0.0), t, true},
        {"an ulp after", std::nextafter(t, inf), t, true},
        {"a millisecond before", t - ms, t, false},
        {"a millisecond after", t + ms, t, true},
        {"before the epoch, the same second", -t, std::nextafter(-t, 0.0), true},
        {"astronomic against a day", 1e300, t, true},
        {"a day against astronomic", t, 1e300, false},
        {"no number", std::nan(""), t, false},
        {"against no number", t, std::nan(""), false},
        {"infinite past", -inf, t, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotBefore(c.a, c.b), c.notBefore) << c.legend;
}

// Both '.' and ',' are replaced, and only by the point's first character: "1,5" with ".," gives
// "1.5". An empty point leaves the number as it is.
TEST(TextUtilTexts, ReplaceDecimalPoint)
{
    struct Case { const char *number, *point, *expected; };
    const Case cases[] = {
        {"12.5", ",", "12,5"}, {"1,234.5", ";", "1;234;5"}, {"12.", ",", "12,"},
        {"12.5", "", "12.5"},  {"1,5", ".,", "1.5"},        {"42", ",", "42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ReplaceDecimalPoint(c.number, c.point), c.expected);
    }
}

TEST(TextUtilTexts, FormatDateTimePattern)
{
    // 2008-03-05 14:07:09.045, shared by every pattern below.
    const double t = ToDateTime(2008, 3, 5, 14, 7, 9, 45);
    struct Case { const char *pattern, *expected; };
    // Letters work in either case. "mm" means minutes right after an hour, "nn" means minutes, and
    // "zzz" gives milliseconds. Quoted text is copied as is, and am/pm or a/p switches to a
    // 12-hour clock, keeping the marker's case.
    const Case cases[] = {
        {"yyyy-mm-dd", "2008-03-05"},
        {"yy-mm-dd", "08-03-05"},
        {"hh:nn:ss", "14:07:09"},
        {"hh:mm", "14:07"},            // mm after an hour means minutes
        {"d.m.yyyy h:n:s", "5.3.2008 14:7:9"},
        {"yyyy'/'mm'/'dd hh':'nn':'ss", "2008/03/05 14:07:09"},
        {"\"at\" hh", "at 14"},
        {"ss.zzz", "09.045"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"hh a/p", "02 p"},
        {"HH:NN", "14:07"},
        {"[yyyy]", "[2008]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTimePattern(QString::fromLatin1(c.pattern), t), c.expected);
    }
    // Hour 0 on the 12-hour clock is shown as 12 am.
    EXPECT_EQ(FormatDateTimePattern("h am/pm", ToDateTime(2008, 3, 5, 0, 30, 0, 0)), "12 am");
}

// A chart zoomed far out asks for the labels of day numbers far past any
// date, up to what a double holds, and a broken block may hold NaN: the
// texts of a day number that names no date are empty, its QDateTime is
// invalid; the last day number that names one still has its texts.
TEST(TextUtilTexts, DayNumbersPastEveryDateGiveEmptyTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double dateTime;
        bool named;
    } cases[] = {
        {ToDateTime(2008, 3, 5, 14, 7, 9, 45), true},
        {-ToDateTime(2008, 3, 5, 14, 7, 9, 45), true},
        {kLastDayNumber, true},
        {-kLastDayNumber, true},
        {std::nextafter(kLastDayNumber, inf), false},
        {-std::nextafter(kLastDayNumber, inf), false},
        {9.3e18, false}, // past 64 bits
        {-9.3e18, false},
        {1e250, false},  // the charts' widest range
        {1e300, false},
        {-1e300, false},
        {std::numeric_limits<double>::max(), false},
        {inf, false},
        {-inf, false},
        {nan, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dateTime);
        const QString pattern = QStringLiteral("yyyy/mm/dd hh:nn:ss");
        // Every text form must agree on emptiness with the named flag, and the failing text is
        // printed when it is not.
        EXPECT_EQ(FormatDateTimePattern(pattern, c.dateTime).isEmpty(), !c.named)
            << FormatDateTimePattern(pattern, c.dateTime).toStdString();
        EXPECT_EQ(FormatDateTime(c.dateTime).isEmpty(), !c.named) << FormatDateTime(c.dateTime).toStdString();
        EXPECT_EQ(DateToStr(c.dateTime).isEmpty(), !c.named);
        EXPECT_EQ(TimeToStr(c.dateTime).isEmpty(), !c.named);
        EXPECT_EQ(DateTimeToStr(c.dateTime).isEmpty(), !c.named);
        EXPECT_EQ(FormatTimeStamp(c.dateTime, 0, "yyyy-mm-dd", "hh:nn:ss", false).isEmpty(), !c.named);
        // Without a zone argument the conversion's date must still be invalid for an unnamed day
        // number.
        EXPECT_EQ(ToQDateTime(c.dateTime, Qt::UTC).isValid(), c.named);
        EXPECT_EQ(ToQDateTime(c.dateTime).date().isValid(), c.named);
    }
}

TEST(TextUtilTexts, FormatTimeStamp)
{
    // The stamp to format, 2008-11-25 13:05:09. The two references fall on the same day and on the
    // next day.
    const double gps = ToDateTime(2008, 11, 25, 13, 5, 9, 0);
    const double sameDay = ToDateTime(2008, 11, 25, 23, 0, 0, 0);
    const double nextDay = ToDateTime(2008, 11, 26, 0, 0, 1, 0);
    struct Case { double reference; bool shortForm; const char *expected; };
    // The long form always gives date and time. The short form gives only the time when the stamp
    // shares the reference's day, and only the date otherwise.
    const Case cases[] = {
        {sameDay, false, "2008-11-25 13:05:09"},
        {nextDay, false, "2008-11-25 13:05:09"},
        {sameDay, true, "13:05:09"},
        {nextDay, true, "2008-11-25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatTimeStamp(gps, c.reference, "yyyy-mm-dd", "hh:nn:ss", c.shortForm), c.expected);
    }
    // Whole days truncate towards zero: -0.5 and 0.25 are both on day 0.
    EXPECT_EQ(FormatTimeStamp(-0.5, 0.25, "yyyy-mm-dd", "hh:nn", true), "12:00");
}

} // namespace
