/*
 * Keeps one process-wide handler in a function-local static. request runs it when one is set;
 * otherwise it posts a zero-delay exit(0) to the application's event loop, if there is an
 * application.
 */
#include "connection/AppTerminate.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace AppTerminate {

static Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

Handler setHandler(Handler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

void request()
{
    if (const Handler &h = currentHandler()) {
        h();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
}

} // namespace AppTerminate
