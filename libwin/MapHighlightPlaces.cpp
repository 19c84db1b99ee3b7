// The places of a highlighted map text: its objects' boxes merged where they
// lie within 200 map units of each other, each place named by the city and
// region around its middle, sorted by city, for the list of a text search.
#include "libwin/MapInterfaceWindowsNT.h"

#include "records/GeoCoord.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Box
{
    MapPoint max;
    MapPoint min;
};

bool WidenedBoxesMeet(const Box &a, const Box &b)
{
    const int64_t l = std::max<int64_t>(int64_t(a.min.x) - 100, int64_t(b.min.x) - 100);
    const int64_t r = std::min<int64_t>(int64_t(a.max.x) + 100, int64_t(b.max.x) + 100);
    const int64_t t = std::max<int64_t>(int64_t(a.min.y) - 100, int64_t(b.min.y) - 100);
    const int64_t u = std::min<int64_t>(int64_t(a.max.y) + 100, int64_t(b.max.y) + 100);
    return l < r && t < u;
}

} // namespace

void MapInterfaceWindowsNT::GetHighlightPlaces(MapList<MapText> &texts, MapList<MapPoint> &points,
                                               MapList<Place> &places)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return;
    std::vector<Box> boxes;
    for (int id : screen_info.highlighted) {
        const MapRecordPtr rec = module->GetObjectAt(id);
        if (!rec)
            continue;
        boxes.push_back({MapObjectMaxPoint(rec.as<MapObjectStruct>()), MapObjectMinPoint(rec.as<MapObjectStruct>())});
    }
    // Merge until a full pass over all pairs merges nothing; each merge
    // removes one box, so this ends.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t a = 0; a < boxes.size() && !merged; ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                if (!WidenedBoxesMeet(boxes[a], boxes[b]))
                    continue;
                if (boxes[b].min.x < boxes[a].min.x && boxes[b].min.y < boxes[a].min.y)
                    boxes[a].min = boxes[b].min;
                if (boxes[b].max.x > boxes[a].max.x && boxes[b].max.y > boxes[a].max.y)
                    boxes[a].max = boxes[b].max;
                boxes.erase(boxes.begin() + std::ptrdiff_t(b));
                merged = true;
                break;
            }
    }
    std::vector<Place> found;
    for (const Box &box : boxes) {
        const MapPoint centre(int((int64_t(box.min.x) + box.max.x) / 2), int((int64_t(box.min.y) + box.max.y) / 2));
        found.push_back({module->GetPointCity(centre), module->GetPointRegion(centre), centre});
    }
    std::stable_sort(found.begin(), found.end(), [](const Place &a, const Place &b) {
        return std::strcmp(a.city.c_str(), b.city.c_str()) < 0; // bytes as unsigned
    });
    for (Place &place : found) {
        place.point = MapToGps(place.point);
        // "City:latitude; longitude", or the coordinates alone outside a city.
        const MapText coordinates = GeoCoord::FormatPoint(place.point);
        const MapText description = place.city.Length() == 0 ? coordinates : place.city + ":" + coordinates;
        texts.push_back(description);
        points.push_back(place.point);
        places.push_back(place);
    }
}
