#include "common/ui/ScreenFit.h"

#include "common/ui/TitleWidth.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ScreenFit {

namespace {

// The border the estimate puts round a window beside its title bar.
constexpr int kBorder = 4;

constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

bool HasFrame(const QWidget &window)
{
    if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    switch (window.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// The frame the window system gave a shown window at its normal size; null
// while it is not known (not shown yet, or not framed yet).
QMargins ShownFrame(const QWidget &window)
{
    if (!window.isVisible() || (window.windowState() & kNotNormal))
        return {};
    const QRect frame = window.frameGeometry();
    const QRect own = window.geometry();
    return QMargins(own.left() - frame.left(), own.top() - frame.top(), frame.right() - own.right(),
                    frame.bottom() - own.bottom());
}

// The other shown windows' frame: first one of the same kind, else any.
QMargins OthersFrame(const QWidget &window)
{
    QMargins any;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !HasFrame(*other))
            continue;
        const QMargins frame = ShownFrame(*other);
        if (frame.isNull())
            continue;
        if (other->windowType() == window.windowType())
            return frame;
        if (any.isNull())
            any = frame;
    }
    return any;
}

// A frame's rect moved into area as little as needed (to the area's top-left
// corner where it is larger).
QRect MovedIn(const QRect &frame, const QRect &area)
{
    QRect r = frame;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

QRect Place(const QWidget &window, QSize size, bool centre)
{
    const QRect area = Area(window);
    const QRect own(window.geometry().topLeft(), size);
    if (area.isEmpty())
        return own;
    const QMargins frame = Frame(window);
    const QSize cut = size.boundedTo(Room(window)).expandedTo(window.minimumSize());
    QRect framed = QRect(own.topLeft(), cut).marginsAdded(frame);
    if (centre)
        framed.moveCenter(area.center());
    framed = MovedIn(framed, area);
    return framed.marginsRemoved(frame);
}

// Once the window system has framed a fitted window at the size the fit
// gave it, places it again for the frame it has where that differs from
// the frame the fit assumed (an estimate, or another window's): the size
// asked for, cut to the room the real frame leaves.
class Refit : public QObject
{
public:
    explicit Refit(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    static constexpr const char *kName = "ScreenFitRefit";

    // What the last fit asked for, assumed and gave.
    void Fitted(QSize wanted, const QMargins &frame, QSize given)
    {
        m_wanted = wanted;
        m_frame = frame;
        m_given = given;
        m_done = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_done)
            return false;
        switch (event->type()) {
        // A window manager that frames the window without moving it sends
        // no move: its first painting comes after the framing.
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::ActivationChange:
            Check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Check()
    {
        QWidget &w = *m_window;
        // Framed, at the size it was given (not yet the window manager's
        // restored size, or sized since).
        const QMargins frame = ShownFrame(w);
        if (frame.isNull() || w.size() != m_given)
            return;
        m_done = true;
        if (frame == m_frame)
            return;
        const QRect placed = Place(w, m_wanted, false);
        m_given = placed.size();
        if (placed != w.geometry())
            w.setGeometry(placed);
    }

public:
    QSize Given() const { return m_given; }

private:

    QPointer<QWidget> m_window;
    QSize m_wanted;
    QMargins m_frame;
    QSize m_given;
    bool m_done = true;
};

} // namespace

QMargins Frame(const QWidget &window)
{
    if (!HasFrame(window))
        return {};
    QMargins frame = ShownFrame(window);
    if (frame.isNull())
        frame = OthersFrame(window);
    if (frame.isNull()) {
        const int bar = TitleWidth::BarHeight(window);
        frame = QMargins(kBorder, bar + kBorder, kBorder, kBorder);
    }
    return frame;
}

QRect Area(const QWidget &window)
{
    const QScreen *screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize Room(const QWidget &window)
{
    const QRect area = Area(window);
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return area.size().shrunkBy(Frame(window)).expandedTo(QSize(1, 1));
}

QSize Given(const QWidget &window)
{
    const auto *refit = static_cast<const Refit *>(
        window.findChild<QObject *>(QLatin1String(Refit::kName), Qt::FindDirectChildrenOnly));
    return refit ? refit->Given() : QSize();
}

QRect Placed(const QWidget &window, QSize size)
{
    return Place(window, size, !window.testAttribute(Qt::WA_Moved));
}

void Fit(QWidget *window, QSize size)
{
    if (!window || (window->windowState() & kNotNormal))
        return;
    window->setGeometry(Placed(*window, size));
    if (!HasFrame(*window))
        return;
    auto *refit = static_cast<Refit *>(
        window->findChild<QObject *>(QLatin1String(Refit::kName), Qt::FindDirectChildrenOnly));
    if (!refit)
        refit = new Refit(window);
    refit->Fitted(size, Frame(*window), window->size());
}

} // namespace ScreenFit
