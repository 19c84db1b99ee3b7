// Map files: the module must refuse a damaged file (MapException) and never
// read outside a record, loop, or stop the program, whatever the bytes. The
// walk touches every part a module offers: layers, clusters, objects with
// their decoders, palette, texts, text searches, box searches.
#include "libwin/MapDynamicModule.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

bool MapFileWalk(const MapText &fileName, int objectBudget = 20000)
{
    try {
        MapDynamicModule m(fileName);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    // The engine reads maps by file name: each input becomes a file.
    const QString path = FuzzWriteFile(QStringLiteral("input.map"),
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    MapFileWalk(MapText(path.toLocal8Bit().constData()));
    return 0;
}
