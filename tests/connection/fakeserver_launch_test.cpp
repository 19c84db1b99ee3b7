// The launcher of the fake monitoring server that the connection tests use:
// it comes up on a free loopback port, logs what it receives, comes back on
// the same port after a restart and is gone after stop.
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnv.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A framed GET_OBJECTS request (type 2, answer counter 5, empty payload),
// escaped by hand so that this test depends on no codec.
const QByteArray kObjectsRequestFrame = QByteArray::fromHex(
    "7EFF7D227D207D257D207D207D207D207D207D207D207D217D20F97E");

bool connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return TestEnv::waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000);
}

} // namespace

TEST(FakeServerLaunch, StartLogRestartStop)
{
    FakeServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    const quint16 port = server.port();
    ASSERT_NE(port, 0);

    {
        QTcpSocket socket;
        ASSERT_TRUE(connectTo(socket, port));
        socket.write(kObjectsRequestFrame);
        const QJsonObject request = server.waitForRequest(QStringLiteral("GET_OBJECTS"));
        ASSERT_FALSE(request.isEmpty());
        EXPECT_EQ(request.value(QStringLiteral("type")).toInt(), 2);
        EXPECT_EQ(request.value(QStringLiteral("counter")).toInt(), 5);
        EXPECT_EQ(request.value(QStringLiteral("body")).toString(), QString());
        // The same request is not returned twice.
        EXPECT_TRUE(server.waitForRequest(QStringLiteral("GET_OBJECTS"), 200).isEmpty());
    }

    ASSERT_TRUE(server.restart());
    EXPECT_EQ(server.port(), port);
    {
        QTcpSocket socket;
        ASSERT_TRUE(connectTo(socket, port));
        socket.write(kObjectsRequestFrame);
        EXPECT_FALSE(server.waitForRequest(QStringLiteral("GET_OBJECTS")).isEmpty());
    }
    EXPECT_EQ(server.requests(QStringLiteral("GET_OBJECTS")).size(), 2);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(TestEnv::waitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

TEST(FakeServerLaunch, RefusedOptionsFailTheStart)
{
    FakeServer server;
    EXPECT_FALSE(server.start({QStringLiteral("--split-parts"), QStringLiteral("-1")}));
    EXPECT_FALSE(server.isRunning());
}
