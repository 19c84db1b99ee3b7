#pragma once
// Dialogs at least as wide as their titles. The frame's title bar shows the
// title (under X11 followed by " — " and the program's name, which Qt adds
// from the application's display name) beside the window's icon and its
// buttons; a dialog narrower than that shows "Obiekt użytk…". Keep() makes
// a dialog's smallest width what its title bar needs and follows the title
// as it changes (an editor captioned with an object's name); the window's
// own smallest width and its layout's still count.

#include <QString>

class QWidget;

namespace TitleWidth {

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

// From now on window is never narrower than Needed(window): at once, at
// every showing, and whenever its title or its layout changes. A window of
// fixed width is widened to it; one laid out by hand (no layout) then keeps
// its design in the middle. Called again (after the window set sizes of its
// own), it applies at once.
void Keep(QWidget *window);
// The same; with fitScreen the window besides fits its screen from now on
// (ScreenFit::Keep). A later Keep(window) leaves that on.
void Keep(QWidget *window, bool fitScreen);

} // namespace TitleWidth
