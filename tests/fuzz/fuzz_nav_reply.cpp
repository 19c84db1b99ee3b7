// Replies of the navigation server through every reply reader of the client.
#include "mapui/ClientNavInterface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    ClientNavServerInterface server;
    server.SetServer(QStringLiteral("h"), 1, NavRect{});
    // Every request the client makes gets the same fuzz bytes back, so each reply reader below
    // parses this input.
    server.SetTransport([&reply](const QString &, QByteArray &body, QString &) {
        body = reply;
        return true;
    });
    // Every field taken is a whole one, ended by its ';'.
    const qsizetype fields = QString::fromUtf8(reply).count(QLatin1Char(';'));
    int32_t value = 0;
    const std::vector<MapPoint> line = server.GetRoute(0, 0, 1, 1, value);
    // Each route point takes two fields and two more come before them. The max with 2 lets an
    // empty route pass a reply with fewer than two ';'. For example, 5 fields allow one point (4 ≤
    // 5), while two points need 6 and abort.
    if (qsizetype(line.size()) * 2 + 2 > std::max<qsizetype>(fields, 2))
        std::abort();
    const std::vector<MapPoint> points{{1, 2}, {3, 4}, {5, 6}};
    NavigationRoute route;
    const NavResult tsp = server.GetTspRoute(points, 1, true, route);
    if (route.order.size() > points.size())
        std::abort();
    // A nonzero status must have come from at least one field, plus one per order entry and two
    // per route point.
    if (tsp.status != 0 && qsizetype(1 + route.order.size() + route.route.size() * 2) > fields)
        std::abort();
    std::vector<ClientNavAddress> found;
    // These two readers only need to return without a crash; their results go unchecked.
    server.FindLocation({}, {}, {}, {}, {}, found);
    QString text;
    server.GetDescription(1, 2, text);
    return 0;
}
