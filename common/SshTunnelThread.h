#pragma once
// The SSH tunnel to the monitoring server: a worker thread keeps an outside
// command-line SSH client running that forwards a port on 127.0.0.1 through
// the SSH host to the server, so that the connection goes to 127.0.0.1.
//
// Each start of the client picks the forward's local port (the server's port
// when nothing listens on it, else a free one) and binds it explicitly on
// 127.0.0.1. The forward counts as up (UpPort) only once a listener on that
// port exists and every listener there is an open file of the running client:
// a port held by any other process, a client still logging in, waiting on a
// question, refused or gone, all leave it down, and the connection then does
// not connect at all (CheckPeer lets it check the far end of its socket
// again before it sends anything). The clients run without prompts: plink
// with "-batch", ssh with BatchMode, strict host-key checking and
// ExitOnForwardFailure, so an unknown or changed host key ends the client
// with its own message instead of a question nobody sees.
//
// The worker reads the client's output (standard output and error, the last
// few kilobytes kept), looks at the client every 100 ms and starts it again
// whenever it ends, for as long as the tunnel is enabled. A start that ends
// without its forward coming up (or that does not bring it up within 30 s)
// is reported through the report hook with the client's own message.
// Disabling does not end a running client; it only keeps the worker from
// starting another. Destroying the thread ends the client (terminate, then
// kill when it lingers) and waits for the worker.
//
// The client ends with the program on every way out: the worker ends it on
// destruction, and the kernel kills it (parent-death signal) when the thread
// that started it goes, so also on _Exit, a fatal signal or SIGKILL of the
// program. It runs in a session of its own, without a controlling terminal.
//
// The SSH password never goes on a command line nor into a named file: plink
// reads it from "-pwfile /dev/fd/3", a memory-only file handed to it as its
// descriptor 3 (mode 0600), which disappears with the client whatever way it
// ends. The OpenSSH client gets no password at all (key or agent
// authentication). Nothing here logs the password.
//
// Threads: the GUI thread constructs, starts, stops and destroys and reads
// UpPort/CheckPeer; the worker runs the loop and calls the report hook; a
// feeder thread types the configured word (plus a carriage return) into the
// client's input when asked to by its state. They share single-word flags.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class SshTunnelThread
{
public:
    enum ClientKind {
        Plink = 1, // "plink", the only kind the client creates
        OpenSsh = 2,
    };
    // The word the feeder types unless the settings name another.
    static constexpr const char *DefaultFeederWord = "lusta";
    // Where plink reads its password: its descriptor 3.
    static constexpr const char *PasswordFile = "/dev/fd/3";

    // The way through the tunnel: the SSH host (the configured server
    // address) and the server as the SSH host sees it.
    struct Forward
    {
        QString sshHost;
        QString targetHost;
        int targetPort = 0;
    };

    // Whether the far end of a connection through the forward belongs to the
    // running client.
    enum class Peer { Ours, NotYetKnown, Foreign };

    // Suspended and disabled; nothing runs until Resume.
    SshTunnelThread(int clientKind, const Forward &forward, const QString &userName, const QString &password,
                    const QString &feederWord = QString::fromLatin1(DefaultFeederWord));
    // Requests termination, disables, waits (10 ms steps) for the worker to
    // finish; the client has been ended by then.
    ~SshTunnelThread();
    SshTunnelThread(const SshTunnelThread &) = delete;
    SshTunnelThread &operator=(const SshTunnelThread &) = delete;

    // Called on the worker thread with the text to show when a start of the
    // client failed (its own message); a text equal to the last one reported
    // is not reported again until the forward has been up. Set before Resume.
    void SetReportHook(std::function<void(const QString &)> hook) { m_report = std::move(hook); }

    // Enables the tunnel: the worker starts the client on its next pass.
    void Start() { m_enabled = true; }
    // Disables it: no new client once the running one has ended.
    void Stop() { m_enabled = false; }
    // Starts the worker (once).
    void Resume();

    // True while no worker loop runs.
    bool IsFinished() const { return m_finished; }
    // How many times a client was started; the running client's process id
    // (0 when none runs).
    int ClientStarts() const { return m_starts; }
    int64_t ClientProcessId() const { return m_clientPid; }
    // The local port of the running client's forward while the forward is
    // known to be up (bound on 127.0.0.1 by the client itself); 0 otherwise.
    int UpPort() const { return m_upPort; }
    // The far end of a connection from 127.0.0.1:ownPort to the forward's
    // port: the running client's (Ours), not yet accepted by anyone
    // (NotYetKnown), or another process's, none, or the forward is down
    // (Foreign).
    Peer CheckPeer(quint16 ownPort, quint16 forwardPort) const;
    // The error that ended the worker loop, if any.
    QString LastError() const;

    // Whether the forward can go on an SSH client's command line: the hosts
    // are plain host names or addresses (not empty, no blank or control
    // character, no leading '-' that the client would read as an option)
    // and the port lies in 1..65535.
    static bool IsValid(const Forward &forward);
    // "-L 127.0.0.1:<local port>:<target host>:<target port> <SSH host>";
    // empty for a forward that is not valid or a local port out of range.
    static QString HostArgument(int localPort, const Forward &forward);
    // Program and arguments of a client kind; empty for an unknown kind. The
    // password file is left out when empty.
    static QStringList CommandLine(int clientKind, const QString &hostArgument, const QString &userName,
                                   const QString &passwordFile);

private:
    void Execute();
    // One client from its start to its end (or until it must be ended).
    void RunClient();
    // Starts the client with the three standard handles and, when not
    // negative, the password file as descriptor 3; its process id.
    int64_t CreateChildProcess(const QStringList &command, int standardOutput, int standardInput,
                               int standardError, int passwordFd);
    int PasswordFd() const;
    void ReadOutput(int fd);
    void Report(const QString &text);
    void Feed();
    void EndClient();
    void Sleep(int ms) const;

    const int m_kind;
    std::atomic<int> m_feederState{0}; // 0, 2, 3, 4, 5 or 6 (see Execute)
    const Forward m_forward;
    const QString m_userName;
    const QString m_password;
    const QString m_feederWord;
    std::function<void(const QString &)> m_report;
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_terminate{false};
    std::atomic<int> m_starts{0};
    std::atomic<int64_t> m_clientPid{0};
    std::atomic<int> m_upPort{0};
    int m_inputRead = -1;
    int m_inputWrite = -1;
    QByteArray m_output; // the running client's last output
    QString m_lastReport;
    std::thread m_worker;
    std::thread m_feeder;
    std::atomic<bool> m_feederStop{false};
    mutable std::mutex m_errorLock;
    QString m_lastError;
};
