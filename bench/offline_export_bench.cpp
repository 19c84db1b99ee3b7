// Records CSV export of a long history: 650,000 records (75 days at about
// 10-second intervals) loaded and prepared once, then written with the
// default settings (TAB, decimal comma) the way the history window's
// export command does: First, one line per passing record, Move(1).
//
//   CsvToMemory   the lines into a growing in-memory buffer (formatting only)
//   CsvToFile     the lines into a file in the temporary folder
// items_per_second is the figure to compare with the target of 1,000,000
// records/s.
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/RecordExport.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <bit>

namespace {

constexpr int kRecords = 650000;
constexpr double kStart = 46000.0;
constexpr double kStep = 10.0 / 86400.0;

void putI32(char *p, qint32 v) { qToLittleEndian<qint32>(v, p); }
void putF64(char *p, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), p); }

AlarmInterbaseDatabase &database()
{
    static AlarmInterbaseDatabase *db = [] {
        QByteArray block(qsizetype(kRecords) * 160, '\0');
        char *p = block.data();
        double fuel = 300;
        for (int i = 0; i < kRecords; ++i, p += 160) {
            putI32(p + 8, 7);
            putI32(p + 28, i % 50 == 0 ? 1 : 0);
            putI32(p + 44, 15 + i % 10);
            putI32(p + 52, 0x60);
            putF64(p + 64, kStart + i * kStep);
            putI32(p + 76, (i * 7) % 360);
            putI32(p + 80, 40 + i % 60);
            putI32(p + 84, 3);
            putI32(p + 88, 21000000 + (i % 100000) * 7);
            putI32(p + 92, 52000000 + (i % 100000) * 3);
            fuel = fuel > 20 ? fuel - 0.0004 : 300;
            putF64(p + 120, fuel);
            putF64(p + 128, 0.11);
            putI32(p + 152, 2);
        }
        auto *out = new AlarmInterbaseDatabase;
        out->SetTankSize(400);
        out->LoadBinary(block);
        out->Prepare();
        return out;
    }();
    return *db;
}

void CsvToMemory(benchmark::State &state)
{
    AlarmInterbaseDatabase &db = database();
    const CsvSettings csv;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        RecordExport::WriteRecordsCsv(buffer, db, QStringLiteral("WX 12345"), csv);
        benchmark::DoNotOptimize(buffer.data().size());
    }
    state.SetItemsProcessed(state.iterations() * db.GetMaxId());
}
BENCHMARK(CsvToMemory)->Unit(benchmark::kMillisecond);

void CsvToFile(benchmark::State &state)
{
    AlarmInterbaseDatabase &db = database();
    const CsvSettings csv;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/records.csv");
    for (auto _ : state) {
        const auto status = RecordExport::SaveRecordsCsv(file, db, QStringLiteral("WX 12345"), csv);
        if (status != RecordExport::Status::Ok)
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * db.GetMaxId());
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(CsvToFile)->Unit(benchmark::kMillisecond);

} // namespace
