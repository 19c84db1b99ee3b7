#include "tests/support/Stacking.h"

#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Stacking {

namespace {

// One connection to the X server the program runs on, for one question.
class Display
{
public:
    Display() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Display() { xcb_disconnect(m_c); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    bool ok() const { return m_root != XCB_WINDOW_NONE; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t Atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // The 32-bit values of a property of a window.
    std::vector<uint32_t> Values(xcb_window_t window, const char *property, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, Atom(property), type, 0, 4096), nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The window's ancestor that is a child of the root: the window
    // manager's frame round a client, or the client itself.
    xcb_window_t TopOf(xcb_window_t window)
    {
        for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr), &std::free);
            if (!tree)
                return XCB_WINDOW_NONE;
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                return window;
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    // A child of the root on the screen, border and all.
    QRect Geometry(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr), &std::free);
        if (!g)
            return {};
        return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }

    // The child of the root under the pointer.
    xcb_window_t UnderPointer()
    {
        const auto p = QueryPointer();
        return p ? p->child : XCB_WINDOW_NONE;
    }

    // Where the pointer is on the screen.
    QPoint Pointer()
    {
        const auto p = QueryPointer();
        return p ? QPoint(p->root_x, p->root_y) : QPoint(-1, -1);
    }

private:
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> QueryPointer()
    {
        return {xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr), &std::free};
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

xcb_window_t ClientOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && handle->handle() ? xcb_window_t(handle->winId()) : XCB_WINDOW_NONE;
}

int PlaceOf(Display &d, xcb_window_t client)
{
    const std::vector<uint32_t> order = d.Values(d.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == client)
            return int(i);
    return -1;
}

// What takes a click for itself: a button, a field, a list, a tab.
bool TakesClicks(const QWidget *w, const QWidget &window)
{
    for (; w && w != &window; w = w->parentWidget())
        if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
            || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
            || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSlider *>(w)
            || qobject_cast<const QTabBar *>(w))
            return true;
    return false;
}

// Notes the window of the program that a press or a release reaches and
// keeps it from the widgets.
class PressCatcher : public QObject
{
public:
    PressCatcher() { qApp->installEventFilter(this); }
    ~PressCatcher() override { qApp->removeEventFilter(this); }

    QPointer<QWidget> pressed;
    bool released = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return false;
        if (auto *window = qobject_cast<QWindow *>(watched)) {
            if (type == QEvent::MouseButtonRelease) {
                released = true;
            } else {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->windowHandle() == window)
                        pressed = w;
            }
        }
        return true;
    }
};

QString Title(const QWidget &window)
{
    return window.windowTitle().isEmpty() ? window.objectName() : QStringLiteral("\"%1\"").arg(window.windowTitle());
}

} // namespace

int Place(const QWidget &window)
{
    Display d;
    return d.ok() ? PlaceOf(d, ClientOf(window)) : -1;
}

QRect Frame(const QWidget &window)
{
    Display d;
    const xcb_window_t client = ClientOf(window);
    if (!d.ok() || client == XCB_WINDOW_NONE)
        return window.geometry();
    return d.Geometry(d.TopOf(client));
}

QRect Covered(const QWidget &window, const QWidget &over)
{
    Display d;
    if (!d.ok())
        return {};
    const xcb_window_t w = ClientOf(window);
    const xcb_window_t o = ClientOf(over);
    if (PlaceOf(d, o) <= PlaceOf(d, w))
        return {};
    return d.Geometry(d.TopOf(w)).intersected(d.Geometry(d.TopOf(o)));
}

bool Active(const QWidget &window)
{
    Display d;
    const std::vector<uint32_t> active = d.Values(d.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return d.ok() && !active.empty() && active.front() == ClientOf(window);
}

bool Above(const QWidget &window)
{
    Display d;
    if (!d.ok())
        return false;
    const xcb_atom_t above = d.Atom("_NET_WM_STATE_ABOVE");
    for (const uint32_t state : d.Values(ClientOf(window), "_NET_WM_STATE", XCB_ATOM_ATOM))
        if (state == above)
            return true;
    return false;
}

Click ClickAt(QPoint point)
{
    Click click;
    // xdotool's synchronous move waits for the pointer to leave where it
    // was, some 15 s where it is there already: then it only clicks.
    bool there = false;
    {
        Display d;
        there = d.ok() && d.Pointer() == point;
    }
    // The window manager may take the first click on a window that has just
    // come up for itself: where nothing of the program took it, the user
    // clicks again.
    for (int attempt = 0; attempt < 2 && !click.reached; ++attempt) {
        PressCatcher catcher;
        QStringList args{QStringLiteral("click"), QStringLiteral("1")};
        if (attempt == 0 && !there)
            args = QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                               QString::number(point.y())}
                   + args;
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), args);
        if (!xdotool.waitForFinished(TestEnv::StartUpMs) || xdotool.exitCode() != 0) {
            click.what = QStringLiteral("no click (xdotool: %1)").arg(xdotool.errorString());
            return click;
        }
        // The press and the release reach the program in their time.
        TestEnv::waitFor([&] { return catcher.released; }, 2000);
        click.reached = catcher.pressed;
    }
    if (click.reached) {
        click.what = Title(*click.reached);
        return click;
    }
    // Where the press went instead: a window of the program that took no
    // input (blocked by a modal one), or another client's.
    Display d;
    const xcb_window_t under = d.ok() ? d.UnderPointer() : XCB_WINDOW_NONE;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const xcb_window_t client = ClientOf(*w);
        if (w->isVisible() && client != XCB_WINDOW_NONE && d.TopOf(client) == under) {
            click.what = QStringLiteral("%1, which took no click").arg(Title(*w));
            return click;
        }
    }
    click.what = under == XCB_WINDOW_NONE ? QStringLiteral("the desktop")
                                          : QStringLiteral("X window 0x%1").arg(under, 0, 16);
    return click;
}

QPoint QuietPoint(const QWidget &window, const QRect &part)
{
    QRect area = window.rect();
    if (!part.isEmpty())
        area &= QRect(window.mapFromGlobal(part.topLeft()), part.size());
    // From the middle of the part outwards, in steps of 4 pixels.
    const QPoint middle = area.center();
    for (int ring = 0; ring < std::max(area.width(), area.height()); ring += 4)
        for (int dx = -ring; dx <= ring; dx += 4)
            for (int dy = -ring; dy <= ring; dy += 4) {
                if (std::abs(dx) != ring && std::abs(dy) != ring)
                    continue;
                const QPoint p = middle + QPoint(dx, dy);
                if (area.contains(p) && !TakesClicks(window.childAt(p), window))
                    return window.mapToGlobal(p);
            }
    return {};
}

} // namespace Stacking
