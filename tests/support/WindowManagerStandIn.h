#pragma once
// An X client of its own, as the window manager is: sends our windows what
// the title bar's close button makes the window manager send. For tests on a
// real X server (Xvfb); link PkgConfig::XCB.
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

class WindowManagerStandIn
{
public:
    WindowManagerStandIn()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }
    ~WindowManagerStandIn() { xcb_disconnect(m_connection); }
    WindowManagerStandIn(const WindowManagerStandIn &) = delete;
    WindowManagerStandIn &operator=(const WindowManagerStandIn &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_delete != XCB_ATOM_NONE; }

    // WM_DELETE_WINDOW for the window.
    void AskToClose(QWidget *window)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->winId());
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!reply)
            return XCB_ATOM_NONE;
        const xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
};
