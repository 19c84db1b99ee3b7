/*
 * Reads map object records by their layout offsets and serves the interface's object queries:
 * point counts kept within the record's size, extents, the distance from a point, and the record
 * check. MapObjectCheck decides whether a record is readable; the other readers take records that
 * passed it and rely on its minimum sizes and text terminators. MapObjectDistanceIn maps every
 * coordinate into a Frame of doubles before measuring, and dispatches on the object type. The file
 * also holds the palette of pen and brush pairs and the polygon point test.
 */
#include "libwin/MapObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace L = MapObjectLayout;

namespace {

int32_t SizeOf(const MapObjectStruct *obj)
{
    return MapReadInt32(obj, L::Size);
}

// Points a record of this size can hold from `from`, at most `stored`.
int FittingPoints(const MapObjectStruct *obj, int from, int stored)
{
    // Points are 8 bytes each, so the room is the bytes after `from` divided by 8. For example, a
    // 100-byte record whose points start at byte 40 has room for 7 (60 / 8), so a stored count of
    // 10 gives 7. A size at or before `from` gives 0.
    const int64_t room = (int64_t(SizeOf(obj)) - from) / 8;
    if (room <= 0)
        return 0;
    return int(std::min<int64_t>(stored, room));
}

// Box corners as smaller / larger per axis. Link boxes of child maps are
// stored with either corner first, so every box is put in order before use.
void BoxCorners(const MapObjectStruct *obj, MapPoint &lo, MapPoint &hi)
{
    // The two corners are stored as points at offsets 12 and 20.
    const MapPoint a = MapReadPoint(obj, 12), b = MapReadPoint(obj, 20);
    lo = MapPoint(std::min(a.x, b.x), std::min(a.y, b.y));
    hi = MapPoint(std::max(a.x, b.x), std::max(a.y, b.y));
}

// Distances are worked out in a frame (MapFrame), in doubles that hold its
// coordinates and their differences exactly; far-apart coordinates, whose
// differences no 32 bits hold, give distances held at the largest one.
class Frame
{
public:
    // A map point maps to (q - origin) * 2^shift, and `at` is already in frame units. For example,
    // with shift 2 and origin x 100, q.x = 103 maps to 12.
    Frame(const MapFrame &f, MapPoint64 at)
        : m_ox(f.origin.x), m_oy(f.origin.y), m_scale(std::ldexp(1.0, f.shift)), m_at{double(at.x), double(at.y)}
    {
    }
    MapFramePoint operator()(MapPoint q) const { return {(q.x - m_ox) * m_scale, (q.y - m_oy) * m_scale}; }
    MapFramePoint At() const { return m_at; }

private:
    double m_ox, m_oy, m_scale;
    MapFramePoint m_at;
};

// Values above INT32_MAX are held at INT32_MAX, so far-apart coordinates give the largest distance
// instead of overflowing.
int32_t Held(double d)
{
    return int32_t(std::min(d, 2147483647.0));
}

// For example, with lo 10 and hi 20, p = 5 gives 5, p = 15 gives 0 and p = 25 gives 5.
double AxisBoxDistance(double p, double lo, double hi)
{
    if (p < lo)
        return lo - p;
    if (p < hi)
        return 0;
    return p - hi;
}

// Each axis is measured separately against the ordered box, so a point inside the box gives (0,
// 0).
MapPoint BoxDistance(const MapObjectStruct *obj, const Frame &frame)
{
    MapPoint lo, hi;
    BoxCorners(obj, lo, hi);
    const MapFramePoint a = frame(lo), b = frame(hi), p = frame.At();
    return MapPoint(Held(AxisBoxDistance(p.x, a.x, b.x)), Held(AxisBoxDistance(p.y, a.y, b.y)));
}

// The same value goes in both parts, as for a Euclidean distance.
MapPoint Same(double d)
{
    const int32_t v = Held(d);
    return MapPoint(v, v);
}

// Per-axis absolute offsets, used for icons and traces, whose parts can differ.
MapPoint AbsoluteOffsets(MapFramePoint q, MapFramePoint p)
{
    return MapPoint(Held(std::fabs(p.x - q.x)), Held(std::fabs(p.y - q.y)));
}

// Smallest and largest over the points of a polyline, area or trace. A
// polyline always holds two points (the record check), whatever its count
// says; an area or trace without points has only its first fixed point.
void MinMaxOfPoints(const MapObjectStruct *obj, MapPoint &lo, MapPoint &hi)
{
    int n = MapObjectPointCount(obj);
    // With its count raised to at least 1, a polyline always uses its first stored point, never
    // the fixed point at offset 12.
    if (MapObjectTypeOf(obj) == MAP_OBJECT_POLYLINE)
        n = std::max(n, 1);
    if (n == 0) {
        lo = hi = MapReadPoint(obj, 12);
        return;
    }
    lo = hi = MapObjectPoint(obj, 0);
    for (int i = 1; i < n; ++i) {
        const MapPoint p = MapObjectPoint(obj, i);
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
}

[[noreturn]] void Unsupported(uint8_t type)
{
    if (type == MAP_OBJECT_MPLINE)
        MapAssert("MAP_OBJECT_MPLINE==0", "MapObject", __LINE__);
    MapAssert("MAP_OBJECT_NONE!=MAP_OBJECT_NONE", "MapObject", __LINE__);
}

// Types without a point list give -1, which MapObjectPoint refuses with its assertion.
int FirstPointOffset(uint8_t type)
{
    switch (type) {
    case MAP_OBJECT_POLYLINE: return L::PolylinePoints;
    case MAP_OBJECT_AREA: return L::AreaPoints;
    case MAP_OBJECT_TRACE:
    case MAP_OBJECT_PICTURETRACE: return L::TracePoints;
    default: return -1;
    }
}

} // namespace

// Polyline and area counts are the low 16 bits of their stored count, and trace counts are a
// 16-bit field. All of them are cut down to what the record's size can hold. Types without a point
// list have 0.
int MapObjectPointCount(const MapObjectStruct *obj)
{
    switch (MapObjectTypeOf(obj)) {
    case MAP_OBJECT_POLYLINE:
        return FittingPoints(obj, L::PolylinePoints, MapReadInt32(obj, L::PolylineCount) & 0xFFFF);
    case MAP_OBJECT_AREA:
        return FittingPoints(obj, L::AreaPoints, MapReadInt32(obj, L::AreaCount) & 0xFFFF);
    case MAP_OBJECT_TRACE:
    case MAP_OBJECT_PICTURETRACE:
        return FittingPoints(obj, L::TracePoints, MapReadUInt16(obj, L::TraceCount));
    default:
        return 0;
    }
}

// Point i lies 8 * i bytes past the type's first point.
MapPoint MapObjectPoint(const MapObjectStruct *obj, int i)
{
    const int first = FirstPointOffset(MapObjectTypeOf(obj));
    MAP_ASSERT(first >= 0, "MapObject");
    return MapReadPoint(obj, first + 8 * i);
}

namespace {

// The smallest and largest corner of an object's extent.
void ObjectBounds(const MapObjectStruct *obj, MapPoint &lo, MapPoint &hi)
{
    // Box-like types take their two ordered corners, point-list types the min and max of their
    // points, and icon and point types their single point. Any other type stops at Unsupported.
    MAP_ASSERT(obj != 0, "MapObject");
    switch (const uint8_t type = MapObjectTypeOf(obj)) {
    case MAP_OBJECT_ELLIPSE:
    case MAP_OBJECT_BOX:
    case MAP_OBJECT_SEGMENT:
    case MAP_OBJECT_BOX8:
    case MAP_OBJECT_TEXTBOX:
    case MAP_OBJECT_NEVERNEAR:
    case MAP_OBJECT_CHILDMAP:
        BoxCorners(obj, lo, hi);
        return;
    case MAP_OBJECT_POLYLINE:
    case MAP_OBJECT_TRACE:
    case MAP_OBJECT_AREA:
        MinMaxOfPoints(obj, lo, hi);
        return;
    case MAP_OBJECT_POINT:
    case MAP_OBJECT_PUSHPIN:
    case MAP_OBJECT_BITMAPFILE:
    case MAP_OBJECT_RESBITMAP:
        lo = hi = MapReadPoint(obj, 12);
        return;
    default:
        Unsupported(type);
    }
}

} // namespace

// The full extent is worked out and only the low corner is kept.
MapPoint MapObjectMinPoint(const MapObjectStruct *_obj)
{
    MapPoint lo, hi;
    ObjectBounds(_obj, lo, hi);
    return lo;
}

MapPoint MapObjectMaxPoint(const MapObjectStruct *_obj)
{
    MapPoint lo, hi;
    ObjectBounds(_obj, lo, hi);
    return hi;
}

MapPoint MapObjectDistance(const MapObjectStruct *_obj, int x, int y)
{
    return MapObjectDistanceIn(_obj, MapFrame{}, MapPoint64{x, y});
}

// The result is a pair of values. Euclidean measures give both parts the same value; boxes and
// icons give separate per-axis values. Never-near objects and traces without points give (-1, -1),
// which FindHintObject skips through its d.x >= 0 test.
MapPoint MapObjectDistanceIn(const MapObjectStruct *_obj, const MapFrame &frame, MapPoint64 at)
{
    MAP_ASSERT(_obj != 0, "MapObject");
    const Frame f(frame, at);
    const MapFramePoint p = f.At();
    auto segment = [&](MapPoint a, MapPoint b) { return MapPointSegmentDistance(p, f(a), f(b)); };
    switch (const uint8_t type = MapObjectTypeOf(_obj)) {
    case MAP_OBJECT_ELLIPSE:
    case MAP_OBJECT_BOX:
    case MAP_OBJECT_BOX8:
    case MAP_OBJECT_TEXTBOX:
    case MAP_OBJECT_CHILDMAP:
        return BoxDistance(_obj, f);
    case MAP_OBJECT_NEVERNEAR:
        return MapPoint(-1, -1);
    case MAP_OBJECT_POLYLINE: {
        // The first segment is measured whatever the stored count; the record
        // check guarantees it holds two points.
        const int n = std::max(MapObjectPointCount(_obj), 2);
        // Segments run between consecutive points, and the least distance is kept.
        double best = segment(MapObjectPoint(_obj, 0), MapObjectPoint(_obj, 1));
        for (int i = 1; i + 1 < n; ++i)
            best = std::min(best, segment(MapObjectPoint(_obj, i), MapObjectPoint(_obj, i + 1)));
        return Same(best);
    }
    case MAP_OBJECT_AREA: {
        // The area's reference point is measured as a zero-length segment, so an area with no
        // points still has a distance. Its edges between consecutive stored points follow.
        const MapPoint ref = MapReadPoint(_obj, L::AreaRefX);
        double best = segment(ref, ref);
        const int n = MapObjectPointCount(_obj);
        for (int i = 0; i + 1 < n; ++i)
            best = std::min(best, segment(MapObjectPoint(_obj, i), MapObjectPoint(_obj, i + 1)));
        return Same(best);
    }
    case MAP_OBJECT_POINT: {
        const MapPoint q = MapReadPoint(_obj, 12);
        return Same(segment(q, q));
    }
    case MAP_OBJECT_SEGMENT:
        return Same(segment(MapReadPoint(_obj, 12), MapReadPoint(_obj, 20)));
    case MAP_OBJECT_PUSHPIN:
    case MAP_OBJECT_BITMAPFILE:
    case MAP_OBJECT_RESBITMAP:
        return AbsoluteOffsets(f(MapReadPoint(_obj, 12)), p);
    case MAP_OBJECT_TRACE:
    case MAP_OBJECT_PICTURETRACE: {
        const int n = MapObjectPointCount(_obj);
        if (n == 0)
            return MapPoint(-1, -1);
        // Squared distances pick the nearest trace point. The strict comparison keeps the first
        // point on ties, and that point's per-axis offsets are the answer.
        MapFramePoint best = f(MapObjectPoint(_obj, 0));
        auto sq = [&](MapFramePoint q) {
            const double dx = p.x - q.x, dy = p.y - q.y;
            return dx * dx + dy * dy;
        };
        double bestSq = sq(best);
        for (int i = 1; i < n; ++i) {
            const MapFramePoint q = f(MapObjectPoint(_obj, i));
            const double d = sq(q);
            if (d < bestSq) {
                bestSq = d;
                best = q;
            }
        }
        return AbsoluteOffsets(best, p);
    }
    default:
        Unsupported(type);
    }
}

// The text that starts at `from` must end inside the record, so later reads of it stop within the
// record's size.
static bool HasNulFrom(const void *record, int from, int32_t size)
{
    if (size <= from)
        return false;
    return std::memchr(static_cast<const char *>(record) + from, '\0', size_t(size - from)) != nullptr;
}

bool MapObjectCheck(const void *record, int64_t available)
{
    // At least the 12 bytes up to and including the size field must be available.
    if (!record || available < 12)
        return false;
    const int32_t size = MapReadInt32(record, L::Size);
    // The declared size must fit within what is available. Each type then needs its own minimum,
    // and unlisted types, traces among them, fail the check.
    if (size < 12 || size > available)
        return false;
    switch (MapObjectTypeOf(record)) {
    case MAP_OBJECT_ELLIPSE:
    case MAP_OBJECT_BOX:
    case MAP_OBJECT_SEGMENT:
    case MAP_OBJECT_BOX8:
    case MAP_OBJECT_NEVERNEAR:
    case MAP_OBJECT_PUSHPIN:
        return size >= 28;
    case MAP_OBJECT_POLYLINE:
        // The record must hold two points, 16 bytes, which the distance and extent code reads
        // whatever the stored count is.
        return size >= L::PolylinePoints + 16;
    case MAP_OBJECT_AREA:
        return size >= L::AreaPoints;
    case MAP_OBJECT_POINT:
        return size >= 20;
    case MAP_OBJECT_TEXTBOX:
        return HasNulFrom(record, L::TextBoxText, size);
    case MAP_OBJECT_BITMAPFILE:
    case MAP_OBJECT_RESBITMAP:
        return HasNulFrom(record, L::BitmapName, size);
    case MAP_OBJECT_CHILDMAP:
        return HasNulFrom(record, L::ChildMapName, size);
    default:
        return false;
    }
}

const char *MapObjectChildMapName(const MapObjectStruct *obj)
{
    MAP_ASSERT(MapObjectTypeOf(obj) == MAP_OBJECT_CHILDMAP, "MapObject");
    // The name is terminated inside the record because the check found a NUL after ChildMapName.
    return reinterpret_cast<const char *>(obj) + L::ChildMapName;
}

// ---------------------------------------------------------------- MapPalette

int MapPalette::Find(const MapPenStyle &pen, const MapBrushStyle &brush) const
{
    // This is a linear search, and 0xFFFF means no pair matched.
    for (size_t i = 0; i < pens.size(); ++i)
        if (pens[i] == pen && brushes[i] == brush)
            return int(i);
    return 0xFFFF;
}

int MapPalette::Add(const MapPenStyle &pen, const MapBrushStyle &brush)
{
    // An existing equal pair is reused, so Add never stores a duplicate.
    const int found = Find(pen, brush);
    if (found != 0xFFFF)
        return found;
    return Append(pen, brush);
}

int MapPalette::Append(const MapPenStyle &pen, const MapBrushStyle &brush)
{
    pens.push_back(pen);
    brushes.push_back(brush);
    return int(pens.size()) - 1;
}

// A palette index comes from an object record of the map file; one beyond
// the palette answers the empty style instead of reading past the arrays.
MapPenStyle MapPalette::GetPen(int index) const
{
    // Casting to uint16 turns -1 into 65535, which falls beyond any palette and gives the default
    // style.
    const size_t i = uint16_t(index);
    return i < pens.size() ? pens[i] : MapPenStyle();
}

MapBrushStyle MapPalette::GetBrush(int index) const
{
    const size_t i = uint16_t(index);
    return i < brushes.size() ? brushes[i] : MapBrushStyle();
}

// ---------------------------------------------------------------- MapPolygon

void MapPolygon::AddPoints(const MapPoint *first, int count)
{
    for (int i = 0; i < count; ++i)
        points.push_back(first[i]);
}

// The test counts edge crossings of the horizontal line through py, on the right and on the left,
// each with its own half-open rule. Parities that differ mean the point lies on an edge ('e');
// otherwise odd means inside ('i') and even means outside ('o'). A vertex equal to the point gives
// 'v'. For example, with the square (0,0),(10,0),(10,10),(0,10), the point (5,5) has right 1 and
// left 1, giving 'i'. The point (10,5) has right 0 and left 1, giving 'e'.
char MapPolygon::Test(int px, int py) const
{
    const int n = int(points.size());
    int right = 0, left = 0;
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1 < n) ? k + 1 : 0;
        const MapPoint &vk = points[size_t(k)];
        const MapPoint &vj = points[size_t(j)];
        if (vk.x == px && vk.y == py)
            return 'v';
        const bool firstSense = (py < vj.y) != (py < vk.y);
        const bool secondSense = (vj.y < py) != (vk.y < py);
        if (firstSense || secondSense) {
            // This is the edge's x at height py. The division is never by zero, because either
            // sense requires vk.y != vj.y.
            const double x = double(vk.x) + (double(vk.x) - vj.x) / (double(vk.y) - vj.y) * (double(py) - vk.y);
            if (firstSense && x > px)
                ++right;
            if (secondSense && px > x)
                ++left;
        }
    }
    if ((right % 2) != (left % 2))
        return 'e';
    return (right % 2) ? 'i' : 'o';
}
