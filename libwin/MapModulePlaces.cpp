// Reverse geocoding: the city, street and region of a map point, answered
// from the objects of the layers the map's layer style file names in its
// CITY, STREET and REGION lists. Written once over the module's virtual
// operations, so a file module and the combined module answer alike. Only
// the clusters under a small box around the point are read.
#include "libwin/MapModule.h"

#include "records/GeoCoord.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The walk the three answers share: every object of the listed layers in the
// clusters under the box of half-size `half` around p, layer by layer in the
// list's order. visit(k, obj) gets the layer's position in the list (layers
// out of range keep their position but give nothing) and returns true to
// end the walk; the walk returns whether it was ended.
template <class Layers, class Visit>
bool WalkObjectsNear(MapModule &module, const Layers &layers, MapPoint p, int half, Visit visit)
{
    const MapPoint c1(p.x - half, p.y - half), c2(p.x + half, p.y + half);
    MapList<int> clusters;
    size_t k = 0;
    for (auto it = layers.begin(); it != layers.end(); ++it, ++k) {
        const int layer = *it;
        if (layer < 0 || layer >= module.LayerNum())
            continue;
        module.GetClustersInBox(layer, clusters, c1, c2);
        for (int cluster : clusters) {
            const int count = module.GetObjectNum(layer, cluster);
            for (int i = 0; i < count; ++i) {
                const MapRecordPtr rec = module.GetObject(layer, cluster, i);
                if (visit(k, rec.as<MapObjectStruct>()))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

MapText MapModule::GetPointCity(MapPoint p)
{
    MapText answer;
    MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return answer;
    const MapPoint g = MapAreaToGps(*GetArea(), p);
    const size_t n = size_t(control->cityLayers.size());
    std::vector<int> dist(n, 1000000);
    std::vector<MapPoint> nearest(n, MapPoint(1000000, 1000000));
    std::vector<MapText> name(n);
    WalkObjectsNear(*this, control->cityLayers, p, 4000, [&](size_t k, const MapObjectStruct *obj) {
        const MapPoint d = MapObjectDistance(obj, p.x, p.y);
        if (!(d.x < nearest[k].x && d.y < nearest[k].y))
            return false;
        MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
        if (text.Length() == 0)
            return false;
        nearest[k] = d;
        name[k] = text;
        if (MapObjectTypeOf(obj) == MAP_OBJECT_POINT)
            dist[k] = GeoCoord::Distance(g, MapAreaToGps(*GetArea(), MapReadPoint(obj, 12)));
        return false;
    });
    if (n < 2)
        return answer;
    static const int thresholds[] = {30000, 20000, 10000, 8000, 5000, 1800, 1800};
    for (size_t k = 0; k < n; ++k) {
        const int threshold = k < 7 ? thresholds[k] : 0;
        if (dist[k] < threshold) {
            if (answer.Length() != 0)
                answer += ",";
            answer += name[k];
        }
    }
    if (answer.Length() == 0) {
        int best = -1;
        for (size_t k = 0; k < n; ++k)
            if (dist[k] < 1000000 && (best < 0 || dist[k] < dist[size_t(best)]))
                best = int(k);
        if (best >= 0)
            answer = name[size_t(best)];
    }
    return answer;
}

MapText MapModule::GetPointStreet(MapPoint p)
{
    MapText answer;
    MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return answer;
    std::set<std::string> seen;
    int found = 0;
    MapText nearestName;
    int nearestDistance = 1000000;
    const bool third = WalkObjectsNear(*this, control->streetLayers, p, 50, [&](size_t, const MapObjectStruct *obj) {
        const MapPoint d = MapObjectDistance(obj, p.x, p.y);
        const bool close = d.x < 10;
        const bool nearer = answer.Length() == 0 && d.x < nearestDistance;
        if (!close && !nearer)
            return false;
        const MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
        if (text.Length() == 0)
            return false;
        if (close && seen.insert(std::string(text.c_str())).second) {
            if (answer.Length() != 0)
                answer += ",";
            answer += text;
            if (++found == 3)
                return true;
        }
        if (answer.Length() == 0 && d.x < nearestDistance) {
            nearestName = text;
            nearestDistance = d.x;
        }
        return false;
    });
    if (third)
        return answer;
    if (answer.Length() == 0 && nearestDistance < 100)
        answer = MapText("~") + nearestName;
    return answer;
}

MapText MapModule::GetPointRegion(MapPoint p)
{
    MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return MapText();
    std::set<std::string> seen;
    MapText region;
    WalkObjectsNear(*this, control->regionLayers, p, 50, [&](size_t, const MapObjectStruct *obj) {
        if (MapObjectTypeOf(obj) != MAP_OBJECT_AREA)
            return false;
        const MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
        if (!seen.insert(std::string(text.c_str())).second)
            return false;
        MapPolygon polygon;
        const int points = MapObjectPointCount(obj);
        for (int k = 0; k < points; ++k)
            polygon.AddPoint(MapObjectPoint(obj, k));
        if (polygon.Test(p.x, p.y) == 'o')
            return false;
        region = text;
        return true;
    });
    return region;
}
