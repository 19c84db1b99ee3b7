/*
 * Delivers X11 close requests for our windows to a replaceable handler. SetHandler stores the
 * handler in one function-local slot and, the first time a non-empty one is set, installs a native
 * event filter on the application's X connection. The filter looks for client messages of type
 * WM_PROTOCOLS carrying WM_DELETE_WINDOW, finds the Qt window with that id and lets the handler
 * decide whether Qt still sees the event. Request makes the same decision by hand and closes the
 * window when the handler declines.
 */
#include "platform/ui/WindowCloseRequests.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace WindowCloseRequests {

namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Sees the X events before Qt does and hands WM_DELETE_WINDOW messages for
// our windows to the handler.
class X11CloseFilter : public QAbstractNativeEventFilter
{
public:
    explicit X11CloseFilter(xcb_connection_t *connection)
        : m_protocols(internAtom(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(internAtom(connection, "WM_DELETE_WINDOW"))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (!currentHandler() || eventType != "xcb_generic_event_t" || m_deleteWindow == XCB_ATOM_NONE)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The high bit of response_type marks an event sent by another client, as the window
        // manager's close message is; masking it off keeps such messages.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
            return false;
        for (QWindow *window : QGuiApplication::allWindows()) {
            if (window->handle() && window->winId() == WId(client->window)) {
                // Copied: the handler may set another one.
                const Handler handler = currentHandler();
                // Returning the handler's true stops Qt from processing the event, so a taken
                // request leaves the window open.
                return handler(window);
            }
        }
        return false;
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

void installFilterOnce()
{
    static bool installed = false;
    // Without an application object, or off X11, nothing is installed and the flag stays false, so
    // a later SetHandler tries again.
    if (installed || !qGuiApp)
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    installed = true;
    // Lives as long as the process: the application keeps a pointer to it.
    static X11CloseFilter filter(x11->connection());
    qGuiApp->installNativeEventFilter(&filter);
}

} // namespace

Handler SetHandler(Handler handler)
{
    if (handler)
        installFilterOnce();
    return std::exchange(currentHandler(), std::move(handler));
}

void Request(QWindow *window)
{
    if (!window)
        return;
    if (const Handler handler = currentHandler(); handler && handler(window))
        return;
    window->close();
}

} // namespace WindowCloseRequests
