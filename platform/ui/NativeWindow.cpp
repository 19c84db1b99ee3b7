#include "platform/ui/NativeWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace NativeWindow {

bool Available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

uint32_t ShareableId(QWidget *widget)
{
    if (!widget || !Available())
        return 0;
    return static_cast<uint32_t>(widget->winId());
}

bool Move(uint32_t window, int x, int y, int width, int height)
{
    if (window == 0 || !Available())
        return false;
    // A foreign window object only wraps the id; deleting it leaves the
    // other program's window alone.
    QWindow *foreign = QWindow::fromWinId(window);
    if (!foreign)
        return false;
    foreign->setGeometry(x, y, width, height);
    delete foreign;
    return true;
}

bool EmbedInto(QWidget *widget, uint32_t parentWindow)
{
    if (!widget || parentWindow == 0 || !Available())
        return false;
    QWindow *parent = QWindow::fromWinId(parentWindow);
    if (!parent)
        return false;
    // The foreign parent lives as long as the widget's window.
    widget->winId();
    QWindow *own = widget->windowHandle();
    if (!own) {
        delete parent;
        return false;
    }
    parent->setParent(nullptr);
    own->setParent(parent);
    own->setPosition(0, 0);
    return true;
}

} // namespace NativeWindow
