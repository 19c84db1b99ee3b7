/*
 * Makes a widget's native window transient for another widget's top-level window while this object
 * lives, then restores the earlier transient parent if the window still exists.
 */
#include "common/ui/StandsOver.h"

#include <QWidget>
#include <QWindow>

StandsOver::StandsOver(QWidget *window, QWidget *over) : m_window(window)
{
    if (!window || !over || over->window() == window)
        return;
    // Their native windows, which the window system is told of.
    window->winId();
    over->window()->winId();
    QWindow *handle = window->windowHandle();
    // Remembered so the destructor can restore it.
    m_before = handle->transientParent();
    handle->setTransientParent(over->window()->windowHandle());
}

StandsOver::~StandsOver()
{
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->setTransientParent(m_before);
}
