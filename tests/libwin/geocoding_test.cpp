// Reverse geocoding on generated plans: the city, street and region of probe
// points, answered from the layers the style file names, by the file module
// and by the combined module alike; nothing without a style file.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "platform/CodePage.h"
#include "tests/libwin/MapTextCp1250.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tools/mapgen/MapGen.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct City { int position; int x, y; const char *name; };

// The same module read through the block cache at every object, as the
// place answers were read before they kept copies of the clusters.
class UncopiedModule : public MapDynamicModule
{
public:
    using MapDynamicModule::MapDynamicModule;
    bool IsLayerFixed(int) override { return false; }
};

// A place answer, or the check of the damaged file that refused it.
std::string Outcome(const std::function<MapText()> &ask)
{
    try {
        return Text(ask());
    } catch (const MapException &e) {
        return std::string("refused: ") + e.message;
    }
}

// The city, street and region of a point, each an Outcome.
std::vector<std::string> PlacesAt(MapModule &m, MapPoint p)
{
    return {Outcome([&] { return m.GetPointCity(p); }), Outcome([&] { return m.GetPointStreet(p); }),
            Outcome([&] { return m.GetPointRegion(p); })};
}

// 11 x 11 points over the plan, edges included: with the three answers at
// each, 363 lookups.
std::vector<MapPoint> GridOver(const MapAreaStruct &area)
{
    std::vector<MapPoint> points;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            points.emplace_back(int(area.min_x + (int64_t(area.max_x) - area.min_x) * i / 10),
                                int(area.min_y + (int64_t(area.max_y) - area.min_y) * j / 10));
    return points;
}

// The answers of `copied` at the points equal those of the direct reading,
// refusals included; returns how many lookups the direct reading answered
// with a name.
int ExpectAnswersOfTheDirectReading(MapModule &copied, MapModule &direct, const std::vector<MapPoint> &points)
{
    int named = 0, differing = 0;
    for (const MapPoint &p : points) {
        const std::vector<std::string> expected = PlacesAt(direct, p);
        const std::vector<std::string> got = PlacesAt(copied, p);
        for (size_t k = 0; k < expected.size(); ++k) {
            named += !expected[k].empty() && expected[k].rfind("refused: ", 0) != 0;
            if (got[k] != expected[k] && ++differing <= 3)
                ADD_FAILURE() << (k == 0 ? "city" : k == 1 ? "street" : "region") << " at " << p.x << "," << p.y
                              << "\n  direct: " << expected[k] << "\n  copied: " << got[k];
        }
    }
    EXPECT_EQ(differing, 0) << "lookups differing from the direct reading";
    return named;
}

// What the running program may have asked a module before its place
// answers: a walk of every layer and cluster (a damaged part ends the walk
// of its layer), a search of the text index and the clusters under a box.
void AskAroundFirst(MapModule &m)
{
    for (int l = 0; l < m.LayerNum(); ++l) {
        try {
            for (int c = 0; c < m.GetClusterNum(l); ++c)
                for (int i = 0; i < m.GetObjectNum(l, c); ++i)
                    m.GetObject(l, c, i);
        } catch (const MapException &) {
        }
    }
    try {
        MapList<MapText> texts;
        m.FindTexts(texts, MapText("a"));
        for (const MapText &t : texts) {
            const int32_t address = m.FindText(t);
            for (int32_t o = address > 0 ? m.FindFirstObject(address, -1) : -1; o != -1; o = m.FindNextObject())
                m.GetObjectAt(o);
        }
    } catch (const MapException &) {
    }
    const MapAreaStruct *a = m.GetArea();
    MapList<int> clusters;
    for (int l = 0; l < m.LayerNum(); ++l) {
        try {
            m.GetClustersInBox(l, clusters, MapPoint(a->min_x, a->min_y), MapPoint(a->max_x / 2, a->max_y / 2));
        } catch (const MapException &) {
        }
    }
}

// A map file's bytes and the addresses its own tables give.
struct FileTables
{
    explicit FileTables(const std::string &path)
    {
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    int32_t At(int32_t offset) const { return MapReadInt32(bytes.constData(), offset); }
    int32_t LayerTable() const { return At(128 + 16); }
    int LayerCount() const { return At(LayerTable() + 4); }
    int32_t Layer(int layer) const { return At(LayerTable() + 8 + 4 * layer); }
    int ClusterCount(int layer) const { return At(Layer(layer) + 40) * At(Layer(layer) + 44); }
    int32_t Cluster(int layer, int cluster) const { return At(Layer(layer) + 52 + 4 * cluster); }
    void Put(int32_t offset, int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes[offset + k] = char(uint32_t(v) >> (8 * k));
    }
    // Writes the bytes as `path` with a copy of the style file `lyr`.
    void Write(const std::string &path, const std::string &lyr) const
    {
        QFile out(QString::fromStdString(path));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
        out.close();
        const QString lyrCopy = QString::fromStdString(path.substr(0, path.size() - 3) + "LYR");
        QFile::remove(lyrCopy);
        QFile::copy(QString::fromStdString(lyr), lyrCopy);
    }
    QByteArray bytes;
};

// An 80 x 80 km plan (one unit about a metre) with `cityLayers` point layers
// of cities, streets and two regions. Layers: cities..., streets, regions.
std::string WritePlan(const QTemporaryDir &dir, const std::string &name, int cityLayers,
                      const std::vector<City> &cities, bool withLyr = true)
{
    MapGen::MapWriter w("Plan testowy");
    w.SetArea(MapGen::AreaAround(20000000, 52000000, 80000, 80000));
    const int style = w.AddPalette({1, 0, 0}, {});
    const int area = w.AddPalette({1, 0, 0}, {1, 0xFFFFFF, 0xFFFFFF});
    MapGen::LyrWriter lyr;
    std::vector<std::string> all;
    auto layer = [&](const std::string &title, const std::string &abr, int grid) {
        const int l = w.AddLayer(title, 0, grid, grid);
        w.ShowLayerAt(l, 0);
        MapGen::LyrLayer s;
        s.num = l;
        s.name = title;
        s.abr = abr;
        lyr.AddLayer(s);
        all.push_back(abr);
        return l;
    };
    std::vector<int> cityLayer;
    for (int k = 0; k < cityLayers; ++k)
        cityLayer.push_back(layer("Miasta " + std::to_string(k), "MIA" + std::to_string(k), 1));
    const int streets = layer("Ulice", "UL", 40);
    const int regions = layer("Województwa", "WOJ", 8);
    for (const City &c : cities)
        w.AddPoint(cityLayer[size_t(c.position)], {c.x, c.y}, style, c.name);

    w.AddPolyline(streets, {{10000, 20500}, {12000, 20500}}, style, "Łąkowa");
    w.AddPolyline(streets, {{12000, 20500}, {30000, 20500}}, style, "Łąkowa"); // the same name again
    w.AddPolyline(streets, {{20500, 10000}, {20500, 30000}}, style, "Polna");
    for (int i = 0; i < 4; ++i) // four streets through (50500, 50500)
        w.AddPolyline(streets, {{50000 + 200 * i, 50000}, {51000 - 200 * i, 51000}}, style, "Ulica " + std::to_string(i + 1));
    w.AddArea(regions, {20000, 40000}, {{0, 0}, {40000, 0}, {40000, 80000}, {0, 80000}, {0, 0}}, area,
              "województwo mazowieckie");
    w.AddArea(regions, {60000, 40000}, {{40000, 0}, {80000, 0}, {80000, 80000}, {40000, 80000}, {40000, 0}}, area,
              "województwo łódzkie");

    for (int k = 0; k < cityLayers; ++k)
        lyr.AddCity("MIA" + std::to_string(k));
    lyr.AddStreet("UL");
    lyr.AddRegion("WOJ");
    lyr.ShowAt(0, all);
    const std::string path = dir.filePath(QString::fromStdString(name + ".map")).toStdString();
    w.Write(path);
    if (withLyr)
        lyr.Write(path.substr(0, path.size() - 3) + "LYR");
    return path;
}

TEST(Geocoding, CityByPositionThresholdsOrTheNearest)
{
    QTemporaryDir dir;
    const MapPoint probe(40000, 40000);
    struct Case { const char *legend; int layers; std::vector<City> cities; const char *expected; };
    const std::vector<Case> cases = {
        {"25 km at position 0 and 9 km at position 1: both, position 0 first", 2,
         {{0, 65000, 40000, "Alfa"}, {1, 40000, 49000, "Beta"}}, "Alfa,Beta"},
        {"35 km and 25 km: none within its reach, the nearer answers", 2,
         {{0, 75000, 40000, "Alfa"}, {1, 40000, 65000, "Beta"}}, "Beta"},
        {"one city layer answers nothing", 1, {{0, 40500, 40000, "Alfa"}}, ""},
        {"position 1 beyond 20 km, position 0 within 30 km", 2,
         {{0, 40000, 11000, "Alfa"}, {1, 40000, 18000, "Beta"}}, "Alfa"},
        {"positions 2 and 3 within 10 km and 8 km", 4,
         {{2, 45000, 40000, "Gamma"}, {3, 40000, 46000, "Delta"}}, "Gamma,Delta"},
    };
    int n = 0;
    for (const Case &c : cases) {
        MapDynamicModule module(MapText(WritePlan(dir, "c" + std::to_string(n++), c.layers, c.cities).c_str()));
        EXPECT_EQ(Text(module.GetPointCity(probe)), c.expected) << c.legend;
    }
}

class PlacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = WritePlan(dir, "plan", 2, {{0, 30000, 30000, "Warszawa"}, {1, 30500, 30500, "Mokotów"}});
    }
    QTemporaryDir dir;
    std::string path;
};

TEST_F(PlacesTest, StreetsNearAPoint)
{
    MapCombinedModule combined(new MapDynamicModule(MapText(path.c_str())));
    MapDynamicModule file(MapText(path.c_str()));
    struct Case { MapPoint at; const char *expected; };
    const Case cases[] = {
        {{15000, 20500}, "Łąkowa"},
        {{12000, 20505}, "Łąkowa"},              // two objects of one name: once
        {{20500, 20503}, "Łąkowa,Polna"},        // a crossing
        {{15000, 20550}, "~Łąkowa"},             // 50 units off
        {{15000, 20400}, ""},                    // 100 units off
        {{50500, 50500}, "Ulica 1,Ulica 2,Ulica 3"}, // four streets: the first three
        {{5000, 5000}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Text(file.GetPointStreet(c.at)), c.expected) << c.at.x << "," << c.at.y;
        EXPECT_EQ(Text(combined.GetPointStreet(c.at)), c.expected) << "combined " << c.at.x << "," << c.at.y;
    }
}

TEST_F(PlacesTest, RegionHoldingThePointBoundaryIncluded)
{
    MapCombinedModule combined(new MapDynamicModule(MapText(path.c_str())));
    struct Case { MapPoint at; const char *expected; };
    const Case cases[] = {
        {{20000, 20000}, "województwo mazowieckie"},
        {{60000, 20000}, "województwo łódzkie"},
        {{40000, 30000}, "województwo mazowieckie"}, // on the shared edge: the first area tested
        {{90000, 20000}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(combined.GetPointRegion(c.at)), c.expected) << c.at.x << "," << c.at.y;
    EXPECT_EQ(Text(combined.GetPointCity(MapPoint(30100, 30100))), "Warszawa,Mokotów");
}

TEST_F(PlacesTest, NoStyleFileNoPlaceNames)
{
    const std::string bare = WritePlan(dir, "bare", 2, {{0, 30000, 30000, "Warszawa"}}, false);
    MapDynamicModule module(MapText(bare.c_str()));
    EXPECT_EQ(Text(module.GetPointCity(MapPoint(30000, 30000))), "");
    EXPECT_EQ(Text(module.GetPointStreet(MapPoint(15000, 20500))), "");
    EXPECT_EQ(Text(module.GetPointRegion(MapPoint(20000, 20000))), "");
}

TEST(Geocoding, DemoTownAnswersItsOwnNames)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    const MapGen::SceneResult town = MapGen::WriteDemoTown(dir.filePath("town.map").toStdString(), o);
    MapDynamicModule module(MapText(town.mapPath.c_str()));
    const MapPoint centre(town.area.max_x / 2, town.area.max_y / 2);
    EXPECT_EQ(Text(module.GetPointRegion(centre)), o.regionName);
    EXPECT_NE(Text(module.GetPointCity(centre)).find(o.cityName), std::string::npos);
}

// Answers from the copied clusters equal those read object by object through
// the block cache, point for point, on plans of both kinds; a second round
// (all clusters copied by then) answers the same again.
TEST(Geocoding, CopiedClustersAnswerAsTheBlockCache)
{
    QTemporaryDir dir;
    MapGen::SceneOptions dense;
    dense.minimumObjects = 20000;
    const std::vector<MapGen::SceneResult> plans = {
        MapGen::WriteDemoTown(dir.filePath("town.map").toStdString(), MapGen::SceneOptions()),
        MapGen::WriteDenseCity(dir.filePath("dense.map").toStdString(), dense),
    };
    for (const MapGen::SceneResult &plan : plans) {
        MapDynamicModule copied(MapText(plan.mapPath.c_str()));
        UncopiedModule read(MapText(plan.mapPath.c_str()));
        int cities = 0, streets = 0;
        for (int round = 0; round < 2; ++round) {
            // 41 x 41 points over the plan and a little beyond its edges.
            for (int i = 0; i <= 40; ++i) {
                for (int j = 0; j <= 40; ++j) {
                    const MapPoint p(int(int64_t(plan.area.max_x) * (i - 1) / 38),
                                     int(int64_t(plan.area.max_y) * (j - 1) / 38));
                    const std::string city = Text(copied.GetPointCity(p));
                    const std::string street = Text(copied.GetPointStreet(p));
                    ASSERT_EQ(city, Text(read.GetPointCity(p))) << plan.mapPath << " " << p.x << "," << p.y;
                    ASSERT_EQ(street, Text(read.GetPointStreet(p))) << plan.mapPath << " " << p.x << "," << p.y;
                    ASSERT_EQ(Text(copied.GetPointRegion(p)), Text(read.GetPointRegion(p)))
                        << plan.mapPath << " " << p.x << "," << p.y;
                    cities += !city.empty();
                    streets += !street.empty();
                }
            }
        }
        // The probes meet named places, not only empty answers.
        EXPECT_GT(cities, 100) << plan.mapPath;
        EXPECT_GT(streets, 100) << plan.mapPath;
    }
}

// Four threads ask one fresh module the places of the points at once (the
// drawing thread's labels and the table may), copying the same clusters at
// the same time: all answer as the direct reading does.
void ExpectThreadsAnswerAsTheDirectReading(const std::string &path, const std::vector<MapPoint> &points)
{
    std::vector<std::vector<std::string>> expected;
    {
        UncopiedModule read(MapText(path.c_str()));
        for (const MapPoint &p : points)
            expected.push_back(PlacesAt(read, p));
    }
    MapDynamicModule shared(MapText(path.c_str()));
    std::vector<std::vector<std::vector<std::string>>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (const MapPoint &p : points)
                got[t].push_back(PlacesAt(shared, p));
        });
    for (std::thread &t : threads)
        t.join();
    for (size_t t = 0; t < got.size(); ++t)
        EXPECT_EQ(got[t], expected) << "thread " << t;
}

TEST(Geocoding, ThreadsAskingAtOnceAnswerAlike)
{
    QTemporaryDir dir;
    const MapGen::SceneResult town =
        MapGen::WriteDemoTown(dir.filePath("town.map").toStdString(), MapGen::SceneOptions());
    std::vector<MapPoint> points;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            points.emplace_back(int(int64_t(town.area.max_x) * (2 * i + 1) / 30),
                                int(int64_t(town.area.max_y) * (2 * j + 1) / 30));
    ExpectThreadsAnswerAsTheDirectReading(town.mapPath, points);
}

// The small plan of the fixture program with its child map (as
// `orvel_mapgen small FILE --child` writes it), its bytes and the layers its
// place answers read.
struct SmallMapWithChild
{
    explicit SmallMapWithChild(const QTemporaryDir &dir)
        : result(MapGen::WriteSmallMap(dir.filePath("small.map").toStdString(), WithChild())), tables(result.mapPath)
    {
        MapDynamicModule sound(MapText(result.mapPath.c_str()));
        const MapXMLLayerControl *c = sound.GetLayerControl();
        streets.assign(c->streetLayers.begin(), c->streetLayers.end());
        regions.assign(c->regionLayers.begin(), c->regionLayers.end());
        for (const MapList<int> *list : {&c->cityLayers, &c->streetLayers, &c->regionLayers, &c->hintLayers})
            read.insert(read.end(), list->begin(), list->end());
    }
    static MapGen::SceneOptions WithChild()
    {
        MapGen::SceneOptions o;
        o.withChild = true;
        return o;
    }
    // The top byte of the object count of the layer's last cluster.
    int32_t LastCountTop(int layer) const
    {
        return tables.Cluster(layer, tables.ClusterCount(layer) - 1) + 8 + 3;
    }
    // A copy, with its style file, whose bytes at the offsets are 0xCA.
    std::string Damaged(const QTemporaryDir &dir, const QString &name, const std::vector<int32_t> &offsets) const
    {
        FileTables bad = tables;
        for (int32_t at : offsets)
            bad.bytes[at] = char(0xCA);
        const std::string path = dir.filePath(name).toStdString();
        bad.Write(path, result.lyrPath);
        return path;
    }

    MapGen::SceneResult result;
    FileTables tables;
    std::vector<int> streets, regions, read;
};

// The small plan with one cluster's object count made negative (its top
// byte 0xCA). The place answers read the
// clusters around the point only: a count they do not reach refuses nothing,
// one they reach refuses them as it refuses the direct reading, whatever the
// module was asked before.
TEST(Geocoding, NegativeClusterCountRefusesOnlyWhereItIsRead)
{
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const SmallMapWithChild plan(dir);
    ASSERT_FALSE(plan.tables.bytes.isEmpty());
    ASSERT_FALSE(plan.streets.empty());
    ASSERT_FALSE(plan.regions.empty());
    int unread = 0;
    while (std::find(plan.read.begin(), plan.read.end(), unread) != plan.read.end())
        ++unread;
    ASSERT_LT(unread, plan.tables.LayerCount());
    struct Case { const char *legend; int32_t byte; };
    const Case cases[] = {
        // Byte 10067 of the file as the fixture program writes it today.
        {"the last cluster of a layer no place answer reads", plan.LastCountTop(unread)},
        {"the last cluster of the region layer", plan.LastCountTop(plan.regions.front())},
        {"the last cluster of the first street layer", plan.LastCountTop(plan.streets.front())},
    };
    const MapAreaStruct &area = plan.result.area;
    const std::vector<MapPoint> grid = GridOver(area);
    const MapPoint middle(area.max_x / 2, area.max_y / 2);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const std::string path = plan.Damaged(dir, QStringLiteral("bad%1.map").arg(n++), {c.byte});
        UncopiedModule direct(MapText(path.c_str()));
        {
            MapDynamicModule fresh(MapText(path.c_str()));
            EXPECT_GT(ExpectAnswersOfTheDirectReading(fresh, direct, grid), 100);
        }
        MapDynamicModule asked(MapText(path.c_str()));
        AskAroundFirst(asked);
        EXPECT_EQ(PlacesAt(asked, middle), PlacesAt(direct, middle));
        ExpectAnswersOfTheDirectReading(asked, direct, grid);
    }
}

// Text addresses of the file with the bits of run-time ids (a damaged text
// field: past the end of the file, or negative) in a street of the small
// plan and in one of its districts (a city and hint layer): the combined
// module the view draws leaves them to the file, which refuses the first
// and reads the second as no name, so its place answers are those of the
// direct reading, the view draws the plan, and the hint over the street is
// refused (no hint) instead of ending the program. Another street's objects
// listed under its name include an address past the end of the file: its
// hint stands, its highlighting ends there.
TEST(Geocoding, TextAddressesWithTheRunTimeBitsInTheFileAreTheFiles)
{
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const SmallMapWithChild plan(dir);
    int32_t street = -1, district = -1, other = -1;
    MapPoint onTheStreet(0, 0), onTheOther(0, 0);
    std::string otherName;
    {
        MapDynamicModule sound(MapText(plan.result.mapPath.c_str()));
        auto find = [&](const char *name, int32_t &address, const std::function<bool(int32_t)> &wanted) {
            for (int l = 0; l < sound.LayerNum() && address == -1; ++l)
                if (Text(sound.GetLayerName(l)) == name)
                    for (int c = 0; c < sound.GetClusterNum(l) && address == -1; ++c)
                        for (int i = 0; i < sound.GetObjectNum(l, c) && address == -1; ++i)
                            if (wanted(sound.GetObjectAddress(l, c, i)))
                                address = sound.GetObjectAddress(l, c, i);
        };
        auto textOf = [&](int32_t o) { return MapReadInt32(sound.GetObjectAt(o).data(), MapObjectLayout::Text); };
        find("Ulice", street, [](int32_t) { return true; });
        find("Dzielnice", district, [](int32_t) { return true; });
        ASSERT_NE(street, -1);
        ASSERT_NE(district, -1);
        find("Ulice", other, [&](int32_t o) { return textOf(o) > 0 && textOf(o) != textOf(street); });
        ASSERT_NE(other, -1);
        otherName = Text(sound.GetText(textOf(other)));
        auto middleOfTheFirstSegment = [&](int32_t o) {
            const auto *obj = sound.GetObjectAt(o).as<MapObjectStruct>();
            const MapPoint a = MapObjectPoint(obj, 0), b = MapObjectPoint(obj, 1);
            return MapPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
        };
        onTheStreet = middleOfTheFirstSegment(street);
        onTheOther = middleOfTheFirstSegment(other);
    }
    FileTables bad = plan.tables;
    bad.Put(street + 8, int32_t(0x60FFFF58));
    bad.Put(district + 8, int32_t(0xF0000003));
    const std::string path = dir.filePath("masked.map").toStdString();
    bad.Write(path, plan.result.lyrPath);
    FileTables badList = plan.tables;
    const int32_t list = badList.At(badList.At(other + 8) + 4);
    ASSERT_GT(badList.At(list + 4), 0);
    badList.Put(list + 8 + 8 * (badList.At(list + 4) - 1), int32_t(badList.bytes.size() + 400) & ~3);
    badList.Write(dir.filePath("list.map").toStdString(), plan.result.lyrPath);

    UncopiedModule direct(MapText(path.c_str()));
    MapCombinedModule combined(new MapDynamicModule(MapText(path.c_str())));
    std::vector<MapPoint> points = GridOver(plan.result.area);
    points.push_back(onTheStreet);
    EXPECT_GT(ExpectAnswersOfTheDirectReading(combined, direct, points), 100);
    EXPECT_EQ(Outcome([&] { return direct.GetPointStreet(onTheStreet); }).rfind("refused: ", 0), 0u);

    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 400, 300}, [] {});
    MapManager manager;
    manager.SetMapInterface(&view);
    manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    ASSERT_TRUE(manager.SetMainMap("masked.map"));
    manager.SetScale(view.GetMaxZoom(), false);
    manager.SetCenterMap(onTheStreet, false);
    EXPECT_FALSE(SettledMapViewPicture(view).isNull());
    EXPECT_EQ(Text(manager.GetObjectHint(view.screen_info.MapToScreen(onTheStreet), nullptr)), "");
    ASSERT_TRUE(manager.SetMainMap("list.map"));
    manager.SetScale(view.GetMaxZoom(), false);
    manager.SetCenterMap(onTheOther, false);
    QImage picture = SettledMapViewPicture(view);
    QPainter painter(&picture);
    EXPECT_EQ(Text(manager.GetObjectHint(view.screen_info.MapToScreen(onTheOther), &painter)), otherName);
    painter.end();
    view.StopDrawThread();
}

// Threads asking one module at once meet the same refusals and answers.
TEST(Geocoding, ThreadsAskingAtOnceOnADamagedPlanAnswerAlike)
{
    QTemporaryDir dir;
    const SmallMapWithChild plan(dir);
    ASSERT_FALSE(plan.streets.empty());
    ASSERT_FALSE(plan.regions.empty());
    const std::string path = plan.Damaged(dir, QStringLiteral("bad.map"),
                                          {plan.LastCountTop(plan.regions.front()),
                                           plan.LastCountTop(plan.streets.front())});
    ExpectThreadsAnswerAsTheDirectReading(path, GridOver(plan.result.area));
}

// Record sizes the block cache refuses with "record size error" (a size at
// or beyond its limit, after its message box, or one below its own size
// field), in parts a lookup need not reach: a street after the three the
// answer stops at, a cluster away from the point, the text of a street away
// from it. The answers are those of the direct reading, refusals included,
// and a part that could not be copied is not read again at the next ask (no
// second message box).
TEST_F(PlacesTest, RecordSizeErrorsRefuseOnlyWhereTheyAreRead)
{
    ScriptedPrompt prompt;
    const FileTables tables(path);
    int32_t fourthStreet = 0, farCluster = 0, polnaText = 0;
    {
        MapDynamicModule sound(MapText(path.c_str()));
        polnaText = sound.FindText(MapText("Polna"));
        const int streets = sound.GetLayerControl()->streetLayers.front();
        MapList<int> clusters;
        sound.GetClustersInBox(streets, clusters, MapPoint(50500, 50500), MapPoint(50500, 50500));
        for (int cluster : clusters)
            for (int i = 0; i < sound.GetObjectNum(streets, cluster); ++i)
                if (Text(sound.GetText(MapReadInt32(sound.GetObject(streets, cluster, i).data(), 8))) == "Ulica 4")
                    fourthStreet = sound.GetObjectAddress(streets, cluster, i);
        sound.GetClustersInBox(streets, clusters, MapPoint(20500, 10000), MapPoint(20500, 10000));
        ASSERT_FALSE(clusters.empty());
        farCluster = tables.Cluster(streets, clusters.front());
    }
    ASSERT_GT(fourthStreet, 0);
    ASSERT_GT(polnaText, 0);
    struct Case { const char *legend; int32_t record; int32_t size; MapPoint at; const char *street; };
    const Case cases[] = {
        {"the fourth street's record at the size limit", fourthStreet, int32_t(MAP_DATA_MAX_BLOCK), {50500, 50500},
         "Ulica 1,Ulica 2,Ulica 3"},
        {"the fourth street's record smaller than its size field", fourthStreet, 2, {50500, 50500},
         "Ulica 1,Ulica 2,Ulica 3"},
        {"a far street cluster beyond the size limit", farCluster, -1, {15000, 20500}, "Łąkowa"},
        {"the text of a far street at the size limit", polnaText, int32_t(MAP_DATA_MAX_BLOCK), {15000, 20500},
         "Łąkowa"},
    };
    std::vector<MapPoint> points = GridOver(MapGen::AreaAround(20000000, 52000000, 80000, 80000));
    for (const MapPoint p : {MapPoint(50500, 50500), MapPoint(15000, 20500), MapPoint(20500, 20503),
                             MapPoint(50500, 50600), MapPoint(20500, 12000)})
        points.push_back(p);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        FileTables bad = tables;
        bad.Put(c.record, c.size);
        const std::string damaged = dir.filePath(QStringLiteral("bad%1.map").arg(n++)).toStdString();
        bad.Write(damaged, path.substr(0, path.size() - 3) + "LYR");
        UncopiedModule direct(MapText(damaged.c_str()));
        EXPECT_EQ(Outcome([&] { return direct.GetPointStreet(c.at); }), c.street);
        {
            MapDynamicModule fresh(MapText(damaged.c_str()));
            ExpectAnswersOfTheDirectReading(fresh, direct, points);
        }
        MapDynamicModule asked(MapText(damaged.c_str()));
        AskAroundFirst(asked);
        ExpectAnswersOfTheDirectReading(asked, direct, points);
        prompt.clear();
        for (const MapPoint &p : points)
            PlacesAt(asked, p);
        EXPECT_EQ(prompt.count(), 0) << "message boxes of a second round of asks";
    }
}

// The small plan of the fixture program, its style file listing the points
// layer ("POI") first among the city layers, and one object address of the
// points layer's last cluster pointing at the river's record: the layer's
// earlier clusters hold named points only (the copies answer for them as a
// whole), its last one a nearer named line. The line gives the layer its
// name, the point before it its distance, in the copies as in the direct
// reading.
TEST(Geocoding, PointsThenANearerLineInACityLayerAnswerAsTheDirectReading)
{
    QTemporaryDir dir;
    const MapGen::SceneResult small =
        MapGen::WriteSmallMap(dir.filePath("small.map").toStdString(), MapGen::SceneOptions());
    FileTables tables(small.mapPath);
    ASSERT_FALSE(tables.bytes.isEmpty());
    int poi = -1;
    int32_t river = -1;
    {
        MapDynamicModule sound(MapText(small.mapPath.c_str()));
        for (int l = 0; l < sound.LayerNum(); ++l)
            if (Text(sound.GetLayerName(l)) == "Punkty")
                poi = l;
        const int32_t wisla = sound.FindText(Cp(QStringLiteral("Wisła")));
        ASSERT_NE(wisla, -1);
        for (int32_t o = sound.FindFirstObject(wisla, -1); o != -1 && river == -1; o = sound.FindNextObject())
            if (MapObjectTypeOf(sound.GetObjectAt(o).data()) == MAP_OBJECT_POLYLINE)
                river = o;
    }
    ASSERT_GE(poi, 0);
    ASSERT_NE(river, -1);
    const int32_t last = tables.Cluster(poi, tables.ClusterCount(poi) - 1);
    const int32_t count = tables.At(last + 8);
    ASSERT_GT(count, 0);
    tables.Put(last + 12 + 4 * (count - 1), river);
    QFile lyrFile(QString::fromStdString(small.lyrPath));
    ASSERT_TRUE(lyrFile.open(QIODevice::ReadOnly));
    QByteArray lyr = lyrFile.readAll();
    const qsizetype firstCity = lyr.indexOf("<CITY>");
    ASSERT_GE(firstCity, 0);
    lyr.insert(firstCity, "<CITY>POI</CITY>\n");
    const std::string lyrPath = dir.filePath("poi-city-style.LYR").toStdString();
    {
        QFile out(QString::fromStdString(lyrPath));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lyr);
    }
    const std::string path = dir.filePath("poi-city.map").toStdString();
    tables.Write(path, lyrPath);

    UncopiedModule direct(MapText(path.c_str()));
    MapDynamicModule copied(MapText(path.c_str()));
    ASSERT_FALSE(direct.GetLayerControl()->cityLayers.empty());
    ASSERT_EQ(direct.GetLayerControl()->cityLayers.front(), poi);
    // The river's name stands first where its point's distance counts.
    EXPECT_EQ(Text(direct.GetPointCity(MapPoint(0, 0))).rfind("Wisła,", 0), 0u) << Text(direct.GetPointCity({0, 0}));
    std::vector<MapPoint> grid;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
            grid.emplace_back(int(int64_t(small.area.max_x) * i / 12), int(int64_t(small.area.max_y) * j / 12));
    for (int round = 0; round < 2; ++round)
        EXPECT_GT(ExpectAnswersOfTheDirectReading(copied, direct, grid), 100) << "round " << round;
}

// Every order of the four kinds of cluster (named points only, which the
// copies answer for as a whole; a line; an area; a point and a line) over
// the four clusters of a city layer (60 x 60 km, so the city box reaches
// one to four of them), the layer first or second in the city list: the
// copies' city, street and region answer as the direct reading's at 13 x 13
// points over the plan.
TEST(Geocoding, CopiesAnswerAsTheDirectReadingForEveryOrderOfObjectKinds)
{
    QTemporaryDir dir;
    const char kinds[] = "PLAM";
    int plans = 0, named = 0;
    for (int order = 0; order < 4 * 4 * 4 * 4; ++order) {
        std::string sequence;
        for (int c = 0, rest = order; c < 4; ++c, rest /= 4)
            sequence += kinds[rest % 4];
        for (const bool mixedFirst : {true, false}) {
            SCOPED_TRACE(sequence + (mixedFirst ? ", first in the city list" : ", second in the city list"));
            const MapGen::SceneResult plan = MapGen::WriteKindsMap(
                dir.filePath(QStringLiteral("k%1.map").arg(plans++)).toStdString(), sequence, mixedFirst);
            UncopiedModule direct(MapText(plan.mapPath.c_str()));
            MapDynamicModule copied(MapText(plan.mapPath.c_str()));
            std::vector<MapPoint> grid;
            for (int i = 0; i <= 12; ++i)
                for (int j = 0; j <= 12; ++j)
                    grid.emplace_back(int(int64_t(plan.area.max_x) * i / 12), int(int64_t(plan.area.max_y) * j / 12));
            named += ExpectAnswersOfTheDirectReading(copied, direct, grid);
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(named, plans * 169);
}

// A 4 x 4-cluster plan over the box lo..hi (its area record may put it at
// the edge of the 32-bit map units), a map unit a micro-degree, with one
// named line "Brzegowa", a street and a hint shown at zoom levels 0 to 5.
std::string WriteEdgePlan(const QTemporaryDir &dir, const QString &name, MapPoint lo, MapPoint hi,
                          const std::vector<MapPoint> &street)
{
    MapGen::MapWriter w("Plan na krawędzi");
    MapAreaStruct area = MapGen::AreaAround(20000000, 52000000, 4000, 4000);
    area.min_x = lo.x;
    area.min_y = lo.y;
    area.max_x = hi.x;
    area.max_y = hi.y;
    // A unit a micro-degree from (20, 52) degrees: map points beside the
    // west edge still have their geographic point in 32 bits.
    area.offset_x = 20000000;
    area.offset_y = 52000000;
    area.scale_x = 100000;
    area.scale_y = -100000;
    w.SetArea(area);
    const int streets = w.AddLayer("Ulice", 0, 4, 4);
    w.ShowLayerAt(streets, 0);
    w.AddPolyline(streets, street, w.AddPalette({1, 0, 0}, {}), "Brzegowa");
    MapGen::LyrWriter lyr;
    MapGen::LyrLayer l;
    l.num = streets;
    l.name = "Ulice";
    l.abr = "UL";
    lyr.AddLayer(l);
    lyr.AddStreet("UL");
    lyr.AddHint("UL");
    for (int z = 0; z <= 5; ++z)
        lyr.ShowAt(z, {"UL"});
    const std::string path = dir.filePath(name).toStdString();
    w.Write(path);
    lyr.Write(path.substr(0, path.size() - 3) + "LYR");
    return path;
}

constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;

// A plan at the edge of the 32-bit map units (its area record may put it
// there): the box around a point beside the edge ends at the edge instead of
// wrapping round to the far end of the range, so the street beside the
// point is found, by the copies and by the direct reading alike.
TEST(Geocoding, PlanAtTheEdgeOfTheMapUnitsFindsItsStreets)
{
    QTemporaryDir dir;
    struct Case { const char *legend; MapPoint lo, hi; std::vector<MapPoint> street; MapPoint at; };
    const Case cases[] = {
        {"east edge", {kMax - 4000, 0}, {kMax, 4000}, {{kMax - 12, 0}, {kMax - 12, 4000}}, {kMax - 10, 2000}},
        {"edge of y", {0, kMax - 4000}, {4000, kMax}, {{0, kMax - 12}, {4000, kMax - 12}}, {2000, kMax - 10}},
        {"west edge", {kMin, 0}, {kMin + 4000, 4000}, {{kMin + 12, 0}, {kMin + 12, 4000}}, {kMin + 10, 2000}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const std::string path = WriteEdgePlan(dir, QStringLiteral("edge%1.map").arg(n++), c.lo, c.hi, c.street);
        MapDynamicModule copied(MapText(path.c_str()));
        UncopiedModule direct(MapText(path.c_str()));
        EXPECT_EQ(Text(copied.GetPointStreet(c.at)), "Brzegowa");
        EXPECT_EQ(Text(direct.GetPointStreet(c.at)), "Brzegowa");
    }
}

// The hint under a point on a line that runs along an edge of the 32-bit
// map units, or one unit inside it, asked with a tolerance of one unit at
// zoom level 5: the search box (five times the tolerance around the point)
// ends at the edge. Each case on its own, as the sanitizer ends the program
// at the first wrap-round.
struct HintCase
{
    const char *name;
    MapPoint lo, hi;
    std::vector<MapPoint> line;
    MapPoint at;
    int tolerance;
};

void PrintTo(const HintCase &c, std::ostream *os)
{
    *os << c.name;
}

class HintAtTheEdge : public ::testing::TestWithParam<HintCase>
{
};

TEST_P(HintAtTheEdge, FindsTheLineUnderThePoint)
{
    const HintCase &c = GetParam();
    QTemporaryDir dir;
    const std::string path = WriteEdgePlan(dir, QStringLiteral("edge.map"), c.lo, c.hi, c.line);
    MapDynamicModule module(MapText(path.c_str()));
    MapCombinedModule combined(new MapDynamicModule(MapText(path.c_str())));
    for (MapModule *m : {static_cast<MapModule *>(&module), static_cast<MapModule *>(&combined)}) {
        const int32_t found = m->FindHintObject(c.at.x, c.at.y, c.tolerance, c.tolerance, 5);
        ASSERT_NE(found, -1);
        EXPECT_EQ(Text(m->GetText(MapReadInt32(m->GetObjectAt(found).data(), MapObjectLayout::Text))), "Brzegowa");
        // Not shown at zoom level 6: no hint.
        EXPECT_EQ(m->FindHintObject(c.at.x, c.at.y, c.tolerance, c.tolerance, 6), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geocoding, HintAtTheEdge,
    ::testing::Values(
        HintCase{"WestEdge", {kMin, 0}, {kMin + 4000, 4000}, {{kMin, 0}, {kMin, 4000}}, {kMin, 2000}, 1},
        HintCase{"OneInsideTheWestEdge", {kMin, 0}, {kMin + 4000, 4000}, {{kMin + 1, 0}, {kMin + 1, 4000}},
                 {kMin + 1, 2000}, 1},
        HintCase{"EastEdge", {kMax - 4000, 0}, {kMax, 4000}, {{kMax, 0}, {kMax, 4000}}, {kMax, 2000}, 1},
        HintCase{"OneInsideTheEastEdge", {kMax - 4000, 0}, {kMax, 4000}, {{kMax - 1, 0}, {kMax - 1, 4000}},
                 {kMax - 1, 2000}, 1},
        HintCase{"LowEdgeOfY", {0, kMin}, {4000, kMin + 4000}, {{0, kMin}, {4000, kMin}}, {2000, kMin}, 1},
        HintCase{"OneInsideTheLowEdgeOfY", {0, kMin}, {4000, kMin + 4000}, {{0, kMin + 1}, {4000, kMin + 1}},
                 {2000, kMin + 1}, 1},
        HintCase{"HighEdgeOfY", {0, kMax - 4000}, {4000, kMax}, {{0, kMax}, {4000, kMax}}, {2000, kMax}, 1},
        HintCase{"OneInsideTheHighEdgeOfY", {0, kMax - 4000}, {4000, kMax}, {{0, kMax - 1}, {4000, kMax - 1}},
                 {2000, kMax - 1}, 1},
        // A tolerance whose box passes both ends of the range.
        HintCase{"ToleranceWiderThanTheRange", {0, 0}, {4000, 4000}, {{0, 2000}, {4000, 2000}}, {2000, 2000},
                 kMax / 2}),
    [](const ::testing::TestParamInfo<HintCase> &info) { return std::string(info.param.name); });

// The hint under the mouse: the search box is 15 pixels either side of the
// mouse in map units, around the map point under it. Beside a plan at the
// low edges of the map units (the pixels left of and above the plan stand
// for map units beyond the range), with the whole plan in view or at one
// unit a pixel and the west edge a few pixels from the screen's side, the
// line under the mouse is found, one further than the box reaches is not,
// and a mouse left of the edge finds the line as far as the box reaches
// from where it is; a mouse position at either end of the pixel range finds
// nothing there. Each case on its own, as the sanitizer ends the program at
// the first wrap-round.
struct MouseCase
{
    const char *name;
    MapPoint lo, hi;
    std::vector<MapPoint> line;
    int zoom;
    MapPoint centre; // (0,0): the whole plan's centre, as the plan opens
    bool overTheMap; // the mouse over `at` (a map point), else at `at` (a pixel)
    MapPoint at;
    bool found;
};

void PrintTo(const MouseCase &c, std::ostream *os)
{
    *os << c.name;
}

class HintUnderTheMouse : public ::testing::TestWithParam<MouseCase>
{
};

TEST_P(HintUnderTheMouse, FindsTheLineBesideTheEdgeAndNothingBeyondThePixels)
{
    const MouseCase &c = GetParam();
    QTemporaryDir dir;
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    WriteEdgePlan(dir, QStringLiteral("edge.map"), c.lo, c.hi, c.line);
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 400, 300}, [] {});
    MapManager manager;
    manager.SetMapInterface(&view);
    manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    ASSERT_TRUE(manager.SetMainMap("edge.map"));
    manager.SetScale(c.zoom, false);
    if (c.centre != MapPoint(0, 0))
        manager.SetCenterMap(c.centre, false);
    const MapPoint mouse = c.overTheMap ? view.screen_info.MapToScreen(c.at) : c.at;
    if (c.overTheMap) {
        // The pixel holds the point (16 map units a pixel with the whole
        // plan in view, one at zoom level 4).
        const int shift = 4 - c.zoom;
        ASSERT_EQ(manager.ScreenToMap(mouse).x >> shift, c.at.x >> shift);
        ASSERT_EQ(manager.ScreenToMap(mouse).y >> shift, c.at.y >> shift);
    }
    EXPECT_EQ(Text(manager.GetObjectHint(mouse, nullptr)), c.found ? "Brzegowa" : "");
    view.StopDrawThread();
}

// At zoom level 4 a pixel is a map unit, and the view centred at x = kMin +
// 195 puts the west edge at pixel 5, at kMin + 50 at pixel 150.
const std::vector<MapPoint> kLineInside = {{kMin + 1, 0}, {kMin + 1, 4000}};

INSTANTIATE_TEST_SUITE_P(
    Geocoding, HintUnderTheMouse,
    ::testing::Values(
        MouseCase{"WestEdgeWholePlanInView", {kMin, 0}, {kMin + 4000, 4000}, kLineInside, 0, {}, true,
                  {kMin + 1, 2000}, true},
        MouseCase{"LowEdgeOfYWholePlanInView", {0, kMin}, {4000, kMin + 4000}, {{0, kMin + 1}, {4000, kMin + 1}}, 0, {},
                  true, {2000, kMin + 1}, true},
        // One unit a pixel, the west edge 5 pixels from the screen's side:
        // the box's west side lies beyond the range.
        MouseCase{"WestEdgeFivePixelsAwayOneUnitAPixel", {kMin, 0}, {kMin + 4000, 4000}, kLineInside, 4,
                  {kMin + 195, 2000}, true, {kMin + 1, 2000}, true},
        MouseCase{"LineFurtherThanTheBoxBesideTheWestEdge", {kMin, 0}, {kMin + 4000, 4000},
                  {{kMin + 45, 0}, {kMin + 45, 4000}}, 4, {kMin + 195, 2000}, true, {kMin + 1, 2000}, false},
        // The mouse left of the edge, over no map unit: 6 and 21 pixels from
        // the line, within the box's reach; 141 pixels, beyond it.
        MouseCase{"MouseFivePixelsLeftOfTheWestEdge", {kMin, 0}, {kMin + 4000, 4000}, kLineInside, 4,
                  {kMin + 195, 2000}, false, {0, 150}, true},
        MouseCase{"MouseTwentyPixelsLeftOfTheWestEdge", {kMin, 0}, {kMin + 4000, 4000}, kLineInside, 4,
                  {kMin + 50, 2000}, false, {130, 150}, true},
        MouseCase{"MouseFarLeftOfTheWestEdge", {kMin, 0}, {kMin + 4000, 4000}, kLineInside, 4, {kMin + 50, 2000},
                  false, {10, 150}, false},
        // Zoomed in, the plan's top-left pixel is right of and below the
        // screen's: the lowest pixels stay within the range.
        MouseCase{"TheLowestPixel", {0, 0}, {4000, 4000}, {{0, 2000}, {4000, 2000}}, 5, {}, false, {kMin, kMin}, false},
        MouseCase{"OneAboveTheLowestPixel", {0, 0}, {4000, 4000}, {{0, 2000}, {4000, 2000}}, 5, {}, false,
                  {kMin + 1, kMin + 1}, false},
        // The whole plan in view, its top-left pixel left of and above the
        // screen's: the highest pixels stay within the range.
        MouseCase{"TheHighestPixel", {0, 0}, {4000, 4000}, {{0, 2000}, {4000, 2000}}, 0, {}, false, {kMax, kMax}, false},
        MouseCase{"OneBelowTheHighestPixel", {0, 0}, {4000, 4000}, {{0, 2000}, {4000, 2000}}, 0, {}, false,
                  {kMax - 1, kMax - 1}, false}),
    [](const ::testing::TestParamInfo<MouseCase> &info) { return std::string(info.param.name); });

// The run-time objects under the mouse (a vehicle marker, a point of the
// position trace, a push-pin) beside a plan at the west edge of the map
// units, the whole plan in view and its edge 75 (centred), 15 or 5 pixels
// from the screen's left side: the pixels left of the edge stand for map
// units beyond the range, so the tolerance of 10 or 20 pixels and the
// distances are worked out in 64 bits. Each object is found under the
// mouse, none three pixels left of the edge; one on the edge is found from
// left of it as far as the tolerance reaches. Each case on its own, as the
// sanitizer ends the program at the first wrap-round.
class RunTimeObjectsUnderTheMouse : public ::testing::TestWithParam<int>
{
};

TEST_P(RunTimeObjectsUnderTheMouse, AreFoundBesideTheWestEdge)
{
    const int edgePixel = GetParam();
    QTemporaryDir dir;
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    WriteEdgePlan(dir, QStringLiteral("edge.map"), {kMin, 0}, {kMin + 4000, 4000}, {{kMin + 1, 0}, {kMin + 1, 4000}});
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 400, 300}, [] {});
    MapManager manager;
    manager.SetMapInterface(&view);
    manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    ASSERT_TRUE(manager.SetMainMap("edge.map"));
    manager.SetScale(0, false);
    manager.SetCenterMap(MapPoint(kMin + (200 - edgePixel) * 16, 2000), false);
    ASSERT_EQ(view.screen_info.MapToScreen(MapPoint(kMin, 0)).x, edgePixel);

    const MapPoint marker(kMin + 400, 1000), tracePoint(kMin + 400, 3000), pushpin(kMin + 400, 2000);
    manager.ClearViolateObjects();
    manager.AddViolateObject(manager.MapToGps(marker), "Pojazd", 7);
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    manager.AddPointToTrace(manager.MapToGps(tracePoint), MapText(), 11);
    const int32_t pin = manager.AddPushpinObject("Baza", manager.MapToGps(pushpin), 0);
    auto pixel = [&](MapPoint m) { return view.screen_info.MapToScreen(m); };
    EXPECT_EQ(manager.GetNearestViolateObject(pixel(marker)), 7);
    EXPECT_EQ(manager.GetNearestTracePoint(pixel(tracePoint)), 11);
    EXPECT_EQ(manager.FindPushpinAtScreen(pixel(pushpin)), pin);
    const MapPoint beyond(edgePixel - 3, pixel(marker).y);
    EXPECT_EQ(manager.GetNearestViolateObject(beyond), -1);
    EXPECT_EQ(manager.GetNearestTracePoint(MapPoint(beyond.x, pixel(tracePoint).y)), -1);

    // Objects on the edge itself, the mouse left of it: 3 pixels away they
    // are within the tolerance, 12 (25 for the push-pin) beyond it.
    const MapPoint edgeMarker(kMin, 500), edgeTracePoint(kMin, 3500), edgePushpin(kMin, 2600);
    manager.AddViolateObject(manager.MapToGps(edgeMarker), "Na krawędzi", 8);
    manager.AddPointToTrace(manager.MapToGps(edgeTracePoint), MapText(), 12);
    const int32_t edgePin = manager.AddPushpinObject("Brzeg", manager.MapToGps(edgePushpin), 0);
    auto left = [&](MapPoint m, int pixels) { return pixel(m) - MapPoint(pixels, 0); };
    ASSERT_EQ(pixel(edgeMarker).x, edgePixel);
    EXPECT_EQ(manager.GetNearestViolateObject(left(edgeMarker, 3)), 8);
    EXPECT_EQ(manager.GetNearestViolateObject(left(edgeMarker, 12)), -1);
    EXPECT_EQ(manager.GetNearestTracePoint(left(edgeTracePoint, 3)), 12);
    EXPECT_EQ(manager.GetNearestTracePoint(left(edgeTracePoint, 12)), -1);
    EXPECT_EQ(manager.FindPushpinAtScreen(left(edgePushpin, 3)), edgePin);
    EXPECT_EQ(manager.FindPushpinAtScreen(left(edgePushpin, 25)), -1);

    delete reinterpret_cast<MapObjectPushPinStruct *>(manager.RemoveObject(edgePin));
    delete reinterpret_cast<MapObjectPushPinStruct *>(manager.RemoveObject(pin));
    manager.LogTrace(false);
    view.StopDrawThread();
}

INSTANTIATE_TEST_SUITE_P(Geocoding, RunTimeObjectsUnderTheMouse, ::testing::Values(75, 15, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "WestEdgeAtPixel" + std::to_string(info.param);
                         });

} // namespace
