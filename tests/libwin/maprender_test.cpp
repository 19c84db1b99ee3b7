// Drawing of map objects, probed pixel by pixel on small views: a road's
// colour where the road is and the background elsewhere, roads over areas,
// railways, point and bitmap objects, labels that never overlap, a font
// index the view does not have, a bitmap file that cannot be read, an object
// of 65,535 points, pens wider than any screen; and a demo town written as a
// PNG to look at.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapLabelPictures.h"
#include "common/SysUtil.h"
#include "platform/CodePage.h"
#include "tests/support/TestTown.h"
#include "tests/support/MapViewPicture.h"
#include "tools/mapgen/MapGen.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRoad = MapGen::Rgb(250, 200, 80);
constexpr int32_t kParkFill = MapGen::Rgb(190, 230, 170);
constexpr int32_t kParkEdge = MapGen::Rgb(120, 180, 120);

QRgb Blended(int32_t colorref)
{
    return MapColor(SysUtil::BlendToGray(uint32_t(colorref), 0.9)).rgb();
}

// A 400 x 300-unit plan: a park, a road through it, a railway, a labelled
// point, bitmap objects; the road layer's style names font 12.
struct SmallPlan
{
    std::string path;
    int32_t lipowaText = 0;
};

std::vector<uint8_t> RedBmp(int w, int h)
{
    std::vector<uint8_t> rows;
    const int stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) { rows.push_back(0); rows.push_back(0); rows.push_back(255); }
        rows.resize(rows.size() + size_t(stride - w * 3), 0);
    }
    std::vector<uint8_t> b(54 + rows.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B'; b[1] = 'M';
    put32(10, 54); put32(14, 40); put32(18, uint32_t(w)); put32(22, uint32_t(h));
    b[26] = 1; b[28] = 24;
    std::copy(rows.begin(), rows.end(), b.begin() + 54);
    put32(2, uint32_t(b.size()));
    return b;
}

SmallPlan WriteSmallPlan(const QTemporaryDir &dir, int bigLineLayerPoints = 0)
{
    MapGen::MapWriter w("Plan próbny");
    MapAreaStruct a = MapGen::AreaAround(21000000, 52000000, 400, 300);
    a.max_x = 400;
    a.max_y = 300;
    w.SetArea(a);
    const int plain = w.AddPalette({1, 0, 0}, {});
    const int filled = w.AddPalette({1, 0, 0}, {2, 0x808080, 0x808080});
    const int rail = w.AddPalette({2, 27, 0}, {});
    MapGen::LyrWriter lyr;
    std::vector<std::string> all;
    auto layer = [&](MapGen::LyrLayer s) {
        const int l = w.AddLayer(s.name, 0, 4, 3);
        s.num = l;
        lyr.AddLayer(s);
        all.push_back(s.abr);
        return l;
    };
    MapGen::LyrLayer park;
    park.name = "Parki"; park.abr = "PARK"; park.penWidth = 1; park.penColor = kParkEdge; park.brushColor = kParkFill;
    park.textColor = MapGen::Rgb(30, 100, 30); park.textNum = 3;
    MapGen::LyrLayer road;
    road.name = "Drogi"; road.abr = "DR"; road.penWidth = 4; road.penColor = kRoad; road.font = "12"; road.textNum = 1;
    MapGen::LyrLayer railway;
    railway.name = "Kolej"; railway.abr = "KOL"; railway.textNum = 4;
    MapGen::LyrLayer points;
    points.name = "Punkty"; points.abr = "POI"; points.textColor = MapGen::Rgb(120, 0, 0); points.textNum = 2;
    MapGen::LyrLayer pictures;
    pictures.name = "Obrazki"; pictures.abr = "OBR"; pictures.textNum = 5;
    const int lPark = layer(park), lRoad = layer(road), lRail = layer(railway), lPoint = layer(points),
              lPicture = layer(pictures);
    w.AddArea(lPark, {100, 60}, {{50, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 50}}, filled, "Park Zdrojowy");
    w.AddPolyline(lRoad, {{20, 100}, {380, 100}}, plain, "Lipowa");
    w.AddPolyline(lRail, {{20, 250}, {380, 250}}, rail, "");
    w.AddPoint(lPoint, {300, 180}, plain, "Apteka");
    const QString bmp = dir.filePath("czerwony.bmp");
    {
        const std::vector<uint8_t> bytes = RedBmp(6, 6);
        QFile f(bmp);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        QFile g(dir.filePath("zepsuty.bmp"));
        g.open(QIODevice::WriteOnly);
        g.write("BM this is not a bitmap at all, only some text that is long enough");
    }
    w.AddBitmapFile(lPicture, {350, 40}, 0, 0, 1, bmp.toStdString());
    w.AddBitmapFile(lPicture, {360, 60}, 0, 0, 1, dir.filePath("zepsuty.bmp").toStdString());
    w.AddBitmapFile(lPicture, {370, 80}, 0, 0, 1, dir.filePath("brak.bmp").toStdString());
    if (bigLineLayerPoints) {
        std::vector<MapPoint> zigzag;
        for (int i = 0; i < bigLineLayerPoints; ++i)
            zigzag.push_back({i * 5 % 400, i % 2 ? 205 : 215});
        w.AddPolyline(lRoad, zigzag, plain, "Zygzak");
    }
    for (int z = 0; z <= 12; ++z)
        for (int l = 0; l < 5; ++l)
            w.ShowLayerAt(l, z);
    for (int z = 0; z <= 12; ++z)
        lyr.ShowAt(z, all);
    SmallPlan plan;
    plan.path = dir.filePath("maly.map").toStdString();
    w.Write(plan.path);
    lyr.Write(plan.path.substr(0, plan.path.size() - 3) + "LYR");
    plan.lipowaText = w.TextAddress("Lipowa");
    return plan;
}

// A view bound to an image of the given size, its builds waited for.
class View
{
public:
    View(const std::string &mapPath, int width, int height)
        : module(new MapDynamicModule(MapText(mapPath.c_str())))
    {
        view.Init(MapRect{0, 0, width, height}, [this] { ++repaints; });
    }
    ~View() { view.SetMapModule(nullptr); }

    void Open()
    {
        view.SetMapModule(&module);
        Wait();
    }
    void Wait() { SettleMapView(view); }
    QImage Picture() { return MapViewPicture(view); }

    MapCombinedModule module;
    MapInterfaceWindowsNT view;
    std::atomic<int> repaints{0};
};

void ExpectLabelsApart(const MapTextDisplayList &labels, int width, int height)
{
    const MapRect screen{0, 0, width, height};
    for (int i = 0; i < labels.Count(); ++i) {
        const MapRect a = labels.Rect(i);
        EXPECT_TRUE(screen.Contains(a)) << CodePage::fromCp1250(labels.Text(i).c_str()).toStdString();
        const MapRect near{a.left - 19, a.top - 19, a.right + 19, a.bottom + 19};
        for (int j = i + 1; j < labels.Count(); ++j)
            EXPECT_FALSE(near.Intersects(labels.Rect(j))) << i << " and " << j;
    }
}

TEST(MapRender, RoadOverParkOverBackground)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301); // fit shift 0: one unit a pixel, origin (0, 0)
    v.Open();
    ASSERT_EQ(v.view.screen_info.fit_shift, 0);
    ASSERT_EQ(v.view.screen_info.origin, MapPoint(0, 0));
    EXPECT_EQ(v.repaints.load(), 1);
    const QImage img = v.Picture();
    struct Probe { const char *what; int x, y; QRgb expected; };
    const Probe probes[] = {
        {"road inside the park", 100, 100, Blended(kRoad)},
        {"road outside the park", 250, 99, Blended(kRoad)},
        {"road casing", 250, 97, qRgb(120, 120, 120)},
        {"park fill", 100, 70, Blended(kParkFill)},
        {"background", 250, 40, qRgb(255, 255, 255)},
        {"background below the park", 100, 200, qRgb(255, 255, 255)},
        {"bitmap object, centred", 350, 40, qRgb(255, 0, 0)},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.expected) << p.what << " at " << p.x << "," << p.y;
    // The park's outline in its own colour on its west edge.
    EXPECT_EQ(img.pixel(50, 120), Blended(kParkEdge));

    // Railway: a grey line with white dashes over it.
    int grey = 0, light = 0;
    for (int x = 30; x < 370; ++x) {
        const int g = qGray(img.pixel(x, 250));
        grey += g < 150;
        light += g > 170 && g < 250;
    }
    EXPECT_GT(grey, 50);
    EXPECT_GT(light, 50);
}

// A bitmap object's picture is read and decoded once, not at every build: a
// later build draws it from memory even when its file has gone meanwhile.
TEST(MapRender, BitmapObjectPicturesAreReadOncePerFile)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301);
    v.Open();
    ASSERT_EQ(v.Picture().pixel(350, 40), qRgb(255, 0, 0));
    ASSERT_TRUE(QFile::remove(dir.filePath("czerwony.bmp")));
    for (int build = 0; build < 3; ++build) {
        v.view.Rebuild(); // from a white image
        v.Wait();
        EXPECT_EQ(v.Picture().pixel(350, 40), qRgb(255, 0, 0)) << "build " << build;
    }
}

TEST(MapRender, LineKindsAndWidthsChooseRoadRailwayOrPlainLine)
{
    QTemporaryDir dir;
    constexpr int32_t kBlue = MapGen::Rgb(40, 80, 200), kRed = MapGen::Rgb(220, 30, 30);
    MapGen::MapWriter w("Linie");
    MapAreaStruct a = MapGen::AreaAround(21000000, 52000000, 400, 400);
    a.max_x = 400;
    a.max_y = 400;
    w.SetArea(a);
    MapGen::LyrWriter lyr;
    MapGen::LyrLayer lines;
    lines.name = "Linie"; lines.abr = "LIN"; lines.penColor = kBlue; // no width: the palette's counts
    MapGen::LyrLayer thin = lines;
    thin.name = "Cienkie"; thin.abr = "CIE"; thin.smallPenColor = kRed;
    lines.num = w.AddLayer("Linie", 0, 2, 2);
    thin.num = w.AddLayer("Cienkie", 0, 2, 2);
    lyr.AddLayer(lines);
    lyr.AddLayer(thin);
    for (int z = 0; z <= 8; ++z) {
        lyr.ShowAt(z, {"LIN", "CIE"});
        w.ShowLayerAt(lines.num, z);
        w.ShowLayerAt(thin.num, z);
    }
    // One palette entry per pen: the module keeps one copy of equal entries,
    // which would move the indices of the later ones.
    std::map<std::pair<int, int>, int> pens;
    auto pen = [&](int width, int kind) {
        auto it = pens.find({width, kind});
        if (it == pens.end())
            it = pens.emplace(std::make_pair(width, kind), w.AddPalette({width, kind, 0}, {})).first;
        return it->second;
    };
    w.AddPolyline(lines.num, {{20, 30}, {380, 30}}, pen(2, 192));   // centre-line kind, narrow: plain
    w.AddPolyline(lines.num, {{20, 80}, {380, 80}}, pen(4, 192));   // centre-line road
    w.AddPolyline(lines.num, {{20, 130}, {380, 130}}, pen(4, 14));  // kind 14: always plain
    w.AddPolyline(lines.num, {{20, 180}, {380, 180}}, pen(4, 0));   // a road
    w.AddPolyline(lines.num, {{20, 230}, {380, 230}}, pen(2, 27));  // a railway
    w.AddBox(lines.num, 7, {20, 270}, {380, 270}, pen(4, 27));      // a segment of kind 27: a road
    w.AddPolyline(thin.num, {{20, 320}, {380, 320}}, pen(1, 0));    // thin: the small-pen colour
    w.AddPolyline(thin.num, {{20, 360}, {380, 360}}, pen(4, 0));    // wide: the pen colour
    const std::string path = dir.filePath("linie.map").toStdString();
    w.Write(path);
    lyr.Write(path.substr(0, path.size() - 3) + "LYR");

    View v(path, 401, 401);
    v.Open();
    const QImage img = v.Picture();
    const QRgb blue = Blended(kBlue), grey = qRgb(120, 120, 120), white = qRgb(255, 255, 255);
    struct Probe { const char *what; int y; QRgb expected; };
    const Probe probes[] = {
        {"narrow centre-line kind: plain", 30, blue},   {"  and no casing", 32, white},
        {"centre-line road: casing", 77, grey},         {"  inner", 78, blue},
        {"  casing below", 82, grey},                   {"kind 14: plain, no casing", 128, blue},
        {"  outside it", 127, white},                   {"road: casing", 177, grey},
        {"  inner", 178, blue},                         {"segment of kind 27: casing", 267, grey},
        {"  inner", 268, blue},                         {"wide line: pen colour", 359, blue},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(img.pixel(200, p.y), p.expected) << p.what;
    // The grey centre line runs along the middle of the centre-line road.
    EXPECT_GT(qGray(img.pixel(200, 80)), qGray(blue) + 10);
    if (!qgetenv("ORVEL_BINARY_DIR").isEmpty())
        img.save(QString::fromLocal8Bit(qgetenv("ORVEL_BINARY_DIR")) + "/libwin_line_kinds.png");
    // A thin line of the layer with a small-pen colour takes that colour.
    const QRgb thinPixel = img.pixel(200, 320);
    EXPECT_GT(qRed(thinPixel), qBlue(thinPixel));
    // The railway: grey with white dashes, no blue.
    int grey130 = 0, dashes = 0;
    for (int x = 30; x < 370; ++x) {
        const QRgb c = img.pixel(x, 230);
        grey130 += qGray(c) < 150 && qBlue(c) < 150;
        dashes += qGray(c) > 170 && qGray(c) < 250;
    }
    EXPECT_GT(grey130, 50);
    EXPECT_GT(dashes, 50);
}

// A map file may give a pen any 32-bit width, and its style file adds a
// width per zoom. A line, a road, a highlighted area's outline whose width
// is past the widest line the view draws (MapInterfaceWindowsNT::kWidestLine
// pixels, far wider than any screen) is drawn as one of the widest, either
// way: the same picture at every width past it, the sums of the widths
// never wrapping round, and the drawing's memory that of a screen.
TEST(MapRender, PensWiderThanAnyScreenDrawAsTheWidestLine)
{
    QTemporaryDir dir;
    constexpr int kWidest = MapInterfaceWindowsNT::kWidestLine;
    auto picture = [&](int32_t width, int kind) {
        MapGen::MapWriter w("Szerokie");
        MapAreaStruct a = MapGen::AreaAround(21000000, 52000000, 400, 300);
        a.max_x = 400;
        a.max_y = 300;
        w.SetArea(a);
        const int pen = w.AddPalette({width, kind, MapGen::Rgb(40, 80, 200)}, {});
        const int area = w.AddPalette({width, 0, MapGen::Rgb(200, 30, 30)}, {1, MapGen::Rgb(250, 250, 0), 0});
        const int l = w.AddLayer("Linie", 0, 2, 2);
        MapGen::LyrLayer layer;
        layer.num = l;
        layer.name = "Linie";
        layer.abr = "LIN";
        layer.addLayerWidth.assign(13, 7); // a width added at every zoom
        MapGen::LyrWriter lyr;
        lyr.AddLayer(layer);
        for (int z = 0; z <= 12; ++z) {
            lyr.ShowAt(z, {"LIN"});
            w.ShowLayerAt(l, z);
        }
        w.AddPolyline(l, {{20, 40}, {200, 40}, {380, 260}}, pen, "Szeroka");
        w.AddArea(l, {100, 200}, {{60, 160}, {140, 160}, {140, 240}, {60, 240}, {60, 160}}, area, "Plac");
        const std::string path =
            dir.filePath(QStringLiteral("w%1_%2.map").arg(width).arg(kind)).toStdString();
        w.Write(path);
        lyr.Write(path.substr(0, path.size() - 3) + "LYR");
        View v(path, 200, 150);
        v.Open();
        v.view.HighlightText(MapText("Plac")); // the area's outline twice as wide
        v.Wait();
        return v.Picture();
    };
    for (const int kind : {0, 14, 192}) {
        const QImage widest = picture(kWidest, kind), narrowest = picture(-kWidest, kind);
        for (const int32_t width : {kWidest + 1, 1000000, INT32_MAX - 7, INT32_MAX})
            EXPECT_TRUE(picture(width, kind) == widest) << "pen width " << width << ", kind " << kind;
        for (const int32_t width : {-kWidest - 8, -1000000, INT32_MIN})
            EXPECT_TRUE(picture(width, kind) == narrowest) << "pen width " << width << ", kind " << kind;
    }
}

TEST(MapRender, LabelsPlacedApartAndUnknownFontFallsBackToFontZero)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301);
    v.view.SetShowText(true);
    v.Open();
    const MapTextDisplayList &labels = v.view.Labels();
    ASSERT_GE(labels.Count(), 3);
    bool road = false;
    for (int i = 0; i < labels.Count(); ++i)
        if (labels.TextId(i) == plan.lipowaText) {
            road = true;
            EXPECT_EQ(labels.Font(i), 0); // the style file's font 12 does not exist
        }
    EXPECT_TRUE(road);
    ExpectLabelsApart(labels, 401, 301);
    // The road layer's label comes first in text order (1), before the point (2).
    EXPECT_EQ(labels.TextId(0), plan.lipowaText);
}

TEST(MapRender, HighlightedTextIsLabelledFirstAndFitted)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301);
    v.view.SetShowText(true);
    v.Open();
    EXPECT_FALSE(v.view.HighlightText(MapText("Nie ma takiej")));
    EXPECT_TRUE(v.view.screen_info.highlighted.empty());
    ASSERT_TRUE(v.view.HighlightText(MapText("APTEKA")));
    v.Wait();
    ASSERT_EQ(v.view.screen_info.highlighted.size(), 1u);
    EXPECT_TRUE(v.view.screen_info.highlight_box);
    EXPECT_EQ(v.view.screen_info.marked_point, MapPoint(300, 180));
    EXPECT_EQ(v.view.GetZoom(), 6); // a single point
    const MapTextDisplayList &labels = v.view.Labels();
    ASSERT_GE(labels.Count(), 1);
    EXPECT_TRUE(labels.Highlighted(0));
    EXPECT_STREQ(labels.Text(0).c_str(), "Apteka");
    EXPECT_EQ(labels.Font(0), 1); // highlighted labels use the bold font
    // The highlighted point is drawn in red, at the centre of the view.
    const QImage img = v.Picture();
    EXPECT_GT(qRed(img.pixel(200, 150)), 150);
    EXPECT_LT(qGreen(img.pixel(200, 150)), 80);

    EXPECT_TRUE(v.view.HighlightText(MapText("")));
    v.Wait();
    EXPECT_TRUE(v.view.screen_info.highlighted.empty());
    EXPECT_EQ(v.view.screen_info.marked_point, MapPoint(0, 0));
}

TEST(MapRender, LayerLimitModeFillsAreasNearWhite)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301);
    v.view.SetMapModule(&v.module);
    v.Wait();
    v.view.SetDrawLayerLimit(true, 10);
    v.Wait();
    const QImage img = v.Picture();
    EXPECT_EQ(img.pixel(100, 70), qRgb(254, 254, 254));
    EXPECT_EQ(img.pixel(100, 100), Blended(kRoad));
}

// A highlighted road is drawn over the map with its casing and its inner
// line (the highlight pass has no layer pen: the inner line is black). The
// inner lines of roads wait for the end of their layer; the highlight pass
// must draw its own, with labels off too, and leave none for the next image.
TEST(MapRender, HighlightedRoadKeepsItsInnerLineWithoutLabelsAndLeavesNoneBehind)
{
    QTemporaryDir dir;
    MapGen::MapWriter w("Droga");
    MapAreaStruct a = MapGen::AreaAround(21000000, 52000000, 400, 300);
    a.max_x = 400;
    a.max_y = 300;
    w.SetArea(a);
    const int pen = w.AddPalette({3, 0, 0}, {});
    MapGen::LyrWriter lyr;
    MapGen::LyrLayer road;
    road.name = "Drogi"; road.abr = "DR"; road.penWidth = 4; road.penColor = kRoad; road.textNum = 1;
    road.num = w.AddLayer("Drogi", 0, 4, 3);
    lyr.AddLayer(road);
    w.AddPolyline(road.num, {{20, 100}, {380, 100}}, pen, "Lipowa");
    for (int z = 0; z <= 12; ++z) {
        lyr.ShowAt(z, {"DR"});
        w.ShowLayerAt(road.num, z);
    }
    const std::string path = dir.filePath("droga.map").toStdString();
    w.Write(path);
    lyr.Write(path.substr(0, path.size() - 3) + "LYR");

    View v(path, 401, 301);
    v.Open(); // labels off
    ASSERT_TRUE(v.view.HighlightText(MapText("Lipowa")));
    v.Wait();
    // Fitted: zoom 0, the road's middle (200, 100) in the view's centre.
    ASSERT_EQ(v.view.GetZoom(), 0);
    QImage img = v.Picture();
    EXPECT_EQ(img.pixel(200, 150), qRgb(0, 0, 0)) << "inner line of the highlighted road";
    EXPECT_EQ(img.pixel(200, 147), qRgb(120, 120, 120)) << "its casing";

    // The view moves: the road is drawn 100 pixels lower, and nothing of the
    // last image's highlighted road is left where it was.
    v.view.SetCenterMap(200, 0, true);
    v.Wait();
    img = v.Picture();
    EXPECT_EQ(img.pixel(300, 250), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(300, 150), qRgb(255, 255, 255));

    // The same with the layer limit on (no text pass at all).
    v.view.SetDrawLayerLimit(true, 10);
    v.Wait();
    ASSERT_TRUE(v.view.HighlightText(MapText("Lipowa")));
    v.Wait();
    EXPECT_EQ(v.Picture().pixel(200, 150), qRgb(0, 0, 0));
}

TEST(MapRender, AnObjectOf65535PointsIsDrawnWhole)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir, 65535);
    View v(plan.path, 401, 301);
    v.Open();
    // Every vertex lies 5 units from the last one, so all of them are kept
    // at one unit a pixel: more than a fixed 50,002-point buffer held.
    const QImage img = v.Picture();
    int onLine = 0;
    for (int x = 20; x < 380; ++x)
        for (int y = 204; y <= 216; ++y)
            onLine += img.pixel(x, y) == Blended(kRoad);
    EXPECT_GT(onLine, 300);
}

TEST(MapRender, DragShowsOnlyTheShiftedImage)
{
    QTemporaryDir dir;
    const SmallPlan plan = WriteSmallPlan(dir);
    View v(plan.path, 401, 301);
    v.Open();
    v.view.screen_info.drag_offset = MapPoint(10, -4);
    const QImage img = v.Picture();
    // The road at y 100 shows 4 pixels lower, the park edge 10 pixels left.
    EXPECT_EQ(img.pixel(250, 103), Blended(kRoad));
    EXPECT_EQ(img.pixel(40, 124), Blended(kParkEdge));
}

TEST(MapRender, ViewsOfOnePlanShareTheirLabelPictures)
{
    // The main map, history windows and trip windows each have a view: the
    // labels of one plan are drawn once for all of them, and a view whose
    // pictures were drawn by another shows the same image.
    QTemporaryDir dir;
    const MapGen::SceneResult town = WriteTestTown(dir);
    MapLabelPictures &shared = MapLabelPictures::Shared();
    shared.Clear();
    std::vector<std::unique_ptr<View>> views;
    std::vector<QImage> images;
    size_t firstBytes = 0;
    for (int i = 0; i < 6; ++i) {
        views.push_back(std::make_unique<View>(town.mapPath, 1200, 800));
        View &v = *views.back();
        v.view.SetShowText(true);
        v.view.StopDisplay();
        v.view.SetMapModule(&v.module);
        v.view.SetZoom(4, false);
        v.view.StartDisplay();
        v.Wait();
        ASSERT_GT(v.view.Labels().Count(), 3);
        images.push_back(v.Picture());
        if (i == 0)
            firstBytes = shared.Bytes();
        EXPECT_EQ(shared.Bytes(), firstBytes) << "view " << i;
        EXPECT_EQ(images.back(), images.front()) << "view " << i;
    }
    EXPECT_GT(firstBytes, 0u);
    EXPECT_LE(firstBytes, shared.Cap());
    // Another base font is another set of pictures, its labels drawn in it.
    views.front()->view.SetBaseFontHeight(19);
    views.front()->Wait();
    EXPECT_GT(shared.Bytes(), firstBytes);
    EXPECT_NE(views.front()->Picture(), images.front());
    views.clear();
    shared.Clear();
}

TEST(MapRender, DemoTownReadsLikeAMap)
{
    QTemporaryDir dir;
    const MapGen::SceneResult town = WriteTestTown(dir);
    View v(town.mapPath, 1200, 800);
    v.view.SetShowText(true);
    v.view.SetMapModule(&v.module);
    v.Wait();
    const QByteArray out = qgetenv("ORVEL_BINARY_DIR");
    // From a quarter of the town to the streets of one block: at every level the labels keep apart
    // and the picture is a map, not a blank page.
    for (int step = 0; step <= 3; ++step) {
        v.view.SetZoom(step + 1, true);
        v.Wait();
        ASSERT_GT(v.view.GetLayersDrawn(), 5) << "step " << step;
        // The build's labels (a paint starts the list again for its own).
        ExpectLabelsApart(v.view.Labels(), 1200, 800);
        EXPECT_GT(v.view.Labels().Count(), step >= 3 ? 3 : 0) << "step " << step;
        const QImage img = v.Picture();
        int white = 0;
        for (int y = 0; y < 800; y += 8)
            for (int x = 0; x < 1200; x += 8)
                white += img.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_LT(white, 150 * 100 / 2) << "step " << step;
        if (!out.isEmpty())
            img.save(QString::fromLocal8Bit(out) + QStringLiteral("/libwin_demo_town_%1.png").arg(step));
    }
}

} // namespace
