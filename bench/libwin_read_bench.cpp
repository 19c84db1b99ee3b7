// Reading every object of a large synthetic plan (a dense city of at least
// 100,000 objects from the fixture writer) through the map-file block cache:
// layer by layer, cluster by cluster, each object record fetched and its box
// decoded, as the drawing pass does. Objects listed in several clusters are
// read once per listing. Reported as objects per second.
//   ReadAllObjects/cold: a fresh module each pass (blocks loaded from the file)
//   ReadAllObjects/warm: one module kept open (blocks resident)
#include "libwin/MapDynamicModule.h"
#include "tools/mapgen/MapGen.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const std::string &DensePlan()
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        MapGen::SceneOptions o;
        o.minimumObjects = 100000;
        o.withLyr = false;
        return MapGen::WriteDenseCity((dir.path() + "/dense.map").toStdString(), o).mapPath;
    }();
    return path;
}

int64_t ReadAll(MapModule &m)
{
    int64_t objects = 0;
    for (int l = 0; l < m.LayerNum(); ++l)
        for (int c = 0; c < m.GetClusterNum(l); ++c)
            for (int i = 0, n = m.GetObjectNum(l, c); i < n; ++i) {
                const MapRecordPtr rec = m.GetObject(l, c, i);
                benchmark::DoNotOptimize(MapObjectMaxPoint(rec.as<MapObjectStruct>()));
                ++objects;
            }
    return objects;
}

void ReadAllObjectsCold(benchmark::State &state)
{
    const MapText name(DensePlan().c_str());
    int64_t objects = 0;
    for (auto _ : state) {
        MapDynamicModule m(name);
        objects += ReadAll(m);
    }
    state.SetItemsProcessed(objects);
    state.counters["objects_per_pass"] = double(objects) / double(state.iterations());
}

void ReadAllObjectsWarm(benchmark::State &state)
{
    MapDynamicModule m(MapText(DensePlan().c_str()));
    ReadAll(m);
    int64_t objects = 0;
    for (auto _ : state)
        objects += ReadAll(m);
    state.SetItemsProcessed(objects);
    state.counters["objects_per_pass"] = double(objects) / double(state.iterations());
}

} // namespace

BENCHMARK(ReadAllObjectsCold)->Name("ReadAllObjects/cold")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAllObjectsWarm)->Name("ReadAllObjects/warm")->Unit(benchmark::kMillisecond);
