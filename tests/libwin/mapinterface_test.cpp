// Map view geometry: fit shift, zoom clamping, conversions between pixels,
// map units and micro-degrees, centring, layer visibility by screen size,
// display suspension counting, child-map links, and what a map's extent
// gives on maps wider than 32 bits. The view is not bound to a window here,
// so no drawing thread runs.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

// A map with an explicit area record; layer 0 shows at zoom levels 0..8,
// layer 1 only at level 5.
std::string WritePlan(const QTemporaryDir &dir, const MapAreaStruct &area, const char *name = "plan.map",
                      bool childLinks = false)
{
    MapGen::MapWriter w;
    w.SetArea(area);
    const int style = w.AddPalette({1, 0, 0}, {});
    const int l0 = w.AddLayer("Ulice", 0, 2, 2);
    const int l1 = w.AddLayer("Tylko piątka", 0, 1, 1);
    for (int z = 0; z <= 8; ++z)
        w.ShowLayerAt(l0, z);
    w.ShowLayerAt(l1, 5);
    w.AddPolyline(l0, {{area.min_x + 1, area.min_y + 1}, {area.max_x - 1, area.max_y - 1}}, style, "Przekątna");
    if (childLinks) {
        const int links = w.AddLayer("Plany", 1, 1, 1);
        w.ShowLayerAt(links, 0);
        w.AddChildMap(links, {10, 10}, {100, 100}, "A.MAP");
        w.AddChildMap(links, {300, 200}, {200, 50}, "B.MAP"); // corners stored the other way round
    }
    const std::string path = dir.filePath(name).toStdString();
    w.Write(path);
    return path;
}

MapAreaStruct Area(int maxX, int maxY, int scaleX = 100000, int scaleY = 100000, int offsetX = 0, int offsetY = 0)
{
    MapAreaStruct a;
    a.min_x = 0;
    a.max_x = maxX;
    a.min_y = 0;
    a.max_y = maxY;
    a.scale_x = scaleX;
    a.scale_y = scaleY;
    a.offset_x = offsetX;
    a.offset_y = offsetY;
    return a;
}

struct Plan
{
    explicit Plan(const std::string &path) : module(new MapDynamicModule(MapText(path.c_str()))) {}
    ~Plan() { view.SetMapModule(nullptr); }
    MapCombinedModule module;
    MapInterfaceWindowsNT view;
};

TEST(MapInterface, FitShiftIsTheSmallestShiftThatFitsTheScreen)
{
    QTemporaryDir dir;
    struct Case { int extentX, extentY, width, height, shift; };
    const Case cases[] = {
        {1000, 500, 210, 190, 3},   // 1000 >> 3 = 125 < 210; 500 >> 3 = 62 < 190; shift 2 gives 250
        {1000, 500, 1000, 600, 1},  // 1000 >> 0 is not below 1000
        {100, 100, 210, 190, 0},
        {4000, 4000, 1920, 1080, 2},
        {2000000000, 10, 10, 10, 28},
    };
    int n = 0;
    for (const Case &c : cases) {
        Plan p(WritePlan(dir, Area(c.extentX, c.extentY), ("fit" + std::to_string(n++) + ".map").c_str()));
        p.view.SetScreenSize(c.width, c.height);
        p.view.SetMapModule(&p.module);
        EXPECT_EQ(p.view.screen_info.fit_shift, c.shift) << c.extentX << "x" << c.extentY << " on " << c.width;
        EXPECT_EQ(p.view.GetZoom(), 0);
    }
}

TEST(MapInterface, ZoomIsClampedBetweenZeroAndTheHighestVisibleLevel)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500)));
    p.view.SetScreenSize(600, 600);
    p.view.SetMapModule(&p.module);
    EXPECT_EQ(p.view.GetMaxZoom(), 8);
    struct Case { int level, stored; };
    for (const Case &c : {Case{-5, 0}, Case{0, 0}, Case{3, 3}, Case{8, 8}, Case{9, 8}, Case{40, 8}}) {
        p.view.SetZoom(c.level, false);
        EXPECT_EQ(p.view.GetZoom(), c.stored) << "level " << c.level;
    }
    struct Step { double step; int result; };
    for (const Step &s : {Step{-0.5, 2}, Step{0.9, 3}, Step{1.0, 4}, Step{-3.7, 0}}) {
        p.view.SetZoom(3, false);
        p.view.ZoomBy(s.step, false);
        EXPECT_EQ(p.view.GetZoom(), s.result) << "step " << s.step;
    }
}

// What is worked out from a map's extent holds also on a map wider than
// 2^31 units, whose extent no 32-bit difference holds; at each width, up to
// the widest the area record can give: the view's extent, the size of a
// single cluster across the map (held at the 32-bit edge), the zoom into a
// box (a box of 1/2^k of the map's side gets level k - 1: the box and a
// tenth around it fill the screen, up to the highest level) and the scroll
// bars' ratio, which scrolling to a ratio gives back.
TEST(MapInterface, WhatTheExtentGivesHoldsOnMapsWiderThan32Bits)
{
    QTemporaryDir dir;
    const int64_t widths[] = {1000000, (int64_t(1) << 31) - 2, int64_t(1) << 31, (int64_t(1) << 31) + 2,
                              3000000000, (int64_t(1) << 32) - 2};
    int n = 0;
    for (const int64_t w : widths) {
        SCOPED_TRACE("a map " + std::to_string(w) + " units wide");
        MapAreaStruct a = Area(0, 0);
        a.min_x = a.min_y = int32_t(-(w / 2));
        a.max_x = a.max_y = int32_t(-(w / 2) + w);
        const std::string path = WritePlan(dir, a, ("wide" + std::to_string(n++) + ".map").c_str());
        MapInterfaceWindowsNT view;
        view.SetScreenSize(600, 600);
        MapManager manager;
        manager.SetMapInterface(&view);
        ASSERT_TRUE(manager.OpenMap(MapText(path.c_str()))) << manager.LastOpenError().toStdString();
        EXPECT_EQ(view.screen_info.map_extent.x, w);
        EXPECT_EQ(view.screen_info.map_extent.y, w);
        EXPECT_EQ(manager.GetMapModule()->GetClusterSize(1).x, std::min<int64_t>(w, INT32_MAX));
        EXPECT_EQ(manager.GetMapModule()->GetClusterSize(0).x, w / 2);
        ASSERT_EQ(view.GetMaxZoom(), 8);
        for (int k = 1; k <= 10; ++k) {
            const int32_t half = int32_t((w >> k) / 2);
            manager.ViewArea(-half, -half, half, half);
            EXPECT_EQ(manager.GetScale(), std::min(k - 1, 8)) << "a box of 1/2^" << k;
        }
        for (const int r : {0, 1, 2500000, 5000000, 7500000, 9999999, 10000000}) {
            manager.ScrollToRatio(r, 10000000 - r);
            const MapPoint at = manager.GetCenterMap();
            EXPECT_EQ(at.x, int32_t(a.min_x + int64_t(std::trunc(double(w) * r * 0.0000001 + 0.5)))) << "ratio " << r;
            const MapPoint back = manager.GetViewRatio();
            EXPECT_NEAR(back.x, r, 1) << "ratio " << r;
            EXPECT_NEAR(back.y, 10000000 - r, 1) << "ratio " << r;
        }
    }
}

// The scroll bars' ratio of a centre far off the plan (a followed vehicle
// far from a small plan: centring on a geographic point keeps it) is held
// at the ends of the ratio's range, as far as an int reaches, instead of
// turning into an undefined conversion (INT_MIN here, the bars at their
// start for a centre far east). A plan 1000 units wide, a unit a
// micro-degree: a ratio is the centre's distance from the lower edge in
// units times 10,000, so 214,748 units is the farthest a ratio holds.
// Scrolling to the ends of the range centres as far as they reach.
TEST(MapInterface, TheViewRatioOfACentreFarOffThePlanIsHeldAtTheEndsOfItsRange)
{
    QTemporaryDir dir;
    const std::string path = WritePlan(dir, Area(1000, 1000));
    MapInterfaceWindowsNT view;
    view.SetScreenSize(600, 600);
    MapManager manager;
    manager.SetMapInterface(&view);
    ASSERT_TRUE(manager.OpenMap(MapText(path.c_str()))) << manager.LastOpenError().toStdString();
    const struct
    {
        const char *legend;
        MapPoint centre; // micro-degrees, map units alike
        MapPoint ratio;
    } cases[] = {
        {"on the plan", {250, 750}, {2500000, 7500000}},
        {"at its lower edges", {0, 0}, {0, 0}},
        {"at its upper edges", {1000, 1000}, {10000000, 10000000}},
        {"half a plan beyond either edge", {1500, -500}, {15000000, -5000000}},
        {"214 plan widths away", {214000, -214000}, {2140000000, -2140000000}},
        {"the farthest a ratio holds", {214748, -214748}, {2147480000, -2147480000}},
        {"a unit farther", {214749, -214749}, {INT32_MAX, INT32_MIN}},
        {"215 plan widths away", {215000, -215000}, {INT32_MAX, INT32_MIN}},
        {"216 plan widths away", {216000, -216000}, {INT32_MAX, INT32_MIN}},
        {"180 degrees east, 90 north", {180000000, 90000000}, {INT32_MAX, INT32_MAX}},
        {"180 degrees west, 90 south", {-180000000, -90000000}, {INT32_MIN, INT32_MIN}},
        {"the ends of the units", {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}},
        {"the other ends", {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}},
    };
    for (const auto &c : cases) {
        manager.SetCenterGps(c.centre, false);
        ASSERT_EQ(manager.GetCenterMap(), c.centre) << c.legend;
        const MapPoint r = manager.GetViewRatio();
        EXPECT_EQ(r.x, c.ratio.x) << c.legend;
        EXPECT_EQ(r.y, c.ratio.y) << c.legend;
    }
    const struct
    {
        MapPoint ratio;
        MapPoint centre;
    } scrolls[] = {
        {{0, 10000000}, {0, 1000}},
        // Half a unit added, then truncated toward zero.
        {{INT32_MAX, INT32_MIN}, {214748, -214747}},
        {{INT32_MIN, INT32_MAX}, {-214747, 214748}},
    };
    for (const auto &s : scrolls) {
        manager.ScrollToRatio(s.ratio.x, s.ratio.y);
        const MapPoint at = manager.GetCenterMap();
        EXPECT_EQ(at.x, s.centre.x) << s.ratio.x << ", " << s.ratio.y;
        EXPECT_EQ(at.y, s.centre.y) << s.ratio.x << ", " << s.ratio.y;
    }
}

TEST(MapInterface, LayerVisibilityFollowsTheScreenSize)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500)));
    p.view.SetMapModule(&p.module);
    // Layer 1 shows only at level 5: a 600-pixel screen asks for the level
    // itself, 300 pixels one level less, 1200 one more, 0 pixels never.
    struct Case { int width, height, zoom; bool visible; };
    const Case cases[] = {
        {600, 800, 5, true},  {600, 800, 4, false}, {800, 300, 6, true},  {800, 300, 5, false},
        {1200, 1300, 4, true}, {1200, 1300, 5, false}, {0, 500, 5, false},
    };
    for (const Case &c : cases) {
        p.view.SetScreenSize(c.width, c.height);
        EXPECT_EQ(p.view.IsLayerVisible(1, c.zoom), c.visible) << c.width << "x" << c.height << " zoom " << c.zoom;
    }
    p.view.SetScreenSize(600, 600);
    p.view.SetZoom(5, false);
    EXPECT_EQ(p.view.screen_info.visible_layers, (std::vector<int>{0, 1, 2, 3})); // + the two run-time layers
    p.view.SetZoom(4, false);
    EXPECT_EQ(p.view.screen_info.visible_layers, (std::vector<int>{0, 2, 3}));
}

TEST(MapInterface, MapToScreenAndBackAtEachZoom)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500)));
    p.view.SetScreenSize(210, 190);
    p.view.SetMapModule(&p.module); // fit shift 3, centre (500, 250)
    struct Case { int zoom; MapPoint map; MapPoint screen; };
    const Case cases[] = {
        // zoom 0: 8 units a pixel; centre pixel (62, 31), origin (62-105, 31-95)
        {0, {500, 250}, {105, 95}},
        {0, {0, 0}, {43, 64}},
        {0, {1000, 500}, {168, 126}},
        // zoom 3: one unit a pixel; origin (500-105, 250-95)
        {3, {500, 250}, {105, 95}},
        {3, {395, 155}, {0, 0}},
        // zoom 5: four pixels a unit
        {5, {500, 250}, {105, 95}},
        {5, {501, 251}, {109, 99}},
    };
    for (const Case &c : cases) {
        p.view.SetZoom(c.zoom, false);
        const MapPoint s = p.view.screen_info.MapToScreen(c.map);
        EXPECT_EQ(s, c.screen) << "zoom " << c.zoom << " map " << c.map.x << "," << c.map.y << " -> " << s.x << ","
                               << s.y;
    }
}

// The projection a long trace's points go through gives MapToScreen's
// pixels, also where the shift leaves all 32 bits behind.
TEST(MapInterface, ProjectionOfARunOfPointsGivesMapToScreensPixels)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500)));
    p.view.SetScreenSize(210, 190);
    p.view.SetMapModule(&p.module);
    MapScreenInfo s = p.view.screen_info;
    const MapPoint points[] = {{0, 0}, {1, -1}, {-7, 123456}, {2147480000, -2147480000}, {-1, 1}, {500, 250}};
    for (const auto &[zoom, fit] : {std::pair{0, 3}, {3, 3}, {5, 3}, {0, 31}, {0, 40}, {40, 0}}) {
        s.zoom = zoom;
        s.fit_shift = fit;
        const MapScreenInfo::Projection project(s);
        for (const MapPoint &m : points)
            EXPECT_EQ(project(m), s.MapToScreen(m)) << "zoom " << zoom << ", fit " << fit << ", " << m.x << "," << m.y;
    }
}

// A plan in the corner of the 32-bit map units (its area record may put it
// there): west of it and south of it the pixels stand for units beyond the
// range, and the far end of the range lies beyond the pixels. Both ways the
// conversions are exact, and what lies beyond is held at the edge of the
// units, or far off the screen, instead of wrapping round to the far end of
// the range: at one unit a pixel (the centre on the plan's corner), with the
// whole plan in view, and zoomed in, where the plane's pixels of the plan
// leave 32 bits behind.
TEST(MapInterface, ConversionsBesideTheEdgesOfTheMapUnits)
{
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX, kFar = int32_t(MAP_FAR_PIXEL);
    QTemporaryDir dir;
    MapAreaStruct area = Area(0, 0);
    area.min_x = kMin;
    area.max_x = kMin + 4000;
    area.min_y = kMax - 3000;
    area.max_y = kMax;
    Plan p(WritePlan(dir, area));
    p.view.SetScreenSize(400, 300);
    p.view.SetMapModule(&p.module);
    ASSERT_EQ(p.view.screen_info.fit_shift, 4);
    const MapPoint middle(kMin + 2000, kMax - 1500);
    ASSERT_EQ(p.view.GetCenterMap(), middle);

    using Pairs = std::vector<std::pair<MapPoint, MapPoint>>;
    struct Case
    {
        const char *legend;
        int zoom;
        MapPoint centre;
        Pairs mapToScreen;
        Pairs screenToMap;
    };
    const Case cases[] = {
        {"one unit a pixel, centred on the corner", 4, {kMin, kMax},
         {{{kMin, kMax}, {200, 150}}, {{kMin + 10, kMax - 10}, {210, 140}}, {{kMax, kMin}, {kFar, -kFar}}},
         {{{200, 150}, {kMin, kMax}},
          {{0, 0}, {kMin, kMax - 150}},
          {{400, 300}, {kMin + 200, kMax}},
          {{-1814, 0}, {kMin, kMax - 150}},
          {{kMin, kMax}, {kMin, kMax}}}},
        {"the whole plan in view", 0, middle,
         {{{kMin, kMax - 1500}, {75, 150}}, {{kMax, kMin}, {268435530, -268435212}}},
         {{{0, 150}, {kMin, kMax - 1503}},
          {{400, 0}, {kMin + 5200, kMax - 3903}},
          {{200, 300}, {kMin + 2000, kMax}},
          {{kMin, kMax}, {kMin, kMax}}}},
        {"four pixels a unit", 6, middle,
         {{middle, {200, 150}}, {{kMin + 2010, kMax - 1510}, {240, 110}}, {{kMax, kMin}, {kFar, -kFar}}},
         {{{240, 110}, {kMin + 2010, kMax - 1510}},
          {{0, 0}, {kMin + 1950, kMax - 1538}},
          {{-20000, 300}, {kMin, kMax - 1463}},
          {{kMax, kMin}, {-1610610787, 1610611197}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        p.view.SetZoom(c.zoom, false);
        p.view.SetCenterMap(c.centre.x, c.centre.y, false);
        const MapScreenInfo &s = p.view.screen_info;
        const MapScreenInfo::Projection project(s);
        for (const auto &[map, screen] : c.mapToScreen) {
            EXPECT_EQ(s.MapToScreen(map), screen) << map.x << "," << map.y;
            EXPECT_EQ(project(map), screen) << map.x << "," << map.y;
        }
        for (const auto &[screen, map] : c.screenToMap)
            EXPECT_EQ(s.ScreenToMap(screen), map) << screen.x << "," << screen.y;
    }
}

TEST(MapInterface, PixelToMicroDegreesAndBackStaysWithinOnePixel)
{
    QTemporaryDir dir;
    // A real plan: about one metre a unit around Warsaw, y growing southward.
    Plan p(WritePlan(dir, MapGen::AreaAround(21012200, 52229700, 8000, 6000)));
    p.view.SetScreenSize(1024, 768);
    p.view.SetMapModule(&p.module);
    // Up to the fit shift a pixel covers one map unit or more, and the
    // round trip lands within one pixel. Deeper in, a map unit covers
    // 2^(zoom - fit shift) pixels: both conversions truncate, so the trip
    // may lose up to one unit each way, never more.
    const int fit = p.view.screen_info.fit_shift;
    ASSERT_EQ(fit, 3);
    for (int zoom = 0; zoom <= 8; ++zoom) {
        p.view.SetZoom(zoom, false);
        const int tolerance = zoom <= fit ? 1 : (2 << (zoom - fit)) - 1;
        for (int x = 0; x <= 1024; x += 32)
            for (int y = 0; y <= 768; y += 24) {
                const MapPoint geo = p.view.MapToGps(p.view.screen_info.ScreenToMap(MapPoint(x, y)));
                const MapPoint back = p.view.screen_info.MapToScreen(p.view.GpsToMap(geo));
                ASSERT_LE(std::abs(back.x - x), tolerance) << "zoom " << zoom << " at " << x << "," << y;
                ASSERT_LE(std::abs(back.y - y), tolerance) << "zoom " << zoom << " at " << x << "," << y;
            }
    }
    // North-up: a pixel further down is further south.
    p.view.SetZoom(3, false);
    const MapPoint top = p.view.MapToGps(p.view.screen_info.ScreenToMap(MapPoint(500, 100)));
    const MapPoint bottom = p.view.MapToGps(p.view.screen_info.ScreenToMap(MapPoint(500, 600)));
    EXPECT_GT(top.y, bottom.y);
}

TEST(MapInterface, GeographicToMapTruncatesTowardZero)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 1000, 1000000, 1000000, 0, 0)));
    p.view.SetMapModule(&p.module);
    // (g - o) * 100000 / s = -127 / 10 = -12.7 -> -12; 127 -> 12.
    EXPECT_EQ(p.view.GpsToMap(MapPoint(-127, 127)), MapPoint(-12, 12));
    EXPECT_EQ(p.view.MapToGps(MapPoint(-12, 12)), MapPoint(-120, 120));
}

TEST(MapInterface, CentreInMapUnitsIsClampedInMicroDegreesIsNot)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500, 1000000, 1000000)));
    p.view.SetMapModule(&p.module);
    EXPECT_EQ(p.view.GetCenterMap(), MapPoint(500, 250));
    p.view.SetCenterMap(-50, 900, false);
    EXPECT_EQ(p.view.GetCenterMap(), MapPoint(0, 500));
    p.view.SetCenterGps(20000, -3000, false); // 2000, -300 in map units
    EXPECT_EQ(p.view.GetCenterMap(), MapPoint(2000, -300));
    EXPECT_EQ(p.view.GetCenterGps(), MapPoint(20000, -3000));
}

TEST(MapInterface, VisiblePointTextsAreCutAndDistanceNeedsAMarkedPoint)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, MapGen::AreaAround(21012200, 52229700, 8000, 6000)));
    p.view.SetMapModule(&p.module);
    const std::string longText(200, 'x');
    p.view.SetVisiblePointText(longText.c_str());
    EXPECT_EQ(std::string(p.view.screen_info.visible_point_text), std::string(127, 'x'));
    p.view.SetVisiblePointStyle(longText.c_str());
    EXPECT_EQ(std::string(p.view.GetVisiblePointStyle()).size(), 127u);

    p.view.SetVisiblePoint(MapPoint(21012200, 52229700));
    EXPECT_EQ(p.view.GetVisiblePointDistance(), 0); // no marked point
    p.view.SetMarkedPointGps(21012200, 52238700);   // 9000 micro-degrees north: about 1 km
    EXPECT_NEAR(p.view.GetVisiblePointDistance(), 1000, 5);
    p.view.SetMarkedPointGps(0, 0);
    EXPECT_EQ(p.view.screen_info.marked_point, MapPoint(0, 0));
    EXPECT_EQ(p.view.GetVisiblePointDistance(), 0);
}

TEST(MapInterface, ScaleBarAndPointInScreen)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, MapGen::AreaAround(21012200, 52229700, 8000, 6000)));
    p.view.SetScreenSize(1000, 800);
    p.view.SetMapModule(&p.module);
    p.view.SetZoom(p.view.screen_info.fit_shift, false); // one unit (about 1 m) a pixel
    // The constant is degrees of longitude per metre at about 51° north;
    // on this plan 100 m of it measure 1.4275e-3° x 111320 m x cos 52.23°.
    EXPECT_NEAR(p.view.GetScaleBarLength(100), 142.749061424921 * 1.1132 * std::cos(52.23 * M_PI / 180), 2);
    // A metre unrounded: what a long bar measures a metre at, from the
    // shallowest zoom to the deepest, where a unit (about a metre) is tens
    // of pixels long and a bar of a few metres counted in whole units would
    // be a unit off.
    ASSERT_GT(p.view.GetMaxZoom(), p.view.screen_info.fit_shift + 3);
    for (int zoom = p.view.GetMinZoom(); zoom <= p.view.GetMaxZoom(); ++zoom) {
        p.view.SetZoom(zoom, false);
        ASSERT_EQ(p.view.GetZoom(), zoom);
        const double metres = zoom <= p.view.screen_info.fit_shift ? 1000000 : 10000;
        EXPECT_NEAR(p.view.GetScaleBarPixelsPerMetre(), p.view.GetScaleBarLength(int(metres)) / metres,
                    p.view.GetScaleBarPixelsPerMetre() * 0.001 + 2 / metres)
            << zoom;
    }
    p.view.SetZoom(p.view.screen_info.fit_shift, false);
    const MapPoint centre = p.view.GetCenterGps();
    EXPECT_TRUE(p.view.GetGpsInScreen(centre, 0.9));
    EXPECT_TRUE(p.view.GetGpsInScreen(MapPoint(centre.x + 5000, centre.y), 0.9));  // ~340 m east: x ~840
    EXPECT_FALSE(p.view.GetGpsInScreen(MapPoint(centre.x + 7000, centre.y), 0.9)); // ~480 m east: beyond 900
    EXPECT_FALSE(p.view.SetGpsInScreen(centre));                                    // inside: only a repaint
    EXPECT_TRUE(p.view.SetGpsInScreen(MapPoint(centre.x + 20000, centre.y)));       // outside: centred there
    EXPECT_LE(std::abs(p.view.GetCenterGps().x - (centre.x + 20000)), 20);
}

// A plan at the east edge of the geographic range (a damaged area record's
// offset): a scale bar that would reach past the range ends at its edge, at
// every zoom and every length the scale bar tries, instead of wrapping round
// to the far west; its length never past the distance to that edge.
TEST(MapInterface, AScaleBarReachingPastTheRangeEndsAtItsEdge)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 1000, 100000, 100000, INT32_MAX - 3000000, 52000000)));
    p.view.SetScreenSize(600, 600);
    p.view.SetMapModule(&p.module);
    const int steps[] = {50, 100, 250, 500, 750, 1000, 2500, 5000, 7500, 10000, 25000, 50000, 75000,
                         100000, 200000, 500000, 1000000};
    for (int zoom = p.view.GetMinZoom(); zoom <= p.view.GetMaxZoom(); ++zoom) {
        p.view.SetZoom(zoom, false);
        const MapPoint c = p.view.GetCenterGps();
        const MapPoint a = p.view.screen_info.MapToScreen(p.view.GpsToMap(c));
        const MapPoint edge = p.view.screen_info.MapToScreen(p.view.GpsToMap({INT32_MAX, c.y}));
        const double toEdge = std::hypot(double(edge.x) - a.x, double(edge.y) - a.y);
        int previous = 0;
        for (const int metres : steps) {
            const int length = p.view.GetScaleBarLength(metres);
            EXPECT_GE(length, previous) << "zoom " << zoom << ", " << metres << " m";
            EXPECT_LE(length, toEdge + 1) << "zoom " << zoom << ", " << metres << " m";
            previous = length;
        }
    }
}

TEST(MapInterface, StopAndStartDisplayNest)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500)));
    p.view.SetMapModule(&p.module);
    p.view.StopDisplay();
    p.view.StopDisplay();
    EXPECT_FALSE(p.view.StartDisplay());
    EXPECT_EQ(p.view.StopDisplayCounter(), 1);
    EXPECT_TRUE(p.view.StartDisplay());
    EXPECT_EQ(p.view.StopDisplayCounter(), 0);
}

TEST(MapInterface, ChildMapLinksComparedByNormalisedCorners)
{
    QTemporaryDir dir;
    Plan p(WritePlan(dir, Area(1000, 500), "links.map", true));
    p.view.SetScreenSize(1001, 501);
    p.view.SetMapModule(&p.module);
    EXPECT_EQ(p.view.CountChildMapLinks(), 2);
    struct Case { MapPoint at; const char *expected; };
    const Case cases[] = {{{50, 50}, "A.MAP"}, {{250, 100}, "B.MAP"}, {{100, 50}, ""}, {{500, 400}, ""}};
    for (const Case &c : cases) {
        MapList<MapText> maps;
        p.view.GetChildMapsAt(maps, c.at);
        if (*c.expected) {
            ASSERT_EQ(maps.size(), 1u) << c.at.x << "," << c.at.y;
            EXPECT_STREQ(maps.front().c_str(), c.expected);
        } else {
            EXPECT_TRUE(maps.empty()) << c.at.x << "," << c.at.y; // edges do not count
        }
    }
}

} // namespace
