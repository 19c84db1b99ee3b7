#pragma once
// A window that opens from another window than the one that owns it stands
// above the window it came from while it is up. The window system keeps a
// window above the window it belongs to (is transient for), in that
// window's layer: above a window that stays on top of the others as well,
// where the owner's other windows go below it. The widget's parent (its
// owner, which deletes it) stays as it is.

#include <QPointer>

class QWidget;
class QWindow;

class StandsOver
{
public:
    // From now on window stands over over's window; a window shown already
    // takes it from its next showing.
    StandsOver(QWidget *window, QWidget *over);
    // The window stands over the window it stood over before.
    ~StandsOver();
    StandsOver(const StandsOver &) = delete;
    StandsOver &operator=(const StandsOver &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_before;
};
