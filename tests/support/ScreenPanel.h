#pragma once
// A desktop's panel along one edge of the screen (a task bar, a dock), for
// cases run by OnScreen::Run under FramingWindowManager: a window of the
// dock type that reserves its strip of the screen (_NET_WM_STRUT_PARTIAL),
// so that the window manager's work area, and with it the screen's
// available geometry, leaves that strip out. It lives as long as the
// object. Link PkgConfig::XCB.
#include "tests/support/TestEnv.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

class ScreenPanel
{
public:
    enum class Edge { Left, Right, Top, Bottom };

    // "bottom:40" as an edge and a thickness; none (thickness 0) for any
    // other text.
    static ScreenPanel *FromText(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.size() != 2)
            return nullptr;
        const QString edge = parts[0];
        const int thickness = parts[1].toInt();
        if (thickness <= 0)
            return nullptr;
        const Edge e = edge == QLatin1String("left")  ? Edge::Left
                       : edge == QLatin1String("right") ? Edge::Right
                       : edge == QLatin1String("top")   ? Edge::Top
                                                         : Edge::Bottom;
        return new ScreenPanel(e, thickness);
    }

    ScreenPanel(Edge edge, int thickness) : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const int w = screen->width_in_pixels;
        const int h = screen->height_in_pixels;
        QRect strip;
        // left, right, top, bottom, then the start and end of each strip.
        uint32_t strut[12] = {};
        switch (edge) {
        case Edge::Left:
            strip = QRect(0, 0, thickness, h);
            strut[0] = uint32_t(thickness);
            strut[5] = uint32_t(h - 1);
            break;
        case Edge::Right:
            strip = QRect(w - thickness, 0, thickness, h);
            strut[1] = uint32_t(thickness);
            strut[7] = uint32_t(h - 1);
            break;
        case Edge::Top:
            strip = QRect(0, 0, w, thickness);
            strut[2] = uint32_t(thickness);
            strut[9] = uint32_t(w - 1);
            break;
        case Edge::Bottom:
            strip = QRect(0, h - thickness, w, thickness);
            strut[3] = uint32_t(thickness);
            strut[11] = uint32_t(w - 1);
            break;
        }
        m_window = xcb_generate_id(m_c);
        const uint32_t background = screen->black_pixel;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(strip.x()), int16_t(strip.y()),
                          uint16_t(strip.width()), uint16_t(strip.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &dock);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                            32, 12, strut);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                            strut);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        // The window manager has left the strip out of its work area, and
        // the program's screen has heard of it. A window manager just
        // started may take the panel before it reads struts (on a loaded
        // machine, now and then): the panel is mapped again, which has it
        // work the area out anew and announce it.
        const QRect screenRect(0, 0, w, h);
        const auto leftOut = [&] {
            const QScreen *s = QGuiApplication::primaryScreen();
            return s && s->availableGeometry() != screenRect && !s->availableGeometry().intersects(strip);
        };
        for (int attempt = 0; attempt < 4 && !m_ok; ++attempt) {
            if (attempt > 0) {
                xcb_unmap_window(m_c, m_window);
                xcb_flush(m_c);
                TestEnv::waitFor([] { return false; }, 200);
                xcb_map_window(m_c, m_window);
                xcb_flush(m_c);
            }
            m_ok = TestEnv::waitFor(leftOut, 8000);
        }
    }

    ~ScreenPanel()
    {
        if (m_window)
            xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
        xcb_disconnect(m_c);
    }
    ScreenPanel(const ScreenPanel &) = delete;
    ScreenPanel &operator=(const ScreenPanel &) = delete;

    // The work area leaves the panel's strip out.
    bool ok() const { return m_ok; }

private:
    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_window = 0;
    bool m_ok = false;
};
