/*
 * Runs passes of the sieve and keeps the marks that show between passes. A pass is Begin, then
 * MayShow and Take for each mark from the last drawn back, then End. Take tests and sets pixel
 * bits in m_cover through Read and Write, and sets a position bit in m_done when a position is
 * wholly covered. Write and Take record the rows and words they touch, so End zeroes only those
 * and leaves both buffers all zero for the next pass. MapKeptMarks drives one pass: Offer handles
 * new marks, then its End offers the earlier kept ones and swaps the survivors in.
 */
#include "libwin/MapMarkSieve.h"

#include <algorithm>
#include <cstring>

void MapMarkSieve::Begin(int x0, int y0, int width, int height, const Shape &touched)
{
    // This runs before the fields change, because End clears rows by the old stride.
    End(); // a pass left unfinished (an exception) leaves no bits behind
    m_touched = touched;
    m_x0 = x0;
    m_y0 = y0;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // A spare byte a row: eight bits are read and written from any column.
    m_stride = (m_width + 7) / 8 + 1;
    const size_t cover = size_t(m_stride) * size_t(m_height);
    // The buffers only grow. Earlier contents are zero after End and new bytes are zero-filled, so
    // every pass starts uncovered.
    if (m_cover.size() < cover)
        m_cover.resize(cover, 0);
    // Positions whose box reaches the device: kBox - 1 more each way.
    m_doneTiles = (m_width + kBox - 1 + 7) / 8;
    const size_t done = size_t(m_doneTiles) * size_t((m_height + kBox - 1 + 7) / 8);
    if (m_done.size() < done)
        m_done.resize(done, 0);
}

// Eight pixel bits of row cy from column cx; pixels off the device read as
// covered (they never show).
uint32_t MapMarkSieve::Read(int cy, int cx) const
{
    if (cy < 0 || cy >= m_height)
        return 0xFF;
    const uint8_t *row = m_cover.data() + size_t(cy) * size_t(m_stride);
    // With the box fully on the device, its 8 bits span at most two bytes, shifted down by the
    // column within the byte.
    if (cx >= 0 && cx + kBox <= m_width) {
        const int b = cx >> 3, shift = cx & 7;
        return ((uint32_t(row[b]) | uint32_t(row[b + 1]) << 8) >> shift) & 0xFF;
    }
    uint32_t bits = 0;
    for (int c = 0; c < kBox; ++c) {
        const int x = cx + c;
        if (x < 0 || x >= m_width || (row[x >> 3] & (1u << (x & 7))))
            bits |= 1u << c;
    }
    return bits;
}

void MapMarkSieve::Write(int cy, int cx, uint32_t bits)
{
    // Zero bits write nothing and do not widen the row range End clears.
    if (bits == 0 || cy < 0 || cy >= m_height)
        return;
    uint8_t *row = m_cover.data() + size_t(cy) * size_t(m_stride);
    if (m_coverLast < m_coverFirst) {
        m_coverFirst = m_coverLast = cy;
    } else {
        m_coverFirst = std::min(m_coverFirst, cy);
        m_coverLast = std::max(m_coverLast, cy);
    }
    if (cx >= 0 && cx + kBox <= m_width) {
        const int b = cx >> 3, shift = cx & 7;
        const uint32_t v = bits << shift;
        row[b] |= uint8_t(v);
        row[b + 1] |= uint8_t(v >> 8);
        return;
    }
    for (int c = 0; c < kBox; ++c) {
        const int x = cx + c;
        if ((bits & (1u << c)) && x >= 0 && x < m_width)
            row[x >> 3] |= uint8_t(1u << (x & 7));
    }
}

bool MapMarkSieve::Take(MapPoint p, const Shape &paints)
{
    // The device position of the top-left pixel of the shape's 8 x 8 box.
    const int cx = p.x + m_touched.left - m_x0, cy = p.y + m_touched.top - m_y0;
    bool shows = false, hidden = true;
    for (int r = 0; r < kBox; ++r) {
        const uint32_t touched = m_touched.rows[r];
        if (touched == 0)
            continue;
        const uint32_t covered = Read(cy + r, cx);
        // The mark shows when some touched pixel is not yet covered by marks drawn after it.
        if (touched & ~covered)
            shows = true;
        // A position counts as hidden only when the touched pixels are all covered once this
        // mark's own opaque pixels are added. Every mark at the position has the same touched
        // shape, so earlier-drawn marks there are hidden too.
        if (touched & ~(covered | paints.rows[r]))
            hidden = false;
        // Only the pixels this mark newly covers are written.
        if (touched & paints.rows[r] & ~covered)
            Write(cy + r, cx, touched & paints.rows[r] & ~covered);
    }
    if (hidden) {
        // Every mark at this position, drawn earlier, is covered too.
        const size_t word = DoneWord(cx, cy);
        // From now on MayShow returns false for this position for the rest of the pass.
        m_done[word] |= DoneBit(cx, cy);
        if (m_doneLast < m_doneFirst) {
            m_doneFirst = m_doneLast = word;
        } else {
            m_doneFirst = std::min(m_doneFirst, word);
            m_doneLast = std::max(m_doneLast, word);
        }
    }
    return shows;
}

void MapMarkSieve::End()
{
    // Zeroes only the rows written in this pass.
    if (m_coverLast >= m_coverFirst)
        std::memset(m_cover.data() + size_t(m_coverFirst) * size_t(m_stride), 0,
                    size_t(m_coverLast - m_coverFirst + 1) * size_t(m_stride));
    if (m_doneLast >= m_doneFirst)
        std::fill(m_done.begin() + std::ptrdiff_t(m_doneFirst), m_done.begin() + std::ptrdiff_t(m_doneLast) + 1, 0);
    // These values mean empty ranges: first is greater than last.
    m_coverFirst = 0;
    m_coverLast = -1;
    m_doneFirst = 1;
    m_doneLast = 0;
}

void MapKeptMarks::Begin(MapMarkSieve &sieve, bool fresh, int x0, int y0, int width, int height,
                         const MapMarkSieve::Shape &touched, const MapMarkSieve::Shape &solid,
                         const MapMarkSieve::Shape &frame)
{
    if (fresh)
        m_kept.clear();
    m_sieve = &sieve;
    m_solid = &solid;
    m_frame = &frame;
    m_next.clear();
    m_translucent = 0;
    m_offered = 0;
    sieve.Begin(x0, y0, width, height, touched);
}

void MapKeptMarks::End()
{
    // Counted before the earlier kept marks are added behind the marks Offer kept.
    m_newlyKept = m_next.size();
    for (const Mark &m : m_kept) {
        ++m_offered;
        // The earlier kept marks are stored last-drawn first, so offering them in order keeps the
        // pass running from the last mark back.
        if (m_sieve->MayShow(m.at) && m_sieve->Take(m.at, m.opaque ? *m_solid : *m_frame))
            Keep(m);
    }
    m_sieve->End();
    m_sieve = nullptr;
    // The survivors become the kept list, and the old vector is kept for reuse as m_next.
    m_kept.swap(m_next);
    m_next.clear();
}

void MapKeptMarks::Clear()
{
    m_kept.clear();
    m_next.clear();
    m_newlyKept = m_translucent = 0;
    m_offered = 0;
}
