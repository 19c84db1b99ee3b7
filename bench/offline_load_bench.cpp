// Loading a long history into the record database: 75 days of records at
// 10-second intervals (648,000 records, 104 MB of block), with silent
// periods that produce break records, GPRS session records that the loader
// drops, and fuel fillings that the trips place on records.
//
//   LoadOnly        LoadBinary of the whole block
//   LoadAndPass     LoadBinary, then one full filtered walk (First/Move with
//                   a time window and the not-deleted filter, reading the
//                   values a grid row shows)
//   FullPipeline    LoadBinary, Prepare, ApplyFuelEvents, then the walk
#include "offline/AlarmInterbaseDatabase.h"
#include "records/TrackDatabase.h"
#include "bench/HistoryBlock.h"

#include <benchmark/benchmark.h>

namespace {

using namespace HistoryBlock;

// One walk over the records that pass a time window and the not-deleted
// filter, reading what a record-grid row shows.
double walk(AlarmInterbaseDatabase &db, const History &h)
{
    db.ResetFilter();
    db.SetFilterNotDeleted();
    db.SetFilterFrom(h.firstTime + 1);
    db.SetFilterTo(h.lastTime - 1);
    double sum = 0;
    for (db.First(); !db.Eof(); db.Move(1)) {
        sum += db.GetTimeCurrent() + db.GetSpeedCurrent() + db.GetFuelLevelCurrent();
        sum += db.GetPositionCurrent().x;
    }
    return sum;
}

void LoadOnly(benchmark::State &state)
{
    const History &h = history();
    AlarmInterbaseDatabase db;
    for (auto _ : state) {
        db.LoadBinary(h.records);
        benchmark::DoNotOptimize(db.GetMaxId());
    }
    state.counters["records"] = db.GetMaxId();
}

void LoadAndPass(benchmark::State &state)
{
    const History &h = history();
    AlarmInterbaseDatabase db;
    for (auto _ : state) {
        db.LoadBinary(h.records);
        benchmark::DoNotOptimize(walk(db, h));
    }
    state.counters["records"] = db.GetMaxId();
}

void FullPipeline(benchmark::State &state)
{
    const History &h = history();
    TrackDatabase trips;
    trips.LoadBinary(h.trips);
    AlarmInterbaseDatabase db;
    db.SetTankSize(400);
    for (auto _ : state) {
        db.LoadBinary(h.records);
        db.Prepare();
        db.ApplyFuelEvents(trips);
        benchmark::DoNotOptimize(walk(db, h));
    }
    state.counters["records"] = db.GetMaxId();
    state.counters["segments"] = double(trips.GetReceived().size());
}

} // namespace

BENCHMARK(LoadOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadAndPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FullPipeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
