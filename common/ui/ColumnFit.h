#pragma once
// Column widths that show headings and cells whole while the view has room.
//
// Each column has a base width (its design width, or what the user left it
// at) and a need: the widest of its heading and its cells, in the font each
// is drawn with, plus the cell's padding. A column gets max(base, need) when
// all of them fit the room; when they do not, the columns that need the most
// are held to one common limit (never below their base), so that short
// headings such as a driver's column stay whole and only the longest texts
// (place names, file paths) are cut. The limit is never below the widest
// base: when the room is short even for the bases, the columns still get
// their needs up to that width and the view scrolls. A view that should not
// scroll for it (widths the user set) keeps strictly to the room instead.
//
// Widths() is the plain rule; Fit() measures a view's model and applies it.

#include <QString>

#include <vector>

class QFontMetrics;
class QTableView;

namespace ColumnFit {

// The rule: widths for the columns of needs and bases (the same length),
// within room pixels. With stretch a valid column index, the room left over
// when everything fits goes to that column.
// With mayScroll false the columns never grow past the room.
std::vector<int> Widths(const std::vector<int> &needs, const std::vector<int> &bases, int room, int stretch = -1,
                        bool mayScroll = true);

struct Options
{
    // Pixels added to a text's width: the cell's margins as the view's
    // delegate draws them.
    int padding = 8;
    // The horizontal header's texts are measured too (when it is visible).
    bool header = true;
    // At most this many rows are measured, from the first one: a long table
    // is measured by its head (a grid of trips, a fleet of two thousand).
    int maxRows = 2000;
    // The room left over when everything fits goes to this column (-1: none).
    int stretch = -1;
    // Whether columns may grow past the room up to the widest base (the
    // view scrolls), or keep strictly within it.
    bool mayScroll = true;
    // Texts are measured bold: for a delegate that draws some cells bold.
    bool bold = false;
    // Extra pixels a column needs besides its widest text (a picture drawn
    // before the text); indexed by column, missing entries are 0.
    std::vector<int> extra;
};

// What one column of the view needs: the widest of its measured texts (each
// in the font of its Qt::FontRole, else the view's font) plus padding and
// extra. A hidden column needs 0.
int ColumnNeed(const QTableView *view, int column, const Options &options = {});

// Measures every column of the view and sets the widths of Widths() for the
// room its viewport has now. bases: one per column; missing entries are the
// column's present width.
void Fit(QTableView *view, const std::vector<int> &bases, const Options &options = {});

} // namespace ColumnFit
