// The SSH tunnel thread against a stand-in SSH client (a script named plink
// or ssh on the PATH that records its arguments and the password file it was
// given, then exits, stays, forwards for real, or fails with the client's
// own message, as told).
#include "common/SshTunnelThread.h"
#include "platform/LoopbackSockets.h"
#include "tests/support/StandInSsh.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {

using Mode = TestEnv::StandInSsh::Mode;

// A process that runs (a zombie no longer does).
bool running(int64_t pid)
{
    // The state letter follows the command name, which sits in parentheses and may itself hold
    // ')', so the last ')' is searched and the letter is taken two characters after it, past the
    // blank: for "42 (a) b) S 1" the last ')' is followed by " S", so the process counts as
    // running. A 'Z' there, or no stat file for the pid, counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

// A port counts as free when LoopbackSockets::FreePort hands back that same port.
bool portFree(quint16 port)
{
    return LoopbackSockets::FreePort(port) == port;
}

// The stand-in client on the PATH for the lifetime of the fixture, and what
// the tunnel reports.
class SshTunnel : public ::testing::Test
{
protected:
    // Without the StandInSsh script on the PATH no test of the fixture can start a client, so each
    // one stops here.
    void SetUp() override { ASSERT_TRUE(m_ssh.ok()); }

    // Builds, without starting it, a tunnel for the user "orvel"; the caller still calls Start and
    // Resume. The report hook appends under m_lock, and reports() copies under the same lock, so
    // the test can read the reports while the tunnel adds to them.
    std::unique_ptr<SshTunnelThread> make(int kind = SshTunnelThread::Plink,
                                          const SshTunnelThread::Forward &forward = kForward,
                                          const QString &password = QStringLiteral("pw"))
    {
        auto tunnel = std::make_unique<SshTunnelThread>(kind, forward, QStringLiteral("orvel"), password);
        tunnel->SetReportHook([this](const QString &text) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_reports << text;
        });
        return tunnel;
    }
    QStringList reports()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reports;
    }

    QStringList logLines() const { return m_ssh.logLines(); }
    QStringList passwordFiles() const { return m_ssh.passwordFiles(); }
    void stayRunning() const { ASSERT_TRUE(m_ssh.stayRunning()); }
    // Signal 0 only asks whether the pid exists, so a zombie still counts as alive here, unlike
    // running(); the pid > 0 test keeps kill away from 0 and -1, which name a process group or
    // every process.
    static bool alive(int64_t pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // The SSH host to log in to, the host the forward reaches from there, and its port, in that
    // order.
    static inline const SshTunnelThread::Forward kForward{QStringLiteral("ssh.example.com"),
                                                          QStringLiteral("10.1.2.3"), 9100};
    TestEnv::StandInSsh m_ssh;
    std::mutex m_lock;
    QStringList m_reports;
};

} // namespace

// The plink cases pass -pwfile only when a password file is named and always add -batch; the
// OpenSsh case gets no password file and runs no remote command; kind 3 gives an empty list.
TEST(SshTunnelCommand, CommandLines)
{
    struct Case
    {
        const char *legend;
        int kind;
        const char *passwordFile;
        QStringList expected;
    };
    // CommandLine splits the host argument at its blanks, so the expected lists carry its three
    // words as hostArgs.
    const QString host = QStringLiteral("-L 127.0.0.1:9100:10.1.2.3:9100 ssh.example.com");
    const QStringList hostArgs{"-L", "127.0.0.1:9100:10.1.2.3:9100", "ssh.example.com"};
    const Case cases[] = {
        {"plink with a password file, never asking", SshTunnelThread::Plink, "/dev/fd/3",
         QStringList{"plink"} + hostArgs + QStringList{"-l", "orvel", "-pwfile", "/dev/fd/3", "-batch"}},
        {"plink without a password", SshTunnelThread::Plink, "",
         QStringList{"plink"} + hostArgs + QStringList{"-l", "orvel", "-batch"}},
        {"ssh: no password at all, no command, no question, no forward no tunnel", SshTunnelThread::OpenSsh,
         "/dev/fd/3",
         QStringList{"ssh"} + hostArgs
             + QStringList{"-l", "orvel", "-N", "-o", "ExitOnForwardFailure=yes", "-o", "BatchMode=yes", "-o",
                           "StrictHostKeyChecking=yes"}},
        {"unknown kind starts nothing", 3, "/dev/fd/3", QStringList{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SshTunnelThread::CommandLine(c.kind, host, QStringLiteral("orvel"), QString::fromLatin1(c.passwordFile)),
                  c.expected)
            << c.legend;
}

// A forward that could be read as an option, that has a blank or an empty address, or whose port
// lies outside the TCP range gives an empty host argument; the local port is bound on loopback
// only.
TEST(SshTunnelCommand, HostArgument)
{
    struct Case
    {
        const char *legend;
        int localPort;
        int port;
        const char *forward;
        const char *address;
        const char *expected;
    };
    const Case cases[] = {
        {"plain, bound on loopback", 9100, 9100, "10.1.2.3", "ssh.example.com",
         "-L 127.0.0.1:9100:10.1.2.3:9100 ssh.example.com"},
        {"another local port", 40123, 9100, "10.1.2.3", "ssh.example.com",
         "-L 127.0.0.1:40123:10.1.2.3:9100 ssh.example.com"},
        {"address read as an option", 9100, 9100, "10.1.2.3", "-oProxyCommand=touch${IFS}/tmp/x", ""},
        {"address with a blank", 9100, 9100, "10.1.2.3", "host -v", ""},
        {"empty address", 9100, 9100, "10.1.2.3", "", ""},
        {"forward host read as an option", 9100, 9100, "-x", "ssh.example.com", ""},
        {"port out of range", 9100, 70000, "10.1.2.3", "ssh.example.com", ""},
        {"local port out of range", 0, 9100, "10.1.2.3", "ssh.example.com", ""},
    };
    for (const Case &c : cases) {
        const SshTunnelThread::Forward forward{QString::fromLatin1(c.address), QString::fromLatin1(c.forward), c.port};
        EXPECT_EQ(SshTunnelThread::HostArgument(c.localPort, forward), QString::fromLatin1(c.expected)) << c.legend;
        // IsValid judges the forward alone, so it agrees with HostArgument except where only the
        // local port is bad: in the last case the local port 0 empties the argument, yet the
        // forward itself is valid.
        EXPECT_EQ(SshTunnelThread::IsValid(forward), c.expected[0] != 0 || c.localPort == 0) << c.legend;
    }
}

// In the fixture's default mode the client ends at once, so the tunnel restarts it; every poll
// also checks that no password file exists on disk at that moment.
TEST_F(SshTunnel, RestartsAClientThatEndsAndKeepsThePasswordOffTheCommandLineAndTheDisk)
{
    auto tunnel = make(SshTunnelThread::Plink, kForward, QStringLiteral("tajne hasło"));
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor(
        [&] {
            EXPECT_TRUE(passwordFiles().isEmpty()) << "no password file on disk, ever";
            return tunnel->ClientStarts() >= 2;
        },
        TestEnv::StartUpMs));
    // Each start writes two log lines, its arguments and its password file, so four lines mean
    // that both starts have been recorded.
    ASSERT_TRUE(TestEnv::waitFor([&] { return logLines().size() >= 4; }, TestEnv::StartUpMs));
    const QStringList lines = logLines();
    // The first field of an argument line is the client's pid; section drops it and leaves the
    // bracketed arguments.
    const QString args = lines[0].section(QLatin1Char(' '), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[-L\] \[127\.0\.0\.1:\d+:10\.1\.2\.3:9100\] \[ssh\.example\.com\] )"
                                                  R"(\[-l\] \[orvel\] \[-pwfile\] \[/dev/fd/3\] \[-batch\]$)"))
                    .match(args)
                    .hasMatch())
        << args.toStdString();
    EXPECT_FALSE(args.contains(QStringLiteral("hasło")));
    // The file holds the password and is readable by its owner only.
    EXPECT_EQ(lines[1], QStringLiteral("pwfile 600 tajne hasło"));
    // The second start got a password file of its own with the same mode and contents.
    EXPECT_EQ(lines[3], QStringLiteral("pwfile 600 tajne hasło"));
    // A client that ends at once, saying nothing, is reported once.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !reports().isEmpty(); }, TestEnv::StartUpMs));
    // Two clients ended the same way, but only one report arrives.
    EXPECT_EQ(reports(), QStringList{QStringLiteral("Klient SSH zakończył pracę (kod 0).")});
    // The client never forwarded, so no port is up.
    EXPECT_EQ(tunnel->UpPort(), 0);
    tunnel.reset();
    EXPECT_TRUE(passwordFiles().isEmpty());
}

TEST_F(SshTunnel, DestructionEndsTheRunningClient)
{
    // stayRunning asserts on failure, and ASSERT_NO_FATAL_FAILURE stops this test too when it
    // fails.
    ASSERT_NO_FATAL_FAILURE(stayRunning());
    auto tunnel = make();
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->ClientProcessId() > 0; }, TestEnv::StartUpMs));
    const int64_t pid = tunnel->ClientProcessId();
    // Waiting for both log lines makes sure that the script has run before its life is checked.
    ASSERT_TRUE(TestEnv::waitFor([&] { return logLines().size() >= 2; }, TestEnv::StartUpMs)); // the script has run
    // The pause leaves the tunnel time to start a second client if it took the first one for
    // ended.
    QThread::msleep(300);
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(tunnel->ClientStarts(), 1); // a running client is not started again

    QElapsedTimer t;
    t.start();
    tunnel.reset();
    // Destruction ends the client rather than waiting for it to end by itself.
    EXPECT_LT(t.elapsed(), 300);
    // alive() still counts a zombie, so false here also means the client was reaped.
    EXPECT_FALSE(alive(pid)); // ended and reaped
}

TEST_F(SshTunnel, StopLetsTheClientRunButStartsNoOther)
{
    ASSERT_NO_FATAL_FAILURE(stayRunning());
    auto tunnel = make();
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->ClientProcessId() > 0; }, TestEnv::StartUpMs));
    const int64_t pid = tunnel->ClientProcessId();
    // After Stop the running client is left alone, and the test ends it with SIGTERM.
    tunnel->Stop();
    QThread::msleep(300);
    EXPECT_TRUE(alive(pid));
    ::kill(pid_t(pid), SIGTERM);
    // The tunnel notices the end within 3 s; the 1.5 s that follow would give it time for a
    // restart, which must not come.
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->ClientProcessId() == 0; }, 3000));
    QThread::msleep(1500);
    EXPECT_EQ(tunnel->ClientStarts(), 1);
}

TEST_F(SshTunnel, NeverResumedReturnsAtOnce)
{
    QElapsedTimer t;
    t.start();
    {
        // The block holds the tunnel, so its destruction falls inside the 50 ms; never resumed, it
        // is expected finished straight after Start, and no client wrote to the log.
        auto tunnel = make();
        tunnel->Start();
        EXPECT_TRUE(tunnel->IsFinished());
    }
    EXPECT_LT(t.elapsed(), 50);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SshTunnel, MissingClientProgramEndsTheWorkerWithItsError)
{
    // No directory of PATH holds plink, so creating the child fails: the worker finishes with an
    // error naming SshTunnelThread::CreateChildProcess, no start is counted, and one report names
    // the program and the PATH.
    qputenv("PATH", "/nonexistent");
    auto tunnel = make();
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->IsFinished(); }, 3000));
    EXPECT_TRUE(tunnel->LastError().startsWith(
        QStringLiteral("Exception in: SshTunnelThread::CreateChildProcess file: SshTunnelThread:")))
        << tunnel->LastError().toStdString();
    EXPECT_EQ(tunnel->ClientStarts(), 0);
    EXPECT_EQ(tunnel->UpPort(), 0);
    EXPECT_EQ(reports(), QStringList{QStringLiteral(
                             "Nie można uruchomić klienta SSH \"plink\": nie ma go w ścieżce programów (PATH).")});
}

// The stand-in's log is read while the stand-in writes it: each line goes
// to the log in one write (seen by strace), and the log gives only whole
// lines, so a test that waits for a line gets all of it.
TEST(StandInSshLog, EachLineIsOneWriteAndOnlyWholeLinesAreRead)
{
    // The plink script runs directly under strace, without a tunnel: -f follows its children, -y
    // names the file of each descriptor, -s 4096 keeps whole strings, and only write calls are
    // traced. The test is skipped where strace is missing or cannot trace.
    TestEnv::StandInSsh ssh;
    ASSERT_TRUE(ssh.ok());
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "no strace";
    QTemporaryDir dir;
    const QString pwfile = dir.filePath(QStringLiteral("pw"));
    {
        QFile f(pwfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tajne hasło\n");
    }
    // Every write to the log, its file named (-y).
    const QString trace = dir.filePath(QStringLiteral("trace"));
    QProcess client;
    client.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-s"), QStringLiteral("4096"),
                          QStringLiteral("-e"), QStringLiteral("trace=write"), QStringLiteral("-o"), trace,
                          QStringLiteral("plink"), QStringLiteral("-L"), QStringLiteral("127.0.0.1:1:10.1.2.3:9100"),
                          QStringLiteral("-pwfile"), pwfile, QStringLiteral("ssh.example.com")});
    ASSERT_TRUE(client.waitForFinished(TestEnv::StartUpMs));
    if (client.exitCode() != 0)
        GTEST_SKIP() << "strace cannot trace here: " << client.readAllStandardError().toStdString();
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    QStringList writes;
    // "calls.log>," is 11 characters; adding 12 also skips the blank after it, leaving the quoted
    // string, its length and the result.
    for (const QByteArray &line : traced.readAll().split('\n'))
        if (line.contains("calls.log>,"))
            writes << QString::fromLocal8Bit(line.mid(line.indexOf("calls.log>,") + 12));
    // Exactly two writes are expected, the argument line and the password file line, each ending
    // in its own newline.
    ASSERT_EQ(writes.size(), 2) << writes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^"\d+ \[-L\] .* \[ssh\.example\.com\]\\n", \d+\) = \d+$)"))
                    .match(writes[0])
                    .hasMatch())
        << writes[0].toStdString();
    // The password file line starts with its mode, and its newline goes out in the same write.
    EXPECT_TRUE(writes[1].startsWith(QStringLiteral("\"pwfile 6"))) << writes[1].toStdString();
    EXPECT_TRUE(writes[1].contains(QStringLiteral("\\n\", "))) << writes[1].toStdString();
    ASSERT_EQ(ssh.logLines().size(), 2);

    // A line under way is not read until it is whole.
    QFile log(ssh.logPath());
    // Appending a line by hand, in two flushed parts, shows that logLines leaves out a line
    // without its newline until the rest arrives.
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("4242 [-L] [127.0.0.1:1");
    log.flush();
    EXPECT_EQ(ssh.logLines().size(), 2);
    log.write(":10.1.2.3:9100]\n");
    log.flush();
    ASSERT_EQ(ssh.logLines().size(), 3);
    EXPECT_EQ(ssh.logLines().last(), QStringLiteral("4242 [-L] [127.0.0.1:1:10.1.2.3:9100]"));
}

// The log's argument line for an OpenSsh client has no -pwfile and ends with the batch and host
// key options.
TEST_F(SshTunnel, OpenSshClientGetsNoPasswordFile)
{
    auto tunnel = make(SshTunnelThread::OpenSsh);
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !logLines().isEmpty(); }, TestEnv::StartUpMs));
    EXPECT_FALSE(logLines().first().contains(QStringLiteral("pwfile")));
    EXPECT_TRUE(logLines().first().endsWith(QStringLiteral(
        "[-l] [orvel] [-N] [-o] [ExitOnForwardFailure=yes] [-o] [BatchMode=yes] [-o] [StrictHostKeyChecking=yes]")));
}

// The forward counts as up only when the running client itself listens on
// its port; whatever else happens, it stays down, and the client's own
// words are reported.
TEST_F(SshTunnel, UpOnlyWhenTheClientHoldsTheForward)
{
    // Each case sets how the script behaves, and whether another listener takes the local port the
    // client was told to use.
    struct Case
    {
        const char *legend;
        int kind;
        Mode mode;
        bool squatter; // another process listens on the forward's port
        bool up;
        const char *reported; // a line of the report; nullptr: none
    };
    const Case cases[] = {
        {"forwarding", SshTunnelThread::Plink, Mode::Forward, false, true, nullptr},
        {"running, not forwarding (logging in, asking)", SshTunnelThread::Plink, Mode::Stay, false, false, nullptr},
        {"another process holds the forward's port", SshTunnelThread::Plink, Mode::Stay, true, false, nullptr},
        {"refused", SshTunnelThread::Plink, Mode::Refuse, false, false,
         "FATAL ERROR: Network error: Connection refused"},
        {"plink: unknown host key", SshTunnelThread::Plink, Mode::HostKey, false, false,
         "The host key is not cached for this server:"},
        {"ssh: unknown host key", SshTunnelThread::OpenSsh, Mode::HostKey, false, false,
         "Host key verification failed."},
    };
    // The server as the SSH host sees it: here, on loopback too.
    QTcpServer server;
    // The server listens on any free loopback port, and the forward leads to it, so a connection
    // through the client reaches this test.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const SshTunnelThread::Forward forward{QStringLiteral("ssh.example.com"), QStringLiteral("127.0.0.1"),
                                           server.serverPort()};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(m_ssh.setMode(c.mode));
        m_reports.clear();
        // Removing the log starts each case without the lines of the one before it.
        QFile(m_ssh.logPath()).remove();
        auto tunnel = make(c.kind, forward);
        tunnel->Start();
        tunnel->Resume();
        // forwardPort gives the local port passed to this case's client, once the client has
        // written it.
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_ssh.forwardPort() != 0; }, TestEnv::StartUpMs));
        const quint16 port = m_ssh.forwardPort();
        // The server's own port is taken (by the server): another one.
        EXPECT_NE(port, server.serverPort());
        QTcpServer squatter;
        if (c.squatter) {
            ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
        }
        if (c.up) {
            ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->UpPort() != 0; }, TestEnv::StartUpMs));
            EXPECT_EQ(tunnel->UpPort(), port);
            // A connection through it reaches the server, and its far end
            // is the client's.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(socket.waitForConnected(2000));
            ASSERT_TRUE(TestEnv::waitFor([&] { return server.hasPendingConnections(); }, 3000));
            delete server.nextPendingConnection();
            // The connection's far end on the forward's port belongs to the client, so it is Ours;
            // the same local port checked against the server's port, which this test process
            // holds, is Foreign.
            EXPECT_EQ(tunnel->CheckPeer(socket.localPort(), port), SshTunnelThread::Peer::Ours);
            EXPECT_EQ(tunnel->CheckPeer(socket.localPort(), server.serverPort()), SshTunnelThread::Peer::Foreign);
            EXPECT_TRUE(reports().isEmpty());
        } else {
            QElapsedTimer t;
            t.start();
            // UpPort is sampled every 20 ms for 1.5 s, and a single non-zero sample fails the case
            // at once.
            while (t.elapsed() < 1500) {
                ASSERT_EQ(tunnel->UpPort(), 0);
                QCoreApplication::processEvents();
                QThread::msleep(20);
            }
            if (c.squatter) {
                // Connected to the other process: not the tunnel's.
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                ASSERT_TRUE(socket.waitForConnected(2000));
                ASSERT_TRUE(TestEnv::waitFor([&] { return squatter.hasPendingConnections(); }, 2000));
                // The port answers, but the listener is not the client, so the peer is Foreign.
                EXPECT_EQ(tunnel->CheckPeer(socket.localPort(), port), SshTunnelThread::Peer::Foreign);
            }
            if (c.reported) {
                ASSERT_TRUE(TestEnv::waitFor([&] { return !reports().isEmpty(); }, TestEnv::StartUpMs));
                // The report may span several lines; one of them must be the client's own line for
                // the case.
                EXPECT_TRUE(reports().first().split(QLatin1Char('\n')).contains(QString::fromLatin1(c.reported)))
                    << reports().first().toStdString();
                EXPECT_EQ(reports().size(), 1) << "the same words are not reported again";
            } else {
                EXPECT_TRUE(reports().isEmpty());
            }
        }
        tunnel.reset();
        // After destruction the client no longer holds the port; with a squatter the port stays
        // taken by the squatter.
        EXPECT_TRUE(portFree(port) || c.squatter) << "the forward ends with the tunnel";
    }
}

TEST_F(SshTunnel, ThePreferredLocalPortIsTheServersWhenFree)
{
    ASSERT_TRUE(m_ssh.setMode(Mode::Forward));
    // The forward's port is free on loopback, so the tunnel binds the same port locally.
    const quint16 port = TestEnv::freeLoopbackPort();
    auto tunnel = make(SshTunnelThread::Plink,
                       SshTunnelThread::Forward{QStringLiteral("ssh.example.com"), QStringLiteral("10.1.2.3"), port});
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->UpPort() != 0; }, TestEnv::StartUpMs));
    EXPECT_EQ(tunnel->UpPort(), port);
}

// ---------------------------------------------------------------- ways out

// Run as a program of its own by the test below: starts a forwarding tunnel,
// prints "client <pid> <port>" once it is up, then leaves as told.
TEST(SshTunnelExitChild, Run)
{
    // Without the variable, as in an ordinary run of the suite, this test does nothing.
    const QByteArray way = qgetenv("ORVEL_TEST_TUNNEL_EXIT");
    if (way.isEmpty())
        GTEST_SKIP() << "started by SshTunnelExit only";
    auto tunnel = std::make_unique<SshTunnelThread>(
        SshTunnelThread::Plink,
        SshTunnelThread::Forward{QStringLiteral("ssh.example.com"), QStringLiteral("127.0.0.1"),
                                 TestEnv::freeLoopbackPort()},
        QStringLiteral("orvel"), QStringLiteral("tajne"));
    tunnel->Start();
    tunnel->Resume();
    ASSERT_TRUE(TestEnv::waitFor([&] { return tunnel->UpPort() != 0; }, TestEnv::StartUpMs));
    // The parent reads this line for the client's pid and the forward's port; the flush sends it
    // before the child waits.
    std::printf("client %lld %d\n", static_cast<long long>(tunnel->ClientProcessId()), tunnel->UpPort());
    std::fflush(stdout);
    // The parent looks at the running tunnel first, then says go (a line) or
    // sends its signal meanwhile.
    if (way != "wait")
        std::getchar();
    // "return" ends through the tunnel's destructor.
    if (way == "return") {
        tunnel.reset();
        return;
    }
    if (way == "exit") {
        // As the client's ExitProcess after a refused login: no destructor.
        std::fflush(nullptr);
        // _Exit runs no destructors and flushes no stdio, hence the flush just above it.
        std::_Exit(1);
    }
    // "wait" stays here until the parent's signal ends the program.
    QThread::sleep(60); // until a signal ends it
}

TEST_F(SshTunnel, EndsWithTheProgramOnEveryWayOut)
{
    ASSERT_TRUE(m_ssh.setMode(Mode::Forward));
    struct Case
    {
        const char *legend;
        const char *way;
        int signal; // sent to the program once the tunnel is up; 0: none
    };
    const Case cases[] = {
        {"normal end", "return", 0},
        {"_Exit", "exit", 0},
        {"Ctrl+C", "wait", SIGINT},
        {"SIGTERM", "wait", SIGTERM},
        {"killed", "wait", SIGKILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEL_TEST_TUNNEL_EXIT"), QString::fromLatin1(c.way));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test binary, run with only SshTunnelExitChild.Run selected; its
        // stderr passes through to this test's.
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SshTunnelExitChild.Run")});
        ASSERT_TRUE(program.waitForStarted(TestEnv::StartUpMs));
        int64_t client = 0;
        quint16 port = 0;
        QByteArray out;
        // Output arrives in pieces, so it is gathered until the line matches; a program that ends
        // first stops the wait with client still 0, and the next assertion shows its output.
        ASSERT_TRUE(TestEnv::waitFor(
            [&] {
                out += program.readAllStandardOutput();
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral(R"(client (\d+) (\d+)\n)")).match(QString::fromLatin1(out));
                if (!m.hasMatch())
                    return program.state() == QProcess::NotRunning;
                client = m.captured(1).toLongLong();
                port = quint16(m.captured(2).toUInt());
                return true;
            },
            TestEnv::StartUpMs))
            << out.toStdString();
        ASSERT_NE(client, 0) << out.toStdString();
        // Before the way out, the client runs and holds the forward's port.
        EXPECT_TRUE(running(client));
        EXPECT_FALSE(portFree(port));
        // The signal goes to the program, never to the client; with SIGKILL the program itself
        // gets no chance to act.
        if (c.signal)
            ::kill(pid_t(program.processId()), c.signal);
        else
            program.write("go\n");
        ASSERT_TRUE(program.waitForFinished(10000));
        // Both the client and its port must go away within 5 s after the program, on each of the
        // five ways out.
        EXPECT_TRUE(TestEnv::waitFor([&] { return !running(client); }, 5000)) << "the SSH client is gone";
        EXPECT_TRUE(TestEnv::waitFor([&] { return portFree(port); }, 5000)) << "and its forward with it";
        EXPECT_TRUE(passwordFiles().isEmpty());
    }
}
