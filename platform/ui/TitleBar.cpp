/*
 * Works out how wide a window must be for its frame to show the title whole. Shown builds the text
 * the frame displays, BarHeight gives the size of one title-bar square, and Needed measures that
 * text in the title font, adds the squares and caps the sum at the screen's work area.
 */
#include "platform/ui/TitleBar.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace TitleBar {

QString Shown(const QString &title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || (!title.isEmpty() && title.endsWith(name)))
        return title;
    if (title.isEmpty())
        return name;
    return title + QStringLiteral(" \u2014 ") + name;
}

int Needed(const QWidget &window)
{
    // No title bar: a child widget, a frameless window.
    if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return 0;
    const QString shown = Shown(window.windowTitle());
    if (shown.isEmpty())
        return 0;
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int bar = BarHeight(window);
    // The icon and three buttons, and half a bar either side of the text.
    const int needed = title.horizontalAdvance(shown) + 4 * bar + bar;
    if (const QScreen *screen = window.screen())
        return std::min(needed, screen->availableGeometry().width());
    return needed;
}

int BarHeight(const QWidget &window)
{
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), title.height());
}

} // namespace TitleBar
