#pragma once
// Which of many small marks, drawn one over another in a given order (the
// point marks of a long trace), leave anything on the picture. A mark every
// pixel of which later marks paint over opaquely changes nothing: leaving it
// out gives the same picture, pixel for pixel. A vehicle that drives the
// same roads all day puts thousands of marks on the same few pixels; of
// those only the ones that show are drawn, so a paint costs what the screen
// holds, not what the trace has gathered.
//
// The marks are offered from the last drawn to the first. The sieve keeps
// one bit a device pixel (painted over opaquely by a mark taken so far) and
// one bit a point position (every mark there is hidden), so a point on a
// spot already covered costs one bit test.
//
// All marks of a pass touch the same pixels around their point (the shape,
// at most 8 x 8); which of those a mark paints opaquely may differ from
// mark to mark (a translucent fill hides nothing beneath it).
//
// One sieve belongs to one view and is used under that view's drawing lock.

#include "libwin/MapDefs.h"

#include <cstdint>
#include <vector>

class MapMarkSieve
{
public:
    static constexpr int kBox = 8;
    // Pixels around a point: bit c of rows[r] is pixel (x + left + c, y + top + r).
    struct Shape
    {
        int left = 0;
        int top = 0;
        uint8_t rows[kBox] = {};
    };

    // Starts a pass over the device pixels (x0, y0) to (x0 + width - 1,
    // y0 + height - 1), in the coordinates of the points; marks touch the
    // pixels of `touched` around their point.
    void Begin(int x0, int y0, int width, int height, const Shape &touched);
    // Whether the mark at p may still show: it touches a device pixel and
    // its position is not known to be covered. Cheap; call Take after it.
    bool MayShow(MapPoint p) const
    {
        const int cx = p.x + m_touched.left - m_x0, cy = p.y + m_touched.top - m_y0;
        // -kBox < cx < width and the same for cy, in one comparison each.
        if (unsigned(cx + kBox - 1) >= unsigned(m_width + kBox - 1) ||
            unsigned(cy + kBox - 1) >= unsigned(m_height + kBox - 1))
            return false;
        return (m_done[DoneWord(cx, cy)] & DoneBit(cx, cy)) == 0;
    }
    // Whether the mark at p shows, some pixel it touches not being covered
    // by the marks taken so far; the pixels of `paints` (opaque, within the
    // shape, placed like it) are covered from here on.
    bool Take(MapPoint p, const Shape &paints);
    // Ends the pass; the next one starts with nothing covered.
    void End();

private:
    // The position bits lie in tiles of 8 x 8 positions, one word a tile:
    // a trace's consecutive points, a pixel or two apart, mostly read the
    // same few words.
    size_t DoneWord(int cx, int cy) const
    {
        const int x = cx + kBox - 1, y = cy + kBox - 1;
        return size_t(y >> 3) * size_t(m_doneTiles) + size_t(x >> 3);
    }
    static uint64_t DoneBit(int cx, int cy)
    {
        const int x = cx + kBox - 1, y = cy + kBox - 1;
        return uint64_t(1) << ((y & 7) * 8 + (x & 7));
    }
    uint32_t Read(int cy, int cx) const;
    void Write(int cy, int cx, uint32_t bits);

    Shape m_touched;
    int m_x0 = 0, m_y0 = 0, m_width = 0, m_height = 0;
    int m_stride = 0;    // bytes a row of pixel bits
    int m_doneTiles = 0; // tiles a row of position tiles
    std::vector<uint8_t> m_cover;
    std::vector<uint64_t> m_done;
    int m_coverFirst = 0, m_coverLast = -1; // rows of m_cover written
    size_t m_doneFirst = 1, m_doneLast = 0; // words of m_done written (none while first > last)
};
