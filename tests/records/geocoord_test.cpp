// Coordinate texts in the three styles, with letter and sign, read back;
// degree parsing; great-circle distances.
#include "records/GeoCoord.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <climits>
#include <cstring>

namespace {

// Chooses which formatter fmt calls, and which hemisphere letters readBack accepts.
enum Axis { Lon, Lat };

// Passes an explicit CoordinateFormat instead of CoordinateFormat::Global(), so these cases do not
// depend on the process-wide setting; value is in millionths of a degree.
QString fmt(Axis axis, int value, int style, bool signedForm)
{
    CoordinateFormat f;
    f.style = style;
    f.signedForm = signedForm;
    return axis == Lon ? GeoCoord::FormatLongitude(value, f) : GeoCoord::FormatLatitude(value, f);
}

TEST(GeoCoordFormat, Texts)
{
    // Style 0 gives decimal degrees with six decimals, style 1 degrees and minutes with four
    // decimals, and style 2 degrees, minutes and seconds with two decimals; the comma is the
    // decimal separator and all parts are truncated. Example, 21012345 in style 2: 0.012345° × 60
    // = 0.7407 min gives 00’, then 0.7407 × 60 = 44.44 s. At the carry, 16666 × 60 / 1e6 = 0.99996
    // min prints 00,9999 while 16667 gives 1.00002 and prints 01,0000. Zero latitude takes N,
    // while -1 takes S.
    struct Case { Axis axis; int value; int style; bool sign; const char *text; } cases[] = {
        {Lon, 19500000, 0, false, "19,500000° E"},
        {Lon, -19500000, 0, false, "19,500000° W"},
        {Lon, -19500000, 0, true, "-19,500000°"},
        {Lat, 52250000, 1, false, "52° 15,0000’ N"},
        {Lat, 52250000, 1, true, "+52° 15,0000’"},
        {Lon, 21012345, 2, false, "21° 00’ 44,44’’ E"},
        {Lon, 21012345, 2, true, "+21° 00’ 44,44’’"},
        // A fraction of 0.0012 minute keeps its leading zeros.
        {Lat, 52000020, 1, false, "52° 00,0012’ N"},
        {Lat, -52000020, 1, true, "-52° 00,0012’"},
        // The equator and the poles.
        {Lat, 0, 0, false, "00,000000° N"},
        {Lat, 0, 1, true, "+00° 00,0000’"},
        {Lat, 90000000, 0, false, "90,000000° N"},
        {Lat, -90000000, 2, false, "90° 00’ 00,00’’ S"},
        {Lat, -1, 0, false, "00,000001° S"},
        // Three-digit degrees, and the last step before a carry.
        {Lon, 180000000, 0, false, "180,000000° E"},
        {Lon, -179999999, 1, false, "179° 59,9999’ W"},
        {Lon, -179999999, 2, true, "-179° 59’ 59,99’’"},
        {Lon, 16666, 1, false, "00° 00,9999’ E"},
        {Lon, 16667, 1, false, "00° 01,0000’ E"},
        {Lon, 277, 2, false, "00° 00’ 00,99’’ E"},
        {Lon, 278, 2, false, "00° 00’ 01,00’’ E"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.axis, c.value, c.style, c.sign), QString::fromUtf8(c.text))
            << c.value << " style " << c.style << (c.sign ? " signed" : "");
}

TEST(GeoCoordFormat, MostNegativeValueIsSafe)
{
    // The magnitude of INT_MIN, 2147483648, exceeds INT_MAX; the expected text prints it in full
    // with W, so the sign does not wrap and degrees are not clamped to 180.
    EXPECT_EQ(fmt(Lon, INT_MIN, 0, false), QString::fromUtf8("2147,483648° W"));
}

// Reads a text of any style back into millionths of a degree. The printed
// parts are truncated, so the text may lie below the exact value by less
// than one step of its last digit.
double readBack(const QString &text, Axis axis, int style, bool signedForm, bool &negative)
{
    // Group 1 is the sign and group 2 the degrees; groups 3, 4–5 and 6–8 hold the fraction parts
    // of styles 0, 1 and 2; group 9 is the optional hemisphere letter.
    static const QRegularExpression re(QString::fromUtf8(
        "^([+-]?)(\\d{2,3})(?:,(\\d{6})°|° (\\d{2}),(\\d{4})’|° (\\d{2})’ (\\d{2}),(\\d{2})’’)( [NSEW])?$"));
    const QRegularExpressionMatch m = re.match(text);
    // EXPECT rather than ASSERT: on a mismatch the captures are empty, toInt gives 0, and the
    // caller's checks report the bad value.
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    double v = m.captured(2).toInt() * 1e6;
    if (style == 0) {
        v += m.captured(3).toInt();
    } else if (style == 1) {
        EXPECT_LT(m.captured(4).toInt(), 60);
        // Example "52° 15,0000’": 15 minutes × 1e6 / 60 = 250000, giving 52250000.
        v += (m.captured(4).toInt() + m.captured(5).toInt() / 1e4) * 1e6 / 60;
    } else {
        EXPECT_LT(m.captured(6).toInt(), 60);
        EXPECT_LT(m.captured(7).toInt(), 60);
        // Example "21° 00’ 44,44’’": 44.44 / 60 = 0.74067 min, × 1e6 / 60 = 12344.4, so 21012344.4
        // reads back 0.6 below 21012345.
        v += (m.captured(6).toInt() + (m.captured(7).toInt() + m.captured(8).toInt() / 100.0) / 60) * 1e6 / 60;
    }
    // A signed text must carry no letter, and a lettered text no sign; the letter must belong to
    // the axis.
    if (signedForm) {
        EXPECT_TRUE(m.captured(9).isEmpty());
        negative = m.captured(1) == QLatin1String("-");
    } else {
        EXPECT_TRUE(m.captured(1).isEmpty());
        const QString letter = m.captured(9).trimmed();
        EXPECT_TRUE(axis == Lon ? (letter == "E" || letter == "W") : (letter == "N" || letter == "S"));
        negative = letter == "W" || letter == "S";
    }
    return negative ? -v : v;
}

TEST(GeoCoordFormat, TextsReadBackInEveryStyle)
{
    const int values[] = {0, 1, -1, 90000000, -90000000, 180000000, -180000000, 19500000,
                          -19500000, 52250000, 21012345, -179999999, 999999, 16666, 16667,
                          277, 278, -123456789};
    // Largest truncation per style, in millionths of a degree.
    const double slack[] = {0.0, 99.0 / 60, 9999.0 / 3600};
    for (int v : values) {
        for (Axis axis : {Lon, Lat}) {
            for (int style = 0; style < 3; ++style) {
                for (bool sign : {false, true}) {
                    SCOPED_TRACE(testing::Message() << v << " style " << style << " sign " << sign);
                    const QString text = fmt(axis, v, style, sign);
                    bool negative = false;
                    const double back = readBack(text, axis, style, sign, negative);
                    // A negative lost would mean the text lies above the exact magnitude; 1e-6
                    // only absorbs floating-point rounding.
                    const double lost = std::abs(double(v)) - std::abs(back);
                    EXPECT_GE(lost, -1e-6);
                    EXPECT_LE(lost, slack[style] + 1e-6);
                    EXPECT_EQ(negative, v < 0);
                    if (style == 0) {
                        // Decimal degrees parse back exactly, sign included.
                        int parsed = 0;
                        EXPECT_GT(GeoCoord::ParseDegrees(text, parsed), 0);
                        // The lettered form has no sign, so it parses to the magnitude; the
                        // trailing degree sign and letter end the read without failing it.
                        EXPECT_EQ(parsed, sign ? v : std::abs(v));
                    }
                }
            }
        }
    }
}

// Restores CoordinateFormat::Global() after each test, so a changed style does not reach later
// tests in the process.
class GlobalFormat : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = CoordinateFormat::Global(); }
    void TearDown() override { CoordinateFormat::Global() = m_saved; }
    CoordinateFormat m_saved;
};

TEST_F(GlobalFormat, PointTextsFollowTheProcessSetting)
{
    // The first argument is longitude, the second latitude; the point text puts latitude first,
    // joined by "; ".
    const MapPoint p(19500000, 52250000);
    EXPECT_EQ(GeoCoord::FormatPointText(p), QString::fromUtf8("52,250000° N; 19,500000° E"));

    CoordinateFormat::Global().style = CoordinateFormat::DegreesMinutes;
    CoordinateFormat::Global().signedForm = true;
    EXPECT_EQ(GeoCoord::FormatLatitude(p), QString::fromUtf8("+52° 15,0000’"));
    EXPECT_EQ(GeoCoord::FormatLongitude(p), QString::fromUtf8("+19° 30,0000’"));

    // The map-library text is in code page 1250: degree 0xB0, minute 0x92.
    const MapText t = GeoCoord::FormatPoint(p);
    EXPECT_STREQ(t.c_str(), "+52\xB0 15,0000\x92; +19\xB0 30,0000\x92");
}

TEST(GeoCoordNmea, Forms)
{
    // NMEA form is unsigned ddmm.mmmm for latitude and dddmm.mmmm for longitude; e.g. 21012345
    // gives 0.012345 × 60 = 0.7407 min, so 02100.7407.
    EXPECT_EQ(GeoCoord::FormatNmeaLongitude(-19500000), QStringLiteral("01930.0000"));
    EXPECT_EQ(GeoCoord::FormatNmeaLatitude(52250000), QStringLiteral("5215.0000"));
    EXPECT_EQ(GeoCoord::FormatNmeaLongitude(21012345), QStringLiteral("02100.7407"));
    EXPECT_EQ(GeoCoord::FormatNmeaLatitude(-90000000), QStringLiteral("9000.0000"));
    EXPECT_EQ(GeoCoord::FormatNmeaLongitude(0), QStringLiteral("00000.0000"));
}

TEST(GeoCoordParse, DegreeTexts)
{
    // read is the count of characters consumed, and 0 means failure. Only the comma is a decimal
    // separator, so "19.5" stops after 2 characters; digits past the sixth decimal are dropped.
    // Values above 180 are rejected. A space ends the number, but a trailing sign or comma fails
    // the whole text.
    struct Case { const char *text; int read; int value; } cases[] = {
        {"19,5", 4, 19500000},
        {"-19", 3, -19000000},
        {"+-7,25", 6, -7250000},
        {"19.5", 2, 19000000},
        {"19 E", 2, 19000000},
        {"180", 3, 180000000},
        {"19,1234567", 10, 19123456},
        {"+19,500000\u00b0", 10, 19500000},
        {"0", 1, 0},
        {"181", 0, 0},
        {"19,", 0, 0},
        {"1234", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"--5", 0, 0},
        {",5", 0, 0},
        {"19,5,", 0, 0},
        {"19,5-", 0, 0},
        {"19,5+", 0, 0},
        {"19+", 0, 0},
        {"19-", 0, 0},
    };
    for (const Case &c : cases) {
        // 777 is a sentinel that shows a failed parse leaves value untouched.
        int value = 777;
        EXPECT_EQ(GeoCoord::ParseDegrees(QString::fromUtf8(c.text), value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 777) << c.text << " (nothing stored on error)";
    }
}

TEST(GeoCoordDistance, WholeMetresOnTheSphere)
{
    // One degree along the equator is 111132 m; across the date line, 179.5 and -179.5 are one
    // degree apart; at a pole, longitude does not matter.
    struct Case { MapPoint a; MapPoint b; int metres; } cases[] = {
        {{0, 0}, {0, 0}, 0},
        {{19500000, 52250000}, {19500000, 52250000}, 0},
        {{0, 0}, {1000000, 0}, 111132},
        {{-1000000, 0}, {1000000, 0}, 222264},
        {{179500000, 0}, {-179500000, 0}, 111132},  // across the date line
        {{0, 0}, {180000000, 0}, 20003777},         // antipodes
        {{0, 90000000}, {0, -90000000}, 20003777},  // pole to pole
        {{0, 90000000}, {123000000, 90000000}, 0},  // one pole, any longitude
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GeoCoord::Distance(c.a, c.b), c.metres) << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
        // The distance must be the same in both directions.
        EXPECT_EQ(GeoCoord::Distance(c.b, c.a), c.metres);
    }
}

} // namespace
