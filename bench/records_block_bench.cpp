// Decoding record blocks: 160-byte little-endian records, as a history
// request answers them.
#include "records/DbRecData.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

// Record count of the synthetic block; both benchmarks scale their item and byte counts by it.
constexpr int Records = 100000;

// Writes v little-endian whatever the host byte order: byte i holds bits 8i to 8i+7, so 0x01020304
// is stored as 04 03 02 01.
void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put64(unsigned char *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The block is built once, on the first call, through a function-local static. Both benchmarks
// call this before their timed loops, so building it is not measured.
const QByteArray &block()
{
    static const QByteArray data = [] {
        // The buffer starts zero-filled, so any byte the loop below leaves unwritten reads as
        // zero.
        QByteArray b(qsizetype(Records) * DbRecData::BlockSize, '\0');
        auto *p = reinterpret_cast<unsigned char *>(b.data());
        for (int i = 0; i < Records; ++i, p += DbRecData::BlockSize) {
            put64(p + 0, uint64_t(1000000 + i));
            put32(p + 8, 42);
            // Each record's time is 1/1440 after the previous one, so record 1440 lies exactly 1.0
            // past record 0.
            double t = 39777.0 + i / 1440.0;
            uint64_t bits;
            // memcpy moves the double's bit pattern into an integer without breaking aliasing
            // rules, so put64 can store it byte by byte.
            std::memcpy(&bits, &t, 8);
            put64(p + 12, bits);
            put64(p + 64, bits);
            // Per-record values at offsets 20 to 60 in steps of 4; for i = 1, offset 20 gets 27.
            for (int off = 20; off < 64; off += 4)
                put32(p + off, uint32_t(i * 7 + off));
            // For small i the int result is negative and wraps when cast, e.g. i = 0, off = 72
            // gives 2^32 - 72.
            for (int off = 72; off < 120; off += 4)
                put32(p + off, uint32_t(i * 3 - off));
            // Four doubles, at offsets 120, 128, 136 and 144.
            for (int off = 120; off < 152; off += 8) {
                double v = i * 0.25 + off;
                std::memcpy(&bits, &v, 8);
                put64(p + off, bits);
            }
            put32(p + 152, 2);
        }
        return b;
    }();
    return data;
}

// Into a vector that keeps its capacity between rounds, as a database that
// is loaded again.
void BM_DecodeBlockIntoVector(benchmark::State &state)
{
    const QByteArray &data = block();
    std::vector<DbRecData> records;
    // Capacity above Records, and clear() keeps it, so appending one round's records needs no
    // reallocation inside the timed loop.
    records.reserve(Records + 10);
    for (auto _ : state) {
        records.clear();
        DbRecData::DecodeBlock(data, records);
        // Both calls keep the decoded stores from being dropped as unused.
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Records);
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_DecodeBlockIntoVector)->Unit(benchmark::kMillisecond);

// One scratch record handed to a callback, nothing stored.
void BM_DecodeBlockInPlace(benchmark::State &state)
{
    const QByteArray &data = block();
    for (auto _ : state) {
        int64_t sum = 0;
        // Summing two fields gives the decode an observable result; the record's position argument
        // is ignored.
        DbRecData::ForEachBlockRecord(data, [&](const DbRecData &r, qsizetype) {
            sum += r.GPSSPEED + r.RECID;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Records);
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_DecodeBlockInPlace)->Unit(benchmark::kMillisecond);

} // namespace
