/*
 * Gives MapModule's default answers and the conversions by the area record. MapTruncToInt32 bounds
 * every conversion from long double, and both GPS conversions apply the area record's linear
 * transform through it. Cluster size and origin derive from the area extent and GetClusterGrid.
 * PlaceIndex builds the place index on first use through an atomic pointer shared by threads, and
 * the destructor frees it.
 */
#include "libwin/MapModule.h"

#include "libwin/MapPlaceIndex.h"

#include <climits>
#include <memory>

int32_t MapTruncToInt32(long double v)
{
    // The test !(v < 2147483647) is true for large values and for NaN, and v != v singles out NaN;
    // for example, 3e9 gives INT32_MAX.
    if (!(v < 2147483647.0L))
        return v != v ? 0 : INT32_MAX;
    if (v <= -2147483648.0L)
        return INT32_MIN;
    return int32_t(v);   // the conversion itself drops the fraction
}

MapPoint MapAreaToGps(const MapAreaStruct &area, MapPoint p)
{
    // For example, scale_x 100, x 1000 and offset_x 5 give 100 * 1000 * 0.00001 + 5 = 6.
    const long double lon = (long double)area.scale_x * p.x * 0.00001L + area.offset_x;
    const long double lat = (long double)area.scale_y * p.y * 0.00001L + area.offset_y;
    return MapPoint(MapTruncToInt32(lon), MapTruncToInt32(lat));
}

MapPoint MapAreaFromGps(const MapAreaStruct &area, MapPoint g)
{
    auto axis = [](int32_t v, int32_t offset, int32_t scale) -> int32_t {
        if (scale == 0)
            return 0;
        // This inverts the transform: (6 - 5) * 100000 / 100 = 1000.
        return MapTruncToInt32(((long double)v - offset) * 100000.0L / scale);
    };
    return MapPoint(axis(g.x, area.offset_x, area.scale_x), axis(g.y, area.offset_y, area.scale_y));
}

MapModule::~MapModule()
{
    // The acquire load pairs with the acq_rel exchange, so the index is seen fully built before it
    // is deleted.
    delete m_placeIndex.load(std::memory_order_acquire);
}

bool MapModule::IsLayerFixed(int)
{
    return false;
}

MapPlaceIndex *MapModule::PlaceIndex()
{
    if (MapPlaceIndex *index = m_placeIndex.load(std::memory_order_acquire))
        return index;
    // Threads arriving together may each build an index; the exchange installs only the first one.
    auto made = std::make_unique<MapPlaceIndex>(LayerNum());
    MapPlaceIndex *expected = nullptr;
    // A losing thread's unique_ptr frees its own index, and expected now holds the installed one.
    if (m_placeIndex.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return made.release();
    return expected;
}

int MapModule::GetLayerTextNum(int)
{
    return 0;
}

MapTextStyle MapModule::GetLayerTextStyle(int)
{
    return MapTextStyle();
}

MapPenStyle MapModule::GetLayerPen(int)
{
    return MapPenStyle();
}

MapBrushStyle MapModule::GetLayerBrush(int)
{
    return MapBrushStyle();
}

int MapModule::GetLayerAddWidth(int, int)
{
    return 0;
}

MapXMLLayer MapModule::GetLayerStyle(int)
{
    return MapXMLLayer();
}

int MapModule::GetClusterX(int _layer)
{
    return GetClusterGrid(_layer).x;
}

int MapModule::GetClusterY(int _layer)
{
    return GetClusterGrid(_layer).y;
}

// A grid of no columns or rows (a damaged descriptor) has clusters of size 0
// instead of a division by zero. A single cluster across a map wider than
// 2^31 units is held at the widest size 32 bits give, not wrapped round.
MapPoint MapModule::GetClusterSize(int _layer)
{
    const MapAreaStruct *a = GetArea();
    const MapPoint grid = GetClusterGrid(_layer);
    // The difference is taken in 64 bits so an extent near 2^32 units does not overflow; for
    // example, an extent from 0 to 1000 with 4 columns gives 250.
    const int64_t w = grid.x > 0 ? (int64_t(a->max_x) - a->min_x) / grid.x : 0;
    const int64_t h = grid.y > 0 ? (int64_t(a->max_y) - a->min_y) / grid.y : 0;
    return MapPoint(MapClamp32(w), MapClamp32(h));
}

MapPoint MapModule::GetClusterOrigin(int _layer, int column, int row)
{
    const MapAreaStruct *a = GetArea();
    const MapPoint s = GetClusterSize(_layer);
    // Counts from the min corner, with the product taken in 64 bits; for example, column 2 of size
    // 250 from min_x 0 gives 500.
    return MapPoint(int32_t(a->min_x + int64_t(column) * s.x), int32_t(a->min_y + int64_t(row) * s.y));
}

int MapModule::AddPaletteStyle(const MapPenStyle &, const MapBrushStyle &)
{
    MapAssert("false", "MapModule", __LINE__);
}

void MapModule::FindObjectsNear(int, int, int, int)
{
    MapAssert("false", "MapModule", __LINE__);
}

int32_t MapModule::GetNextFound()
{
    MapAssert("false", "MapModule", __LINE__);
}

MapText MapModule::GetFileName()
{
    return MapText();
}

int32_t MapModule::GetFileSize()
{
    return 0;
}

int MapModule::GetFontCharSet()
{
    const MapXMLLayerControl *control = GetLayerControl();
    // Without a loaded layer control, the character set is 1.
    return (control && control->loaded) ? control->fontCharSet : 1;
}

int MapModule::GetPushpinScale()
{
    return 0;
}
