#pragma once
// Record blocks for history tests, built byte by byte in the server's
// 160-byte little-endian form. Times are local; GPSTIME = local time minus
// the correction in force (hours).

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <vector>

namespace RecordBlock {

// Day-based date-times (days since 30 December 1899, as the database keeps
// them): units, a day and a series of records on it.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;
constexpr double kMonday = 40000.0;   // 6 July 2009, a Monday, midnight
constexpr double kStart = 40000.25;   // that Monday, 06:00
constexpr double kStep = 2.0 / 1440.0; // two minutes between records

// Inputs (SENSORBIN bits).
constexpr int kIgnition = 0x20;    // input 5
constexpr int kEngine = 0x40;      // input 6

struct Rec
{
    qint64 id = 0;
    double local = 0;
    int kind = 0;
    int state = 0;
    int speed = 0;
    int status = 3;   // GPS status: above 1 a valid position
    int inputs = 0;   // SENSORBIN
    int driver = 0;
    int deleted = 2;  // CALCDELETED: 1 deleted, 2 valid
    double fuel = 0;
    double dist = 0;
    double odometer = 0;
    int lon = 0;
    int lat = 0;
    int temp = 0;
    int dir = 0;
    int sats = 0;     // GPSSATNUM
    int rota = 0;        // SENSORROTA
    int sensorFuel = 0;  // SENSORFUEL, the raw sensor
    int suppFuel = 0;    // SENSORSUPPFUEL
};

inline void putI32(QByteArray &b, qsizetype at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
inline void putI64(QByteArray &b, qsizetype at, qint64 v) { qToLittleEndian<qint64>(v, b.data() + at); }
inline void putF32(QByteArray &b, qsizetype at, float v)
{
    qToLittleEndian<quint32>(std::bit_cast<quint32>(v), b.data() + at);
}
inline void putF64(QByteArray &b, qsizetype at, double v)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(v), b.data() + at);
}

inline QByteArray blockOf(const std::vector<Rec> &recs, double correctionHours = 0)
{
    QByteArray b(qsizetype(recs.size()) * 160, '\0');
    qsizetype o = 0;
    for (const Rec &r : recs) {
        putI64(b, o + 0, r.id);
        putI32(b, o + 8, 77);                        // OBJID
        putI32(b, o + 28, r.kind);
        putI32(b, o + 32, r.state);
        putI32(b, o + 36, r.sensorFuel);
        putI32(b, o + 40, r.suppFuel);
        putI32(b, o + 44, r.temp);
        putI32(b, o + 48, r.rota);
        putI32(b, o + 52, r.inputs);
        putF64(b, o + 64, r.local - correctionHours / 24.0);
        putI32(b, o + 72, r.sats);
        putI32(b, o + 76, r.dir);
        putI32(b, o + 80, r.speed);
        putI32(b, o + 84, r.status);
        putI32(b, o + 88, r.lon);
        putI32(b, o + 92, r.lat);
        putI32(b, o + 104, r.driver);
        putF64(b, o + 120, r.fuel);
        putF64(b, o + 128, r.dist);
        putF64(b, o + 144, r.odometer);
        putI32(b, o + 152, r.deleted);
        putI32(b, o + 156, -1);                      // unused tail
        o += 160;
    }
    return b;
}

} // namespace RecordBlock
