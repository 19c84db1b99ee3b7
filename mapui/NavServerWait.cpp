/*
 * Runs a request under the progress window's wait when a progress sink exists, passing a cancel
 * that the window's Stop triggers; without a sink nothing can cancel, so the result is true.
 */
#include "mapui/NavServerWait.h"

#include "connection/CSConnection.h"
#include "connection/ClientDataConnection.h"

namespace NavServerWait {

bool Run(const std::function<void(HttpGet::Cancel *cancel)> &request)
{
    HttpGet::Cancel cancel;
    CSConnection::ProgressSink *const sink = CSConnection::GetProgressSink();
    if (sink)
        sink->OtherWaitStarted(ClientDataConnection::WaitingForAnswerText(), [&cancel] { cancel.cancel(); });
    request(sink ? &cancel : nullptr);
    if (sink)
        sink->OtherWaitEnded();
    return !cancel.isCancelled();
}

} // namespace NavServerWait
