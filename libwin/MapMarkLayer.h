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
// The picture is cut into tiles of kTile x kTile pixels; only the tiles a
// mark was filled into are copied and, when the layer starts afresh,
// cleared: a trace on a round of the town fills a small part of the view.
//
// One layer belongs to one view and is used under that view's drawing lock.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

class MapMarkLayer
{
public:
    static constexpr int kTile = 32;

    MapMarkLayer() = default;
    MapMarkLayer(const MapMarkLayer &) = delete;
    MapMarkLayer &operator=(const MapMarkLayer &) = delete;

    // Empty and of that size; the memory is kept when the size stays.
    void Reset(QSize size);
    // Gives the memory back.
    void Release();
    bool IsNull() const { return m_image.isNull(); }
    QSize Size() const { return m_image.size(); }
    size_t Bytes() const { return size_t(m_image.sizeInBytes()); }
    // Fills the framed box (x, y, w, h) in the layer's pixels, as
    // MapGDIDrawing::FillFrameAsRects does with an opaque fill.
    void FillFrame(uint32_t fillColour, uint32_t frameColour, int x, int y, int w, int h);
    // Copies the marks onto the painter, the layer's pixel (0, 0) at `at`.
    void Draw(QPainter &dc, QPoint at);
    // Tiles holding marks.
    int TilesUsed() const;

private:
    void EndFilling();

    QImage m_image;
    std::unique_ptr<QPainter> m_painter; // while marks are filled in
    int m_columns = 0, m_rows = 0;       // tiles
    std::vector<uint8_t> m_used;         // one a tile: a mark was filled in it
};
