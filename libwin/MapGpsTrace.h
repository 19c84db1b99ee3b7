#pragma once
// A sequence of geographic points shown on the map as run-time objects: the
// track of the followed vehicle, the vehicle markers (one point per vehicle,
// its value the vehicle's id) or a planned route. The trace keeps its points
// in a list and, for drawing, packed trace objects (type 13 line trace or 15
// picture trace) in the layout the run-time layers expect:
//
//   +0 size (28 + 8 x count)  +4 type  +6 palette index  +8 text id (-1)
//   +12 trace mode (uint16)   +14 point count (uint16)
//   +16 kPointListTag when the record is a trace's (see PackedPrefix)
//   +20 points in map units, 8 bytes each
//
// The count field is 16 bits, so one packed object holds at most
// kMaxPackedPoints points. A longer trace is split into several packed
// objects that follow each other (each shares its first point with the
// previous one's last, so the line stays unbroken); the point list itself
// grows without a limit.
//
// The drawing code reaches the point list (texts, pictures, colours) of a
// packed object through the PackedPrefix stored right before the record.
//
// Threads: the drawing thread reads the packed objects and the point list;
// the owners change a shown trace only under the view's build lock or with
// the drawing thread stopped. Growing a packed object takes it off the map
// first, so the map never refers to a freed block.

#include "libwin/MapDefs.h"
#include "libwin/MapObject.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

class GpsReader;
class MapManager;

struct MapTracePoint
{
    MapPoint point{0, 0}; // geographic micro-degrees
    MapText text;
    int32_t value = -1;
    MapText picture;
    uint32_t bk_color = 0;
    int32_t bk_alpha = 0;
    uint32_t frame_color = 0;
};

class MapGpsTrace
{
public:
    static constexpr int kMaxPackedPoints = 65535;
    static constexpr int32_t kPointListTag = 0x4C505254; // "TRPL"

    // What precedes every packed object of a trace in memory.
    struct PackedPrefix
    {
        const MapGpsTrace *trace;
        int32_t first; // list index of the packed object's first point
        int32_t reserved;
    };
    // The prefix of a packed object, null when the record is not a trace's.
    static const PackedPrefix *PrefixOf(const MapObjectStruct *obj);
    // Point i of a trace's packed object, read as the trace writes it: for
    // the drawing's runs over many thousand points.
    static MapPoint PackedPoint(const MapObjectStruct *obj, int i)
    {
        MapPoint p;
        std::memcpy(&p, reinterpret_cast<const unsigned char *>(obj) + MapObjectLayout::TracePoints + 8 * i, 8);
        return p;
    }

    explicit MapGpsTrace(MapManager *owner);
    ~MapGpsTrace();
    MapGpsTrace(const MapGpsTrace &) = delete;
    MapGpsTrace &operator=(const MapGpsTrace &) = delete;

    void SetType(int type);
    void AddPoint(int32_t x, int32_t y, const MapText &text, int32_t value, bool force);
    // Adds a whole list (point, text, value and picture of each), as
    // AddPoint with force followed by SetPointPicture would, with the list
    // storage reserved once: for long history traces.
    void AddPoints(const std::vector<MapTracePoint> &list);
    // Room for n more points, so that a list handed over in slices is never
    // moved while it grows.
    void Reserve(size_t n);
    void Clear();
    void Show(bool on);
    bool IsShown() const { return shown; }
    void SetLogging(bool on) { logging = on; }
    bool IsLogging() const { return logging; }
    void SetColors(uint32_t fill, uint32_t pen);
    // Value of the point nearest to a pixel of the owner's view, less than
    // 10 pixels from it on both axes; -1 if none.
    int32_t FindNearestPoint(MapPoint pixel);
    void SetPointText(int32_t value, const MapText &text);
    void SetPointPicture(int32_t value, const MapText &picture);
    MapText GetPointPicture(int32_t value) const;
    void SetPointBgkColors(int32_t value, int32_t alpha, uint32_t colour, uint32_t frame);
    bool SetPointPosition(int32_t value, int32_t x, int32_t y);
    bool DeletePoint(int32_t value);
    // Rewrites the packed objects from the point list (after a deletion or
    // a change of map).
    void Rebuild();
    // NMEA "$GPRMC" sentences, one per point, the minutes with six decimals
    // so that a saved trace loads back to the same micro-degrees; every
    // saved sentence says "A" (a fix). Save replaces the file whole and
    // throws MapException (with the system's errno) when it cannot: a name
    // it cannot create beside or that is a link, a failed write or a failed
    // final step; the file at the name then stays as it was. Load takes
    // positions only from sentences with status "A" and a readable latitude
    // and longitude; a file that cannot be opened is left alone silently.
    void SaveNmea(const MapText &fileName);
    void LoadNmea(const MapText &fileName);

    const std::vector<MapTracePoint> &Points() const { return points; }
    // Whether some point has a text (a label to place), or a background
    // colour of its own: the drawing of a long trace without either need
    // not look at its points one by one.
    bool HasTexts() const { return texts > 0; }
    bool HasOwnColours() const { return coloured > 0; }
    // Changes with every change of the trace other than points added at its
    // end: a point moved, deleted or given colours, text or a picture, the
    // trace cleared, its type or colours set, its packed objects shown,
    // hidden or rebuilt. A view keeps what the drawing of the trace's marks
    // worked out from paint to paint while this stays. The numbers come
    // from one counter for every trace, so that no two traces, nor two
    // states of one trace, share one.
    uint64_t Revision() const { return revision; }
    int PointCount() const { return int(points.size()); }
    int Capacity() const { return capacity; }
    int ObjectType() const { return object_type; }
    int TraceMode() const { return trace_mode; }
    int PackedCount() const { return int(packed.size()); }
    // Points the block of packed object i has room for.
    int PackedRoom(int i) const { return packed[size_t(i)].room; }
    const MapObjectStruct *Packed(int i) const;
    int32_t ObjectId(int i = 0) const;

private:
    struct PackedObject
    {
        std::unique_ptr<unsigned char[]> block; // prefix + record
        int room = 0;                          // points the block can hold
        int32_t id = -1;                        // run-time object id while shown
        MapObjectStruct *Record() const;
        int Count() const;
    };

    void AddRmcPosition(const GpsReader &reader);
    void WriteHeader(PackedObject &p, int first, int count);
    void AddToMap(PackedObject &p);
    void RegisterStyle(int penWidth);
    PackedObject NewPacked(int room, int first);
    void ReindexValues();
    MapTracePoint *AppendPoint(int32_t x, int32_t y);
    void Revise();

    // Point value -> list index of the last point holding it. Values mostly
    // come in ascending order (record numbers, positions in a list), so the
    // index is a sorted array that appends; values out of order are sorted
    // in on the next look-up.
    class ValueIndex
    {
    public:
        void Set(int32_t value, int32_t index);
        const int32_t *Find(int32_t value) const; // null when absent
        void Clear() { items.clear(); sorted = true; }
        // Room for `room` entries, of which the next `written` are filled now.
        void Reserve(size_t room, size_t written);

    private:
        void Sort() const;
        mutable std::vector<std::pair<int32_t, int32_t>> items;
        mutable bool sorted = true;
    };

    MapManager *owner;
    std::vector<PackedObject> packed;
    std::vector<PackedObject> spare;   // blocks of a cleared trace, for the next one
    int capacity = 99;
    bool logging = false;
    bool shown = false;
    std::vector<MapTracePoint> points;
    int texts = 0;    // points whose text is not empty
    int coloured = 0; // points whose background colour is not 0
    uint64_t revision = 0;
    ValueIndex value_index;
    uint32_t fill_color = 0x0000FF; // red until SetColors
    uint32_t pen_color = 0x000000;
    uint16_t style = 0;
    int object_type = MAP_OBJECT_TRACE;
    int trace_mode = 0;
};
