// Object records measured by type after a round trip through a generated map
// file, in map units and in a finer frame, the record check that guards the decoders against damaged files, the
// palette and the polygon test.
#include "libwin/MapDynamicModule.h"
#include "libwin/MapObject.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct TypeCase
{
    const char *legend;
    std::function<int(MapGen::MapWriter &, int layer)> add;
    int type;
    MapPoint min, max;
    MapPoint probe, distance;
};

TEST(MapObjectRecords, EveryTypeMeasuredAfterReadingBack)
{
    const TypeCase cases[] = {
        {"ellipse box", [](MapGen::MapWriter &w, int l) { return w.AddBox(l, 1, {10, 20}, {30, 40}); }, 1,
         {10, 20}, {30, 40}, {35, 10}, {5, 10}},
        {"polyline", [](MapGen::MapWriter &w, int l) { return w.AddPolyline(l, {{0, 0}, {10, 0}, {10, 10}}); }, 2,
         {0, 0}, {10, 10}, {3, 4}, {4, 4}},
        {"area, reference point nearest", [](MapGen::MapWriter &w, int l) {
             return w.AddArea(l, {50, 50}, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
         }, 3, {0, 0}, {100, 100}, {52, 50}, {2, 2}},
        {"area, closing edge not measured", [](MapGen::MapWriter &w, int l) {
             return w.AddArea(l, {500, 500}, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
         }, 3, {0, 0}, {100, 100}, {-7, 50}, {50, 50}},
        {"point", [](MapGen::MapWriter &w, int l) { return w.AddPoint(l, {7, 9}); }, 4, {7, 9}, {7, 9}, {10, 13},
         {5, 5}},
        {"box", [](MapGen::MapWriter &w, int l) { return w.AddBox(l, 6, {0, 0}, {10, 10}); }, 6, {0, 0}, {10, 10},
         {12, -3}, {2, 3}},
        {"segment, ends swapped", [](MapGen::MapWriter &w, int l) { return w.AddBox(l, 7, {10, 5}, {0, 5}); }, 7,
         {0, 5}, {10, 5}, {3, 9}, {4, 4}},
        {"box 8", [](MapGen::MapWriter &w, int l) { return w.AddBox(l, 8, {0, 0}, {10, 10}); }, 8, {0, 0},
         {10, 10}, {5, 5}, {0, 0}},
        {"text box", [](MapGen::MapWriter &w, int l) { return w.AddTextBox(l, {0, 0}, {10, 10}, "Dworzec"); }, 9,
         {0, 0}, {10, 10}, {10, 10}, {0, 0}},
        {"never near", [](MapGen::MapWriter &w, int l) { return w.AddBox(l, 10, {0, 0}, {10, 10}); }, 10, {0, 0},
         {10, 10}, {5, 5}, {-1, -1}},
        {"bitmap file", [](MapGen::MapWriter &w, int l) { return w.AddBitmapFile(l, {4, 4}, 16, 16, 3, "a.bmp"); },
         12, {4, 4}, {4, 4}, {1, 10}, {3, 6}},
        {"resource bitmap", [](MapGen::MapWriter &w, int l) { return w.AddResourceBitmap(l, {4, 4}, 8, 8, "PIN"); },
         14, {4, 4}, {4, 4}, {6, 0}, {2, 4}},
        {"child-map link, corners stored high first",
         [](MapGen::MapWriter &w, int l) { return w.AddChildMap(l, {100, 90}, {10, 20}, "PLAN\\CENTRUM.MAP"); },
         22, {10, 20}, {100, 90}, {50, 95}, {0, 5}},
    };

    QTemporaryDir dir;
    MapGen::MapWriter w;
    const int layer = w.AddLayer("Obiekty");
    std::vector<int> index;
    for (const TypeCase &c : cases)
        index.push_back(c.add(w, layer));
    const std::string path = (dir.path() + "/types.map").toStdString();
    w.Write(path);

    MapDynamicModule m(MapText(path.c_str()));
    ASSERT_EQ(m.GetObjectNum(layer, 0), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TypeCase &c = cases[i];
        SCOPED_TRACE(c.legend);
        const MapRecordPtr rec = m.GetObject(layer, 0, index[i]);
        ASSERT_TRUE(rec);
        const auto *obj = rec.as<MapObjectStruct>();
        EXPECT_EQ(MapObjectTypeOf(obj), c.type);
        EXPECT_EQ(MapObjectMinPoint(obj), c.min);
        EXPECT_EQ(MapObjectMaxPoint(obj), c.max);
        EXPECT_EQ(MapObjectDistance(obj, c.probe.x, c.probe.y), c.distance);
        // Measured in a frame 2^s times finer than the units (as the pixels
        // of a close scale), from wherever its origin lies, the same probe
        // is as far in whole units: distances along a slant are whole
        // numbers of the finer units.
        for (const MapPoint origin : {MapPoint(0, 0), c.probe, MapPoint(-1000, 2500)})
            for (int s = 0; s <= 12; ++s) {
                const MapPoint64 at{int64_t(c.probe.x - origin.x) << s, int64_t(c.probe.y - origin.y) << s};
                const MapPoint d = MapObjectDistanceIn(obj, MapFrame{origin, s}, at);
                const MapPoint units = c.distance.x < 0 ? d : MapPoint(d.x >> s, d.y >> s);
                EXPECT_EQ(units, c.distance) << "origin " << origin.x << "," << origin.y << ", shift " << s;
            }
    }
    const MapRecordPtr link = m.GetObject(layer, 0, index.back());
    EXPECT_STREQ(MapObjectChildMapName(link.as<MapObjectStruct>()), "PLAN\\CENTRUM.MAP");
}

// Builds one record in memory.
std::vector<uint8_t> Record(int type, std::vector<int32_t> fields, int extraBytes = 0)
{
    std::vector<uint8_t> r(12 + 4 * fields.size() + size_t(extraBytes), 0);
    auto put = [&r](size_t at, int32_t v) {
        for (int k = 0; k < 4; ++k)
            r[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
    };
    put(0, int32_t(r.size()));
    r[4] = uint8_t(type);
    for (size_t i = 0; i < fields.size(); ++i)
        put(12 + 4 * i, fields[i]);
    return r;
}

TEST(MapObjectRecords, PointCountsAreTakenOnlyAsFarAsTheRecordReaches)
{
    // A polyline claiming 1000 points but holding 3: only the 3 count.
    std::vector<uint8_t> r = Record(2, {1000, 0, 0, 10, 0, 10, 10});
    const auto *obj = reinterpret_cast<const MapObjectStruct *>(r.data());
    ASSERT_TRUE(MapObjectCheck(r.data(), int64_t(r.size())));
    EXPECT_EQ(MapObjectPointCount(obj), 3);
    EXPECT_EQ(MapObjectMaxPoint(obj), MapPoint(10, 10));
    // A polyline whose count says 1: its first segment is still measured.
    std::vector<uint8_t> one = Record(2, {1, 0, 0, 10, 0});
    EXPECT_EQ(MapObjectDistance(reinterpret_cast<const MapObjectStruct *>(one.data()), 5, 3), MapPoint(3, 3));
    // An area with one point measures only its reference point.
    std::vector<uint8_t> area = Record(3, {0, 0, 1, 100, 100});
    EXPECT_EQ(MapObjectDistance(reinterpret_cast<const MapObjectStruct *>(area.data()), 3, 4), MapPoint(5, 5));
    // An area without points has its reference point as its box.
    std::vector<uint8_t> bare = Record(3, {7, 8, 0});
    EXPECT_EQ(MapObjectMinPoint(reinterpret_cast<const MapObjectStruct *>(bare.data())), MapPoint(7, 8));
}

TEST(MapObjectRecords, CheckRefusesWhatTheDecodersCouldNotReadSafely)
{
    struct Case { const char *legend; std::vector<uint8_t> record; int64_t available; bool ok; };
    std::vector<uint8_t> textBoxNoNul = Record(9, {0, 0, 10, 10, 0, 0, 0, 0x41414141});
    std::vector<uint8_t> linkNoNul = Record(22, {0, 0, 10, 10, 0, 0x41414141});
    std::vector<uint8_t> sizeBeyond = Record(4, {1, 2});
    const Case cases[] = {
        {"point", Record(4, {1, 2}), 20, true},
        {"size beyond the bytes", sizeBeyond, 16, false},
        {"size below the header", [] { auto r = Record(4, {1, 2}); r[0] = 8; return r; }(), 20, false},
        {"point too short", Record(4, {1}), 16, false},
        {"polyline with one point", Record(2, {1, 5, 5}), 24, false},
        {"area without count", Record(3, {1, 2}), 20, false},
        {"box too short", Record(6, {0, 0, 1}), 24, false},
        {"text box without NUL", textBoxNoNul, int64_t(textBoxNoNul.size()), false},
        {"child link without NUL", linkNoNul, int64_t(linkNoNul.size()), false},
        {"child link with name", Record(22, {0, 0, 10, 10, 0, 0x00414141}), 36, true},
        {"type 0", Record(0, {0, 0}), 20, false},
        {"type 5", Record(5, {0, 0, 0, 0}), 28, false},
        {"run-time trace type 13", Record(13, {0, 0, 0, 0}), 28, false},
        {"unknown type 77", Record(77, {0, 0, 0, 0}), 28, false},
        {"fewer than 12 bytes", Record(4, {1, 2}), 8, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapObjectCheck(c.record.data(), c.available), c.ok) << c.legend;
}

TEST(MapPalette, AddFindsEqualPairsWhileAFileKeepsItsIndices)
{
    MapPalette p;
    const MapPenStyle red{1, 0, 0x0000FF}, blue{1, 0, 0xFF0000};
    const MapBrushStyle none{}, green{1, 0x00FF00, 0x00FF00};
    EXPECT_EQ(p.Add(red, none), 0);
    EXPECT_EQ(p.Add(blue, green), 1);
    EXPECT_EQ(p.Add(red, none), 0);
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_EQ(p.Find(blue, green), 1);
    EXPECT_EQ(p.Find(blue, none), 0xFFFF);
    EXPECT_EQ(p.GetPen(1), blue);
    EXPECT_EQ(p.GetBrush(1), green);
    // An index from a damaged object record beyond the palette: no style.
    EXPECT_EQ(p.GetPen(7), MapPenStyle());
    EXPECT_EQ(p.GetBrush(0x10001), green); // taken as unsigned 16-bit: 1

    // A map file's palette keeps equal entries apart: objects select entries
    // by their place in the file, and the entry after a duplicate must still
    // be the one they name.
    QTemporaryDir dir;
    MapGen::MapWriter w;
    w.AddLayer("L");
    w.AddPalette(red, none);
    w.AddPalette(blue, green);
    w.AddPalette(red, none);
    w.AddPalette({3, 27, 0x808080}, none);
    const std::string path = (dir.path() + "/pal.map").toStdString();
    w.Write(path);
    MapDynamicModule m(MapText(path.c_str()));
    EXPECT_EQ(m.GetPaletteCount(), 4);
    EXPECT_EQ(m.GetPalettePen(2), red);
    EXPECT_EQ(m.GetPalettePen(3), (MapPenStyle{3, 27, 0x808080}));
    EXPECT_EQ(m.GetPaletteBrush(1), green);
}

TEST(MapPolygon, VertexEdgeInsideOutside)
{
    struct Case { int x, y; char expected; };
    const MapPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    MapPolygon p;
    p.AddPoints(square, 4);
    const Case cases[] = {
        {5, 5, 'i'}, {15, 5, 'o'}, {10, 5, 'e'}, {10, 10, 'v'}, {0, 0, 'v'}, {5, 0, 'e'},
        {-1, 5, 'o'}, {5, 11, 'o'}, {0, 5, 'e'}, {9, 9, 'i'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.Test(c.x, c.y), c.expected) << c.x << "," << c.y;

    // A concave polygon (a U): the notch is outside.
    const MapPoint u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    MapPolygon q;
    q.AddPoints(u, 8);
    EXPECT_EQ(q.Test(15, 20), 'o');
    EXPECT_EQ(q.Test(5, 20), 'i');
    EXPECT_EQ(q.Test(25, 20), 'i');
    EXPECT_EQ(q.Test(15, 5), 'i');
}

} // namespace
