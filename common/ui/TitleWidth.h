#pragma once
// Dialogs at least as wide as their titles (TitleBar): a dialog narrower
// than its title bar needs shows "Obiekt użytk…". Keep() makes a dialog's
// smallest width what its title bar needs and follows the title as it
// changes (an editor captioned with an object's name); the window's own
// smallest width and its layout's still count.

#include "platform/ui/TitleBar.h"

class QWidget;

namespace TitleWidth {

// What the title bar needs (platform/ui/TitleBar.h).
using TitleBar::BarHeight;
using TitleBar::Needed;
using TitleBar::Shown;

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
