#pragma once
// A navigation-server request made on the GUI thread (an address search, the
// description of a point picked for a route) waits in the connection's
// progress window, over the window that asked, as the server selector's
// query at sign-in does: the program's events go on being handled, user
// input reaches only the progress window, and its Stop ends the request at
// once, a second attempt included. Without a progress window the request
// waits as the navigation client's calls always do.
//
// The route thread does not wait here: its wait is not on the GUI thread.

#include "platform/HttpGet.h"

#include <functional>

namespace NavServerWait {

// Runs request, which passes the cancel it is given (null without a progress
// window) to the navigation client. False when the user stopped it: the
// caller then changes nothing and shows no message.
bool Run(const std::function<void(HttpGet::Cancel *cancel)> &request);

} // namespace NavServerWait
