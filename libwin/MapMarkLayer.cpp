/*
 * Keeps a tiled, premultiplied ARGB picture of opaque marks. Reset sizes or clears it, FillFrame
 * splits a framed box into rectangles filled through Fill, and Draw copies filled tiles onto a
 * painter. Fill flags every tile it writes as used, and only used tiles are cleared by Reset and
 * copied by Draw. Each tile's QImage reads the shared pixel block in place, so the images must go
 * before that block is freed.
 */
#include "libwin/MapMarkLayer.h"

#include "libwin/MapGDIDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>

void MapMarkLayer::Reset(QSize size)
{
    // With the same size and a block already held, only used tiles hold nonzero pixels, so zeroing
    // those alone gives an all-transparent layer; the tile images stay valid because the block is
    // kept.
    if (m_pixels && size == m_size) {
        for (size_t t = 0; t < m_tiles.size(); ++t)
            if (m_tiles[t].used) {
                std::memset(TilePixels(t), 0, kTileBytes);
                m_tiles[t].used = false;
            }
        return;
    }
    Release();
    m_size = size;
    // Rounded up so a partial tile covers the right and bottom edges: a width of 100 gives (100 +
    // 31) / 32 = 4 columns, the last one holding 4 pixels.
    m_columns = (size.width() + kTile - 1) / kTile;
    m_rows = (size.height() + kTile - 1) / kTile;
    const size_t tiles = size_t(m_columns) * size_t(m_rows);
    // A size with no width or height leaves no block, so FillFrame does nothing and Draw loops
    // zero times.
    if (tiles == 0)
        return;
    // Zeroed: wholly transparent. A block this large mostly comes as fresh
    // pages from the system, which take memory only once written to.
    m_pixels.reset(static_cast<uint32_t *>(std::calloc(tiles, kTileBytes)));
    if (!m_pixels)
        throw std::bad_alloc();
    m_tiles.resize(tiles);
}

void MapMarkLayer::Release()
{
    // The tiles are cleared before the block is freed, since their images point into it.
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_pixels.reset();
    m_size = QSize();
    m_columns = m_rows = 0;
}

void MapMarkLayer::Fill(const QRect &r, uint32_t pixel)
{
    const QRect clipped = r & QRect(QPoint(0, 0), m_size);
    if (clipped.isEmpty())
        return;
    // Visits each tile the clipped box overlaps; for example, x from 30 to 40 gives columns 0 and
    // 1.
    for (int c = clipped.left() / kTile; c <= clipped.right() / kTile; ++c)
        for (int row = clipped.top() / kTile; row <= clipped.bottom() / kTile; ++row) {
            const size_t t = size_t(row) * size_t(m_columns) + size_t(c);
            const QRect part = clipped & QRect(c * kTile, row * kTile, kTile, kTile);
            uint32_t *pixels = TilePixels(t);
            for (int y = part.top(); y <= part.bottom(); ++y) {
                // Points to where layer column 0 would fall on this tile row, so indexing by layer
                // x lands inside the tile: for c = 1 and x = 40 the pixel is at offset 8.
                uint32_t *line = pixels + (y - row * kTile) * kTile - c * kTile;
                std::fill(line + part.left(), line + part.right() + 1, pixel);
            }
            m_tiles[t].used = true;
        }
}

void MapMarkLayer::FillFrame(uint32_t fillColour, uint32_t frameColour, int x, int y, int w, int h)
{
    if (!m_pixels)
        return;
    // Opaque colours: premultiplied they are what fillRect writes.
    QRect box, left, inside;
    MapGDIDrawing::OpaqueFrameRects(x, y, w, h, box, left, inside);
    const uint32_t frame = MapColor(frameColour).rgba(), fill = MapColor(fillColour).rgba();
    Fill(box, frame);
    Fill(left, frame);
    if (!inside.isEmpty())
        Fill(inside, fill);
}

void MapMarkLayer::Draw(QPainter &dc, QPoint at)
{
    for (int row = 0; row < m_rows; ++row)
        for (int c = 0; c < m_columns; ++c) {
            Tile &tile = m_tiles[size_t(row) * size_t(m_columns) + size_t(c)];
            if (!tile.used)
                continue;
            // Made on the first copy and then reused; later fills show because the image reads the
            // pixels in place.
            if (tile.image.isNull()) {
                // Edge tiles are cut to the layer's size, while the stride stays a full tile row
                // of kTile * 4 bytes.
                const int w = std::min(kTile, m_size.width() - c * kTile);
                const int h = std::min(kTile, m_size.height() - row * kTile);
                // Read-only over the tile's pixels: never copied.
                tile.image = QImage(reinterpret_cast<const uchar *>(TilePixels(size_t(&tile - m_tiles.data()))), w, h,
                                    kTile * 4, QImage::Format_ARGB32_Premultiplied);
            }
            dc.drawImage(at + QPoint(c * kTile, row * kTile), tile.image);
        }
}
