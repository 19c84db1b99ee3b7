#include "libwin/MapWindowsDIB.h"

#include "libwin/MapPath.h"

#include <QFile>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kMinInfoHeaderSize = 40;
constexpr int kMaxInfoHeaderSize = 124; // BITMAPV5HEADER
constexpr int kMaxSide = 32767;
// No picture a map draws comes near this (16 M pixels, 64 MB decoded): a
// larger declared size is refused before anything is allocated.
constexpr uint64_t kMaxPixels = 16u * 1024u * 1024u;

uint16_t ReadU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t ReadI32(const uint8_t *p) { return int32_t(ReadU32(p)); }
void WriteU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

QImage WhiteKeyed(const QImage &opaque)
{
    QImage keyed = opaque.convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] | 0xFF000000u) == white && qAlpha(line[x]) == 255)
                line[x] = 0;
    }
    return std::move(keyed).convertToFormat(QImage::Format_ARGB32_Premultiplied); // in place
}

// Run-length pictures are decoded here rather than by the image library: a
// stream may leave pixels out (deltas, ends of line, the end of the picture)
// and its declared size says nothing about the work, so the decoder must
// start from defined pixels, refuse a stream that stops short and keep the
// picture in proportion to the bytes that describe it.
//
// Bound: a two-byte run draws at most 255 pixels, so a stream written pixel
// by pixel describes at most 128 pixels per byte. Pictures get twice that
// room for codes that skip pixels, counted over the bytes up to the code
// that completes the picture (what follows it describes nothing), and a
// small picture whatever its stream.
constexpr uint64_t kRlePixelsPerByte = 256;
constexpr uint64_t kRleFreePixels = 64 * 64;

// One pass over the RLE8 (bits 8) or RLE4 (bits 4) stream of a bottom-up
// picture. With `image` null it only follows the codes; otherwise it writes
// the pixels into `image` (colour indices through `colours`; pixels the
// stream skips keep what the image holds). Returns the bytes up to and
// including the code that completes the picture (an end-of-picture code, or
// the end of the top row), 0 when the stream ends before the picture is
// complete or completes it before drawing a single pixel.
size_t WalkRle(const uint8_t *d, size_t n, int bits, int width, int height, QImage *image, const QRgb *colours)
{
    int64_t x = 0, y = 0;
    bool drawn = false;
    uchar *bits0 = image ? image->bits() : nullptr;
    const qsizetype stride = image ? image->bytesPerLine() : 0;
    // Runs are cut at the row's end; rows above the top are not drawn.
    auto span = [&](int count) -> QRgb * {
        drawn = drawn || count > 0;
        if (!bits0 || x >= width || y >= height)
            return nullptr;
        return reinterpret_cast<QRgb *>(bits0 + qsizetype(height - 1 - y) * stride) + x;
    };
    auto rowLeft = [&](int count) { return int(std::min<int64_t>(count, x < width ? width - x : 0)); };
    size_t pos = 0;
    while (pos + 2 <= n) {
        const uint8_t a = d[pos], b = d[pos + 1];
        pos += 2;
        if (a > 0) { // a pixels of b (RLE4: its two nibbles in turn)
            if (QRgb *line = span(a)) {
                const int m = rowLeft(a);
                if (bits == 8)
                    std::fill(line, line + m, colours[b]);
                else
                    for (int i = 0; i < m; ++i)
                        line[i] = colours[i % 2 == 0 ? b >> 4 : b & 0x0F];
            }
            x += a;
        } else if (b == 0) { // end of line
            x = 0;
            if (++y >= height)
                return drawn ? pos : 0;
        } else if (b == 1) { // end of picture
            return drawn ? pos : 0;
        } else if (b == 2) { // delta: right and up
            if (pos + 2 > n)
                return 0;
            x += d[pos];
            y += d[pos + 1];
            pos += 2;
            if (y >= height)
                return drawn ? pos : 0;
        } else { // b pixels given one by one, padded to a 16-bit boundary
            const size_t bytes = bits == 8 ? b : (size_t(b) + 1) / 2;
            if (pos + bytes > n)
                return 0;
            if (QRgb *line = span(b)) {
                const int m = rowLeft(b);
                for (int i = 0; i < m; ++i)
                    line[i] = colours[bits == 8 ? d[pos + size_t(i)]
                                                : (i % 2 == 0 ? d[pos + size_t(i / 2)] >> 4 : d[pos + size_t(i / 2)] & 0x0F)];
            }
            x += b;
            pos += bytes + (bytes & 1);
        }
    }
    // The stream ran out: complete only when the top row is full.
    return (y == height - 1 && x >= width) ? pos : 0;
}

QImage RleImage(const uint8_t *info, size_t dataSize, uint64_t pixelOffset, int bits, int width, int height,
                uint32_t colourCount)
{
    const uint8_t *stream = info + pixelOffset;
    const size_t streamSize = size_t(dataSize - pixelOffset);
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // Everything is checked before the picture is allocated: the declared
    // size against what the stream's bytes can describe, and that the stream
    // completes the picture at all.
    if (pixels > kRleFreePixels + kRlePixelsPerByte * streamSize)
        return QImage();
    const size_t used = WalkRle(stream, streamSize, bits, width, height, nullptr, nullptr);
    if (used == 0 || pixels > kRleFreePixels + kRlePixelsPerByte * used)
        return QImage();
    // Indices past the colour table draw black; pixels the stream skips take
    // the table's first colour.
    QRgb colours[256];
    const uint8_t *table = info + (pixelOffset - 4ull * colourCount);
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = i < colourCount ? qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]) : qRgb(0, 0, 0);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    image.fill(colours[0]);
    WalkRle(stream, streamSize, bits, width, height, &image, colours);
    return image;
}

} // namespace

MapWindowsDIB::MapWindowsDIB(QPainter *targetPainter) : target(targetPainter) {}

bool MapWindowsDIB::LoadFile(const char *fileName)
{
    m_sourceKind = FileData;
    m_fileName = MapText(fileName);
    MapFile file;
    if (!fileName || !file.Open(fileName, MapFile::ReadOnly))
        return false;
    const int size = file.GetSize();
    if (size < kFileHeaderSize + kMinInfoHeaderSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    try {
        file.Read(bytes.data(), size);
    } catch (const MapException &) {
        return false;
    }
    return LoadData(bytes.data(), bytes.size());
}

bool MapWindowsDIB::LoadData(const uint8_t *data, size_t size)
{
    m_sourceKind = FileData;
    if (!data || size < size_t(kFileHeaderSize + kMinInfoHeaderSize) || size > size_t(INT32_MAX))
        return false;
    // The 14-byte file header is not trusted: everything is located from the
    // info header, and a clean file header is written for the decoder.
    const uint8_t *info = data + kFileHeaderSize;
    const size_t dataSize = size - kFileHeaderSize;

    const uint32_t headerSize = ReadU32(info);
    const int32_t width = ReadI32(info + 4);
    const int32_t height = ReadI32(info + 8);
    const uint16_t bitCount = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t usedColours = ReadU32(info + 32);

    if (headerSize < uint32_t(kMinInfoHeaderSize) || headerSize > uint32_t(kMaxInfoHeaderSize) || headerSize > dataSize)
        return false;
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        return false;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // 0 plain rows, 1 RLE8, 2 RLE4, 3 bit fields; each only with its depth.
    if (compression > 3 || (compression == 1 && bitCount != 8) || (compression == 2 && bitCount != 4)
        || (compression == 3 && bitCount != 16 && bitCount != 32))
        return false;
    if ((compression == 1 || compression == 2) && height < 0)
        return false;
    if (uint64_t(width) * uint64_t(height < 0 ? -int64_t(height) : int64_t(height)) > kMaxPixels)
        return false;

    uint32_t colourCount = 0;
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        if (usedColours > full)
            return false;
        colourCount = usedColours ? usedColours : full;
    }
    const uint64_t masks = (compression == 3 && headerSize == uint32_t(kMinInfoHeaderSize)) ? 12 : 0;
    const uint64_t pixelOffset = uint64_t(headerSize) + masks + 4ull * colourCount;
    if (pixelOffset > dataSize)
        return false;
    if (compression == 0 || compression == 3) {
        const uint64_t rowBytes = ((uint64_t(width) * bitCount + 31) / 32) * 4;
        const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
        if (rowBytes * rows > dataSize - pixelOffset)
            return false;
    }

    QImage decoded;
    if (compression == 1 || compression == 2) {
        decoded = RleImage(info, dataSize, pixelOffset, bitCount, width, height, colourCount);
        if (decoded.isNull())
            return false;
    } else {
        std::vector<uint8_t> whole(size);
        whole[0] = 'B';
        whole[1] = 'M';
        WriteU32(&whole[2], uint32_t(size));
        WriteU32(&whole[6], 0);
        WriteU32(&whole[10], uint32_t(kFileHeaderSize + pixelOffset));
        std::memcpy(whole.data() + kFileHeaderSize, info, dataSize);
        if (!decoded.loadFromData(whole.data(), int(whole.size()), "BMP") || decoded.isNull())
            return false;
    }

    m_fileData.assign(info, info + dataSize);
    m_colourCount = int(colourCount);
    m_pixelOffset = int(pixelOffset);
    m_width = width;
    m_height = height;
    m_image = decoded.convertToFormat(QImage::Format_RGB32);
    m_whiteKeyed = WhiteKeyed(m_image);
    m_loaded = true;
    return true;
}

bool MapWindowsDIB::SetBitmap(const QImage &bitmap, const char *name)
{
    MAP_ASSERT(!bitmap.isNull(), "MapWindowsDIB");
    m_sourceKind = BitmapHandle;
    if (name)
        m_fileName = MapText(name);
    m_fileData.clear();
    m_colourCount = 0;
    m_pixelOffset = 0;
    m_width = bitmap.width();
    m_height = bitmap.height();
    m_image = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_whiteKeyed = WhiteKeyed(m_image);
    m_loaded = true;
    return true;
}

bool MapWindowsDIB::RealizePalette()
{
    return !m_fileData.empty();
}

bool MapWindowsDIB::Draw(int flags, int x, int y, int width, int height)
{
    if (!target)
        return false;
    return Draw(*target, flags, x, y, width, height);
}

bool MapWindowsDIB::Draw(QPainter &dc, int flags, int x, int y, int width, int height) const
{
    if (!m_loaded || m_image.isNull())
        return false;
    if (width == -1)
        width = m_image.width();
    if (height == -1)
        height = m_image.height();
    if (flags & Centred) {
        x -= width / 2;
        y -= height / 2;
    }
    const QImage &picture = (flags & WhiteTransparent) ? m_whiteKeyed : m_image;
    dc.drawImage(QRect(x, y, width, height), picture, picture.rect());
    return true;
}

MapWindowsDIBCache::MapWindowsDIBCache(int maxEntries, uint64_t maxPixels)
    : m_maxEntries(std::max(1, maxEntries)), m_maxPixels(maxPixels)
{
}

MapWindowsDIBCache &MapWindowsDIBCache::Global()
{
    static MapWindowsDIBCache cache;
    return cache;
}

uint64_t MapWindowsDIBCache::PixelsOf(const MapWindowsDIB &dib)
{
    return dib.IsLoaded() ? uint64_t(dib.Image().width()) * uint64_t(dib.Image().height()) : 0;
}

std::shared_ptr<const MapWindowsDIB> MapWindowsDIBCache::FindOrLoad(const char *fileName, Name kind)
{
    const char *name = fileName ? fileName : "";
    std::lock_guard<std::mutex> lock(m_lock);
    const auto same = [kind, name](const Entry &e) {
        if (e.kind != kind)
            return false;
        return kind == Name::Utf8 ? std::strcmp(e.name, name) == 0 : !MapStrDiffNoCase(e.name, name);
    };
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (same(*it)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->dib;
        }
    // Loaded under the lock, so two views asking for one new name at once
    // read the file once and share the entry.
    auto dib = std::make_shared<MapWindowsDIB>();
    dib->LoadFile(kind == Name::Utf8 ? QFile::encodeName(MapPathFind(QString::fromUtf8(name))).constData()
                                     : MapPathLocalBytes(MapText(name)).constData());
    m_entries.push_front(Entry{MapText(name), kind, dib});
    m_pixels += PixelsOf(*dib);
    // The new entry stays even when it alone is over the bound.
    while (m_entries.size() > 1 && (int(m_entries.size()) > m_maxEntries || m_pixels > m_maxPixels)) {
        m_pixels -= PixelsOf(*m_entries.back().dib);
        m_entries.pop_back();
    }
    return dib;
}

int MapWindowsDIBCache::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_entries.size());
}

uint64_t MapWindowsDIBCache::Pixels() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pixels;
}
