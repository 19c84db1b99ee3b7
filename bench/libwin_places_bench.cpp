// Reverse geocoding on a large synthetic plan (the dense city of the read
// benchmark, with its layer style file naming the CITY, STREET and REGION
// layers): the city, the street and the region of a grid of 400 probe points
// spread over the plan, one module kept open (blocks resident). Reported as
// probe points per second for each answer. PlaceOfRecord is what the vehicle
// table asks for every record: its city and its street (time per record).
#include "libwin/MapDynamicModule.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

const MapGen::SceneResult &DensePlan()
{
    static QTemporaryDir dir;
    static const MapGen::SceneResult plan = [] {
        MapGen::SceneOptions o;
        o.minimumObjects = 100000;
        return MapGen::WriteDenseCity((dir.path() + "/dense.map").toStdString(), o);
    }();
    return plan;
}

std::vector<MapPoint> Probes(const MapAreaStruct &area)
{
    std::vector<MapPoint> probes;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            probes.emplace_back(int(int64_t(area.max_x) * (2 * i + 1) / 40), int(int64_t(area.max_y) * (2 * j + 1) / 40));
    return probes;
}

template <MapText (MapModule::*Answer)(MapPoint)>
void PlaceOfPoints(benchmark::State &state)
{
    const MapGen::SceneResult &plan = DensePlan();
    MapDynamicModule m(MapText(plan.mapPath.c_str()));
    const std::vector<MapPoint> probes = Probes(plan.area);
    for (const MapPoint &p : probes) // warm the block cache
        (m.*Answer)(p);
    int64_t answered = 0;
    for (auto _ : state) {
        for (const MapPoint &p : probes)
            benchmark::DoNotOptimize((m.*Answer)(p));
        answered += int64_t(probes.size());
    }
    state.SetItemsProcessed(answered);
}

void PlaceOfRecord(benchmark::State &state)
{
    const MapGen::SceneResult &plan = DensePlan();
    MapDynamicModule m(MapText(plan.mapPath.c_str()));
    const std::vector<MapPoint> probes = Probes(plan.area);
    for (const MapPoint &p : probes) { // warm the block cache
        m.GetPointCity(p);
        m.GetPointStreet(p);
    }
    size_t i = 0;
    for (auto _ : state) {
        const MapPoint &p = probes[i];
        benchmark::DoNotOptimize(m.GetPointCity(p));
        benchmark::DoNotOptimize(m.GetPointStreet(p));
        i = (i + 1) % probes.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(PlaceOfRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaceOfPoints<&MapModule::GetPointCity>)->Name("PlaceOfPoints/city")->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceOfPoints<&MapModule::GetPointStreet>)->Name("PlaceOfPoints/street")->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceOfPoints<&MapModule::GetPointRegion>)->Name("PlaceOfPoints/region")->Unit(benchmark::kMillisecond);
