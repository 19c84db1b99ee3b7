// The SSH tunnel thread against a stand-in SSH client (a script named plink
// on the PATH that records its arguments and the password file it was
// given, then either exits at once or stays until it is ended).
#include "common/SshTunnelThread.h"
#include "tests/support/StandInSsh.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace {

// The stand-in client on the PATH for the lifetime of the fixture.
class SshTunnel : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_ssh.ok()); }

    QStringList logLines() const { return m_ssh.logLines(); }
    QStringList passwordFiles() const { return m_ssh.passwordFiles(); }
    void stayRunning() const { ASSERT_TRUE(m_ssh.stayRunning()); }
    static bool alive(int64_t pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    TestEnv::StandInSsh m_ssh;
};

const QString kHost = QStringLiteral("-L 9100:10.1.2.3:9100 ssh.example.com");

} // namespace

TEST(SshTunnelCommand, CommandLines)
{
    struct Case
    {
        const char *legend;
        int kind;
        const char *passwordFile;
        QStringList expected;
    };
    const QStringList host{"-L", "9100:10.1.2.3:9100", "ssh.example.com"};
    const Case cases[] = {
        {"plink with a password file", SshTunnelThread::Plink, "/tmp/pw",
         QStringList{"plink"} + host + QStringList{"-l", "orvel", "-pwfile", "/tmp/pw"}},
        {"plink without a password", SshTunnelThread::Plink, "", QStringList{"plink"} + host + QStringList{"-l", "orvel"}},
        {"ssh: no password at all, no command", SshTunnelThread::OpenSsh, "/tmp/pw",
         QStringList{"ssh"} + host + QStringList{"-l", "orvel", "-N"}},
        {"unknown kind starts nothing", 3, "/tmp/pw", QStringList{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SshTunnelThread::CommandLine(c.kind, kHost, QStringLiteral("orvel"), QString::fromLatin1(c.passwordFile)),
                  c.expected)
            << c.legend;
}

TEST(SshTunnelCommand, HostArgument)
{
    struct Case
    {
        const char *legend;
        int port;
        const char *forward;
        const char *address;
        const char *expected;
    };
    const Case cases[] = {
        {"plain", 9100, "10.1.2.3", "ssh.example.com", "-L 9100:10.1.2.3:9100 ssh.example.com"},
        {"address read as an option", 9100, "10.1.2.3", "-oProxyCommand=touch${IFS}/tmp/x", ""},
        {"address with a blank", 9100, "10.1.2.3", "host -v", ""},
        {"empty address", 9100, "10.1.2.3", "", ""},
        {"forward host read as an option", 9100, "-x", "ssh.example.com", ""},
        {"port out of range", 70000, "10.1.2.3", "ssh.example.com", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SshTunnelThread::HostArgument(c.port, QString::fromLatin1(c.forward), QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.expected))
            << c.legend;
}

TEST_F(SshTunnel, RestartsAClientThatEndsAndKeepsThePasswordOffTheCommandLine)
{
    auto tunnel = std::make_unique<SshTunnelThread>(SshTunnelThread::Plink, kHost, QStringLiteral("orvel"),
                                                    QStringLiteral("tajne hasło"));
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->ClientStarts() >= 2; }, 5000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return logLines().size() >= 4; }, 2000));
    const QStringList lines = logLines();
    const QString args = lines[0].section(QLatin1Char(' '), 1);
    EXPECT_TRUE(args.startsWith(
        QStringLiteral("[-L] [9100:10.1.2.3:9100] [ssh.example.com] [-l] [orvel] [-pwfile] [")))
        << args.toStdString();
    EXPECT_FALSE(args.contains(QStringLiteral("hasło")));
    EXPECT_FALSE(args.contains(QStringLiteral("-pw ")));
    // The file holds the password and is readable by its owner only.
    EXPECT_EQ(lines[1], QStringLiteral("pwfile 600 tajne hasło"));
    const QString file = args.section(QStringLiteral("[-pwfile] ["), 1).chopped(1);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(lines[2].section(QLatin1Char(' '), 1), args); // the same command again

    EXPECT_EQ(passwordFiles().size(), 1);
    tunnel.reset();
    EXPECT_FALSE(QFileInfo::exists(file)) << "removed when the tunnel stops";
    EXPECT_TRUE(passwordFiles().isEmpty());
}

TEST_F(SshTunnel, DestructionEndsTheRunningClient)
{
    stayRunning();
    auto tunnel = std::make_unique<SshTunnelThread>(SshTunnelThread::Plink, kHost, QStringLiteral("orvel"),
                                                    QStringLiteral("pw"));
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->ClientProcessId() > 0; }, 5000));
    const int64_t pid = tunnel->ClientProcessId();
    ASSERT_TRUE(TestEnv::waitFor([&] { return logLines().size() >= 2; }, 2000)); // the script has run
    QThread::msleep(300);
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(tunnel->ClientStarts(), 1); // a running client is not started again

    QElapsedTimer t;
    t.start();
    tunnel.reset();
    EXPECT_LT(t.elapsed(), 300);
    EXPECT_FALSE(alive(pid)); // ended and reaped
}

TEST_F(SshTunnel, StopLetsTheClientRunButStartsNoOther)
{
    stayRunning();
    SshTunnelThread tunnel(SshTunnelThread::Plink, kHost, QStringLiteral("orvel"), QStringLiteral("pw"));
    tunnel.Start();
    tunnel.Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel.ClientProcessId() > 0; }, 5000));
    const int64_t pid = tunnel.ClientProcessId();
    tunnel.Stop();
    QThread::msleep(300);
    EXPECT_TRUE(alive(pid));
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel.ClientProcessId() == 0; }, 3000));
    QThread::msleep(1500);
    EXPECT_EQ(tunnel.ClientStarts(), 1);
    EXPECT_TRUE(passwordFiles().isEmpty()) << "removed once the tunnel is idle";
}

TEST_F(SshTunnel, NeverResumedReturnsAtOnce)
{
    QElapsedTimer t;
    t.start();
    {
        SshTunnelThread tunnel(SshTunnelThread::Plink, kHost, QStringLiteral("orvel"), QStringLiteral("pw"));
        tunnel.Start();
        EXPECT_TRUE(tunnel.IsFinished());
    }
    EXPECT_LT(t.elapsed(), 50);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SshTunnel, MissingClientProgramEndsTheWorkerWithItsError)
{
    qputenv("PATH", "/nonexistent");
    SshTunnelThread tunnel(SshTunnelThread::Plink, kHost, QStringLiteral("orvel"), QStringLiteral("pw"));
    tunnel.Start();
    tunnel.Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel.IsFinished(); }, 3000));
    EXPECT_TRUE(tunnel.LastError().startsWith(
        QStringLiteral("Exception in: SshTunnelThread::CreateChildProcess file: SshTunnelThread:")))
        << tunnel.LastError().toStdString();
    EXPECT_EQ(tunnel.ClientStarts(), 0);
    EXPECT_TRUE(passwordFiles().isEmpty()) << "no password file is left behind";
}

TEST_F(SshTunnel, OpenSshClientGetsNoPasswordFile)
{
    SshTunnelThread tunnel(SshTunnelThread::OpenSsh, kHost, QStringLiteral("orvel"), QStringLiteral("pw"));
    tunnel.Start();
    tunnel.Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !logLines().isEmpty(); }, 5000));
    EXPECT_EQ(logLines().first().section(QLatin1Char(' '), 1),
              QStringLiteral("[-L] [9100:10.1.2.3:9100] [ssh.example.com] [-l] [orvel] [-N]"));
}
