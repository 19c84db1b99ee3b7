// The finds of a map module that the module's interface carries: the
// clusters under a box and the hint object under a point. They are written
// once over the virtual operations, so they work on every kind of module.
#include "libwin/MapModule.h"

#include <algorithm>
#include <cmath>

MapClusterSpan MapClustersInBox(const MapAreaStruct &area, MapPoint grid, MapPoint size, MapPoint c1, MapPoint c2)
{
    MapClusterSpan span;
    const int columns = grid.x, rows = grid.y;
    if (columns <= 0 || rows <= 0)
        return span;
    // Clusters narrower than one map unit (an extent smaller than the grid)
    // count as one unit wide, so the divisions below stay finite.
    const double w = std::max(size.x, 1), h = std::max(size.y, 1);
    auto clampToInt = [](double v) { return int(std::clamp(v, -2147483647.0, 2147483647.0)); };

    int col1 = clampToInt(std::trunc((double(c1.x) - area.min_x) / w));
    int col2 = clampToInt(std::trunc((double(c2.x) - area.min_x) / w));
    const double top = double(c2.y) - area.min_y;
    double q = std::trunc(top / h);
    if (q * h < top)
        q += 1;
    int row1 = clampToInt(double(rows) - q);
    int row2 = clampToInt(double(rows) - std::trunc((double(c1.y) - area.min_y) / h));

    col2 = std::min(col2, columns - 1);
    if (col1 >= columns - 1)
        col1 = 0;
    row2 = std::min(row2, rows - 1);
    if (row1 >= rows - 1)
        row1 = 0;
    span.col1 = std::max(col1, 0);
    span.col2 = std::max(col2, 0);
    span.row1 = std::max(row1, 0);
    span.row2 = std::max(row2, 0);
    return span;
}

void MapModule::GetClustersInBox(int _layer, MapList<int> &result, MapPoint c1, MapPoint c2)
{
    result.clear();
    const MapPoint grid = GetClusterGrid(_layer);
    if (grid.x <= 0 || grid.y <= 0)
        return;
    const MapClusterSpan span = MapClustersInBox(*GetArea(), grid, GetClusterSize(_layer), c1, c2);
    for (int r = span.row1; r <= span.row2; ++r)
        for (int c = span.col1; c <= span.col2; ++c)
            result.push_back(r * grid.x + c);
}

int32_t MapModule::FindHintObject(int x, int y, int w, int h, int z)
{
    return FindHintObject(MapFrame{}, MapPoint64{x, y}, w, h, z);
}

int32_t MapModule::FindHintObject(const MapFrame &frame, MapPoint64 at, int w, int h, int z)
{
    int32_t result = -1;
    MapPoint best(1000000, 1000000);
    MapPoint bestPoint(1000000, 1000000);
    const MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return -1;
    // The box in map units: around the unit that holds `at`, five times the
    // tolerance as far as whole units reach. In a frame finer than the units
    // two more: the unit a part of one covers beyond them, and one past it,
    // as the clusters under a box leave out a row that its upper edge only
    // touches (at a close scale the box is a few units, and an object on
    // that edge may lie within the tolerance).
    const int s = frame.shift;
    const MapPoint unit = MapClamp32(MapPoint64{frame.origin.x + (at.x >> s), frame.origin.y + (at.y >> s)});
    const int64_t more = s > 0 ? 2 : 0;
    const MapBox box = MapBoxAround(unit, ((5 * int64_t(w)) >> s) + more, ((5 * int64_t(h)) >> s) + more);
    const MapPoint c1 = box.lo, c2 = box.hi;
    MapList<int> clusters;
    for (int layer : control->hintLayers) {
        if (layer >= LayerNum() || !IsLayerVisible(layer, z))
            continue;
        GetClustersInBox(layer, clusters, c1, c2);
        for (int cluster : clusters) {
            const int n = GetObjectNum(layer, cluster);
            for (int i = 0; i < n; ++i) {
                const MapRecordPtr rec = GetObject(layer, cluster, i);
                const auto *obj = rec.as<MapObjectStruct>();
                const MapPoint d = MapObjectDistanceIn(obj, frame, at);
                const int32_t text = MapReadInt32(obj, MapObjectLayout::Text);
                if (MapObjectTypeOf(obj) == MAP_OBJECT_POINT) {
                    if (d.x >= 0 && d.x < bestPoint.x && d.y < bestPoint.y) {
                        bestPoint = d;
                        if (!(2 * best.x < d.x && d.x >= w) && GetText(text).Length() != 0) {
                            best = d;
                            result = GetObjectAddress(layer, cluster, i);
                        }
                    }
                } else if (d.x >= 0 && d.x < best.x && d.y < best.y && GetText(text).Length() != 0) {
                    best = d;
                    result = GetObjectAddress(layer, cluster, i);
                }
            }
        }
    }
    if (best.x < w && best.y < h)
        return result;
    return -1;
}
