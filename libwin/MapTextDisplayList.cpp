/*
 * Places map labels so that none overlap. AddText measures the text and tries a rectangle on each
 * anchor segment. It takes the first one that lies inside the clip and keeps clear of placed
 * labels, and may then move to a better segment further along. The winner is stored in a fixed
 * array of labels and indexed in a grid of 64-pixel cells, which Overlaps reads through Cell and
 * AddText writes through CellForAdd. Labels and cells keep adding up until Reset, which must be
 * called between images.
 */
#include "libwin/MapTextDisplayList.h"

#include "libwin/MapLabelPictures.h"
#include "platform/CodePage.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace {

int FloorDiv(int a, int b)
{
    // Rounds toward negative infinity, so off-screen negative coordinates fall in the cell left of
    // zero: FloorDiv(-1, 64) = -((1 + 63) / 64) = -1, where -1 / 64 would give 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Candidate rectangle of a label of w x h on the segment p1 -> p2.
MapRect Candidate(MapPoint p1, MapPoint p2, int w, int h, bool beside, bool centre)
{
    const int mx = (p1.x + p2.x) / 2, my = (p1.y + p2.y) / 2;
    // Centred on the midpoint: with w 40, h 10 and midpoint (100, 50) this gives {80, 45, 120,
    // 55}.
    if (centre || !beside)
        return {mx - w / 2, my - h / 2, mx + w / 2, my + h / 2};
    const int dx = p1.x - p2.x, dy = p1.y - p2.y;
    // When p1 is further than p2 the same way on both axes, the label goes above the midpoint.
    // Otherwise it goes below. Both sit 2 pixels right of the midpoint.
    if ((dx > 0 && dy > 0) || (dx < 0 && dy < 0))
        return {mx + 2, my - h - 2, mx + w + 2, my - 12};
    return {mx + 2, my + 2, mx + w + 2, my + h + 2};
}

} // namespace

MapTextDisplayList::MapTextDisplayList() : m_labels(kMaxLabels), m_dense(size_t(kDenseCells) * kDenseCells) {}

const std::vector<int16_t> *MapTextDisplayList::Cell(int cx, int cy) const
{
    // Cells from 0 to 63 on both axes use the dense array, and every other cell uses the hash map.
    // An empty dense cell returns null just like a missing map entry, so Overlaps skips it.
    if (cx >= 0 && cy >= 0 && cx < kDenseCells && cy < kDenseCells) {
        const std::vector<int16_t> &cell = m_dense[size_t(cy) * kDenseCells + size_t(cx)];
        return cell.empty() ? nullptr : &cell;
    }
    auto it = m_grid.find(CellKey(cx, cy));
    return it == m_grid.end() ? nullptr : &it->second;
}

std::vector<int16_t> &MapTextDisplayList::CellForAdd(int cx, int cy)
{
    if (cx >= 0 && cy >= 0 && cx < kDenseCells && cy < kDenseCells) {
        const int index = cy * kDenseCells + cx;
        std::vector<int16_t> &cell = m_dense[size_t(index)];
        // A dense cell is recorded only when it goes from empty to used. It stays non-empty until
        // Reset, so it is never listed twice.
        if (cell.empty())
            m_denseUsed.push_back(index);
        return cell;
    }
    return m_grid[CellKey(cx, cy)];
}

void MapTextDisplayList::Reset()
{
    m_count = 0;
    m_grid.clear();
    for (int index : m_denseUsed)
        m_dense[size_t(index)].clear();
    m_denseUsed.clear();
    m_ids.clear();
}

bool MapTextDisplayList::HasObject(int textId) const
{
    return textId != -1 && m_ids.count(textId) != 0;
}

bool MapTextDisplayList::Overlaps(const MapRect &rect) const
{
    // Growing by kSpacing keeps a 20-pixel gap. Intersects treats touching as no overlap, so a gap
    // of exactly 20 still fits.
    const MapRect grown{rect.left - kSpacing, rect.top - kSpacing, rect.right + kSpacing, rect.bottom + kSpacing};
    if (grown.IsEmpty())
        return false;
    // Right and bottom are exclusive, hence the -1. A rectangle from 0 to 64 covers only cell 0.
    const int cx0 = FloorDiv(grown.left, kCell), cx1 = FloorDiv(grown.right - 1, kCell);
    const int cy0 = FloorDiv(grown.top, kCell), cy1 = FloorDiv(grown.bottom - 1, kCell);
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            const std::vector<int16_t> *cell = Cell(cx, cy);
            if (!cell)
                continue;
            // A label spanning several cells may be tested more than once, but the first hit is
            // enough to return.
            for (int16_t i : *cell)
                if (grown.Intersects(m_labels[size_t(i)].rect))
                    return true;
        }
    return false;
}

bool MapTextDisplayList::Fits(const MapRect &candidate, const MapRect &clip) const
{
    return clip.Contains(candidate) && !Overlaps(candidate);
}

QString MapLabelString(const MapText &text, const MapLabelStyle &style)
{
    const QByteArrayView bytes(text.c_str(), text.Length());
    return style.utf8 ? QString::fromUtf8(bytes) : CodePage::fromCp1250(bytes);
}

QSize MapTextDisplayList::Extent(QPainter &dc, const QString &text)
{
    MapLabelPictures &cache = MapLabelPictures::Shared();
    // The font is looked up in the cache only when the painter's font has changed since the last
    // measurement.
    if (m_extentFontId < 0 || !(dc.font() == m_extentFont)) {
        m_extentFont = dc.font();
        m_extentFontId = cache.FontId(m_extentFont);
    }
    return cache.Extent(text, m_extentFontId);
}

void MapTextDisplayList::AddText(QPainter &dc, const MapPoint *anchors, int count, int textId,
                                 const MapTextLookup *lookup, const MapRect &clip, int32_t textColour,
                                 int32_t bkColour, const MapLabelStyle &style, bool highlighted, bool beside,
                                 int font, const char *text, bool force)
{
    if (!force && !m_enabled)
        return;
    // The kMaxLabels cap keeps every label index within int16_t. An id that is already placed, or
    // fewer than two anchors, drops the request.
    if (m_count >= kMaxLabels || HasObject(textId) || count < 2 || !anchors)
        return;

    // An explicit text comes first, then the lookup if it holds a callable, and otherwise an empty
    // text.
    MapText label = text ? MapText(text) : (lookup && *lookup ? (*lookup)(textId) : MapText());
    QString shown = MapLabelString(label, style);
    if (style.upper) {
        shown = shown.toUpper();
        // The upper-cased text is encoded again in the style's own encoding, so the stored label
        // matches what was measured.
        label = MapText((style.utf8 ? shown.toUtf8() : CodePage::toCp1250(shown)).constData());
    }
    const QSize extent = Extent(dc, shown);
    const int w = extent.width();
    const int h = extent.height();

    // First fit along the segments.
    int best = -1;
    MapRect bestRect;
    for (int k = 0; k + 1 < count; ++k) {
        const MapRect r = Candidate(anchors[k], anchors[k + 1], w, h, beside, style.centre);
        if (Fits(r, clip)) {
            best = k;
            bestRect = r;
            break;
        }
    }
    if (best < 0)
        return;

    // Move to longer segments further along, and from the first quarter of a
    // line toward its middle when a segment there is at least half as long.
    const double quarter = count * 0.25, threeQuarters = count * 0.75;
    for (int k = best + 1; k + 1 < count; ++k) {
        const int bdx = std::abs(anchors[best].x - anchors[best + 1].x);
        const int bdy = std::abs(anchors[best].y - anchors[best + 1].y);
        const int dx = std::abs(anchors[k].x - anchors[k + 1].x);
        const int dy = std::abs(anchors[k].y - anchors[k + 1].y);
        // The segments are compared axis by axis, not by their diagonal length.
        bool candidate = dx >= bdx && dy >= bdy;
        if (!candidate)
            candidate = best < quarter && k > quarter && k < threeQuarters && dx >= int(0.5 * bdx)
                        && dy >= int(0.5 * bdy);
        if (!candidate)
            continue;
        const MapRect r = Candidate(anchors[k], anchors[k + 1], w, h, beside, style.centre);
        // Each later fit replaces best, so the comparisons that follow measure against the new
        // segment.
        if (Fits(r, clip)) {
            best = k;
            bestRect = r;
        }
    }

    if (beside) {
        const int mx = (anchors[best].x + anchors[best + 1].x) / 2;
        const int my = (anchors[best].y + anchors[best + 1].y) / 2;
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(QPen(Qt::black, 1));
        dc.setBrush(Qt::black);
        dc.drawEllipse(QRect(mx - 2, my - 2, 4, 4));
        dc.restore();
    }

    Label &slot = m_labels[size_t(m_count)];
    slot.text = label;
    slot.rect = bestRect;
    slot.textId = textId;
    slot.highlighted = highlighted;
    slot.font = font;
    slot.textColour = textColour;
    slot.bkColour = bkColour;
    slot.style = style;
    // Labels with id -1 are never registered, so those requests may repeat.
    if (textId != -1)
        m_ids.emplace(textId, m_count);
    // The label is indexed without the spacing, because Overlaps adds the spacing on the query
    // side.
    const int cx0 = FloorDiv(bestRect.left, kCell), cx1 = FloorDiv(bestRect.right - 1, kCell);
    const int cy0 = FloorDiv(bestRect.top, kCell), cy1 = FloorDiv(bestRect.bottom - 1, kCell);
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            CellForAdd(cx, cy).push_back(int16_t(m_count));
    ++m_count;
}
