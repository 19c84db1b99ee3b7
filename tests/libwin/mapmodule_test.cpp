// A map module over generated map files, with and without the layer style
// file: layers, clusters, objects, palette, texts and text searches; damaged
// files refused with the failed check while the program goes on.
#include "libwin/MapData.h"
#include "libwin/MapDynamicModule.h"
#include "tools/mapgen/MapGen.h"

#include "tests/support/DamagedMaps.h"
#include "tests/support/ScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 400 x 400 plan: layer 0 "Drogi" (2 x 2 clusters) with two streets, layer
// 1 "Punkty" (4 x 4) with three points, one sharing a street's name.
struct TwoLayerPlan
{
    // Writes plan.map into dir and, when withLyr is set, plan.LYR beside it; withZoomTable false
    // leaves out the file's zoom table. The writer is kept so tests can look up the addresses it
    // assigned.
    explicit TwoLayerPlan(const QString &dir, bool withLyr, bool withZoomTable = true)
    {
        // The 124-character description is what GetDescription must return unchanged.
        MapGen::MapWriter w(std::string(124, 'T'));
        MapAreaStruct a;
        a.max_x = 400;
        a.max_y = 400;
        a.scale_x = 1468000;
        a.scale_y = -898000;
        a.offset_x = 21000000;
        a.offset_y = 52300000;
        w.SetArea(a);
        // Palette indices follow insertion order: red is 0, its equal copy is 1 and green is 2,
        // which is the index the tests read the green brush from.
        const int red = w.AddPalette({2, 0, 0x0000FF}, {});
        w.AddPalette({2, 0, 0x0000FF}, {});
        const int green = w.AddPalette({1, 0, 0}, {1, 0x00FF00, 0x00FF00});
        // As the tests read it back, the arguments are name, kind, cluster columns, cluster rows
        // and font: layer 0 has a 2 x 2 grid and font 4.
        roads = w.AddLayer("Drogi", 0, 2, 2, 4);
        points = w.AddLayer("Punkty", 0, 4, 4, 2);
        // AddPolyline returns the object's index within its layer; the tests turn it into a file
        // address with ObjectAddress(roads, lipowa).
        lipowa = w.AddPolyline(roads, {{10, 10}, {390, 10}}, red, "Lipowa");
        w.AddPolyline(roads, {{10, 300}, {150, 300}}, red, "Polna");
        w.AddPoint(points, {50, 50}, green, "Apteka");
        w.AddPoint(points, {350, 350}, green, "Lipowa");
        w.AddPoint(points, {360, 360}, green);
        // Roads show at zooms 0 and 1 and points only at zoom 1, which is what IsLayerVisible
        // checks when no style file is loaded.
        if (withZoomTable) {
            w.ShowLayerAt(roads, 0);
            w.ShowLayerAt(roads, 1);
            w.ShowLayerAt(points, 1);
        }
        path = (dir + "/plan.map").toStdString();
        w.Write(path);
        // Moved after Write so that ObjectAddress, TextAddress and the table addresses describe
        // the bytes actually on disk.
        writer = std::move(w);
        // The style file takes the map's base name, so a later copy to tables.LYR serves
        // tables.map in the same way.
        if (withLyr) {
            MapGen::LyrWriter lyr;
            MapGen::LyrLayer l;
            l.num = 0;
            l.name = "Ulice";
            l.abr = "UL";
            l.font = "BOLD";
            l.textColor = 0x123456;
            l.textBk = 0x010101;
            l.penWidth = 3;
            l.penColor = 0x0000FF;
            l.scaleText = 5;
            // textNum 2 and scaleText 5 come back as GetLayerTextNum 2 and as text hidden at zoom
            // 4 but shown at 5.
            l.textNum = 2;
            // A single width step at zoom 6: GetLayerAddWidth answers 0 at zoom 5 and 1 at zoom 6.
            l.addLayerWidth = {6};
            lyr.AddLayer(l);
            MapGen::LyrLayer p;
            p.num = 1;
            p.name = "Miejsca";
            p.abr = "PKT";
            p.brushColor = 0x00FF00;
            lyr.AddLayer(p);
            // UL is shown from zoom 3 and PKT only from zoom 4, which the styled test checks as
            // layer 0 visible at 3 and layer 1 first visible at 4.
            lyr.ShowAt(3, {"UL"});
            lyr.ShowAt(4, {"UL", "PKT"});
            // Read back by GetFontCharSet as 238.
            lyr.SetCharSet("EASTEUROPE_CHARSET");
            lyr.SetPushpinScale(9);
            lyr.Write((dir + "/plan.LYR").toStdString());
        }
    }
    // The map file's bytes.
    QByteArray Bytes() const
    {
        QFile f(QString::fromStdString(path));
        // On an open failure this returns an empty array, which callers reject with
        // ASSERT_FALSE(isEmpty()).
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::string path;
    MapGen::MapWriter writer;
    int roads = 0, points = 0, lipowa = 0;
};

class MapModuleTest : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary directory, so plan.map and plan.LYR from one test never
    // reach another.
    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
};

TEST_F(MapModuleTest, AnswersFromTheMapFileAlone)
{
    // Without a plan.LYR beside the map, every style answer in this test comes from the map file
    // alone or from the module's defaults.
    TwoLayerPlan plan(m_dir.path(), false);
    MapDynamicModule m(MapText(plan.path.c_str()));
    EXPECT_EQ(std::string(m.GetDescription()), std::string(124, 'T'));
    EXPECT_STREQ(m.GetFileName().c_str(), plan.path.c_str());
    EXPECT_EQ(m.GetFileSize(), int32_t(QFile(QString::fromStdString(plan.path)).size()));
    // No style file was written, so the layer control reports not loaded.
    EXPECT_FALSE(m.GetLayerControl()->loaded);

    ASSERT_EQ(m.LayerNum(), 2);
    EXPECT_STREQ(m.GetLayerName(0).c_str(), "Drogi");
    EXPECT_EQ(m.GetLayerFont(0), 4);
    EXPECT_EQ(m.GetLayerKind(1), 0);
    EXPECT_EQ(m.GetClusterGrid(1), MapPoint(4, 4));
    EXPECT_EQ(m.GetClusterX(0), 2);
    EXPECT_EQ(m.GetClusterNum(1), 16);
    // The cluster size is the area divided by the grid: 400 / 4 = 100 on each axis.
    EXPECT_EQ(m.GetClusterSize(1), MapPoint(100, 100));
    // Column 2 and row 1 on the 100 x 100 grid give the origin (2 * 100, 1 * 100) = (200, 100).
    EXPECT_EQ(m.GetClusterOrigin(1, 2, 1), MapPoint(200, 100));

    // Styles without a style file.
    EXPECT_TRUE(m.IsLayerTextVisible(0, 0));
    EXPECT_EQ(m.GetLayerTextColor(0), 0);
    EXPECT_EQ(m.GetLayerTextBkColor(0), 0);
    EXPECT_EQ(m.GetFontCharSet(), 1);
    EXPECT_EQ(m.GetPushpinScale(), 0);
    EXPECT_EQ(m.GetLayerTextNum(0), 0);
    EXPECT_EQ(m.GetLayerPen(0), MapPenStyle());
    EXPECT_EQ(m.GetLayerAddWidth(0, 10), 0);
    EXPECT_EQ(m.GetLayerTextStyle(0).TEXTBORDER, 0xFFFFFF);
    // The file's zoom table.
    EXPECT_TRUE(m.IsLayerVisible(0, 0));
    EXPECT_TRUE(m.IsLayerVisible(0, 1));
    EXPECT_FALSE(m.IsLayerVisible(1, 0));
    EXPECT_TRUE(m.IsLayerVisible(1, 1));
    // Zoom 2 has no entry in the zoom table, so even the points layer is hidden there.
    EXPECT_FALSE(m.IsLayerVisible(1, 2));

    // Palette: equal entries keep their own places, so an object that selects
    // the entry after a duplicate gets its own style (the points are green).
    EXPECT_EQ(m.GetPaletteCount(), 3);
    EXPECT_EQ(m.GetPalettePen(0), (MapPenStyle{2, 0, 0x0000FF}));
    EXPECT_EQ(m.GetPalettePen(1), (MapPenStyle{2, 0, 0x0000FF}));
    EXPECT_EQ(m.GetPaletteBrush(2), (MapBrushStyle{1, 0x00FF00, 0x00FF00}));
    int pointsSeen = 0;
    // Walks every cluster of the points layer; the count is only a lower bound, since an object
    // listed in more than one cluster is counted each time.
    for (int c = 0; c < m.GetClusterNum(1); ++c)
        for (int i = 0; i < m.GetObjectNum(1, c); ++i, ++pointsSeen)
            EXPECT_EQ(m.GetPaletteBrush(m.GetObject(1, c, i).as<MapObjectStruct>()->style),
                      (MapBrushStyle{1, 0x00FF00, 0x00FF00}));
    EXPECT_GE(pointsSeen, 3);

    // Clusters: Lipowa (y = 10, the band at min y) lies in the bottom row,
    // which is row 1 of the 2 x 2 grid: clusters 2 and 3. Polna (y = 300,
    // x up to 150) in row 0, column 0.
    EXPECT_EQ(m.GetObjectNum(0, 0), 1);
    EXPECT_EQ(m.GetObjectNum(0, 1), 0);
    EXPECT_EQ(m.GetObjectNum(0, 2), 1);
    EXPECT_EQ(m.GetObjectNum(0, 3), 1);
    // The object's offset in the file, which both clusters holding Lipowa must report.
    const int32_t lipowa = plan.writer.ObjectAddress(plan.roads, plan.lipowa);
    EXPECT_EQ(m.GetObjectAddress(0, 2, 0), lipowa);
    EXPECT_EQ(m.GetObjectAddress(0, 3, 0), lipowa);
    const MapRecordPtr obj = m.GetObject(0, 3, 0);
    EXPECT_EQ(MapObjectTypeOf(obj.data()), MAP_OBJECT_POLYLINE);
    // Looking the object up by address yields the very record reached through its cluster, not a
    // second copy.
    EXPECT_EQ(m.GetObjectAt(lipowa).data(), obj.data());
    EXPECT_STREQ(m.GetText(MapReadInt32(obj.data(), MapObjectLayout::Text)).c_str(), "Lipowa");
    // The -7 already in the list stays after the cluster's addresses, so GetClusterObjects puts
    // its results ahead of existing entries.
    std::vector<int32_t> list{-7};
    m.GetClusterObjects(0, 2, list);
    EXPECT_EQ(list, (std::vector<int32_t>{lipowa, -7}));

    // A small box in the second band from min y and the second column:
    // rows 2 and 3 (counted from max y), column 1.
    MapList<int> clusters;
    m.GetClustersInBox(1, clusters, {150, 150}, {160, 160});
    // Traced with columns = 4: 9 = row 2 * 4 + column 1 and 13 = row 3 * 4 + column 1.
    EXPECT_EQ(clusters, (MapList<int>{9, 13}));
    // The point at (360, 360) without a text.
    bool foundUntitled = false;
    // Cluster 3 of the 4 x 4 grid is row 0 (y 300 to 400) and column 3 (x 300 to 400), so it holds
    // the points at (350, 350) and (360, 360).
    for (int i = 0; i < m.GetObjectNum(1, 3); ++i) {
        const MapRecordPtr p = m.GetObject(1, 3, i);
        // The point's coordinates are read from offset 12 of its record.
        if (MapReadPoint(p.data(), 12) == MapPoint(360, 360)) {
            foundUntitled = true;
            // A text address of 0 marks an object without a text, and GetText(0) answers with an
            // empty string.
            EXPECT_EQ(MapReadInt32(p.data(), MapObjectLayout::Text), 0);
            EXPECT_STREQ(m.GetText(0).c_str(), "");
        }
    }
    EXPECT_TRUE(foundUntitled);

    // The whole map on the 4 x 4 grid: all 16 clusters, row 0 first.
    m.GetClustersInBox(1, clusters, {0, 0}, {400, 400});
    std::vector<int> all(clusters.begin(), clusters.end());
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i)
        expected.push_back(i);
    EXPECT_EQ(all, expected);
}

TEST_F(MapModuleTest, TextSearches)
{
    TwoLayerPlan plan(m_dir.path(), false);
    MapDynamicModule m(MapText(plan.path.c_str()));
    // The match ignores case ("LIPOWA" finds "Lipowa") but must cover the whole text, so the
    // prefix "Lipo" gives -1.
    const int32_t t = m.FindText(MapText("LIPOWA"));
    EXPECT_EQ(t, plan.writer.TextAddress("Lipowa"));
    EXPECT_EQ(m.FindText(MapText("Lipo")), -1);
    EXPECT_EQ(m.FindText(MapText("Nowa")), -1);

    // Two objects carry "Lipowa": the street (layer 0) and the point (1).
    EXPECT_EQ(m.FindFirstObject(t, -1), plan.writer.ObjectAddress(0, 0));
    EXPECT_EQ(m.FindNextObject(), plan.writer.ObjectAddress(1, 1));
    EXPECT_EQ(m.FindNextObject(), -1);
    // An exhausted search keeps answering -1 on further calls.
    EXPECT_EQ(m.FindNextObject(), -1);
    // Starting from layer 1 skips the street, and layer 3, past the map's two layers, finds
    // nothing.
    EXPECT_EQ(m.FindFirstObject(t, 1), plan.writer.ObjectAddress(1, 1));
    EXPECT_EQ(m.FindNextObject(), -1);
    EXPECT_EQ(m.FindFirstObject(t, 3), -1);

    MapList<MapText> found;
    // Unlike FindText, this matches a case-insensitive fragment of a text: "PO" selects Lipowa and
    // Polna, in that order, but not Apteka.
    m.FindTexts(found, MapText("PO"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found.front().c_str(), "Lipowa");
    EXPECT_STREQ(found.back().c_str(), "Polna");
    // An empty pattern yields nothing and also empties the list left by the previous search.
    m.FindTexts(found, MapText(""));
    EXPECT_TRUE(found.empty());
}

TEST_F(MapModuleTest, AnswersWithItsStyleFile)
{
    TwoLayerPlan plan(m_dir.path(), true);
    MapDynamicModule m(MapText(plan.path.c_str()));
    ASSERT_TRUE(m.GetLayerControl()->loaded);
    // The style file's layer name replaces the map file's "Drogi".
    EXPECT_STREQ(m.GetLayerName(0).c_str(), "Ulice");
    // The style file's "BOLD" font comes back as font 1, replacing the map file's 4.
    EXPECT_EQ(m.GetLayerFont(0), 1);
    EXPECT_EQ(m.GetLayerTextColor(0), 0x123456);
    EXPECT_EQ(m.GetLayerTextBkColor(0), 0x010101);
    EXPECT_EQ(m.GetLayerTextNum(0), 2);
    EXPECT_EQ(m.GetLayerPen(0), (MapPenStyle{3, 1, 0x0000FF}));
    EXPECT_EQ(m.GetLayerBrush(1), (MapBrushStyle{1, 0x00FF00, 0x00FF00}));
    EXPECT_EQ(m.GetLayerAddWidth(0, 5), 0);
    EXPECT_EQ(m.GetLayerAddWidth(0, 6), 1);
    EXPECT_FALSE(m.IsLayerTextVisible(0, 4));
    EXPECT_TRUE(m.IsLayerTextVisible(0, 5));
    // The style file's visibility replaces the file's zoom table.
    EXPECT_FALSE(m.IsLayerVisible(0, 0));
    EXPECT_TRUE(m.IsLayerVisible(0, 3));
    EXPECT_FALSE(m.IsLayerVisible(1, 3));
    EXPECT_TRUE(m.IsLayerVisible(1, 4));
    EXPECT_EQ(m.GetFontCharSet(), 238);
    EXPECT_EQ(m.GetPushpinScale(), 9);
    EXPECT_EQ(m.GetLayerStyle(1).abbreviation, MapText("PKT"));
    EXPECT_EQ(m.GetLayerTextStyle(0).FONT, 1);
}

TEST_F(MapModuleTest, NoZoomTableAndNoStyleFileShowsEveryLayer)
{
    // Neither a zoom table nor a style file is present, so every layer is visible, even at zoom
    // 31.
    TwoLayerPlan plan(m_dir.path(), false, false);
    MapDynamicModule m(MapText(plan.path.c_str()));
    EXPECT_TRUE(m.IsLayerVisible(0, 0));
    EXPECT_TRUE(m.IsLayerVisible(1, 31));
}

TEST_F(MapModuleTest, LayersBeyondTheStyleTablesAnswerWithoutStyles)
{
    // A default writer with no area or palette set, used only to carry many layers.
    MapGen::MapWriter w;
    for (int i = 0; i < 152; ++i)
        w.AddLayer("L" + std::to_string(i), 0, 1, 1, 7);
    const std::string path = (m_dir.path() + "/many.map").toStdString();
    w.Write(path);
    MapGen::LyrWriter lyr;
    MapGen::LyrLayer l;
    l.abr = "A";
    l.name = "Pierwsza";
    lyr.AddLayer(l);
    // The style file has one layer, abbreviated A, shown from zoom 2; it styles only layer 0.
    lyr.ShowAt(2, {"A"});
    lyr.Write((m_dir.path() + "/many.LYR").toStdString());

    MapDynamicModule m(MapText(path.c_str()));
    ASSERT_EQ(m.LayerNum(), 152);
    EXPECT_TRUE(m.IsLayerVisible(0, 2));
    // Layer 151 has no style entry, so it is hidden at zoom 2, keeps its visible text, its font 7
    // and its name from the map file, and gets no extra width.
    EXPECT_FALSE(m.IsLayerVisible(151, 2));
    EXPECT_TRUE(m.IsLayerTextVisible(151, 0));
    EXPECT_EQ(m.GetLayerFont(151), 7);
    EXPECT_STREQ(m.GetLayerName(151).c_str(), "L151");
    EXPECT_STREQ(m.GetLayerName(0).c_str(), "Pierwsza");
    EXPECT_EQ(m.GetLayerAddWidth(151, 3), 0);
}

// Damaged files: each is refused with the check that failed, and the next
// sound map still opens.
TEST_F(MapModuleTest, DamagedFilesAreRefused)
{
    TwoLayerPlan plan(m_dir.path(), false);
    const QByteArray good = plan.Bytes();
    ASSERT_FALSE(good.isEmpty());
    const MapGen::MapWriter &w = plan.writer;

    // Stores v as four little-endian bytes at offset at.
    auto put = [](QByteArray &b, int at, int32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(uint32_t(v) >> (8 * k));
    };
    // Sets the check byte at 127 to the XOR of bytes 0 to 126, so the header's XOR comes out as
    // zero and only the intended check can fail.
    auto fixSum = [](QByteArray &b) {
        char s = 0;
        for (int i = 0; i < 127; ++i)
            s ^= b[i];
        b[127] = s;
    };
    // legend names the case in failure traces, damage edits a copy of the sound bytes, and message
    // is the exact text the MapException must carry.
    struct Case { const char *legend; std::function<void(QByteArray &)> damage; const char *message; };
    const Case cases[] = {
        {"empty file", [](QByteArray &b) { b.clear(); }, "header.available() >= kHeaderSize"},
        {"truncated header", [](QByteArray &b) { b.truncate(100); }, "header.available() >= kHeaderSize"},
        {"truncated before the descriptor ends", [](QByteArray &b) { b.truncate(150); },
         "record past the end of the file"},
        {"truncated tables", [](QByteArray &b) { b.truncate(b.size() - 8); }, "record past the end of the file"},
        {"wrong signature", [&](QByteArray &b) { b[0] = 'N'; fixSum(b); }, "h[0] == 'M' && h[1] == 'A' && h[2] == 'P'"},
        {"wrong check byte", [](QByteArray &b) { b[127] = char(b[127] ^ 1); }, "sum == 0"},
        {"descriptor of size 40", [&](QByteArray &b) { put(b, 128, 40); }, "desc.size() == 36"},
        {"area beyond the file", [&](QByteArray &b) { put(b, 132, int32_t(b.size() + 64)); },
         "address outside the file"},
        {"area address not aligned", [&](QByteArray &b) { put(b, 132, 166); }, "(_pointer%4) == 0"},
        {"palette at the header", [&](QByteArray &b) { put(b, 148, 0); }, "address != 0"},
        {"layer table past the end of the file",
         [&](QByteArray &b) { put(b, w.LayerTableAddress(), 400000); }, "record past the end of the file"},
        {"absurd layer count",
         [&](QByteArray &b) { put(b, w.LayerTableAddress() + 4, 1000000000); },
         "layer_num >= 0 && int64_t(layer_num) * 4 + 8 <= layers.size()"},
        {"negative layer count", [&](QByteArray &b) { put(b, w.LayerTableAddress() + 4, -5); },
         "layer_num >= 0 && int64_t(layer_num) * 4 + 8 <= layers.size()"},
        {"palette count beyond its record",
         [&](QByteArray &b) { b[w.PaletteAddress() + 4] = char(0x70); },
         "count >= 0 && int64_t(count) * 24 + 8 <= pal.size()"},
        {"record size at the limit", [&](QByteArray &b) { put(b, w.AreaAddress(), 0xF00000); }, "record size error"},
    };
    // Every case overwrites the same bad.map, starting each time from an unchanged copy of the
    // good bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QByteArray bad = good;
        c.damage(bad);
        const QString name = m_dir.path() + "/bad.map";
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
        out.close();
        try {
            MapDynamicModule m(MapText(name.toUtf8().constData()));
            // Reaching this line means the constructor accepted the damaged file.
            ADD_FAILURE() << "opened";
        } catch (const MapException &e) {
            EXPECT_STREQ(e.message, c.message);
        }
        // After each refusal a sound map must still open with its two layers, so a failed open
        // leaves nothing behind that breaks later opens.
        MapDynamicModule sound(MapText(plan.path.c_str()));
        EXPECT_EQ(sound.LayerNum(), 2);
    }
}

// The file's tables that are read after the opening (the text table, by a
// search long after; the zoom table, at every build) are checked as the
// file opens: a text or zoom table that does not fit the file refuses the
// map with the failed check and holds nothing of it, while the values just
// short of the damaged ones open. A damaged zoom table beside a style file,
// which the module never reads, does not refuse the map.
TEST_F(MapModuleTest, TablesThatDoNotFitTheFileRefuseItAsItOpens)
{
    TwoLayerPlan plan(m_dir.path(), false);
    const QByteArray good = plan.Bytes();
    ASSERT_FALSE(good.isEmpty());
    // Guards the zoom table damages: the sound file must actually contain a zoom table at a
    // nonzero offset.
    ASSERT_GT(DamagedMapFile::ZoomTable(good), 0);
    const QString name = m_dir.path() + "/tables.map";
    // Writes the bytes to tables.map and removes any earlier tables.LYR, so a style file is
    // present only when withLyr asks for a copy of plan.LYR. The result is "opened", "refused: "
    // followed by the check's message, or "not written".
    auto open = [&](const QByteArray &bytes, bool withLyr) -> std::string {
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "not written";
        out.write(bytes);
        out.close();
        QFile::remove(m_dir.path() + "/tables.LYR");
        if (withLyr)
            QFile::copy(m_dir.path() + "/plan.LYR", m_dir.path() + "/tables.LYR");
        try {
            MapDynamicModule m(MapText(name.toUtf8().constData()));
            return "opened";
        } catch (const MapException &e) {
            return std::string("refused: ") + e.message;
        }
    };
    // Taken before any damaged open, so each refusal can be shown to leave the number of held
    // files unchanged.
    const int caches = MapData::CacheCount();
    for (const auto &[table, damages] : {std::pair{"text table", TextTableDamages()}, std::pair{"zoom table", ZoomTableDamages()}}) {
        for (const auto &[what, damage] : damages) {
            SCOPED_TRACE(std::string(table) + ": " + what.toStdString());
            QByteArray bad = good;
            damage(bad);
            const std::string outcome = open(bad, false);
            // rfind with position 0 tests only whether the outcome begins with "refused: ".
            EXPECT_TRUE(outcome.rfind("refused: ", 0) == 0) << outcome;
            EXPECT_EQ(MapData::CacheCount(), caches) << "the refused file is still held";
        }
    }
    for (const auto &[what, change] : TablesThatFit()) {
        SCOPED_TRACE(what.toStdString());
        QByteArray fits = good;
        change(fits);
        EXPECT_EQ(open(fits, false), "opened");
    }
    // Writes plan.LYR, which the withLyr opens below copy; plan.map is rewritten with the same
    // plan.
    TwoLayerPlan styled(m_dir.path(), true);
    for (const auto &[what, damage] : ZoomTableDamages()) {
        SCOPED_TRACE("beside a style file, zoom table: " + what.toStdString());
        QByteArray unread = good;
        damage(unread);
        // With the style file present the zoom table is never consulted, so these same damages
        // must let the map open.
        EXPECT_EQ(open(unread, true), "opened");
    }
}

// Damage found only when the part is read: the read fails, the module stays.
TEST_F(MapModuleTest, DamagedPartsFailTheirReads)
{
    TwoLayerPlan plan(m_dir.path(), false);
    QFile f(QString::fromStdString(plan.path));
    // The edited bytes go back over the same file from offset 0; the file keeps its length because
    // put only replaces bytes.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    auto put = [&b](int at, int32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(uint32_t(v) >> (8 * k));
    };
    const MapGen::MapWriter &w = plan.writer;
    put(w.ClusterAddress(1, 0) + 8, 100000);                  // absurd object count
    put(w.LayerAddress(0) + 40, 70000);                       // cluster grid beyond the descriptor
    put(w.TextIndexAddress() + 12, int32_t(b.size() + 4096)); // the first text past the end of the file
    put(w.ObjectAddress(1, 0) + 4, 77);                       // unknown object type
    f.seek(0);
    f.write(b);
    f.close();

    // The damaged parts are not checked at opening, so the constructor has to succeed here.
    MapDynamicModule m(MapText(plan.path.c_str()));
    // Only a MapException counts as a refusal; any other exception leaves the lambda and fails the
    // test.
    auto refused = [](const std::function<void()> &read) {
        try {
            read();
        } catch (const MapException &) {
            return true;
        }
        return false;
    };
    // Each damaged part fails only its own read, and the module stays usable for the reads that
    // follow.
    EXPECT_TRUE(refused([&] { m.GetObjectNum(1, 0); }));
    EXPECT_TRUE(refused([&] { m.GetClusterNum(0); }));
    EXPECT_TRUE(refused([&] { m.FindText(MapText("Lipowa")); }));
    EXPECT_TRUE(refused([&] { m.GetObjectAt(w.ObjectAddress(1, 0)); }));
    // Other parts still answer.
    EXPECT_EQ(m.GetObjectNum(1, 3), 2);
    EXPECT_EQ(MapObjectTypeOf(m.GetObjectAt(w.ObjectAddress(1, 1)).data()), MAP_OBJECT_POINT);
}

} // namespace
