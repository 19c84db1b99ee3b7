// Live fleet store under a stream of record updates: 10,000 objects, one
// record stored by id per iteration, the name-ordered id list kept as is.
#include "records/CSObjectData.h"

#include <benchmark/benchmark.h>

static void BM_StoreRecordUpdate(benchmark::State &state)
{
    // Fleet size comes from the benchmark argument, 10000 as registered below.
    const int fleet = int(state.range(0));
    CSObjectData store;
    QList<int> ids;
    for (int i = 0; i < fleet; ++i) {
        ObjectDesc &o = store.GetOrCreateObject(1000 + i);
        // 7919 shares no factor with 10000, so the names are all distinct but not in id order; i =
        // 1 is named "Pojazd 7919".
        o.Name = QStringLiteral("Pojazd %1").arg((i * 7919) % fleet);
        o.Row = i + 1;
        ids.append(1000 + i);
    }
    store.AddObjectIdsByName(ids);

    DbRecData rec;
    rec.RECTYPE = 0;
    rec.GPSSTATUS = 3;
    int64_t recId = 1;
    int i = 0;
    for (auto _ : state) {
        // Cycles over ids 1000 to 1000 + fleet - 1, so each lookup finds an object created above.
        const int id = 1000 + (i++ % fleet);
        rec.RECID = ++recId;
        rec.OBJID = id;
        rec.GPSLONGITUDE = 21'000'000 + i % 5000;
        rec.GPSLATITUDE = 52'200'000 + i % 3000;
        ObjectDesc &o = store.GetOrCreateObject(id);
        o.Rec = rec;
        o.LiveTime = 1'700'000'000 + i;
        o.AddTracePoint(rec.GetPosition());
        benchmark::DoNotOptimize(o);
    }
    state.SetItemsProcessed(state.iterations());
    QList<int> kept;
    // After the loop, checks that the updates left the name-ordered list at fleet entries.
    store.GetObjectIds(kept);
    if (kept.size() != fleet)
        state.SkipWithError("ordered list changed");
}
BENCHMARK(BM_StoreRecordUpdate)->Arg(10000);
