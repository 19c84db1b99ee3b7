#pragma once
// The SSH tunnel to the monitoring server: a worker thread keeps an outside
// command-line SSH client running that forwards a local port through the SSH
// host to the server, so that the connection goes to 127.0.0.1.
//
// The worker starts the client (standard input on a pipe, output discarded),
// looks at it every 100 ms and starts it again whenever it ends, for as long
// as the tunnel is enabled. Disabling does not end a running client; it only
// keeps the worker from starting another. Destroying the thread ends the
// client (terminate, then kill when it lingers) and waits for the worker.
//
// The SSH password never goes on a command line: for plink it is written to
// a file only the user may read, named with "-pwfile", and removed when the
// tunnel stops; the OpenSSH client gets no password at all (key or agent
// authentication). Nothing here logs the password.
//
// Threads: the GUI thread constructs, starts, stops and destroys; the worker
// runs the loop; a feeder thread types the configured word (plus a carriage
// return) into the client's input when asked to by its state. They share
// single-word flags only.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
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

    // Suspended and disabled; nothing runs until Resume.
    SshTunnelThread(int clientKind, const QString &hostArgument, const QString &userName, const QString &password,
                    const QString &feederWord = QString::fromLatin1(DefaultFeederWord));
    // Requests termination, disables, waits (10 ms steps) for the worker to
    // finish; the client has been ended by then.
    ~SshTunnelThread();
    SshTunnelThread(const SshTunnelThread &) = delete;
    SshTunnelThread &operator=(const SshTunnelThread &) = delete;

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
    // The error that ended the worker loop, if any.
    QString LastError() const;

    // "-L <port>:<forward host>:<port> <server address>": the client listens
    // on the local server port and forwards it through the SSH host (the
    // server address) to the forward host at the same port. Empty when the
    // address or host is not a plain host name or address (a leading '-'
    // would be read by the client as an option).
    static QString HostArgument(int serverPort, const QString &forwardHost, const QString &serverAddress);
    // Program and arguments of a client kind; empty for an unknown kind. The
    // password file is left out when empty.
    static QStringList CommandLine(int clientKind, const QString &hostArgument, const QString &userName,
                                   const QString &passwordFile);

private:
    void Execute();
    // Starts the client with the three standard handles; its process id.
    int64_t CreateChildProcess(int standardOutput, int standardInput, int standardError);
    void Feed();
    void WritePasswordFile();
    void RemovePasswordFile();
    void EndClient();
    void Sleep(int ms) const;

    const int m_kind;
    std::atomic<int> m_feederState{0}; // 0, 2, 3, 4, 5 or 6 (see Execute)
    const QString m_hostArgument;
    const QString m_userName;
    const QString m_password;
    const QString m_feederWord;
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_terminate{false};
    std::atomic<int> m_starts{0};
    std::atomic<int64_t> m_clientPid{0};
    int m_inputRead = -1;
    int m_inputWrite = -1;
    int m_discard = -1;
    QString m_passwordFile;
    std::thread m_worker;
    std::thread m_feeder;
    std::atomic<bool> m_feederStop{false};
    mutable std::mutex m_errorLock;
    QString m_lastError;
};
