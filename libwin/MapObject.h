#pragma once
// Map object records, the palette and the polygon test.
//
// Every thing drawn on a map is an object record: a self-sized record in a
// cluster of a map file, or a record of the same layout built by the program
// at run time (push-pins, traces, vehicle markers). All records start with the
// 12-byte header MapObjectStruct; the geometry follows from offset 12:
//
//   type  geometry from offset 12
//    1    box drawn as an ellipse: corners (x1 +12, y1 +16), (x2 +20, y2 +24)
//    2    polyline: int32 point count at +12 (low 16 bits used), points from +16
//    3    area: reference (label) point +12/+16, int32 count at +20, points from +24
//    4    point (+12, +16)
//    6    box (low corner +12/+16, high corner +20/+24); 8, 9, 10 likewise;
//         9 is a text box with its NUL-terminated text from +40;
//         10 is never near any point
//    7    segment from (+12, +16) to (+20, +24)
//   11    push-pin point (+12, +16); MapObjectPushPinStruct, 28 bytes
//   12    bitmap file: point +12/+16, width +20, height +24, flags +28, name from +32
//   13    trace (run time): uint16 count at +14, points from +20; 15 likewise
//   14    resource bitmap: point +12/+16, width +20, height +24, name from +32
//   22    child-map link: box as type 6, NUL-terminated child map name from +32
//
// Points are pairs of int32 (x, y) in map units, little-endian. A north-up map
// has y growing southward (the engine never flips y between map units and
// pixels).
//
// Records read from a map file are checked by MapObjectCheck before anyone
// decodes them (MapDynamicModule does so for every object it hands out), so
// the decoders below may rely on: the record holds its whole header, the fixed
// fields of its type and a NUL inside the record after every stored name.
// Point counts are still taken only as far as the record's size reaches.

#include "libwin/MapData.h"
#include "libwin/MapDefs.h"

#include <cstdint>
#include <vector>

enum MapObjectType : uint8_t {
    MAP_OBJECT_NONE = 0,
    MAP_OBJECT_ELLIPSE = 1,
    MAP_OBJECT_POLYLINE = 2,
    MAP_OBJECT_AREA = 3,
    MAP_OBJECT_POINT = 4,
    MAP_OBJECT_MPLINE = 5,
    MAP_OBJECT_BOX = 6,
    MAP_OBJECT_SEGMENT = 7,
    MAP_OBJECT_BOX8 = 8,
    MAP_OBJECT_TEXTBOX = 9,
    MAP_OBJECT_NEVERNEAR = 10,
    MAP_OBJECT_PUSHPIN = 11,
    MAP_OBJECT_BITMAPFILE = 12,
    MAP_OBJECT_TRACE = 13,
    MAP_OBJECT_RESBITMAP = 14,
    MAP_OBJECT_PICTURETRACE = 15,
    MAP_OBJECT_CHILDMAP = 22,
};

// Header of every object record (part of the map file format). Built by the
// program for run-time objects; records from files are read field by field.
struct MapObjectStruct
{
    int32_t size;     // total size of the record in bytes
    uint8_t type;     // MapObjectType
    uint8_t reserved;
    uint16_t style;   // palette index of the pen and brush
    int32_t text;     // address of the text record (file), text id (run time)
};
static_assert(sizeof(MapObjectStruct) == 12);

// Push-pin object (type 11), built at run time by the push-pin display.
struct MapObjectPushPinStruct
{
    MapObjectStruct header;
    int32_t x;
    int32_t y;
    int32_t reserved;
    int32_t value;    // last field: the push-pin's category index
};
static_assert(sizeof(MapObjectPushPinStruct) == 28);

// Offsets inside object records, for the decoders, the drawing and the writer.
namespace MapObjectLayout {
constexpr int Size = 0, Type = 4, Style = 6, Text = 8, Geometry = 12;
constexpr int PolylineCount = 12, PolylinePoints = 16;
constexpr int AreaRefX = 12, AreaRefY = 16, AreaCount = 20, AreaPoints = 24;
constexpr int TraceCount = 14, TracePoints = 20;
constexpr int TextBoxText = 40;
constexpr int BitmapWidth = 20, BitmapHeight = 24, BitmapFlags = 28, BitmapName = 32;
constexpr int ChildMapName = 32;
constexpr int PushPinSize = 28;
} // namespace MapObjectLayout

// Pen and brush of a palette entry or a layer style. All zeros: none set.
struct MapPenStyle
{
    int32_t width = 0;
    int32_t kind = 0;
    int32_t color = 0; // COLORREF, red in the low byte
    friend bool operator==(const MapPenStyle &, const MapPenStyle &) = default;
};

struct MapBrushStyle
{
    int32_t kind = 0;
    int32_t color = 0;
    int32_t color2 = 0;
    friend bool operator==(const MapBrushStyle &, const MapBrushStyle &) = default;
};

inline uint8_t MapObjectTypeOf(const void *record)
{
    return static_cast<const unsigned char *>(record)[MapObjectLayout::Type];
}

// Number of points of a polyline, area or trace record that the decoders and
// the drawing use: the stored count (its low 16 bits) as far as the record's
// size holds the points. For other types 0.
int MapObjectPointCount(const MapObjectStruct *obj);
// The i-th point of a polyline, area or trace record (i below the count above).
MapPoint MapObjectPoint(const MapObjectStruct *obj, int i);

// The lowest corner, the highest corner and the distance (dx, dy) of an
// object from a point, by type. Negative distances (type 10) mean "never
// near". Unsupported types are contract violations (MapAssert).
MapPoint MapObjectMinPoint(const MapObjectStruct *obj);
MapPoint MapObjectMaxPoint(const MapObjectStruct *obj);
MapPoint MapObjectDistance(const MapObjectStruct *obj, int x, int y);
// The same measured in a frame (MapFrame) from its point `at`, in the
// frame's units, held at the largest 32-bit value.
MapPoint MapObjectDistanceIn(const MapObjectStruct *obj, const MapFrame &frame, MapPoint64 at);

// Whether `available` bytes at `record` hold a complete object record of a
// type a map file may carry (1-4, 6-12, 14, 22): its size fits the bytes,
// the fixed fields of its type fit its size, and its names end inside it.
// Run-time kinds (13, 15), type 0, 5 and unknown types are refused.
bool MapObjectCheck(const void *record, int64_t available);

// Child-map file name of a type 22 record (NUL-terminated inside the record).
const char *MapObjectChildMapName(const MapObjectStruct *obj);

// Pens and brushes that objects select by index.
class MapPalette
{
public:
    MapPalette() = default;

    // Index of the first pair equal in all six values, else 0xFFFF.
    int Find(const MapPenStyle &pen, const MapBrushStyle &brush) const;
    // The existing index of an equal pair, or the index of the new last pair.
    int Add(const MapPenStyle &pen, const MapBrushStyle &brush);
    // Stores the pair last even when an equal one exists. A map file's palette
    // is loaded this way: its objects select entries by their position in the
    // file, so equal entries must keep their own index.
    int Append(const MapPenStyle &pen, const MapBrushStyle &brush);
    // The index is taken as unsigned 16-bit; callers keep it below the count.
    MapPenStyle GetPen(int index) const;
    MapBrushStyle GetBrush(int index) const;
    uint16_t GetCount() const { return uint16_t(pens.size()); }

private:
    std::vector<MapPenStyle> pens;
    std::vector<MapBrushStyle> brushes;
};

// A closed polygon (the last vertex connects to the first).
class MapPolygon
{
public:
    MapPolygon() = default;
    void AddPoints(const MapPoint *first, int count);
    void AddPoint(MapPoint p) { points.push_back(p); }
    int Count() const { return int(points.size()); }
    // 'v' on a vertex, 'e' on an edge, 'i' inside, 'o' outside.
    char Test(int x, int y) const;

private:
    std::vector<MapPoint> points;
};
