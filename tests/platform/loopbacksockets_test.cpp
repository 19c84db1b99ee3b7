// Who holds a loopback socket, read from the kernel's tables, with real
// sockets of this process and of a child process.
#include "platform/LoopbackSockets.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <unistd.h>

TEST(LoopbackSockets, ListenersAndConnectionsAndTheirHolder)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();

    const std::optional<quint64> listener = LoopbackSockets::FindSocket(port, 0);
    ASSERT_TRUE(listener);
    EXPECT_NE(*listener, 0u);
    EXPECT_TRUE(LoopbackSockets::ProcessHolds(::getpid(), *listener));
    EXPECT_TRUE(LoopbackSockets::ListenersHeldBy(port, ::getpid()));

    // Another process holds none of it.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(TestEnv::StartUpMs));
    EXPECT_FALSE(LoopbackSockets::ProcessHolds(other.processId(), *listener));
    EXPECT_FALSE(LoopbackSockets::ListenersHeldBy(port, other.processId()));
    other.kill();
    other.waitForFinished();

    // A connection waiting in the listener's queue belongs to nobody yet;
    // accepted, to the process that accepted it.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(2000));
    const std::optional<quint64> queued = LoopbackSockets::FindSocket(port, client.localPort());
    ASSERT_TRUE(queued);
    EXPECT_EQ(*queued, 0u);
    ASSERT_TRUE(server.waitForNewConnection(2000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    const std::optional<quint64> inode = LoopbackSockets::FindSocket(port, client.localPort());
    ASSERT_TRUE(inode);
    EXPECT_TRUE(LoopbackSockets::ProcessHolds(::getpid(), *inode));

    // Nothing else: no such connection, no listener on a free port.
    EXPECT_FALSE(LoopbackSockets::FindSocket(port, quint16(client.localPort() + 1)));
    server.close();
    EXPECT_FALSE(LoopbackSockets::FindSocket(port, 0));
    EXPECT_FALSE(LoopbackSockets::ListenersHeldBy(port, ::getpid()));
    EXPECT_FALSE(LoopbackSockets::ProcessHolds(::getpid(), 0));
}

TEST(LoopbackSockets, FreePortPrefersTheOneAsked)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    const quint16 free = LoopbackSockets::FreePort(0);
    ASSERT_NE(free, 0);
    EXPECT_EQ(LoopbackSockets::FreePort(free), free);
    const quint16 other = LoopbackSockets::FreePort(taken.serverPort());
    EXPECT_NE(other, 0);
    EXPECT_NE(other, taken.serverPort());
}
