#pragma once
// A window manager's request to close one of our windows (the title bar's
// close button) while a modal window blocks it. Qt drops such a request:
// the window stays open and the user's click is lost. While a handler is
// set, the request is given to it first; a handler that takes it (true)
// answers it later, for instance by closing the window once the modal
// window is gone. Only X11 tells us of these requests; elsewhere the
// handler is never called.
//
// GUI thread only.

#include <functional>

class QWindow;

namespace WindowCloseRequests {

using Handler = std::function<bool(QWindow *window)>;

// Sets the handler (empty: none) and gives back the one set before.
Handler SetHandler(Handler handler);

// What a window manager's close request does: given to the handler, and when
// it does not take it, the window is closed as by its close button. For tests
// on displays that have no window manager.
void Request(QWindow *window);

} // namespace WindowCloseRequests
