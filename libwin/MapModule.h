#pragma once
// MapModule: the map library's abstract data source. Everything the view, the
// label placement, the finds and the map manager know about a map (its area,
// layers, clusters, objects, palette, texts and layer styles) they ask
// through these virtual operations. MapDynamicModule answers them from one map
// file and its optional layer style file.
//
// Indices: Ly is a layer (0 <= Ly < LayerNum()), Cl a cluster of the layer
// (0 <= Cl < cluster_x * cluster_y), i an object of the cluster
// (0 <= i < GetObjectNum(Ly, Cl)), z a zoom level (0..149). An index out of
// range is a caller's contract violation (MapAssert).
//
// Geometry: map units, x to the east; a north-up map has y growing southward
// (the engine never flips y between map units and pixels). Clusters divide the
// area record's extent into a grid per layer; the cluster index is
// row * cluster_x + column with row 0 at max y; GetClusterOrigin counts its
// row from min y instead.
//
// Object records come back as MapRecordPtr (see MapData.h): the record stays
// readable while the caller holds it, whatever other threads read meanwhile.
// Reading a damaged map file throws MapException (from GetObject, GetObjectAt,
// GetText, the searches and the other reads); callers that walk a map (the
// drawing thread, the finds) catch it and stop.

#include "libwin/MapData.h"
#include "libwin/MapDefs.h"
#include "libwin/MapObject.h"
#include "libwin/MapXMLLayerControl.h"

#include <atomic>
#include <cstdint>
#include <vector>

class MapPlaceIndex;

// Area record of a map file (36 bytes): the extent in map units and the
// transform to geographic micro-degrees:
//   longitude = trunc(scale_x * x * 0.00001 + offset_x)
//   latitude  = trunc(scale_y * y * 0.00001 + offset_y)
// A map point lies on the map when min_x < x < max_x and min_y < y < max_y.
struct MapAreaStruct
{
    int32_t size = 36;
    int32_t min_x = 0;
    int32_t max_x = 0;
    int32_t min_y = 0;
    int32_t max_y = 0;
    int32_t scale_x = 0;
    int32_t scale_y = 0;
    int32_t offset_x = 0;
    int32_t offset_y = 0;
};

// Descriptor of a map file, the record at address 128.
struct MapDynamicModuleDesc
{
    int32_t size = 36;
    int32_t area_addr = 0;
    int32_t layercfg_addr = 0;  // layer zoom table; 0 or -1: none
    int32_t unused12 = 0;
    int32_t layer_addr = 0;
    int32_t palette_addr = 0;
    int32_t unused24 = 0;
    int32_t unused28 = 0;
    int32_t text_addr = 0;      // text index
};

// v truncated towards zero; a value beyond 32 bits (from a damaged area
// record) is held at the nearest 32-bit value instead of an undefined
// conversion, NaN gives 0.
int32_t MapTruncToInt32(long double v);

// Map units to micro-degrees and back by the area record, computed in
// extended floating point and truncated towards zero. A scale of 0 (a damaged
// area record) gives 0 instead of dividing by it.
MapPoint MapAreaToGps(const MapAreaStruct &area, MapPoint p);
MapPoint MapAreaFromGps(const MapAreaStruct &area, MapPoint g);

class MapModule
{
public:
    struct FindItem
    {
        int32_t address;
        int32_t dx;
        int32_t dy;
    };

    virtual MapXMLLayerControl *GetLayerControl() = 0;
    virtual ~MapModule();
    virtual const MapAreaStruct *GetArea() = 0;
    virtual bool IsLayerVisible(int _layer, int zoom) = 0;
    virtual bool IsLayerTextVisible(int _layer, int zoom) = 0;
    virtual int32_t GetLayerTextColor(int _layer) = 0;
    virtual int32_t GetLayerTextBkColor(int _layer) = 0;
    virtual int LayerNum() = 0;
    virtual int GetClusterNum(int _layer) = 0;
    virtual int GetLayerKind(int _layer) = 0;          // 1 = child-map links
    virtual int GetLayerFont(int _layer) = 0;          // font index 0..8
    virtual int GetLayerTextNum(int _layer);
    virtual MapTextStyle GetLayerTextStyle(int _layer);
    virtual MapPenStyle GetLayerPen(int _layer);
    virtual MapBrushStyle GetLayerBrush(int _layer);
    virtual int GetLayerAddWidth(int _layer, int zoom);
    virtual MapText GetLayerName(int _layer) = 0;
    virtual MapXMLLayer GetLayerStyle(int _layer);
    virtual int GetObjectNum(int _layer, int _cluster) = 0;
    virtual MapPoint GetClusterGrid(int _layer) = 0;   // (cluster_x, cluster_y)
    virtual int GetClusterX(int _layer);
    virtual int GetClusterY(int _layer);
    virtual MapPoint GetClusterSize(int _layer);
    virtual MapPoint GetClusterOrigin(int _layer, int column, int row);
    virtual MapRecordPtr GetObject(int _layer, int _cluster, int _object) = 0;
    virtual int32_t GetObjectAddress(int _layer, int _cluster, int _object) = 0;
    virtual MapRecordPtr GetObjectAt(int32_t address) = 0;
    // Inserts the cluster's object addresses, in file order, at the front.
    virtual void GetClusterObjects(int _layer, int _cluster, std::vector<int32_t> &objects) = 0;
    virtual MapPenStyle GetPalettePen(int index) = 0;
    virtual MapBrushStyle GetPaletteBrush(int index) = 0;
    virtual int GetPaletteCount() = 0;
    virtual int AddPaletteStyle(const MapPenStyle &pen, const MapBrushStyle &brush);
    virtual MapText GetText(int32_t address) = 0;
    // Text address of the first index text equal to text (letter case
    // ignored), or -1.
    virtual int32_t FindText(const MapText &text) = 0;
    // Objects carrying a text, optionally only those of one layer (-1: any):
    // the first, then the next on each call; -1 after the last.
    virtual int32_t FindFirstObject(int32_t textAddress, int layer) = 0;
    virtual int32_t FindNextObject() = 0;
    // Every index text containing part (letter case ignored), in index order.
    virtual void FindTexts(MapList<MapText> &result, const MapText &part) = 0;
    // Keep their places in the interface; no module offers them.
    virtual void FindObjectsNear(int x, int y, int w, int h);
    virtual int32_t GetNextFound();
    // The object with a text nearest to (x, y) among the hint layers shown at
    // zoom z, within w and h map units; -1 when none (see MapModuleFinds.cpp).
    // The same measured in a frame from its point `at`, w and h in its units.
    virtual int32_t FindHintObject(int x, int y, int w, int h, int z);
    int32_t FindHintObject(const MapFrame &frame, MapPoint64 at, int w, int h, int z);
    virtual const char *GetDescription() = 0;
    virtual MapText GetFileName();
    virtual int32_t GetFileSize();
    virtual int GetFontCharSet();
    virtual int GetPushpinScale();
    // Indices of the layer's clusters touched by the box from the lower
    // corner c1 to the upper corner c2, row 0 (at max y) first.
    virtual void GetClustersInBox(int _layer, MapList<int> &result, MapPoint c1, MapPoint c2);
    // Whether the layer's objects stay as they are while the module lives
    // (the layers of a map file); the place answers keep copies of those.
    virtual bool IsLayerFixed(int _layer);

    // Place names of a map point (map units), from the layers the style file
    // names in its CITY, STREET and REGION lists; empty without a style file
    // (see MapModulePlaces.cpp). City: the names within their layer's reach
    // joined by ",", else the nearest one. Street: up to three names near
    // the point joined by ",", else "~" and the nearest within 100 units.
    // Region: the first region area that holds the point.
    MapText GetPointCity(MapPoint p);
    MapText GetPointStreet(MapPoint p);
    MapText GetPointRegion(MapPoint p);

    // Calls visit(rec) for each child-map link of the map, in layer order:
    // the objects of that type in cluster 0 of the link layers (kind 1).
    template <class Visit>
    void ForEachChildMapLink(Visit visit);

protected:
    MapList<FindItem> found;

private:
    // Made by the first place answer (see MapPlaceIndex.h).
    MapPlaceIndex *PlaceIndex();
    std::atomic<MapPlaceIndex *> m_placeIndex{nullptr};
};

// The rows and columns of a layer's clusters that the box from the lower
// corner c1 to the upper corner c2 touches (both ranges inclusive), for a grid
// of columns x rows clusters of the given size over the area; empty when the
// grid has no columns or rows. MapModule::GetClustersInBox lists them row by
// row.
struct MapClusterSpan
{
    int row1 = 0, row2 = -1, col1 = 0, col2 = -1;
};
MapClusterSpan MapClustersInBox(const MapAreaStruct &area, MapPoint grid, MapPoint size, MapPoint c1, MapPoint c2);

template <class Visit>
void MapModule::ForEachChildMapLink(Visit visit)
{
    const int layers = LayerNum();
    for (int l = 0; l < layers; ++l) {
        if (GetLayerKind(l) != 1 || GetClusterNum(l) < 1)
            continue;
        const int n = GetObjectNum(l, 0);
        for (int i = 0; i < n; ++i) {
            const MapRecordPtr rec = GetObject(l, 0, i);
            if (rec && MapObjectTypeOf(rec.data()) == MAP_OBJECT_CHILDMAP)
                visit(rec);
        }
    }
}

