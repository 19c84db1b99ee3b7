#pragma once
// The own-engine map panel's toolbar and the info strip under it. Both only
// display and report: what a button does is decided by the panel through
// OnMapNavClick.
//
// TMapControlBar: one speed button per TMapControlBarBtn, each alone in its
// group so that a click toggles its pressed state; buttons in ReturnButtons
// spring back after the click, the others (show text, follow, scale, trace)
// stay down until clicked again. Visible buttons are spread evenly along the
// bar; a bar docked left or right stacks them from the top, and where its
// height does not hold them all it wraps them into a second column (and
// more, should its height be less than its least), as a tool bar wraps its
// buttons into another line.

#include "libwin/MapDefs.h"

#include <QFrame>
#include <QSize>

#include <array>
#include <bitset>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

enum TMapControlBarBtn : int {
    mcbZoomIn = 0,
    mcbZoomOut,
    mcbMaxZoomIn,
    mcbMaxZoomOut,
    mcbShowText,
    mcbFind,
    mcbDetailMap,
    mcbMainMap,
    mcbFollowObject,
    mcbShowScale,
    mcbShowTrace,
    mcbUserObject,
    mcbPhoto,
    mcbMap,
    mcbCalibration,
    mcbMapSelection,
    mcbNavigation,
};

// A set over the 17 buttons; values outside 0..16 are never members.
class TMapControlBarBtns
{
public:
    TMapControlBarBtns() = default;
    TMapControlBarBtns(std::initializer_list<int> values)
    {
        for (int v : values)
            *this << v;
    }
    static TMapControlBarBtns All() { return TMapControlBarBtns(0x1FFFF); }
    bool Contains(int v) const { return v >= 0 && v < 17 && bits.test(size_t(v)); }
    TMapControlBarBtns &operator<<(int v)
    {
        if (v >= 0 && v < 17)
            bits.set(size_t(v));
        return *this;
    }
    TMapControlBarBtns &operator>>(int v)
    {
        if (v >= 0 && v < 17)
            bits.reset(size_t(v));
        return *this;
    }
    bool operator==(const TMapControlBarBtns &o) const { return bits == o.bits; }
    int Count() const { return int(bits.count()); }

private:
    explicit TMapControlBarBtns(unsigned long mask) : bits(mask) {}
    std::bitset<17> bits;
};

// The glyph of button n (bitmap resource "mtb_" + n), with its disabled
// image where the bitmap holds two; the toolbars of the other back-ends use
// the same glyphs.
class QIcon;
QIcon MapControlBarGlyph(int n);

// Widths of the buttons of a horizontal bar: `cells` buttons of `extent`
// pixels fill a bar `remainder` pixels longer than their sum, and the
// remainder goes one pixel at a time to single buttons spread along the bar.
// Next() gives the width of the next visible button, left to right.
class TMapBarCellWidths
{
public:
    TMapBarCellWidths(int cells, int extent, int remainder)
        : m_cells(cells), m_extent(extent), m_remainder(remainder), m_error(cells / 2)
    {
    }

    int Next()
    {
        if (m_remainder == 0)
            return m_extent;
        m_error -= m_remainder;
        if (m_error >= 0)
            return m_extent;
        m_error += m_cells;
        return m_extent + 1;
    }

private:
    int m_cells;
    int m_extent;
    int m_remainder;
    int m_error;
};

using TMapNavClickEvent = std::function<void(QObject *sender, TMapControlBarBtn button)>;

class TMapControlBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int ButtonNum = 17;
    static constexpr int ButtonSize = 25;
    // The width of a bar docked left or right, a column of buttons; a bar
    // whose buttons wrap into more columns is as many times as wide.
    static constexpr int SideWidth = 38;
    // The columns a side bar's buttons stand in at its least height.
    static constexpr int LeastSideColumns = 2;

    explicit TMapControlBar(QWidget *owner = nullptr);
    ~TMapControlBar() override;

    // The button when it is visible, else null.
    QToolButton *operator[](TMapControlBarBtn button) const;
    QToolButton *Button(int index) const { return buttons[size_t(index)]; }

    void SetVisibleButtons(const TMapControlBarBtns &set);
    const TMapControlBarBtns &GetVisibleButtons() const { return VisibleButtons; }
    void SetReturnButtons(const TMapControlBarBtns &set) { ReturnButtons = set; }
    const TMapControlBarBtns &GetReturnButtons() const { return ReturnButtons; }
    void SetEnabled(bool on);

    void Down(TMapControlBarBtn button, bool down);
    bool Down(TMapControlBarBtn button) const;
    void Enable(TMapControlBarBtn button, bool on);
    bool Enable(TMapControlBarBtn button) const;

    // Which edge the bar is docked to: a left or right bar is vertical; a bar
    // without alignment takes exactly the width its buttons need. Docked on
    // a side, the bar sets its own width (SideWidth a column: see SetSize).
    void SetAlign(int align);
    int GetAlign() const { return m_align; }
    enum { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4 };

    // Lays the visible buttons out for the given size, enlarging it where
    // the buttons need more room. A side bar stacks them from the top in as
    // few columns as its height holds them in, filled evenly one after the
    // other, each column SideWidth wide: the width becomes that of the
    // columns.
    virtual void SetSize(int &width, int &height);
    int ButtonExtent() const { return m_extent; }
    // How many columns a side bar's buttons stand in at that height.
    int SideColumns(int height) const;
    // The least room the visible buttons take whole: a bar along the top or
    // the bottom is never narrower than SetSize makes it; a side bar is as
    // low as its buttons in LeastSideColumns columns, and as wide as them.
    QSize minimumSizeHint() const override;
    QString Hint(int index) const { return hints[size_t(index)]; }

    TMapNavClickEvent OnMapNavClick;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void InitButtons();
    void OnClickHandler(QToolButton *sender);

private:
    bool IsSide() const { return m_align == alLeft || m_align == alRight; }
    // Gives the bar the size SetSize laid it out for: a side bar's width is
    // fixed at its columns' (the layout that holds it keeps to it).
    void TakeSize(int width, int height);

    std::array<QToolButton *, ButtonNum> buttons{};
    int m_extent = 25;
    TMapControlBarBtns VisibleButtons;
    TMapControlBarBtns ReturnButtons;
    std::array<QString, ButtonNum + 1> hints;
    int m_align = alNone;
    bool m_inLayout = false;
};

// TMapInfoPanel: the place, distance, centre and scale read-outs in one
// row where the strip has room for them all (the place name may give way),
// else in two: the place and the distance above, the centre and the scale
// below, or, narrower still, the centre alone below. The strip's height
// follows its rows, and its rows follow its width alone: they are chosen
// for the widest text each read-out can show, so a long measured distance
// or a centre far east never adds a row (and never takes room from the map
// below while the user measures on it).
class TMapInfoPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TMapInfoPanel(QWidget *owner = nullptr);

    void SetDistance(int metres);
    void SetScaleInfo(int metres, int pixels);
    // Also a fraction of a metre, the deepest zooms' bars: "0.25 m." (the
    // program's decimal point, whatever the system's).
    void SetScaleInfo(double metres, int pixels);
    void SetCenter(MapPoint point);
    // The place read-out widens to show the whole name, moving the fields
    // after it; a strip too narrow for it cuts the name at its end with
    // "…", the whole name in its tool tip. The other read-outs and the scale
    // bar are never cut: every change of a read-out lays the strip out again.
    void SetPlace(const QString &text);
    QString Place() const { return m_placeText; }

    QLineEdit *PlaceEdit() const { return m_place; }
    QLineEdit *DistanceEdit() const { return m_distance; }
    QLineEdit *CenterEdit() const { return m_center; }
    QLabel *ScaleLabel() const { return m_scaleLabel; }
    QFrame *ScaleBar() const { return m_scaleBar; }

    // "999 m." below 1000 metres, else kilometres as general text + " km.".
    static QString MetresText(int metres);
    // MetresText, fractions of a metre as general text + " m.": "0.25 m.".
    static QString MetresText(double metres);

    // The longest scale bar the map panel gives the strip, in pixels, at
    // every zoom: the strip keeps this room for the scale whatever its bar
    // of the moment, so what it asks of its window never changes with the
    // zoom.
    static constexpr int LongestScaleBar = 220;
    // The width that shows in one row the place name whole, every other
    // read-out whole whatever it reads and the longest scale bar.
    int WholeWidth() const;
    // The least width: the two rows of the narrowest arrangement, the place
    // name cut down to "…" beside the widest distance and the longest scale
    // bar, the widest centre below; as high as those two rows. It does not
    // change with what the read-outs read. Wherever the scale ends its row,
    // a read-outs' gap is kept after it, before the strip's right edge.
    QSize minimumSizeHint() const override;
    // The longest bar the strip shows whole at its width: LongestScaleBar in
    // a strip of its least width or wider, less where a window gives the
    // strip less (by as much as it lacks).
    int ScaleBarRoom() const;
    // How many rows the read-outs take at the strip's width.
    int RowCount() const;

    // Called whenever ScaleBarRoom changes (the strip shown, laid out at a
    // new width, its rows or its font changed), so that the bar shown is
    // chosen again for the room the strip has now.
    std::function<void()> OnScaleBarRoomChange;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // How the read-outs are arranged in the strip's width.
    enum class Rows {
        One,            // place, distance, centre, scale
        CentreAndScale, // place, distance / centre, scale
        CentreBelow,    // place, distance, scale / centre
    };
    Rows RowsFor(int width) const;
    // The height of one row: a read-out, or the scale's text over its bar.
    int RowHeight() const;
    // Measures the read-outs' height in their fonts (at construction and at
    // every change of the strip's font).
    void MeasureRows();
    // Places the read-outs for the strip's width, the place read-out as wide
    // as its name (140 pixels at least) as far as its row has room for it.
    void layoutFields();
    // Lays the strip out again after a read-out or the font has changed,
    // and tells the layout that holds it when its least width changed.
    void ReadOutsChanged();
    // Measures the widest texts the read-outs can show, in their fonts and
    // the coordinate format of the moment.
    void MeasureWidest();
    // Calls OnScaleBarRoomChange when ScaleBarRoom is not the room last told.
    void TellScaleBarRoom();

    // The read-outs' widths as they read now, which place them in their row.
    int DistanceWidth() const;
    // The centre read-out's design width, or its text's where wider.
    int CenterWidth() const;
    // The room the centre's text needs.
    int CenterNeed() const;
    int ScaleWidth() const;
    // The room the strip keeps for each read-out whatever it reads, which
    // chooses the rows and the least width: the design width or the widest
    // text the read-out can show (or the present one, should it be wider).
    int DistanceRoom() const;
    int CentreRoom() const;
    // The room the centre alone in its row needs.
    int CentreLeast() const;
    // The longest bar, or the widest scale text where that is wider.
    int ScaleRoom() const;
    int LeastPlaceWidth() const;
    // The distance's label and a read-out of that width; the centre's.
    int DistanceGroup(int distanceWidth) const;
    int CentreGroup(int centreWidth) const;
    // The room the read-outs after the place need in one row, the gap after
    // the scale included: as they read now with the scale's width (placing
    // them), or whatever they read with the scale's room.
    int AfterPlace(int scaleWidth) const;
    int AfterPlaceRoom() const;
    // The least width of one row (the place name cut down to "…") and the
    // width from which the centre and the longest scale bar share the second
    // row (the place at its design width beside the distance above).
    int OneRowLeast() const;
    int CentreAndScaleWidth() const;

    // The widest texts' needs (MeasureWidest), and the coordinate format
    // they were measured in.
    struct Widest
    {
        bool measured = false;
        int style = 0;
        bool signedForm = false;
        int distance = 0;
        int centre = 0;
        int scale = 0;
    } m_widest;
    int m_toldRoom = -1;
    bool m_tellingRoom = false;
    QString m_placeText;
    int m_fieldHeight = 0;
    QSize m_leastSize;
    QLineEdit *m_place;
    QLabel *m_distanceLabel;
    QLineEdit *m_distance;
    QLabel *m_centerLabel;
    QLineEdit *m_center;
    QLabel *m_scaleLabel;
    QFrame *m_scaleBar;
};
