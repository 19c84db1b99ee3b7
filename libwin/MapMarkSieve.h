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

// The marks of one long sequence that show, kept from pass to pass while the
// sequence only grows at its end (a followed vehicle's trace between two
// paints of one view): a pass offers the sieve the marks added since, last
// first, and then the marks kept before, last first, instead of the whole
// sequence again.
//
// That keeps the very marks a pass over the whole sequence keeps. Whether a
// mark shows depends only on the marks drawn after it: it shows unless the
// opaque pixels of later marks cover every pixel it touches. So:
//  - a mark hidden before stays hidden: marks added since come after it and
//    only cover more;
//  - a mark hidden covers nothing beyond what the later marks that hide it
//    cover, so the coverage a mark meets is the one the later marks that
//    show give; leaving the hidden marks out of the pass changes no
//    decision for the marks before them (nor the sieve's record of spots
//    wholly covered, which follows from the coverage alone);
//  - the marks added since meet the same later marks either way.
// By induction from the last mark back, each kept mark meets the same
// coverage as in the whole pass and is decided the same way. This holds
// for translucent marks as well: they cover only the pixels they paint
// opaquely (their frame), whatever hides them.
//
// Used under the drawing lock of the view that keeps it, like its sieve.
class MapKeptMarks
{
public:
    struct Mark
    {
        MapPoint at;   // the point, in the sieve's coordinates
        int32_t part;  // which run of the sequence (a trace's packed object)
        int32_t index; // the point in its run
        bool opaque;   // its fill paints every pixel it touches opaquely
    };

    // Starts a pass on `sieve` over the device pixels (x0, y0) to
    // (x0 + width - 1, y0 + height - 1). `fresh`: the marks kept so far are
    // forgotten and the whole sequence is offered. Marks touch `touched`;
    // an opaque one paints `solid`, a translucent one `frame`.
    void Begin(MapMarkSieve &sieve, bool fresh, int x0, int y0, int width, int height,
               const MapMarkSieve::Shape &touched, const MapMarkSieve::Shape &solid,
               const MapMarkSieve::Shape &frame);
    // The marks added since the last pass, from the last one back.
    void Offer(const Mark &m)
    {
        ++m_offered;
        if (m_sieve->MayShow(m.at) && m_sieve->Take(m.at, m.opaque ? *m_solid : *m_frame))
            Keep(m);
    }
    // Ends the pass: the marks kept before are offered after the new ones.
    void End();
    // Forgets every mark kept.
    void Clear();

    // The marks that show, the last drawn first.
    const std::vector<Mark> &Kept() const { return m_kept; }
    // Of Kept(), the first NewlyKept() are marks offered by Offer in the
    // last pass (all of them after a fresh pass); they lie over the rest.
    size_t NewlyKept() const { return m_newlyKept; }
    // Kept marks whose fill is translucent.
    size_t TranslucentKept() const { return m_translucent; }
    // Marks offered to the sieve by the last pass, those kept before
    // included.
    long long Offered() const { return m_offered; }

private:
    void Keep(const Mark &m)
    {
        m_next.push_back(m);
        m_translucent += !m.opaque;
    }

    MapMarkSieve *m_sieve = nullptr;
    const MapMarkSieve::Shape *m_solid = nullptr;
    const MapMarkSieve::Shape *m_frame = nullptr;
    std::vector<Mark> m_kept, m_next;
    size_t m_newlyKept = 0;
    size_t m_translucent = 0;
    long long m_offered = 0;
};
