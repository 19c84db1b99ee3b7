/*
 * Reads a file of fixed-size records behind an 8-byte header, turning each record's grid
 * coordinates into micro-degrees through the inverse Kruger series and its texts from code page
 * 1250. Built-in category names are looked up by a 1-based index.
 */
#include "mapui/UamFile.h"

#include "platform/CodePage.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

int32_t ReadInt32(const unsigned char *p)
{
    // Little-endian: bytes 01 00 00 00 read as 1, FF FF FF FF as -1.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

QString Text(const unsigned char *p, int size)
{
    // Stops at the first zero byte, or takes all size bytes when there is none.
    const void *nul = std::memchr(p, 0, size_t(size));
    const int length = nul ? int(static_cast<const unsigned char *>(nul) - p) : size;
    return CodePage::fromCp1250(QByteArrayView(reinterpret_cast<const char *>(p), length));
}

// Micro-degrees of an angle in degrees, truncated toward zero; out-of-range
// or undefined values (grid positions far outside the grid) saturate.
int32_t MicroDegrees(double degrees)
{
    // Example: 1.5 degrees gives 1500000, and -0.0000015 gives -1 because truncation goes toward
    // zero.
    const double v = std::trunc(degrees * 1000000.0);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

MapPoint UamRecord::GridToGeographic(int32_t easting, int32_t northing)
{
    const double rectifyingRadius = 6367449.14577;
    // Northing is offset by 5300000 and easting by 500000, each divided by 0.9993 and by the
    // rectifying radius to give the normalised xi and eta.
    const double xi = ((double(northing) + 5300000.0) / 0.9993) / rectifyingRadius;
    const double eta = ((double(easting) - 500000.0) / 0.9993) / rectifyingRadius;

    // Kruger series of GRS80, inverse direction.
    const double b[4] = {-0.0008377321681641, -5.905869626083e-08, -1.673488904988e-10, -2.167737805597e-13};
    double etaP = eta, xiP = xi;
    for (int k = 0; k < 4; ++k) {
        const double m = 2.0 * (k + 1);
        etaP += b[k] * std::cos(m * xi) * std::sinh(m * eta);
        xiP += b[k] * std::sin(m * xi) * std::cosh(m * eta);
    }
    // From the corrected etaP and xiP the conformal latitude chi follows, which the d series below
    // turns into phi.
    const double alpha = 2.0 * std::atan(std::exp(etaP)) - 1.5707963267948966;
    const double chi = std::asin(std::cos(alpha) * std::sin(xiP));
    const double d[4] = {0.003356551485597, 6.571873148459e-06, 1.764656426454e-08, 5.40048218776e-11};
    double phi = chi;
    for (int k = 0; k < 4; ++k)
        phi += d[k] * std::sin(2.0 * (k + 1) * chi);
    const double dLambda = std::atan(std::tan(alpha) / std::cos(xiP));

    const double toDegrees = 57.29577951308232;
    // Radians to degrees; the first coordinate comes from phi, the second from dLambda plus 19
    // degrees.
    return MapPoint(MicroDegrees(phi * toDegrees), MicroDegrees(dLambda * toDegrees + 19.0));
}

UamRecord::UamRecord(const unsigned char *bytes)
{
    // Record layout: bytes 0-3 easting, 4-7 northing, 8 type, 9-72 first text, 73-327 second text,
    // 328 flag, 329 category, 330-361 third text.
    position = GridToGeographic(ReadInt32(bytes), ReadInt32(bytes + 4));
    type = bytes[8];
    firstText = Text(bytes + 9, 64);
    secondText = Text(bytes + 73, 255);
    flag = bytes[328] != 0;
    category = bytes[329];
    thirdText = Text(bytes + 330, 32);
}

void ReadUamFile(const QString &fileName, std::vector<UamRecord> &records)
{
    QFile file(fileName);
    // A file that cannot be opened throws before records is cleared, so the caller's records stay
    // as they were.
    if (!file.open(QIODevice::ReadOnly))
        throw UamException(QStringLiteral("Plik nie istnieje."));
    records.clear();
    const qint64 size = file.size();
    // A file shorter than the 8-byte header gives no records, and the read loop drops a trailing
    // partial record.
    if (size < 8)
        return;
    file.read(8);
    records.reserve(size_t((size - 8) / UamRecord::Size));
    unsigned char buffer[UamRecord::Size];
    while (file.read(reinterpret_cast<char *>(buffer), UamRecord::Size) == UamRecord::Size)
        records.emplace_back(buffer);
}

UamBuiltInCategories::UamBuiltInCategories()
{
    static const char *const names[] = {
        "", "", "Ambasada", "Apteka", "Bank", "Bankomat", "Basen", "Biblioteka", "Cmentarz", "Dworzec",
        "Dyskoteka", "Fitness Club", "Hotel", "Kawiarnia", "Kino", "Kregielnia", "Kwiaciarnia", "Muzeum", "Park",
        "Pogotowie ratunkowe", "Komisariat", "Przemysl", "Pub", "Restauracja", "Sklep", "Stacja benzynowa",
        "Stadion", "Straz miejska", "Straz pozarna", "Szkola", "Szpital", "Teatr", "Urzad", "Poczta", "Galeria",
        "Miejsce zabaw", "Inne", "Taxi", "Kosciol", "Woda", "Obiekt sportowy", "Centrum handlowe", "Biurowiec",
        "Pomnik", "Autoserwis", "Parking", "Czarny punkt", "Radar", "Bar", "Stacja LPG", "Lotnisko",
        "Pole namiotowe", "Pensjonat", "Kwatera prywatna", "Wypozyczalnia i serwis sprzetu sportowego",
        "Wulkanizacja", "Myjnia samochodowa", "Przedszkole", "Latarnia morska", "Port", "Prom"};
    for (const char *name : names)
        m_names.push_back(QString::fromLatin1(name));
}

QString UamBuiltInCategories::GetName(int index) const
{
    // The index is 1-based, so 3 reads m_names[2]; 0 or an index past the end gives an empty name,
    // and so do 1 and 2, whose names are empty.
    if (index < 1 || index > int(m_names.size()))
        return QString();
    return m_names[size_t(index - 1)];
}
