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

MapText MapModule::GetPointCity(MapPoint p)
{
    MapText answer;
    MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return answer;
    const MapPoint g = MapAreaToGps(*GetArea(), p);
    const MapPoint c1(p.x - 4000, p.y - 4000), c2(p.x + 4000, p.y + 4000);
    const std::vector<int> layers(control->cityLayers.begin(), control->cityLayers.end());
    const size_t n = layers.size();
    std::vector<int> dist(n, 1000000);
    std::vector<MapPoint> nearest(n, MapPoint(1000000, 1000000));
    std::vector<MapText> name(n);
    MapList<int> clusters;
    for (size_t k = 0; k < n; ++k) {
        const int layer = layers[k];
        if (layer < 0 || layer >= LayerNum())
            continue;
        GetClustersInBox(layer, clusters, c1, c2);
        for (int cluster : clusters) {
            const int count = GetObjectNum(layer, cluster);
            for (int i = 0; i < count; ++i) {
                const MapRecordPtr rec = GetObject(layer, cluster, i);
                const auto *obj = rec.as<MapObjectStruct>();
                const MapPoint d = MapObjectDistance(obj, p.x, p.y);
                if (!(d.x < nearest[k].x && d.y < nearest[k].y))
                    continue;
                MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
                if (text.Length() == 0)
                    continue;
                nearest[k] = d;
                name[k] = text;
                if (MapObjectTypeOf(obj) == MAP_OBJECT_POINT)
                    dist[k] = GeoCoord::Distance(g, MapAreaToGps(*GetArea(), MapReadPoint(obj, 12)));
            }
        }
    }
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
    const MapPoint c1(p.x - 50, p.y - 50), c2(p.x + 50, p.y + 50);
    MapList<int> clusters;
    for (int layer : control->streetLayers) {
        if (layer < 0 || layer >= LayerNum())
            continue;
        GetClustersInBox(layer, clusters, c1, c2);
        for (int cluster : clusters) {
            const int count = GetObjectNum(layer, cluster);
            for (int i = 0; i < count; ++i) {
                const MapRecordPtr rec = GetObject(layer, cluster, i);
                const auto *obj = rec.as<MapObjectStruct>();
                const MapPoint d = MapObjectDistance(obj, p.x, p.y);
                const bool close = d.x < 10;
                const bool nearer = answer.Length() == 0 && d.x < nearestDistance;
                if (!close && !nearer)
                    continue;
                const MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
                if (text.Length() == 0)
                    continue;
                if (close && seen.insert(std::string(text.c_str())).second) {
                    if (answer.Length() != 0)
                        answer += ",";
                    answer += text;
                    if (++found == 3)
                        return answer;
                }
                if (answer.Length() == 0 && d.x < nearestDistance) {
                    nearestName = text;
                    nearestDistance = d.x;
                }
            }
        }
    }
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
    const MapPoint c1(p.x - 50, p.y - 50), c2(p.x + 50, p.y + 50);
    MapList<int> clusters;
    for (int layer : control->regionLayers) {
        if (layer < 0 || layer >= LayerNum())
            continue;
        GetClustersInBox(layer, clusters, c1, c2);
        for (int cluster : clusters) {
            const int count = GetObjectNum(layer, cluster);
            for (int i = 0; i < count; ++i) {
                const MapRecordPtr rec = GetObject(layer, cluster, i);
                const auto *obj = rec.as<MapObjectStruct>();
                if (MapObjectTypeOf(obj) != MAP_OBJECT_AREA)
                    continue;
                const MapText text = GetText(MapReadInt32(obj, MapObjectLayout::Text));
                if (!seen.insert(std::string(text.c_str())).second)
                    continue;
                MapPolygon polygon;
                const int points = MapObjectPointCount(obj);
                for (int k = 0; k < points; ++k)
                    polygon.AddPoint(MapObjectPoint(obj, k));
                if (polygon.Test(p.x, p.y) != 'o')
                    return text;
            }
        }
    }
    return MapText();
}
