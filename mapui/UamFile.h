#pragma once
// User-object import files (*.uam): an 8-byte header, then 362-byte records
// of points of interest whose positions are in the Polish national grid
// (PUWG 1992: transverse Mercator on GRS80, central meridian 19 degrees east,
// scale 0.9993, false easting 500000 m, false northing -5300000 m).
//
// Record layout (little-endian):
//   0   int32  easting E, metres       4   int32  northing N, metres
//   8   byte   type code               9   64     first text
//   73  255    second text (comment)   328 byte   flag
//   329 byte   category code (1-based into UamBuiltInCategories)
//   330 32     third text
// Texts end at their first NUL byte (or fill the field) and are in the
// program's 8-bit code page.

#include "libwin/MapDefs.h"

#include <QString>

#include <cstdint>
#include <vector>

class UamException
{
public:
    explicit UamException(QString message) : m_message(std::move(message)) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

class UamRecord
{
public:
    static constexpr int Size = 362;

    // The 362 bytes of one record.
    explicit UamRecord(const unsigned char *bytes);

    // Grid metres to micro-degrees (truncated toward zero): the latitude in x,
    // the longitude in y (the import swaps them).
    static MapPoint GridToGeographic(int32_t easting, int32_t northing);

    MapPoint position;   // x latitude, y longitude
    uint8_t type = 0;
    QString firstText;
    QString secondText;
    bool flag = false;
    uint8_t category = 0;
    QString thirdText;
};

// Replaces records with the file's records, in file order. Throws
// UamException("Plik nie istnieje.") when the file cannot be opened. A short
// final record and bytes after the last whole record are ignored.
void ReadUamFile(const QString &fileName, std::vector<UamRecord> &records);

class UamBuiltInCategories
{
public:
    UamBuiltInCategories();
    // The name of a 1-based code; empty outside 1..61.
    QString GetName(int index) const;
    int Count() const { return int(m_names.size()); }

private:
    std::vector<QString> m_names;
};
