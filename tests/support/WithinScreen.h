#pragma once
// Whether a window lies whole in its screen's available area (the screen
// less its panels and docks), frame and all: where it is now, and at the
// least size the user can make it; and a window shown on a screen of the
// offscreen platform's several (QT_QPA_PLATFORM=offscreen:configfile=FILE).
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

class QScreen;
class QWidget;

namespace WithinScreen {

// The window's frame: where the window is, with the margins the window
// system gives its frame now. QWidget::frameGeometry() takes the margins
// only at the window's moves and resizes: a window manager that frames the
// window after its last move is told (as a busy one does) leaves them at
// none there.
QRect Frame(const QWidget &window);

// Whether the window system has put a frame round the shown window.
bool Framed(const QWidget &window);

// What of the window's frame lies outside its screen's available area, as
// "frame 1004x704 at -2,98 (inside 1000x700 at 0,100) outside the work
// area 800x600 at 0,0"; empty when it lies whole inside.
QString FrameOutside(const QWidget &window);

// Where the window's least size with its frame around it is larger than its
// screen's available area, what it is and the area's size; empty when the
// area has room for it. The least size is the window's own smallest; with
// withLayout also its layout's, below which its contents are squeezed (a
// window that keeps itself within its screen, ScreenFit::Keep, may be held
// below that: its contents then scroll).
QString LeastOutside(const QWidget &window, bool withLayout);

// The screen of that name; null when the platform has none.
QScreen *ScreenNamed(const QString &name);

// Shows the window as the program does with the mouse pointer on the screen
// of that name (a dialog without a parent opens on the pointer's screen);
// it is to open there, exposed.
::testing::AssertionResult ShownOn(QWidget &window, const char *screenName);

} // namespace WithinScreen
