// The view's drawing thread: a build runs to its end and asks for one
// repaint; a zoom change during a build aborts it (no repaint from it) and
// the next build gives the same picture as a fresh view; a paint before a
// build has drawn five layers shows the last whole picture; a build stopped
// by a change of map or of run-time objects is drawn again to its end;
// run-time objects change under the build lock while builds and paints run;
// a suspended display keeps its rebuild for later, and the end of a pause
// starts the build the view still needs; a pause asked for on the drawing
// thread, or one whose stop fails, leaves the display as it was; builds
// take turns with the view's two images; two views paint their traces on
// threads of their own, also while the traces grow. Run under
// ThreadSanitizer in CI.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "tests/support/LateStartMapView.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/TestTown.h"
#include "tools/mapgen/MapGen.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A view whose first drawn line waits, inside the build, until the view is
// asked to stop: the test then knows the build is in progress when it
// changes the zoom.
class HeldView : public MapInterfaceWindowsNT
{
public:
    void DrawType2(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override
    {
        MapInterfaceWindowsNT::DrawType2(cluster, obj, highlighted, runtime);
        if (m_holdFirst.exchange(false)) {
            m_held = true;
            while (!m_abort.load())
                std::this_thread::yield();
            m_limitSeen = m_layerLimitOn;
            m_sawAbort = true;
        }
    }
    bool LayerLimitSeen() const { return m_limitSeen; }
    std::atomic<bool> m_holdFirst{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_sawAbort{false};
    bool m_limitSeen = false; // the layer limit as the build saw it when aborted
};

// How many pixels of two pictures of one size differ.
int PicturePixelsApart(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A view whose first drawn line, on the drawing thread, runs what the test
// gives it (a pause asked for by code the build calls).
class PausingView : public MapInterfaceWindowsNT
{
public:
    void DrawType2(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override
    {
        MapInterfaceWindowsNT::DrawType2(cluster, obj, highlighted, runtime);
        if (m_armed.exchange(false)) {
            m_onDrawThread = OnDrawThread();
            m_inBuild();
            m_ran = true;
        }
    }
    std::function<void()> m_inBuild;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_ran{false};
    std::atomic<bool> m_onDrawThread{false};
};

// A view whose stop of the drawing thread fails while the test says so.
class FailingStopView : public MapInterfaceWindowsNT
{
public:
    void StopDrawThread() override
    {
        if (m_fail)
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        MapInterfaceWindowsNT::StopDrawThread();
    }
    bool m_fail = false;
};

class DrawThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        town = WriteTestTown(dir);
    }
    static void Wait(MapInterfaceWindowsNT &v) { SettleMapView(v); }
    static QImage Picture(MapInterfaceWindowsNT &v) { return MapViewPicture(v); }
    // A 320 x 240 view of the test town with the followed vehicle's trace
    // logged and shown; false when the town's plan does not open.
    bool ShowTrace(MapInterfaceWindowsNT &view, MapManager &manager)
    {
        view.Init(MapRect{0, 0, 320, 240}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        if (!manager.SetMainMap("miasto.map"))
            return false;
        manager.LogTrace(true);
        manager.DisplayTrace(true);
        return true;
    }

    QTemporaryDir dir;
    MapGen::SceneResult town;
};

TEST_F(DrawThreadTest, BuildEndsWithOneRepaint)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    MapInterfaceWindowsNT view;
    std::atomic<int> repaints{0};
    view.Init(MapRect{0, 0, 640, 480}, [&] { ++repaints; });
    view.SetShowText(true);
    view.SetMapModule(&module);
    Wait(view);
    EXPECT_EQ(repaints.load(), 1);
    EXPECT_GE(view.GetLayersDrawn(), 5);
    EXPECT_FALSE(view.IsDrawThreadRunning());
    view.SetMapModule(nullptr);
}

TEST_F(DrawThreadTest, ZoomChangeAbortsTheBuildAndTheNextOneIsWhole)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    HeldView view;
    std::atomic<int> repaints{0};
    view.Init(MapRect{0, 0, 640, 480}, [&] { ++repaints; });
    view.SetShowText(true);
    view.m_holdFirst = true;
    view.SetMapModule(&module); // starts a build that holds at its first line
    for (int i = 0; i < 4000 && !view.m_held.load(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(view.m_held.load());
    view.SetZoom(2, true);      // stops (aborts) the held build, starts a new one
    EXPECT_TRUE(view.m_sawAbort.load());
    Wait(view);
    EXPECT_EQ(repaints.load(), 1); // only the second build asked for a repaint
    const QImage rebuilt = Picture(view);

    MapCombinedModule module2(new MapDynamicModule(MapText(town.mapPath.c_str())));
    MapInterfaceWindowsNT fresh;
    fresh.Init(MapRect{0, 0, 640, 480}, [] {});
    fresh.SetShowText(true);
    fresh.SetMapModule(&module2);
    Wait(fresh);
    fresh.SetZoom(2, true);
    Wait(fresh);
    EXPECT_TRUE(Picture(fresh) == rebuilt);
    fresh.SetMapModule(nullptr);
    view.SetMapModule(nullptr);
}

// Turning the layer limit on changes what a running build reads: the build
// is stopped first, so it never sees the new limit (and the two threads
// never touch the values at once).
TEST_F(DrawThreadTest, LayerLimitChangeStopsTheBuildFirst)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    HeldView view;
    view.Init(MapRect{0, 0, 640, 480}, [] {});
    view.m_holdFirst = true;
    view.SetMapModule(&module);
    for (int i = 0; i < 4000 && !view.m_held.load(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(view.m_held.load());
    view.SetDrawLayerLimit(true, 3);
    EXPECT_TRUE(view.m_sawAbort.load());
    EXPECT_FALSE(view.LayerLimitSeen());
    Wait(view);
    EXPECT_TRUE(view.GetDrawLayerLimit());
    EXPECT_EQ(view.GetDrawLayerLimitLayer(), 3);
    view.SetMapModule(nullptr);
}

TEST_F(DrawThreadTest, RunTimeObjectsChangeUnderTheBuildLockWhileBuildsAndPaintsRun)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 480, 360}, [] {});
    view.SetShowText(true);
    view.SetMapModule(&module);

    struct Line
    {
        MapObjectStruct header;
        int32_t count;
        MapPoint points[2];
    };
    std::vector<Line> lines(40);
    std::vector<int32_t> ids;
    const MapAreaStruct *a = module.GetArea();
    for (int round = 0; round < 20; ++round) {
        view.Rebuild();
        // The window's thread changes what the build reads only under the
        // build lock; it waits at most until the current layer is done.
        view.LockBuild();
        Line &l = lines[size_t(round)];
        l.header = MapObjectStruct{int32_t(sizeof(Line)), MAP_OBJECT_POLYLINE, 0, 0, 0};
        l.count = 2;
        l.points[0] = MapPoint(a->max_x / 4, a->max_y / 4 + round * 10);
        l.points[1] = MapPoint(a->max_x * 3 / 4, a->max_y / 4 + round * 10);
        ids.push_back(module.AddObject(&l.header, MapText("Trasa"), true));
        view.UnlockBuild();
        Picture(view); // paints while the build may still run
        if (round % 3 == 0)
            view.SetZoom(round % 5, true);
    }
    Wait(view);
    Picture(view);
    view.SetMapModule(nullptr);
    for (int32_t id : ids)
        module.RemoveObject(id);
}

TEST_F(DrawThreadTest, SuspendedDisplayKeepsItsRebuildForLater)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    MapInterfaceWindowsNT view;
    std::atomic<int> repaints{0};
    view.Init(MapRect{0, 0, 320, 240}, [&] { ++repaints; });
    view.StopDisplay();
    view.SetMapModule(&module); // the rebuild waits
    EXPECT_FALSE(view.IsDrawThreadRunning());
    view.StopDisplay();
    view.SetZoom(1, true);
    EXPECT_FALSE(view.StartDisplay());
    EXPECT_FALSE(view.IsDrawThreadRunning());
    EXPECT_EQ(repaints.load(), 0);
    EXPECT_TRUE(view.StartDisplay()); // the pending build starts now
    Wait(view);
    EXPECT_EQ(repaints.load(), 1);
    view.SetMapModule(nullptr);
}

TEST_F(DrawThreadTest, ResizeBindsANewImageAndRebuilds)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    MapInterfaceWindowsNT view;
    std::atomic<int> repaints{0};
    view.Init(MapRect{0, 0, 320, 240}, [&] { ++repaints; });
    view.SetMapModule(&module);
    Wait(view);
    const int zoom = view.GetZoom();
    view.SetOutput(MapRect{0, 0, 800, 500});
    Wait(view);
    EXPECT_EQ(view.GetScreenSize(), MapPoint(800, 500));
    EXPECT_EQ(view.ImageCopy().size(), QSize(800, 500));
    EXPECT_EQ(view.GetZoom(), zoom);
    EXPECT_EQ(repaints.load(), 2);
    view.SetMapModule(nullptr);
}

// A paint between the start of a build and its fifth layer (the thread may
// start late on a busy processor) shows the last whole picture, never the
// cleared image; the view asks for no repaint before the build's own one, and
// the map control, which holds back below five layers, holds back too. The
// build, once it runs, gives the picture of a view that drew at once.
TEST_F(DrawThreadTest, APaintBeforeABuildHasDrawnShowsTheLastWholePicture)
{
    struct Change
    {
        const char *legend;
        std::function<void(MapInterfaceWindowsNT &)> make;
    };
    const Change changes[] = {
        {"rebuilt", [](MapInterfaceWindowsNT &v) { v.Rebuild(); }},
        {"zoomed in", [](MapInterfaceWindowsNT &v) { v.SetZoom(v.GetZoom() + 1, true); }},
        {"moved", [](MapInterfaceWindowsNT &v) {
             const MapPoint c = v.GetCenterMap();
             v.SetCenterMap(c.x + 400, c.y - 300, true);
         }},
        {"texts shown", [](MapInterfaceWindowsNT &v) { v.SetShowText(true); }},
        {"layer limit set", [](MapInterfaceWindowsNT &v) { v.SetDrawLayerLimit(true, 2); }},
    };
    for (const Change &change : changes) {
        MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
        LateStartView view;
        std::atomic<int> repaints{0};
        view.Init(MapRect{0, 0, 320, 240}, [&] { ++repaints; });
        view.SetMapModule(&module);
        Wait(view);
        const QImage whole = Picture(view);
        repaints = 0;

        view.m_holding = true;
        change.make(view);
        EXPECT_TRUE(view.IsDrawThreadRunning()) << change.legend;
        EXPECT_LT(view.GetLayersDrawn(), 5) << change.legend;
        EXPECT_EQ(view.Repaint(), 0) << change.legend;
        EXPECT_EQ(PicturePixelsApart(Picture(view), whole), 0) << change.legend;
        view.m_holding = false;
        Wait(view);
        EXPECT_EQ(repaints.load(), 1) << change.legend;

        MapCombinedModule module2(new MapDynamicModule(MapText(town.mapPath.c_str())));
        MapInterfaceWindowsNT fresh;
        fresh.Init(MapRect{0, 0, 320, 240}, [] {});
        fresh.SetMapModule(&module2);
        Wait(fresh);
        change.make(fresh);
        Wait(fresh);
        EXPECT_EQ(PicturePixelsApart(Picture(view), Picture(fresh)), 0) << change.legend;
        fresh.SetMapModule(nullptr);
        view.SetMapModule(nullptr);
    }
}

// Opening a map (also one refused), looking for a text, a place shown at the
// scale the view has, or adding or removing a run-time object outside the
// build lock, stops the drawing thread; a build it stops before the end
// (here one whose start waits) is drawn again to its end, so the view does
// not stay with a white or half-drawn map. Its picture is that of the view
// rebuilt.
TEST_F(DrawThreadTest, ABuildStoppedForAMapOrRunTimeObjectChangeIsDrawnToItsEnd)
{
    LateStartView view;
    MapManager manager;
    MapGpsTrace other(&manager);
    int32_t pushpin = -1;
    struct Step
    {
        const char *legend;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the map opened", [&] { ASSERT_TRUE(ShowTrace(view, manager)); }},
        {"the map opened again", [&] { ASSERT_TRUE(manager.SetMainMap("miasto.map")); }},
        {"a trace shown", [&] { other.Show(true); }},
        {"a push-pin added", [&] { pushpin = manager.AddPushpinObject("Baza", manager.GetCenterGps(), 0); }},
        {"the push-pin removed", [&] {
             delete reinterpret_cast<MapObjectPushPinStruct *>(manager.RemoveObject(pushpin));
         }},
        {"the trace hidden", [&] { other.Show(false); }},
        {"a map refused", [&] { EXPECT_FALSE(manager.SetMainMap("brak.map")); }},
        {"a text not on the map looked for", [&] { EXPECT_FALSE(manager.SelectText("Nieznana")); }},
        {"the vehicle's place shown at the scale it had", [&] {
             // The first may go down into a child map; the second finds the
             // view where it should be and changes nothing.
             manager.SetScale(view.GetMaxZoom());
             manager.SetTheSameScale(manager.GetCenterGps());
             manager.SetTheSameScale(manager.GetCenterGps());
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.legend);
        view.m_holding = true;
        if (manager.IsMapLoaded())
            manager.Rebuild(); // a build in progress when the change comes
        ASSERT_NO_FATAL_FAILURE(step.change());
        if (&step == &steps[0]) {
            // Points for the followed vehicle's trace and for another one.
            other.SetLogging(true);
            for (int i = 0; i < 200; ++i) {
                const MapPoint g = manager.ScreenToGps({40 + i, 60 + i / 2});
                manager.AddPointToTrace(g, MapText(), i);
                other.AddPoint(g.x, g.y + 3000, MapText(), i, true);
            }
        }
        view.m_holding = false;
        Wait(view);
        const QImage got = Picture(view);
        manager.Rebuild();
        Wait(view);
        EXPECT_EQ(PicturePixelsApart(got, Picture(view)), 0) << step.legend;
    }
    manager.LogTrace(false);
}

// Whatever stopped a build (the pause itself, or a stop outside any pause
// before it), the end of the outermost pause starts the build the view
// still needs, also when nothing inside the pause asked for one; the end of
// an inner pause starts nothing, and a pause with nothing due starts
// nothing. The picture drawn is that of the view rebuilt.
TEST_F(DrawThreadTest, ThePauseEndsWithTheBuildTheViewStillNeeds)
{
    LateStartView view;
    MapManager manager;
    ASSERT_TRUE(ShowTrace(view, manager));
    Wait(view);
    struct Case
    {
        const char *legend;
        bool zoomed;        // a build in progress when the case begins
        bool stoppedBefore; // stopped outside a pause before it
        bool nested;
    };
    const Case cases[] = {
        {"a build in progress when the pause begins", true, false, false},
        {"a build stopped before the pause", true, true, false},
        {"a build stopped before two nested pauses", true, true, true},
        {"nothing due", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        view.m_holding = true;
        if (c.zoomed) {
            manager.ZoomIn();
            ASSERT_TRUE(view.IsDrawThreadRunning());
        }
        if (c.stoppedBefore)
            view.StopDrawThread();
        {
            const MapManager::DrawingPause outer(&manager);
            EXPECT_FALSE(view.IsDrawThreadRunning());
            if (c.nested) {
                { const MapManager::DrawingPause inner(&manager); }
                EXPECT_FALSE(view.IsDrawThreadRunning());
            }
        }
        EXPECT_EQ(view.IsDrawThreadRunning(), c.zoomed);
        view.m_holding = false;
        Wait(view);
        const QImage got = Picture(view);
        manager.Rebuild();
        Wait(view);
        EXPECT_EQ(PicturePixelsApart(got, Picture(view)), 0);
    }
    manager.LogTrace(false);
}

// A pause asked for on the drawing thread (by code the build calls) cannot
// stop the build it is part of: it is no pause there. The build goes on to
// its end, the display's counter stays as it was, and later changes are
// drawn.
TEST_F(DrawThreadTest, APauseAskedForOnTheDrawingThreadLeavesTheDisplayAsItWas)
{
    PausingView view;
    MapManager manager;
    ASSERT_TRUE(ShowTrace(view, manager));
    Wait(view);
    struct Case
    {
        const char *legend;
        std::function<void()> pause;
    };
    const Case cases[] = {
        {"the map manager's pause", [&] { const MapManager::DrawingPause pause(&manager); }},
        {"the view's own", [&] {
             view.StopDisplay();
             view.StartDisplay();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        view.m_inBuild = c.pause;
        view.m_ran = false;
        view.m_armed = true;
        manager.Rebuild();
        Wait(view);
        EXPECT_TRUE(view.m_ran.load());
        EXPECT_TRUE(view.m_onDrawThread.load());
        EXPECT_EQ(view.StopDisplayCounter(), 0);
        EXPECT_FALSE(view.IsDrawingDue());
        const QImage got = Picture(view);
        // A later change is drawn.
        manager.ZoomIn();
        EXPECT_TRUE(view.IsDrawThreadRunning() || !view.IsDrawingDue());
        Wait(view);
        EXPECT_FALSE(view.IsDrawingDue());
        EXPECT_EQ(view.StopDisplayCounter(), 0);
        manager.ZoomOut();
        Wait(view);
        EXPECT_EQ(PicturePixelsApart(got, Picture(view)), 0);
    }
    manager.LogTrace(false);
}

// A stop that fails takes no pause: the counter is left as it was, so the
// display is not suspended for good.
TEST_F(DrawThreadTest, AFailedStopLeavesTheDisplayCounterAsItWas)
{
    FailingStopView view;
    view.Init(MapRect{0, 0, 320, 240}, [] {});
    MapManager manager;
    manager.SetMapInterface(&view);
    view.m_fail = true;
    EXPECT_THROW(view.StopDisplay(), std::system_error);
    EXPECT_EQ(view.StopDisplayCounter(), 0);
    EXPECT_THROW(const MapManager::DrawingPause pause(&manager), std::system_error);
    EXPECT_EQ(view.StopDisplayCounter(), 0);
    view.m_fail = false;
}

// The view keeps two images of its size: the one being built and the last
// whole picture. A build that ran to its end leaves its picture to be shown
// while the next one draws into the other image, so builds take turns with
// the two and take no new memory; only a new size does. Meanwhile a paint
// before the build has drawn shows the newest whole picture (after a resize
// at the top left of the new size), and every build's picture is that of a
// view that drew at once.
TEST_F(DrawThreadTest, BuildsTakeTurnsWithTheViewsTwoImages)
{
    MapCombinedModule module(new MapDynamicModule(MapText(town.mapPath.c_str())));
    LateStartView view;
    view.Init(MapRect{0, 0, 320, 240}, [] {});
    view.SetShowText(true);
    view.SetMapModule(&module);
    Wait(view);
    auto fresh = [&](int zoom, const QSize &size) {
        MapCombinedModule module2(new MapDynamicModule(MapText(town.mapPath.c_str())));
        MapInterfaceWindowsNT other;
        other.Init(MapRect{0, 0, size.width(), size.height()}, [] {});
        other.SetShowText(true);
        other.SetMapModule(&module2);
        other.SetZoom(zoom, true);
        Wait(other);
        const QImage picture = Picture(other);
        other.SetMapModule(nullptr);
        return picture;
    };

    std::vector<qint64> memory;
    QImage last;
    for (int zoom = 1; zoom <= 4; ++zoom) {
        view.SetZoom(zoom, true);
        Wait(view);
        memory.push_back(view.ImageMemoryId());
        last = Picture(view);
        EXPECT_EQ(PicturePixelsApart(last, fresh(zoom, QSize(320, 240))), 0) << zoom;
    }
    EXPECT_NE(memory[0], memory[1]);
    EXPECT_EQ(memory[2], memory[0]);
    EXPECT_EQ(memory[3], memory[1]);

    // Held before it draws, a build shows the newest whole picture.
    view.m_holding = true;
    view.SetZoom(5, true);
    EXPECT_EQ(PicturePixelsApart(Picture(view), last), 0);
    view.m_holding = false;
    Wait(view);
    EXPECT_EQ(view.ImageMemoryId(), memory[0]);
    last = Picture(view);
    EXPECT_EQ(PicturePixelsApart(last, fresh(5, QSize(320, 240))), 0);

    // The same size again: the same two images.
    view.SetOutput(MapRect{0, 0, 320, 240});
    Wait(view);
    EXPECT_EQ(view.ImageMemoryId(), memory[1]);
    last = Picture(view);

    // A new size: two new images; until the build has drawn, the last whole
    // picture at the top left, white beside it.
    view.m_holding = true;
    view.SetOutput(MapRect{0, 0, 400, 300});
    QImage expected(400, 300, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.drawImage(QPoint(0, 0), last);
    }
    EXPECT_EQ(PicturePixelsApart(Picture(view), expected), 0);
    view.m_holding = false;
    Wait(view);
    const qint64 resized = view.ImageMemoryId();
    EXPECT_NE(resized, memory[0]);
    EXPECT_NE(resized, memory[1]);
    EXPECT_EQ(PicturePixelsApart(Picture(view), fresh(5, QSize(400, 300))), 0);
    view.SetZoom(4, true);
    Wait(view);
    const qint64 other = view.ImageMemoryId();
    view.SetZoom(5, true);
    Wait(view);
    EXPECT_NE(other, resized);
    EXPECT_EQ(view.ImageMemoryId(), resized);
    view.SetMapModule(nullptr);
}

TEST_F(DrawThreadTest, DamagedObjectEndsTheBuildQuietly)
{
    // A record whose size runs past its cluster's file: reading it fails,
    // the build stops where it was, asks for no repaint, and the view stays
    // usable.
    MapGen::MapWriter w;
    MapAreaStruct a = w.Area();
    a.max_x = 1000;
    a.max_y = 1000;
    a.scale_x = a.scale_y = 100000;
    w.SetArea(a);
    const int style = w.AddPalette({2, 0, 0xFF}, {});
    const int l = w.AddLayer("Drogi", 0, 1, 1);
    w.ShowLayerAt(l, 0);
    w.AddPolyline(l, {{10, 10}, {900, 900}}, style, "Lipowa");
    std::vector<uint8_t> bad(16, 0);
    bad[0] = 0xFF; bad[1] = 0xFF; bad[2] = 0x7F; // size far past the end of the file
    bad[4] = 2;
    w.AddRawObject(l, bad);
    const std::string path = dir.filePath("zepsuta.map").toStdString();
    w.Write(path);

    MapCombinedModule module(new MapDynamicModule(MapText(path.c_str())));
    MapInterfaceWindowsNT view;
    std::atomic<int> repaints{0};
    view.Init(MapRect{0, 0, 320, 240}, [&] { ++repaints; });
    view.SetMapModule(&module);
    Wait(view);
    EXPECT_EQ(repaints.load(), 0);
    EXPECT_FALSE(view.IsDrawThreadRunning());
    view.SetZoom(0, true); // and again
    Wait(view);
    EXPECT_EQ(repaints.load(), 0);
    view.SetMapModule(nullptr);
}

// Two views, each painted on a thread of its own, draw their followed
// vehicles' traces: what the drawing of the marks keeps from paint to
// paint belongs to one view, nothing of it is shared between views.
TEST_F(DrawThreadTest, TraceMarksOfTwoViewsArePaintedOnTheirOwnThreads)
{
    struct Shown
    {
        MapInterfaceWindowsNT view;
        MapManager manager;
    };
    Shown views[2];
    for (int v = 0; v < 2; ++v) {
        Shown &s = views[v];
        ASSERT_TRUE(ShowTrace(s.view, s.manager));
        const MapPoint a = s.manager.ScreenToGps({0, 0}), b = s.manager.ScreenToGps({100, 100});
        for (int i = 0; i < 3000; ++i) {
            const double angle = 0.02 * i;
            const double x = 160 + (60 + 10 * v) * std::cos(angle), y = 120 + 60 * std::sin(angle);
            s.manager.AddPointToTrace(MapPoint(a.x + int32_t(x * (b.x - a.x) / 100), a.y + int32_t(y * (b.y - a.y) / 100)),
                                      MapText(), i);
        }
        Wait(s.view);
    }
    QImage alone[2], together[2];
    for (int v = 0; v < 2; ++v)
        alone[v] = Picture(views[v].view);
    std::thread painters[2];
    for (int v = 0; v < 2; ++v)
        painters[v] = std::thread([&, v] {
            for (int round = 0; round < 5; ++round)
                together[v] = Picture(views[v].view);
        });
    for (std::thread &t : painters)
        t.join();
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(together[v], alone[v]) << v;
        EXPECT_GT(views[v].view.TraceMarksDrawn(), 0);
        views[v].manager.LogTrace(false);
    }
}

// Two views, each painted on a thread of its own while its followed
// vehicle's trace takes points (and now and then starts afresh): what a
// view keeps of a trace's marks from paint to paint is its own, and the
// counter that tells the traces' states apart serves both threads.
TEST_F(DrawThreadTest, GrowingTracesOfTwoViewsArePaintedOnTheirOwnThreads)
{
    struct Shown
    {
        MapInterfaceWindowsNT view;
        MapManager manager;
        MapPoint a{0, 0}, b{0, 0}; // screen (0, 0) and (100, 100)
    };
    Shown views[2];
    for (Shown &s : views) {
        ASSERT_TRUE(ShowTrace(s.view, s.manager));
        s.a = s.manager.ScreenToGps({0, 0});
        s.b = s.manager.ScreenToGps({100, 100});
        Wait(s.view);
    }
    QImage last[2];
    long long whole[2] = {0, 0}; // points paints of the whole trace would sieve
    std::thread painters[2];
    for (int v = 0; v < 2; ++v)
        painters[v] = std::thread([&, v] {
            Shown &s = views[v];
            int i = 0;
            for (int round = 0; round < 40; ++round) {
                if (round % 15 == 14)
                    s.manager.ClearTrace();
                for (int k = 0; k < 25; ++k, ++i) {
                    const double angle = 2 * 3.14159265 * (i % 100) / 100; // laps of 100 points
                    const double x = 160 + (60 + 10 * v) * std::cos(angle), y = 120 + 60 * std::sin(angle);
                    s.manager.AddPointToTrace(MapPoint(s.a.x + int32_t(x * (s.b.x - s.a.x) / 100),
                                                       s.a.y + int32_t(y * (s.b.y - s.a.y) / 100)),
                                              MapText(), i);
                }
                last[v] = Picture(s.view);
                whole[v] += s.manager.PositionTrace()->PointCount();
            }
        });
    for (std::thread &t : painters)
        t.join();
    for (Shown &s : views) {
        const long long sieved = s.view.TraceMarksSieved();
        EXPECT_LT(sieved, whole[&s - views] * 3 / 4); // not the whole trace at every paint
        // Shown again: its marks worked out afresh.
        s.manager.DisplayTrace(false);
        s.manager.DisplayTrace(true);
        EXPECT_EQ(Picture(s.view), last[&s - views]);
        EXPECT_GT(s.view.TraceMarksSieved(), sieved);
        s.manager.LogTrace(false);
    }
}

} // namespace
