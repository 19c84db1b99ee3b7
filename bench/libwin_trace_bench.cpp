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
//   TracePaint/points:<n>/wobble:<w>  the paint repeated (warm), median ms;
//   TracePaint<n>Cold                 the first paint in a fresh process,
//                                     the map image already built (cold,
//                                     wobble 1).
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
        const MapPoint a = manager.ScreenToGps({kWidth / 2, kHeight / 2});
        const MapPoint b = manager.ScreenToGps({kWidth / 2 + 1, kHeight / 2 + 1});
        const double pixelX = std::abs(double(b.x - a.x)), pixelY = std::abs(double(b.y - a.y));
        for (int i = 0; i < points; ++i) {
            const int lap = i / kLap;
            const double angle = 2 * std::numbers::pi * (i % kLap) / kLap;
            // A deterministic wobble of the fixes: -0.8 to 0.8 pixel.
            const double w = wobble ? 0.8 : 0.0;
            const double dx = w * std::sin(lap * 1.7 + i * 0.013), dy = w * std::cos(lap * 2.3 + i * 0.011);
            const MapPoint g(a.x + int32_t(std::lround((kRadius * std::cos(angle) + dx) * pixelX)),
                             a.y + int32_t(std::lround((kRadius * std::sin(angle) + dy) * pixelY)));
            manager.AddPointToTrace(g, MapText(), -1);
        }
        manager.Refresh();
        for (int i = 0; i < 30000 && view.IsDrawThreadRunning(); ++i)
            QThread::msleep(1);
        view.StopDrawThread();
        ready = manager.PositionTrace()->PointCount() == points;
    }
    ~TraceScene()
    {
        view.StopDrawThread();
        manager.LogTrace(false);
    }

    void Paint()
    {
        QPainter p(&target);
        view.Paint(p);
    }

    long long MarksDrawn() const { return view.TraceMarksDrawn(); }

    bool ready = false;

private:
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

std::function<void()> ColdPaint(int points)
{
    auto prepared = std::make_shared<TraceScene>(points, true);
    return [prepared] { prepared->Paint(); };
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

int main(int argc, char **argv)
{
    ColdRun::Register("TracePaint1000", [] { return ColdPaint(1000); });
    ColdRun::Register("TracePaint10000", [] { return ColdPaint(10000); });
    ColdRun::Register("TracePaint100000", [] { return ColdPaint(100000); });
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
