// The main window with the SSH tunnel switched on, against the fake server
// and a stand-in SSH client: while the tunnel is not up nothing at all goes
// to a local port (neither to the server's own port on 127.0.0.1 nor to
// another process listening on the forward's port), what the client says is
// shown, and a refused login ends the tunnel before the program ends.
#include "common/SshTunnelThread.h"
#include "common/WinRegistry.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/StandInSsh.h"

#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>
#include <string>

namespace {

using Mode = TestEnv::StandInSsh::Mode;

class SshTunnelWindow : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        ASSERT_TRUE(m_ssh.ok());
    }

    bool StartWithTunnel(QStringList options = {})
    {
        if (!StartServerAndSettings(std::move(options)))
            return false;
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshClient"), QStringLiteral("PuTTY"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshPassword"), QStringLiteral("ssh-hasło"));
        return true;
    }

    void Show(TCSGroupForm &form)
    {
        m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
        form.show();
        ASSERT_TRUE(CSConnection::Instance());
        FastLink(*CSConnection::Instance());
    }

    TestEnv::StandInSsh m_ssh;
};

} // namespace

TEST_F(SshTunnelWindow, NothingReachesALocalListenerWhileTheTunnelIsDown)
{
    struct Case
    {
        const char *legend;
        Mode mode;
        const char *shown; // a line of the box shown; nullptr: no box
    };
    const Case cases[] = {
        {"client running, forward not up (logging in, asking, port taken)", Mode::Stay, nullptr},
        {"refused by the SSH host", Mode::Refuse, "FATAL ERROR: Network error: Connection refused"},
        {"unknown host key", Mode::HostKey, "The host key is not cached for this server:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(m_ssh.setMode(c.mode));
        QFile(m_ssh.logPath()).remove();
        m_prompt.clear();
        // The server's own port on 127.0.0.1 is the port the link took
        // before, tunnel or not.
        ASSERT_TRUE(StartWithTunnel());
        TCSGroupForm form;
        ASSERT_NO_FATAL_FAILURE(Show(form));
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_ssh.forwardPort() != 0; }, TestEnv::StartUpMs));
        // Another process on the forward's port.
        QTcpServer squatter;
        if (c.mode == Mode::Stay) {
            ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, m_ssh.forwardPort()));
        }
        if (c.shown) {
            ASSERT_TRUE(TestEnv::waitFor([&] { return m_prompt.count() > 0; }, TestEnv::StartUpMs));
            EXPECT_TRUE(m_prompt.last().text.split(QLatin1Char('\n')).contains(QString::fromLatin1(c.shown)))
                << m_prompt.last().text.toStdString();
            EXPECT_TRUE(m_prompt.last().text.startsWith(
                QStringLiteral("Tunel SSH do serwera nie działa; połączenie z serwerem czeka na niego.")));
        }
        QTest::qWait(1500);
        EXPECT_TRUE(m_server.requests(QStringLiteral("LOGIN")).isEmpty());
        EXPECT_FALSE(squatter.hasPendingConnections());
        EXPECT_FALSE(Connection().IsSignedIn());
        if (!c.shown)
            EXPECT_EQ(m_prompt.count(), 0);
        else
            EXPECT_EQ(m_prompt.count(), 1) << "the same words are shown once";
        m_server.stop();
    }
}

TEST_F(SshTunnelWindow, AnAddressTheClientWouldReadAsAnOptionConnectsNowhere)
{
    ASSERT_TRUE(StartWithTunnel());
    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("-oProxyCommand=x"));
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    QTest::qWait(500);
    EXPECT_FALSE(form.SshTunnel);
    EXPECT_TRUE(m_ssh.logLines().isEmpty());
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_TRUE(m_prompt.last().text.endsWith(
        QStringLiteral("Adres serwera nie nadaje się dla klienta SSH: -oProxyCommand=x")));
    EXPECT_TRUE(m_server.requests(QStringLiteral("LOGIN")).isEmpty());
}

// Behind the tunnel the server ends the link, by an orderly close or by a
// reset. The SSH client passes either on as an orderly close of its local
// connection, so the link sees no error: no beep, no box, and it connects
// again through the tunnel, its far end checked as the tunnel's, and signs
// in again. A client that keeps each connection waiting (a busy machine)
// is waited for: each connection through it is taken and signs in, none is
// dropped for a foreign one.
TEST_F(SshTunnelWindow, TheServerEndingTheLinkBehindTheTunnelBringsItBackThroughTheTunnel)
{
    const struct
    {
        Mode mode;
        const char *option;
    } cases[] = {
        {Mode::Forward, "--drop-after"},
        {Mode::Forward, "--reset-after"},
        {Mode::SlowForward, "--drop-after"},
    };
    for (const auto &c : cases) {
        const char *option = c.option;
        SCOPED_TRACE(std::string(option) + (c.mode == Mode::SlowForward ? ", slow tunnel" : ""));
        ASSERT_TRUE(m_ssh.setMode(c.mode));
        m_prompt.clear();
        // The server ends the link 3 s after each login: by then the
        // requests of a sign-in are answered, also on a busy machine (a
        // request the close cuts off rightly shows its box).
        ASSERT_TRUE(StartWithTunnel({QString::fromLatin1(option), QStringLiteral("3")}));
        TCSGroupForm form;
        ASSERT_NO_FATAL_FAILURE(Show(form));
        // Counted in a counter of its own: the connection outlives the test.
        const auto beeps = std::make_shared<int>(0);
        Connection().SetBeepHook([beeps](int, int) { ++*beeps; });
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_server.requests(QStringLiteral("LOGIN")).size() >= 2; },
                                     TestEnv::StartUpMs));
        EXPECT_TRUE(TestEnv::waitFor([&] { return Connection().IsSignedIn(); }));
        const QList<QJsonObject> logins = m_server.requests(QStringLiteral("LOGIN"));
        EXPECT_EQ(logins.value(0).value(QStringLiteral("conn")).toInt(), 1);
        EXPECT_EQ(logins.value(1).value(QStringLiteral("conn")).toInt(), 2);
        EXPECT_EQ(*beeps, 0);
        EXPECT_EQ(m_prompt.count(), 0) << m_prompt.requests().value(0).text.toStdString();
        Connection().Stop();
        m_server.stop();
    }
}

// A refused login switches the link off for good, so this is the last test
// of the file that signs in.
TEST_F(SshTunnelWindow, ARefusedLoginEndsTheTunnelBeforeTheProgram)
{
    ASSERT_TRUE(m_ssh.setMode(Mode::Forward));
    ASSERT_TRUE(StartWithTunnel({QStringLiteral("--login-status"), QStringLiteral("2")}));
    int64_t pid = 0;
    bool tunnelAtExit = true;
    bool clientAtExit = true;
    TCSGroupForm form;
    TCSGroupForm::ExitProcess = [&](int code) {
        m_exitCodes << code;
        tunnelAtExit = bool(form.SshTunnel);
        // The stand-in logs its process id, which the forwarder keeps.
        pid = m_ssh.logLines().value(0).section(QLatin1Char(' '), 0, 0).toLongLong();
        clientAtExit = pid > 0 && ::kill(pid_t(pid), 0) == 0;
    };
    ASSERT_NO_FATAL_FAILURE(Show(form));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !m_exitCodes.isEmpty(); }, 30000));
    EXPECT_EQ(m_exitCodes, QList<int>{1});
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(tunnelAtExit);
    EXPECT_FALSE(clientAtExit);
    EXPECT_EQ(m_server.requests(QStringLiteral("LOGIN")).size(), 1);
    EXPECT_TRUE(m_ssh.passwordFiles().isEmpty());
}
