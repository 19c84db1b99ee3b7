// A damaged map is refused on every road that opens a map, as a file that
// does not open is: a map whose header opens but whose zoom or text table
// does not fit the file, or whose first layer's record the view's first
// build cannot read. The open map, the
// view (its module, position, zoom and picture), the traces, markers and
// push-pins stay as they were, the refused module is not kept, and a good
// map opens afterwards.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapData.h"
#include "libwin/MapDynamicModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "tests/support/DamagedMaps.h"
#include "tests/support/LateStartMapView.h"
#include "tests/support/MapRunTimeObjects.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string MapNames(const MapList<MapText> &names)
{
    std::string s;
    for (const MapText &n : names)
        s += std::string(n.c_str()) + ";";
    return s;
}

// The test town with its child map damaged or missing (WriteTownWithChild)
// on a view of 400 x 300, with a push-pin, the followed vehicle's trace, a
// marker and a route in view.
class Town
{
public:
    explicit Town(const QByteArray *child)
    {
        good = WriteTownWithChild(dir, child);
        MapGlobalPushpinDatabase = &db;
        view.Init(MapRect{0, 0, 400, 300}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        opened = manager.SetMainMap("miasto.map");
        if (!opened)
            return;
        centre = manager.GetCenterGps();
        PutRunTimeObjects(manager, {.pin = {240, 120},
                                    .traceFirst = {60, 200},
                                    .traceStep = {50, -20},
                                    .traceCount = 6,
                                    .marker = {300, 250},
                                    .routeFrom = {50, 50},
                                    .routeTo = {350, 80}});
    }
    ~Town() { view.StopDrawThread(); }

    QString Path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QByteArray good;
    // The global database is this test's own while it runs.
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapInterfaceWindowsNT view;
    MapManager manager;
    bool opened = false;
    MapPoint centre{0, 0};
};

// What a road that opens a map left behind.
struct OpeningOutcome
{
    std::optional<bool> answer;
    std::string main, current, parents;
    int zoom = 0;
    MapPoint centre{0, 0};
    QImage picture;
};

OpeningOutcome OpeningOutcomeOf(Town &t, std::optional<bool> answer)
{
    OpeningOutcome o;
    o.answer = answer;
    o.main = t.manager.GetMainMap().c_str();
    o.current = t.manager.GetCurrentMap().c_str();
    o.parents = MapNames(t.manager.GetParentMaps());
    o.zoom = t.manager.GetScale();
    o.centre = t.manager.GetCenterMap();
    o.picture = SettledMapViewPicture(t.view);
    return o;
}

// A road that opens a map, with what it sets up first. Each one opens the
// child map, which is damaged (or missing); `leavesView`: its refusal must
// leave the view as it was.
struct Road
{
    const char *name;
    std::function<void(Town &)> setUp;
    std::function<std::optional<bool>(Town &)> open;
    bool leavesView;
};

const std::vector<Road> &Roads()
{
    static const std::vector<Road> roads = {
        {"main map", [](Town &) {}, [](Town &t) { return t.manager.SetMainMap("CENTRUM.MAP"); }, true},
        {"map by its path", [](Town &) {},
         [](Town &t) { return t.manager.OpenMap(MapText(t.Path("CENTRUM.MAP").toLocal8Bit().constData())); }, true},
        {"child map", [](Town &) {}, [](Town &t) { return t.manager.GoToChildMap("CENTRUM.MAP", true); }, true},
        {"parent map",
         [](Town &t) {
             MapList<MapText> path{"CENTRUM.MAP", "miasto.map"};
             t.manager.OpenMapPath(path);
         },
         [](Town &t) { return t.manager.GoToParentMap(true); }, true},
        {"map tree's path", [](Town &) {},
         [](Town &t) -> std::optional<bool> {
             MapList<MapText> path{"miasto.map", "CENTRUM.MAP"};
             t.manager.OpenMapPath(path);
             return std::string(t.manager.GetCurrentMap().c_str()) == "CENTRUM.MAP";
         },
         true},
        {"descent to the most detailed map",
         [](Town &t) {
             t.manager.SetScale(t.view.GetMaxZoom() - 2, false);
             t.manager.SetCenterGps(t.centre, true);
         },
         [](Town &t) -> std::optional<bool> {
             t.manager.SetBestScale(t.centre);
             return std::string(t.manager.GetCurrentMap().c_str()) == "CENTRUM.MAP";
         },
         true},
        {"descent keeping the scale",
         [](Town &t) {
             t.manager.SetScale(t.view.GetMaxZoom(), false);
             t.manager.SetCenterGps(t.centre, true);
         },
         [](Town &t) -> std::optional<bool> {
             t.manager.SetTheSameScale(t.centre);
             return std::string(t.manager.GetCurrentMap().c_str()) == "CENTRUM.MAP";
         },
         true},
        {"climb to a parent map",
         [](Town &t) {
             MapList<MapText> path{"CENTRUM.MAP", "miasto.map"};
             t.manager.OpenMapPath(path);
         },
         [](Town &t) -> std::optional<bool> {
             const MapAreaStruct *a = t.manager.GetMapModule()->GetArea();
             const MapPoint outside = t.manager.MapToGps({a->max_x + (a->max_x - a->min_x) / 2, a->min_y});
             t.manager.CheckInMapGps(outside, true);
             return std::string(t.manager.GetCurrentMap().c_str()) == "CENTRUM.MAP";
         },
         false},
    };
    return roads;
}

// Runs a road on a town whose child map is `child` (null: missing); a
// refusal must leave everything as it was. The outcome, or nothing when
// the town could not be set up.
std::optional<OpeningOutcome> Refused(const Road &road, const QByteArray *child, const QString &what)
{
    const std::string trace = std::string(road.name) + ", " + what.toStdString();
    SCOPED_TRACE(trace);
    const int caches = MapData::CacheCount();
    std::optional<OpeningOutcome> result;
    {
        Town t(child);
        if (!t.opened) {
            ADD_FAILURE() << "the town does not open";
            return std::nullopt;
        }
        road.setUp(t);
        const OpeningOutcome before = OpeningOutcomeOf(t, std::nullopt);
        MapCombinedModule *module = t.manager.GetMapModule();
        const int objects = module->RuntimeObjectCount();
        const std::vector<int32_t> pins = t.manager.GetPushpinManager()->ShownIds();

        std::optional<bool> answer;
        try {
            answer = road.open(t);
        } catch (const MapException &e) {
            ADD_FAILURE() << "the opening threw: " << e.message;
        }
        const OpeningOutcome after = OpeningOutcomeOf(t, answer);
        EXPECT_NE(after.answer, std::optional<bool>(true)) << "the map opened";
        EXPECT_FALSE(t.manager.LastOpenError().isEmpty());
        EXPECT_EQ(t.manager.GetMapModule(), module) << "another module is open";
        EXPECT_EQ(t.view.GetMapModule(), module) << "the view shows a module the manager does not hold";
        if (road.leavesView) {
            EXPECT_EQ(after.main, before.main);
            EXPECT_EQ(after.current, before.current);
            EXPECT_EQ(after.parents, before.parents);
            EXPECT_EQ(after.zoom, before.zoom);
            EXPECT_EQ(after.centre, before.centre);
            EXPECT_TRUE(after.picture == before.picture) << "the picture changed";
        }
        // The traces, the marker and the push-pin are on the map again.
        EXPECT_TRUE(t.manager.PositionTrace()->IsShown());
        EXPECT_TRUE(t.manager.MarkerTrace()->IsShown());
        EXPECT_TRUE(t.manager.NavTrace()->IsShown());
        EXPECT_EQ(t.manager.GetPushpinManager()->ShownIds().size(), pins.size());
        EXPECT_EQ(module->RuntimeObjectCount(), objects);
        // Nothing of the refused map is kept: its file's cache is gone.
        EXPECT_EQ(MapData::CacheCount(), caches + 1) << "only the open map's file is read";

        // A good map opens afterwards, with everything on it.
        EXPECT_TRUE(t.manager.OpenMap(MapText(t.Path("dobry.map").toLocal8Bit().constData())))
            << t.manager.LastOpenError().toStdString();
        EXPECT_TRUE(t.manager.LastOpenError().isEmpty());
        EXPECT_EQ(t.view.GetMapModule(), t.manager.GetMapModule());
        EXPECT_NE(t.manager.GetMapModule(), module);
        EXPECT_GT(t.manager.GetMapModule()->RuntimeObjectCount(), 0);
        SettleMapView(t.view);
        result = after;
    }
    EXPECT_EQ(MapData::CacheCount(), caches) << "a map file is still held";
    return result;
}

TEST(MapOpening, EveryRoadRefusesADamagedMapAsAMissingFileAndLeavesTheViewAsItWas)
{
    QByteArray good;
    {
        const Town t(nullptr);
        good = t.good;
    }
    ASSERT_GT(good.size(), 1000);
    ASSERT_GT(DamagedMapFile::ZoomTable(good), 0) << "the plan has no zoom table to damage";
    ASSERT_GT(DamagedMapFile::TextTable(good), 0) << "the plan has no text table to damage";
    const std::vector<DamagedMap> maps = DamagedMaps(good);
    for (const DamagedMap &m : maps)
        ASSERT_FALSE(m.bytes.isEmpty()) << m.name.toStdString();

    for (const Road &road : Roads()) {
        // The plain refusal: no child map file at all.
        const std::optional<OpeningOutcome> missing = Refused(road, nullptr, QStringLiteral("missing map"));
        ASSERT_TRUE(missing);
        for (const DamagedMap &m : maps) {
            const std::optional<OpeningOutcome> damaged = Refused(road, &m.bytes, m.name);
            if (!damaged)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + m.name.toStdString());
            EXPECT_EQ(damaged->answer, missing->answer);
            EXPECT_EQ(damaged->main, missing->main);
            EXPECT_EQ(damaged->current, missing->current);
            EXPECT_EQ(damaged->parents, missing->parents);
            EXPECT_EQ(damaged->zoom, missing->zoom);
            EXPECT_EQ(damaged->centre, missing->centre);
            EXPECT_TRUE(damaged->picture == missing->picture) << "the picture differs from a missing map's";
        }
    }
}

// The damage is what the maps are refused for: the plan they are made
// from opens on every road (its tables hold as many entries as their
// records have room for), and so does the plan with its tables changed to
// the values just short of the damaged ones (TablesThatFit).
TEST(MapOpening, TheUndamagedPlanOpensOnEveryRoad)
{
    QByteArray good;
    {
        const Town t(nullptr);
        good = t.good;
    }
    std::vector<DamagedMap> plans = {{QStringLiteral("the plan"), good}};
    for (const auto &[what, change] : TablesThatFit()) {
        QByteArray b = good;
        change(b);
        plans.push_back({what, b});
    }
    for (const Road &road : Roads()) {
        for (const DamagedMap &plan : plans) {
            SCOPED_TRACE(std::string(road.name) + ", " + plan.name.toStdString());
            Town t(&plan.bytes);
            ASSERT_TRUE(t.opened);
            road.setUp(t);
            EXPECT_EQ(road.open(t), std::optional<bool>(true)) << t.manager.LastOpenError().toStdString();
            EXPECT_EQ(t.view.GetMapModule(), t.manager.GetMapModule());
            SettleMapView(t.view);
        }
    }
}

// The view on its own takes a module all or nothing, also while it builds
// and outside any suspended display: a module whose first build fails
// throws with the view on the module it had, at its position and zoom with
// its marked point, and the build the attempt stopped half way is drawn
// again, so the picture is the one it was building. (The maps whose tables
// do not fit never become a module: the file's module refuses them.)
TEST(MapOpening, TheViewTakesAModuleAllOrNothingAlsoWhileItBuilds)
{
    QTemporaryDir dir;
    const QByteArray good = WriteTownWithChild(dir, nullptr);
    MapCombinedModule town(new MapDynamicModule(MapText(dir.filePath("miasto.map").toLocal8Bit().constData())));
    LateStartView view;
    view.Init(MapRect{0, 0, 400, 300}, [] {});
    view.SetMapModule(&town);
    view.SetZoom(3, false);
    const MapPoint centre = view.GetCenterGps();
    view.SetMarkedPointGps(centre.x + 300, centre.y - 200);
    const QImage picture = SettledMapViewPicture(view);
    const MapPoint at = view.GetCenterMap();
    int n = 0;
    int viewed = 0;
    for (const DamagedMap &m : DamagedMaps(good)) {
        SCOPED_TRACE(m.name.toStdString());
        const QString path = dir.filePath(QStringLiteral("zly%1.map").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.bytes);
        f.close();
        std::unique_ptr<MapCombinedModule> damaged;
        try {
            damaged = std::make_unique<MapCombinedModule>(new MapDynamicModule(MapText(path.toLocal8Bit().constData())));
        } catch (const MapException &) {
            continue;
        }
        ++viewed;
        view.m_holding = true;
        view.Rebuild(); // under way, nothing drawn yet
        EXPECT_THROW(view.SetMapModule(damaged.get()), MapException);
        view.m_holding = false;
        if (view.GetMapModule() == damaged.get()) {
            view.SetMapModule(&town); // taken: the view gives it back before it goes
            continue;
        }
        EXPECT_EQ(view.GetMapModule(), &town);
        EXPECT_EQ(view.GetZoom(), 3);
        EXPECT_EQ(view.GetCenterMap(), at);
        EXPECT_EQ(view.screen_info.marked_point, at);
        EXPECT_TRUE(SettledMapViewPicture(view) == picture) << "the picture changed";
    }
    // The first layer's damages, at least, reach the view.
    EXPECT_GE(viewed, int(LayerDamages(0).size()));
    view.SetMapModule(nullptr);
}

} // namespace
