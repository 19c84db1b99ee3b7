#include "libwin/MapMarkLayer.h"

#include "libwin/MapGDIDrawing.h"

#include <algorithm>
#include <cstring>

void MapMarkLayer::Reset(QSize size)
{
    EndFilling();
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        m_columns = (size.width() + kTile - 1) / kTile;
        m_rows = (size.height() + kTile - 1) / kTile;
        m_used.assign(size_t(m_columns) * size_t(m_rows), 0);
        return;
    }
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            uint8_t &used = m_used[size_t(r) * size_t(m_columns) + size_t(c)];
            if (!used)
                continue;
            used = 0;
            const int x = c * kTile, w = std::min(kTile, m_image.width() - x);
            for (int y = r * kTile; y < std::min((r + 1) * kTile, m_image.height()); ++y)
                std::memset(m_image.scanLine(y) + size_t(x) * 4, 0, size_t(w) * 4);
        }
}

void MapMarkLayer::Release()
{
    EndFilling();
    m_image = QImage();
    m_used.clear();
    m_used.shrink_to_fit();
    m_columns = m_rows = 0;
}

void MapMarkLayer::FillFrame(uint32_t fillColour, uint32_t frameColour, int x, int y, int w, int h)
{
    if (m_image.isNull())
        return;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_image);
    MapGDIDrawing::FillFrameAsRects(*m_painter, 255, fillColour, frameColour, x, y, w, h);
    // The frame reaches a pixel beyond the box on every side.
    const int c0 = std::max(x - 1, 0) / kTile, c1 = std::min(x + w, m_image.width() - 1);
    const int r0 = std::max(y - 1, 0) / kTile, r1 = std::min(y + h, m_image.height() - 1);
    if (c1 < 0 || r1 < 0)
        return;
    for (int r = r0; r <= r1 / kTile; ++r)
        for (int c = c0; c <= c1 / kTile; ++c)
            m_used[size_t(r) * size_t(m_columns) + size_t(c)] = 1;
}

void MapMarkLayer::Draw(QPainter &dc, QPoint at)
{
    EndFilling();
    // Runs of used tiles along each row of tiles, one copy a run.
    for (int r = 0; r < m_rows; ++r) {
        const uint8_t *row = m_used.data() + size_t(r) * size_t(m_columns);
        for (int c = 0; c < m_columns;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < m_columns && row[c])
                ++c;
            const QRect source = QRect(first * kTile, r * kTile, (c - first) * kTile, kTile) & m_image.rect();
            dc.drawImage(at + source.topLeft(), m_image, source);
        }
    }
}

int MapMarkLayer::TilesUsed() const
{
    return int(std::count(m_used.begin(), m_used.end(), uint8_t(1)));
}

void MapMarkLayer::EndFilling()
{
    m_painter.reset();
}
