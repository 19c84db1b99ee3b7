#pragma once
// Keeps the windows under a running wait from going away under it.
//
// While a wait runs (WaitNest), the function that waits is still on the
// stack, and with it the window, the dialog or the panel it belongs to: a
// history window deleting a record, a route dialog describing a point, the
// destination search. A close asked meanwhile, by the window manager (the
// title bar's close button, which Qt would drop for a window that the
// progress window blocks) or by the program, is not carried out then but
// kept; it is carried out once the outermost wait has ended and the code
// that waited has returned to the event loop. Were a dialog still up then
// (the search dialog the wait ran in), it goes first when it lies inside a
// window to close, and otherwise the close waits for it.
//
// Windows that open during the wait (a message box, the server's message
// window) are not held back.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

class WaitCloseGuard : public QObject
{
    Q_OBJECT
public:
    // progressWindow: the window the waits show in; its own closes are its
    // business.
    explicit WaitCloseGuard(QWidget *progressWindow);
    ~WaitCloseGuard() override;

    // Around the outermost wait of a nest.
    void Begin();
    void End();
    bool IsActive() const { return m_active; }

    // The windows whose closes are kept, oldest first.
    QList<QWidget *> Pending() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A window manager's close request during a wait; true when kept.
    bool takeWindowManagerClose(QWindow *window);
    void keep(QWidget *window);
    // After the code that waited has returned: carry out what was kept.
    void armAfterCaller();
    void flush();

    QWidget *m_progressWindow;
    bool m_active = false;
    // The windows that were up when the nest began: the waiting code may
    // belong to any of them.
    QList<QPointer<QWidget>> m_before;
    QList<QPointer<QWidget>> m_pending;
    bool m_armed = false;
    // Waits for a dialog that is not ours to close.
    QTimer m_retry;
};
