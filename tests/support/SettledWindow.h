#pragma once
// A window maximised, restored, minimised, sized or moved under a real
// window manager (cases run by OnScreen::Run under FramingWindowManager).
// Qt takes the state or geometry a program asks for at once, before the
// window manager has answered; the manager answers in its own time (on a
// loaded machine, after the next request) and may move or size the frame
// more than once, and each answer Qt takes in is the window's again: a
// restore asked before the manager has maximised the window turns into a
// maximised window when its answer to the first request arrives. So a case
// waits for the window manager's own answer, as the X server has it, and
// for the window to have taken it in, before it measures anything or asks
// for the next change; never for a while. Link PkgConfig::XCB.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace SettledWindow {

// How long a window manager may take to answer on a loaded machine; a wait
// ends as soon as it has.
constexpr int AnswerMs = 30000;

// What the window manager has made of a window, as the X server has it.
struct Answer
{
    bool known = false;     // the window is on the X server
    bool managed = false;   // taken on by the window manager (WM_STATE), or one it never manages
    bool minimised = false; // iconic (WM_STATE)
    bool maximised = false; // _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
    bool shown = false;     // mapped and viewable
    QRect geometry;         // the window's own area on the screen
    bool framed = false;    // the frame put round it is told (_NET_FRAME_EXTENTS)
    QMargins frame;         // that frame's margins
};
Answer WindowManagerAnswer(const QWidget &window);

// Where the window manager's answer and the window differ, what differs
// ("maximised by the window manager, not in the window"); empty where the
// window is shown and has taken in what the manager made of it: its state
// (maximised or not, minimised or not), its own area and its frame.
QString Disagreement(const QWidget &window);

// Waits until the shown window has taken in the window manager's answers
// (Disagreement empty) and its frame has stayed the same between two looks
// 100 ms apart (the manager may move a frame more than once); true at once
// for a hidden window, false when that never came.
bool Still(QWidget &window);

// Waits until the window manager has the shown window in that state, the
// window has taken it in, and it stands still; false when the state never
// came.
bool Settled(QWidget &window, bool maximised);

// The state asked of the window manager as the window's code asks it
// (QWidget::showMaximized, showNormal), and Settled in it.
bool Maximise(QWidget &window);
bool Restore(QWidget &window);

// Minimised (iconic) by the window manager, and the window with it; false
// when it never was.
bool Minimise(QWidget &window);

// The window's own area sized, or its frame's corner moved, as its code
// asks, and the window Still at whatever the window manager gave it for
// that (it may hold a window to its least size or to its screen); false
// when it never stood still (Disagreement tells why).
[[nodiscard]] bool Resize(QWidget &window, QSize size);
[[nodiscard]] bool Move(QWidget &window, QPoint corner);

} // namespace SettledWindow
