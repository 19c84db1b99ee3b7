#pragma once
// Windows that lie whole in their screen's work area, frame and all. The
// frame is the window manager's (a title bar of some 25 pixels, borders);
// it is known once the window is shown, and estimated before: the frame
// the program's other shown windows have (one window manager frames them
// all alike), else a title bar as TitleWidth counts it and a border.
//
// A window that opens maximised is restored to its normal geometry, the one
// it had when it was maximised (the window manager keeps it from the first
// showing on): Fit it before it is maximised.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenFit {

// The margins the frame adds around window's own area (none for a window
// without a frame).
QMargins Frame(const QWidget &window);

// The work area of window's screen: the screen less its panels and docks.
QRect Area(const QWidget &window);

// The largest size of window's own area whose frame fits the work area.
QSize Room(const QWidget &window);

// The geometry (own area) of window at size cut to the room, placed so
// that its frame lies in the work area: where it is, moved in as little as
// needed; a window never moved is centred.
QRect Placed(const QWidget &window, QSize size);

// Gives window the geometry Placed; nothing for a window maximised, full
// screen or minimised (fit it before). Once the window system has framed
// the window at its normal size (at its showing, or when it is restored
// from maximised), a frame other than the one assumed places it again, at
// size cut to the room that frame leaves, unless it was sized meanwhile.
void Fit(QWidget *window, QSize size);

// The size the last Fit (or its placing again) gave window; invalid for a
// window never fitted.
QSize Given(const QWidget &window);

} // namespace ScreenFit
