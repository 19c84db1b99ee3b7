// A paint of the map window with the followed vehicle's trace, the way the
// client shows it: the build's demo plan on a 1280 x 800 view with its
// texts, the trace's points as red framed squares, one point a second
// added as the vehicle reports it. The vehicle drives one circular route of
// 1,000 points again and again (a bus line, a delivery round), so a long
// trace lies over itself: its fixes either land on the same pixels each lap
// (wobble 0) or, as a receiver's fixes do, up to 0.8 pixel beside the
// last lap's (wobble 1), which leaves more marks showing at the edges of
// the route.
//
//   TracePaint/points:<n>/wobble:<w>    the paint repeated (warm), median ms;
//   TraceGrowing/points:<n>/wobble:<w>  the same with one point added to
//                                       the trace before every paint, as
//                                       the client adds a point a second and
//                                       paints every 800 ms (warm; each
//                                       repetition starts again from n
//                                       points, painted once untimed);
//   TracePaint<n>Cold                   the first paint in a fresh process,
//                                       the map image already built (cold,
//                                       wobble 1); TracePaintExact<n>Cold
//                                       the same with wobble 0;
//   TraceGrowing<n>Cold                 in a fresh process, after a first
//                                       paint (untimed): one point added
//                                       and the next paint (wobble 1).
// Points: 1,000 (a quarter of an hour), 10,000 (about three hours) and
// 100,000 (the most the client's recent trace keeps, about 27 hours).
// Counters: points, laps, marks (the point marks a paint draws).
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"

#include "bench/ColdRun.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kLap = 1000;     // points of one lap of the route
constexpr int kRadius = 300;   // pixels
constexpr int kZoom = 2;       // the level the client follows a vehicle at

class TraceScene
{
public:
    TraceScene(int points, bool wobble)
    {
        view.Init(MapRect{0, 0, kWidth, kHeight}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(ORVEL_DEMO_MAP_DIR));
        if (!manager.SetMainMap("warszawa.map"))
            return;
        manager.SetShowText(true);
        manager.SetScale(kZoom, false);
        manager.LogTrace(true);
        manager.DisplayTrace(true);
        // One lap in screen pixels around the middle of the view.
        centre = manager.ScreenToGps({kWidth / 2, kHeight / 2});
        const MapPoint b = manager.ScreenToGps({kWidth / 2 + 1, kHeight / 2 + 1});
        pixelX = std::abs(double(b.x - centre.x));
        pixelY = std::abs(double(b.y - centre.y));
        drifting = wobble;
        size = points;
        opened = true;
        Restart();
    }
    ~TraceScene()
    {
        view.StopDrawThread();
        manager.LogTrace(false);
    }

    // The trace back to its first `size` points, the view's drawing thread
    // done.
    void Restart()
    {
        if (!opened)
            return;
        if (manager.PositionTrace()->PointCount() != size) {
            manager.ClearTrace();
            for (int i = 0; i < size; ++i)
                manager.AddPointToTrace(PointAt(i), MapText(), -1);
        }
        next = size;
        manager.Refresh();
        for (int i = 0; i < 30000 && view.IsDrawThreadRunning(); ++i)
            QThread::msleep(1);
        view.StopDrawThread();
        ready = manager.PositionTrace()->PointCount() == size;
    }
    // The vehicle's next fix, added as the client adds it.
    void AddNext() { manager.AddPointToTrace(PointAt(next++), MapText(), -1); }

    void Paint()
    {
        QPainter p(&target);
        view.Paint(p);
    }

    long long MarksDrawn() const { return view.TraceMarksDrawn(); }

    bool ready = false;

private:
    MapPoint PointAt(int i) const
    {
        const int lap = i / kLap;
        const double angle = 2 * std::numbers::pi * (i % kLap) / kLap;
        // A deterministic wobble of the fixes: -0.8 to 0.8 pixel.
        const double w = drifting ? 0.8 : 0.0;
        const double dx = w * std::sin(lap * 1.7 + i * 0.013), dy = w * std::cos(lap * 2.3 + i * 0.011);
        return MapPoint(centre.x + int32_t(std::lround((kRadius * std::cos(angle) + dx) * pixelX)),
                        centre.y + int32_t(std::lround((kRadius * std::sin(angle) + dy) * pixelY)));
    }

    MapPoint centre{0, 0};
    double pixelX = 0, pixelY = 0;
    bool drifting = false;
    bool opened = false;
    int size = 0;
    int next = 0;
    MapInterfaceWindowsNT view;
    MapManager manager;
    QImage target{kWidth, kHeight, QImage::Format_RGB32};
};

// One scene at a time, dropped before the program ends (the map managers
// leave the process-wide push-pin list before it is destroyed).
std::unique_ptr<TraceScene> scene;

TraceScene &SceneOf(int points, bool wobble)
{
    static std::pair<int, bool> shown;
    if (!scene || shown != std::make_pair(points, wobble)) {
        scene.reset();
        scene = std::make_unique<TraceScene>(points, wobble);
        shown = {points, wobble};
    }
    return *scene;
}

void TracePaint(benchmark::State &state)
{
    const int points = int(state.range(0));
    TraceScene &shown = SceneOf(points, state.range(1) != 0);
    if (!shown.ready) {
        state.SkipWithError("the demo plan did not open");
        return;
    }
    const long long before = shown.MarksDrawn();
    for (auto _ : state)
        shown.Paint();
    state.counters["marks"] = double(shown.MarksDrawn() - before) / double(state.iterations());
    state.counters["points"] = points;
    state.counters["laps"] = double(points) / kLap;
}

void TraceGrowing(benchmark::State &state)
{
    const int points = int(state.range(0));
    TraceScene &shown = SceneOf(points, state.range(1) != 0);
    shown.Restart();
    if (!shown.ready) {
        state.SkipWithError("the demo plan did not open");
        return;
    }
    shown.Paint();
    const long long before = shown.MarksDrawn();
    for (auto _ : state) {
        shown.AddNext();
        shown.Paint();
    }
    state.counters["marks"] = double(shown.MarksDrawn() - before) / double(state.iterations());
    state.counters["points"] = points;
    state.counters["laps"] = double(points) / kLap;
}

std::function<void()> ColdPaint(int points, bool wobble)
{
    auto prepared = std::make_shared<TraceScene>(points, wobble);
    return [prepared] { prepared->Paint(); };
}

std::function<void()> ColdGrowing(int points)
{
    auto prepared = std::make_shared<TraceScene>(points, true);
    prepared->Paint();
    return [prepared] {
        prepared->AddNext();
        prepared->Paint();
    };
}

} // namespace

BENCHMARK(TracePaint)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"points", "wobble"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

// A fixed number of paints a repetition, so that the trace of the shortest
// case stays near its size (1,000 points become 1,300).
BENCHMARK(TraceGrowing)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"points", "wobble"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(300)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

int main(int argc, char **argv)
{
    ColdRun::Register("TracePaint1000", [] { return ColdPaint(1000, true); });
    ColdRun::Register("TracePaint10000", [] { return ColdPaint(10000, true); });
    ColdRun::Register("TracePaint100000", [] { return ColdPaint(100000, true); });
    ColdRun::Register("TracePaintExact1000", [] { return ColdPaint(1000, false); });
    ColdRun::Register("TracePaintExact10000", [] { return ColdPaint(10000, false); });
    ColdRun::Register("TracePaintExact100000", [] { return ColdPaint(100000, false); });
    ColdRun::Register("TraceGrowing1000", [] { return ColdGrowing(1000); });
    ColdRun::Register("TraceGrowing10000", [] { return ColdGrowing(10000); });
    ColdRun::Register("TraceGrowing100000", [] { return ColdGrowing(100000); });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    if (ColdRun::ColdCaseArg(argc, argv))
        return ColdRun::RunColdCase(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene.reset();
    return 0;
}
