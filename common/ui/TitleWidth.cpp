#include "common/ui/TitleWidth.h"

#include "common/ui/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace TitleWidth {

namespace {

// Watches one window and keeps its smallest width at what its title needs.
// The window's own smallest and largest sizes (set by its code or by its
// layout) are remembered apart from the ones set here, so that a shorter
// title, or a larger screen, gives the window back its own. With fitScreen
// (ScreenFit::Keep) the window's sizes are besides cut to the room its
// screen has.
class Keeper : public QObject
{
public:
    explicit Keeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    static constexpr const char *kName = "TitleWidthKeeper";

    // The smallest size a layout gives its window.
    static QSize LayoutMin(const QLayout &layout)
    {
        switch (layout.sizeConstraint()) {
        case QLayout::SetNoConstraint:
        case QLayout::SetMaximumSize:
            return QSize(0, 0);
        case QLayout::SetFixedSize:
            return layout.totalSizeHint();
        default:
            return layout.totalMinimumSize();
        }
    }

    void FitScreen()
    {
        m_fitScreen = true;
    }

    void Apply()
    {
        QWidget &w = *m_window;
        // The layout's sizes first: a layout of fixed size sets the window's
        // smallest and largest sizes itself.
        QLayout *layout = w.layout();
        if (layout)
            layout->activate();
        const QSize layoutMin = layout ? LayoutMin(*layout) : QSize(0, 0);
        // Not set here but by the window's code or by its layout, which no
        // longer sets it once a size is set here: then the layout's need
        // counts, as it changes.
        if (w.minimumWidth() != m_setMin.width()) {
            m_ownMin.setWidth(w.minimumWidth());
            m_widthFromLayout = layout && m_ownMin.width() == layoutMin.width();
        }
        if (w.maximumWidth() != m_setMax.width())
            m_ownMax.setWidth(w.maximumWidth());
        // The height is looked after only for the screen.
        if (!m_fitScreen || w.minimumHeight() != m_setMin.height()) {
            m_ownMin.setHeight(w.minimumHeight());
            m_heightFromLayout = layout && m_ownMin.height() == layoutMin.height();
        }
        if (!m_fitScreen || w.maximumHeight() != m_setMax.height())
            m_ownMax.setHeight(w.maximumHeight());

        QSize least(m_widthFromLayout ? layoutMin.width() : m_ownMin.width(),
                    m_fitScreen && m_heightFromLayout ? layoutMin.height() : m_ownMin.height());
        least.setWidth(std::max(least.width(), Needed(w)));
        QSize min = least;
        QSize max = m_ownMax.expandedTo(least);
        if (m_fitScreen) {
            min = least.boundedTo(ScreenFit::Room(w));
            // A window of fixed width or height stays fixed, at the size cut.
            if (max.width() <= least.width())
                max.setWidth(min.width());
            if (max.height() <= least.height())
                max.setHeight(min.height());
        }
        if (min == w.minimumSize() && max == w.maximumSize())
            return;
        m_setMin = min;
        m_setMax = max;
        const QSize before = w.size();
        // In the order that never has the smallest size above the largest
        // (Qt would keep the window at the old one): the smallest lowered
        // first, then the largest, then the smallest raised. Each dimension
        // is set on its own and only where it changes: a size set here is
        // one the window's layout no longer sets, and a height left alone
        // stays the layout's.
        const auto setMin = [&w](QSize size) {
            if (size.width() != w.minimumWidth())
                w.setMinimumWidth(size.width());
            if (size.height() != w.minimumHeight())
                w.setMinimumHeight(size.height());
        };
        setMin(min.boundedTo(w.minimumSize()));
        if (max.width() != w.maximumWidth())
            w.setMaximumWidth(max.width());
        if (max.height() != w.maximumHeight())
            w.setMaximumHeight(max.height());
        setMin(min);
        // Grown (its least size, cut to a room it now knows better, rose):
        // its frame kept within the area.
        if (w.size() != before)
            Bound(false);
    }

    // A window fitting its screen, unless the window system sizes it
    // (maximised, full screen): at a showing, one its code placed is fitted
    // where it was put (ScreenFit::Fit: its frame moved inside the area, and
    // again once the window system has framed it), and so is one fitted
    // before while it is hidden; any other has its size cut to the room (a
    // dialog not placed yet is centred by Qt after this, within the area);
    // a window on the screen is fitted where it is. Fitted at the size it
    // is to have (ScreenFit::Wanted): a size cut to a smaller screen's room
    // comes back whole on a larger one.
    void Bound(bool showing)
    {
        QWidget &w = *m_window;
        if (!m_fitScreen || (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        const QWindow *handle = w.windowHandle();
        const bool fitted = ScreenFit::Given(w).isValid();
        if ((w.testAttribute(Qt::WA_Moved) && (showing || fitted)) || (handle && handle->isVisible())) {
            ScreenFit::Fit(&w, ScreenFit::Wanted(w));
            return;
        }
        const QSize cut = w.size().boundedTo(ScreenFit::Room(w));
        if (cut != w.size())
            w.resize(cut);
    }

    // The screen the window is on, watched once it has a window handle.
    void WatchScreen()
    {
        QWindow *handle = m_window->windowHandle();
        if (!m_fitScreen || !handle || handle == m_watched)
            return;
        m_watched = handle;
        // Fitted once the window system's news of the move are all in: as a
        // window manager frames a window shown again on another screen, Qt
        // may hear of a place the window never stands at (the corner of the
        // desktop, on the other screen) some moments before the place it
        // stands at.
        m_screenMoved.setSingleShot(true);
        m_screenMoved.setInterval(200);
        connect(&m_screenMoved, &QTimer::timeout, this, [this] {
            Apply();
            Bound(false);
        });
        connect(handle, &QWindow::screenChanged, &m_screenMoved, qOverload<>(&QTimer::start));
    }

    // A window of fixed width laid out by hand (no layout) keeps its design
    // in the middle when it is widened.
    void Centre()
    {
        QWidget &w = *m_window;
        const bool byHand = !w.layout() && m_ownMin.width() == m_ownMax.width();
        const int shift = byHand ? std::max(0, (w.width() - m_ownMax.width()) / 2) : 0;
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
            case QEvent::Show:
                Apply();
                WatchScreen();
                // Once a showing: a filter that Bound installs on the window
                // (ScreenFit's) has Qt pass this very event here again.
                Bound(!m_shown);
                m_shown = true;
                break;
            case QEvent::Hide:
                m_shown = false;
                break;
            case QEvent::WindowTitleChange:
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
    QPointer<QWindow> m_watched;
    QTimer m_screenMoved;
    QSize m_ownMin{0, 0};
    QSize m_ownMax{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    bool m_widthFromLayout = false;
    bool m_heightFromLayout = false;
    QSize m_setMin{-1, -1};
    QSize m_setMax{-1, -1};
    bool m_fitScreen = false;
    // Shown since the last showing was handled.
    bool m_shown = false;
    // How far the children of a window laid out by hand are moved right.
    int m_shift = 0;
};

} // namespace

void Keep(QWidget *window, bool fitScreen)
{
    if (!window)
        return;
    // Called again (after the window changed its own sizes): applied anew.
    auto *keeper = static_cast<Keeper *>(
        window->findChild<QObject *>(QLatin1String(Keeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new Keeper(window);
    if (fitScreen)
        keeper->FitScreen();
    keeper->Apply();
    if (fitScreen) {
        keeper->WatchScreen();
        keeper->Bound(false);
    }
}

void Keep(QWidget *window)
{
    Keep(window, false);
}

} // namespace TitleWidth
