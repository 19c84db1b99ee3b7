#pragma once
// Small history fixtures for the chart, trace and trip-grid tests: records
// written out as a 160-byte little-endian record block and trip segments as
// the 96-byte trip answer, both described field by field in the test.
#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <vector>

namespace ChartFixture {

constexpr double kDay = 40000.0;   // 6 July 2009, a Monday, midnight
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr int kIgnition = 0x20;    // input 5
constexpr int kEngine = 0x40;      // input 6

// One record; times are local (GPS time with no correction).
struct Rec
{
    double local = 0;
    int kind = 0;
    int speed = 0;
    int status = 3;
    int inputs = 0;
    int driver = 0;
    int deleted = 2;
    double fuel = 0;      // CALCFUEL
    int sensorFuel = 0;
    int suppFuel = 0;
    double odometer = 0;
    int rota = 0;
    int temp = 0;
    int dir = 0;
    int lon = 0;
    int lat = 0;
};

inline void putI32(QByteArray &b, qsizetype at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
inline void putI64(QByteArray &b, qsizetype at, qint64 v) { qToLittleEndian<qint64>(v, b.data() + at); }
inline void putF32(QByteArray &b, qsizetype at, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), b.data() + at); }
inline void putF64(QByteArray &b, qsizetype at, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), b.data() + at); }

inline QByteArray recordBlock(const std::vector<Rec> &recs)
{
    QByteArray b(qsizetype(recs.size()) * 160, '\0');
    qsizetype o = 0;
    qint64 id = 1;
    for (const Rec &r : recs) {
        putI64(b, o + 0, id++);
        putI32(b, o + 8, 77);
        putI32(b, o + 28, r.kind);
        putI32(b, o + 36, r.sensorFuel);
        putI32(b, o + 40, r.suppFuel);
        putI32(b, o + 44, r.temp);
        putI32(b, o + 48, r.rota);
        putI32(b, o + 52, r.inputs);
        putF64(b, o + 64, r.local);
        putI32(b, o + 76, r.dir);
        putI32(b, o + 80, r.speed);
        putI32(b, o + 84, r.status);
        putI32(b, o + 88, r.lon);
        putI32(b, o + 92, r.lat);
        putI32(b, o + 104, r.driver);
        putF64(b, o + 120, r.fuel);
        putF64(b, o + 144, r.odometer);
        putI32(b, o + 152, r.deleted);
        o += 160;
    }
    return b;
}

// One trip or stop segment; times in minutes after kDay.
struct Seg
{
    double start = 0;
    double end = 0;
    int inputs = kEngine;
    double distance = 1.0;
    float filled = 0;
    float drained = 0;
    int driver = 7;
    const char *from = "A";
    const char *to = "B";
};

inline QByteArray tripAnswer(const std::vector<Seg> &segs)
{
    QByteArray all;
    for (const Seg &s : segs) {
        QByteArray b(96, '\0');
        putI32(b, 8, 77);
        putF64(b, 16, kDay + s.start * kMinute);
        putF64(b, 40, kDay + s.end * kMinute);
        putF64(b, 64, s.distance);
        putF32(b, 76, s.filled);
        putF32(b, 80, s.drained);
        putI32(b, 84, s.inputs);
        putI32(b, 88, s.driver);
        b.append(s.from).append('\0').append(s.to).append('\0');
        all += b;
    }
    return all;
}

} // namespace ChartFixture
