#include "libwin/MapGpsTrace.h"

#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "platform/LargeBuffer.h"
#include "records/GeoCoord.h"
#include "records/GpsNmea.h"
#include "records/GpsReader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kPrefix = int(sizeof(MapGpsTrace::PackedPrefix));
constexpr int kHeader = MapObjectLayout::TracePoints; // 20
// Record size of n points: the 20-byte header, the points and 8 spare bytes.
int RecordSize(int n)
{
    return 28 + 8 * n;
}
} // namespace

const MapGpsTrace::PackedPrefix *MapGpsTrace::PrefixOf(const MapObjectStruct *obj)
{
    if (!obj)
        return nullptr;
    int32_t tag;
    std::memcpy(&tag, reinterpret_cast<const char *>(obj) + 16, 4);
    if (tag != kPointListTag)
        return nullptr;
    return reinterpret_cast<const PackedPrefix *>(reinterpret_cast<const char *>(obj) - kPrefix);
}

MapObjectStruct *MapGpsTrace::PackedObject::Record() const
{
    return reinterpret_cast<MapObjectStruct *>(block.get() + kPrefix);
}

int MapGpsTrace::PackedObject::Count() const
{
    uint16_t n;
    std::memcpy(&n, block.get() + kPrefix + MapObjectLayout::TraceCount, 2);
    return n;
}

MapGpsTrace::MapGpsTrace(MapManager *owner_) : owner(owner_)
{
    Revise();
    packed.push_back(NewPacked(capacity + 1, 0));
}

void MapGpsTrace::Revise()
{
    // Traces of several views live on the threads of their views.
    static std::atomic<uint64_t> counter{0};
    revision = counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

MapGpsTrace::~MapGpsTrace()
{
    if (shown)
        Show(false);
}

MapGpsTrace::PackedObject MapGpsTrace::NewPacked(int room, int first)
{
    PackedObject p;
    const auto spareBlock = std::find_if(spare.begin(), spare.end(), [room](const PackedObject &s) { return s.room >= room; });
    if (spareBlock != spare.end()) {
        p.block = std::move(spareBlock->block);
        p.room = spareBlock->room;
        spare.erase(spareBlock);
    } else {
        p.room = room;
        p.block.reset(new unsigned char[size_t(kPrefix + RecordSize(room))]);
        LargeBuffer::TakePages(p.block.get(), size_t(kPrefix + RecordSize(room)));   // all of it is written below
    }
    MAP_ASSERT(p.block != nullptr, "MapGpsTrace");
    std::memset(p.block.get(), 0, size_t(kPrefix + RecordSize(p.room)));
    WriteHeader(p, first, 0);
    return p;
}

void MapGpsTrace::WriteHeader(PackedObject &p, int first, int count)
{
    auto *prefix = reinterpret_cast<PackedPrefix *>(p.block.get());
    prefix->trace = this;
    prefix->first = first;
    unsigned char *r = p.block.get() + kPrefix;
    const int32_t size = RecordSize(count);
    std::memcpy(r + MapObjectLayout::Size, &size, 4);
    r[MapObjectLayout::Type] = uint8_t(object_type);
    std::memcpy(r + MapObjectLayout::Style, &style, 2);
    const int32_t text = -1;
    std::memcpy(r + MapObjectLayout::Text, &text, 4);
    const uint16_t mode = uint16_t(trace_mode), n = uint16_t(count);
    std::memcpy(r + 12, &mode, 2);
    std::memcpy(r + MapObjectLayout::TraceCount, &n, 2);
    std::memcpy(r + 16, &kPointListTag, 4);
}

const MapObjectStruct *MapGpsTrace::Packed(int i) const
{
    return packed[size_t(i)].Record();
}

int32_t MapGpsTrace::ObjectId(int i) const
{
    return packed[size_t(i)].id;
}

void MapGpsTrace::SetType(int type)
{
    switch (type) {
    case 2: object_type = MAP_OBJECT_PICTURETRACE; trace_mode = 1; break;
    case 3: object_type = MAP_OBJECT_PICTURETRACE; trace_mode = 2; break;
    case 13:
    case 15: object_type = MAP_OBJECT_TRACE; trace_mode = 0; break;
    case 16: object_type = MAP_OBJECT_TRACE; trace_mode = 1; break;
    case 17: object_type = MAP_OBJECT_TRACE; trace_mode = 3; break;
    default: return;
    }
    Revise();
    for (PackedObject &p : packed) {
        p.Record()->type = uint8_t(object_type);
        const uint16_t mode = uint16_t(trace_mode);
        std::memcpy(reinterpret_cast<unsigned char *>(p.Record()) + 12, &mode, 2);
    }
}

void MapGpsTrace::AddToMap(PackedObject &p)
{
    p.Record()->style = style;
    p.Record()->text = -1;
    p.id = owner->AddObject(p.Record(), MapText());
}

void MapGpsTrace::RegisterStyle(int penWidth)
{
    Revise();
    style = uint16_t(owner->RegisterStyle(MapPenStyle{penWidth, 0, int32_t(pen_color)},
                                          MapBrushStyle{3, int32_t(fill_color), int32_t(fill_color)}));
    for (PackedObject &p : packed)
        p.Record()->style = style;
}

void MapGpsTrace::AddPoint(int32_t x, int32_t y, const MapText &text, int32_t value, bool force)
{
    if (!logging)
        return;
    if (!force && !points.empty() && points.back().point == MapPoint(x, y))
        return;

    // The last packed object is full: a new one continues from its last point.
    if (packed.back().Count() >= kMaxPackedPoints) {
        const int first = int(points.size()) - 1;
        PackedObject next = NewPacked(std::min(capacity + 1, kMaxPackedPoints + 1), first);
        const MapPoint last = owner->IsMapLoaded() ? owner->GpsToMap(points.back().point) : MapPoint(0, 0);
        std::memcpy(next.block.get() + kPrefix + kHeader, &last, 8);
        WriteHeader(next, first, 1);
        packed.push_back(std::move(next));
        if (shown)
            AddToMap(packed.back());
    }
    PackedObject &p = packed.back();
    const int count = p.Count();
    if (count >= capacity - 2 || count + 1 > p.room) {
        const bool wasShown = shown;
        if (wasShown)
            Show(false);
        capacity *= 2;
        const int room = std::min(capacity + 1, kMaxPackedPoints + 1);
        std::unique_ptr<unsigned char[]> grown(new unsigned char[size_t(kPrefix + RecordSize(room))]);
        MAP_ASSERT(grown != nullptr, "MapGpsTrace");
        std::memcpy(grown.get(), p.block.get(), size_t(kPrefix + RecordSize(count)));
        p.block = std::move(grown);
        p.room = room;
        if (wasShown)
            Show(true);
    }
    MapTracePoint *tp = AppendPoint(x, y);
    tp->text = text;
    if (text.Length() > 0)
        ++texts;
    tp->value = value;
    value_index.Set(value, int32_t(points.size()) - 1);
}

MapTracePoint *MapGpsTrace::AppendPoint(int32_t x, int32_t y)
{
    const MapPoint m = owner->IsMapLoaded() ? owner->GpsToMap(MapPoint(x, y)) : MapPoint(0, 0);
    points.emplace_back();
    MapTracePoint *tp = &points.back();
    tp->point = MapPoint(x, y);
    PackedObject &q = packed.back();
    const int n = q.Count();
    std::memcpy(q.block.get() + kPrefix + kHeader + 8 * n, &m, 8);
    WriteHeader(q, reinterpret_cast<PackedPrefix *>(q.block.get())->first, n + 1);
    return tp;
}

void MapGpsTrace::Reserve(size_t n)
{
    // Lists handed over in slices ask for room slice by slice: the room grows
    // at least twofold, so the points are moved only a few times in all.
    const size_t needed = points.size() + n;
    if (needed <= points.capacity())
        return;
    const size_t room = std::max(needed, 2 * points.capacity());
    const void *before = points.data();
    points.reserve(room);
    LargeBuffer::TakePagesAfterReserve(points, before, needed);
    value_index.Reserve(room, needed);
}

void MapGpsTrace::AddPoints(const std::vector<MapTracePoint> &list)
{
    if (!logging) {
        for (const MapTracePoint &p : list)
            SetPointPicture(p.value, p.picture);
        return;
    }
    Reserve(list.size());
    for (const MapTracePoint &p : list) {
        AddPoint(p.point.x, p.point.y, p.text, p.value, true);
        points.back().picture = p.picture;
    }
}

void MapGpsTrace::Clear()
{
    const bool wasShown = shown;
    if (packed.size() > 1 && wasShown)
        Show(false);
    Revise();
    points.clear();
    texts = coloured = 0;
    value_index.Clear();
    // The blocks of the other packed objects wait for the next trace: a
    // history window draws its trace again on every rebuild, and blocks of
    // this size given back and asked for again come as fresh memory each
    // time.
    for (size_t i = 1; i < packed.size(); ++i) {
        packed[i].id = -1;
        spare.push_back(std::move(packed[i]));
    }
    packed.resize(1);
    WriteHeader(packed[0], 0, 0);
    if (wasShown && packed[0].id == -1)
        Show(true);
    owner->Refresh();
}

void MapGpsTrace::Show(bool on)
{
    if (!owner->IsMapLoaded())
        return;
    if (on != shown) {
        Revise();
        if (on) {
            RegisterStyle(1);
            for (PackedObject &p : packed)
                AddToMap(p);
        } else {
            for (PackedObject &p : packed) {
                if (p.id != -1)
                    owner->RemoveObject(p.id);
                p.id = -1;
            }
        }
    }
    shown = on;
    owner->Refresh();
}

void MapGpsTrace::SetColors(uint32_t fill, uint32_t pen)
{
    fill_color = fill;
    pen_color = pen;
    RegisterStyle(4);
}

int32_t MapGpsTrace::FindNearestPoint(MapPoint pixel)
{
    // Measured in pixels, not in map units: at a close scale one unit covers
    // more than the 10 pixels, which come to no unit at all, and the mouse's
    // unit says nothing of where in it the mouse lies. The projection keeps
    // a point far off the view at its far pixel, in 64 bits.
    constexpr int64_t kTolerance = 10;
    const MapScreenInfo::Projection toScreen(owner->GetMapInterface()->screen_info);
    int64_t bestX = 1000000, bestY = 1000000;
    int32_t result = -1;
    for (const MapTracePoint &p : points) {
        const MapPoint s = toScreen(owner->GpsToMap(p.point));
        const int64_t dx = std::abs(int64_t(s.x) - pixel.x), dy = std::abs(int64_t(s.y) - pixel.y);
        if (dx < kTolerance && dy < kTolerance && dx < bestX && dy < bestY) {
            bestX = dx;
            bestY = dy;
            result = p.value;
        }
    }
    return result;
}

void MapGpsTrace::SetPointText(int32_t value, const MapText &text)
{
    if (const int32_t *i = value_index.Find(value)) {
        Revise();
        MapText &old = points[size_t(*i)].text;
        texts += (text.Length() > 0) - (old.Length() > 0);
        old = text;
    }
}

void MapGpsTrace::SetPointPicture(int32_t value, const MapText &picture)
{
    if (const int32_t *i = value_index.Find(value)) {
        Revise();
        points[size_t(*i)].picture = picture;
    }
}

MapText MapGpsTrace::GetPointPicture(int32_t value) const
{
    if (const int32_t *i = value_index.Find(value))
        return points[size_t(*i)].picture;
    return MapText();
}

void MapGpsTrace::SetPointBgkColors(int32_t value, int32_t alpha, uint32_t colour, uint32_t frame)
{
    if (const int32_t *i = value_index.Find(value)) {
        Revise();
        MapTracePoint &p = points[size_t(*i)];
        coloured += (colour != 0) - (p.bk_color != 0);
        p.bk_alpha = alpha;
        p.bk_color = colour;
        p.frame_color = frame;
    }
}

bool MapGpsTrace::SetPointPosition(int32_t value, int32_t x, int32_t y)
{
    const int32_t *found = value_index.Find(value);
    if (!found)
        return false;
    const int i = *found;
    Revise();
    points[size_t(i)].point = MapPoint(x, y);
    const MapPoint m = owner->IsMapLoaded() ? owner->GpsToMap(MapPoint(x, y)) : MapPoint(0, 0);
    // The point lives in every packed object that holds its list index.
    for (PackedObject &p : packed) {
        const int first = reinterpret_cast<PackedPrefix *>(p.block.get())->first;
        if (i >= first && i < first + p.Count())
            std::memcpy(p.block.get() + kPrefix + kHeader + 8 * (i - first), &m, 8);
    }
    return true;
}

void MapGpsTrace::ReindexValues()
{
    value_index.Clear();
    value_index.Reserve(points.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        value_index.Set(points[i].value, int32_t(i));
}

bool MapGpsTrace::DeletePoint(int32_t value)
{
    const int32_t *found = value_index.Find(value);
    if (!found)
        return false;
    const MapTracePoint &gone = points[size_t(*found)];
    texts -= gone.text.Length() > 0;
    coloured -= gone.bk_color != 0;
    points.erase(points.begin() + *found);
    ReindexValues();
    Rebuild();
    return true;
}

void MapGpsTrace::Rebuild()
{
    Revise();
    const bool wasShown = shown;
    if (wasShown) {
        for (PackedObject &p : packed)
            if (p.id != -1)
                owner->RemoveObject(p.id);
    }
    packed.clear();
    const int n = int(points.size());
    const bool loaded = owner->IsMapLoaded();
    int first = 0;
    do {
        const int count = std::min(kMaxPackedPoints, n - first);
        int room = capacity + 1;
        while (room < count + 2 && room <= kMaxPackedPoints)
            room *= 2;
        room = std::max(count, std::min(room, kMaxPackedPoints + 1));
        PackedObject p = NewPacked(room, first);
        for (int i = 0; i < count; ++i) {
            const MapPoint m = loaded ? owner->GpsToMap(points[size_t(first + i)].point) : MapPoint(0, 0);
            std::memcpy(p.block.get() + kPrefix + kHeader + 8 * i, &m, 8);
        }
        WriteHeader(p, first, count);
        packed.push_back(std::move(p));
        if (first + count >= n)
            break;
        first += count - 1;
    } while (true);
    if (wasShown && loaded) {
        RegisterStyle(4);
        for (PackedObject &p : packed)
            AddToMap(p);
    }
}

void MapGpsTrace::SaveNmea(const MapText &fileName)
{
    // The file is replaced whole (MapFile): a name that cannot be written,
    // a write or the final step that fails leaves the file at the name as
    // it was and is told to the caller.
    MapFile file;
    if (!file.Open(fileName, MapFile::WriteOnly))
        throw MapException("creating file error", "MapGpsTrace", __LINE__, file.SystemError());
    for (const MapTracePoint &p : points) {
        // Six decimals of a minute hold the micro-degrees exactly, so a saved
        // trace reads back unchanged; readers that take fewer decimals still
        // read the same field.
        const QByteArray lat = GeoCoord::FormatNmeaLatitude(p.point.y, true).toLatin1();
        const QByteArray lon = GeoCoord::FormatNmeaLongitude(p.point.x, true).toLatin1();
        char line[160];
        const int n = std::snprintf(line, sizeof line, "$GPRMC,%s,%c,%s,%c,%s,%c,%i,%i,%s,000.0,E\r\n", "000000", 'A',
                                    lat.constData(), p.point.y > 0 ? 'N' : 'S', lon.constData(),
                                    p.point.x > 0 ? 'E' : 'W', 0, 0, "000000");
        file.Write(line, n);
    }
    if (!file.Close())
        throw MapException("writing file error", "MapGpsTrace", __LINE__, file.SystemError());
}

// The position of the last RMC sentence as a point; nothing when that
// sentence had an empty or unreadable latitude or longitude (or there was
// none yet), which would otherwise put a point near 0,0, and nothing when
// its status is not "A": a receiver without a fix fills the fields with
// zeros, its last position or a pole.
void MapGpsTrace::AddRmcPosition(const GpsReader &reader)
{
    if (!reader.HasRmcPosition() || !reader.RmcHasFix())
        return;
    const MapPoint pos = reader.GetRmcPosition();
    AddPoint(pos.x, pos.y, MapText(), 0, false);
}

void MapGpsTrace::LoadNmea(const MapText &fileName)
{
    MapFile file;
    if (!file.Open(fileName, MapFile::ReadOnly))
        return;
    const bool wasLogging = logging;
    logging = true;
    Clear();
    std::vector<char> bytes(size_t(std::max(0, file.GetSize())));
    if (!bytes.empty())
        file.Read(bytes.data(), int(bytes.size()));
    file.Close();
    GpsReader reader;
    GpsNmea &parser = reader.Parser();
    for (size_t at = 0; at < bytes.size(); at += 20) {
        const int n = int(std::min<size_t>(20, bytes.size() - at));
        parser.Append(bytes.data() + at, n);
        if (parser.ParseNext())
            AddRmcPosition(reader);
    }
    // Sentences still buffered when the bytes ran out are read as well, so
    // a file's last points are not lost.
    while (parser.ParseNext())
        AddRmcPosition(reader);
    logging = wasLogging;
    owner->Refresh();
}

void MapGpsTrace::ValueIndex::Reserve(size_t room, size_t written)
{
    // One entry per point, filled with the points: as large as the trace's
    // own point list and kept as long.
    const void *before = items.data();
    items.reserve(room);
    LargeBuffer::TakePagesAfterReserve(items, before, written);
}

void MapGpsTrace::ValueIndex::Set(int32_t value, int32_t index)
{
    if (sorted && !items.empty() && value <= items.back().first) {
        if (value == items.back().first) {
            items.back().second = index;
            return;
        }
        sorted = false;
    }
    items.emplace_back(value, index);
}

void MapGpsTrace::ValueIndex::Sort() const
{
    // Stable, so that of equal values the one set last comes last and wins.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (out > 0 && items[out - 1].first == items[i].first)
            items[out - 1].second = items[i].second;
        else
            items[out++] = items[i];
    }
    items.resize(out);
    sorted = true;
}

const int32_t *MapGpsTrace::ValueIndex::Find(int32_t value) const
{
    if (!sorted)
        Sort();
    auto it = std::lower_bound(items.begin(), items.end(), value,
                               [](const auto &a, int32_t v) { return a.first < v; });
    return it != items.end() && it->first == value ? &it->second : nullptr;
}
