#pragma once
// Dialogs of fixed size whose contents follow Qt layouts. The frame cannot
// be resized by the user; it opens at its design size, grown to what its
// layout needs so that no text is cut (a longer translation, a larger font),
// and follows the layout as its contents change. A window kept as wide as
// its title (TitleWidth) is widened for it all the same.

#include <QSize>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace DesignSize {

// From now on window (which has a layout) is of fixed size: design, grown to
// its layout's smallest size, at once and whenever the layout changes.
void Keep(QWidget *window, QSize design);

// The same for a window the user sizes: its least size is design, grown to
// its layout's smallest size, at once and whenever the layout changes (a
// larger font, longer texts), and no larger than its screen's work area has
// room for, frame and all: the window keeps within its screen
// (ScreenFit::Keep).
void KeepLeast(QWidget *window, QSize design);

// A row of buttons centred in their dialog's width, spacing pixels apart,
// each at least of the design's 75x25.
QHBoxLayout *CentredButtons(std::initializer_list<QPushButton *> buttons, int spacing);

} // namespace DesignSize
