#include "connection/ui/WaitCloseGuard.h"

#include "connection/WaitNest.h"
#include "platform/ui/WindowCloseRequests.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

#include <functional>

Q_LOGGING_CATEGORY(lcCloseGuard, "Comms.WaitCloseGuard", QtInfoMsg)

namespace {

// Runs its action when Qt deletes it. A deferred delete posted by some code
// is delivered only once control is back in the event loop that code was
// called from: not in a loop it opens itself (a message box, a wait), nor in
// events it processes by hand. So posted from the frame of the code that
// waited, the action runs after that code has returned.
class AfterCaller : public QObject
{
public:
    explicit AfterCaller(std::function<void()> action)
        : m_action(std::move(action))
    {
        deleteLater();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete && m_action)
            std::exchange(m_action, nullptr)();
        return QObject::event(event);
    }

private:
    std::function<void()> m_action;
};

// Whether window lies inside ancestor, across window boundaries (a dialog
// made with a parent lies inside its parent's window).
bool liesInside(const QWidget *window, const QWidget *ancestor)
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

QWidget *widgetOf(QWindow *window)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

} // namespace

WaitCloseGuard::WaitCloseGuard(QWidget *progressWindow)
    : QObject(progressWindow)
    , m_progressWindow(progressWindow)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, &WaitCloseGuard::armAfterCaller);
}

WaitCloseGuard::~WaitCloseGuard()
{
    if (m_active)
        End();
}

void WaitCloseGuard::Begin()
{
    if (m_active)
        return;
    m_active = true;
    m_before.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_progressWindow && w->isVisible())
            m_before.append(w);
    qApp->installEventFilter(this);
    WindowCloseRequests::SetHandler([this](QWindow *window) { return takeWindowManagerClose(window); });
}

void WaitCloseGuard::End()
{
    if (!m_active)
        return;
    m_active = false;
    WindowCloseRequests::SetHandler(nullptr);
    qApp->removeEventFilter(this);
    m_before.clear();
    if (!m_pending.isEmpty())
        armAfterCaller();
}

QList<QWidget *> WaitCloseGuard::Pending() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &w : m_pending)
        if (w)
            windows.append(w);
    return windows;
}

void WaitCloseGuard::keep(QWidget *window)
{
    if (!m_pending.contains(window)) {
        qCDebug(lcCloseGuard) << "close of" << window << "kept until the wait is over";
        m_pending.append(window);
    }
}

bool WaitCloseGuard::takeWindowManagerClose(QWindow *window)
{
    if (!m_active)
        return false;
    QWidget *widget = widgetOf(window);
    if (!widget || widget == m_progressWindow)
        return false;
    // A dialog opened during the wait above the progress window takes its
    // close itself, and so do its own dialogs.
    if (QWindow *modal = QGuiApplication::modalWindow();
        modal && modal != m_progressWindow->windowHandle()) {
        for (QWindow *w = window; w; w = w->transientParent())
            if (w == modal)
                return false;
    }
    keep(widget);
    return true;
}

bool WaitCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !m_active || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow() || !m_before.contains(widget))
        return false;
    event->ignore();
    keep(widget);
    return true;
}

void WaitCloseGuard::armAfterCaller()
{
    if (m_armed)
        return;
    m_armed = true;
    new AfterCaller([guard = QPointer<WaitCloseGuard>(this)] {
        if (guard) {
            guard->m_armed = false;
            guard->flush();
        }
    });
}

void WaitCloseGuard::flush()
{
    m_pending.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
    // A new wait began meanwhile: its end tries again.
    if (m_pending.isEmpty() || m_active || WaitNest::Depth() > 0)
        return;
    if (QApplication::activePopupWidget()) {
        m_retry.start();
        return;
    }
    if (const QPointer<QWidget> modal = QApplication::activeModalWidget()) {
        // The code that opened the dialog is still on the stack, below it.
        for (const QPointer<QWidget> &w : std::as_const(m_pending)) {
            const bool itself = modal == w;
            if (!itself && !liesInside(modal, w))
                continue;
            // The dialog itself was to close, or it lies inside a window to
            // close: it goes first, which ends its loop; the window once the
            // code that opened the dialog has returned.
            if (itself)
                m_pending.removeOne(w);
            modal->close();
            if (modal && modal->isVisible())
                m_retry.start(); // it does not close yet (a route still being computed)
            else if (!m_pending.isEmpty())
                armAfterCaller();
            return;
        }
        m_retry.start();
        return;
    }
    const QList<QPointer<QWidget>> windows = std::exchange(m_pending, {});
    for (const QPointer<QWidget> &w : windows)
        if (w && w->isVisible())
            w->close();
}
