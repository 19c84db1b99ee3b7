/*
 * Moves a window's middle to the middle of the primary screen's available area; does nothing
 * without a primary screen.
 */
#include "connection/ui/ScreenCenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}
