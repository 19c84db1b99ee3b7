// User-object import files: layout, texts, categories, and grid positions
// against an independent inverse transverse Mercator (Kruger series to the
// sixth order of n, with the conformal latitude inverted by iteration).
#include "mapui/UamFile.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Geographic degrees (latitude, longitude) of a PUWG 1992 grid position.
std::pair<double, double> referenceInverse(double easting, double northing)
{
    // Ellipsoid semi-major axis a and flattening f; n is the third flattening, and its powers up
    // to the sixth feed every series term below.
    const double a = 6378137.0, f = 1.0 / 298.257222101;
    const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    // A is the rectifying radius: the length of one radian of meridian arc. Dividing a grid
    // distance by k0*A turns it into the dimensionless xi and eta used by the series.
    const double A = a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    const double beta[6] = {
        n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800,
        n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720,
        17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720,
        4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600,
        4583 * n5 / 161280 - 108847 * n6 / 3991680,
        20648693 * n6 / 638668800,
    };
    const double k0 = 0.9993;
    // The northing is shifted by 5300000 before scaling, so xi measures arc from the equator. The
    // easting loses 500000, so eta is zero on the central meridian.
    const double xi = (northing + 5300000.0) / (k0 * A);
    const double eta = (easting - 500000.0) / (k0 * A);
    double xiP = xi, etaP = eta;
    // The Kruger terms are subtracted one by one, with beta[j - 1] paired with the multiples 2j,
    // to carry xi and eta onto the sphere.
    for (int j = 1; j <= 6; ++j) {
        xiP -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        etaP -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
    }
    // chi is the conformal latitude. The longitude is measured from the central meridian, so etaP
    // = 0 gives lambda = 0.
    const double chi = std::asin(std::sin(xiP) / std::cosh(etaP));
    const double lambda = std::atan2(std::sinh(etaP), std::cos(xiP));
    const double e = std::sqrt(f * (2 - f));
    // Fixed-point iteration that inverts the conformal latitude, starting from phi = chi. Twenty
    // passes are far more than double precision needs at these latitudes.
    double phi = chi;
    for (int i = 0; i < 20; ++i)
        phi = 2 * std::atan(std::tan(M_PI / 4 + chi / 2) *
                            std::pow((1 + e * std::sin(phi)) / (1 - e * std::sin(phi)), e / 2)) -
              M_PI / 2;
    // Adds the 19-degree central meridian, so easting 500000 maps to longitude 19 exactly.
    return {phi * 180.0 / M_PI, lambda * 180.0 / M_PI + 19.0};
}

// Builds one raw record of UamRecord::Size zeroed bytes: easting at 0 and northing at 4, a type
// byte, the first text at 9 (at most 64 bytes), the comment at 73 (at most 255), then the flag and
// category bytes. A text that fills its field gets no terminating zero.
QByteArray record(int32_t e, int32_t n, const QByteArray &first, const QByteArray &comment, uint8_t category,
                  uint8_t flag = 0)
{
    QByteArray r(UamRecord::Size, '\0');
    std::memcpy(r.data(), &e, 4);   // little-endian machine
    std::memcpy(r.data() + 4, &n, 4);
    r[8] = 7;
    std::memcpy(r.data() + 9, first.constData(), size_t(std::min<qsizetype>(first.size(), 64)));
    std::memcpy(r.data() + 73, comment.constData(), size_t(std::min<qsizetype>(comment.size(), 255)));
    r[328] = char(flag);
    r[329] = char(category);
    return r;
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // Every call writes the same path, so a later call replaces the earlier file.
    const QString path = dir.path() + QStringLiteral("/objects.uam");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(UamGrid, PositionsAcrossPolandMatchAnIndependentInverse)
{
    const struct
    {
        const char *place;
        int32_t e, n;
    } cases[] = {
        {"Warszawa", 637000, 486000}, {"Szczecin", 206000, 612000}, {"Gdańsk", 474000, 723000},
        {"Suwałki", 740000, 716000},  {"Przemyśl", 800000, 200000}, {"Zgorzelec", 210000, 380000},
        {"Zakopane", 568000, 148000}, {"central meridian", 500000, 400000},
    };
    for (const auto &c : cases) {
        const MapPoint p = UamRecord::GridToGeographic(c.e, c.n);
        const auto [lat, lon] = referenceInverse(c.e, c.n);
        // The reference value is truncated toward zero to micro-degrees. p.x is compared with
        // latitude, p.y with longitude, and each may differ by one unit.
        EXPECT_LE(std::abs(p.x - int32_t(std::trunc(lat * 1e6))), 1) << c.place;
        EXPECT_LE(std::abs(p.y - int32_t(std::trunc(lon * 1e6))), 1) << c.place;
        EXPECT_GT(lat, 49.0) << c.place;
        EXPECT_LT(lat, 55.0) << c.place;
    }
    // eta = 0 on the central meridian, so every northing must give exactly 19000000 micro-degrees.
    for (int32_t n : {0, 300000, 700000})
        EXPECT_EQ(UamRecord::GridToGeographic(500000, n).y, 19000000);
    // Far outside the grid: a defined value, no undefined conversion.
    const MapPoint far = UamRecord::GridToGeographic(INT32_MAX, INT32_MIN);
    (void)far;
}

TEST(UamFile, RecordsTextsAndCategories)
{
    QTemporaryDir dir;
    // Eight header bytes come before the first record.
    QByteArray bytes("HEADER!!");
    // Flag 5 must read as true: any nonzero byte counts.
    bytes += record(637000, 486000, QByteArray(64, 'A'), CodePage::toCp1250(QStringLiteral("Plac Zbawiciela, Łódź")), 3, 5);
    bytes += record(500000, 400000, "second", "", 61);
    // Trailing bytes too few for a whole record are dropped, which keeps the count at two.
    bytes += QByteArray(100, 'x');   // a short final record
    std::vector<UamRecord> records;
    // A record left in the vector before the call must be gone afterwards.
    records.emplace_back(reinterpret_cast<const unsigned char *>(bytes.constData() + 8)); // emptied by the reader
    ReadUamFile(writeFile(dir, bytes), records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].firstText, QString(64, QLatin1Char('A')));
    EXPECT_EQ(records[0].secondText, QStringLiteral("Plac Zbawiciela, Łódź"));
    EXPECT_TRUE(records[0].flag);
    EXPECT_EQ(records[0].type, 7);
    EXPECT_EQ(records[1].firstText, QStringLiteral("second"));
    EXPECT_FALSE(records[1].flag);
    EXPECT_EQ(records[1].position.y, 19000000);

    const UamBuiltInCategories categories;
    EXPECT_EQ(categories.GetName(records[0].category), QStringLiteral("Ambasada"));
    EXPECT_EQ(categories.GetName(records[1].category), QStringLiteral("Prom"));
    // Codes outside the built-in table, including negatives and 255, give an empty name.
    for (int code : {-1, 0, 1, 2, 62, 255})
        EXPECT_EQ(categories.GetName(code), QString()) << code;
}

TEST(UamFile, ShortAndMissingFiles)
{
    QTemporaryDir dir;
    std::vector<UamRecord> records;
    // A file shorter than the header yields no records.
    ReadUamFile(writeFile(dir, "1234"), records);
    EXPECT_TRUE(records.empty());
    ReadUamFile(writeFile(dir, QByteArray(8 + 361, '\0')), records);
    EXPECT_TRUE(records.empty());
    try {
        // A missing file throws, with the message shown to the user.
        ReadUamFile(dir.path() + QStringLiteral("/none.uam"), records);
        FAIL() << "no exception";
    } catch (const UamException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Plik nie istnieje."));
    }
}
