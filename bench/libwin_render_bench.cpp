// Full build of the map view's off-screen image, from Rebuild until the
// drawing thread has finished, on a 1920 x 1080 view.
//
// The two views a dispatcher feels (the benchmark city of MapGen, 12 x 6.75
// km, dense in its middle):
//   BM_CityView  level 2: about 3 x 1.7 km of the middle, every building,
//                street, park and point (14,000 objects and more in view,
//                250 labels and more placed);
//   BM_WideView  level 0: the whole city with its street names (250 labels
//                and more).
// Counters: in_view (objects of the shown layers whose box meets the view),
// objects (objects the geometry pass drew), labels (labels placed),
// plan_objects; the time is the median build in ms. The pictures and
// extents of labels are kept for the program (every view shares them) from
// image to image; *FirstBuild measures the first image of a new view, with
// labels, where nothing is kept yet: the shared label pictures and extents
// are dropped before each (the fonts stay loaded, as in the program, on the
// cache's text thread). label_cache_kb: what the shared label pictures take after the
// runs.
//
// The lighter cases for scaling: the dense city of at least 100,000 objects
// at every zoom level of its style, and denser plans at the level where
// buildings show.
//
// Builds in a fresh process (ColdRun.h): CityViewBuild and WideViewBuild
// time one build, with labels, of a view set up in a process started for it,
// which opens the benchmark city as the program opens a map (a process of
// its own writes the plan, so the heap holds no more than the program's
// would); `libwin_render_bench --cold CityViewBuild --runs 12` prints the
// first twelve builds of that process one by one, which a warm benchmark
// never sees (each may take fresh pages from the system, until the C
// library keeps them).
#include "libwin/MapCombinedModule.h"
#include "libwin/MapLabelPictures.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapObject.h"
#include "tools/mapgen/MapGen.h"

#include "bench/ColdRun.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

namespace {

struct Plan
{
    // minimumObjects 0: the benchmark city.
    explicit Plan(int minimumObjects)
    {
        MapGen::SceneOptions o;
        o.minimumObjects = minimumObjects;
        const std::string path = dir.filePath("duze.map").toStdString();
        town = minimumObjects ? MapGen::WriteDenseCity(path, o) : MapGen::WriteBenchCity(path, o);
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

// Objects of the view's shown layers whose box meets the view, each once.
int ObjectsInView(MapInterfaceWindowsNT &view, MapModule &module)
{
    const MapScreenInfo &s = view.screen_info;
    const MapPoint a = s.ScreenToMap(MapPoint(0, 0)), b = s.ScreenToMap(MapPoint(s.width, s.height));
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> objects;
    for (int layer : s.visible_layers) {
        if (module.GetLayerKind(layer) == 2)
            continue;
        for (int c = 0; c < module.GetClusterNum(layer); ++c) {
            objects.clear();
            module.GetClusterObjects(layer, c, objects);
            for (int32_t address : objects) {
                if (seen.count(address))
                    continue;
                MapRecordPtr rec = module.GetObjectAt(address);
                if (!rec)
                    continue;
                const MapPoint lo = MapObjectMinPoint(rec.as<MapObjectStruct>());
                const MapPoint hi = MapObjectMaxPoint(rec.as<MapObjectStruct>());
                if (hi.x >= a.x && lo.x <= b.x && hi.y >= a.y && lo.y <= b.y)
                    seen.insert(address);
            }
        }
    }
    return int(seen.size());
}

// A 1920 x 1080 view of the plan at the zoom level, nothing drawn yet;
// `finished` counts the closing repaint requests of its builds.
void SetUpView(MapInterfaceWindowsNT &view, std::atomic<int> &finished, MapCombinedModule &module, int zoom,
               bool labels)
{
    view.Init(MapRect{0, 0, 1920, 1080}, [&finished] {
        finished.fetch_add(1);
        finished.notify_all();
    });
    view.SetShowText(labels);
    view.StopDisplay(); // no build while setting up
    view.SetMapModule(&module);
    view.SetZoom(zoom, false);
    view.StartDisplay();
    view.StopDrawThread();
}

// One build, from Rebuild until the drawing thread has finished.
void BuildOnce(MapInterfaceWindowsNT &view, std::atomic<int> &finished)
{
    const int before = finished.load();
    view.Rebuild();
    finished.wait(before);
    view.StopDrawThread();
}

// Builds the image of one view again and again: Rebuild starts the drawing
// thread, the closing repaint request ends the wait.
void BuildRepeatedly(benchmark::State &state, Plan &plan, int zoom, bool labels)
{
    std::atomic<int> finished{0};
    MapInterfaceWindowsNT view;
    SetUpView(view, finished, *plan.module, zoom, labels);
    for (auto _ : state)
        BuildOnce(view, finished);
    state.counters["in_view"] = ObjectsInView(view, *plan.module);
    state.counters["objects"] = view.ObjectsDrawn();
    state.counters["labels"] = view.Labels().Count();
    state.counters["plan_objects"] = plan.town.objects;
    state.counters["label_cache_kb"] = double(MapLabelPictures::Shared().Bytes()) / 1024;
    view.SetMapModule(nullptr);
}

// The first build of a new view: nothing of an earlier image kept (label
// pictures, text extents).
void FirstBuilds(benchmark::State &state, Plan &plan, int zoom)
{
    int objects = 0, labels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> finished{0};
        auto view = std::make_unique<MapInterfaceWindowsNT>();
        SetUpView(*view, finished, *plan.module, zoom, true);
        MapLabelPictures::Shared().Clear();
        state.ResumeTiming();
        BuildOnce(*view, finished);
        state.PauseTiming();
        objects = view->ObjectsDrawn();
        labels = view->Labels().Count();
        view->SetMapModule(nullptr);
        view.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["labels"] = labels;
    state.counters["label_cache_kb"] = double(MapLabelPictures::Shared().Bytes()) / 1024;
}

void BM_CityViewFirstBuild(benchmark::State &state)
{
    FirstBuilds(state, PlanOf(0), 2);
}

void BM_WideViewFirstBuild(benchmark::State &state)
{
    FirstBuilds(state, PlanOf(0), 0);
}

void BM_CityView(benchmark::State &state)
{
    BuildRepeatedly(state, PlanOf(0), 2, state.range(0) != 0);
}

void BM_WideView(benchmark::State &state)
{
    BuildRepeatedly(state, PlanOf(0), 0, state.range(0) != 0);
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

// A build, with labels, of a view of the benchmark city set up in a process
// started for it (ColdRun.h); each further run builds the same view again.
std::function<void()> ColdBuilds(int zoom)
{
    struct Prepared
    {
        QTemporaryDir dir;
        std::unique_ptr<MapCombinedModule> module;
        std::atomic<int> finished{0};
        MapInterfaceWindowsNT view;
    };
    auto prepared = std::make_shared<Prepared>();
    const QString path = prepared->dir.filePath(QStringLiteral("duze.map"));
    if (QProcess::execute(QStringLiteral("/proc/self/exe"), {QStringLiteral("--write-city"), path}) != 0) {
        std::fprintf(stderr, "the benchmark city was not written\n");
        std::exit(2);
    }
    prepared->module = std::make_unique<MapCombinedModule>(new MapDynamicModule(MapText(QFile::encodeName(path).constData())));
    SetUpView(prepared->view, prepared->finished, *prepared->module, zoom, true);
    return [prepared] { BuildOnce(prepared->view, prepared->finished); };
}

} // namespace

// The CPU column is the process's CPU time (the drawing thread's, the
// waiting caller takes none): on a loaded machine it tells the build's own
// cost where the real time also counts the waits for a core.
BENCHMARK(BM_CityView)->Arg(1)->Arg(0)->ArgName("labels")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_WideView)->Arg(1)->Arg(0)->ArgName("labels")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CityViewFirstBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_WideViewFirstBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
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
    ColdRun::Register("CityViewBuild", [] { return ColdBuilds(2); });
    ColdRun::Register("WideViewBuild", [] { return ColdBuilds(0); });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    if (const char *city = ColdRun::OptionArg(argc, argv, "--write-city")) {
        MapGen::WriteBenchCity(city, MapGen::SceneOptions());
        return 0;
    }
    if (ColdRun::ColdCaseArg(argc, argv))
        return ColdRun::RunColdCase(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
