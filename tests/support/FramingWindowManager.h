#pragma once
// A real window manager on the X server of the test (openbox): it frames
// our windows with a title bar and borders, maximises them on request and
// tells their frames (_NET_FRAME_EXTENTS), as a user's desktop does. For
// cases run by OnScreen::Run; link PkgConfig::XCB.
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <signal.h>

class FramingWindowManager
{
public:
    FramingWindowManager()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(TestEnv::StartUpMs))
            return;
        m_ok = TestEnv::waitFor([] { return Managing(); }, TestEnv::StartUpMs)
               && TestEnv::waitFor([] { return Frames(); }, TestEnv::StartUpMs);
    }
    ~FramingWindowManager()
    {
        GoOn();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    FramingWindowManager(const FramingWindowManager &) = delete;
    FramingWindowManager &operator=(const FramingWindowManager &) = delete;

    // It runs and manages the screen.
    bool ok() const { return m_ok; }

    // A window manager that answers late, as one starved by a loaded
    // machine does: stopped, it answers nothing until it goes on, and then
    // answers every request the program made meanwhile, in their order.
    void Stop() { Signal(SIGSTOP); }
    void GoOn() { Signal(SIGCONT); }

private:
    void Signal(int signal)
    {
        if (m_process.state() == QProcess::Running)
            ::kill(pid_t(m_process.processId()), signal);
    }

    // The manager has put up its check window on the root window.
    static bool Managing()
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        bool managing = false;
        if (!xcb_connection_has_error(c)) {
            const char *name = "_NET_SUPPORTING_WM_CHECK";
            xcb_intern_atom_reply_t *atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            if (atom && atom->atom != XCB_ATOM_NONE && screen) {
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                managing = p && xcb_get_property_value_length(p) == 4;
                std::free(p);
            }
            std::free(atom);
        }
        xcb_disconnect(c);
        return managing;
    }

    // The manager frames a window mapped now. One mapped while it still
    // starts up may be left as it is, neither framed nor shown.
    static bool Frames()
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        bool framed = false;
        if (!xcb_connection_has_error(c)) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_window_t probe = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            xcb_flush(c);
            framed = TestEnv::waitFor(
                [&] {
                    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
                    const bool reparented = tree && tree->parent != tree->root;
                    std::free(tree);
                    return reparented;
                },
                1000);
            xcb_destroy_window(c, probe);
            xcb_flush(c);
        }
        xcb_disconnect(c);
        return framed;
    }

    QProcess m_process;
    bool m_ok = false;
};
