#pragma once
// Labels of one map image. While a build draws its objects, every label
// request goes through AddText, which places the label where it lies wholly
// inside the clip rectangle and comes no nearer than 20 pixels to a label
// placed before; a label that fits nowhere is dropped. Whoever asks first
// wins, so the view registers the labels of highlighted objects first and
// then the layers in their text order. The view draws the placed labels at
// the end of the image, over the geometry.
//
// Placed rectangles are kept in a coarse grid of screen cells as well, so the
// overlap test looks only at labels in the cells around a candidate instead
// of at every placed label.
//
// The list belongs to one view and is used under that view's drawing lock.

#include "libwin/MapDefs.h"

#include <QFont>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QPainter;

// A screen rectangle as the map engine keeps it: right and bottom are one
// past the last pixel. Empty when right <= left or bottom <= top.
struct MapRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const MapRect &r) const
    {
        return !r.IsEmpty() && r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }
    // Whether the intersection of the two is not empty (touching is not).
    bool Intersects(const MapRect &r) const
    {
        return std::max(left, r.left) < std::min(right, r.right) && std::max(top, r.top) < std::min(bottom, r.bottom);
    }
    friend bool operator==(const MapRect &, const MapRect &) = default;
};

// What a label takes from its layer's text style: whether it is centred on
// its anchor segment, whether it is upper-cased, and the colour of its frame
// (0xFFFFFF = none).
struct MapLabelStyle
{
    bool centre = false;
    bool upper = false;
    int32_t border = 0xFFFFFF;
    // The text is UTF-8 (the name of a user object) rather than the map's
    // code page 1250.
    bool utf8 = false;
};

// A label's text as it is shown, decoded as its style says.
QString MapLabelString(const MapText &text, const MapLabelStyle &style);

// Supplies a map text by its id when a label request carries none.
using MapTextLookup = std::function<MapText(int textId)>;

class MapTextDisplayList
{
public:
    static constexpr int kMaxLabels = 400;
    static constexpr int kSpacing = 20;

    MapTextDisplayList();

    // Places one label or drops it. The painter has the label's font set (it
    // measures the text, and a beside label's dot is drawn into it at once).
    // Consecutive anchor points form the candidate segments. Without a text
    // of its own the label's text comes from the lookup by its id.
    void AddText(QPainter &dc, const MapPoint *anchors, int count, int textId, const MapTextLookup *lookup,
                 const MapRect &clip, int32_t textColour, int32_t bkColour, const MapLabelStyle &style,
                 bool highlighted, bool beside, int font, const char *text, bool force);

    // Whether a placed label shows this text id (never for -1).
    bool HasObject(int textId) const;
    // Whether the rectangle, grown by 20 pixels on every side, meets a
    // placed label.
    bool Overlaps(const MapRect &rect) const;

    // Start of an image: accept labels or not, and forget the placed ones.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void Reset();

    int Count() const { return m_count; }
    const MapText &Text(int i) const { return m_labels[size_t(i)].text; }
    int Font(int i) const { return m_labels[size_t(i)].font; }
    int32_t TextColour(int i) const { return m_labels[size_t(i)].textColour; }
    int32_t BkColour(int i) const { return m_labels[size_t(i)].bkColour; }
    const MapRect &Rect(int i) const { return m_labels[size_t(i)].rect; }
    const MapLabelStyle &Style(int i) const { return m_labels[size_t(i)].style; }
    bool Highlighted(int i) const { return m_labels[size_t(i)].highlighted; }
    int TextId(int i) const { return m_labels[size_t(i)].textId; }

private:
    struct Label
    {
        MapText text;
        int font = 0;
        int32_t textColour = 0;
        int32_t bkColour = 0;
        MapRect rect;
        int textId = -1;
        MapLabelStyle style;
        bool highlighted = false;
    };

    static constexpr int kCell = 64;
    static uint64_t CellKey(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }
    bool Fits(const MapRect &candidate, const MapRect &clip) const;

    // Extent of a label's text in the painter's font, kept across images in
    // the program's label-picture cache: measuring shapes the text, and the
    // maps show the same names image after image.
    QSize Extent(QPainter &dc, const QString &text);
    QFont m_extentFont; // the font last measured with, and its id in that cache
    int m_extentFontId = -1;
    bool m_enabled = false;
    int m_count = 0;
    std::vector<Label> m_labels;
    // The cells of a screen up to 4096 pixels square are kept in a plain
    // array (most of them empty; the touched ones are remembered to empty
    // them again), the rest by their key.
    static constexpr int kDenseCells = 64;
    const std::vector<int16_t> *Cell(int cx, int cy) const;
    std::vector<int16_t> &CellForAdd(int cx, int cy);
    std::vector<std::vector<int16_t>> m_dense;
    std::vector<int> m_denseUsed;
    std::unordered_map<uint64_t, std::vector<int16_t>> m_grid;
    std::unordered_map<int, int> m_ids; // text id -> label index
};
