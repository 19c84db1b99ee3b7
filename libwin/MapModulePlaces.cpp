// Reverse geocoding: the city, street and region of a map point, answered
// from the objects of the layers the map's layer style file names in its
// CITY, STREET and REGION lists. Written once over the module's virtual
// operations, so a file module and the combined module answer alike. Only
// the clusters under a small box around the point are read, from copies made
// once (MapPlaceIndex.h) for the layers of the map file.
#include "libwin/MapModule.h"

#include "libwin/MapPlaceIndex.h"

#include "records/GeoCoord.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

// One object met by the walk: its record and, when the walk read it from
// the place index, its copy (with its text already read).
struct PlaceObject
{
    const MapObjectStruct *obj;
    const MapPlaceIndex::Object *copied; // null: read through the module

    // The object's distance from p (as MapObjectDistance) when it is below
    // limit, else any value at or above limit. A copied polyline skips the
    // segments whose box already lies limit or more away.
    MapPoint DistanceBelow(MapPoint p, int64_t limit) const
    {
        if (!copied || !copied->boxed)
            return MapObjectDistance(obj, p.x, p.y);
        if (LeastSquare(p) >= double(limit) * double(limit))
            return MapPoint(int32_t(std::min<int64_t>(limit, INT32_MAX)), int32_t(std::min<int64_t>(limit, INT32_MAX)));
        const int n = std::max(MapObjectPointCount(obj), 2);
        double best = double(limit);
        MapPoint a = MapObjectPoint(obj, 0);
        for (int i = 1; i < n; ++i) {
            const MapPoint b = MapObjectPoint(obj, i);
            const int64_t gx = std::max<int64_t>({0, int64_t(std::min(a.x, b.x)) - p.x, int64_t(p.x) - std::max(a.x, b.x)});
            const int64_t gy = std::max<int64_t>({0, int64_t(std::min(a.y, b.y)) - p.y, int64_t(p.y) - std::max(a.y, b.y)});
            // The segment's distance is at least its box's (as truncated).
            if (double(gx) * double(gx) + double(gy) * double(gy) < best * best)
                best = std::min(best, MapPointSegmentDistance(p, a, b));
            a = b;
        }
        const int32_t v = int32_t(std::min(best, 2147483647.0));
        return MapPoint(v, v);
    }

    // A lower bound of the square of the object's distance from p: the
    // square of its box's (0 when none is known).
    double LeastSquare(MapPoint p) const
    {
        if (!copied || !copied->boxed)
            return 0;
        const int64_t gx = std::max<int64_t>({0, int64_t(copied->lo.x) - p.x, int64_t(p.x) - copied->hi.x});
        const int64_t gy = std::max<int64_t>({0, int64_t(copied->lo.y) - p.y, int64_t(p.y) - copied->hi.y});
        return double(gx) * double(gx) + double(gy) * double(gy);
    }

    // The object's text; refused with the check that refused it at the copy
    // (as the module refuses it).
    MapText Text(MapModule &module) const
    {
        if (!copied)
            return module.GetText(MapReadInt32(obj, MapObjectLayout::Text));
        if (copied->textFailure)
            throw MapException(*copied->textFailure);
        return copied->text;
    }
};

// The objects of one cluster read through the module (run-time layers, or a
// cluster the index has no slot for).
template <class Visit>
bool WalkCluster(MapModule &module, int layer, int cluster, size_t k, Visit &visit)
{
    const int count = module.GetObjectNum(layer, cluster);
    for (int i = 0; i < count; ++i) {
        const MapRecordPtr rec = module.GetObject(layer, cluster, i);
        if (visit(k, PlaceObject{rec.as<MapObjectStruct>(), nullptr}))
            return true;
    }
    return false;
}

// What a walk's cluster hook did with a copied cluster.
enum class ClusterDone
{
    No,       // visit its objects one by one
    Yes,      // handled as a whole, go on
};

// The walk the three answers share: every object of the listed layers in the
// clusters under the box of half-size `half` around p, layer by layer in the
// list's order, cluster by cluster (row 0 at max y first) and in each cluster
// in file order. visit(k, object) gets the layer's position in the list
// (layers out of range keep their position but give nothing) and returns
// true to end the walk; the walk returns whether it was ended. The layers of
// the map file are read from the index's copies, without the block cache;
// wholeCluster(k, copy) may answer for a copied cluster at once instead.
// Where the copy holds a failure the walk throws it, at the same step at
// which walking the module directly throws it.
template <class Layers, class Visit, class WholeCluster>
bool WalkObjectsNear(MapModule &module, MapPlaceIndex &index, const Layers &layers, MapPoint p, int half,
                     Visit visit, WholeCluster wholeCluster)
{
    const MapBox box = MapBoxAround(p, half, half);
    const MapPoint c1 = box.lo, c2 = box.hi;
    size_t k = 0;
    for (auto it = layers.begin(); it != layers.end(); ++it, ++k) {
        const int layer = *it;
        if (layer < 0 || layer >= module.LayerNum())
            continue;
        const MapPlaceIndex::Layer *copied = module.IsLayerFixed(layer) ? index.LayerOf(module, layer) : nullptr;
        if (copied && copied->failure)
            throw MapException(*copied->failure);
        if (copied && copied->filledColumns.empty())
            copied = nullptr; // a grid that does not match its cluster count
        if (!copied) {
            MapList<int> clusters;
            module.GetClustersInBox(layer, clusters, c1, c2);
            for (int cluster : clusters)
                if (WalkCluster(module, layer, cluster, k, visit))
                    return true;
            continue;
        }
        if (copied->grid.x <= 0 || copied->grid.y <= 0)
            continue;
        const MapClusterSpan span = MapClustersInBox(*module.GetArea(), copied->grid, copied->size, c1, c2);
        for (int r = span.row1; r <= span.row2; ++r) {
            // Only the clusters that hold objects, in column order.
            const std::vector<int> &filled = copied->filledColumns[size_t(r)];
            for (auto col = std::lower_bound(filled.begin(), filled.end(), span.col1);
                 col != filled.end() && *col <= span.col2; ++col) {
                const int cluster = r * copied->grid.x + *col;
                const MapPlaceIndex::Cluster *objects = index.ClusterOf(module, layer, *copied, cluster);
                if (!objects) {
                    if (WalkCluster(module, layer, cluster, k, visit))
                        return true;
                    continue;
                }
                if (wholeCluster(k, *objects) == ClusterDone::Yes)
                    continue;
                for (const MapPlaceIndex::Object &o : objects->objects)
                    if (visit(k, PlaceObject{reinterpret_cast<const MapObjectStruct *>(o.record), &o}))
                        return true;
                if (objects->failure)
                    throw MapException(*objects->failure);
            }
        }
    }
    return false;
}

constexpr auto NoWholeCluster = [](size_t, const MapPlaceIndex::Cluster &) { return ClusterDone::No; };

} // namespace

MapText MapModule::GetPointCity(MapPoint p)
{
    MapText answer;
    MapXMLLayerControl *control = GetLayerControl();
    if (!control || !control->loaded)
        return answer;
    const size_t n = size_t(control->cityLayers.size());
    std::vector<int> dist(n, 1000000);
    // The point object whose distance from p is the layer's distance: the
    // last point that became the layer's nearest. A nearer line or area
    // after it takes the name, not the distance. Measured once the walk is
    // over, from the copy (its radians worked out at the copy) or from the
    // record's point.
    struct DistanceFrom
    {
        const MapPlaceIndex::Object *copy = nullptr;
        MapPoint point{0, 0};
        bool set = false;
    };
    std::vector<DistanceFrom> distFrom(n);
    std::vector<MapPoint> nearest(n, MapPoint(1000000, 1000000));
    std::vector<MapText> name(n);
    // The layer's nearest when a copied cluster chose it as a whole; its
    // name is taken once the walk is over.
    std::vector<const MapPlaceIndex::Object *> chosen(n, nullptr);
    // An object with a text that is nearer than the layer's nearest so far
    // (in both parts of its distance) becomes the layer's nearest.
    auto visit = [&](size_t k, const PlaceObject &o) {
        const MapObjectStruct *obj = o.obj;
        const MapPoint d = MapObjectDistance(obj, p.x, p.y);
        if (!(d.x < nearest[k].x && d.y < nearest[k].y))
            return false;
        MapText text = o.Text(*this);
        if (text.Length() == 0)
            return false;
        nearest[k] = d;
        name[k] = text;
        chosen[k] = nullptr;
        if (MapObjectTypeOf(obj) == MAP_OBJECT_POINT)
            distFrom[k] = DistanceFrom{o.copied, MapReadPoint(obj, 12), true};
        return false;
    };
    // A copied cluster of named points gives the same in one tight pass: a
    // point's distance has both parts equal (the truncated Euclidean
    // distance), so the rule above picks the first point of the least
    // distance below the nearest so far. Points whose squared distance
    // already reaches the bound are passed over without the square root.
    auto wholeCluster = [&](size_t k, const MapPlaceIndex::Cluster &c) {
        if (!c.readPointsOnly)
            return ClusterDone::No;
        int32_t bound = std::min(nearest[k].x, nearest[k].y);
        const MapPlaceIndex::Object *best = nullptr;
        const double px = double(p.x), py = double(p.y);
        for (const MapPlaceIndex::Object &o : c.objects) {
            if (o.text.c_str()[0] == '\0' || bound <= 0)
                continue;
            const double dx = px - o.point.x, dy = py - o.point.y;
            if (dx * dx + dy * dy >= double(bound) * double(bound))
                continue;
            const int32_t v = int32_t(std::min(MapPointSegmentDistance(p, o.point, o.point), 2147483647.0));
            if (v < bound) {
                bound = v;
                best = &o;
            }
        }
        if (best) {
            nearest[k] = MapPoint(bound, bound);
            chosen[k] = best;
            distFrom[k] = DistanceFrom{best, best->point, true};
        }
        return ClusterDone::Yes;
    };
    WalkObjectsNear(*this, *PlaceIndex(), control->cityLayers, p, 4000, visit, wholeCluster);
    // The great-circle distances last: the sine and cosine of p's latitude
    // once for every layer.
    const GeoCoord::Radians g(MapAreaToGps(*GetArea(), p));
    for (size_t k = 0; k < n; ++k) {
        if (chosen[k])
            name[k] = chosen[k]->text;
        const DistanceFrom &from = distFrom[k];
        if (from.copy)
            dist[k] = GeoCoord::Distance(g, from.copy->gps);
        else if (from.set)
            dist[k] = GeoCoord::Distance(g, GeoCoord::Radians(MapAreaToGps(*GetArea(), from.point)));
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
    const bool third = WalkObjectsNear(*this, *PlaceIndex(), control->streetLayers, p, 50, [&](size_t, const PlaceObject &o) {
        // Only a distance below the limit is close or nearer.
        const bool answered = answer.c_str()[0] != '\0';
        const int64_t limit = answered ? 10 : std::max(10, nearestDistance);
        const MapPoint d = o.DistanceBelow(p, limit);
        const bool close = d.x < 10;
        const bool nearer = !answered && d.x < nearestDistance;
        if (!close && !nearer)
            return false;
        const MapText text = o.Text(*this);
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
    }, NoWholeCluster);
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
    WalkObjectsNear(*this, *PlaceIndex(), control->regionLayers, p, 50, [&](size_t, const PlaceObject &o) {
        const MapObjectStruct *obj = o.obj;
        if (MapObjectTypeOf(obj) != MAP_OBJECT_AREA)
            return false;
        const MapText text = o.Text(*this);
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
    }, NoWholeCluster);
    return region;
}
