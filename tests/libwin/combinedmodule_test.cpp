// Combined module: the map file's layers plus the two run-time layers, masked
// ids that are never reused, run-time texts that hide equal file texts, and
// the nearest run-time object.
#include "libwin/MapCombinedModule.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct PointRecord
{
    MapObjectStruct header;
    int32_t x, y;
};

PointRecord Point(int x, int y)
{
    PointRecord r{};
    r.header.size = sizeof(PointRecord);
    r.header.type = MAP_OBJECT_POINT;
    r.x = x;
    r.y = y;
    return r;
}

class CombinedModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapGen::MapWriter w;
        MapAreaStruct a = w.Area();
        a.max_x = 1000;
        a.max_y = 1000;
        a.scale_x = a.scale_y = 100000;
        w.SetArea(a);
        const int style = w.AddPalette({2, 0, 0xFF}, {});
        w.AddPalette({2, 0, 0xFF}, {}); // an equal pair keeps its own index
        w.AddPalette({3, 0, 0xFF00}, {1, 0xFF, 0xFF});
        for (int i = 0; i < 12; ++i) {
            const int l = w.AddLayer("Warstwa " + std::to_string(i), 0, 2, 2);
            w.ShowLayerAt(l, i);
        }
        w.AddPolyline(3, {{10, 10}, {900, 900}}, style, "Lipowa");
        path = dir.filePath("plan.map").toStdString();
        w.Write(path);
        module = std::make_unique<MapCombinedModule>(new MapDynamicModule(MapText(path.c_str())));
    }
    void TearDown() override
    {
        for (int32_t id : added)
            module->RemoveObject(id);
    }
    int32_t Add(PointRecord &r, const char *text, bool dynamic = true)
    {
        const int32_t id = module->AddObject(&r.header, MapText(text), dynamic);
        added.push_back(id);
        return id;
    }
    void Remove(int32_t id)
    {
        module->RemoveObject(id);
        added.erase(std::find(added.begin(), added.end(), id));
    }

    QTemporaryDir dir;
    std::string path;
    std::unique_ptr<MapCombinedModule> module;
    std::vector<int32_t> added;
};

TEST_F(CombinedModuleTest, TwoRunTimeLayersFollowTheFileLayers)
{
    EXPECT_EQ(module->LayerNum(), 14);
    struct Case { int layer; const char *name; int kind; };
    for (const Case &c : {Case{12, "static dynamic", 0}, Case{13, "dynamic", 2}}) {
        EXPECT_STREQ(module->GetLayerName(c.layer).c_str(), c.name);
        EXPECT_EQ(module->GetLayerKind(c.layer), c.kind);
        EXPECT_EQ(module->GetClusterNum(c.layer), 1);
        EXPECT_EQ(module->GetClusterGrid(c.layer), MapPoint(1, 1));
        EXPECT_EQ(module->GetObjectNum(c.layer, 0), 0);
        EXPECT_TRUE(module->IsLayerTextVisible(c.layer, 0));
        EXPECT_EQ(module->GetLayerFont(c.layer), 0);
    }
    // Run-time layers show wherever a file layer shows (file layer i at level i).
    EXPECT_TRUE(module->IsLayerVisible(13, 11));
    EXPECT_FALSE(module->IsLayerVisible(13, 12));
    EXPECT_STREQ(module->GetLayerName(3).c_str(), "Warstwa 3");
    EXPECT_EQ(module->GetPaletteCount(), 3);
    // Run-time styles reuse an equal entry, else come after the file's.
    EXPECT_EQ(module->AddPaletteStyle({3, 0, 0xFF00}, {1, 0xFF, 0xFF}), 2);
    EXPECT_EQ(module->AddPaletteStyle({5, 0, 0}, {}), 3);
}

TEST_F(CombinedModuleTest, IdsAreMaskedAscendingAndNeverReused)
{
    PointRecord a = Point(100, 100), b = Point(200, 200), c = Point(300, 300);
    const int32_t ia = Add(a, "Pinezka A");
    const int32_t ib = Add(b, "Pinezka B", false);
    EXPECT_EQ(uint32_t(ia), 0xF0000000u);
    EXPECT_EQ(uint32_t(ib), 0xF0000001u);
    EXPECT_EQ(a.header.text, ia); // the record's text id is its own id
    EXPECT_EQ(module->GetObjectNum(13, 0), 1);
    EXPECT_EQ(module->GetObjectNum(12, 0), 1);
    Remove(ia);
    const int32_t ic = Add(c, "Pinezka C");
    EXPECT_EQ(uint32_t(ic), 0xF0000002u);
    EXPECT_EQ(module->GetFirstObject(), ib);
    EXPECT_EQ(module->GetObjectNum(13, 0), 1);
    EXPECT_EQ(module->GetObjectAddress(13, 0, 0), ic);
    std::vector<int32_t> ids = {7};
    module->GetClusterObjects(13, 0, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{ic, 7}));
    EXPECT_EQ(module->GetObjectAt(ic).data(), reinterpret_cast<const unsigned char *>(&c));
    EXPECT_STREQ(module->GetText(ic).c_str(), "Pinezka C");
}

TEST_F(CombinedModuleTest, RemovalKeepsTheOrderOfTheOthers)
{
    PointRecord r[4] = {Point(1, 1), Point(2, 2), Point(3, 3), Point(4, 4)};
    int32_t ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = Add(r[i], "p");
    Remove(ids[1]);
    ASSERT_EQ(module->GetObjectNum(13, 0), 3);
    EXPECT_EQ(module->GetObjectAddress(13, 0, 0), ids[0]);
    EXPECT_EQ(module->GetObjectAddress(13, 0, 1), ids[2]);
    EXPECT_EQ(module->GetObjectAddress(13, 0, 2), ids[3]);
}

TEST_F(CombinedModuleTest, RunTimeTextsHideFileTextsAndSearchOnce)
{
    const int32_t fileText = module->FindText(MapText("Lipowa"));
    ASSERT_GT(fileText, 0);
    ASSERT_NE(module->FindFirstObject(fileText, -1), -1);
    EXPECT_EQ(module->FindNextObject(), -1);
    EXPECT_EQ(module->FindNextObject(), -1);

    PointRecord a = Point(5, 5);
    const int32_t id = Add(a, "Lipowa");
    EXPECT_EQ(module->FindText(MapText("LIPOWA")), id);
    EXPECT_EQ(module->FindFirstObject(id, -1), id);
    EXPECT_EQ(module->FindNextObject(), -1);
    EXPECT_EQ(module->FindFirstObject(fileText, 12), -1); // run-time layers hold no file texts
    MapList<MapText> texts;
    module->FindTexts(texts, MapText("ipo"));
    EXPECT_EQ(texts.size(), 1u); // run-time texts are not searched
}

TEST_F(CombinedModuleTest, NearestRunTimeObjectOldestOnATie)
{
    EXPECT_EQ(module->FindNearestObject(MapPoint(0, 0)), -1);
    PointRecord a = Point(100, 100), b = Point(300, 100), c = Point(200, 400);
    const int32_t ia = Add(a, "a");
    const int32_t ib = Add(b, "b");
    Add(c, "c");
    EXPECT_EQ(module->FindNearestObject(MapPoint(200, 100)), ia); // equal distance: the older
    EXPECT_EQ(module->FindNearestObject(MapPoint(290, 120)), ib);
}

TEST_F(CombinedModuleTest, FileLayersAnsweredByTheFileModule)
{
    EXPECT_EQ(module->GetClusterGrid(3), MapPoint(2, 2));
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += module->GetObjectNum(3, c);
    EXPECT_GE(total, 1);
    EXPECT_EQ(module->GetFileSize(), module->FileModule()->GetFileSize());
    EXPECT_EQ(module->GetArea()->max_x, 1000);
}

// Masked ids the module never handed out come from the file (a damaged text
// field or object list): the file answers for them, with no text at a
// negative address and a refusal past its end. One handed out and removed
// since is still the caller's error.
TEST_F(CombinedModuleTest, MaskedIdsNeverHandedOutAreTheFiles)
{
    PointRecord r = Point(5, 5);
    const int32_t id = Add(r, "Pinezka");
    EXPECT_STREQ(module->GetText(int32_t(0xF0000001)).c_str(), "");
    EXPECT_THROW(module->GetText(0x60FFFF58), MapException);
    EXPECT_THROW(module->GetObjectAt(int32_t(0xF0000001)), MapException);
    EXPECT_STREQ(module->GetText(id).c_str(), "Pinezka");
    EXPECT_EQ(module->GetObjectAt(id).data(), reinterpret_cast<const unsigned char *>(&r.header));
    Remove(id);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(module->GetText(id), "Assertion failed: it != map_object_list.end\\(\\)");
    EXPECT_DEATH(module->GetObjectAt(id), "Assertion failed: it != map_object_list.end\\(\\)");
}

} // namespace
