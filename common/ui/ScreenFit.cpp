#include "common/ui/ScreenFit.h"

#include "common/ui/TitleWidth.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

namespace ScreenFit {

namespace {

// The border the estimate puts round a window beside its title bar, and
// the foot it puts below it, where some window managers draw a grip (openbox
// a 5 px one). A window placed for the estimate keeps its place when the
// window manager frames it, so an estimate no smaller than the real frame
// on any side keeps it on the screen until the real frame is known.
constexpr int kBorder = 4;
constexpr int kFoot = 2 * kBorder;

constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// The window's native window is on the screen (shown, and not hidden since).
bool OnScreen(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && handle->isVisible();
}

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
// while it is not known (not shown yet, or not framed yet). A frame being
// built may show margins below nothing: not known either.
QMargins ShownFrame(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!window.isVisible() || (window.windowState() & kNotNormal) || !handle)
        return {};
    const QMargins frame = handle->frameMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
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

// The window at size cut to the room, its frame centred on over where that
// is not empty, moved into the area as little as needed.
QRect Place(const QWidget &window, QSize size, const QRect &over)
{
    const QRect area = Area(window);
    const QRect own(window.geometry().topLeft(), size);
    if (area.isEmpty())
        return own;
    const QMargins frame = Frame(window);
    const QSize cut = size.boundedTo(Room(window)).expandedTo(window.minimumSize());
    QRect framed = QRect(own.topLeft(), cut).marginsAdded(frame);
    if (!over.isEmpty())
        framed.moveCenter(over.center());
    framed = MovedIn(framed, area);
    return framed.marginsRemoved(frame);
}

// Once the window system has framed a fitted window at the size the fit
// gave it, places it again for the frame it has where that differs from
// the frame the fit assumed (an estimate, or another window's): the size
// asked for, cut to the room the real frame leaves, where it is or, for a
// window centred, centred again.
// Watches a window, and its native window once it has one, through its
// eventFilter; a child of the window, found again by its name.
class WindowWatcher : public QObject
{
public:
    WindowWatcher(QWidget *window, const char *name) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(name));
        window->installEventFilter(this);
    }

protected:
    // The window's native window, once it has one, is watched too.
    void WatchHandle()
    {
        QWindow *handle = m_window->windowHandle();
        if (handle && handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
};

class Refit : public WindowWatcher
{
public:
    explicit Refit(QWidget *window) : WindowWatcher(window, kName) {}

    static constexpr const char *kName = "ScreenFitRefit";

    // What the last fit asked for, assumed and gave, and what it centred the
    // frame on (none: placed where it was).
    void Fitted(QSize wanted, const QMargins &frame, QSize given, const QRect &over)
    {
        m_wanted = wanted;
        m_frame = frame;
        m_given = given;
        m_over = over;
        m_done = false;
        WatchHandle();
    }

    QSize Given() const { return m_given; }
    QSize Wanted() const { return m_wanted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done || !m_window)
            return false;
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
                WatchHandle();
                Check();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Paint:
            case QEvent::ActivationChange:
                Check();
                break;
            default:
                break;
            }
        } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose) {
            // A window manager that frames the window without moving it
            // sends the widget no move, and the widget need not be painted
            // again: the native window's exposure comes after the framing.
            Check();
        }
        return false;
    }

private:
    void Check()
    {
        QWidget &w = *m_window;
        // On the screen, framed, at the size it was given (not yet the window
        // manager's restored size, or sized since). Until the window system
        // has exposed the window, its frame may be one half built round it.
        const QWindow *handle = w.windowHandle();
        const QMargins frame = ShownFrame(w);
        if (!handle || !handle->isExposed() || frame.isNull() || w.size() != m_given)
            return;
        m_done = true;
        if (frame == m_frame)
            return;
        const QRect placed = Place(w, m_wanted, m_over);
        m_given = placed.size();
        if (placed != w.geometry())
            w.setGeometry(placed);
    }

    QSize m_wanted;
    QMargins m_frame;
    QSize m_given;
    QRect m_over;
    bool m_done = true;
};

// The window's Refit, once a fit has made one.
Refit *RefitOf(const QWidget &window)
{
    return static_cast<Refit *>(window.findChild<QObject *>(QLatin1String(Refit::kName), Qt::FindDirectChildrenOnly));
}

// After a fit or a centring has placed window, watches for the frame the
// window system gives it (Refit).
void WatchFraming(QWidget *window, QSize wanted, QSize given, const QRect &over = QRect())
{
    if (!HasFrame(*window))
        return;
    Refit *refit = RefitOf(*window);
    if (!refit)
        refit = new Refit(window);
    refit->Fitted(wanted, Frame(*window), given, over);
}

// A window shown again maximised (the user left it so) opens maximised
// where it is centred, not on the screen it was on before: its normal
// geometry (the size it is to have, cut to the room there) is placed there
// first, so that the window system maximises it on that screen and,
// restored, it takes that size there (not the size a smaller screen cut it
// to). Nothing for a window on the screen already.
void CentreMaximised(QWidget *window, const QRect &over)
{
    if (OnScreen(*window))
        return;
    PlaceNormal(window, [window, over] { Centre(window, over); });
}

// Centres its window at every showing: as the widget is shown (so that the
// window system is given the position with the window, as a window placed
// before its showing gives it), and again as its native window is shown,
// which comes after the widget's own handling of the showing, where that
// has given it another size since.
class Centring : public WindowWatcher
{
public:
    explicit Centring(QWidget *window) : WindowWatcher(window, kName) { WatchHandle(); }

    static constexpr const char *kName = "ScreenFitCentring";

    std::function<QRect()> over;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_window || event->type() != QEvent::Show)
            return false;
        if (watched == m_window && !event->spontaneous()) {
            WatchHandle();
            Centre(m_window, Over());
        } else if (watched == m_handle && !(m_window->windowState() & kNotNormal)) {
            // Placed again only where it has to move: the window system is
            // given no second position along with the window. Its frame is
            // watched for at the size it opens at, the size it is to have
            // kept (one cut to this screen's room comes back on a larger).
            const QRect over = Over();
            if (CentredOn(*m_window, over) != m_window->geometry())
                Centre(m_window, over);
            else
                WatchFraming(m_window, Wanted(*m_window), m_window->size(), over);
        }
        return false;
    }

private:
    QRect Over() const { return over ? over() : QRect(); }
};

// Set on a window that its code centres as it shows it.
const char *const kCentredAsItOpens = "ScreenFit.centredAsItOpens";

// A window placed as it opens: by Qt (its code has not placed it) or
// centred as it shows.
bool PlacedAsItOpens(const QWidget &window)
{
    const QWidget &top = *window.window();
    return !top.testAttribute(Qt::WA_Moved) || top.property(kCentredAsItOpens).toBool();
}

// The screen a window is on, or placed on by its code: the one its middle
// lies on. The window system tells a window that it has moved to another
// screen only some time after the move (and a window new on the screen some
// time after it is shown), so the window's own screen may still be the one
// it was on before.
const QScreen *ScreenOf(const QWidget &window)
{
    const QWidget &top = *window.window();
    if (const QScreen *at = QGuiApplication::screenAt(top.geometry().center()))
        return at;
    return top.screen();
}

// A scroll area as large as its contents wherever it is given the room.
class Scroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget *contents = widget();
        if (!contents)
            return QScrollArea::sizeHint();
        return Framed(contents->sizeHint().expandedTo(Least(*contents)));
    }

    QSize minimumSizeHint() const override
    {
        const QWidget *contents = widget();
        if (!contents)
            return QScrollArea::minimumSizeHint();
        return Framed(Least(*contents));
    }

protected:
    // The contents' needs changed (a text, a row added): the window's layout
    // asks for the area's hints anew.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    static QSize Least(const QWidget &contents)
    {
        return contents.minimumSizeHint().expandedTo(contents.minimumSize());
    }

    QSize Framed(QSize size) const
    {
        const int frame = 2 * frameWidth();
        return size + QSize(frame, frame);
    }
};

} // namespace

QRect Area(const QWidget &window)
{
    // A window on its way to the screen is where it opens; one placed by its
    // code (and not centred again as it shows) where its code put it.
    if (!OnScreen(*window.window()) && PlacedAsItOpens(window))
        return OpeningArea(window);
    const QScreen *screen = ScreenOf(window);
    return screen ? screen->availableGeometry() : QRect();
}

QWidget *Source(const QWidget &window)
{
    const QWidget *top = window.window();
    // The window it stands over (StandsOver: the search over the route
    // planning it was opened from), else its owner's window: a dialog of
    // the window's map, a message box over the window it speaks for.
    if (const QWindow *handle = top->windowHandle(); handle && handle->transientParent())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != top && w->windowHandle() == handle->transientParent() && w->isVisible())
                return w;
    if (const QWidget *parent = top->parentWidget(); parent && parent->window()->isVisible())
        return parent->window();
    // The program's dialogs made once at its start belong to no window:
    // they come from the window the user works in.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->window() != top && w->isVisible())
            return w->window();
    return nullptr;
}

QRect OpeningArea(const QWidget &window)
{
    const QScreen *screen = nullptr;
    if (const QWidget *source = Source(window))
        screen = ScreenOf(*source);
    // Without one Qt opens a dialog on the screen of the mouse pointer.
    else if (qobject_cast<const QDialog *>(window.window()) && QGuiApplication::screens().size() > 1)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect OnSourceScreen(const QWidget &window, const QRect &geometry)
{
    if (!Source(window))
        return geometry;
    const QRect to = OpeningArea(window);
    const QScreen *on = QGuiApplication::screenAt(geometry.center());
    if (to.isEmpty() || (on && on->availableGeometry() == to))
        return geometry;
    QRect moved = geometry;
    if (on)
        moved.moveTopLeft(to.topLeft() + (geometry.topLeft() - on->availableGeometry().topLeft()));
    else
        moved.moveCenter(to.center());
    return moved;
}

QMargins Frame(const QWidget &window)
{
    if (!HasFrame(window))
        return {};
    QMargins frame = ShownFrame(window);
    if (frame.isNull())
        frame = OthersFrame(window);
    if (frame.isNull()) {
        const int bar = TitleWidth::BarHeight(window);
        frame = QMargins(kBorder, bar + kBorder, kBorder, kFoot);
    }
    return frame;
}

QRect FrameGeometry(const QWidget &window)
{
    const QWindow *handle = window.isWindow() ? window.windowHandle() : nullptr;
    if (!handle || !handle->handle())
        return window.frameGeometry();
    return window.geometry().marginsAdded(handle->frameMargins());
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
    const Refit *refit = RefitOf(window);
    return refit ? refit->Given() : QSize();
}

QSize Wanted(const QWidget &window)
{
    const Refit *refit = RefitOf(window);
    if (refit && refit->Given().isValid() && window.size() == refit->Given())
        return refit->Wanted();
    return window.size();
}

QRect Placed(const QWidget &window, QSize size)
{
    const bool centre = !window.testAttribute(Qt::WA_Moved) && !OnScreen(window);
    return Place(window, size, centre ? Area(window) : QRect());
}

QRect CentredOn(const QWidget &window, const QRect &over)
{
    return Place(window, Wanted(window), over);
}

void Centre(QWidget *window, const QRect &over)
{
    if (!window || (window->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    if (window->windowState() & Qt::WindowMaximized) {
        CentreMaximised(window, over);
        return;
    }
    // A window shown again starts from the size it is to have, not from
    // the one the last screen cut it to.
    const QSize wanted = Wanted(*window);
    const QRect placed = CentredOn(*window, over);
    window->setGeometry(placed);
    WatchFraming(window, wanted, placed.size(), over);
}

void PlaceNormal(QWidget *window, const std::function<void()> &place)
{
    if (!window || !(window->windowState() & Qt::WindowMaximized) || OnScreen(*window)) {
        if (place)
            place();
        return;
    }
    const Qt::WindowStates state = window->windowState();
    // Hidden maximised, a window still has its maximised size, which the
    // window system would take for its normal one: it starts from its
    // normal geometry, the size the user or its last placing gave it.
    const QRect normal = window->normalGeometry();
    window->setWindowState(state & ~Qt::WindowMaximized);
    if (normal.isValid() && normal != window->geometry())
        window->setGeometry(normal);
    if (place)
        place();
    window->setWindowState(state);
}

void CentreOnScreen(QWidget *window)
{
    if (!window)
        return;
    window->setProperty(kCentredAsItOpens, true);
    Centre(window, Area(*window));
}

void CentreAtEveryShowing(QWidget *window, std::function<QRect()> over)
{
    if (!window)
        return;
    window->setProperty(kCentredAsItOpens, true);
    auto *centring = window->findChild<Centring *>(QLatin1String(Centring::kName), Qt::FindDirectChildrenOnly);
    if (!centring)
        centring = new Centring(window);
    centring->over = [window, over = std::move(over)] {
        const QRect r = over ? over() : QRect();
        return r.isEmpty() ? Area(*window) : r;
    };
}

void CentreOnOwnerAtEveryShowing(QWidget *window)
{
    // A hidden owner's place is none the user sees: the window then opens
    // where a window without one opens.
    CentreAtEveryShowing(window, [window] {
        const QWidget *owner = window->parentWidget();
        return owner && owner->window()->isVisible() ? FrameGeometry(*owner->window()) : QRect();
    });
}

void Fit(QWidget *window, QSize size)
{
    if (!window || (window->windowState() & kNotNormal))
        return;
    // A window placed before, or on the screen, stays as it is where it need
    // not move: a position its code gave to the frame stays the frame's, and
    // a dialog Qt placed is placed by Qt again at its next showing.
    const QRect placed = Placed(*window, size);
    if (placed != window->geometry() || !(window->testAttribute(Qt::WA_Moved) || OnScreen(*window)))
        window->setGeometry(placed);
    WatchFraming(window, size, window->size());
}

void Keep(QWidget *window)
{
    TitleWidth::Keep(window, true);
}

void Remeasure(QWidget *root)
{
    // The root's own layout is one of its children.
    for (QWidget *w : root->findChildren<QWidget *>())
        w->updateGeometry();
    for (QLayout *l : root->findChildren<QLayout *>())
        l->invalidate();
}

QScrollArea *Scrolled(QWidget *contents, QWidget *parent)
{
    auto *area = new Scroller(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The background of the page the area sits on, not a view's.
    area->setBackgroundRole(QPalette::Window);
    area->viewport()->setAutoFillBackground(false);
    contents->setAutoFillBackground(false);
    area->setWidget(contents);
    contents->installEventFilter(area);
    return area;
}

} // namespace ScreenFit
