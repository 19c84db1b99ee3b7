#pragma once
// Native windows shared between processes of one display: a window of ours
// that another program may put its window into, and windows of other programs
// that we move or enter. Only X11 has such shareable ids; elsewhere every
// operation says no and the programs keep separate windows.

#include <cstdint>

class QWidget;

namespace NativeWindow {

// True when the display offers shareable native windows (X11).
bool Available();

// The native id of the widget's window (created when needed); 0 when the
// display has no shareable ids.
uint32_t ShareableId(QWidget *widget);

// Moves and sizes a window of another process; false when not available.
bool Move(uint32_t window, int x, int y, int width, int height);

// Makes the widget's window a child of another process's window; false when
// not available (the widget then stays a window of its own).
bool EmbedInto(QWidget *widget, uint32_t parentWindow);

} // namespace NativeWindow
