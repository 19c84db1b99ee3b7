#pragma once
// Finds the texts a window cuts: a visible label, button, check box, radio
// button or group-box title whose text (in the widget's own font) is wider
// than the widget gives it, and a visible table's header section narrower
// than its caption. Each finding names the widget (object name or class),
// the text and both widths, so that a failing check says what to widen.
//
// With ORVEL_FORM_SHOTS=<folder> in the environment, SaveShot writes a
// picture of the window there as <name>.png, for looking at the forms.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace CutTexts {

QStringList Find(const QWidget &window);

// The texts a table draws cut in one of its columns, as its own delegate
// draws them (fonts, bold, padding, pictures before the text): each cell
// with a text among the first rows, drawn through the view's delegate with
// the view's font, palette and selection into a cell far wider than the
// column, leaves ink past the column's cell only when the column cuts it.
// The heading is measured in the font the header draws it with (bold while
// its sections are highlighted) within the header's margins. Each finding
// names the row (or the heading), the text and how wide it runs.
QStringList CutCells(const QTableView &table, int column, int rows = 400);

// Find on every page of the window's tab widgets in turn (each page made
// current, then the one current before brought back); a finding on a page
// other than the first shown names the page's tab.
QStringList FindOnEveryPage(QWidget &window);

// The window's title cut by its frame: empty when the window is at least as
// wide as the title bar needs for it, else a finding with both widths. The
// frame shows the title as Qt hands it over under X11 (followed by " — "
// and the application's display name) in the title font, beside the
// window's icon and three buttons, each a square as high as a title bar.
QString CutTitle(const QWidget &window);

// The texts of a grid (a table or tree view) cut as the grid draws them, the
// whole grid as it stands on the screen (where CutCells draws one column's
// cells each alone): the view's cells and its header's captions are painted
// as on screen and every text drawn is read with the place it was drawn at,
// so that the delegate's fonts (bold), its padding and the pictures before a
// text all count. A text is cut where it is drawn past either edge of its cell or
// shortened with "…". Only where the grid has room for the text counts: the
// room its columns leave free in its viewport (a last section that stretches
// gives what its own texts do not need) is at least what the text lacks.
// Columns for which narrowed answers true (the user made them narrower)
// are left out. Each finding names the view, the column and its caption,
// the text and both widths, followed by what remark gives for the column.
QStringList CutAsDrawn(const QAbstractItemView &view, const std::function<bool(int column)> &narrowed = {},
                       const std::function<QString(int column)> &remark = {});

// The window's picture under ORVEL_FORM_SHOTS, when set; nothing else.
void SaveShot(QWidget &window, const QString &name);

// A dialog by its name and how it is made.
struct Dialog
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> create;
};

// Shows each dialog as it opens and answers what it cuts, on every page,
// each finding led by the dialog's name; the pictures (SaveShot) are named
// texts-<dialog>-<language>.
QStringList FindInEveryDialog(const std::vector<Dialog> &dialogs, const char *language);

} // namespace CutTexts
