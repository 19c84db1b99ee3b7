// The blocking GET against real loopback peers: a body within the cap is
// taken whole; a peer that never answers, one that streams without end and
// one that trickles each end in failure within the time limit, without the
// body ever being held; a cancel ends a wait at once.
#include "platform/HttpGet.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QNetworkRequest requestFor(const QString &url)
{
    return QNetworkRequest{QUrl(url)};
}

} // namespace

TEST(HttpGet, BodyUpToTheCapIsTakenOneMoreByteIsRefused)
{
    const QByteArray body(4096, 'a');
    for (const qint64 cap : {qint64(4096), qint64(4095)}) {
        CannedHttpServer http(body);
        QByteArray got = "unchanged";
        QString error;
        const bool ok = HttpGet::fetch(requestFor(http.url(QStringLiteral("/x"))), {cap, 5000}, got, error);
        EXPECT_EQ(ok, cap == 4096) << cap;
        if (ok) {
            EXPECT_EQ(got, body);
        } else {
            EXPECT_EQ(got, QByteArray("unchanged"));
            EXPECT_EQ(error, QStringLiteral("answer longer than 4095 bytes"));
        }
    }
}

TEST(HttpGet, HostilePeersEndInFailureWithinTheLimits)
{
    const struct
    {
        const char *legend;
        HostileHttpPeer::Behaviour behaviour;
        const char *error;
    } cases[] = {
        {"never answers", HostileHttpPeer::Behaviour::Silent, "no whole answer within 1.5 s"},
        {"endless body", HostileHttpPeer::Behaviour::Endless, "answer longer than 65536 bytes"},
        {"trickles", HostileHttpPeer::Behaviour::Trickle, "no whole answer within 1.5 s"},
    };
    for (const auto &c : cases) {
        HostileHttpPeer peer(c.behaviour);
        QByteArray body = "unchanged";
        QString error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {65536, 1500}, body, error))
            << c.legend;
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(error, QLatin1String(c.error)) << c.legend;
        EXPECT_EQ(body, QByteArray("unchanged")) << c.legend;
        EXPECT_EQ(peer.requests(), 1) << c.legend;
        // The time limit counts from the start, also while bytes still come.
        EXPECT_LT(elapsed, 4000) << c.legend;
        if (c.behaviour != HostileHttpPeer::Behaviour::Endless)
            EXPECT_GE(elapsed, 1400) << c.legend;
        // The client hung up instead of reading on.
        EXPECT_TRUE(TestEnv::waitFor([&] { return peer.hangUps() == 1; }, 3000)) << c.legend;
    }
}

TEST(HttpGet, CancelEndsTheWaitAndAMarkedCancelFailsTheNextFetchAtOnce)
{
    HostileHttpPeer peer(HostileHttpPeer::Behaviour::Silent);
    HttpGet::Cancel cancel;
    QTimer::singleShot(200, [&cancel] { cancel.cancel(); });
    QByteArray body;
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {1024, 20000}, body, error, &cancel));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    EXPECT_TRUE(cancel.isCancelled());

    error.clear();
    EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/y"))), {1024, 20000}, body, error, &cancel));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    EXPECT_EQ(peer.requests(), 1);
}
