/*
 * Writes binary map files and their XML layer descriptions. MapWriter collects palette entries,
 * layers, zoom-table entries and object records. Each record gets a Header, then its
 * object-specific fields, and Finish writes its size. Build lays everything out as one
 * little-endian image, in this order: header, descriptor, area, palette, zoom table, objects,
 * texts, text index, clusters, layers, layer table. It then patches the section addresses into the
 * descriptor at byte 128, and ObjectAddress and the other getters report those addresses
 * afterwards. Each distinct text is stored once in the 1250 code page, with a list of every object
 * using it. LyrWriter emits layers, scales and lookup lists as XML text.
 */
#include "tools/mapgen/MapGen.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace MapGen {

namespace {

// Every name and text written into either file goes through this conversion from UTF-8.
std::string Cp1250(const std::string &utf8)
{
    const QByteArray b = CodePage::toCp1250(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return std::string(b.constData(), size_t(b.size()));
}

// Little-endian: 0x01020304 is pushed as the bytes 04 03 02 01.
void Put32(std::vector<uint8_t> &b, int32_t v)
{
    const auto u = uint32_t(v);
    b.push_back(uint8_t(u));
    b.push_back(uint8_t(u >> 8));
    b.push_back(uint8_t(u >> 16));
    b.push_back(uint8_t(u >> 24));
}

// Only the low 16 bits of v are kept, so a value above 65535 wraps.
void Put16(std::vector<uint8_t> &b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
}

// Overwrites four bytes already in b, to patch a size or an address once it is known; at+3 must
// lie inside b.
void Set32(std::vector<uint8_t> &b, size_t at, int32_t v)
{
    const auto u = uint32_t(v);
    b[at] = uint8_t(u);
    b[at + 1] = uint8_t(u >> 8);
    b[at + 2] = uint8_t(u >> 16);
    b[at + 3] = uint8_t(u >> 24);
}

void Align4(std::vector<uint8_t> &b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// The current size serves as the next address. Every address is stored in 32 bits, so an image
// past INT32_MAX throws.
int32_t Here(const std::vector<uint8_t> &b)
{
    if (b.size() > size_t(INT32_MAX))
        throw std::runtime_error("map file too large");
    return int32_t(b.size());
}

// Header of an object record; the size is set by Finish.
std::vector<uint8_t> Header(int type, int style)
{
    // The 12 header bytes are the size (4 bytes), the type (1), a zero byte, the style (2), and
    // four zero bytes.
    std::vector<uint8_t> r;
    Put32(r, 0);
    r.push_back(uint8_t(type));
    r.push_back(0);
    Put16(r, style);
    Put32(r, 0);
    return r;
}

std::vector<uint8_t> Finish(std::vector<uint8_t> r)
{
    // Writes the record's final length into its first four bytes. Only records that pass through
    // Add get this, so AddRawObject records keep whatever size they already carry.
    Set32(r, 0, int32_t(r.size()));
    return r;
}

void PutPoint(std::vector<uint8_t> &r, MapPoint p)
{
    Put32(r, p.x);
    Put32(r, p.y);
}

void PutName(std::vector<uint8_t> &r, const std::string &name)
{
    const std::string cp = Cp1250(name);
    r.insert(r.end(), cp.begin(), cp.end());
    r.push_back(0);
}

} // namespace

MapAreaStruct AreaForBox(int32_t lonMin, int32_t latMin, int32_t lonMax, int32_t latMax, double metresPerUnit)
{
    // Scales are micro-degrees per unit times 100000, and longitude is widened by the cosine of
    // the mid latitude. At the equator with 1 m per unit, both scales are lround(8.98311*100000) =
    // 898311, and scale_y is negated. A box 10000 micro-degrees wide then gets max_x =
    // ceil(10000*100000/898311) = 1114.
    const double midLat = (double(latMin) + latMax) / 2e6;
    const double microPerMetreLat = 1e6 / 111320.0;
    const double microPerMetreLon = 1e6 / (111320.0 * std::cos(midLat * M_PI / 180.0));
    MapAreaStruct a;
    a.scale_x = int32_t(std::lround(microPerMetreLon * metresPerUnit * 100000.0));
    a.scale_y = -int32_t(std::lround(microPerMetreLat * metresPerUnit * 100000.0));
    a.offset_x = lonMin;
    a.offset_y = latMax; // y = 0 at the north edge, growing southward
    a.min_x = 0;
    a.min_y = 0;
    // Both limits round up so that the whole box fits. With y counted from the north edge, the
    // negative span divided by the negative scale_y gives a positive max_y.
    a.max_x = int32_t(std::ceil((double(lonMax) - lonMin) * 100000.0 / a.scale_x));
    a.max_y = int32_t(std::ceil((double(latMin) - latMax) * 100000.0 / a.scale_y));
    return a;
}

MapAreaStruct AreaAround(int32_t lonCentre, int32_t latCentre, int32_t widthMetres, int32_t heightMetres,
                         double metresPerUnit)
{
    const double microPerMetreLat = 1e6 / 111320.0;
    const double microPerMetreLon = 1e6 / (111320.0 * std::cos(latCentre / 1e6 * M_PI / 180.0));
    // The half extents are truncated to whole micro-degrees, so each side can come out up to one
    // micro-degree short of the metres asked for.
    const auto halfW = int32_t(widthMetres * microPerMetreLon / 2), halfH = int32_t(heightMetres * microPerMetreLat / 2);
    return AreaForBox(lonCentre - halfW, latCentre - halfH, lonCentre + halfW, latCentre + halfH, metresPerUnit);
}

// ---------------------------------------------------------------- MapWriter

MapWriter::MapWriter(const std::string &title) : m_title(title)
{
    // Until the caller sets an area, it spans 0..1000 units on both axes, at scale 100000 and
    // -100000.
    m_area.min_x = 0;
    m_area.max_x = 1000;
    m_area.min_y = 0;
    m_area.max_y = 1000;
    m_area.scale_x = 100000;
    m_area.scale_y = -100000;
}

int MapWriter::AddPalette(const MapPenStyle &pen, const MapBrushStyle &brush)
{
    m_palette.emplace_back(pen, brush);
    // Returns the new entry's palette index, counting from 0.
    return int(m_palette.size()) - 1;
}

int MapWriter::AddLayer(const std::string &name, int kind, int clustersX, int clustersY, int font)
{
    Layer l;
    l.name = name;
    l.kind = kind;
    // Cluster counts below 1 are raised to 1, so the grid always has at least one cell. Returns
    // the layer's index.
    l.clustersX = std::max(clustersX, 1);
    l.clustersY = std::max(clustersY, 1);
    l.font = font;
    m_layers.push_back(std::move(l));
    return int(m_layers.size()) - 1;
}

void MapWriter::ShowLayerAt(int layer, int zoom)
{
    // Entries go into the zoom table in call order, and duplicates are kept.
    m_zoomTable.emplace_back(layer, zoom);
}

// Add is the common end of the Add* builders. It throws invalid_argument for a layer index outside
// the added layers, finishes the record's size, and returns the object's index within its layer,
// the index ObjectAddress takes after Build.
int MapWriter::Add(int layer, std::vector<uint8_t> record, const std::string &text)
{
    if (layer < 0 || layer >= int(m_layers.size()))
        throw std::invalid_argument("no such layer");
    Object o;
    o.record = Finish(std::move(record));
    o.text = text;
    m_layers[size_t(layer)].objects.push_back(std::move(o));
    return int(m_layers[size_t(layer)].objects.size()) - 1;
}

int MapWriter::AddPolyline(int layer, const std::vector<MapPoint> &points, int style, const std::string &text)
{
    // A polyline with fewer than two points throws before anything is stored.
    if (points.size() < 2)
        throw std::invalid_argument("a polyline needs two points");
    auto r = Header(MAP_OBJECT_POLYLINE, style);
    Put32(r, int32_t(points.size()));
    for (MapPoint p : points)
        PutPoint(r, p);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddArea(int layer, MapPoint reference, const std::vector<MapPoint> &points, int style,
                       const std::string &text)
{
    // An area's record holds its reference point before the count. Unlike a polyline, any point
    // count is accepted, zero included.
    auto r = Header(MAP_OBJECT_AREA, style);
    PutPoint(r, reference);
    Put32(r, int32_t(points.size()));
    for (MapPoint p : points)
        PutPoint(r, p);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddPoint(int layer, MapPoint p, int style, const std::string &text)
{
    auto r = Header(MAP_OBJECT_POINT, style);
    PutPoint(r, p);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddBox(int layer, int type, MapPoint a, MapPoint b, int style, const std::string &text)
{
    // The object type is the caller's choice; the record holds just the two corners.
    auto r = Header(type, style);
    PutPoint(r, a);
    PutPoint(r, b);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddTextBox(int layer, MapPoint a, MapPoint b, const std::string &boxText, int style,
                          const std::string &text)
{
    auto r = Header(MAP_OBJECT_TEXTBOX, style);
    PutPoint(r, a);
    PutPoint(r, b);
    // Zero-pads the record to the fixed offset where the text begins, then writes the text in
    // 1250, ending with a NUL byte.
    r.resize(MapObjectLayout::TextBoxText, 0);
    PutName(r, boxText);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddBitmapFile(int layer, MapPoint p, int width, int height, int flags, const std::string &fileName,
                             int style, const std::string &text)
{
    auto r = Header(MAP_OBJECT_BITMAPFILE, style);
    PutPoint(r, p);
    Put32(r, width);
    Put32(r, height);
    // Flags take one byte, so only their low 8 bits are written.
    r.push_back(uint8_t(flags));
    r.resize(MapObjectLayout::BitmapName, 0);
    PutName(r, fileName);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddResourceBitmap(int layer, MapPoint p, int width, int height, const std::string &resource,
                                 int style, const std::string &text)
{
    auto r = Header(MAP_OBJECT_RESBITMAP, style);
    PutPoint(r, p);
    Put32(r, width);
    Put32(r, height);
    r.resize(MapObjectLayout::BitmapName, 0);
    PutName(r, resource);
    return Add(layer, std::move(r), text);
}

int MapWriter::AddChildMap(int layer, MapPoint a, MapPoint b, const std::string &childFileName, const std::string &text)
{
    auto r = Header(MAP_OBJECT_CHILDMAP, 0);
    PutPoint(r, a);
    PutPoint(r, b);
    r.resize(MapObjectLayout::ChildMapName, 0);
    PutName(r, childFileName);
    return Add(layer, std::move(r), text);
}

// A raw record is stored exactly as given, without Finish and without a text. A non-empty clusters
// list replaces the cells ClustersOf would compute.
int MapWriter::AddRawObject(int layer, const std::vector<uint8_t> &record, const std::vector<int> &clusters)
{
    if (layer < 0 || layer >= int(m_layers.size()))
        throw std::invalid_argument("no such layer");
    Object o;
    o.record = record;
    o.clusters = clusters;
    m_layers[size_t(layer)].objects.push_back(std::move(o));
    return int(m_layers[size_t(layer)].objects.size()) - 1;
}

int MapWriter::ObjectCount() const
{
    int n = 0;
    for (const Layer &l : m_layers)
        n += int(l.objects.size());
    return n;
}

std::vector<int> MapWriter::ClustersOf(const Layer &layer, const Object &o) const
{
    if (!o.clusters.empty())
        return o.clusters;
    if (layer.kind == 1 || (layer.clustersX == 1 && layer.clustersY == 1))
        return {0};
    const auto *obj = reinterpret_cast<const MapObjectStruct *>(o.record.data());
    const MapPoint lo = MapObjectMinPoint(obj), hi = MapObjectMaxPoint(obj);
    // In 64 bits, as the engine sizes its clusters: an area may be wider
    // than 2^31 units.
    const int64_t w = (int64_t(m_area.max_x) - m_area.min_x) / layer.clustersX;
    const int64_t h = (int64_t(m_area.max_y) - m_area.min_y) / layer.clustersY;
    auto column = [&](int x) {
        // When the area is narrower than the grid, w is 0 and every object falls in column 0; the
        // same holds for h and band 0.
        return w > 0 ? int(std::clamp<int64_t>((int64_t(x) - m_area.min_x) / w, 0, layer.clustersX - 1)) : 0;
    };
    auto band = [&](int y) {
        return h > 0 ? int(std::clamp<int64_t>((int64_t(y) - m_area.min_y) / h, 0, layer.clustersY - 1)) : 0;
    };
    std::vector<int> out;
    const int r1 = layer.clustersY - 1 - band(hi.y), r2 = layer.clustersY - 1 - band(lo.y);
    for (int r = r1; r <= r2; ++r)
        for (int c = column(lo.x); c <= column(hi.x); ++c)
            out.push_back(r * layer.clustersX + c);
    return out;
}

std::vector<uint8_t> MapWriter::Build()
{
    // The first 128 bytes hold the header: signature, title and check byte, filled last. The next
    // 36 hold the descriptor, patched at the end with the section addresses.
    std::vector<uint8_t> f(128 + 36, 0);

    // Area record.
    m_areaAddress = Here(f);
    // Each section starts with its own byte size. The area record is nine 32-bit fields, 36 bytes.
    Put32(f, 36);
    Put32(f, m_area.min_x);
    Put32(f, m_area.max_x);
    Put32(f, m_area.min_y);
    Put32(f, m_area.max_y);
    Put32(f, m_area.scale_x);
    Put32(f, m_area.scale_y);
    Put32(f, m_area.offset_x);
    Put32(f, m_area.offset_y);

    // Palette.
    m_paletteAddress = Here(f);
    // 8 header bytes (size, then the count and a zero, 16 bits each) plus 24 bytes for each
    // pen-and-brush entry of six 32-bit fields.
    Put32(f, int32_t(8 + 24 * m_palette.size()));
    Put16(f, int(m_palette.size()));
    Put16(f, 0);
    for (const auto &[pen, brush] : m_palette) {
        Put32(f, pen.width);
        Put32(f, pen.kind);
        Put32(f, pen.color);
        Put32(f, brush.kind);
        Put32(f, brush.color);
        Put32(f, brush.color2);
    }

    // Zoom table.
    int32_t zoomAddress = 0;
    // Without any ShowLayerAt call no zoom table is written, and its descriptor slot stays 0.
    if (!m_zoomTable.empty()) {
        zoomAddress = Here(f);
        // 8 bytes of size and count, then 8 per entry: the layer in 32 bits, the zoom in 16, and
        // two zero bytes.
        Put32(f, int32_t(8 + 8 * m_zoomTable.size()));
        Put32(f, int32_t(m_zoomTable.size()));
        for (const auto &[layer, zoom] : m_zoomTable) {
            Put32(f, layer);
            Put16(f, zoom);
            Put16(f, 0);
        }
    }

    // Object records; texts collected in order of first use.
    std::vector<std::string> texts;
    // uses maps each distinct 1250 text to the (object address, layer index) pairs of the objects
    // carrying it. The map is ordered by text, so texts keeps the order of first use.
    std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> uses; // text -> (object, layer)
    for (size_t li = 0; li < m_layers.size(); ++li) {
        Layer &l = m_layers[li];
        l.objectAddresses.clear();
        for (Object &o : l.objects) {
            // Objects start on 4-byte boundaries, and their addresses are kept for the clusters
            // and for ObjectAddress.
            Align4(f);
            l.objectAddresses.push_back(Here(f));
            if (!o.text.empty()) {
                const std::string cp = Cp1250(o.text);
                if (!uses.count(cp))
                    texts.push_back(cp);
                // Taken before the insert, Here(f) is the object's own address.
                uses[cp].emplace_back(Here(f), int32_t(li));
            }
            f.insert(f.end(), o.record.begin(), o.record.end());
        }
    }

    // Text records, their object lists, and the objects' text fields.
    m_textAddresses.clear();
    std::map<std::string, int32_t> textAddress;
    // A text record holds its size, a list address left at 0, then the bytes with no terminator.
    // The second pass writes each list, patches its address into the record at +4, and puts the
    // text's address into every object that uses it.
    for (const std::string &t : texts) {
        Align4(f);
        textAddress[t] = Here(f);
        Put32(f, int32_t(8 + t.size()));
        Put32(f, 0);
        f.insert(f.end(), t.begin(), t.end());
    }
    for (const std::string &t : texts) {
        Align4(f);
        const int32_t list = Here(f);
        const auto &u = uses[t];
        Put32(f, int32_t(8 + 8 * u.size()));
        Put32(f, int32_t(u.size()));
        for (const auto &[object, layer] : u) {
            Put32(f, object);
            Put32(f, layer);
            Set32(f, size_t(object) + MapObjectLayout::Text, textAddress[t]);
        }
        Set32(f, size_t(textAddress[t]) + 4, list);
    }
    // m_textAddresses is keyed by the 1250 form, which is why TextAddress converts its argument.
    for (const auto &[t, a] : textAddress)
        m_textAddresses[t] = a;

    Align4(f);
    // The text index holds its size, a zero word, the count, then one address per text in
    // first-use order.
    m_textIndexAddress = Here(f);
    Put32(f, int32_t(12 + 4 * texts.size()));
    Put32(f, 0);
    Put32(f, int32_t(texts.size()));
    for (const std::string &t : texts)
        Put32(f, textAddress[t]);

    // Clusters.
    for (Layer &l : m_layers) {
        // Each layer gets clustersX*clustersY cluster records in index order, empty ones included.
        // An object that touches several cells is listed in each, and indices outside the grid,
        // which only raw clusters can give, are dropped.
        std::vector<std::vector<int32_t>> members(size_t(l.clustersX) * size_t(l.clustersY));
        for (size_t i = 0; i < l.objects.size(); ++i)
            for (int c : ClustersOf(l, l.objects[i]))
                if (c >= 0 && size_t(c) < members.size())
                    members[size_t(c)].push_back(l.objectAddresses[i]);
        l.clusterAddresses.clear();
        for (const auto &m : members) {
            l.clusterAddresses.push_back(Here(f));
            // A cluster record holds 12 bytes of size, zero and count, then 4 bytes per member
            // address.
            Put32(f, int32_t(12 + 4 * m.size()));
            Put32(f, 0);
            Put32(f, int32_t(m.size()));
            for (int32_t a : m)
                Put32(f, a);
        }
    }

    // Layer descriptors and the layer table.
    for (Layer &l : m_layers) {
        l.address = Here(f);
        // A layer descriptor holds its size, a 32-byte name (at most 31 bytes of 1250 text,
        // zero-padded, then a 0), the kind, the grid, the font, and one address per cluster; 52 =
        // 4+32+16.
        Put32(f, int32_t(52 + 4 * l.clusterAddresses.size()));
        std::string name = Cp1250(l.name);
        name.resize(31, '\0');
        f.insert(f.end(), name.begin(), name.end());
        f.push_back(0);
        Put32(f, l.kind);
        Put32(f, l.clustersX);
        Put32(f, l.clustersY);
        Put32(f, l.font);
        for (int32_t a : l.clusterAddresses)
            Put32(f, a);
    }
    m_layerTableAddress = Here(f);
    Put32(f, int32_t(8 + 4 * m_layers.size()));
    Put32(f, int32_t(m_layers.size()));
    for (const Layer &l : m_layers)
        Put32(f, l.address);

    // Descriptor.
    Set32(f, 128, 36);
    // Descriptor slots are fixed offsets from byte 128, and any slot not set here stays 0.
    Set32(f, 132, m_areaAddress);
    Set32(f, 136, zoomAddress);
    Set32(f, 144, m_layerTableAddress);
    Set32(f, 148, m_paletteAddress);
    Set32(f, 160, m_textIndexAddress);

    // Header: "MAP", the title, the check byte.
    f[0] = 'M';
    f[1] = 'A';
    f[2] = 'P';
    // Title bytes go right after MAP and are cut at 124, so they end by byte 126 and never reach
    // the check byte.
    const std::string title = Cp1250(m_title).substr(0, 124);
    std::memcpy(f.data() + 3, title.data(), title.size());
    uint8_t sum = 0;
    // The check byte at 127 is the XOR of bytes 0 to 126; nothing after the header is covered.
    for (int i = 0; i < 127; ++i)
        sum ^= f[size_t(i)];
    f[127] = sum;
    return f;
}

void MapWriter::Write(const std::string &path)
{
    // The image is built before the file is opened, so a build error writes nothing. Missing
    // parent folders are created, an existing file is replaced, and a failed open or write throws
    // runtime_error.
    const std::vector<uint8_t> bytes = Build();
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int32_t MapWriter::ObjectAddress(int layer, int index) const
{
    // Addresses are those of the last Build; before any Build the empty lists make at() throw
    // out_of_range.
    return m_layers.at(size_t(layer)).objectAddresses.at(size_t(index));
}

int32_t MapWriter::TextAddress(const std::string &text) const
{
    // Returns -1 for a text no object used, and for any text before Build.
    const auto it = m_textAddresses.find(Cp1250(text));
    return it == m_textAddresses.end() ? -1 : it->second;
}

int32_t MapWriter::LayerAddress(int layer) const
{
    return m_layers.at(size_t(layer)).address;
}

int32_t MapWriter::ClusterAddress(int layer, int cluster) const
{
    // Before any Build the cluster list is empty, so this throws out_of_range.
    return m_layers.at(size_t(layer)).clusterAddresses.at(size_t(cluster));
}

// ---------------------------------------------------------------- LyrWriter

std::string RgbText(int32_t colour)
{
    // The low byte is written first, as the first RGB value: 0x0000FF gives RGB(255,0,0).
    return "RGB(" + std::to_string(colour & 0xFF) + "," + std::to_string((colour >> 8) & 0xFF) + ","
           + std::to_string((colour >> 16) & 0xFF) + ")";
}

void LyrWriter::ShowAt(int zoom, const std::vector<std::string> &abrs)
{
    // Repeated calls for one zoom append to its list, and duplicates are kept.
    auto &v = m_scales[zoom];
    v.insert(v.end(), abrs.begin(), abrs.end());
}

std::string LyrWriter::Text() const
{
    // The declaration names windows-1250, so names, abbreviations and lookup entries are
    // converted; FONT, SMALLFONT and the char set are written as given.
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<LAYERS>\n";
    auto el = [&s](const char *name, const std::string &text) {
        s += std::string("  <") + name + ">" + text + "</" + name + ">\n";
    };
    for (const LyrLayer &l : m_layers) {
        s += "<LAYER>\n";
        // Optional fields are left out at their unset values: a negative number or scale, a zero
        // width or colour, an empty string. Black (0) can therefore be written only for TEXTBK and
        // TEXTBORDER, which use a negative value as unset.
        if (l.num >= 0)
            el("NUM", std::to_string(l.num));
        el("NAME", Cp1250(l.name));
        el("ABR", Cp1250(l.abr));
        if (!l.font.empty())
            el("FONT", l.font);
        if (!l.smallFont.empty())
            el("SMALLFONT", l.smallFont);
        if (l.smallFontScale >= 0)
            el("SMALLFONTSCALE", std::to_string(l.smallFontScale));
        if (l.textNum)
            el("TEXT_NUM", std::to_string(l.textNum));
        if (l.penWidth)
            el("PENWIDTH", std::to_string(l.penWidth));
        if (l.penColor)
            el("PENCOLOR", RgbText(l.penColor));
        if (l.brushColor)
            el("BRUSHCOLOR", RgbText(l.brushColor));
        if (l.smallPenColor)
            el("SMALLPENCOLOR", RgbText(l.smallPenColor));
        if (l.textColor)
            el("TEXTCOLOR", RgbText(l.textColor));
        if (l.textBk >= 0)
            el("TEXTBK", RgbText(l.textBk));
        if (l.textBorder >= 0)
            el("TEXTBORDER", RgbText(l.textBorder));
        // TEXTCENTER and TOUPPER are flags, written as empty elements.
        if (l.textCenter)
            s += "  <TEXTCENTER></TEXTCENTER>\n";
        if (l.toUpper)
            s += "  <TOUPPER></TOUPPER>\n";
        if (l.scaleText >= 0)
            el("SCALETEXT", std::to_string(l.scaleText));
        for (int w : l.addLayerWidth)
            el("ADDLAYERWIDTH", std::to_string(w));
        if (!l.pointType.empty())
            el("POINTTYPE", Cp1250(l.pointType));
        s += "</LAYER>\n";
    }
    // Scales come after all layers, then the city, street, region and hint lists, one element per
    // entry.
    for (const auto &[zoom, abrs] : m_scales) {
        s += "<SCALE>\n";
        el("NUM", std::to_string(zoom));
        for (const std::string &a : abrs)
            el("L", Cp1250(a));
        s += "</SCALE>\n";
    }
    for (const std::string &a : m_city)
        el("CITY", Cp1250(a));
    for (const std::string &a : m_street)
        el("STREET", Cp1250(a));
    for (const std::string &a : m_region)
        el("REGION", Cp1250(a));
    for (const std::string &a : m_hint)
        el("H", Cp1250(a));
    if (!m_charSet.empty())
        el("MAP_FONT_CHAR_SET", m_charSet);
    if (m_pushpinScale >= 0)
        el("MAP_PUSHPIN_SCALE", std::to_string(m_pushpinScale));
    s += "</LAYERS>\n";
    return s;
}

void LyrWriter::Write(const std::string &path) const
{
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // As with maps, missing folders are created, an existing file is replaced, and a failed write
    // throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string t = Text();
    out.write(t.data(), std::streamsize(t.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace MapGen
