// Map files: the module must refuse a damaged file (MapException) and never
// read outside a record, loop, or stop the program, whatever the bytes. The
// walk touches every part a module offers: layers, clusters, objects with
// their decoders, palette, texts, text searches, box searches. A module
// that opened reads its text and zoom tables without a failure: they were
// checked as it opened.
//
// The same bytes with a style file beside them: the city, street and region
// answers of a module, read from the copies it keeps of its clusters, equal
// those of a module that reads every object through the block cache,
// refusals included (the same failed check), at points over the plan and
// near its first objects, and again when asked a second time; the same for
// the combined module over the file (what the view asks). The seed
// kinds.map (`orvel_mapgen kinds kinds.map --kinds PLAMPMPAL`) gives layer 0
// clusters of points only, lines, areas and both in turn: the copies answer
// for a cluster of points as a whole, and a later nearer line or area must
// leave the point's distance as the direct reading leaves it.
//
// And the same bytes opened as a map panel opens a map (every other input
// with the style file above beside it): through a map manager on a view
// bound to a window, over a good plan with its trace, marker and push-pin. The view's first build reads the map on the
// window's thread, the rest of it runs on the drawing thread. A map the
// manager refuses (its answer false, nothing let out) leaves the plan open
// and its view, picture and run-time objects as they were, and holds
// nothing of the file; a map it takes answers the operations of the
// window's thread (paints while it builds, zooms, centring, child-map
// links, hints) without letting out an exception, every build ends, and the
// plan opens again after it with the same picture.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapData.h"
#include "libwin/MapDynamicModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "tests/fuzz/FuzzPlan.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MapRunTimeObjects.h"
#include "tools/mapgen/MapGen.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tables a module reads after it opened (the text table at every
// search, the zoom table at every build without a style file) were checked
// as it opened: reading them lets nothing out.
bool TablesRead(MapDynamicModule &m)
{
    try {
        m.TextAddresses();
        if (m.LayerNum() > 0)
            m.IsLayerVisible(0, 0);
        return true;
    } catch (const MapException &e) {
        std::fprintf(stderr, "a table checked as the map opened failed: %s (%s:%d)\n", e.message, e.file, e.line);
        return false;
    }
}

bool MapFileWalk(const MapText &fileName, int objectBudget = 20000)
{
    try {
        MapDynamicModule m(fileName);
        FUZZ_CHECK(TablesRead(m));
        const MapAreaStruct *a = m.GetArea();
        MapAreaFromGps(*a, MapAreaToGps(*a, {a->max_x, a->min_y}));
        m.GetDescription();
        for (int i = 0; i < m.GetPaletteCount(); ++i) {
            m.GetPalettePen(i);
            m.GetPaletteBrush(i);
        }
        MapList<int> boxes;
        for (int l = 0; l < m.LayerNum() && objectBudget > 0; ++l) {
            m.GetLayerName(l);
            m.GetLayerKind(l);
            m.GetLayerFont(l);
            for (int z = 0; z < 32; z += 7)
                m.IsLayerVisible(l, z);
            const MapPoint grid = m.GetClusterGrid(l);
            m.GetClusterOrigin(l, std::max(grid.x - 1, 0), std::max(grid.y - 1, 0));
            m.GetClustersInBox(l, boxes, {a->min_x, a->min_y}, {a->min_x + 10, a->min_y + 10});
            for (int c = 0; c < m.GetClusterNum(l) && objectBudget > 0; ++c) {
                for (int i = 0; i < m.GetObjectNum(l, c) && objectBudget > 0; ++i, --objectBudget) {
                    const MapRecordPtr rec = m.GetObject(l, c, i);
                    const auto *obj = rec.as<MapObjectStruct>();
                    MapObjectMinPoint(obj);
                    MapObjectMaxPoint(obj);
                    MapObjectDistance(obj, 5, -5);
                    m.GetText(MapReadInt32(obj, MapObjectLayout::Text));
                    if (MapObjectTypeOf(obj) == MAP_OBJECT_CHILDMAP)
                        MapText(MapObjectChildMapName(obj));
                }
            }
        }
        MapList<MapText> texts;
        m.FindTexts(texts, MapText("a"));
        for (const MapText &t : texts) {
            const int32_t address = m.FindText(t);
            if (address > 0 && objectBudget-- > 0)
                for (int32_t o = m.FindFirstObject(address, -1); o != -1 && objectBudget-- > 0; o = m.FindNextObject())
                    m.GetObjectAt(o);
        }
        return true;
    } catch (const MapException &) {
        return false;
    }
}

// Reads every object through the block cache, as the place answers did
// before they kept copies.
class DirectModule : public MapDynamicModule
{
public:
    using MapDynamicModule::MapDynamicModule;
    bool IsLayerFixed(int) override { return false; }
};

// Layers L0..L15; the lists name the layers where the generated plans keep
// their places (the demo town: regions 0, streets 7-9, cities 12-13) and
// layer 0, which holds every object of the plan of all types.
QByteArray PlacesStyleFile()
{
    MapGen::LyrWriter lyr;
    std::vector<std::string> all;
    for (int l = 0; l < 16; ++l) {
        MapGen::LyrLayer layer;
        layer.num = l;
        layer.name = layer.abr = "L" + std::to_string(l);
        lyr.AddLayer(layer);
        all.push_back(layer.abr);
    }
    lyr.ShowAt(0, all);
    for (const char *abr : {"L12", "L13", "L0"})
        lyr.AddCity(abr);
    for (const char *abr : {"L0", "L7", "L8", "L9"})
        lyr.AddStreet(abr);
    for (const char *abr : {"L0", "L3"})
        lyr.AddRegion(abr);
    const std::string text = lyr.Text();
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::string Outcome(const std::function<MapText()> &ask)
{
    try {
        return std::string("=") + ask().c_str();
    } catch (const MapException &e) {
        return std::string("!") + e.message;
    }
}

std::string PlacesAt(MapModule &m, MapPoint p)
{
    return Outcome([&] { return m.GetPointCity(p); }) + "|" + Outcome([&] { return m.GetPointStreet(p); }) + "|"
           + Outcome([&] { return m.GetPointRegion(p); });
}

// Points to ask: a 4 x 4 grid over the area and the lowest corners of the
// first objects of the listed layers; none when the listed layers hold more
// objects than a run can walk from every point.
std::vector<MapPoint> ProbePoints(MapModule &m)
{
    std::vector<MapPoint> points;
    const MapXMLLayerControl *c = m.GetLayerControl();
    if (!c || !c->loaded)
        return points;
    int objects = 0;
    for (const MapList<int> *list : {&c->cityLayers, &c->streetLayers, &c->regionLayers}) {
        for (int l : *list) {
            if (l < 0 || l >= m.LayerNum())
                continue;
            try {
                const int clusters = m.GetClusterNum(l);
                if (clusters > 4096)
                    return {};
                for (int k = 0; k < clusters; ++k) {
                    try {
                        const int n = m.GetObjectNum(l, k);
                        objects += n;
                        if (objects > 3000)
                            return {};
                        for (int i = 0; i < n && points.size() < 8; ++i)
                            points.push_back(MapObjectMinPoint(m.GetObject(l, k, i).as<MapObjectStruct>()));
                    } catch (const MapException &) {
                    }
                }
            } catch (const MapException &) {
            }
        }
    }
    const MapAreaStruct *a = m.GetArea();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points.emplace_back(int32_t(a->min_x + (int64_t(a->max_x) - a->min_x) * i / 3),
                                int32_t(a->min_y + (int64_t(a->max_y) - a->min_y) * j / 3));
    return points;
}

// The answers of `copied` at p are those of the direct reading; the point
// and both answers go with a broken property.
bool AnswersAlike(MapModule &copied, MapModule &direct, MapPoint p, const char *which)
{
    const std::string expected = PlacesAt(direct, p), got = PlacesAt(copied, p);
    if (got == expected)
        return true;
    std::fprintf(stderr, "%s at %d,%d:\n  direct: %s\n  copied: %s\n", which, p.x, p.y, expected.c_str(), got.c_str());
    return false;
}

void CopiesAnswerAsTheDirectReading(const MapText &fileName)
{
    try {
        DirectModule direct(fileName);
        MapDynamicModule copied(fileName);
        // The map the view shows: the file's layers under the run-time ones.
        MapCombinedModule combined(new MapDynamicModule(fileName));
        const std::vector<MapPoint> points = ProbePoints(direct);
        for (int round = 0; round < 2; ++round)
            for (const MapPoint &p : points) {
                FUZZ_CHECK(AnswersAlike(copied, direct, p, "file module"));
                FUZZ_CHECK(AnswersAlike(combined, direct, p, "combined module"));
            }
    } catch (const MapException &) {
        // A file the module refuses to open.
    }
}

// The view's drawing thread ended (a build of a small map takes far less
// than the ten seconds allowed); what it drew is in the view's image.
void SettleView(MapInterfaceWindowsNT &view)
{
    for (int i = 0; i < 10000 && view.IsDrawThreadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FUZZ_CHECK(!view.IsDrawThreadRunning());
    view.StopDrawThread();
    // The build asked for ran to its end, or as far as the map let it.
    FUZZ_CHECK(!view.IsDrawingDue());
}

QImage ViewPicture(MapInterfaceWindowsNT &view)
{
    QImage img(view.screen_info.width, view.screen_info.height, QImage::Format_RGB32);
    QPainter p(&img);
    view.Paint(p);
    return img;
}

// A manager on a view of 96 x 72 with the good plan open, its position
// trace, a marker, a route and a push-pin on it; made once, never freed.
struct ManagerOnAPlan
{
    MapPushpinDatabase db;
    MapInterfaceWindowsNT view;
    MapManager manager;
    MapText planName;
    QImage picture; // the plan's settled picture
    int objects = 0; // its run-time objects

    ManagerOnAPlan()
    {
        MapGlobalPushpinDatabase = &db;
        const QFileInfo plan(QString::fromStdString(FuzzSmallPlan()));
        planName = MapText(plan.fileName().toLocal8Bit().constData());
        view.Init(MapRect{0, 0, 96, 72}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(plan.absolutePath().toLocal8Bit().constData()));
        FUZZ_CHECK(manager.SetMainMap(planName));
        PutRunTimeObjects(manager, {.pin = {60, 20},
                                    .traceFirst = {10, 60},
                                    .traceStep = {20, -10},
                                    .traceCount = 4,
                                    .marker = {80, 60},
                                    .routeFrom = {5, 5},
                                    .routeTo = {90, 30}});
        // Opened again, its run-time objects come in the order every later
        // opening puts them in.
        FUZZ_CHECK(manager.SetMainMap(planName));
        SettleView(view);
        picture = ViewPicture(view);
        objects = manager.GetMapModule()->RuntimeObjectCount();
    }
};

// The operations of the window's thread on the map the manager took; none
// may let an exception out.
void UseTheMap(ManagerOnAPlan &f)
{
    MapManager &m = f.manager;
    ViewPicture(f.view); // while the build runs
    m.HasChildMap();
    MapList<MapText> children;
    f.view.GetChildMapsAt(children);
    m.GetObjectHint({48, 36}, nullptr);
    m.ZoomIn();
    ViewPicture(f.view);
    m.ZoomMax();
    m.SetCenterGps(m.ScreenToGps({10, 10}));
    m.ZoomOut();
    m.ZoomMin();
    m.GetViewRatio();
    m.GetScaleBarLength(1000);
    // The panel's text search: its table reads; a damaged text record it
    // names fails the search alone, which the panel tells.
    FUZZ_CHECK(TablesRead(*m.GetMapModule()->FileModule()));
    try {
        MapList<MapText> found;
        m.GetMapModule()->FindTexts(found, MapText("a"));
    } catch (const MapException &) {
    }
    SettleView(f.view);
    ViewPicture(f.view);
}

void OpenedThroughTheManager(const MapText &fileName)
{
    static ManagerOnAPlan *f = new ManagerOnAPlan;
    MapManager &m = f->manager;
    MapCombinedModule *plan = m.GetMapModule();
    const int caches = MapData::CacheCount();
    bool opened = false;
    try {
        opened = m.OpenMap(fileName);
    } catch (const MapException &e) {
        std::fprintf(stderr, "the opening let out: %s (%s:%d)\n", e.message, e.file, e.line);
        std::abort();
    }
    if (!opened) {
        FUZZ_CHECK(!m.LastOpenError().isEmpty());
        FUZZ_CHECK(m.GetMapModule() == plan);
        FUZZ_CHECK(f->view.GetMapModule() == plan);
        FUZZ_CHECK(plan->RuntimeObjectCount() == f->objects);
        FUZZ_CHECK(MapData::CacheCount() == caches);
        SettleView(f->view);
        FUZZ_CHECK(ViewPicture(f->view) == f->picture);
        return;
    }
    FUZZ_CHECK(f->view.GetMapModule() == m.GetMapModule());
    try {
        UseTheMap(*f);
    } catch (const MapException &e) {
        std::fprintf(stderr, "an operation on the map let out: %s (%s:%d)\n", e.message, e.file, e.line);
        std::abort();
    }
    FUZZ_CHECK(m.SetMainMap(f->planName));
    FUZZ_CHECK(MapData::CacheCount() == caches);
    SettleView(f->view);
    FUZZ_CHECK(ViewPicture(f->view) == f->picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    // The engine reads maps by file name: each input becomes a file.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = FuzzWriteFile(QStringLiteral("input.map"), bytes);
    MapFileWalk(MapText(path.toLocal8Bit().constData()));

    // The style file of placed.map, written once.
    static const QString style = FuzzWriteFile(QStringLiteral("placed.LYR"), PlacesStyleFile());
    Q_UNUSED(style);
    const QString placed = FuzzWriteFile(QStringLiteral("placed.map"), bytes);
    CopiesAnswerAsTheDirectReading(MapText(placed.toLocal8Bit().constData()));

    // Every other input is opened with the style file beside it (its
    // layers' widths, zoom levels and fonts), the rest without one (the
    // map's own zoom table).
    const QString opened = size % 2 ? placed : FuzzWriteFile(QStringLiteral("opened.map"), bytes);
    OpenedThroughTheManager(MapText(opened.toLocal8Bit().constData()));
    return 0;
}
