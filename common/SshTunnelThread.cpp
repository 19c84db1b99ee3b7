#include "common/SshTunnelThread.h"

#include "common/Exception.h"
#include "common/LogManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kPollMs = 100;
// The feeder's watchdog: a client whose feeder has not answered for this
// long is started again.
constexpr qint64 kWatchdogMs = 30000;
// Two starts of the client lie at least this far apart, so a client that
// ends at once (a wrong password) does not hammer the SSH host.
constexpr qint64 kMinRestartMs = 1000;
// How long a client may take to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 50;

[[noreturn]] void fail(const char *operation, int line)
{
    throw Exception(QStringLiteral("Exception in: ") + QLatin1String(operation) + QStringLiteral(" file: ")
                    + QStringLiteral("SshTunnelThread:") + QString::number(line));
}

void log(int line, const char *function, const QString &message)
{
    LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(line), QLatin1String(function), message);
}

// A host name or address as the SSH client's argument: not empty, no blank
// or control character, and not starting with '-'.
bool plainHost(const QString &host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : host)
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SshTunnelThread::SshTunnelThread(int clientKind, const QString &hostArgument, const QString &userName,
                                 const QString &password, const QString &feederWord)
    : m_kind(clientKind)
    , m_hostArgument(hostArgument)
    , m_userName(userName)
    , m_password(password)
    , m_feederWord(feederWord)
{
}

SshTunnelThread::~SshTunnelThread()
{
    m_terminate = true;
    Stop();
    while (!m_finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_worker.joinable())
        m_worker.join();
}

void SshTunnelThread::Resume()
{
    if (m_worker.joinable())
        return;
    m_finished = false; // the loop runs from now on, also for the destructor
    m_worker = std::thread([this] { Execute(); });
}

QString SshTunnelThread::LastError() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_lastError;
}

QString SshTunnelThread::HostArgument(int serverPort, const QString &forwardHost, const QString &serverAddress)
{
    if (!plainHost(forwardHost) || !plainHost(serverAddress) || serverPort <= 0 || serverPort > 65535)
        return QString();
    const QString port = QString::number(serverPort);
    return QStringLiteral("-L ") + port + QLatin1Char(':') + forwardHost + QLatin1Char(':') + port + QLatin1Char(' ')
           + serverAddress;
}

QStringList SshTunnelThread::CommandLine(int clientKind, const QString &hostArgument, const QString &userName,
                                         const QString &passwordFile)
{
    QStringList args;
    const QStringList host = hostArgument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    switch (clientKind) {
    case Plink:
        args << QStringLiteral("plink") << host << QStringLiteral("-l") << userName;
        if (!passwordFile.isEmpty())
            args << QStringLiteral("-pwfile") << passwordFile;
        break;
    case OpenSsh:
        args << QStringLiteral("ssh") << host << QStringLiteral("-l") << userName << QStringLiteral("-N");
        break;
    default:
        break;
    }
    return args;
}

void SshTunnelThread::Sleep(int ms) const
{
    // In short steps, so termination is noticed at once.
    QElapsedTimer t;
    t.start();
    while (!m_terminate && t.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(10, ms - t.elapsed())));
}

void SshTunnelThread::WritePasswordFile()
{
    if (m_kind != Plink || m_password.isEmpty() || !m_passwordFile.isEmpty())
        return;
    // mkstemp creates the file for the owner alone (0600).
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/orvel-ssh-XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const QByteArray secret = m_password.toLocal8Bit() + '\n';
    const bool written = ::write(fd, secret.constData(), size_t(secret.size())) == secret.size();
    ::close(fd);
    m_passwordFile = QFile::decodeName(name);
    if (!written) {
        RemovePasswordFile();
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    }
}

void SshTunnelThread::RemovePasswordFile()
{
    if (m_passwordFile.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_passwordFile).constData());
    m_passwordFile.clear();
}

int64_t SshTunnelThread::CreateChildProcess(int standardOutput, int standardInput, int standardError)
{
    const QStringList command = CommandLine(m_kind, m_hostArgument, m_userName, m_passwordFile);
    if (command.isEmpty())
        return 0;
    std::vector<QByteArray> bytes;
    for (const QString &a : command)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, standardInput, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
    // Its own process group (no terminal signals from ours), default signal
    // handling and nothing blocked.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        log(__LINE__, "SshTunnelThread::CreateChildProcess",
            QStringLiteral("cannot start %1: %2").arg(command.first(), QString::fromLocal8Bit(strerror(error))));
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    }
    return pid;
}

void SshTunnelThread::Feed()
{
    const QByteArray word = m_feederWord.toLocal8Bit() + '\r';
    while (!m_feederStop) {
        const int state = m_feederState;
        if (state == 2 || state == 4) {
            if (::write(m_inputWrite, word.constData(), size_t(word.size())) != word.size()) {
                m_feederState = 0;
                return;
            }
            m_feederState = state + 1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
}

void SshTunnelThread::EndClient()
{
    m_feederStop = true;
    if (m_feeder.joinable())
        m_feeder.join();
    m_feederStop = false;

    const pid_t pid = pid_t(m_clientPid.load());
    if (pid <= 0)
        return;
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGTERM);
        QElapsedTimer t;
        t.start();
        while (::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (t.elapsed() >= kTerminateGraceMs) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    m_clientPid = 0;
}

void SshTunnelThread::Execute()
{
    m_finished = false;
    try {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            fail("SshTunnelThread::Execute", __LINE__);
        m_inputRead = input[0];
        m_inputWrite = input[1];
        // Nothing reads the client's messages: they go nowhere, so a full
        // pipe can never stall it.
        m_discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_discard < 0)
            fail("SshTunnelThread::Execute", __LINE__);

        QElapsedTimer sinceStart;
        while (!m_terminate) {
            if (m_enabled) {
                if (sinceStart.isValid() && sinceStart.elapsed() < kMinRestartMs)
                    Sleep(int(kMinRestartMs - sinceStart.elapsed()));
                if (m_terminate)
                    break;
                WritePasswordFile();
                m_clientPid = CreateChildProcess(m_discard, m_inputRead, m_discard);
                sinceStart.start();
                if (m_clientPid > 0) {
                    ++m_starts;
                    QElapsedTimer watchdog;
                    watchdog.start();
                    // The feeder answers by setting its state to 6; the
                    // client is started again when it stops answering.
                    while (!m_terminate) {
                        if (m_feederState == 6)
                            watchdog.restart();
                        if (::waitpid(pid_t(m_clientPid.load()), nullptr, WNOHANG) != 0) {
                            m_clientPid = 0; // ended (and reaped)
                            break;
                        }
                        if (watchdog.elapsed() > kWatchdogMs)
                            break;
                        if (!m_feeder.joinable())
                            m_feeder = std::thread([this] { Feed(); });
                        m_feederState = 6;
                        Sleep(kPollMs);
                    }
                }
            } else {
                RemovePasswordFile();
                Sleep(kPollMs);
            }
            EndClient();
        }
    } catch (const Exception &e) {
        // The tunnel stays down; the connection keeps trying 127.0.0.1.
        log(__LINE__, "SshTunnelThread::Execute", e.Message());
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_lastError = e.Message();
    }
    EndClient();
    RemovePasswordFile();
    closeFd(m_inputRead);
    closeFd(m_inputWrite);
    closeFd(m_discard);
    m_finished = true;
}
