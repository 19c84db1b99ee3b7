/*
 * Checks a Qt top-level window against what the window manager has made of it, by asking the X
 * server directly rather than trusting Qt. Every public call looks through a Server opened for
 * that call alone. The Server reads the window's map state, geometry, WM_STATE, _NET_WM_STATE and
 * _NET_FRAME_EXTENTS into an Answer, and DisagreementWith compares that with the widget's own
 * view. The state changers ask Qt for a change, then poll through TestEnv::waitFor until both
 * sides agree, and StillOn also waits for the frame to stop moving between looks.
 */
#include "tests/support/SettledWindow.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace SettledWindow {

namespace {

// Prints the rect through gtest's printer, so a disagreement reads the same as a failed
// expectation on that rect.
QString Text(const QRect &r)
{
    return QString::fromStdString(::testing::PrintToString(r));
}

QString Text(const QMargins &m)
{
    return QStringLiteral("%1, %2, %3, %4 (left, top, right, bottom)")
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom());
}

// xcb replies are allocated with malloc and must be freed with free, so the deleter is std::free;
// a failed request leaves a null pointer that is never freed.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// ICCCM's WM_STATE values.
constexpr uint32_t kNormalState = 1;
// Withdrawn (0) is left out on purpose: a withdrawn window counts as not managed.
constexpr uint32_t kIconicState = 3;

// A connection of its own to the X server the program runs on, for the
// looks of one wait: what it answers is what the window manager has done,
// whatever the program has taken in of it.
class Server
{
public:
    // xcb_connect returns a connection object even when it fails, so the destructor can always
    // disconnect; on failure m_root stays none and every Look answers unknown.
    Server() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_wmState = Atom("WM_STATE");
        m_netWmState = Atom("_NET_WM_STATE");
        m_maximisedVert = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
        m_maximisedHorz = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        m_frameExtents = Atom("_NET_FRAME_EXTENTS");
    }
    ~Server() { xcb_disconnect(m_c); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    SettledWindow::Answer Look(const QWidget &window)
    {
        SettledWindow::Answer answer;
        const QWindow *handle = window.windowHandle();
        // A widget with no native window yet has nothing on the server to ask about.
        if (m_root == XCB_WINDOW_NONE || !handle || !handle->handle())
            return answer;
        const auto w = xcb_window_t(handle->winId());
        // All questions at once, then the answers.
        const auto attributes = xcb_get_window_attributes(m_c, w);
        // Every request is sent before any reply is awaited, so one look costs a single round
        // trip.
        const auto geometry = xcb_get_geometry(m_c, w);
        // Geometry's x and y are relative to the parent, which is the manager's frame once
        // reparented, so the window's origin is translated to root coordinates instead.
        const auto corner = xcb_translate_coordinates(m_c, w, m_root, 0, 0);
        // Two 32-bit values are asked for: the state and the icon window; only the first is read.
        const auto wmState = xcb_get_property(m_c, 0, w, m_wmState, m_wmState, 0, 2);
        const auto netWmState = xcb_get_property(m_c, 0, w, m_netWmState, XCB_ATOM_ATOM, 0, 64);
        const auto extents = xcb_get_property(m_c, 0, w, m_frameExtents, XCB_ATOM_CARDINAL, 0, 4);
        const Owned<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(m_c, attributes, nullptr),
                                                         &std::free);
        const Owned<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, geometry, nullptr), &std::free);
        const Owned<xcb_translate_coordinates_reply_t> c(xcb_translate_coordinates_reply(m_c, corner, nullptr),
                                                         &std::free);
        const Owned<xcb_get_property_reply_t> s(xcb_get_property_reply(m_c, wmState, nullptr), &std::free);
        const Owned<xcb_get_property_reply_t> n(xcb_get_property_reply(m_c, netWmState, nullptr), &std::free);
        const Owned<xcb_get_property_reply_t> e(xcb_get_property_reply(m_c, extents, nullptr), &std::free);
        // The property replies may be missing or empty; only these three are needed to call the
        // window known.
        if (!a || !g || !c)
            return answer;
        answer.known = true;
        answer.shown = a->map_state == XCB_MAP_STATE_VIEWABLE;
        answer.geometry = QRect(c->dst_x, c->dst_y, g->width, g->height);
        const auto *state = s && s->format == 32 && xcb_get_property_value_length(s.get()) >= 4
                                ? static_cast<const uint32_t *>(xcb_get_property_value(s.get()))
                                : nullptr;
        // A window the manager never manages (a menu, a tip) is as the
        // program made it.
        answer.managed = a->override_redirect || (state && (*state == kNormalState || *state == kIconicState));
        answer.minimised = state && *state == kIconicState;
        bool vert = false;
        bool horz = false;
        if (n && n->format == 32) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(n.get()));
            // The value length is in bytes, so dividing by 4 gives the number of atoms; at most 64
            // are fetched.
            for (int i = 0; i < xcb_get_property_value_length(n.get()) / 4; ++i) {
                vert = vert || atoms[i] == m_maximisedVert;
                horz = horz || atoms[i] == m_maximisedHorz;
            }
        }
        // A window maximised along one axis only counts as not maximised.
        answer.maximised = vert && horz;
        if (e && e->format == 32 && xcb_get_property_value_length(e.get()) == 16) {
            // Left, right, top, bottom.
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(e.get()));
            answer.framed = true;
            // QMargins takes left, top, right, bottom, so the top (v[2]) goes second; extents 1,
            // 2, 20, 3 become QMargins(1, 20, 2, 3).
            answer.frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        return answer;
    }

private:
    xcb_atom_t Atom(const char *name)
    {
        const Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_netWmState = XCB_ATOM_NONE;
    xcb_atom_t m_maximisedVert = XCB_ATOM_NONE;
    xcb_atom_t m_maximisedHorz = XCB_ATOM_NONE;
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE;
};

// The checks run in order and only the first difference is reported. A minimised window stops
// before the shown and geometry checks, since an iconic window is unmapped and its area is not the
// one Qt keeps.
QString DisagreementWith(const Answer &answer, const QWidget &window)
{
    if (!window.isVisible())
        return QStringLiteral("not shown in the window");
    if (!answer.known)
        return QStringLiteral("not on the X server");
    if (!answer.managed)
        return QStringLiteral("not taken on by the window manager");
    if (window.isMinimized() != answer.minimised)
        return answer.minimised ? QStringLiteral("minimised by the window manager, not in the window")
                                : QStringLiteral("minimised in the window, not by the window manager");
    if (answer.minimised)
        return QString();
    if (!answer.shown)
        return QStringLiteral("not shown by the window manager");
    if (window.isMaximized() != answer.maximised)
        return answer.maximised ? QStringLiteral("maximised by the window manager, not in the window")
                                : QStringLiteral("maximised in the window, not by the window manager");
    if (window.geometry() != answer.geometry)
        return QStringLiteral("at %1 in the window, at %2 by the window manager")
            .arg(Text(window.geometry()), Text(answer.geometry));
    const QMargins frame = window.windowHandle()->frameMargins();
    // Where the manager publishes no extents, the frame is not compared at all.
    if (answer.framed && frame != answer.frame)
        return QStringLiteral("framed by %1 in the window, by %2 by the window manager")
            .arg(Text(frame), Text(answer.frame));
    return QString();
}

bool StillOn(Server &server, QWidget &window)
{
    if (!window.isVisible())
        return true;
    // The first look that agrees cannot end the wait, since last starts empty. Two equal frames
    // 100 ms apart are needed, and any disagreement starts the count again.
    QRect last;
    // False once AnswerMs passes without the window standing still; a window hidden meanwhile ends
    // the wait with true.
    return TestEnv::waitFor(
        [&] {
            if (!window.isVisible())
                return true;
            if (!DisagreementWith(server.Look(window), window).isEmpty()) {
                last = QRect();
                return false;
            }
            const QRect now = WithinScreen::Frame(window);
            if (now == last)
                return true;
            last = now;
            QTest::qWait(100);
            return false;
        },
        AnswerMs);
}

} // namespace

Answer WindowManagerAnswer(const QWidget &window)
{
    Server server;
    return server.Look(window);
}

QString Disagreement(const QWidget &window)
{
    Server server;
    return DisagreementWith(server.Look(window), window);
}

bool Still(QWidget &window)
{
    Server server;
    return StillOn(server, window);
}

bool Settled(QWidget &window, bool maximised)
{
    Server server;
    const bool state = TestEnv::waitFor(
        [&] {
            return window.isVisible() && !window.isMinimized() && window.isMaximized() == maximised
                   && DisagreementWith(server.Look(window), window).isEmpty();
        },
        AnswerMs);
    // The result of StillOn is not used: Settled reports only whether the state came.
    StillOn(server, window);
    return state;
}

bool Maximise(QWidget &window)
{
    window.showMaximized();
    return Settled(window, true);
}

bool Restore(QWidget &window)
{
    window.showNormal();
    return Settled(window, false);
}

// Unlike Settled, this does not wait for stillness, since a minimised window has no frame to
// watch.
bool Minimise(QWidget &window)
{
    window.showMinimized();
    Server server;
    return TestEnv::waitFor(
        [&] {
            const Answer answer = server.Look(window);
            return window.isMinimized() && answer.minimised && DisagreementWith(answer, window).isEmpty();
        },
        AnswerMs);
}

bool Resize(QWidget &window, QSize size)
{
    window.resize(size);
    // True means the window stood still, not that it has the size asked for; the manager may have
    // given it another.
    return Still(window);
}

bool Move(QWidget &window, QPoint corner)
{
    window.move(corner);
    return Still(window);
}

} // namespace SettledWindow
