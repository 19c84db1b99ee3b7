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
// A column whose width the user set is kept at it (Options::kept): its
// texts neither widen nor narrow it. UserResizes tells the widths the user
// gives a view's columns from those the program sets, and answers a double
// click on a column's border with the width its texts need as the view's
// fits measure them; UserWidths keeps the user's widths through a view's
// fits.
//
// Widths() is the plain rule; Fit() measures a view's model and applies it.
// GrowthWatch tells a view whose texts keep changing (a live table) when a
// new text has outgrown its column, so that it is fitted again only then.

#include <QFont>
#include <QFontMetrics>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QEvent;
class QHeaderView;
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
    // Every column gets the larger of its base and its need, whatever the
    // room: the view scrolls rather than cut a text (a grid whose every
    // text is to be read whole). The room then plays no part.
    bool whole = false;
    // Texts are measured bold: for a delegate that draws some cells bold.
    bool bold = false;
    // Extra pixels a column needs besides its widest text (a picture drawn
    // before the text); indexed by column, missing entries are 0.
    std::vector<int> extra;
    // Columns kept at their base whatever their texts need (widths the user
    // set); indexed by column, missing entries are false. Their texts are
    // not measured.
    std::vector<bool> kept;

    // Whether the column (any index, the stretch's -1 too) is kept.
    bool Kept(int column) const { return column >= 0 && size_t(column) < kept.size() && kept[size_t(column)]; }
};

// What one column of the view needs: the widest of its measured texts (each
// in the font of its Qt::FontRole, else the view's font) plus padding and
// extra. A hidden column needs 0.
int ColumnNeed(const QTableView *view, int column, const Options &options = {});

// The font the texts of a column are measured in: that of its first row's
// Qt::FontRole, else the view's font (bold with options.bold). For a view
// whose cells of one column share a font.
QFont TextFont(const QTableView *view, int column, const Options &options = {});

// What a fit found and left: per column the need and the width set (0 for
// a hidden column; the need is 0 for a kept one), and the room the columns
// were fitted to.
struct Fitted
{
    std::vector<int> needs;
    std::vector<int> widths;
    int room = 0;
};

// Measures every column of the view and sets the widths of Widths() for the
// room its viewport has now; a kept column gets its base. bases: one per
// column; missing entries are the column's present width.
Fitted Fit(QTableView *view, const std::vector<int> &bases, const Options &options = {});

// Whether texts written into a view's columns after a fit have outgrown
// them, cheaply enough to be asked for every text a live table writes.
//
// Arm() takes what the fit left. From then on Check() is given each text
// written in place of another (one equal to the text it replaces may come
// too and fits as that did); a text outgrows its column when it needs
// more than both the column's width and the widest need the column had at
// the fit (a column the fit had to cut stays quiet for texts no longer than
// those it cut). A kept column (a width the user set) takes every text, as
// no fit widens it. Nothing is looked at while the columns fill the room (no
// fit could widen one), nor after a text has outgrown its column until the
// watch is armed again by the next fit: a busy moment costs a flag test per
// text and at most one fit.
//
// A text's width is estimated from a table of character advances per font
// (Latin letters, the Polish ones included) and measured exactly only when
// the estimate comes within the slack of the column's limit or the text
// holds other characters.
class GrowthWatch
{
public:
    struct Column
    {
        QFont font;     // the font its texts are measured in
        int width = 0;  // the width the fit left it
        int need = 0;   // what its texts needed at the fit
        int extra = 0;  // pixels besides the text (the cell's padding)
        bool kept = false; // its width is kept whatever its texts need
    };
    // Starts watching the columns of a fit to room pixels. A text may need
    // up to slack pixels more than its column's limit and still count as
    // fitting (a part of the padding it may take).
    void Arm(const std::vector<Column> &columns, int room, int slack = 0);
    // The same for a view's fit: fonts from TextFont, extra = the padding,
    // the kept columns of the options.
    void Arm(const QTableView *view, const Fitted &fitted, const Options &options, int slack = 0);
    // Stops watching until armed again (the view's columns changed).
    void Disarm();
    // The user set a column's width (dragged its border): it is kept from
    // now on, and its texts bring no fit.
    void SetWidth(int column, int width);

    // Whether Check has anything to look at: armed, the columns short of
    // the room, nothing outgrown yet.
    bool Watching() const { return m_watching; }
    // A text written into the column in place of another.
    void Check(int column, const QString &text);
    // Whether a checked text outgrew its column since the watch was armed.
    bool Outgrown() const { return m_outgrown; }

private:
    static constexpr int kTableSize = 0x180; // Basic Latin to Latin Extended-A
    static constexpr int kUnit = 64;         // advances in 1/64 pixel
    struct Face
    {
        QFont font;
        QFontMetrics metrics{QFont()};
        std::array<int, kTableSize> advance{};
    };
    struct Watched
    {
        int face = 0;
        int width = 0;
        int need = 0;         // at the fit, or of a text that outgrew it then
        int limit = 0;        // the widest need that still fits: max(width, need), or kKeptLimit
        int extra = 0;
        int outgrownNeed = 0; // the widest need of a text that outgrew the column
    };
    // The limit of a kept column: every text fits it (with room for the
    // slack and the padding in int arithmetic).
    static constexpr int kKeptLimit = 1 << 28;
    int FaceOf(const QFont &font);
    void Update();

    std::vector<Face> m_faces;
    std::vector<Watched> m_columns;
    int m_room = 0;
    int m_slack = 0;
    bool m_armed = false;
    bool m_outgrown = false;
    bool m_watching = false;
};

// Tells the widths the user gives a header's sections from those the
// program sets. A section resized while the left mouse button is down on the
// header (a drag of its border) is the user's, unless the program resizes it
// meanwhile in a ProgramSizing scope (a fit that a double click on a heading
// brings). sized(section, width) is called for each of the user's resizes.
//
// A double click on a section's border sets no width of the user's: it asks
// for the column's texts whole, as the view draws them. The view's own
// answer (QTableView::resizeColumnToContents, which measures with the
// default delegate: no bold, no padding, no pictures) is replaced: the
// column gets what ColumnNeed finds with the options of the view's last
// Fit(), at least the base that fit gave it while the user had not sized it,
// and is the program's again: handedBack(section) tells the owner to drop a
// width of the user's it keeps for the column, so that its fits size it as
// any other (a drag before the double click, the first click's included,
// counts no more). Moves with the button still down after the double click
// size nothing: the header would take them as a drag from the width the
// column had before it.
class UserResizes : public QObject
{
public:
    UserResizes(QHeaderView *header, std::function<void(int section, int width)> sized,
                std::function<void(int section)> handedBack = {});

    // Fits the view as ColumnFit::Fit does, its resizes the program's; a
    // double click on a border measures with these options.
    Fitted Fit(QTableView *view, const std::vector<int> &bases, const Options &options);

    // While one lives, every resize is the program's.
    class ProgramSizing
    {
    public:
        explicit ProgramSizing(UserResizes *resizes) : m_resizes(resizes)
        {
            if (m_resizes)
                ++m_resizes->m_program;
        }
        ~ProgramSizing()
        {
            if (m_resizes)
                --m_resizes->m_program;
        }
        ProgramSizing(const ProgramSizing &) = delete;
        ProgramSizing &operator=(const ProgramSizing &) = delete;

    private:
        UserResizes *m_resizes;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Fit() with the least widths a double click gives the columns apart
    // from the bases (where a base is the user's width); an entry of 0
    // leaves the column its need alone.
    Fitted FitWithLeast(QTableView *view, const std::vector<int> &bases, const Options &options,
                        std::vector<int> least);

private:
    // The double click on the section's border.
    void FitToTexts(int section);
    // Keeps m_least in step with the columns of the view's model.
    void FollowColumns(QAbstractItemModel *model);

    QHeaderView *m_header;
    std::function<void(int, int)> m_sized;
    std::function<void(int)> m_handedBack;
    // What the view's last fit measured with, and per column the least
    // width a double click gives it.
    Options m_options;
    std::vector<int> m_least;
    QPointer<QAbstractItemModel> m_model;
    std::vector<QMetaObject::Connection> m_modelConnections;
    bool m_pressed = false;
    // From a double click on a border to the button's release.
    bool m_fittedByClick = false;
    int m_program = 0;
};

// The widths the user gives a view's columns by dragging their borders
// (UserResizes), kept by the view's fits: Fit() fits the view as
// ColumnFit::Fit does, each column the user sized kept at the user's width,
// and its own resizes are the program's. A double click on a border drops
// the user's width of the column (UserResizes).
class UserWidths : public UserResizes
{
public:
    explicit UserWidths(QHeaderView *header);

    Fitted Fit(QTableView *view, std::vector<int> bases, Options options);

private:
    std::vector<int> m_widths; // per column, the user's width; 0: none
};

} // namespace ColumnFit
