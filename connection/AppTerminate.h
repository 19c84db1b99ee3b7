#pragma once
// "Ask the application to terminate": the program ends when control next
// returns to the main event loop, not at the call. Callers go on after the
// request and must cope with what they were doing being cut short.
//
// The default handler posts an exit to the application's event loop, so a
// request made before the loop runs (the login step on the main window's
// first show) takes effect as soon as it starts. Tests install a handler of
// their own to see the request without ending anything.

#include <functional>

namespace AppTerminate {

using Handler = std::function<void()>;

// Installs the handler; returns the previous one. An empty handler restores
// the default.
Handler setHandler(Handler handler);

void request();

} // namespace AppTerminate
