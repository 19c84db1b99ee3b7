// The fixture writer's plans as the engine reads them: every object lies in
// the clusters a box search around it visits, the area record places the
// plan where it was asked, and the LYR file names the lookup layers.
#include "libwin/MapDynamicModule.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MapGenScenes, DemoTownCoversItsBoxAndEveryObjectIsFoundByItsClusters)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    // The box is given in micro-degrees.
    o.lonMin = 20990000;
    o.latMin = 52210000;
    o.lonMax = 21030000;
    o.latMax = 52240000;
    const MapGen::SceneResult r = MapGen::WriteDemoTown((dir.path() + "/demo.map").toStdString(), o);
    ASSERT_FALSE(r.lyrPath.empty());

    MapDynamicModule m(MapText(r.mapPath.c_str()));
    const MapAreaStruct *a = m.GetArea();
    // North-up: y = 0 is the north edge and grows southward.
    const MapPoint nw = MapAreaToGps(*a, {0, 0});
    const MapPoint se = MapAreaToGps(*a, {a->max_x, a->max_y});
    EXPECT_NEAR(nw.x, o.lonMin, 20);
    EXPECT_NEAR(nw.y, o.latMax, 20);
    EXPECT_NEAR(se.x, o.lonMax, 20);
    EXPECT_NEAR(se.y, o.latMin, 20);
    EXPECT_LT(se.y, nw.y);
    const MapPoint back = MapAreaFromGps(*a, MapAreaToGps(*a, {1234, 2345}));
    EXPECT_NEAR(back.x, 1234, 1);
    EXPECT_NEAR(back.y, 2345, 1);

    // The LYR file written next to the map is loaded, and it gives 2 city, 3 street and 1 region
    // layers.
    ASSERT_TRUE(m.GetLayerControl()->loaded);
    EXPECT_EQ(m.GetLayerControl()->cityLayers.size(), 2u);
    EXPECT_EQ(m.GetLayerControl()->streetLayers.size(), 3u);
    EXPECT_EQ(m.GetLayerControl()->regionLayers.size(), 1u);
    EXPECT_GT(m.FindText(MapText("Wis\xB3" "a")), 0); // "Wisła" in code page 1250

    // An address listed in several clusters is checked once through distinct. objects counts every
    // listing, so it must be at least the number the writer reports.
    int objects = 0;
    std::set<int32_t> distinct;
    MapList<int> clusters;
    for (int l = 0; l < m.LayerNum(); ++l) {
        for (int c = 0; c < m.GetClusterNum(l); ++c) {
            for (int i = 0; i < m.GetObjectNum(l, c); ++i) {
                const int32_t address = m.GetObjectAddress(l, c, i);
                ++objects;
                if (!distinct.insert(address).second)
                    continue;
                // A box search over the object's own box visits a cluster
                // that lists it.
                const MapRecordPtr rec = m.GetObjectAt(address);
                const auto *obj = rec.as<MapObjectStruct>();
                m.GetClustersInBox(l, clusters, MapObjectMinPoint(obj), MapObjectMaxPoint(obj));
                bool listed = false;
                for (int k : clusters) {
                    std::vector<int32_t> members;
                    m.GetClusterObjects(l, k, members);
                    listed = listed || std::find(members.begin(), members.end(), address) != members.end();
                }
                EXPECT_TRUE(listed) << "layer " << l << " object at " << address;
                // Checking stops at the first unlisted object to keep the output short.
                if (!listed)
                    return;
            }
        }
    }
    EXPECT_EQ(int(distinct.size()), r.objects);
    EXPECT_GE(objects, r.objects);
}

TEST(MapGenScenes, DenseCityReachesItsObjectCount)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    o.minimumObjects = 20000;
    // Without an LYR file the layer control stays unloaded, and layer 0 at zoom 0 is still
    // visible.
    o.withLyr = false;
    const MapGen::SceneResult r = MapGen::WriteDenseCity((dir.path() + "/dense.map").toStdString(), o);
    EXPECT_GE(r.objects, 20000);
    EXPECT_TRUE(r.lyrPath.empty());
    MapDynamicModule m(MapText(r.mapPath.c_str()));
    EXPECT_FALSE(m.GetLayerControl()->loaded);
    EXPECT_TRUE(m.IsLayerVisible(0, 0)); // from the file's own zoom table
}

} // namespace

#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// This runs the built tool and waits up to 60 seconds. It returns -1 on a timeout or a crash, and
// the exit code otherwise.
int RunTool(const QStringList &args)
{
    QProcess p;
    p.start(TestEnv::binaryDir() + "/tools/mapgen/orvel_mapgen", args);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(MapGenTool, WritesTheFleetAreaWithChildAndRefusesBadArguments)
{
    QTemporaryDir dir;
    const QString out = dir.path() + "/warszawa.map";
    // --child also writes centrum.map and adds exactly one object to the layers of kind 1.
    ASSERT_EQ(RunTool({"demo", out, "--box", "20950000,52200000,21010000,52240000", "--child", "--seed", "3"}), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/warszawa.LYR"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/centrum.map"));
    MapDynamicModule m(MapText(out.toUtf8().constData()));
    int links = 0;
    for (int l = 0; l < m.LayerNum(); ++l)
        if (m.GetLayerKind(l) == 1)
            links += m.GetObjectNum(l, 0);
    EXPECT_EQ(links, 1);

    EXPECT_EQ(RunTool({"types", dir.path() + "/types.map"}), 0);
    // A box of three numbers and an unknown command both end with exit code 2.
    EXPECT_EQ(RunTool({"demo", out, "--box", "1,2,3"}), 2);
    EXPECT_EQ(RunTool({"castle", out}), 2);
}

} // namespace
