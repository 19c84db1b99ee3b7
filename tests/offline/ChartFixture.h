#pragma once
// Small history fixtures for the chart, trace and trip-grid tests: records
// as a record block (RecordBlock.h) and trip segments as the 96-byte trip
// answer, both described field by field in the test.
#include "tests/offline/RecordBlock.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ChartFixture {

constexpr double kDay = 40000.0;   // 6 July 2009, a Monday, midnight
using RecordBlock::kMinute;
using RecordBlock::kSecond;
using RecordBlock::kIgnition;
using RecordBlock::kEngine;

// The client's registry key, where the trace and trip windows keep their
// settings.
inline const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

using RecordBlock::Rec;

// A time of day h:m, `day` days after kDay.
inline double at(int h, int m, int day = 0) { return kDay + day + (h * 60 + m) * kMinute; }

inline QByteArray recordBlock(const std::vector<Rec> &recs)
{
    return RecordBlock::blockOf(recs);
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
        RecordBlock::putI32(b, 8, 77);
        RecordBlock::putF64(b, 16, kDay + s.start * kMinute);
        RecordBlock::putF64(b, 40, kDay + s.end * kMinute);
        RecordBlock::putF64(b, 64, s.distance);
        RecordBlock::putF32(b, 76, s.filled);
        RecordBlock::putF32(b, 80, s.drained);
        RecordBlock::putI32(b, 84, s.inputs);
        RecordBlock::putI32(b, 88, s.driver);
        b.append(s.from).append('\0').append(s.to).append('\0');
        all += b;
    }
    return all;
}

} // namespace ChartFixture
