// Reverse geocoding on generated plans: the city, street and region of probe
// points, answered from the layers the style file names, by the file module
// and by the combined module alike; nothing without a style file.
#include "libwin/MapCombinedModule.h"
#include "platform/CodePage.h"
#include "tests/libwin/MapTextCp1250.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct City { int position; int x, y; const char *name; };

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

// The same module read through the block cache at every object, as the
// place answers were read before they kept copies of the clusters.
class UncopiedModule : public MapDynamicModule
{
public:
    using MapDynamicModule::MapDynamicModule;
    bool IsLayerFixed(int) override { return false; }
};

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

// The drawing thread's labels and the table may ask places at once: four
// threads on one fresh module, copying the same clusters at the same time,
// all answer as the block cache does.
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
    std::vector<std::string> expected;
    {
        UncopiedModule read(MapText(town.mapPath.c_str()));
        for (const MapPoint &p : points)
            expected.push_back(Text(read.GetPointCity(p)) + "|" + Text(read.GetPointStreet(p)));
    }
    MapDynamicModule shared(MapText(town.mapPath.c_str()));
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (const MapPoint &p : points)
                got[t].push_back(Text(shared.GetPointCity(p)) + "|" + Text(shared.GetPointStreet(p)));
        });
    for (std::thread &t : threads)
        t.join();
    for (size_t t = 0; t < got.size(); ++t)
        EXPECT_EQ(got[t], expected) << "thread " << t;
}

} // namespace
