// Replies of the navigation server through every reply reader of the client.
#include "mapui/ClientNavInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    ClientNavServerInterface server;
    server.SetServer(QStringLiteral("h"), 1, NavRect{});
    server.SetTransport([&reply](const QString &, QByteArray &body, QString &) {
        body = reply;
        return true;
    });
    int32_t value = 0;
    server.GetRoute(0, 0, 1, 1, value);
    const std::vector<MapPoint> points{{1, 2}, {3, 4}, {5, 6}};
    NavigationRoute route;
    const NavResult tsp = server.GetTspRoute(points, 1, true, route);
    if (tsp.status != 0 && route.order.size() != points.size())
        std::abort();
    std::vector<ClientNavAddress> found;
    server.FindLocation({}, {}, {}, {}, {}, found);
    QString text;
    server.GetDescription(1, 2, text);
    return 0;
}
