#pragma once
// Coordinate texts and distances. Positions are integers in millionths of a
// degree (MapPoint: x = longitude, y = latitude). Texts come in three
// styles, with a trailing hemisphere letter or a leading sign, chosen once
// for the whole process through CoordinateFormat.

#include "libwin/MapDefs.h"

#include <QString>
#include <QStringView>

// The process-wide coordinate text setting; the map panel's display settings
// change it, every coordinate text of the client reads it.
struct CoordinateFormat
{
    enum Style : int {
        DecimalDegrees = 0,        // 52,250000° N
        DegreesMinutes = 1,        // 52° 15,0000’ N
        DegreesMinutesSeconds = 2, // 52° 15’ 00,00’’ N
    };

    int style = DecimalDegrees;
    bool signedForm = false; // true: leading '+'/'-' instead of the letter

    static CoordinateFormat &Global();
};

namespace GeoCoord {

// Mean earth radius the distances use, in metres.
constexpr int EarthRadius = 6367400;

// Texts of one coordinate in the global format. The degree sign is U+00B0,
// the minute mark U+2019 (bytes 0xB0 and 0x92 in code page 1250). The
// decimal separator is a comma.
QString FormatLongitude(const MapPoint &point);
QString FormatLatitude(const MapPoint &point);
// The same in an explicit format.
QString FormatLongitude(int value, const CoordinateFormat &format);
QString FormatLatitude(int value, const CoordinateFormat &format);

// "latitude; longitude": as a code page 1250 map-library text and as a text.
MapText FormatPoint(const MapPoint &point);
QString FormatPointText(const MapPoint &point);

// NMEA forms of |value|: longitude dddmm.mmmm, latitude ddmm.mmmm. With
// exact set the minutes get six decimals (dddmm.mmmmmm), which hold a
// millionth of a degree exactly (a millionth of a degree is 0.00006 minute),
// so that a reader of the full field gets the value back.
QString FormatNmeaLongitude(int value, bool exact = false);
QString FormatNmeaLatitude(int value, bool exact = false);

// Parses a degree text: optional '+', optional '-', 1 to 3 digits of degrees
// (at most 180), optionally a comma and fraction digits (the first six
// count). Returns the number of characters read and stores the value in
// millionths of a degree; 0 on error, with nothing stored.
int ParseDegrees(QStringView text, int &value);

// Great-circle distance in whole metres (truncated), spherical law of
// cosines on a sphere of EarthRadius.
int Distance(const MapPoint &p1, const MapPoint &p2);

// A point in radians with the sine and cosine of its latitude, for many
// distances from one point: Distance(Radians(p1), Radians(p2)) is
// Distance(p1, p2) to the last bit.
struct Radians
{
    long double lon;
    long double sinLat;
    long double cosLat;
    explicit Radians(const MapPoint &p);
};
int Distance(const Radians &p1, const Radians &p2);

} // namespace GeoCoord
