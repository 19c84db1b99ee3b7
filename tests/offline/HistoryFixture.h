#pragma once
// A small history built in code for the export, report and recorder tests:
// the record block (160-byte records) and the trip block (96-byte segments
// with their two place names) of one object on one morning, and helpers to
// compare a written file with its golden copy under tests/offline/golden.
//
// The history (GPS times UTC; the tests run with a correction of +1 h):
//   1  08:00:00  time record, Warsaw, 57 km/h to 270 deg., 18 C, 43.5 l
//   2  08:05:00  time record, valid 2-D fix, 100 km/h, no temperature
//   3  08:06:30  event record (inputs 0-7 all on), status only, 0 km/h
//   -- 24 minutes of silence: the database puts a break record here --
//   4  08:30:00  time record, 949 km/h and 110 l in a 100 l tank (bad data)
//   5  08:31:00  alarm record (kind 9), not deleted
//   6  08:40:00  time record, west and south of the zero meridian/equator
// One trip 08:00-08:30 (two segments joined) with a stop after it, one
// filling; place names with Polish letters and the separator ";" in them.

#include "RecordBlock.h"

#include "offline/AlarmInterbaseDatabase.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <bit>
#include <functional>
#include <vector>

namespace HistoryFixture {

// 2026-03-02 00:00 (a Monday) as a day-based date-time.
constexpr double kDay = 46083.0;
using RecordBlock::kMinute;
using RecordBlock::kSecond;
constexpr int kTank = 100;
constexpr int kObjectId = 77;

inline void putI32(QByteArray &b, qsizetype at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
inline void putF32(QByteArray &b, qsizetype at, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), b.data() + at); }
inline void putF64(QByteArray &b, qsizetype at, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), b.data() + at); }

// Records as RecordBlock describes them; here with no correction, so their
// "local" time is the GPS time the server sends.
using Rec = RecordBlock::Rec;

inline QByteArray recordBlock(const std::vector<Rec> &recs)
{
    return RecordBlock::blockOf(recs, 0);
}

struct Seg
{
    double start = 0;        // UTC
    double end = 0;
    int inputs = 0x40;       // engine on: a trip segment
    double dist = 0;
    float startFuel = 0;
    float endFuel = 0;
    float filled = 0;
    float drained = 0;
    int driver = 0;
    int state = 0;
    int startLon = 0, startLat = 0, endLon = 0, endLat = 0;
    QString from;
    QString to;
    int objectId = kObjectId;
};

inline QByteArray tripBlock(const std::vector<Seg> &segs)
{
    QByteArray out;
    for (const Seg &s : segs) {
        QByteArray b(96, '\0');
        putI32(b, 8, s.objectId);
        putF64(b, 16, s.start);
        putI32(b, 24, s.startLon);
        putI32(b, 28, s.startLat);
        putF32(b, 32, s.startFuel);
        putF64(b, 40, s.end);
        putI32(b, 48, s.endLon);
        putI32(b, 52, s.endLat);
        putF32(b, 56, s.endFuel);
        putF64(b, 64, s.dist);
        putF32(b, 76, s.filled);
        putF32(b, 80, s.drained);
        putI32(b, 84, s.inputs);
        putI32(b, 88, s.driver);
        putI32(b, 92, s.state);
        out += b;
        out += s.from.toUtf8();
        out += '\0';
        out += s.to.toUtf8();
        out += '\0';
    }
    return out;
}

inline std::vector<Rec> records()
{
    const double t = kDay + 8.0 / 24.0;
    return {
        {.id = 1, .local = t, .speed = 57, .inputs = 0x60, .driver = 5, .fuel = 43.5, .dist = 0, .lon = 21012346,
         .lat = 52250000, .temp = 18, .dir = 270, .sats = 7},
        {.id = 2, .local = t + 5 * kMinute, .speed = 100, .status = 2, .inputs = 0x60, .driver = 5, .fuel = 42.25,
         .dist = 3.456, .lon = 21500000, .lat = 52234568, .temp = -128, .dir = 45, .sats = 5},
        {.id = 3, .local = t + 6 * kMinute + 30 * kSecond, .kind = 1, .status = 1, .inputs = 0xFF, .driver = 5,
         .fuel = 42.0, .dist = 0.5, .lon = 21510000, .lat = 52230000, .temp = 17},
        {.id = 4, .local = t + 30 * kMinute, .speed = 949, .inputs = 0x40, .driver = 5, .fuel = 110, .dist = 12.0,
         .lon = 21600000, .lat = 52200000, .temp = 200, .dir = 359, .sats = 9},
        {.id = 5, .local = t + 31 * kMinute, .kind = 9, .state = 1, .speed = 20, .fuel = 60, .dist = 0.25,
         .lon = 21610000, .lat = 52190000, .temp = 16, .dir = 90},
        {.id = 6, .local = t + 40 * kMinute, .speed = 12, .fuel = 58.5, .dist = 1.0, .lon = -3705000,
         .lat = -33456789, .temp = -5, .dir = 180, .sats = 4},
    };
}

inline std::vector<Seg> segments()
{
    const double t = kDay + 8.0 / 24.0;
    return {
        {.start = t, .end = t + 6 * kMinute, .dist = 3.956, .startFuel = 43.5f, .endFuel = 42.0f, .driver = 5,
         .startLon = 21012346, .startLat = 52250000, .endLon = 21510000, .endLat = 52230000,
         .from = QStringLiteral("Warszawa, Złota 44"), .to = QStringLiteral("Ząbki; Orla")},
        {.start = t + 10 * kMinute, .end = t + 30 * kMinute, .dist = 12.0, .startFuel = 42.0f, .endFuel = 40.0f,
         .driver = 5, .startLon = 21510000, .startLat = 52230000, .endLon = 21600000, .endLat = 52200000,
         .from = QStringLiteral("Ząbki; Orla"), .to = QStringLiteral("Marki <&> Stacja")},
        {.start = t + 30 * kMinute, .end = t + 40 * kMinute, .inputs = 0, .dist = 0, .startFuel = 40.0f,
         .endFuel = 58.5f, .filled = 20.0f, .drained = 1.5f, .driver = 5, .startLon = 21600000,
         .startLat = 52200000, .endLon = 21600000, .endLat = 52200000, .from = QStringLiteral("Marki <&> Stacja"),
         .to = QStringLiteral("Marki <&> Stacja")},
    };
}

// The fixture loaded into a record database (tank size first, as the main
// window does) and a trip database; its driver in the driver dictionary.
inline void load(AlarmInterbaseDatabase &db, TrackDatabase &trips)
{
    DriverDictionary.LoadXml(QStringLiteral(
        "<DRIVER><ROW><DRIVERID>5</DRIVERID><DRIVERNAME>Łukasz Żółw</DRIVERNAME></ROW></DRIVER>"));
    db.SetTankSize(kTank);
    db.LoadBinary(recordBlock(records()));
    db.Prepare();
    trips.LoadBinary(tripBlock(segments()));
    db.ApplyFuelEvents(trips);
}

// A longer history for the file sweeps: n time records a minute apart and
// n / 4 trips, so that every export is larger than a page of the small file
// systems the sweeps write into.
inline void loadMany(AlarmInterbaseDatabase &db, TrackDatabase &trips, int n = 300)
{
    const double t = kDay + 6.0 / 24.0;
    std::vector<Rec> recs;
    for (int i = 0; i < n; ++i)
        recs.push_back({.id = i + 1, .local = t + i * kMinute, .speed = 40 + i % 50, .inputs = 0x60, .driver = 5,
                        .fuel = 50 - i * 0.1, .dist = i * 0.8, .lon = 21000000 + i * 1234, .lat = 52000000 + i * 987,
                        .temp = 15, .dir = i % 360, .sats = 8});
    // Trips more than ten minutes apart stay trips of their own.
    std::vector<Seg> segs;
    for (int i = 0; i < n / 4; ++i) {
        const double start = t + i * 20 * kMinute;
        segs.push_back({.start = start, .end = start + 5 * kMinute, .dist = 1.5, .driver = 5,
                        .from = QStringLiteral("Start"), .to = QStringLiteral("Stop")});
    }
    DriverDictionary.LoadXml(QStringLiteral(
        "<DRIVER><ROW><DRIVERID>5</DRIVERID><DRIVERNAME>Łukasz Żółw</DRIVERNAME></ROW></DRIVER>"));
    db.SetTankSize(kTank);
    db.LoadBinary(recordBlock(recs));
    db.Prepare();
    trips.LoadBinary(tripBlock(segs));
}

// The first firmware variant with the wanted capabilities.
inline DeviceVariant variantWhere(const std::function<bool(const DeviceVariant &)> &want)
{
    for (int i = 0; i < PrvOrvelProperties::RowCount; ++i) {
        DeviceVariant v;
        v.index = i;
        if (want(v))
            return v;
    }
    ADD_FAILURE() << "no such variant";
    return DeviceVariant();
}

inline QString goldenPath(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/offline/golden/") + name;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares bytes with the golden file; ORVEL_UPDATE_GOLDEN=1 (the
// offline_golden_update target) rewrites the golden file instead. On a
// difference the actual bytes go next to the test program and the message
// gives the diff command.
inline ::testing::AssertionResult matchesGolden(const QString &name, const QByteArray &actual)
{
    const QString golden = goldenPath(name);
    if (qEnvironmentVariableIntValue("ORVEL_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(golden).absolutePath());
        QFile f(golden);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot update " << golden.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QByteArray expected = readFile(golden);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QString out = TestEnv::binaryDir() + QStringLiteral("/golden-actual/") + name;
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile f(out);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(actual);
    return ::testing::AssertionFailure() << "differs from its golden copy: diff " << golden.toStdString() << ' '
                                         << out.toStdString();
}

// 16 bytes a line: offset, hexadecimal bytes (for golden copies of binary
// files that a diff can show).
inline QByteArray hexDump(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); i += 16) {
        out += QByteArray::number(i, 16).rightJustified(6, '0');
        for (qsizetype j = i; j < std::min(bytes.size(), i + 16); ++j)
            out += ' ' + QByteArray::number(uchar(bytes[j]), 16).rightJustified(2, '0');
        out += '\n';
    }
    return out;
}

} // namespace HistoryFixture
