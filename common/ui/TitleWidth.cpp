#include "common/ui/TitleWidth.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace TitleWidth {

namespace {

// Watches one window and keeps its smallest width at what its title needs.
// The window's own smallest and largest widths (set by its code or by its
// layout) are remembered apart from the ones set here, so that a shorter
// title gives the window back its own.
class Keeper : public QObject
{
public:
    explicit Keeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    static constexpr const char *kName = "TitleWidthKeeper";

    // The smallest width a layout gives its window.
    static int LayoutMin(const QLayout &layout)
    {
        switch (layout.sizeConstraint()) {
        case QLayout::SetNoConstraint:
        case QLayout::SetMaximumSize:
            return 0;
        case QLayout::SetFixedSize:
            return layout.totalSizeHint().width();
        default:
            return layout.totalMinimumSize().width();
        }
    }

    void Apply()
    {
        QWidget &w = *m_window;
        // The layout's sizes first: a layout of fixed size sets the window's
        // smallest and largest widths itself.
        if (QLayout *layout = w.layout())
            layout->activate();
        if (w.minimumWidth() != m_setMin) {
            m_ownMin = w.minimumWidth();
            // Not set by the window's code but by its layout, which no longer
            // sets it once a width is set here: then the layout's need counts,
            // as it changes.
            m_ownFromLayout = w.layout() && m_ownMin == LayoutMin(*w.layout());
        }
        if (w.maximumWidth() != m_setMax)
            m_ownMax = w.maximumWidth();
        const int least = m_ownFromLayout && w.layout() ? LayoutMin(*w.layout()) : m_ownMin;
        const int min = std::max(least, Needed(w));
        const int max = std::max(m_ownMax, min);
        if (min == w.minimumWidth() && max == w.maximumWidth())
            return;
        m_setMin = min;
        m_setMax = max;
        // In the order that never has the smallest width above the largest:
        // Qt would keep the window at the old one.
        if (min < w.minimumWidth()) {
            w.setMinimumWidth(min);
            w.setMaximumWidth(max);
        } else {
            w.setMaximumWidth(max);
            w.setMinimumWidth(min);
        }
    }

    // A window of fixed width laid out by hand (no layout) keeps its design
    // in the middle when it is widened.
    void Centre()
    {
        QWidget &w = *m_window;
        const bool byHand = !w.layout() && m_ownMin == m_ownMax;
        const int shift = byHand ? std::max(0, (w.width() - m_ownMax) / 2) : 0;
        if (shift == m_shift)
            return;
        for (QWidget *child : w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->move(child->x() + shift - m_shift, child->y());
        m_shift = shift;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::WindowTitleChange:
            case QEvent::Show:
            case QEvent::LayoutRequest:
                Apply();
                break;
            case QEvent::Resize:
                Centre();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    int m_ownMin = 0;
    int m_ownMax = QWIDGETSIZE_MAX;
    bool m_ownFromLayout = false;
    int m_setMin = -1;
    int m_setMax = -1;
    // How far the children of a window laid out by hand are moved right.
    int m_shift = 0;
};

} // namespace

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

void Keep(QWidget *window)
{
    if (!window)
        return;
    // Called again (after the window changed its own sizes): applied anew.
    auto *keeper = static_cast<Keeper *>(
        window->findChild<QObject *>(QLatin1String(Keeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new Keeper(window);
    keeper->Apply();
}

} // namespace TitleWidth
