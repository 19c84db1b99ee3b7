#pragma once
// Windows that lie whole in their screen's available area (the screen less
// its panels and docks), frame and all. A window is laid out for its texts
// (a longer translation, the units' own input names) and may want more than
// a small screen has: its frame then runs off the screen, and a least size
// larger than the screen cannot be undone by the user.
//
// The frame is the window manager's (a title bar of some 25 pixels,
// borders): known once the window has been shown with it at its normal
// size; before that the frame the program's other shown windows have (one
// window manager frames them all alike), else a title bar as TitleWidth
// counts it and a thin border.
//
// Fit places a window at a size of its code's choosing; Keep holds a window
// within its screen from then on, and what the window then lacks its scroll
// areas (Scrolled) give up. A window that opens maximised is restored to its
// normal geometry, the one it had when it was maximised (the window manager
// keeps it from the first showing on): Fit it before it is maximised.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

class QScrollArea;
class QWidget;

namespace ScreenFit {

// The available area of the screen the window is on (the one its middle
// lies on), or opens on: a window that is placed as it opens (by Qt, or
// centred by its code at every showing) opens in OpeningArea, one placed by
// its code where its code put it. An empty rectangle when there is no
// screen.
QRect Area(const QWidget &window);

// The window that window, not on the screen yet, comes from: the window it
// stands over (its transient parent, StandsOver) or its owner's window (its
// parent widget's) where that is shown, else the window the user works in
// (the active modal window, else the active one); null where there is none
// but the window itself.
QWidget *Source(const QWidget &window);

// The available area of the screen a window placed as it opens opens on:
// the screen of the window it comes from (Source), whichever screen the
// window was on before; without one a dialog opens on the screen of the
// mouse pointer (with several screens), any other window on its own.
QRect OpeningArea(const QWidget &window);

// For a window that opens where it was left (by the user, or saved) rather
// than placed as it opens: geometry (its own area) moved onto the screen of
// the window it comes from (Source), as far from the corner of that
// screen's work area as it is from the corner of the one it lies on, or
// centred in it where no screen has it. Unchanged where it lies on that
// screen already, or where window comes from no other.
QRect OnSourceScreen(const QWidget &window, const QRect &geometry);

// The margins the frame adds around the window's own area; none for a child
// widget or a frameless window.
QMargins Frame(const QWidget &window);

// Where the window's frame is now: its own area with the margins the window
// system gives its frame now. QWidget::frameGeometry() takes the margins only
// at the window's moves and resizes: a window manager that frames a window,
// or takes its frame away, without moving it leaves them as they were.
QRect FrameGeometry(const QWidget &window);

// The largest size of the window's own area whose frame fits the area.
// Without a screen: no limit (QWIDGETSIZE_MAX).
QSize Room(const QWidget &window);

// The geometry (own area) of window at size cut to the room, placed so
// that its frame lies in the area: where it is, moved in as little as
// needed; a window neither moved nor on the screen yet is centred.
QRect Placed(const QWidget &window, QSize size);

// The geometry (own area) of window at the size it is to have (Wanted) cut
// to the room, its frame centred on over (the window it belongs to, a
// screen's area) and moved into the area as little as needed: a window its
// code centres over another (placing the frame, not its own area, whose
// title bar would start above it) that lies whole in its screen.
QRect CentredOn(const QWidget &window, const QRect &over);

// Gives window the geometry CentredOn over; once the window system has
// framed it, a frame other than the one assumed (an estimate, or another
// window's) centres it again, at its size cut to the room that frame
// leaves. A window maximised (the user left it so) and not on the screen
// yet has its normal geometry centred so, and opens maximised on that
// screen; nothing for one maximised on the screen, full screen or
// minimised.
void Centre(QWidget *window, const QRect &over);

// For a window about to show that the user left maximised: its normal
// geometry (the size it restores to) given back and place run on it, then
// maximised again, so that it opens maximised where place put it and,
// restored, takes the size place gave it, not its maximised size on the
// screen it was on. Otherwise place runs as it is.
void PlaceNormal(QWidget *window, const std::function<void()> &place);

// Centre on the work area of the screen the window opens on (Area), for a
// window its code centres on the screen each time it shows it.
void CentreOnScreen(QWidget *window);

// From now on window is centred at every showing (Centre): over what over
// answers then, or, without over or where it answers an empty rectangle,
// on the work area of the screen it opens on (OpeningArea: that of the
// window it comes from). It is placed as it is shown and again, before it
// reaches the screen, where its own handling of the showing has given it
// another size (a window that sizes itself as it shows, a size cut to the
// room), so that a position left by the user or saved on another screen is
// not where it opens (one the user left maximised opens maximised on the
// screen it is centred on: Centre). Called again, over is replaced.
void CentreAtEveryShowing(QWidget *window, std::function<QRect()> over = {});

// CentreAtEveryShowing over the window's owner: the frame of the window its
// parent widget belongs to as it is then (a message box over the window it
// speaks for), or without one, or while that window is hidden, the work
// area.
void CentreOnOwnerAtEveryShowing(QWidget *window);

// Gives window the geometry Placed; nothing for a window maximised, full
// screen or minimised (fit it before). Once the window system has framed
// the window at its normal size (at its showing, or when it is restored
// from maximised), a frame other than the one assumed places it again, at
// size cut to the room that frame leaves, unless it was sized meanwhile.
void Fit(QWidget *window, QSize size);

// The size the last Fit (or its placing again) gave window; invalid for a
// window never fitted.
QSize Given(const QWidget &window);

// The size window is to have: while it still has the size its last fit
// (Fit, Centre, or their placing again) gave it, the size that fit asked
// for, else the size it has (sized since, by the user or its code). A size
// cut to a smaller screen's room is so not taken for the window's own: a
// window shown again (centred, fitted) starts from this, and comes back at
// it where the screen has the room.
QSize Wanted(const QWidget &window);

// From now on window fits Room: its least size (its own, set by its code or
// its layout, and the width its title needs, as TitleWidth::Keep keeps it)
// is cut to the room, at once, at every showing, whenever its title or
// layout changes and when it moves to another screen. Unless maximised, at
// a showing a window placed by its code is fitted where it was put (Fit),
// any other has its size cut to the room (Qt centres a dialog it places
// within the area); on the screen, a window that moves to another screen
// or whose least size grows it is fitted where it is. A window of fixed
// size is fixed at the size cut. Takes over TitleWidth::Keep for the
// window. Called again (after the window set sizes of its own), it applies
// at once.
void Keep(QWidget *window);

// A window that is hidden (or was never shown) passes its texts' changes
// on to its layouts only as it shows them: the size hints of root and
// everything in it, and its layouts, are asked anew, so that its needs can
// be read before a showing (to choose a size or an arrangement for the
// screen).
void Remeasure(QWidget *root);

// A frameless scroll area around contents, for a window kept by Keep: its
// size hint and least size are those of the contents, so the window is laid
// out with them whole wherever the screen has room, and only a window held
// smaller than its contents shows scroll bars. The contents follow the
// area's size (they grow with the window) and keep the background of the
// widget the area sits in.
QScrollArea *Scrolled(QWidget *contents, QWidget *parent = nullptr);

} // namespace ScreenFit
