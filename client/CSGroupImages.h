#pragma once
// Pictures of the main window, drawn in code: the glyphs of the tool bar and
// the table's image list. The table's draw handler picks images by index, so
// the order of CheckImageListStd is fixed:
//
//   0 satellite dish (header of the link column)
//   1 alarm beacon (header of the alarm column)
//   2 green disc: fresh data, nothing unconfirmed
//   3..9 green disc with a red sector growing clockwise from 1/8 to 7/8
//   10 red disc   11 yellow disc   12 grey disc   13 white disc   14 blue disc
//   15 figure (header of the inputs column)

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace CSGroupImages {

constexpr int ImageSize = 20;
constexpr int ImageCount = 16;

// The sixteen 20 x 20 images, transparent background.
QList<QPixmap> CheckImageListStd();

enum class Glyph {
    Add, Delete, AddAll, AddAllAlarms, DeleteAll, Details, Alarms, History,
    ShowAllObjects, SelectColumns, ShowCarNames, ShowNames, Help
};

// Tool-bar glyph; the alarm glyphs carry their own picture for the disabled
// state.
QIcon ToolGlyph(Glyph glyph);

} // namespace CSGroupImages
