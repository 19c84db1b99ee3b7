#include "common/SshTunnelThread.h"

#include "common/Exception.h"
#include "common/LogManager.h"
#include "common/Translator.h"
#include "platform/LoopbackSockets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kPollMs = 100;
// The feeder's watchdog: a client whose feeder has not answered for this
// long is started again. A client whose forward is not up this long after
// its start is ended and started again (with a new choice of port).
constexpr qint64 kWatchdogMs = 30000;
// Two starts of the client lie at least this far apart, so a client that
// ends at once (a wrong password) does not hammer the SSH host.
constexpr qint64 kMinRestartMs = 1000;
// How long a client may take to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 50;
// How much of the client's output is kept for its report.
constexpr qsizetype kOutputKeep = 4096;
// The descriptor on which plink finds its password file.
constexpr int kPasswordDescriptor = 3;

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

// The descriptor moved to 10 or above (close-on-exec), so that the child's
// own numbering (0 to 3) cannot overwrite it halfway.
int highFd(int fd)
{
    if (fd < 0)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

QString tr(const char *key, const char *polish)
{
    return Translate(QLatin1String(key), QString::fromUtf8(polish));
}

} // namespace

SshTunnelThread::SshTunnelThread(int clientKind, const Forward &forward, const QString &userName,
                                 const QString &password, const QString &feederWord)
    : m_kind(clientKind)
    , m_forward(forward)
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

SshTunnelThread::Peer SshTunnelThread::CheckPeer(quint16 ownPort, quint16 forwardPort) const
{
    const int64_t pid = m_clientPid;
    if (m_upPort == 0 || forwardPort != m_upPort || pid <= 0)
        return Peer::Foreign;
    // The socket that the forward accepted for this connection.
    const std::optional<quint64> inode = LoopbackSockets::FindSocket(forwardPort, ownPort);
    if (!inode)
        return Peer::Foreign;
    if (*inode == 0)
        return Peer::NotYetKnown;
    return LoopbackSockets::ProcessHolds(pid, *inode) ? Peer::Ours : Peer::Foreign;
}

bool SshTunnelThread::IsValid(const Forward &forward)
{
    return plainHost(forward.sshHost) && plainHost(forward.targetHost) && forward.targetPort > 0
           && forward.targetPort <= 65535;
}

QString SshTunnelThread::HostArgument(int localPort, const Forward &forward)
{
    if (!IsValid(forward) || localPort <= 0 || localPort > 65535)
        return QString();
    return QStringLiteral("-L 127.0.0.1:") + QString::number(localPort) + QLatin1Char(':') + forward.targetHost
           + QLatin1Char(':') + QString::number(forward.targetPort) + QLatin1Char(' ') + forward.sshHost;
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
        // Never a question on a terminal: an unknown host key ends it.
        args << QStringLiteral("-batch");
        break;
    case OpenSsh:
        args << QStringLiteral("ssh") << host << QStringLiteral("-l") << userName << QStringLiteral("-N")
             << QStringLiteral("-o") << QStringLiteral("ExitOnForwardFailure=yes") << QStringLiteral("-o")
             << QStringLiteral("BatchMode=yes") << QStringLiteral("-o") << QStringLiteral("StrictHostKeyChecking=yes");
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

int SshTunnelThread::PasswordFd() const
{
    if (m_kind != Plink || m_password.isEmpty())
        return -1;
    // A file in memory only, with no name: nothing is left behind however
    // the program or the client ends.
    const int fd = ::memfd_create("orvel-ssh", MFD_CLOEXEC);
    if (fd < 0)
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const QByteArray secret = m_password.toLocal8Bit() + '\n';
    if (::write(fd, secret.constData(), size_t(secret.size())) != secret.size()) {
        ::close(fd);
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    }
    return fd;
}

int64_t SshTunnelThread::CreateChildProcess(const QStringList &command, int standardOutput, int standardInput,
                                            int standardError, int passwordFd)
{
    if (command.isEmpty())
        return 0;
    const QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty()) {
        const QString text = tr("OrvelClient*SshTunnelThread*NoProgram", "Nie można uruchomić klienta SSH \"%1\": "
                                                                          "nie ma go w ścieżce programów (PATH).")
                                 .arg(command.first());
        log(__LINE__, "SshTunnelThread::CreateChildProcess", text);
        Report(text);
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    }
    // Everything the child needs is made before the fork: between fork and
    // exec it calls only what is safe in a copy of a threaded process.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> bytes;
    for (const QString &a : command)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    char **const envp = environ;
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    status[1] = highFd(status[1]);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Killed when the thread that started it ends, which the worker
        // outlives only when the whole program goes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // A session of its own: no terminal to ask on, no terminal signals.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        ::dup2(standardInput, STDIN_FILENO);
        ::dup2(standardOutput, STDOUT_FILENO);
        ::dup2(standardError, STDERR_FILENO);
        if (passwordFd == kPasswordDescriptor)
            ::fcntl(kPasswordDescriptor, F_SETFD, 0);
        else if (passwordFd >= 0)
            ::dup2(passwordFd, kPasswordDescriptor);
        ::execve(path.constData(), argv.data(), envp);
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(status[1]);
    int error = 0;
    ssize_t n = -1;
    if (pid > 0) {
        // Closed by a successful exec; an error number when it failed.
        do
            n = ::read(status[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
    }
    ::close(status[0]);
    if (pid < 0 || n > 0) {
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        const QString text = tr("OrvelClient*SshTunnelThread*StartError", "Nie można uruchomić klienta SSH \"%1\": %2")
                                 .arg(program, QString::fromLocal8Bit(strerror(pid < 0 ? forkError : error)));
        log(__LINE__, "SshTunnelThread::CreateChildProcess", text);
        Report(text);
        fail("SshTunnelThread::CreateChildProcess", __LINE__);
    }
    return pid;
}

void SshTunnelThread::ReadOutput(int fd)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_output.append(buffer, n);
    }
    if (m_output.size() > kOutputKeep)
        m_output.remove(0, m_output.size() - kOutputKeep);
}

void SshTunnelThread::Report(const QString &text)
{
    if (text == m_lastReport)
        return;
    m_lastReport = text;
    if (m_report)
        m_report(text);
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
    // The forward counts as down before its client goes.
    m_upPort = 0;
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

void SshTunnelThread::RunClient()
{
    const quint16 port = LoopbackSockets::FreePort(quint16(m_forward.targetPort));
    const QString host = HostArgument(port, m_forward);
    if (host.isEmpty())
        fail("SshTunnelThread::Execute", __LINE__);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        fail("SshTunnelThread::Execute", __LINE__);
    int outputRead = output[0];
    int outputWrite = highFd(output[1]);
    ::fcntl(outputRead, F_SETFL, O_NONBLOCK);
    int passwordFd = -1;
    int64_t pid = 0;
    try {
        passwordFd = highFd(PasswordFd());
        const QStringList command =
            CommandLine(m_kind, host, m_userName, passwordFd >= 0 ? QString::fromLatin1(PasswordFile) : QString());
        pid = CreateChildProcess(command, outputWrite, m_inputRead, outputWrite, passwordFd);
    } catch (...) {
        closeFd(passwordFd);
        closeFd(outputWrite);
        closeFd(outputRead);
        throw;
    }
    // The child has its own copies.
    closeFd(passwordFd);
    closeFd(outputWrite);
    m_output.clear();
    m_clientPid = pid;
    if (pid <= 0) {
        closeFd(outputRead);
        return;
    }
    ++m_starts;

    bool wasUp = false;
    bool ended = false;
    int exitStatus = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer watchdog;
    watchdog.start();
    // The feeder answers by setting its state to 6; the client is started
    // again when it stops answering.
    while (!m_terminate) {
        ReadOutput(outputRead);
        if (m_feederState == 6)
            watchdog.restart();
        if (::waitpid(pid_t(pid), &exitStatus, WNOHANG) != 0) {
            m_upPort = 0;
            m_clientPid = 0; // ended (and reaped)
            ended = true;
            break;
        }
        if (!wasUp) {
            if (LoopbackSockets::ListenersHeldBy(port, pid)) {
                wasUp = true;
                m_lastReport.clear();
                m_upPort = port;
                log(__LINE__, "SshTunnelThread::Execute",
                    QStringLiteral("tunnel up on 127.0.0.1:%1").arg(port));
            } else if (sinceStart.elapsed() > kWatchdogMs) {
                break;
            }
        }
        if (watchdog.elapsed() > kWatchdogMs)
            break;
        if (!m_feeder.joinable())
            m_feeder = std::thread([this] { Feed(); });
        m_feederState = 6;
        Sleep(kPollMs);
    }
    m_upPort = 0;
    ReadOutput(outputRead);
    closeFd(outputRead);
    if (m_terminate)
        return;

    // The client's own words, as it wrote them.
    QString message = QString::fromLocal8Bit(m_output).remove(QLatin1Char('\r')).trimmed();
    if (wasUp) {
        log(__LINE__, "SshTunnelThread::Execute", QStringLiteral("tunnel down: ") + message);
        return;
    }
    QString text;
    if (!ended)
        text = tr("OrvelClient*SshTunnelThread*NoForward",
                  "Klient SSH nie otworzył przekierowania na 127.0.0.1:%1 w ciągu %2 s.")
                   .arg(port)
                   .arg(kWatchdogMs / 1000);
    else if (message.isEmpty())
        text = tr("OrvelClient*SshTunnelThread*Ended", "Klient SSH zakończył pracę (kod %1).")
                   .arg(WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : 128 + WTERMSIG(exitStatus));
    if (!message.isEmpty())
        text = text.isEmpty() ? message : text + QStringLiteral("\n\n") + message;
    log(__LINE__, "SshTunnelThread::Execute", QStringLiteral("tunnel not opened: ") + text);
    Report(text);
}

void SshTunnelThread::Execute()
{
    m_finished = false;
    try {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            fail("SshTunnelThread::Execute", __LINE__);
        m_inputRead = highFd(input[0]);
        m_inputWrite = input[1];

        QElapsedTimer sinceStart;
        while (!m_terminate) {
            if (m_enabled) {
                if (sinceStart.isValid() && sinceStart.elapsed() < kMinRestartMs)
                    Sleep(int(kMinRestartMs - sinceStart.elapsed()));
                if (m_terminate)
                    break;
                sinceStart.start();
                RunClient();
            } else {
                Sleep(kPollMs);
            }
            EndClient();
        }
    } catch (const Exception &e) {
        // The tunnel stays down, and the connection does not connect.
        log(__LINE__, "SshTunnelThread::Execute", e.Message());
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_lastError = e.Message();
    }
    EndClient();
    closeFd(m_inputRead);
    closeFd(m_inputWrite);
    m_finished = true;
}
