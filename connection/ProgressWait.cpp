#include "connection/ProgressWait.h"

namespace ProgressWait {

bool Run(CSConnection::ProgressSink *sink, const QString &operation,
         const std::function<void(HttpGet::Cancel *cancel)> &request)
{
    HttpGet::Cancel cancel;
    if (sink)
        sink->OtherWaitStarted(operation, [&cancel] { cancel.cancel(); });
    request(sink ? &cancel : nullptr);
    if (sink)
        sink->OtherWaitEnded();
    return !cancel.isCancelled();
}

} // namespace ProgressWait
