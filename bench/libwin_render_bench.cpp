// Full build of the map view's off-screen image: a 1920 x 1080 view of the
// large synthetic plan (a dense city of at least 100,000 objects), from
// Rebuild until the drawing thread has finished, with and without labels, at
// every zoom level of the plan's style; and the same view over denser plans,
// to show how the build time grows with the objects on screen (the `objects`
// counter: objects the geometry pass drew).
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "tools/mapgen/MapGen.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

struct Plan
{
    explicit Plan(int minimumObjects)
    {
        MapGen::SceneOptions o;
        o.minimumObjects = minimumObjects;
        town = MapGen::WriteDenseCity(dir.filePath("duze.map").toStdString(), o);
        module = std::make_unique<MapCombinedModule>(new MapDynamicModule(MapText(town.mapPath.c_str())));
    }
    QTemporaryDir dir;
    MapGen::SceneResult town;
    std::unique_ptr<MapCombinedModule> module;
};

Plan &PlanOf(int minimumObjects)
{
    static std::map<int, std::unique_ptr<Plan>> plans;
    auto &plan = plans[minimumObjects];
    if (!plan)
        plan = std::make_unique<Plan>(minimumObjects);
    return *plan;
}

// Builds the image of one view again and again: Rebuild starts the drawing
// thread, the closing repaint request ends the wait.
void BuildRepeatedly(benchmark::State &state, Plan &plan, int zoom, bool labels)
{
    std::atomic<int> finished{0};
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 1920, 1080}, [&] {
        finished.fetch_add(1);
        finished.notify_all();
    });
    view.SetShowText(labels);
    view.StopDisplay(); // no build while setting up
    view.SetMapModule(plan.module.get());
    view.SetZoom(zoom, false);
    view.StartDisplay();
    view.StopDrawThread();
    for (auto _ : state) {
        const int before = finished.load();
        view.Rebuild();
        finished.wait(before);
        view.StopDrawThread();
    }
    state.counters["objects"] = view.ObjectsDrawn();
    state.counters["labels"] = view.Labels().Count();
    state.counters["plan_objects"] = plan.town.objects;
    view.SetMapModule(nullptr);
}

// The large plan (100,000 objects and more) from the whole plan (level 0,
// about 4 m a pixel) to single buildings (level 4, about 0.25 m a pixel).
void BM_FullBuild1920x1080(benchmark::State &state)
{
    BuildRepeatedly(state, PlanOf(100000), int(state.range(0)), state.range(1) != 0);
}

// Denser plans at the level where buildings show: more objects on screen.
void BM_BuildByObjectsOnScreen(benchmark::State &state)
{
    BuildRepeatedly(state, PlanOf(int(state.range(0))), 4, true);
}

} // namespace

BENCHMARK(BM_FullBuild1920x1080)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"zoom", "labels"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildByObjectsOnScreen)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->ArgName("plan_min")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
