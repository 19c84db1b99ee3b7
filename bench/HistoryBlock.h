#pragma once
// A long history for the history benchmarks: 75 days of records at
// 10-second intervals (648,000 records, 104 MB of block), with silent
// periods that produce break records, GPRS session records that the loader
// drops, and fuel fillings that the trips place on records; and one stop
// segment with a filling for each filling.

#include <QByteArray>
#include <QtEndian>

#include <bit>

namespace HistoryBlock {

constexpr int kRecords = 75 * 8640;
constexpr double kStart = 40000.0;
constexpr double kStep = 10.0 / 86400.0;

inline void putI32(char *p, qint32 v) { qToLittleEndian<qint32>(v, p); }
inline void putI64(char *p, qint64 v) { qToLittleEndian<qint64>(v, p); }
inline void putF64(char *p, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), p); }
inline void putF32(char *p, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), p); }

struct History
{
    QByteArray records;
    QByteArray trips;
    double firstTime = 0;
    double lastTime = 0;
};

inline const History &history()
{
    static const History h = [] {
        History out;
        out.records = QByteArray(qsizetype(kRecords) * 160, '\0');
        char *p = out.records.data();
        double t = kStart;
        double fuel = 300;
        out.firstTime = t;
        for (int i = 0; i < kRecords; ++i, p += 160) {
            // A 20-minute silence every 2,000 records (324 break records).
            if (i > 0 && i % 2000 == 0)
                t += 20.0 / 1440.0;
            t += kStep;
            int kind = 0;
            if (i % 1000 == 1)
                kind = 11;                // GPRS session opened
            else if (i % 1000 == 2)
                kind = 12;                // and closed
            else if (i % 97 == 0)
                kind = 1;
            // Slow consumption with a filling every 20,000 records.
            fuel -= 0.0005;
            if (i % 20000 == 0)
                fuel += 150;
            putI64(p + 0, 1000000 + i);
            putI32(p + 8, 77);
            putF64(p + 12, t);
            putI32(p + 20, i);
            putI32(p + 28, kind);
            putI32(p + 32, i % 5000 == 0 ? 0x1 : 0);
            putI32(p + 36, int(fuel * 10));
            putI32(p + 44, 21);
            putI32(p + 52, 0x60);
            putF64(p + 64, t);
            putI32(p + 72, 9);
            putI32(p + 76, (i * 7) % 360);
            putI32(p + 80, 40 + i % 50);
            putI32(p + 84, i % 3000 == 0 ? 1 : 3);
            putI32(p + 88, 21000000 + i % 100000);
            putI32(p + 92, 52000000 + i % 100000);
            putI32(p + 104, 5);
            putF64(p + 120, fuel);
            putF64(p + 128, 0.11);
            putF64(p + 144, 100000 + i * 0.11);
            putI32(p + 152, i % 777 == 0 ? 5 : 2);
        }
        out.lastTime = t;

        // One stop segment with a filling for each filling above.
        for (int i = 0; i < kRecords; i += 20000) {
            QByteArray s(96, '\0');
            const double start = kStart + i * kStep;
            putF64(s.data() + 16, start);
            putF64(s.data() + 40, start + kStep);
            putF32(s.data() + 76, 150.0f);
            out.trips += s;
            out.trips += QByteArray("Stacja\0Stacja\0", 14);
        }
        return out;
    }();
    return h;
}

} // namespace HistoryBlock
