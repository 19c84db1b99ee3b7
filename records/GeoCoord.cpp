/*
 * Formats and parses coordinates held as integers in millionths of a degree. split breaks the
 * absolute value into degrees, minutes, seconds and their fractions by truncating integer
 * arithmetic. format and nmea build the display and NMEA texts from those parts, with the style
 * and the sign form taken from a CoordinateFormat, by default the process-wide one from Global.
 * ParseDegrees reads decimal-comma degrees back into millionths. Radians and Distance give
 * great-circle distances by the spherical law of cosines.
 */
#include "records/GeoCoord.h"

#include "platform/CodePage.h"

#include <QChar>

#include <cmath>
#include <cstdlib>

// A function-local static, created on the first call and shared by every caller after that.
CoordinateFormat &CoordinateFormat::Global()
{
    static CoordinateFormat format;
    return format;
}

namespace {

constexpr QChar Degree(0x00B0);
// The minute mark is U+2019; the seconds mark is two of it.
constexpr QChar Minute(0x2019);

// A coordinate split into its printed parts, all in integer arithmetic on
// the absolute value (64-bit so that the most negative int is safe).
struct Parts
{
    bool positive;
    long long deg;   // whole degrees
    long long frac;  // millionths of a degree
    long long min;   // whole minutes
    long long mfrac; // millionths of a minute
    long long sec;   // whole seconds
    long long hund;  // hundredths of a second
};

// Example: v = -52123456 gives deg 52 and frac 123456; min = 7407360 / 1000000 = 7 and mfrac =
// 407360; sec = 24441600 / 1000000 = 24 and hund = 441600 / 10000 = 44. Every step truncates, none
// rounds.
Parts split(int v)
{
    Parts p;
    p.positive = v >= 0;
    const long long a = std::llabs(static_cast<long long>(v));
    p.deg = a / 1000000;
    p.frac = a % 1000000;
    p.min = p.frac * 60 / 1000000;
    p.mfrac = p.frac * 60 % 1000000;
    p.sec = p.mfrac * 60 / 1000000;
    p.hund = (p.mfrac * 60 % 1000000) / 10000;
    return p;
}

QString format(int v, const CoordinateFormat &f, char positiveLetter, char negativeLetter)
{
    const Parts p = split(v);
    QString body;
    switch (f.style) {
    // Four minute decimals from mfrac / 100; the example value gives "52° 07,4073’".
    case CoordinateFormat::DegreesMinutes:
        body = QString::asprintf("%02lld", p.deg) + Degree
             + QString::asprintf(" %02lld,%04lld", p.min, p.mfrac / 100) + Minute;
        break;
    // The example value gives "52° 07’ 24,44’’".
    case CoordinateFormat::DegreesMinutesSeconds:
        body = QString::asprintf("%02lld", p.deg) + Degree
             + QString::asprintf(" %02lld", p.min) + Minute
             + QString::asprintf(" %02lld,%02lld", p.sec, p.hund) + Minute + Minute;
        break;
    // The example value gives "52,123456°".
    default:
        body = QString::asprintf("%02lld,%06lld", p.deg, p.frac) + Degree;
        break;
    }
    // The signed form puts the sign in front ("-52,123456°"); otherwise a letter follows, for
    // example "52,123456° S" for a latitude.
    if (f.signedForm)
        return QChar(p.positive ? '+' : '-') + body;
    return body + QLatin1Char(' ') + QLatin1Char(p.positive ? positiveLetter : negativeLetter);
}

QString nmea(int v, const char *pattern, bool exact)
{
    const Parts p = split(v);
    // With exact, the six minute-fraction digits are kept; otherwise the last two are cut, leaving
    // four.
    return QString::asprintf(pattern, p.deg, p.min, exact ? p.mfrac : p.mfrac / 100);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

namespace GeoCoord {

QString FormatLongitude(int value, const CoordinateFormat &format)
{
    return ::format(value, format, 'E', 'W');
}

QString FormatLatitude(int value, const CoordinateFormat &format)
{
    return ::format(value, format, 'N', 'S');
}

QString FormatLongitude(const MapPoint &point)
{
    return FormatLongitude(point.x, CoordinateFormat::Global());
}

QString FormatLatitude(const MapPoint &point)
{
    return FormatLatitude(point.y, CoordinateFormat::Global());
}

QString FormatPointText(const MapPoint &point)
{
    return FormatLatitude(point) + QStringLiteral("; ") + FormatLongitude(point);
}

MapText FormatPoint(const MapPoint &point)
{
    const QByteArray bytes = CodePage::toCp1250(FormatPointText(point));
    return MapText(bytes.constData(), int(bytes.size()));
}

QString FormatNmeaLongitude(int value, bool exact)
{
    // Example, not exact: 21012345 gives 21 degrees and 12345 x 60 = 740700 millionths of a
    // minute, so "02100.7407".
    return nmea(value, exact ? "%03lld%02lld.%06lld" : "%03lld%02lld.%04lld", exact);
}

QString FormatNmeaLatitude(int value, bool exact)
{
    return nmea(value, exact ? "%02lld%02lld.%06lld" : "%02lld%02lld.%04lld", exact);
}

// Returns the number of characters read, or 0 on failure; value is written only on success.
// Example: "52,5 N" sets 52500000 and returns 4.
int ParseDegrees(QStringView text, int &value)
{
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };

    qsizetype i = 0;
    bool negative = false;
    if (at(i) == QLatin1Char('+'))
        ++i;
    if (at(i) == QLatin1Char('-')) {
        negative = true;
        ++i;
    }

    const qsizetype degStart = i;
    int deg = 0;
    while (isDigit(at(i))) {
        // A fourth degree digit makes the parse fail.
        if (i - degStart == 3)
            return 0; // more than three degree digits
        deg = deg * 10 + at(i).digitValue();
        ++i;
    }
    if (i == degStart || deg > 180)
        return 0;

    long long millionths = 0;
    if (at(i) == QLatin1Char(',')) {
        ++i;
        const qsizetype fracStart = i;
        int counted = 0;
        while (isDigit(at(i))) {
            // Digits past the sixth are read but ignored, which truncates the fraction.
            if (counted < 6) {
                millionths = millionths * 10 + at(i).digitValue();
                ++counted;
            }
            ++i;
        }
        if (i == fracStart)
            return 0;
        // Pads short fractions: ",5" becomes 500000.
        for (; counted < 6; ++counted)
            millionths *= 10;
        const QChar next = at(i);
        // A second comma or a sign right after the number rejects the text, so "1,2,3" fails.
        if (next == QLatin1Char(',') || next == QLatin1Char('+') || next == QLatin1Char('-'))
            return 0;
    } else {
        const QChar next = at(i);
        if (next == QLatin1Char('+') || next == QLatin1Char('-'))
            return 0;
    }

    // At most 180 x 1000000 + 999999, which fits in int.
    const long long v = deg * 1000000LL + millionths;
    value = int(negative ? -v : v);
    return int(i);
}

Radians::Radians(const MapPoint &p)
{
    // Converts millionths of a degree straight to radians.
    const long double toRad = 0.000001L * 3.141592653589793L / 180.0L;
    const long double lat = p.y * toRad;
    lon = p.x * toRad;
    sinLat = std::sin(lat);
    cosLat = std::cos(lat);
}

int Distance(const Radians &p1, const Radians &p2)
{
    // Rounding can push the cosine slightly past ±1, where acos would give NaN; the clamps keep it
    // in range.
    long double c = p1.sinLat * p2.sinLat + p1.cosLat * p2.cosLat * std::cos(p2.lon - p1.lon);
    if (c > 1.0L)
        c = 1.0L;
    if (c < -1.0L)
        c = -1.0L;
    // The angle times EarthRadius, truncated toward zero.
    return int(std::acos(c) * GeoCoord::EarthRadius);
}

int Distance(const MapPoint &p1, const MapPoint &p2)
{
    // Converts both points on every call; build the Radians once when one point is measured
    // against many.
    return Distance(Radians(p1), Radians(p2));
}

} // namespace GeoCoord
