// The map manager on generated plans: maps and their child maps, the view
// ratio, keeping a point in view, traces and their NMEA files (also past the
// 16-bit point count of a packed trace), vehicle markers, push-pins shared by
// two managers, and the run-time objects drawn at the right pixels.
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "tools/mapgen/MapGen.h"
#include "tests/support/TestEnv.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/TestTown.h"
#include "tests/support/FileWriteSweep.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class MapManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        town = WriteTestTown(dir, true);
        MapGlobalPushpinDatabase = &db;
        view.Init(MapRect{0, 0, 400, 300}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        ASSERT_TRUE(manager.SetMainMap("miasto.map"));
    }
    void TearDown() override
    {
        view.StopDrawThread();
    }
    void Settle() { SettleMapView(view); }
    QImage Picture() { return SettledMapViewPicture(view); }

    QTemporaryDir dir;
    MapGen::SceneResult town;
    // The global database is this test's own while it runs.
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapInterfaceWindowsNT view;
    MapManager manager;
};

TEST_F(MapManagerTest, ChildMapAndBackKeepTheCentreAndRefusedMapsChangeNothing)
{
    EXPECT_TRUE(manager.IsMapLoaded());
    EXPECT_TRUE(manager.HasChildMap());
    EXPECT_FALSE(manager.HasParentMap());
    EXPECT_FALSE(manager.GoToParentMap()); // empty history
    const MapPoint centre = manager.GetCenterGps();
    ASSERT_TRUE(manager.GoToChildMap("CENTRUM.MAP", true));
    EXPECT_TRUE(manager.HasParentMap());
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "CENTRUM.MAP");
    EXPECT_NE(std::string(manager.GetMapName().c_str()), std::string(manager.GetMapTitle("miasto.map").c_str()));
    ASSERT_TRUE(manager.GoToParentMap());
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "miasto.map");
    EXPECT_EQ(manager.GetScale(), 4);
    const MapPoint back = manager.GetCenterGps();
    EXPECT_NEAR(back.x, centre.x, 50);
    EXPECT_NEAR(back.y, centre.y, 50);

    // A damaged file: the previous map stays open with its history.
    QFile bad(dir.filePath("zly.map"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a map at all");
    bad.close();
    ASSERT_TRUE(manager.GoToChildMap("CENTRUM.MAP", false));
    EXPECT_FALSE(manager.GoToChildMap("zly.map", false));
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "CENTRUM.MAP");
    EXPECT_EQ(manager.GetParentMaps().size(), 1u);
    EXPECT_FALSE(manager.LastOpenError().isEmpty());
    EXPECT_FALSE(manager.SetMainMap("brak.map"));
    EXPECT_STREQ(manager.GetMainMap().c_str(), "miasto.map");

    MapList<MapText> names;
    manager.GetChildMapNames(names, "miasto.map");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names.front().c_str(), "CENTRUM.MAP");
}

// A map whose layer style file is cut short is refused like a damaged map
// file, with the style file named, instead of opening to draw nothing.
TEST_F(MapManagerTest, AMapWithACutStyleFileIsRefusedWithAMessage)
{
    QTemporaryDir other;
    MapGen::SceneOptions o;
    o.widthMetres = 1000;
    o.heightMetres = 1000;
    const MapGen::SceneResult plan = MapGen::WriteSmallMap(other.filePath("plan.map").toStdString(), o);
    ASSERT_FALSE(plan.lyrPath.empty());
    QFile lyr(QString::fromStdString(plan.lyrPath));
    ASSERT_TRUE(lyr.open(QIODevice::ReadWrite));
    const QByteArray whole = lyr.readAll();
    const qsizetype cut = whole.lastIndexOf("<L>") + 2;
    ASSERT_GT(cut, 2);
    ASSERT_TRUE(lyr.resize(cut));
    lyr.close();

    EXPECT_FALSE(manager.OpenMap(MapText(plan.mapPath.c_str())));
    EXPECT_TRUE(manager.LastOpenError().startsWith(QString::fromStdString(plan.lyrPath))) << manager.LastOpenError().toStdString();
    EXPECT_TRUE(manager.LastOpenError().contains(QStringLiteral("layer style file")));
    // The map that was open stays open.
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "miasto.map");
    EXPECT_TRUE(manager.IsMapLoaded());
}

// Map points far outside the map (a drag far off, a damaged object) convert
// to geographic points held at the 32-bit edges, as the module's own
// conversion does, instead of an undefined conversion.
TEST_F(MapManagerTest, MapToGpsHoldsResultsBeyond32BitsAtTheEdges)
{
    const MapAreaStruct *a = manager.GetMapModule()->GetArea();
    const MapPoint points[] = {{0, 0}, {1000, -1000}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
                               {INT32_MAX, INT32_MIN}, {INT32_MIN / 2, INT32_MAX / 3}};
    for (const MapPoint &p : points)
        EXPECT_EQ(manager.MapToGps(p), MapAreaToGps(*a, p)) << p.x << " " << p.y;
    // With this plan's scale the far corners leave the 32-bit range.
    const long double far = (long double)a->scale_x * INT32_MAX * 0.00001L + a->offset_x;
    if (far > INT32_MAX) {
        EXPECT_EQ(manager.MapToGps({INT32_MAX, 0}).x, INT32_MAX);
    }
}

TEST_F(MapManagerTest, BestScaleDescendsIntoTheChildMapAndCheckInMapClimbsBack)
{
    const MapPoint inside = manager.GetCenterGps(); // the child covers the centre
    manager.SetBestScale(inside);
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "CENTRUM.MAP");
    EXPECT_EQ(manager.GetScale(), view.GetMaxZoom() - 2);
    // A point of the town outside the child map climbs back.
    const MapPoint corner = {town.area.offset_x + 1000, town.area.offset_y - 1000};
    EXPECT_TRUE(manager.CheckInMapGps(corner, false));
    EXPECT_STREQ(manager.GetCurrentMap().c_str(), "miasto.map");
}

// Keeping a point in view centres on it only in a view with room for it: a
// view squeezed to a strip (its surface not laid out yet) keeps the centre
// it was given, which stays right once the view gets its size.
TEST_F(MapManagerTest, CheckInMapCentresOnlyAViewWithRoom)
{
    const MapPoint start = manager.GetCenterGps();
    const MapPoint point = {start.x + 3000, start.y + 2000};
    struct Case { int width, height; bool centres; };
    for (const Case c : {Case{400, 300, true}, Case{605, 1, false}, Case{1, 300, false}, Case{2, 2, false}}) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        view.SetOutput(MapRect{0, 0, c.width, c.height});
        manager.SetScale(view.GetMaxZoom(), false);
        manager.SetCenterGps(start, false);
        EXPECT_FALSE(manager.GetGpsInScreen(point, 0.9));
        EXPECT_EQ(manager.CheckInMapGps(point, false), c.centres);
        const MapPoint centre = manager.GetCenterGps();
        EXPECT_NEAR(centre.x, c.centres ? point.x : start.x, 100);
        EXPECT_NEAR(centre.y, c.centres ? point.y : start.y, 100);
    }
    Settle();
}

TEST_F(MapManagerTest, ViewRatioAndScrollToRatioAgree)
{
    const MapAreaStruct *a = manager.GetMapModule()->GetArea();
    manager.ScrollToRatio(2500000, 7500000);
    const MapPoint r = manager.GetViewRatio();
    EXPECT_NEAR(r.x, 2500000, 20000);
    EXPECT_NEAR(r.y, 7500000, 20000);
    const MapPoint c = manager.GetCenterMap();
    EXPECT_NEAR(c.x, a->min_x + (a->max_x - a->min_x) / 4, 10);
}

TEST_F(MapManagerTest, DynFileNameTakesTheCompanionDirectory)
{
    manager.SetMapDynPath("/tmp/dyn");
    EXPECT_STREQ(manager.GetDynFileName("D:\\Maps\\CITY.MAP").c_str(), "/tmp/dyn\\CITY.DYN");
}

TEST_F(MapManagerTest, TraceFileRoundTripsToTheSameMicroDegrees)
{
    manager.LogTrace(true);
    // Neighbours one millionth of a degree apart, and a position repeated.
    const MapPoint pts[] = {{21012345, 52229876}, {21012345, 52229876}, {21012346, 52229876},
                            {21012346, 52229877}, {21013000, 52230500}, {-179999999, -89999999}, {0, 0}};
    for (const MapPoint &p : pts)
        manager.AddPointToTrace(p, "x", 1);
    const QString file = dir.filePath("slad.gps");
    manager.SaveTraceToFile(MapText(file.toLocal8Bit().constData()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The same sentence as ever, the minutes with six decimals.
    EXPECT_TRUE(text.startsWith("$GPRMC,000000,A,5213.792560,N,02100.740700,E,0,0,000000,000.0,E\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains(",S,") && text.contains(",W,"));

    manager.ReadTraceFromFile(MapText(file.toLocal8Bit().constData()));
    const auto &read = manager.PositionTrace()->Points();
    ASSERT_EQ(read.size(), 6u); // only the repeated position collapses
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].point, pts[i == 0 ? 0 : i + 1]) << i;
        EXPECT_EQ(read[i].value, 0);
        EXPECT_EQ(read[i].text.Length(), 0);
    }
}

// A trace file of more than a page against a full disk, a read-only folder,
// a private file and a link at its name: the file is replaced whole, or
// the failure reaches the caller (the panel tells it) with the file as it
// was.
TEST_F(MapManagerTest, TraceFileIsReplacedWholeOrTheFailureThrown)
{
    manager.LogTrace(true);
    for (int i = 0; i < 100; ++i)
        manager.AddPointToTrace(MapPoint(21000000 + i * 1000, 52000000 + i * 700), "x", i);
    FileWriteSweep::Sweep(QStringLiteral("slad.gps"), [&](const QString &path) {
        try {
            manager.SaveTraceToFile(MapText(QFile::encodeName(path).constData()));
            return true;
        } catch (const MapException &e) {
            EXPECT_NE(e.systemError, 0) << e.message;
            return false;
        }
    });
}

// Trace files of other programs: fewer decimals read as before; sentences
// without a readable position add no point (none near 0,0).
TEST_F(MapManagerTest, TraceFileSentencesWithoutAPositionAreSkipped)
{
    const QString file = dir.filePath("obcy.gps");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n" // before any RMC
            "$GPRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W*6A\r\n"
            "$GPRMC,123520,V,,,,,,,230394,,*00\r\n"
            "$GPRMC,123521,A,4807.6,N,,E,0,0,230394,,*00\r\n"
            "$GPRMC,123522,A,abc,N,01131.25,E,0,0,230394,,*00\r\n"
            "$GPRMC,123523,A,4807.6,N,-01131.25,E,0,0,230394,,*00\r\n"
            "$GPRMC,123524,A,5213.7925,N,02100.7407,E,0,0,230394,,*00\r\n");
    f.close();
    manager.ReadTraceFromFile(MapText(file.toLocal8Bit().constData()));
    const auto &read = manager.PositionTrace()->Points();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].point, MapPoint(11520833, 48125000));
    EXPECT_EQ(read[1].point, MapPoint(21012345, 52229875));
}

// Status "V": the receiver has no fix and fills the position in as it
// likes. Such sentences add no point, whatever they hold; the fixes around
// them are kept.
TEST_F(MapManagerTest, TraceFilePositionsComeOnlyFromFixes)
{
    const QByteArray fixA = "$GPRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W*6A\r\n";
    const QByteArray fixB = "$GPRMC,123524,A,5213.7925,N,02100.7407,E,0,0,230394,,*00\r\n";
    const MapPoint a(11520833, 48125000), b(21012345, 52229875);
    struct Case
    {
        const char *legend;
        QByteArray text;
        std::vector<MapPoint> points;
    };
    const Case cases[] = {
        {"V filled with zeros between two fixes",
         fixA + "$GPRMC,123520,V,0000.0000,N,00000.0000,E,0,0,230394,,*00\r\n" + fixB, {a, b}},
        {"V with zeros, then V repeating the last fix",
         fixA + "$GPRMC,123520,V,0000.000000,S,00000.000000,W,0,0,000000,,*00\r\n"
                "$GPRMC,123521,V,4807.5,N,01131.25,E,0,0,230394,,*00\r\n" + fixB, {a, b}},
        {"V at the North Pole", fixA + "$GPRMC,123520,V,8960.000000,N,00000.000000,E,0,0,230394,,*00\r\n", {a}},
        {"only V sentences",
         "$GPRMC,123520,V,5213.7925,N,02100.7407,E,0,0,230394,,*00\r\n"
         "$GPRMC,123521,V,0000.0000,N,00000.0000,E,0,0,230394,,*00\r\n", {}},
        {"a sentence without a status", fixA + "$GPRMC,123520,,0000.0000,N,00000.0000,E,0,0,230394,,*00\r\n", {a}},
        {"GGA after a V sentence adds nothing",
         "$GPRMC,123520,V,8960.000000,N,00000.000000,E,0,0,230394,,*00\r\n"
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", {}},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath("odbiornik.gps");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        manager.ReadTraceFromFile(MapText(file.toLocal8Bit().constData()));
        std::vector<MapPoint> read;
        for (const MapTracePoint &p : manager.PositionTrace()->Points())
            read.push_back(p.point);
        EXPECT_EQ(read, c.points) << c.legend;
    }
}

TEST_F(MapManagerTest, ATraceLongerThanSixteenBitsIsSplitAndKeepsEveryPoint)
{
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    const int n = 70000;
    for (int i = 0; i < n; ++i)
        manager.AddPointToTrace(MapPoint(21000000 + i, 52229000 + (i % 7)), MapText(), i);
    MapGpsTrace *t = manager.PositionTrace();
    EXPECT_EQ(t->PointCount(), n);
    ASSERT_EQ(t->PackedCount(), 2);
    EXPECT_EQ(MapObjectPointCount(t->Packed(0)), MapGpsTrace::kMaxPackedPoints);
    EXPECT_EQ(MapObjectPointCount(t->Packed(1)), n - MapGpsTrace::kMaxPackedPoints + 1);
    EXPECT_NE(t->ObjectId(0), -1);
    EXPECT_NE(t->ObjectId(1), -1);
    // No block is larger than a packed object can fill.
    EXPECT_LE(t->PackedRoom(0), MapGpsTrace::kMaxPackedPoints + 1);
    EXPECT_LE(t->PackedRoom(1), MapGpsTrace::kMaxPackedPoints + 1);
    // The last point's packed position is the last point's.
    EXPECT_EQ(MapObjectPoint(t->Packed(1), MapObjectPointCount(t->Packed(1)) - 1),
              manager.GpsToMap(MapPoint(21000000 + n - 1, 52229000 + ((n - 1) % 7))));
    // Deleting and moving reach the second packed object too.
    EXPECT_TRUE(t->SetPointPosition(n - 1, 21001000, 52229000));
    EXPECT_TRUE(t->DeletePoint(5));
    EXPECT_EQ(t->PointCount(), n - 1);
    manager.ClearTrace();
    EXPECT_EQ(t->PointCount(), 0);
    EXPECT_EQ(t->PackedCount(), 1);
}

// A trace cleared and built again (a history window's rebuild) writes its
// packed objects into the blocks the cleared trace left: what it stores is
// what a trace built from nothing stores.
TEST_F(MapManagerTest, ATraceBuiltAgainAfterAClearMatchesAFreshOne)
{
    const auto fill = [](MapManager &m, int n, int32_t shift) {
        for (int i = 0; i < n; ++i)
            m.AddPointToTrace(MapPoint(21000000 + shift + i % 3000, 52229000 + (i * 7) % 2000), MapText(), i);
    };
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    fill(manager, 3 * MapGpsTrace::kMaxPackedPoints, 500);
    manager.ClearTrace();
    const int n = 2 * MapGpsTrace::kMaxPackedPoints - 100;
    fill(manager, n, 0);

    MapManager fresh;
    fresh.SetMapInterface(&view);
    fresh.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    ASSERT_TRUE(fresh.SetMainMap("miasto.map"));
    fresh.LogTrace(true);
    fill(fresh, n, 0);

    const MapGpsTrace *again = manager.PositionTrace(), *from = fresh.PositionTrace();
    ASSERT_EQ(again->PointCount(), n);
    ASSERT_EQ(again->PackedCount(), from->PackedCount());
    for (int k = 0; k < again->PackedCount(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(again->ObjectId(k), -1);
        ASSERT_EQ(MapObjectPointCount(again->Packed(k)), MapObjectPointCount(from->Packed(k)));
        EXPECT_EQ(again->Packed(k)->type, from->Packed(k)->type);
        for (int i = 0; i < MapObjectPointCount(from->Packed(k)); ++i)
            ASSERT_EQ(MapObjectPoint(again->Packed(k), i), MapObjectPoint(from->Packed(k), i)) << i;
    }
    fresh.LogTrace(false);
}

// A list added at once stores what adding its points one by one (each then
// given its picture) stores, also with values out of order and repeated:
// look-ups by value find the last point holding it.
TEST_F(MapManagerTest, ATraceListAddedAtOnceMatchesPointByPoint)
{
    const int32_t values[] = {10, 11, 12, 5, 12, 20, -1, 7, -1, 30};
    std::vector<MapTracePoint> list;
    for (size_t i = 0; i < std::size(values); ++i) {
        MapTracePoint p;
        p.point = MapPoint(21000000 + int32_t(i) * 100, 52229000 + int32_t(i % 3));
        p.text = i % 2 ? MapText("etykieta dłuższa niż szesnaście") : MapText("");
        p.value = values[i];
        p.picture = i % 3 ? MapText("PARKING") : MapText();
        list.push_back(p);
    }
    MapManager one;
    one.SetMapInterface(&view);
    one.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    ASSERT_TRUE(one.SetMainMap("miasto.map"));
    one.LogTrace(true);
    for (const MapTracePoint &p : list) {
        one.AddPointToTrace(p.point, p.text, p.value);
        one.SetTracePointPicture(p.value, p.picture);
    }
    manager.LogTrace(true);
    manager.AddPointsToTrace(list);

    const MapGpsTrace *a = one.PositionTrace(), *b = manager.PositionTrace();
    ASSERT_EQ(a->PointCount(), b->PointCount());
    for (int i = 0; i < a->PointCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a->Points()[size_t(i)].point, b->Points()[size_t(i)].point);
        EXPECT_EQ(a->Points()[size_t(i)].value, b->Points()[size_t(i)].value);
        EXPECT_STREQ(a->Points()[size_t(i)].text.c_str(), b->Points()[size_t(i)].text.c_str());
        EXPECT_STREQ(a->Points()[size_t(i)].picture.c_str(), b->Points()[size_t(i)].picture.c_str());
        EXPECT_EQ(MapObjectPoint(a->Packed(0), i), MapObjectPoint(b->Packed(0), i));
    }
    for (int32_t v : {10, 12, 5, -1, 7, 30, 99}) {
        SCOPED_TRACE(v);
        EXPECT_STREQ(one.GetTracePointPicture(v).c_str(), manager.GetTracePointPicture(v).c_str());
    }
    // Value 12 was set twice: the later point (index 4) is the one moved.
    EXPECT_TRUE(manager.PositionTrace()->SetPointPosition(12, 1, 2));
    EXPECT_EQ(b->Points()[4].point, MapPoint(1, 2));
    EXPECT_EQ(b->Points()[2].point, list[2].point);
    EXPECT_FALSE(manager.PositionTrace()->SetPointPosition(99, 1, 2));
    one.LogTrace(false);
}

TEST_F(MapManagerTest, MarkersKeepOnePerIdAndDrawAtTheirPixels)
{
    manager.ClearViolateObjects();
    manager.SetViolateObjectType(3); // each marker its own picture
    const MapPoint centre = manager.GetCenterGps();
    manager.AddViolateObject({centre.x - 1000, centre.y}, "A", 7);
    manager.AddViolateObject(centre, "B", 7);
    EXPECT_EQ(manager.MarkerTrace()->PointCount(), 1);
    EXPECT_STREQ(manager.MarkerTrace()->Points()[0].text.c_str(), "B");
    manager.SetViolateObjectPoint(9, centre); // unknown id: a new marker
    EXPECT_EQ(manager.MarkerTrace()->PointCount(), 2);
    manager.DelViolateObject(9);

    // A marker without a picture is a 6 x 6 box in the trace's style; a line
    // trace's mark is a red box whose top-left corner is the point.
    manager.SetViolateObjectPicture(7, "MAP_TRACE");
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    const MapPoint traceAt = manager.ScreenToGps({100, 100});
    manager.AddPointToTrace(traceAt, MapText(), 1);
    const QImage img = Picture();
    const MapPoint s = view.screen_info.MapToScreen(manager.GpsToMap(traceAt));
    EXPECT_EQ(img.pixel(s.x + 3, s.y + 3) & 0xFFFFFF, 0xFF0000u) << s.x << "," << s.y;
    const MapPoint m = view.screen_info.MapToScreen(manager.GpsToMap(centre));
    const QImage pic = QImage(":/bitmaps/MAP_TRACE");
    ASSERT_FALSE(pic.isNull());
    int differs = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            differs += img.pixel(m.x + dx, m.y + dy) != img.pixel(m.x + 40 + dx, m.y + 40 + dy);
    EXPECT_GT(differs, 5);
    EXPECT_EQ(manager.GetNearestViolateObject({m.x + 3, m.y + 3}), 7);
    EXPECT_EQ(manager.GetNearestViolateObject({m.x + 30, m.y}), -1);
}

// The geographic point in the middle of a map unit (the unit's corner may
// come back as the unit beside it).
MapPoint GpsInTheMiddleOf(MapManager &manager, MapPoint unit)
{
    const MapPoint a = manager.MapToGps(unit), b = manager.MapToGps(unit + MapPoint(1, 1));
    return MapPoint(a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2);
}

// A plan of one layer of hints, 3 x 2 km as the town (the same scales):
// the point "Studnia" at its middle and the street "Studzienna" 800 m south
// of it, each alone within a hundred pixels at every scale, both on whole
// multiples of 8 units (where a pixel covers 8 units, the corner of one).
struct HintPlan
{
    static constexpr MapPoint well{1504, 1000};
    static constexpr int32_t streetY = 1800;

    static void Write(const QTemporaryDir &dir, MapPoint centreGps)
    {
        MapGen::MapWriter w("Studnia");
        w.SetArea(MapGen::AreaAround(centreGps.x, centreGps.y, 3000, 2000));
        const int layer = w.AddLayer("Punkty", 0, 4, 4);
        const int style = w.AddPalette({1, 0, 0}, {});
        w.AddPoint(layer, well, style, "Studnia");
        w.AddPolyline(layer, {{0, streetY}, {3000, streetY}}, style, "Studzienna");
        MapGen::LyrWriter lyr;
        MapGen::LyrLayer l;
        l.num = layer;
        l.name = "Punkty";
        l.abr = "PKT";
        lyr.AddLayer(l);
        lyr.AddHint("PKT");
        for (int z = 0; z <= 12; ++z)
            lyr.ShowAt(z, {"PKT"});
        w.Write(dir.filePath("studnia.map").toStdString());
        lyr.Write(dir.filePath("studnia.LYR").toStdString());
    }
};

// What the mouse finds on the map, each object within its own reach of the
// pixel it is drawn at: a point of the position trace and a vehicle marker
// less than 10 pixels from it on both axes, a push-pin less than 20, the
// hint of a named point or street less than 30 pixels away (15 either side
// of the mouse, as a distance). At every scale the town, its child map and a
// plan of hints offer: the close ones, where one map unit covers more pixels
// than the reach, and the best scale the history's automatic zoom chooses;
// with the view's centre at several places around each object. The mouse
// goes exactly on the object, 1 pixel off, at the reach's edge and just
// past it.
TEST_F(MapManagerTest, ObjectsUnderTheMouseAreFoundWithinTheirPixelsAtEveryScale)
{
    const MapPoint point = manager.GetCenterGps(); // inside the child map too
    HintPlan::Write(dir, point);
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    manager.AddPointToTrace(point, MapText(), 11);
    manager.ClearViolateObjects();
    manager.AddViolateObject(point, "Pojazd", 7);
    // The push-pin 500 m from the trace point and the marker (inside the
    // child map), which would hide it where they lay nearer to the mouse.
    MapPushpinRecord pin;
    pin.lon = point.x + 5830; // 400 m east
    pin.lat = point.y + 2700; // 300 m north
    pin.text = "Baza";
    ASSERT_TRUE(manager.AddPushpin(pin));
    auto pinId = [&] { return manager.GetPushpinManager()->ShownIds().at(0); };
    auto text = [&](MapPoint mouse) { return std::string(manager.GetObjectHint(mouse, nullptr).c_str()); };
    auto square = [](int reach) {
        return [reach](int dx, int dy) { return std::abs(dx) < reach && std::abs(dy) < reach; };
    };
    const std::vector<int> ten = {-11, -10, -9, -1, 0, 1, 9, 10, 11};
    const std::vector<int> twenty = {-21, -20, -19, -1, 0, 1, 19, 20, 21};
    // 21 and 22 on both axes: the corners within the distance and past it.
    const std::vector<int> thirty = {-31, -30, -29, -22, -21, -1, 0, 1, 21, 22, 29, 30, 31};
    struct Lookup
    {
        const char *what;
        bool hint; // on the plan of hints only (the others on every plan)
        MapPoint gps; // where the object is, in micro-degrees
        std::function<MapPoint()> unit; // the same on the open map
        std::vector<int> offsets;
        std::function<bool(int dx, int dy)> within;
        std::function<bool(MapPoint mouse)> found;
        int scales = 0, scalesMissed = 0, answers = 0, wrong = 0;
    };
    Lookup lookups[] = {
        {"trace point", false, point, [&] { return manager.GpsToMap(point); }, ten, square(10),
         [&](MapPoint m) { return manager.GetNearestTracePoint(m) == 11; }},
        {"vehicle marker", false, point, [&] { return manager.GpsToMap(point); }, ten, square(10),
         [&](MapPoint m) { return manager.GetNearestViolateObject(m) == 7; }},
        {"push-pin", false, MapPoint(pin.lon, pin.lat), [&] { return manager.GpsToMap(MapPoint(pin.lon, pin.lat)); },
         twenty, square(20),
         [&](MapPoint m) { return manager.FindPushpinAtScreen(m) == pinId(); }},
        {"hint of a point", true, point, [] { return HintPlan::well; }, thirty,
         [](int dx, int dy) { return dx * dx + dy * dy < 900; }, [&](MapPoint m) { return text(m) == "Studnia"; }},
        {"hint of a street", true, point, [] { return MapPoint(HintPlan::well.x, HintPlan::streetY); }, thirty,
         [](int, int dy) { return std::abs(dy) < 30; }, [&](MapPoint m) { return text(m) == "Studzienna"; }},
    };
    // The view's centre a few micro-degrees off the object (where a pixel
    // covers many units: the object elsewhere within its pixel), then moved
    // by whole pixels.
    const MapPoint nudges[] = {{0, 0}, {1, 1}, {7, -3}, {29, 13}};
    const MapPoint shifts[] = {{0, 0}, {37, 23}, {-101, 60}};
    for (const char *map : {"miasto.map", "CENTRUM.MAP", "studnia.map"}) {
        const bool hints = std::string(map) == "studnia.map";
        if (hints)
            ASSERT_TRUE(manager.SetMainMap(map));
        else if (std::string(map) != manager.GetCurrentMap().c_str())
            ASSERT_TRUE(manager.GoToChildMap(map, false));
        for (int zoom = view.GetMinZoom(); zoom <= view.GetMaxZoom(); ++zoom) {
            manager.SetScale(zoom, false);
            ASSERT_EQ(manager.GetScale(), zoom);
            for (Lookup &l : lookups) {
                if (l.hint && !hints)
                    continue;
                if (l.hint) // the middle of its unit, which the nudges keep it in at a close scale
                    l.gps = GpsInTheMiddleOf(manager, l.unit());
                const MapPoint unit = l.unit();
                const int margin = l.offsets.back() + 1; // the farthest offset stays in the view
                bool missed = false;
                int seen = 0;
                for (const MapPoint nudge : nudges) {
                    for (const MapPoint shift : shifts) {
                        manager.SetCenterGps(l.gps + nudge, false);
                        manager.SetCenterMap(manager.ScreenToMap(MapPoint(200, 150) + shift), false);
                        const MapPoint at = view.screen_info.MapToScreen(unit);
                        if (!(at.x > margin && at.x < 400 - margin && at.y > margin && at.y < 300 - margin))
                            continue; // the nudge alone took it out of the view
                        ++seen;
                        for (int dx : l.offsets)
                            for (int dy : l.offsets) {
                                const bool within = l.within(dx, dy);
                                const bool found = l.found(MapPoint(at.x + dx, at.y + dy));
                                ++l.answers;
                                l.wrong += found != within;
                                EXPECT_EQ(found, within)
                                    << l.what << ", " << map << " zoom " << zoom << " off " << dx << "," << dy;
                                if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && !found)
                                    missed = true;
                            }
                    }
                }
                EXPECT_GE(seen, 3) << l.what << ", " << map << " zoom " << zoom;
                ++l.scales;
                l.scalesMissed += missed;
            }
        }
    }
    for (const Lookup &l : lookups)
        std::printf("%s: %d of %d scales missed it within a pixel of the mouse; %d of %d answers wrong\n",
                    l.what, l.scalesMissed, l.scales, l.wrong, l.answers);
    // The history's automatic zoom: the best scale for the point.
    ASSERT_TRUE(manager.SetMainMap("miasto.map"));
    manager.SetBestScale(point);
    const MapPoint at = view.screen_info.MapToScreen(manager.GpsToMap(point));
    EXPECT_EQ(manager.GetNearestTracePoint(at), 11);
    EXPECT_EQ(manager.GetNearestViolateObject(at), 7);
    EXPECT_EQ(manager.GetNearestTracePoint(at + MapPoint(10, 0)), -1);
    manager.DeletePushpin(pinId());
    Settle();
}

// At the deepest scale of the town one map unit covers 512 pixels. A
// vehicle marker one unit west of a push-pin (512 pixels away) hides it
// only where it lies nearer to the mouse in pixels, also with the mouse
// over the marker's unit; a marker older than the push-pin and at its very
// pixel hides it (the older of two at one distance).
TEST_F(MapManagerTest, APushpinIsHiddenOnlyByAMarkerNearerInPixelsAtACloseScale)
{
    manager.SetScale(view.GetMaxZoom(), false);
    ASSERT_EQ(view.screen_info.zoom - view.screen_info.fit_shift, 9);
    const MapPoint unit = manager.GetCenterMap();
    const MapPoint gps = GpsInTheMiddleOf(manager, unit);
    ASSERT_EQ(manager.GpsToMap(gps), unit);
    const MapPoint pixel = view.screen_info.MapToScreen(unit);
    const MapPoint west(unit.x - 1, unit.y);
    manager.ClearViolateObjects();
    manager.AddViolateObject(GpsInTheMiddleOf(manager, west), "Pojazd", 7);
    MapPushpinRecord pin;
    pin.lon = gps.x;
    pin.lat = gps.y;
    pin.text = "Baza";
    ASSERT_TRUE(manager.AddPushpin(pin));
    const int32_t id = manager.GetPushpinManager()->ShownIds().at(0);
    const struct
    {
        int dx; // from the push-pin's pixel; the marker's is 512 west
        bool found;
    } cases[] = {{0, true}, {1, true}, {-1, true}, {-19, true}, {-20, false}, {19, true}, {20, false}};
    for (const auto &c : cases)
        EXPECT_EQ(manager.FindPushpinAtScreen(pixel + MapPoint(c.dx, 0)), c.found ? id : -1) << c.dx;
    EXPECT_EQ(manager.GetNearestViolateObject(pixel + MapPoint(-505, 0)), 7);
    // The marker moved onto the push-pin's pixel: the older hides it.
    manager.SetViolateObjectPoint(7, gps);
    EXPECT_EQ(manager.FindPushpinAtScreen(pixel), -1);
    EXPECT_EQ(manager.GetNearestViolateObject(pixel), 7);
    manager.DeletePushpin(id);
}

TEST_F(MapManagerTest, TwoManagersStayInStepWhenAPushpinChanges)
{
    MapInterfaceWindowsNT view2;
    view2.Init(MapRect{0, 0, 200, 200}, [] {});
    MapManager second;
    second.SetMapInterface(&view2);
    second.SetMapPath(manager.GetMapPath());
    ASSERT_TRUE(second.SetMainMap("CENTRUM.MAP"));
    MapPushpinRecord r;
    const MapPoint c = manager.GetCenterGps();
    r.lon = c.x;
    r.lat = c.y;
    r.text = "Zażółć";
    r.category = 5000; // a number from a file past every table: still shown
    ASSERT_TRUE(manager.AddPushpin(r));
    ASSERT_EQ(manager.GetPushpinManager()->ShownIds().size(), 1u);
    ASSERT_EQ(second.GetPushpinManager()->ShownIds().size(), 1u);
    const int32_t id1 = manager.GetPushpinManager()->ShownIds()[0];
    const int32_t id2 = second.GetPushpinManager()->ShownIds()[0];
    EXPECT_NE(id1, -1);
    EXPECT_NE(id2, -1);
    const MapPoint s = view.screen_info.MapToScreen(manager.GpsToMap(c));
    EXPECT_EQ(manager.FindPushpinAtScreen({s.x + 19, s.y + 19}), id1);
    EXPECT_EQ(manager.FindPushpinAtScreen({s.x + 21, s.y}), -1);

    manager.SetPushpinCategoryVisible(3, false);
    EXPECT_FALSE(manager.IsPushpinCategoryVisible(3));
    EXPECT_TRUE(second.IsPushpinCategoryVisible(3));
    EXPECT_TRUE(manager.IsPushpinCategoryVisible(5000));

    second.GetPushpinRecord(id2)->text = "Nowa";
    second.UpdatePushpin(id2);
    EXPECT_STREQ(manager.GetMapModule()->GetText(manager.GetPushpinManager()->ShownIds()[0]).c_str(), "Nowa");
    manager.DeletePushpin(manager.GetPushpinManager()->ShownIds()[0]);
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_TRUE(manager.GetPushpinManager()->ShownIds().empty());
    EXPECT_TRUE(second.GetPushpinManager()->ShownIds().empty());
    EXPECT_EQ(second.GetFirstObject() == -1, second.MarkerTrace()->IsShown() ? false : true);
    view2.StopDrawThread();
}

} // namespace
