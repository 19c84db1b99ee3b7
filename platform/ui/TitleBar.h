#pragma once
// What a window's title bar needs to show the title whole. The frame's title
// bar shows the title (under X11 followed by " — " and the program's name,
// which Qt adds from the application's display name) beside the window's
// icon and its buttons; a window narrower than that shows "Obiekt użytk…".

#include <QString>

class QWidget;

namespace TitleBar {

// The title as the frame shows it: the window title, " — " and the
// application's display name (unless the title already ends with it, or
// the name is empty); the name alone for an empty title.
QString Shown(const QString &title);

// The width a frame needs for window's title whole: the shown title in the
// title font, the window's icon and three buttons (minimise, maximise,
// close), each a square as high as a title bar, and half a bar of room on
// either side of the text. Never more than the width of window's screen;
// 0 for a window without a title bar (frameless, or not a window).
int Needed(const QWidget &window);

// The height of window's title bar: the style's, or the title font's where
// that is higher.
int BarHeight(const QWidget &window);

} // namespace TitleBar
