#pragma once
// Windows that fit the screen they open on. A window is laid out for its
// texts (a longer translation, the units' own input names) and may want
// more than a small screen has: its frame then runs off the screen, and a
// least size larger than the screen cannot be undone by the user. Keep()
// holds a window within the available area of its screen (the screen less
// the task bars): its least size, its size at every showing and when it
// moves to another screen, and its frame. What the window then lacks, its
// scroll areas (Scrolled) give up: their contents stay laid out whole and
// scroll.
//
// The frame is the window system's: known once the window has been shown
// with one; before that it is taken from another framed window of the
// program, else estimated as a title bar and a thin border.

#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace ScreenFit {

// The available area of the screen the window is on, or opens on: a dialog
// not yet placed opens over its parent window, on that window's screen, or
// without one where the mouse pointer is. An empty rectangle when there is
// no screen.
QRect Area(const QWidget &window);

// The frame the window system puts around the window's client area; none
// for a child widget or a frameless window.
QMargins Frame(const QWidget &window);

// The largest client area the window can have on its screen: the area less
// the frame. Without a screen: no limit (QWIDGETSIZE_MAX).
QSize Room(const QWidget &window);

// From now on window fits Room: its least size (its own, set by its code or
// its layout, and the width its title needs, as TitleWidth::Keep keeps it)
// is cut to the room, at once, at every showing, whenever its title or
// layout changes and when it moves to another screen; at every showing and
// screen change its size is cut to the room (unless maximised) and a frame
// placed past the area's edges is moved inside. A window of fixed size is
// fixed at the size cut. Takes over TitleWidth::Keep for the window.
// Called again (after the window set sizes of its own), it applies at once.
void Keep(QWidget *window);

// A frameless scroll area around contents, for a window kept by Keep: its
// size hint and least size are those of the contents, so the window is laid
// out with them whole wherever the screen has room, and only a window held
// smaller than its contents shows scroll bars. The contents follow the
// area's size (they grow with the window) and keep the background of the
// widget the area sits in.
QScrollArea *Scrolled(QWidget *contents, QWidget *parent = nullptr);

} // namespace ScreenFit
