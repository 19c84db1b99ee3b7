#include "connection/ProgressWait.h"

namespace ProgressWait {

bool Run(CSConnection::ProgressSink *sink, const QString &operation,
         const std::function<void(HttpGet::Cancel *cancel)> &request)
{
    HttpGet::Cancel cancel;
    {
        // Inside a wait of the link, or the link's waits inside this one
        // (a re-login's subscription), the window shows the whole nest.
        WaitNest::Scope scope(sink, WaitNest::Kind::Other, [&cancel] { cancel.cancel(); });
        scope.Progress(CSConnection::DescribeProgress(0, operation, 0, 0, 0));
        request(sink ? &cancel : nullptr);
    }
    return !cancel.isCancelled();
}

} // namespace ProgressWait
