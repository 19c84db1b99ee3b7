#pragma once
// A picture of many small opaque marks (the point marks of a followed
// vehicle's trace) kept from paint to paint: each mark is filled into it
// once, and a paint copies the picture where it would have filled every
// mark that shows. Its pixels are either some mark's, opaque, or empty,
// wholly transparent; copied source over onto a 32-bit picture, a mark's
// pixel replaces the pixel beneath and an empty one leaves it as it was,
// which gives the very pixels the marks filled straight onto the paint in
// the same order give.
//
// The picture lies in tiles of kTile x kTile pixels, each tile's pixels
// together in one page of memory, and only the tiles a mark was filled into
// are touched: copied, cleared when the layer starts afresh, and given
// memory by the system at all (the block is taken zeroed, so the pages of
// tiles never filled are mostly never faulted in). A trace on a round of
// the town fills a small part of the view.
//
// One layer belongs to one view and is used under that view's drawing lock.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class QPainter;

class MapMarkLayer
{
public:
    static constexpr int kTile = 32;

    // Empty and of that size; the memory is kept when the size stays.
    void Reset(QSize size);
    // Gives the memory back.
    void Release();
    QSize Size() const { return m_size; }
    // Bytes held for the layer's tiles (the system mostly gives no memory
    // to the pages of tiles never filled).
    size_t Bytes() const { return m_pixels ? m_tiles.size() * kTileBytes : 0; }
    // Fills the framed box (x, y, w, h) in the layer's pixels, as
    // MapGDIDrawing::FillFrameAsRects does with an opaque fill.
    void FillFrame(uint32_t fillColour, uint32_t frameColour, int x, int y, int w, int h);
    // Copies the marks onto the painter, the layer's pixel (0, 0) at `at`.
    void Draw(QPainter &dc, QPoint at);

private:
    static constexpr size_t kTileBytes = size_t(kTile) * kTile * 4;
    struct Tile
    {
        bool used = false;
        QImage image; // over the tile's pixels, made when first copied
    };
    void Fill(const QRect &r, uint32_t pixel);
    uint32_t *TilePixels(size_t t) const { return m_pixels.get() + t * size_t(kTile) * kTile; }

    struct Free
    {
        void operator()(uint32_t *p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], Free> m_pixels; // tile after tile, rows of tiles top down
    QSize m_size;
    int m_columns = 0, m_rows = 0;
    std::vector<Tile> m_tiles;
};
