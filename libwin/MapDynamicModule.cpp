/*
 * Opens a map file through map_data and checks its header, descriptor, area record, layer table
 * and palette before the module can be used. The other methods then read layer, cluster, object
 * and text records from the file when asked, checking each one's size against the counts it
 * claims. Answers about style come from layer_control when a style file was loaded; otherwise they
 * come from the map file's own fields or from defaults. A text's objects are searched in two
 * steps: FindFirstObject sets find_first, find_position and find_layer, and FindNextObject
 * continues from there, so FindFirstObject must run first.
 */
#include "libwin/MapDynamicModule.h"

#include <cstring>

// Every table read from the file is checked to hold what its counts claim
// before anything is taken from it; a damaged file gives MapException with the
// failed check instead of a read outside the record.
#define MAP_FILE_CHECK(expr)                                                                                           \
    do {                                                                                                               \
        if (!(expr))                                                                                                   \
            throw MapException(#expr, "MapDynamicModule", __LINE__);                                                   \
    } while (0)

namespace {

// The header takes the first 128 bytes, so the descriptor starts right after it, at
// kDescriptorAddress.
constexpr int kHeaderSize = 128;
// Marks a search that was started over a text with no object list. This keeps it apart from
// find_first 0, which means no search has been started.
constexpr int32_t kEmptyList = -1;
constexpr int kDescriptorAddress = 128;

// Layer descriptor offsets.
constexpr int kLayerName = 4, kLayerKind = 36, kClusterX = 40, kClusterY = 44, kLayerFont = 48, kClusters = 52;

} // namespace

// If any check below throws, the members already built, map_data among them, are destroyed as the
// exception unwinds, so no half-opened module is left.
MapDynamicModule::MapDynamicModule(const MapText &fileName) : map_data(fileName)
{
    // Header: "MAP", the title, and a check byte making the XOR of all 128
    // bytes 0.
    {
        const MapRecordPtr header = map_data.GetPointer(0);
        MAP_FILE_CHECK(header.available() >= kHeaderSize);
        const unsigned char *h = header.data();
        MAP_FILE_CHECK(h[0] == 'M' && h[1] == 'A' && h[2] == 'P');
        unsigned char sum = 0;
        // The file's check byte is chosen so that all 128 bytes XOR to 0. Any single changed byte
        // makes sum nonzero.
        for (int i = 0; i < kHeaderSize; ++i)
            sum ^= h[i];
        MAP_FILE_CHECK(sum == 0);
        // Copies the title from bytes 3 to 126, which skips "MAP" and the check byte at 127. The
        // NUL at 124 ends the text even when the title fills every byte.
        std::memcpy(description, h + 3, 124);
        description[124] = '\0';
    }

    const MapRecordPtr desc = map_data.GetPointer(kDescriptorAddress);
    // The descriptor must be exactly 36 bytes. size is set to 36 rather than read, because only
    // this size passes the check.
    MAP_FILE_CHECK(desc.size() == 36);
    map_description.size = 36;
    map_description.area_addr = MapReadInt32(desc.data(), 4);
    map_description.layercfg_addr = MapReadInt32(desc.data(), 8);
    map_description.unused12 = MapReadInt32(desc.data(), 12);
    map_description.layer_addr = MapReadInt32(desc.data(), 16);
    map_description.palette_addr = MapReadInt32(desc.data(), 20);
    map_description.unused24 = MapReadInt32(desc.data(), 24);
    map_description.unused28 = MapReadInt32(desc.data(), 28);
    map_description.text_addr = MapReadInt32(desc.data(), 32);

    const MapRecordPtr a = Record(map_description.area_addr, 36, "area->size >= 36");
    area.size = 36;
    area.min_x = MapReadInt32(a.data(), 4);
    area.max_x = MapReadInt32(a.data(), 8);
    area.min_y = MapReadInt32(a.data(), 12);
    area.max_y = MapReadInt32(a.data(), 16);
    area.scale_x = MapReadInt32(a.data(), 20);
    area.scale_y = MapReadInt32(a.data(), 24);
    area.offset_x = MapReadInt32(a.data(), 28);
    area.offset_y = MapReadInt32(a.data(), 32);

    const MapRecordPtr layers = Record(map_description.layer_addr, 8, "layers->size >= 8");
    layer_num = MapReadInt32(layers.data(), 4);
    // Each entry of the layer table is 4 bytes after an 8-byte head, so 10 layers need a size of
    // at least 48. The product is taken in 64 bits so that a huge count cannot wrap round and
    // pass.
    MAP_FILE_CHECK(layer_num >= 0 && int64_t(layer_num) * 4 + 8 <= layers.size());
    map_layer_desc.resize(size_t(layer_num));
    for (int i = 0; i < layer_num; ++i)
        map_layer_desc[size_t(i)] = MapReadInt32(layers.data(), 8 + 4 * i);

    const MapRecordPtr pal = Record(map_description.palette_addr, 8, "palette->size >= 8");
    // The count is a 16-bit field read as signed, so a value with the high bit set comes out
    // negative and is refused.
    const int16_t count = int16_t(MapReadUInt16(pal.data(), 4));
    MAP_FILE_CHECK(count >= 0 && int64_t(count) * 24 + 8 <= pal.size());
    for (int i = 0; i < count; ++i) {
        // Each palette entry is 24 bytes: three ints for the pen, then three for the brush. A
        // count of 3 needs a size of at least 80.
        const unsigned char *e = pal.data() + 8 + 24 * i;
        palette.Append(MapPenStyle{MapReadInt32(e, 0), MapReadInt32(e, 4), MapReadInt32(e, 8)},
                    MapBrushStyle{MapReadInt32(e, 12), MapReadInt32(e, 16), MapReadInt32(e, 20)});
    }

    // 0 means no search has been started. FindNextObject asserts against this value.
    find_first = 0;
    layer_control.Load(fileName);

    // The tables read after the opening are checked now, as the ones above
    // are: a damaged one refuses the map here instead of failing a search
    // (the text table) or a build (the zoom table, read only without a
    // style file) long after.
    TextTable();
    // The zoom table is read by IsLayerVisible only when there is no style file, so it is checked
    // only in that case.
    if (!layer_control.loaded)
        ZoomTable();
}

MapDynamicModule::~MapDynamicModule() = default;

// A record of the file's tables. Address 0 is the header, which has no size
// field: a table pointing there is damaged.
MapRecordPtr MapDynamicModule::Record(int32_t address, int minimumSize, const char *check)
{
    if (address == 0)
        throw MapException("address != 0", "MapDynamicModule", __LINE__);
    MapRecordPtr r = map_data.GetPointer(address);
    // The check text passed in becomes the exception's message, so the failure names the table
    // whose size was short.
    if (r.size() < minimumSize)
        throw MapException(check, "MapDynamicModule", __LINE__);
    return r;
}

MapRecordPtr MapDynamicModule::LayerRecord(int _layer)
{
    MAP_ASSERT(_layer >= 0, "MapDynamicModule");
    MAP_ASSERT(_layer < LayerNum(), "MapDynamicModule");
    // A layer descriptor must reach at least kClusters (52), where its cluster address grid
    // begins.
    MapRecordPtr r = Record(map_layer_desc[size_t(_layer)], kClusters, "layer->size >= 52");
    const int32_t cx = MapReadInt32(r.data(), kClusterX), cy = MapReadInt32(r.data(), kClusterY);
    // The grid holds cx*cy addresses of 4 bytes each after offset 52. With cx 3 and cy 2, a size
    // of at least 76 is needed. The 64-bit product keeps a large grid from wrapping round. Each
    // call reads and checks the record again; nothing is cached.
    MAP_FILE_CHECK(cx >= 0 && cy >= 0 && int64_t(cx) * cy <= (r.size() - kClusters) / 4);
    return r;
}

MapRecordPtr MapDynamicModule::ClusterRecord(int _layer, int _cluster)
{
    const MapRecordPtr layer = LayerRecord(_layer);
    // Recomputes the grid size in 64 bits, the same way LayerRecord checked it, so the bound on
    // _cluster cannot wrap round.
    const int64_t clusters = int64_t(MapReadInt32(layer.data(), kClusterX)) * MapReadInt32(layer.data(), kClusterY);
    MAP_ASSERT(_cluster >= 0, "MapDynamicModule");
    MAP_ASSERT(_cluster < clusters, "MapDynamicModule");
    // A cluster's address sits at 52+4*_cluster in the layer record. Its record holds the object
    // count at offset 8 and the object addresses from offset 12.
    MapRecordPtr c = Record(MapReadInt32(layer.data(), kClusters + 4 * _cluster), 12, "cluster->size >= 12");
    const int32_t n = MapReadInt32(c.data(), 8);
    MAP_FILE_CHECK(n >= 0 && int64_t(n) * 4 + 12 <= c.size());
    return c;
}

MapXMLLayerControl *MapDynamicModule::GetLayerControl()
{
    return &layer_control;
}

const MapAreaStruct *MapDynamicModule::GetArea()
{
    return &area;
}

// Without a layer style file the file's zoom table decides. A map that has
// neither shows every layer at every zoom level rather than stopping the
// program over a table its file does not carry.
bool MapDynamicModule::IsLayerVisible(int _layer, int zoom)
{
    MAP_ASSERT(_layer >= 0, "MapDynamicModule");
    MAP_ASSERT(_layer < LayerNum(), "MapDynamicModule");
    if (layer_control.loaded) {
        // The style file's table has 150 layers; a layer beyond is never
        // named by it, so never shown.
        MAP_ASSERT(zoom >= 0 && zoom < MAX_SCALE, "MapDynamicModule");
        // A zoom is asserted in range only on this path. Without a style file, the zoom table
        // decides whatever zoom is passed in.
        return _layer < MAX_LAYER && layer_control.visible[_layer][zoom] != 0;
    }
    const MapRecordPtr r = ZoomTable();
    if (!r)
        return true;
    const int32_t count = MapReadInt32(r.data(), 4);
    // Zoom table entries are 8 bytes each: the layer as an int32 at 8+8i and the zoom as a signed
    // 16-bit value at 12+8i. A layer is visible only if some entry matches both. The count was
    // checked to fit in ZoomTable.
    for (int i = 0; i < count; ++i)
        if (MapReadInt32(r.data(), 8 + 8 * i) == _layer && int16_t(MapReadUInt16(r.data(), 12 + 8 * i)) == zoom)
            return true;
    return false;
}

bool MapDynamicModule::IsLayerTextVisible(int _layer, int zoom)
{
    MAP_ASSERT(_layer >= 0, "MapDynamicModule");
    MAP_ASSERT(_layer < LayerNum(), "MapDynamicModule");
    if (!layer_control.loaded)
        return true;
    // Layers past the style file's slots always show their texts. Other layers show them from zoom
    // SCALETEXT upward.
    return _layer >= MAX_LAYER || layer_control.layers[size_t(_layer)].SCALETEXT <= zoom;
}

// Layers beyond the style file's 150 slots answer like a map without one.
#define STYLE_OF(_layer) \
    (layer_control.loaded && (_layer) >= 0 && (_layer) < MAX_LAYER ? &layer_control.layers[size_t(_layer)] : nullptr)

int32_t MapDynamicModule::GetLayerTextColor(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->TEXTCOLOR : 0;
}

int32_t MapDynamicModule::GetLayerTextBkColor(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->TEXTBK : 0;
}

int MapDynamicModule::LayerNum()
{
    return layer_num;
}

int MapDynamicModule::GetClusterNum(int _layer)
{
    const MapPoint g = GetClusterGrid(_layer);
    // The grid product was checked in LayerRecord to fit inside the layer record's size.
    return g.x * g.y;
}

int MapDynamicModule::GetLayerKind(int _layer)
{
    // The kind always comes from the map file, even when a style file is loaded.
    return MapReadInt32(LayerRecord(_layer).data(), kLayerKind);
}

int MapDynamicModule::GetLayerFont(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    if (s)
        return s->FONT;
    // Without a style slot, the font is read from the layer descriptor at offset 48.
    return MapReadInt32(LayerRecord(_layer).data(), kLayerFont);
}

int MapDynamicModule::GetLayerTextNum(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->TEXT_NUM : 0;
}

MapTextStyle MapDynamicModule::GetLayerTextStyle(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->TextStyle() : MapTextStyle();
}

MapPenStyle MapDynamicModule::GetLayerPen(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->pen : MapPenStyle();
}

MapBrushStyle MapDynamicModule::GetLayerBrush(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? s->brush : MapBrushStyle();
}

int MapDynamicModule::GetLayerAddWidth(int _layer, int zoom)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    // Without a style slot the added width is 0, and zoom is not checked.
    if (!STYLE_OF(_layer))
        return 0;
    MAP_ASSERT(zoom >= 0 && zoom < MAX_SCALE, "MapDynamicModule");
    return layer_control.addWidth[_layer][zoom];
}

MapText MapDynamicModule::GetLayerName(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    if (s)
        return s->name;
    const MapRecordPtr r = LayerRecord(_layer);
    // Without a style slot, the name comes from the 32-byte field at offset 4 of the layer
    // descriptor.
    return MapText(reinterpret_cast<const char *>(r.data()) + kLayerName, 32);
}

MapXMLLayer MapDynamicModule::GetLayerStyle(int _layer)
{
    MAP_ASSERT(_layer >= 0 && _layer < LayerNum(), "MapDynamicModule");
    const MapXMLLayer *s = STYLE_OF(_layer);
    return s ? *s : MapXMLLayer();
}

int MapDynamicModule::GetObjectNum(int _layer, int _cluster)
{
    return MapReadInt32(ClusterRecord(_layer, _cluster).data(), 8);
}

MapPoint MapDynamicModule::GetClusterGrid(int _layer)
{
    const MapRecordPtr r = LayerRecord(_layer);
    return MapPoint(MapReadInt32(r.data(), kClusterX), MapReadInt32(r.data(), kClusterY));
}

int32_t MapDynamicModule::GetObjectAddress(int _layer, int _cluster, int _object)
{
    const MapRecordPtr c = ClusterRecord(_layer, _cluster);
    MAP_ASSERT(_object >= 0, "MapDynamicModule");
    // The object count at offset 8 was checked in ClusterRecord to fit the record, so this bound
    // keeps the read at 12+4*_object inside it.
    MAP_ASSERT(_object < MapReadInt32(c.data(), 8), "MapDynamicModule");
    return MapReadInt32(c.data(), 12 + 4 * _object);
}

MapRecordPtr MapDynamicModule::GetObject(int _layer, int _cluster, int _object)
{
    return GetObjectAt(GetObjectAddress(_layer, _cluster, _object));
}

MapRecordPtr MapDynamicModule::GetObjectAt(int32_t address)
{
    MapRecordPtr r = map_data.GetPointer(address);
    // An object record has no size check through Record. MapObjectCheck judges it by the bytes
    // available from address to the end of the file.
    if (!MapObjectCheck(r.data(), r.available()))
        throw MapException("object record error", "MapDynamicModule", __LINE__);
    return r;
}

void MapDynamicModule::GetClusterObjects(int _layer, int _cluster, std::vector<int32_t> &objects)
{
    const MapRecordPtr c = ClusterRecord(_layer, _cluster);
    const int n = MapReadInt32(c.data(), 8);
    std::vector<int32_t> addresses(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        addresses[size_t(i)] = MapReadInt32(c.data(), 12 + 4 * i);
    // The cluster's addresses go in front of whatever objects already held, in the cluster's
    // order.
    objects.insert(objects.begin(), addresses.begin(), addresses.end());
}

MapPenStyle MapDynamicModule::GetPalettePen(int index)
{
    return palette.GetPen(index);
}

MapBrushStyle MapDynamicModule::GetPaletteBrush(int index)
{
    return palette.GetBrush(index);
}

int MapDynamicModule::GetPaletteCount()
{
    return palette.GetCount();
}

// Objects without a text carry text address 0 (the header is no text record).
MapText MapDynamicModule::GetText(int32_t address)
{
    if (address <= 0)
        return MapText();
    const MapRecordPtr r = Record(address, 8, "text->size >= 8");
    // The text takes the bytes from offset 8 to the end of the record. Offset 4 holds the text's
    // object list address, which FindFirstObject reads.
    return MapText(reinterpret_cast<const char *>(r.data()) + 8, r.size() - 8);
}

MapRecordPtr MapDynamicModule::ZoomTable()
{
    const int32_t table = map_description.layercfg_addr;
    // Address 0 or -1 means the map has no zoom table. The null record returned makes
    // IsLayerVisible treat every layer as visible.
    if (table == 0 || table == -1)
        return MapRecordPtr();
    MapRecordPtr r = Record(table, 8, "layercfg->size >= 8");
    const int32_t count = MapReadInt32(r.data(), 4);
    MAP_FILE_CHECK(count >= 0 && int64_t(count) * 8 + 8 <= r.size());
    return r;
}

MapRecordPtr MapDynamicModule::TextTable()
{
    MapRecordPtr r = Record(map_description.text_addr, 12, "hash->size >= 12");
    // Only an index of function kind 0 is accepted. Any other value refuses the map at opening.
    MAP_FILE_CHECK(MapReadInt32(r.data(), 4) == 0); // hash->fun == 0: the one index kind
    const int32_t n = MapReadInt32(r.data(), 8);
    // The text table holds n addresses of 4 bytes from offset 12, so n 5 needs a size of at least
    // 32.
    MAP_FILE_CHECK(n >= 0 && int64_t(n) * 4 + 12 <= r.size());
    return r;
}

std::vector<int32_t> MapDynamicModule::TextAddresses()
{
    const MapRecordPtr r = TextTable();
    const int32_t n = MapReadInt32(r.data(), 8);
    std::vector<int32_t> list(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        list[size_t(i)] = MapReadInt32(r.data(), 12 + 4 * i);
    return list;
}

int32_t MapDynamicModule::FindText(const MapText &text)
{
    // A linear scan in table order that returns the first text equal to the given one when only
    // a-z are compared without case. Each text record is read and checked on the way, so a damaged
    // one throws even if a later text would match.
    for (int32_t address : TextAddresses())
        if (!MapStrDiffNoCase(GetText(address), text))
            return address;
    return -1;
}

int32_t MapDynamicModule::FindFirstObject(int32_t textAddress, int layer)
{
    const MapRecordPtr t = Record(textAddress, 8, "text->size >= 8");
    find_first = MapReadInt32(t.data(), 4);
    // A text without an object list (address 0 or below) has no objects; the
    // search is still started, so that FindNextObject answers -1.
    if (find_first <= 0)
        find_first = kEmptyList;
    // A negative layer means objects of every layer are returned.
    find_position = 0;
    find_layer = layer;
    return FindNextObject();
}

int32_t MapDynamicModule::FindNextObject()
{
    // Fires if FindNextObject is called before any FindFirstObject.
    MAP_ASSERT(find_first != 0, "MapDynamicModule");
    if (find_first == kEmptyList)
        return -1;
    const MapRecordPtr list = Record(find_first, 8, "list->size >= 8");
    const int32_t count = MapReadInt32(list.data(), 4);
    MAP_FILE_CHECK(count >= 0 && int64_t(count) * 8 + 8 <= list.size());
    // List entries are 8 bytes: the object address at 8+8i and its layer at 12+8i. find_position
    // moves past an entry before it is returned. With entries (A,2), (B,5), (C,2) and layer 2, the
    // first call gives A, the next skips B and gives C, and the one after gives -1.
    while (find_position < count) {
        const int32_t object = MapReadInt32(list.data(), 8 + 8 * find_position);
        const int32_t layer = MapReadInt32(list.data(), 12 + 8 * find_position);
        ++find_position;
        if (find_layer < 0 || layer == find_layer)
            return object;
    }
    return -1;
}

void MapDynamicModule::FindTexts(MapList<MapText> &result, const MapText &part)
{
    // Texts are added in table order, and equal texts are not merged. An empty part matches
    // nothing, because MapStrFindNoCase returns -1 for it.
    result.clear();
    for (int32_t address : TextAddresses()) {
        MapText t = GetText(address);
        if (MapStrFindNoCase(t, part) != -1)
            result.push_back(t);
    }
}

const char *MapDynamicModule::GetDescription()
{
    return description;
}

MapText MapDynamicModule::GetFileName()
{
    return map_data.GetFileName();
}

int32_t MapDynamicModule::GetFileSize()
{
    return map_data.GetFileSize();
}

int MapDynamicModule::GetPushpinScale()
{
    return layer_control.loaded ? layer_control.pushpinScale : 0;
}

bool MapDynamicModule::IsLayerFixed(int _layer)
{
    // True for every valid layer index; false only for an index outside the layer table.
    return _layer >= 0 && _layer < LayerNum();
}
