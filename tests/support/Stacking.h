#pragma once
// Where the program's windows stand under the real window manager of a
// screen run (OnScreen::Run, FramingWindowManager), as the X server has it:
// the order in which the window manager stacks its clients
// (_NET_CLIENT_LIST_STACKING), the frames it put round them, the window it
// made active, and a click given as the user gives it (through the X server,
// xdotool), which lands on whatever window is on top at that point. Link
// PkgConfig::XCB.
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace Stacking {

// The window's place in the window manager's stacking order, 0 the lowest;
// -1 when the window manager does not list it (not shown, not managed).
int Place(const QWidget &window);

// The window's frame on the screen: the window manager's frame window round
// it (the window's own area where it has none).
QRect Frame(const QWidget &window);

// What of window's frame lies under over's: the part of the two frames in
// common where over stands above window; empty where it does not.
QRect Covered(const QWidget &window, const QWidget &over);

// Whether the window manager has made window the active one
// (_NET_ACTIVE_WINDOW).
bool Active(const QWidget &window);

// Whether the window manager keeps window above the other windows
// (_NET_WM_STATE_ABOVE).
bool Above(const QWidget &window);

// What a click at a point of the screen reached.
struct Click
{
    // The window of the program whose native window the press reached, or
    // null (another window's, or none: the program took it from nothing).
    QWidget *reached = nullptr;
    // As a finding names it: the window's title, or what the X server has
    // at the point.
    QString what;
};

// Presses and releases the left mouse button at point (screen
// coordinates) through the X server, and once more where nothing of the
// program took the first (a window manager may take the first click on a
// window just up for itself). Neither press nor release reaches the
// program's widgets (nothing is clicked in them); the window manager sees
// the clicks as it sees the user's.
Click ClickAt(QPoint point);

// A point of window's own area, inside part where part is not empty, at
// which nothing of the window takes a click for itself (no button, field
// or list), for ClickAt; null when there is none.
QPoint QuietPoint(const QWidget &window, const QRect &part = QRect());

} // namespace Stacking
