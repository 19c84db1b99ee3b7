// The server link against real TCP peers on loopback: the fake monitoring
// server for whole conversations, and a small in-test peer that speaks frames
// for the cases the fake server is not built to produce.
#include "common/WinRegistry.h"
#include "connection/ClientDataConnection.h"
#include "tests/connection/LinkMemory.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One link "second" is 20 ms here: reconnection after more than 100 ms,
// keep-alive after more than 600 ms of silence.
ClientDataConnection::Timing fastLinkTiming()
{
    ClientDataConnection::Timing t;
    t.tickMs = 10;
    t.secondMs = 20;
    return t;
}

struct LoginCall
{
    int code;
    QString message, url, version, privilege;
};

// A link with counting callbacks.
struct Link
{
    Link(int port, const QString &company = QStringLiteral("demo"),
         const QString &user = QStringLiteral("dispatcher"), const QString &password = QStringLiteral("demo"))
        : link(QStringLiteral("test"), QStringLiteral("127.0.0.1"), port, company, user, password,
               QStringLiteral("pl"))
    {
        link.SetTiming(fastLinkTiming());
        link.SetLoginAnswerCallback([this](int code, const QString &m, const QString &u, const QString &v,
                                           const QString &p) {
            logins.append({code, m, u, v, p});
            if (onLogin)
                onLogin();
        });
        link.SetConnectionLostCallback([this] { ++lost; });
        link.SetBeepHook([this](int hz, int ms) {
            EXPECT_EQ(hz, 5000);
            EXPECT_EQ(ms, 1000);
            ++beeps;
        });
    }

    // The blocking request pattern: send, then wait in a nested loop that
    // pulls bytes itself.
    bool request(const std::function<bool()> &send, int timeoutMs = 5000)
    {
        if (!send())
            return false;
        return TestEnv::waitFor(
            [&] {
                link.ProcessIncoming();
                return !link.IsBusy();
            },
            timeoutMs);
    }

    ClientDataConnection link;
    QList<LoginCall> logins;
    int lost = 0;
    int beeps = 0;
    std::function<void()> onLogin;
};

// ---- against the fake monitoring server ----

class LinkWithFakeServer : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox m_registry;
    FakeServer m_server;
};

TEST_F(LinkWithFakeServer, SignsInWithTheExactLoginBodyAndAnswersRequests)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));
    ASSERT_EQ(l.logins.size(), 1);
    EXPECT_EQ(l.logins[0].code, 0);
    EXPECT_TRUE(l.logins[0].url.isEmpty());
    EXPECT_FALSE(l.logins[0].privilege.isEmpty());

    const QJsonObject login = m_server.waitForRequest(QStringLiteral("LOGIN"));
    const Requests::LoginData data{QStringLiteral("demo"), QStringLiteral("dispatcher"), QStringLiteral("demo"),
                                   QStringLiteral("test"), QStringLiteral("pl")};
    EXPECT_EQ(login.value("body").toString(), QString::fromUtf8(Requests::Login(data).body));
    EXPECT_EQ(login.value("counter").toInt(), 0);

    // Nothing to read before a request; the answer counter counts the
    // login answer and every answer.
    QByteArray answer;
    EXPECT_TRUE(l.link.GetAnswerText(answer));
    EXPECT_TRUE(answer.isEmpty());
    ASSERT_TRUE(l.request([&] { return l.link.RequestObjects(); }));
    ASSERT_TRUE(l.link.GetAnswerText(answer));
    EXPECT_TRUE(answer.contains("<OBJ")) << answer.left(200).constData();
    EXPECT_EQ(l.link.GetAnswerCounter(), 2);
    ASSERT_TRUE(l.request([&] { return l.link.RequestDrivers(); }));
    EXPECT_EQ(m_server.waitForRequest(QStringLiteral("GET_DRIVERS")).value("counter").toInt(), 2);
    EXPECT_EQ(l.link.GetAnswerCounter(), 3);
}

TEST_F(LinkWithFakeServer, JoinsAnswersAndNotificationsSentInSmallParts)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--split-parts"), QStringLiteral("100"),
                                QStringLiteral("--push-interval"), QStringLiteral("0.05")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));

    ASSERT_TRUE(l.request([&] { return l.link.RequestObjects(); }));
    QByteArray objects;
    ASSERT_TRUE(l.link.GetAnswerText(objects));
    EXPECT_GT(objects.size(), 100);
    EXPECT_TRUE(objects.startsWith("<OBJ")) << objects.left(50).constData();
    EXPECT_TRUE(objects.trimmed().endsWith("</OBJ>"));

    // A binary record block: joined whole, NULs and all.
    ASSERT_TRUE(l.request([&] { return l.link.RequestRecData(101, 45000.0, 45000.5); }));
    QByteArray block;
    ASSERT_TRUE(l.link.GetAnswerData(block));
    EXPECT_GT(block.size(), 160);
    EXPECT_EQ(block.size() % 160, 0);

    ASSERT_TRUE(l.request([&] { return l.link.Subscribe({101, 102}); }));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.PendingNotifications() >= 5; }));
    QByteArray message;
    while (l.link.GetNextNotification(message)) {
        ASSERT_GE(message.size(), PacketHeader::Size);
        const PacketHeader h = PacketHeader::Read(message.constData());
        EXPECT_EQ(ClassifyMessage(h.type), MessageKind::Notification) << int(h.type);
        EXPECT_EQ(qsizetype(h.totalLength), message.size() - PacketHeader::Size);
    }
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(LinkWithFakeServer, DropsDamagedFramesAndReceivesTheRepeats)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--bad-checksum-every"), QStringLiteral("2"),
                                QStringLiteral("--push-interval"), QStringLiteral("0")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(l.request([&] { return l.link.RequestGroups(); })) << i;
        QByteArray groups;
        ASSERT_TRUE(l.link.GetAnswerText(groups));
        EXPECT_TRUE(groups.contains("GROUP")) << groups.constData();
    }
    EXPECT_EQ(l.lost, 0);
    EXPECT_EQ(l.logins.size(), 1);
}

TEST_F(LinkWithFakeServer, ReconnectsAndSignsInAgainAfterTheServerDies)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));

    m_server.stop();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !l.link.IsSignedIn(); }));
    // While it is away every failed attempt reports a lost link and beeps.
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.lost >= 2; }));
    EXPECT_GE(l.beeps, 2);

    ASSERT_TRUE(m_server.restart());
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }, 10000));
    EXPECT_EQ(l.logins.size(), 2);
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("LOGIN")).isEmpty());
    ASSERT_TRUE(l.request([&] { return l.link.RequestGroups(); }));
}

TEST_F(LinkWithFakeServer, RefusedLoginStopsReconnecting)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--refuse-all"), QStringLiteral("--push-interval"),
                                QStringLiteral("0")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !l.logins.isEmpty(); }));
    EXPECT_EQ(l.logins[0].code, 2);
    EXPECT_TRUE(l.logins[0].url.isEmpty());
    EXPECT_FALSE(l.link.IsTimerActive());
    EXPECT_EQ(l.link.GetState(), stStarted);
    // Well past the reconnection pause: no second attempt.
    QTest::qWait(400);
    EXPECT_EQ(m_server.requests(QStringLiteral("LOGIN")).size(), 1);
    EXPECT_EQ(l.logins.size(), 1);
}

TEST_F(LinkWithFakeServer, UnexpectedMessageTypeDropsTheLinkWhichComesBack)
{
    ASSERT_TRUE(m_server.start({QStringLiteral("--junk-type"), QStringLiteral("47"), QStringLiteral("--push-interval"),
                                QStringLiteral("0")}));
    Link l(m_server.port());
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.logins.size() >= 2; }, 10000));
    EXPECT_GE(l.beeps, 1);
    EXPECT_GE(m_server.requests(QStringLiteral("LOGIN")).size(), 2);
}

// ---- against a small peer that speaks frames ----

// Accepts connections on a free loopback port and keeps what each one sent.
class FramePeer : public QObject
{
public:
    FramePeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_connections.append(s);
                m_received.append(QByteArray());
                const qsizetype index = m_connections.size() - 1;
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { m_received[index] += s->readAll(); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    qsizetype connections() const { return m_connections.size(); }
    QTcpSocket *last() const { return m_connections.isEmpty() ? nullptr : m_connections.last().data(); }
    QByteArray received(qsizetype i) const { return m_received.value(i); }

    // The packets that arrived on a connection.
    QList<QByteArray> packets(qsizetype i) const
    {
        ClientHdlc d;
        QList<QByteArray> out;
        for (char c : m_received.value(i))
            if (d.Decode(quint8(c)))
                out.append(d.GetFrame());
        return out;
    }

    static QByteArray message(quint8 type, const QByteArray &payload, quint16 partIndex = 0, quint16 partCount = 1,
                              quint32 total = 0xFFFFFFFF)
    {
        PacketHeader h;
        h.type = type;
        h.partIndex = partIndex;
        h.partCount = partCount;
        h.totalLength = total == 0xFFFFFFFF ? quint32(payload.size()) : total;
        return ClientHdlc::Encode(h.ToBytes() + payload);
    }

    void send(const QByteArray &bytes)
    {
        last()->write(bytes);
        last()->flush();
    }

    // How the server ends the newest connection.
    enum class End {
        Reset, // closed with a zero linger time: a reset (RST)
        Close, // closed: an orderly close (FIN), but a reset when bytes of the client's lie unread
        ShutdownThenClose, // the server's side shut first (FIN), then closed
    };
    void end(End how)
    {
        QTcpSocket *s = last();
        const int fd = int(s->socketDescriptor());
        if (how == End::Reset) {
            const struct linger now{1, 0};
            ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
        } else if (how == End::ShutdownThenClose) {
            ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
        }
        s->abort();
    }

    // Waits for the link's LOGIN on the newest connection.
    bool waitForLogin()
    {
        return TestEnv::waitFor([&] {
            const auto p = packets(connections() - 1);
            return connections() > 0 && !p.isEmpty() && quint8(p.first().at(0)) == MsgLogin;
        });
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_connections;
    QList<QByteArray> m_received;
};

QByteArray loginAnswer(const char *status, const char *url = "http://example.invalid/new")
{
    return QByteArray("<LOGIN><STATUS>") + status + "</STATUS><VERSION>9.9</VERSION><MESSAGE>Witaj</MESSAGE><URL>" +
           url + "</URL><PRIVILEGE>FF01</PRIVILEGE></LOGIN>";
}

class LinkWithPeer : public ::testing::Test
{
protected:
    // Starts the link, waits for LOGIN and answers it with STATUS 0.
    void signIn(Link &l)
    {
        l.link.Start();
        ASSERT_TRUE(m_peer.waitForLogin());
        m_peer.send(FramePeer::message(MsgLoginAnswer, loginAnswer("0")));
        ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));
    }

    TestEnv::RegistrySandbox m_registry;
    FramePeer m_peer;
};

TEST_F(LinkWithPeer, LoginAnswerStatuses)
{
    const struct
    {
        const char *legend;
        QByteArray answer;
        int code;
        bool gotUrl;
        bool signedIn;
    } rows[] = {
        {"accepted: no download address even when sent", loginAnswer("0"), 0, false, true},
        {"accepted, newer client exists", loginAnswer("3"), 3, true, true},
        {"with its own declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + loginAnswer("0"), 0, false, true},
        {"refused 1", loginAnswer("1"), 1, true, false},
        {"refused 2: no address", loginAnswer("2"), 2, false, false},
        {"other number", loginAnswer("7"), 7, true, false},
        {"not a number", loginAnswer("abc"), -1, true, false},
        {"no STATUS at all", "<LOGIN><MESSAGE>x</MESSAGE></LOGIN>", -1, false, false},
        {"broken document keeps what came before", "<LOGIN><STATUS>0</STATUS><MESSAGE>a</MESS", 0, false, true},
    };
    for (const auto &r : rows) {
        FramePeer peer;
        Link l(peer.port());
        l.link.Start();
        ASSERT_TRUE(peer.waitForLogin()) << r.legend;
        peer.send(FramePeer::message(MsgLoginAnswer, r.answer));
        ASSERT_TRUE(TestEnv::waitFor([&] { return !l.logins.isEmpty(); })) << r.legend;
        EXPECT_EQ(l.logins.size(), 1) << r.legend;
        EXPECT_EQ(l.logins[0].code, r.code) << r.legend;
        EXPECT_EQ(l.logins[0].url.isEmpty(), !r.gotUrl) << r.legend;
        EXPECT_EQ(l.link.IsSignedIn(), r.signedIn) << r.legend;
        EXPECT_EQ(l.link.IsTimerActive(), r.signedIn) << r.legend;
        if (r.code >= 0 && r.answer.contains("VERSION")) {
            EXPECT_EQ(l.logins[0].version, QStringLiteral("9.9")) << r.legend;
        }
    }
}

TEST_F(LinkWithPeer, EmptyLoginAnswerKeepsWaiting)
{
    Link l(m_peer.port());
    l.link.Start();
    ASSERT_TRUE(m_peer.waitForLogin());
    m_peer.send(FramePeer::message(MsgLoginAnswer, QByteArray()));
    QTest::qWait(100);
    EXPECT_EQ(l.link.GetState(), stWaiting4SignIn);
    EXPECT_TRUE(l.logins.isEmpty());
}

TEST_F(LinkWithPeer, KeepAliveAfterThirtyIdleSecondsAndAgainWhileIdle)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    QElapsedTimer idle;
    idle.start();
    const QByteArray keepAlive(4, '\x7E');
    const qsizetype before = m_peer.received(0).size();
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.received(0).size() >= before + 4; }, 3000));
    // More than 30 whole link seconds (20 ms each) of silence first.
    EXPECT_GE(idle.elapsed(), 30 * 20 - 40);
    EXPECT_EQ(m_peer.received(0).mid(before), keepAlive);
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.received(0).size() >= before + 8; }, 3000));
    EXPECT_EQ(m_peer.received(0).mid(before), keepAlive + keepAlive);
    EXPECT_TRUE(l.link.IsSignedIn());
}

TEST_F(LinkWithPeer, AnswerWithoutRequestMakesTheLinkReconnect)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    m_peer.send(FramePeer::message(MsgGetObjects + 1, "<OBJ/>"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.connections() == 2; }));
    ASSERT_TRUE(m_peer.waitForLogin());
}

TEST_F(LinkWithPeer, AnswerCounterCountsAnswersAndStrangersButNotNotifications)
{
    Link l(m_peer.port());
    // A request sent from inside the login callback goes out before the
    // login answer is counted.
    l.onLogin = [&l] { EXPECT_TRUE(l.link.RequestObjects()); };
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    EXPECT_EQ(l.link.GetAnswerCounter(), 1);
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.packets(0).size() == 2; }));
    EXPECT_EQ(quint8(m_peer.packets(0)[1].at(0)), MsgGetObjects);
    EXPECT_EQ(PacketHeader::Read(m_peer.packets(0)[1].constData()).answerCounter, 0);
    l.onLogin = nullptr;
    m_peer.send(FramePeer::message(MsgGetObjects + 1, "<OBJECTS/>"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !l.link.IsBusy(); }));
    EXPECT_EQ(l.link.GetAnswerCounter(), 2);
    m_peer.send(FramePeer::message(MsgObjChanged, "<OBJ/>"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.PendingNotifications() == 1; }));
    EXPECT_EQ(l.link.GetAnswerCounter(), 2);
    // A type the client does not take: counted, and the link is dropped
    // (with its queue), to come back after the pause.
    m_peer.send(FramePeer::message(47, "?"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.GetState() == stStarted || l.link.GetState() == stWaiting4Connection; }));
    EXPECT_EQ(l.link.GetAnswerCounter(), 3);
    EXPECT_EQ(l.link.PendingNotifications(), 0);
    EXPECT_EQ(l.beeps, 1);
    EXPECT_EQ(l.lost, 0);
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.connections() == 2; }));
    ASSERT_TRUE(m_peer.waitForLogin());
    // The counter survives the reconnection.
    EXPECT_EQ(PacketHeader::Read(m_peer.packets(1).first().constData()).answerCounter, 3);
}

TEST_F(LinkWithPeer, ProgressAndStateTextFollowTheAnswerParts)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    ASSERT_TRUE(l.link.RequestRecData(5, 45000.0, 45001.0));
    EXPECT_FALSE(l.link.RequestGroups()); // one request at a time
    EXPECT_EQ(l.link.GetStateText(), QStringLiteral("Oczekiwanie na odpowiedź serwera"));
    // First of four parts of 488 payload bytes: 500 of 2000 bytes.
    m_peer.send(FramePeer::message(MsgRecData + 1, QByteArray(488, 'a'), 0, 4, 4 * 488));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.GetReceivedBytes() > 0; }));
    EXPECT_EQ(l.link.GetExpectedBytes(), 2000);
    EXPECT_EQ(l.link.GetProgress(), 25);
    EXPECT_EQ(l.link.GetStateText(), QStringLiteral("Przesyłanie danych"));
    for (quint16 i = 1; i < 4; ++i)
        m_peer.send(FramePeer::message(MsgRecData + 1, QByteArray(488, char('a' + i)), i, 4, 4 * 488));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !l.link.IsBusy(); }));
    QByteArray block;
    ASSERT_TRUE(l.link.GetAnswerData(block));
    EXPECT_EQ(block, QByteArray(488, 'a') + QByteArray(488, 'b') + QByteArray(488, 'c') + QByteArray(488, 'd'));
    EXPECT_EQ(l.link.GetStateText(), QStringLiteral("Połączenie ustanowione"));

    // The request went out as one framed packet with the exact body.
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_peer.packets(0).size() == 2; }));
    const auto sent = m_peer.packets(0);
    ASSERT_EQ(sent.size(), 2);
    const QByteArray expected = Requests::RequestRecData(5, 45000.0, 45001.0).body;
    EXPECT_EQ(sent[1].mid(PacketHeader::Size), expected);
    EXPECT_EQ(PacketHeader::Read(sent[1].constData()).type, MsgRecData);
    EXPECT_EQ(PacketHeader::Read(sent[1].constData()).answerCounter, 1);
}

// An answer announced in 65,535 parts of 64 KiB (4 GiB): the figures the
// progress window shows hold past 2 GiB, the bar at its true 0 % and then
// 1 % once 1 % has come, not a negative count or the clock's seconds.
TEST_F(LinkWithPeer, ProgressOfAnAnswerAnnouncedPastTwoGigabytes)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    ASSERT_TRUE(l.link.RequestRecData(5, 45000.0, 45001.0));
    constexpr quint16 parts = 65535;
    const QByteArray share(65536 - PacketHeader::Size, 'r');
    const quint32 total = 0xFFFFFFFF;
    m_peer.send(FramePeer::message(MsgRecData + 1, share, 0, parts, total));
    ASSERT_TRUE(TestEnv::waitFor([&] {
        l.link.ProcessIncoming();
        return l.link.GetReceivedBytes() > 0;
    }));
    EXPECT_EQ(l.link.GetExpectedBytes(), qint64(65536) * parts);
    EXPECT_EQ(l.link.GetProgress(), 0);
    // 1 % of the parts: 656 in all.
    for (quint16 i = 1; i < 656; ++i)
        m_peer.send(FramePeer::message(MsgRecData + 1, share, i, parts, total));
    ASSERT_TRUE(TestEnv::waitFor([&] {
        l.link.ProcessIncoming();
        return l.link.GetReceivedBytes() == qint64(65536) * 656;
    }, 10000));
    EXPECT_EQ(l.link.GetProgress(), 1);
    EXPECT_TRUE(l.link.IsBusy());
}

// An answer that comes short of what its header announces (a record block a
// record short, parts joined short, parts whose first part was lost, parts
// cut off by another message's first part) is no answer, and the request
// that waits for it fails as soon as it is in: the link is signed in with
// nothing to read, counts it as the server's answer, and the next request is
// sent and answered on the same connection; what is left of the short answer
// behind it does not end that next request. A notification that comes short
// is lost alone: the request goes on waiting for its own answer.
TEST_F(LinkWithPeer, AnAnswerShorterThanItsHeaderFailsItsRequestAtOnce)
{
    const QByteArray record(160, 'r');
    const quint8 answer = MsgRecData + 1;
    const auto part = [&](quint16 index, quint16 count, const QByteArray &payload, quint32 total) {
        return FramePeer::message(answer, payload, index, count, total);
    };
    const struct
    {
        const char *legend;
        QList<QByteArray> sent;
        QList<QByteArray> after; // the rest of the short message
        bool fails;              // false: the request still waits
    } rows[] = {
        {"one packet a record short", {part(0, 1, record + record, 3 * 160)}, {}, true},
        {"one packet a byte short", {part(0, 1, record + record.left(159), 2 * 160)}, {}, true},
        {"only the header of one", {part(0, 1, {}, 160)}, {}, true},
        {"part count 0 announcing a payload", {part(0, 0, {}, 160)}, {}, true},
        {"parts joined a part short", {part(0, 2, record, 3 * 160), part(1, 2, record, 3 * 160)}, {}, true},
        {"parts whose first part never came", {part(1, 3, record, 3 * 160)}, {part(2, 3, record, 3 * 160)}, true},
        {"parts cut off by another message's first part",
         {part(0, 3, record, 3 * 160), part(1, 3, record, 3 * 160), FramePeer::message(MsgObjChanged, "<OBJ", 0, 2, 6)},
         {part(2, 3, record, 3 * 160)},
         true},
        {"a notification a byte short", {FramePeer::message(MsgObjChanged, "<OBJ", 0, 1, 6)}, {}, false},
    };
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    // A notification sent after the bytes before it arrives after them: once
    // it is in, they have been read.
    int marks = 0;
    const auto readSoFar = [&] {
        const QByteArray mark = "<MARK>" + QByteArray::number(++marks) + "</MARK>";
        m_peer.send(FramePeer::message(MsgObjChanged, mark));
        return TestEnv::waitFor([&] {
            l.link.ProcessIncoming();
            QByteArray n;
            bool in = false;
            while (l.link.GetNextNotification(n))
                in = in || n.endsWith(mark);
            return in;
        });
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.legend);
        const quint16 counter = l.link.GetAnswerCounter();
        ASSERT_TRUE(l.link.RequestRecData(5, 45000.0, 45001.0));
        QList<std::pair<int, int>> changes;
        QObject scope;
        QObject::connect(&l.link, &ClientDataConnection::StateChanged, &scope,
                         [&](int from, int to) { changes.append({from, to}); });
        for (const QByteArray &bytes : r.sent)
            m_peer.send(bytes);
        ASSERT_TRUE(readSoFar());
        QByteArray block("unchanged");
        if (r.fails) {
            EXPECT_FALSE(l.link.IsBusy());
            EXPECT_EQ(changes, (QList<std::pair<int, int>>{{stWaiting4Answer, stSignedIn}}));
            EXPECT_FALSE(l.link.GetAnswerData(block));
            EXPECT_FALSE(l.link.GetAnswerText(block));
            EXPECT_EQ(block, QByteArray("unchanged"));
            EXPECT_EQ(l.link.GetAnswerCounter(), quint16(counter + 1));
            // The link goes on: the next request is sent on it.
            ASSERT_TRUE(l.link.RequestRecData(5, 45000.0, 45001.0));
        } else {
            EXPECT_TRUE(changes.isEmpty());
            EXPECT_FALSE(l.link.GetAnswerData(block));
            EXPECT_EQ(l.link.GetAnswerCounter(), counter);
        }
        for (const QByteArray &bytes : r.after)
            m_peer.send(bytes);
        ASSERT_TRUE(readSoFar());
        EXPECT_TRUE(l.link.IsBusy());
        m_peer.send(FramePeer::message(answer, record + record + record));
        ASSERT_TRUE(TestEnv::waitFor([&] {
            l.link.ProcessIncoming();
            return !l.link.IsBusy();
        }));
        ASSERT_TRUE(l.link.GetAnswerData(block));
        EXPECT_EQ(block, record + record + record);
        EXPECT_EQ(l.link.GetState(), stSignedIn);
    }
    // All on the first connection, in step, without a beep.
    EXPECT_EQ(m_peer.connections(), 1);
    EXPECT_EQ(l.beeps, 0);
    EXPECT_EQ(l.lost, 0);
}

// A login answer that comes short of its header, or in a packet shorter than
// a header, is no answer either: the link does not wait on that connection
// for ever, but signs in again on a new one after the usual pause.
TEST_F(LinkWithPeer, ALoginAnswerShorterThanItsHeaderSignsInAfreshOnANewConnection)
{
    const QByteArray whole = loginAnswer("0");
    QByteArray packet;
    ClientHdlc d;
    for (char c : FramePeer::message(MsgLoginAnswer, whole))
        if (d.Decode(quint8(c)))
            packet = d.GetFrame();
    const QByteArray shortAnswers[] = {
        FramePeer::message(MsgLoginAnswer, whole.left(whole.size() - 1), 0, 1, quint32(whole.size())),
        ClientHdlc::Encode(packet.left(5)),
    };
    for (const QByteArray &shortAnswer : shortAnswers) {
        SCOPED_TRACE(shortAnswer.size());
        FramePeer peer;
        Link l(peer.port());
        l.link.Start();
        ASSERT_TRUE(peer.waitForLogin());
        peer.send(shortAnswer);
        ASSERT_TRUE(TestEnv::waitFor([&] { return peer.connections() == 2; }, 3000));
        EXPECT_TRUE(l.logins.isEmpty());
        ASSERT_TRUE(peer.waitForLogin());
        peer.send(FramePeer::message(MsgLoginAnswer, whole));
        ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));
        EXPECT_EQ(l.logins.size(), 1);
        EXPECT_EQ(l.beeps, 0);
        EXPECT_EQ(l.lost, 0);
    }
}

TEST_F(LinkWithPeer, AnswerTextStopsAtNulButDataKeepsIt)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    ASSERT_TRUE(l.link.RequestObjInfo(3, QString(), false));
    m_peer.send(FramePeer::message(31, QByteArray("ab\0cd", 5)));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !l.link.IsBusy(); }));
    QByteArray text, data;
    ASSERT_TRUE(l.link.GetAnswerText(text));
    ASSERT_TRUE(l.link.GetAnswerData(data));
    EXPECT_EQ(text, QByteArray("ab"));
    EXPECT_EQ(data, QByteArray("ab\0cd", 5));
    // Read again: the answer stays until the next request.
    ASSERT_TRUE(l.link.GetAnswerData(data));
    EXPECT_EQ(data.size(), 5);
}

// Garbage, an unknown frame-level mess and an over-long frame: the link
// keeps its memory bounded, stays signed in, and takes the next good message.
TEST_F(LinkWithPeer, SurvivesGarbageAndOverLongFrames)
{
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    QByteArray garbage(2 * 1024 * 1024, '\0');
    QRandomGenerator rng(3);
    for (char &c : garbage) {
        c = char(rng.bounded(256));
        if (c == '\x7E')
            c = '\x7D';
    }
    m_peer.send(garbage);
    // An over-long frame: start mark and 17 MiB without a closing flag yet.
    m_peer.send(QByteArray("\x7E\xFF") + QByteArray(17 * 1024 * 1024, 'x'));
    m_peer.send(QByteArray("\x7E"));
    m_peer.send(FramePeer::message(MsgStatus, "<STATUS>ok</STATUS>"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.PendingNotifications() == 1; }, 10000));
    EXPECT_TRUE(l.link.IsSignedIn());
    EXPECT_GE(l.link.Decoder().DroppedFrames(), 1u);
    EXPECT_LT(l.link.Decoder().BufferedSize(), 1024);
    QByteArray n;
    ASSERT_TRUE(l.link.GetNextNotification(n));
    EXPECT_TRUE(n.endsWith("<STATUS>ok</STATUS>"));
}

// A large fleet's subscription answer (22.5 MB for 10,005 vehicles, one
// packet): once it has been read and released, neither the frame decoder nor
// the answer buffer holds its memory, also after the next small answer.
TEST_F(LinkWithPeer, LargeAnswerLeavesNoMemoryBehindOnceRead)
{
    constexpr qsizetype Answer = 24 * 1024 * 1024;
    constexpr qsizetype Slack = 16 * 1024 * 1024;
    Link l(m_peer.port());
    ASSERT_NO_FATAL_FAILURE(signIn(l));
    // A request answered by the peer with one frame.
    const auto ask = [&](const QByteArray &frame) {
        if (!l.link.SubscribeAll())
            return false;
        m_peer.send(frame);
        return TestEnv::waitFor(
            [&] {
                l.link.ProcessIncoming();
                return !l.link.IsBusy();
            },
            20000);
    };
    const QByteArray small = FramePeer::message(MsgSubscribeAll + 1, "<SUBSCRIBE/>");
    ASSERT_TRUE(ask(small));
    const qint64 residentBefore = LinkMemory::residentBytes();
    const qsizetype decoderBefore = l.link.Decoder().BufferCapacity();

    {
        PacketHeader h;
        h.type = MsgSubscribeAll + 1;
        h.totalLength = quint32(Answer);
        QByteArray frame;
        LinkMemory::appendPlainFrame(frame, h.ToBytes(), Answer, 'r');
        ASSERT_TRUE(ask(frame));
    }
    {
        QByteArray text;
        ASSERT_TRUE(l.link.GetAnswerText(text));
        EXPECT_EQ(text.size(), Answer);
    }
    l.link.ReleaseAnswer();
    QByteArray released;
    ASSERT_TRUE(l.link.GetAnswerData(released));
    EXPECT_TRUE(released.isEmpty());
    EXPECT_LE(l.link.Decoder().BufferCapacity(), decoderBefore + Slack);
    if (LinkMemory::kResidentShowsLiveBuffers) {
        EXPECT_LE(LinkMemory::residentBytes(), residentBefore + Slack);
    }

    ASSERT_TRUE(ask(small));
    EXPECT_LE(l.link.Decoder().BufferCapacity(), decoderBefore + Slack);
    if (LinkMemory::kResidentShowsLiveBuffers) {
        EXPECT_LE(LinkMemory::residentBytes(), residentBefore + Slack);
    }
}

// The login callback runs a nested event loop (as a dialog or a blocking
// request does) while more bytes arrive: they are still decoded exactly once
// and in the order they were sent, and a request made from the callback gets
// its answer inside the nested loop.
TEST_F(LinkWithPeer, BytesDecodedInOrderAcrossNestedLoops)
{
    Link l(m_peer.port());
    QList<int> answeredInside;
    // The login answer and the first notification in one write, cut inside
    // the notification; its end comes while the callback is running.
    const QByteArray first = FramePeer::message(MsgLoginAnswer, loginAnswer("0")) + FramePeer::message(MsgStatus, "1");
    l.onLogin = [&] {
        m_peer.send(first.right(3) + FramePeer::message(MsgStatus, "2") + FramePeer::message(MsgStatus, "3"));
        EXPECT_TRUE(l.link.Subscribe({1}));
        QTimer::singleShot(30, [&] {
            m_peer.send(FramePeer::message(MsgStatus, "4") + FramePeer::message(MsgSubscribe + 1, "<OK/>"));
        });
        const bool done = TestEnv::waitFor(
            [&] {
                l.link.ProcessIncoming();
                return !l.link.IsBusy();
            },
            3000);
        answeredInside.append(done ? 1 : 0);
    };
    l.link.Start();
    ASSERT_TRUE(m_peer.waitForLogin());
    m_peer.send(first.left(first.size() - 3));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !answeredInside.isEmpty(); }));
    EXPECT_EQ(answeredInside, QList<int>{1});
    m_peer.send(FramePeer::message(MsgStatus, "5"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.PendingNotifications() == 5; }));
    QStringList order;
    QByteArray n;
    while (l.link.GetNextNotification(n))
        order.append(QString::fromLatin1(n.mid(PacketHeader::Size)));
    EXPECT_EQ(order, (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(l.link.GetState(), stSignedIn);
}

// How the server ends the link decides what it is. A reset is a lost link:
// the connection-lost callback, the beep, and the next attempt only after
// the pause (more than five link seconds from the loss). An orderly close is
// a plain disconnect: none of these, and the next attempt as soon as the
// pause since the last attempt allows. The end may be found in a read (the
// link idle, waiting for an answer or for LOGIN's, or amid a frame) or
// inside a request's write (the program was busy as it came), also one too
// large for the system to take in one write.
TEST(LinkEnded, AResetIsALostLinkButAnOrderlyCloseIsNot)
{
    using End = FramePeer::End;
    // What the program writes into the ended link while busy.
    enum class Busy {
        No,
        Request,      // a short request
        LargeRequest, // the company's rules of 1 MB: more than the system takes in one write
    };
    struct Case
    {
        const char *legend;
        End end;
        bool signedIn; // false: the end comes while LOGIN waits for its answer
        bool requestBefore; // a request written just before the end, unread by the server
        Busy busy; // the end comes while the program is busy; the next request's write finds it
        QByteArray lastBytes; // what the server sends before its end
        bool lost;
    };
    const QByteArray notification = FramePeer::message(MsgStatus, "<STATUS>ostatni</STATUS>");
    const QByteArray halfFrame = notification.left(notification.size() / 2);
    const Case cases[] = {
        {"reset while idle", End::Reset, true, false, Busy::No, {}, true},
        {"reset while a request waits for its answer", End::Reset, true, true, Busy::No, {}, true},
        {"reset found by the next request's write", End::Reset, true, false, Busy::Request, {}, true},
        {"reset found by a large request's write", End::Reset, true, false, Busy::LargeRequest, {}, true},
        {"reset while LOGIN waits for its answer", End::Reset, false, false, Busy::No, {}, true},
        {"reset amid a frame", End::Reset, true, false, Busy::No, halfFrame, true},
        {"closed with the request unread: the system resets", End::Close, true, true, Busy::No, {}, true},
        {"orderly close while idle", End::Close, true, false, Busy::No, {}, false},
        {"orderly close right after a notification", End::Close, true, false, Busy::No, notification, false},
        {"orderly close amid a frame", End::Close, true, false, Busy::No, halfFrame, false},
        {"orderly close while LOGIN waits for its answer", End::Close, false, false, Busy::No, {}, false},
        {"orderly close found by the next request's write", End::Close, true, false, Busy::Request, {}, false},
        {"orderly close found by a large request's write", End::Close, true, false, Busy::LargeRequest, {}, false},
        {"shut with the request unread, then reset by the system", End::ShutdownThenClose, true, true, Busy::No, {},
         false},
    };
    // One link second is 40 ms here: the pause is more than 200 ms.
    ClientDataConnection::Timing timing = fastLinkTiming();
    timing.secondMs = 40;
    const qint64 pauseMs = qint64(timing.reconnectAfter) * timing.secondMs;
    const QString largeRules = QStringLiteral("<RULES>%1</RULES>").arg(QString(1 << 20, QLatin1Char('r')));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        FramePeer peer;
        Link l(peer.port());
        l.link.SetTiming(timing);
        l.link.Start();
        ASSERT_TRUE(peer.waitForLogin());
        if (c.signedIn) {
            peer.send(FramePeer::message(MsgLoginAnswer, loginAnswer("0")));
            ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));
        }
        // The last attempt more than the pause ago, as on a link that has
        // been up for a while.
        QTest::qWait(int(pauseMs + 2 * timing.secondMs));
        ASSERT_EQ(l.link.GetState(), c.signedIn ? stSignedIn : stWaiting4SignIn);

        QElapsedTimer clock;
        clock.start();
        qint64 droppedAt = -1, attemptAt = -1;
        // what the link held when it dropped (the next attempt empties it)
        QByteArray notified;
        QObject watcher;
        QObject::connect(&l.link, &ClientDataConnection::StateChanged, &watcher, [&](int, int to) {
            if (to == stStarted && droppedAt < 0) {
                droppedAt = clock.elapsed();
                l.link.GetNextNotification(notified);
            } else if (to == stWaiting4Connection && attemptAt < 0) {
                attemptAt = clock.elapsed();
            }
        });
        if (!c.lastBytes.isEmpty())
            peer.send(c.lastBytes);
        if (c.requestBefore) {
            ASSERT_TRUE(l.link.RequestObjects());
        }
        ASSERT_NO_FATAL_FAILURE(peer.end(c.end));
        if (c.busy != Busy::No) {
            // Busy: the end arrives, nothing reads it; the next request is
            // written into it.
            QThread::msleep(50);
            EXPECT_TRUE(c.busy == Busy::Request ? l.link.RequestObjects()
                                                : l.link.SetCompanyConfig(largeRules, QString()));
        }
        ASSERT_TRUE(TestEnv::waitFor([&] { return droppedAt >= 0; }));
        EXPECT_EQ(l.lost, c.lost ? 1 : 0);
        EXPECT_EQ(l.beeps, c.lost ? 1 : 0);
        EXPECT_FALSE(l.link.IsBusy());
        ASSERT_TRUE(TestEnv::waitFor([&] { return attemptAt >= 0; }, 5000));
        ASSERT_TRUE(TestEnv::waitFor([&] { return peer.connections() == 2; }));
        if (c.lost)
            EXPECT_GE(attemptAt - droppedAt, pauseMs);
        else
            EXPECT_LT(attemptAt - droppedAt, pauseMs);
        if (c.lastBytes == notification) {
            EXPECT_TRUE(notified.endsWith("<STATUS>ostatni</STATUS>")) << notified.constData();
        }
        // The attempt did not report the loss a second time.
        EXPECT_EQ(l.lost, c.lost ? 1 : 0);
    }
}

// The system's inode of the loopback connection from localPort to
// remotePort, 0 when there is none.
quint64 socketInode(quint16 localPort, quint16 remotePort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const auto portOf = [](const QByteArray &address) { return address.split(':').value(1).toUShort(nullptr, 16); };
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && portOf(fields[1]) == localPort && portOf(fields[2]) == remotePort)
            return fields[9].toULongLong();
    }
    return 0;
}

// This process's descriptors of the socket with this inode, each with
// whether it closes on exec.
QList<QPair<QString, bool>> descriptorsOf(quint64 inode)
{
    QList<QPair<QString, bool>> out;
    const QString socket = QStringLiteral("socket:[%1]").arg(inode);
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n <= 0 || QLatin1String(target, n) != socket)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        bool closesOnExec = false;
        if (info.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : info.readAll().split('\n'))
                if (line.startsWith("flags:"))
                    closesOnExec = line.mid(6).trimmed().toUInt(nullptr, 8) & O_CLOEXEC;
        }
        out.append({fd, closesOnExec});
    }
    return out;
}

// Every descriptor the link holds of its connection, Qt's and the one kept
// to read how the connection ended, closes on exec: a program started
// meanwhile (the SSH client, a companion program) holds none. However the
// connection ends, none is left once it has: not after the server's reset
// or close (the link down, its next attempt not yet made), the link's own
// close (Stop), or the link's end.
TEST(LinkEnded, NoDescriptorOfAConnectionOutlivesItOrGoesToAChild)
{
    using End = FramePeer::End;
    enum class How { ServerReset, ServerClose, LinkClose, LinkDeleted };
    const struct
    {
        const char *legend;
        How how;
    } cases[] = {
        {"reset by the server", How::ServerReset},
        {"closed by the server", How::ServerClose},
        {"closed by the link (Stop)", How::LinkClose},
        {"the link deleted", How::LinkDeleted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        FramePeer peer;
        auto l = std::make_unique<Link>(peer.port());
        l->link.Start();
        ASSERT_TRUE(peer.waitForLogin());
        peer.send(FramePeer::message(MsgLoginAnswer, loginAnswer("0")));
        ASSERT_TRUE(TestEnv::waitFor([&] { return l->link.IsSignedIn(); }));
        const quint64 inode = socketInode(peer.last()->peerPort(), peer.port());
        ASSERT_NE(inode, 0u);
        const auto held = descriptorsOf(inode);
        ASSERT_FALSE(held.isEmpty());
        for (const auto &[fd, closesOnExec] : held)
            EXPECT_TRUE(closesOnExec) << "descriptor " << fd.toStdString();

        QProcess child;
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/self/fd")});
        ASSERT_TRUE(child.waitForFinished(TestEnv::StartUpMs));
        const QByteArray childFds = child.readAllStandardOutput();
        EXPECT_TRUE(childFds.contains("->")) << childFds.constData();
        EXPECT_FALSE(childFds.contains(QStringLiteral("socket:[%1]").arg(inode).toLatin1())) << childFds.constData();

        // The descriptors still held as the link goes down, before anything
        // else runs.
        qsizetype heldAtTheDrop = -1;
        QObject watcher;
        QObject::connect(&l->link, &ClientDataConnection::StateChanged, &watcher, [&](int, int to) {
            if (to == stStarted && heldAtTheDrop < 0)
                heldAtTheDrop = descriptorsOf(inode).size();
        });
        switch (c.how) {
        case How::ServerReset:
        case How::ServerClose:
            ASSERT_NO_FATAL_FAILURE(peer.end(c.how == How::ServerReset ? End::Reset : End::Close));
            // Ended, and connected again.
            ASSERT_TRUE(TestEnv::waitFor([&] { return peer.connections() == 2 && peer.waitForLogin(); }));
            break;
        case How::LinkClose:
            ASSERT_TRUE(l->link.Close());
            break;
        case How::LinkDeleted:
            l.reset();
            break;
        }
        if (c.how != How::LinkDeleted) {
            EXPECT_EQ(heldAtTheDrop, 0);
        }
        EXPECT_TRUE(descriptorsOf(inode).isEmpty());
        if (l && peer.connections() == 2) {
            // The new connection is held as the first one was, no more.
            const quint64 again = socketInode(peer.last()->peerPort(), peer.port());
            ASSERT_NE(again, 0u);
            EXPECT_EQ(descriptorsOf(again).size(), held.size());
        }
    }
}

TEST(LinkWithoutServer, RefusedConnectionsAreRetriedAfterThePause)
{
    TestEnv::RegistrySandbox registry;
    Link l(TestEnv::freeLoopbackPort());
    QList<qint64> lostAt;
    QElapsedTimer clock;
    clock.start();
    l.link.SetConnectionLostCallback([&] { lostAt.append(clock.elapsed()); });
    l.link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return lostAt.size() >= 3; }));
    // The first attempt is immediate; later ones more than five link seconds
    // (100 ms) apart.
    EXPECT_LT(lostAt[0], 100);
    EXPECT_GE(lostAt[2] - lostAt[1], 100);
    EXPECT_EQ(l.beeps, lostAt.size());
    l.link.Stop();
    const qsizetype count = lostAt.size();
    QTest::qWait(250);
    EXPECT_EQ(lostAt.size(), count);
}

TEST(LinkWithoutServer, APortNoTcpPortHasIsNeverTried)
{
    // Each number taken as 16 bits is the listener's own port: a link that
    // wrapped it would connect there.
    TestEnv::RegistrySandbox registry;
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const int port = listener.serverPort();
    const int ports[] = {port + 65536, port - 65536, port + 4 * 65536, port + INT_MIN, 0, -1, INT_MAX};
    for (const int bad : ports) {
        SCOPED_TRACE(bad);
        Link l(bad);
        l.link.Start();
        // Refused as an unreachable server is: told, and tried again after
        // the pause, never connected.
        ASSERT_TRUE(TestEnv::waitFor([&] { return l.lost >= 2; }, 3000));
        EXPECT_EQ(l.beeps, l.lost);
        EXPECT_FALSE(listener.hasPendingConnections());
        EXPECT_LE(l.link.GetState(), stWaiting4Connection);
        l.link.Stop();
    }
    // The same link on the port itself does connect.
    Link good(port);
    good.link.Start();
    EXPECT_TRUE(TestEnv::waitFor([&] { return listener.hasPendingConnections(); }, 3000));
    good.link.Stop();
}

// ---- debug mirrors ----

TEST_F(LinkWithPeer, MirrorsAreOffUnlessSwitchedOn)
{
    Link l(m_peer.port());
    EXPECT_FALSE(l.link.FramePipe().IsEnabled());
    EXPECT_FALSE(l.link.FramePipe().IsOpen());
    EXPECT_FALSE(l.link.TcpPipe().IsOpen());
}

// Reads debug frames (each with its own two flags) from a mirror until
// `count` have arrived.
QList<QByteArray> readMirror(QLocalSocket &s, int count)
{
    QList<QByteArray> frames;
    QByteArray buffer;
    TestEnv::waitFor(
        [&] {
            buffer += s.readAll();
            frames.clear();
            for (qsizetype i = 0;;) {
                const qsizetype open = buffer.indexOf('\x7E', i);
                const qsizetype close = open < 0 ? -1 : buffer.indexOf('\x7E', open + 1);
                if (close < 0)
                    break;
                frames.append(buffer.mid(open, close - open + 1));
                i = close + 1;
            }
            return frames.size() >= count;
        },
        3000);
    return frames;
}

// Undoes the debug framing and the direction bytes: (direction, bytes).
QPair<int, QByteArray> unmirror(const QByteArray &frame)
{
    QByteArray payload;
    bool escape = false;
    for (qsizetype i = 1; i + 1 < frame.size(); ++i) {
        const quint8 b = quint8(frame[i]);
        if (b == 0x7D) {
            escape = true;
            continue;
        }
        payload.append(char(escape ? b ^ 0x20 : b));
        escape = false;
    }
    quint8 sum = 0;
    for (char c : payload)
        sum = quint8(sum + quint8(c));
    EXPECT_EQ(sum, 0) << "debug checksum";
    payload.chop(1);
    QByteArray bytes;
    int direction = payload.isEmpty() ? -1 : payload[0];
    for (qsizetype i = 0; i + 1 < payload.size(); i += 2) {
        EXPECT_EQ(int(payload[i]), direction);
        bytes.append(payload[i + 1]);
    }
    return {direction, bytes};
}

TEST_F(LinkWithPeer, FrameMirrorShowsTrafficButNeverThePassword)
{
    ASSERT_TRUE(WinRegistry::WriteBool(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"), QStringLiteral("DebugPipes"),
                                       true));
    Link l(m_peer.port(), QStringLiteral("demo"), QStringLiteral("jan"), QStringLiteral("Tajne#Hasło"));
    ASSERT_TRUE(l.link.FramePipe().IsOpen());
    ASSERT_TRUE(l.link.TcpPipe().IsOpen());
    // Only the current user may open the mirrors.
    const QFileInfo socketFile(l.link.FramePipe().ServerName());
    EXPECT_EQ(socketFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    QLocalSocket frames, raw;
    frames.connectToServer(l.link.FramePipe().ServerName());
    raw.connectToServer(l.link.TcpPipe().ServerName());
    ASSERT_TRUE(frames.waitForConnected(2000));
    ASSERT_TRUE(raw.waitForConnected(2000));
    l.link.Start();
    ASSERT_TRUE(m_peer.waitForLogin());
    m_peer.send(FramePeer::message(MsgLoginAnswer, loginAnswer("0")));
    ASSERT_TRUE(TestEnv::waitFor([&] { return l.link.IsSignedIn(); }));

    const QByteArray secret = QStringLiteral("Tajne#Hasło").toUtf8();
    const auto frameMirror = readMirror(frames, 2);
    ASSERT_EQ(frameMirror.size(), 2);
    const auto sentLogin = unmirror(frameMirror[0]);
    EXPECT_EQ(sentLogin.first, 0);
    EXPECT_EQ(quint8(sentLogin.second.at(0)), MsgLogin);
    EXPECT_TRUE(sentLogin.second.contains("<USER>jan</USER>"));
    EXPECT_TRUE(sentLogin.second.contains(QByteArray("<PASSWORD>") + Requests::MaskedPassword + "</PASSWORD>"));
    EXPECT_FALSE(sentLogin.second.contains(secret));
    const auto gotAnswer = unmirror(frameMirror[1]);
    EXPECT_EQ(gotAnswer.first, 1);
    EXPECT_EQ(quint8(gotAnswer.second.at(0)), MsgLoginAnswer);

    // The raw mirror shows frames as on the wire, LOGIN masked too.
    const auto rawMirror = readMirror(raw, 2);
    ASSERT_EQ(rawMirror.size(), 2);
    const auto rawLogin = unmirror(rawMirror[0]);
    EXPECT_EQ(rawLogin.first, 0);
    EXPECT_FALSE(rawLogin.second.contains(secret));
    ClientHdlc d;
    QByteArray unframed;
    for (char c : rawLogin.second)
        if (d.Decode(quint8(c)))
            unframed = d.GetFrame();
    EXPECT_EQ(unframed, sentLogin.second);
    // while the real frame on the wire did carry it
    EXPECT_TRUE(m_peer.packets(0).first().contains(secret));
}

TEST(DebugAppPipe, WritesOnlyWhileAReaderIsConnected)
{
    const QString name = QStringLiteral("OrvelDebugPipeTest%1").arg(QCoreApplication::applicationPid());
    DebugAppPipe pipe(name, true);
    ASSERT_TRUE(pipe.IsOpen());
    // Nobody there: dropped, not kept for later.
    pipe.WriteFramed("early");
    QLocalSocket reader;
    reader.connectToServer(pipe.ServerName());
    ASSERT_TRUE(reader.waitForConnected(2000));
    pipe.WriteFramed(QByteArray("\x01\x7E\x10", 3));
    ASSERT_TRUE(TestEnv::waitFor([&] { return reader.bytesAvailable() >= 9; }));
    EXPECT_EQ(reader.readAll(), QByteArray::fromHex("7E7D217D5E7D30717E"));

    // The viewer goes; the next write starts a fresh cycle and is lost; a new
    // viewer gets what is written after it connected.
    reader.disconnectFromServer();
    QTest::qWait(20);
    pipe.WriteFramed("lost");
    QLocalSocket again;
    again.connectToServer(pipe.ServerName());
    ASSERT_TRUE(again.waitForConnected(2000));
    pipe.Write("later", 5);
    ASSERT_TRUE(TestEnv::waitFor([&] { return again.bytesAvailable() >= 5; }));
    EXPECT_EQ(again.readAll(), QByteArray("later"));

    // One owner per name: a second pipe of the name stays closed while the
    // first lives; a socket file left by a dead process is taken over.
    DebugAppPipe second(name, true);
    EXPECT_FALSE(second.IsOpen());
    const QString staleName = name + QStringLiteral("Stale");
    QFile stale(QDir(QDir::tempPath()).filePath(staleName));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    DebugAppPipe takesOver(staleName, true);
    EXPECT_TRUE(takesOver.IsOpen());

    DebugAppPipe off(name + QStringLiteral("Off"), false);
    EXPECT_FALSE(off.IsOpen());
    off.WriteFramed("x"); // no socket, no effect
    EXPECT_FALSE(off.HasReader());
}

} // namespace

// ---- through a local forward ----

// The link connects only while the forward gives a port, and sends nothing
// (LOGIN included) unless the far end of its socket is the forward's own.
// A connection the SSH client has not taken yet is waited for, in real time
// rather than in the link's seconds (a busy machine slows the client down,
// not the link's clock): taken after many link seconds, it carries LOGIN;
// never taken, it is dropped once the wait is over.
TEST(LinkThroughLocalForward, ConnectsOnlyWhenUpAndSendsOnlyToTheForward)
{
    using Peer = ClientDataConnection::Peer;
    struct Case
    {
        const char *legend;
        Peer peer;
        int knownAfterMs; // the peer answered NotYetKnown until then
        int acceptWaitMs; // Timing::forwardAcceptMs
        bool loginSent;
    };
    const Case cases[] = {
        {"the forward's own peer", Peer::Ours, 0, 10000, true},
        {"another process's peer", Peer::Foreign, 0, 10000, false},
        {"a peer taken after 20 link seconds", Peer::Ours, 400, 10000, true},
        {"a peer nobody takes", Peer::NotYetKnown, 0, 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        Link l(1); // the configured port is never used
        ClientDataConnection::Timing timing = fastLinkTiming();
        timing.forwardAcceptMs = c.acceptWaitMs;
        l.link.SetTiming(timing);
        int port = 0;
        int peerChecks = 0;
        QElapsedTimer sinceFirstCheck;
        l.link.SetLocalForward({[&] { return port; },
                                [&](quint16 own, quint16 forward) {
                                    EXPECT_EQ(forward, listener.serverPort());
                                    EXPECT_NE(own, 0);
                                    if (peerChecks++ == 0)
                                        sinceFirstCheck.start();
                                    return sinceFirstCheck.elapsed() >= c.knownAfterMs ? c.peer : Peer::NotYetKnown;
                                }});
        l.link.Start();
        // Down: no attempt at all.
        QTest::qWait(300);
        EXPECT_FALSE(listener.hasPendingConnections());
        EXPECT_EQ(l.link.GetState(), stStarted);
        // Up: a connection to the forward's port.
        port = listener.serverPort();
        ASSERT_TRUE(TestEnv::waitFor([&] { return listener.hasPendingConnections(); }, 3000));
        std::unique_ptr<QTcpSocket> far(listener.nextPendingConnection());
        const bool got = TestEnv::waitFor([&] { return far->bytesAvailable() > 0; }, c.knownAfterMs + 500);
        EXPECT_EQ(got, c.loginSent);
        EXPECT_GT(peerChecks, 0);
        if (c.loginSent) {
            // On the first connection: the one the client took.
            EXPECT_EQ(far->state(), QAbstractSocket::ConnectedState);
            EXPECT_FALSE(listener.hasPendingConnections());
        }
        if (!c.loginSent) {
            // Dropped without a word, and tried again later.
            EXPECT_TRUE(
                TestEnv::waitFor([&] { return far->state() == QAbstractSocket::UnconnectedState; }, 3000));
            EXPECT_EQ(far->bytesAvailable(), 0);
            EXPECT_EQ(l.beeps, 0);
        }
    }
}
