#pragma once
// A request made on the GUI thread outside the connection (the server
// selector's query at sign-in, an address search or a point's description
// on the navigation server, the translation download) waits in a progress
// window with a Stop: the program's events go on being handled, user input
// reaches only the progress window, and its Stop cancels the request at
// once (and every other wait the request runs in, or that runs inside it:
// see WaitNest). Without a progress window the request waits as it always
// does, with no cancel.

#include "connection/CSConnection.h"
#include "platform/HttpGet.h"

#include <QString>

#include <functional>

namespace ProgressWait {

// Shows operation in sink (when there is one) for as long as request runs;
// request passes the cancel it is given (null without a sink) to its HTTP
// requests. False when the user stopped the wait.
bool Run(CSConnection::ProgressSink *sink, const QString &operation,
         const std::function<void(HttpGet::Cancel *cancel)> &request);

} // namespace ProgressWait
