#pragma once
// A stand-in for the outside SSH client: scripts named plink and ssh in a
// temporary folder put first on the PATH. Each start appends a line to its
// log: the process id and every argument in brackets; for a "-pwfile"
// argument a second line "pwfile <mode> <first line of the file>". Each line
// goes to the log in one write, and the log is read by whole lines only, so
// a test that reads it while a start writes never sees half a line. What the
// script does then is set by setMode:
// - Exit (the default): exits at once, saying nothing;
// - Stay: stays (as sleep, same process id) and forwards nothing;
// - Forward: becomes (same process id) a forwarder that listens on the "-L"
//   argument's local address and port and passes each connection on to its
//   target, as the real client does; when the port cannot be bound it says
//   so and exits 255, as ssh with ExitOnForwardFailure does;
// - SlowForward: as Forward, but each connection waits SlowAcceptMs in the
//   listener's queue before the forwarder takes it, as a client on a busy
//   machine keeps it waiting;
// - Refuse: says that the SSH host refused the connection and exits 1;
// - HostKey: says that the host key is not known (plink's words for plink,
//   ssh's for ssh) and exits 1, as both do without a terminal to ask on.
// The folder's "tmp" is TMPDIR while the object lives. Everything is put
// back when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestEnv {

class StandInSsh
{
public:
    enum class Mode { Exit, Stay, Forward, Refuse, HostKey, SlowForward };
    // How long SlowForward keeps each connection waiting.
    static constexpr int SlowAcceptMs = 400;

    StandInSsh()
    {
        static const char script[] = R"sh(#!/bin/sh
line="$$"
for a in "$@"; do line="$line [$a]"; done
printf '%s\n' "$line" >> "$ORVEL_TEST_SSH_LOG"
prev=""
for a in "$@"; do
  if [ "$prev" = "-pwfile" ]; then
    printf 'pwfile %s %s\n' "$(stat -L -c %a "$a")" "$(head -n 1 "$a")" >> "$ORVEL_TEST_SSH_LOG"
  fi
  prev="$a"
done
mode=$(cat "$ORVEL_TEST_SSH_DIR/mode" 2>/dev/null)
case "$mode" in
stay) exec sleep 60 ;;
forward) exec python3 "$ORVEL_TEST_SSH_DIR/forwarder.py" "$@" ;;
slowforward)
  ORVEL_TEST_SSH_SLOW_ACCEPT=1; export ORVEL_TEST_SSH_SLOW_ACCEPT
  exec python3 "$ORVEL_TEST_SSH_DIR/forwarder.py" "$@" ;;
refuse) echo "FATAL ERROR: Network error: Connection refused" >&2; exit 1 ;;
hostkey)
  if [ "$(basename "$0")" = plink ]; then
    cat >&2 <<'MSG'
The host key is not cached for this server:
  ssh.example.com (port 22)
You have no guarantee that the server is the computer you
think it is.
The server's ssh-ed25519 key fingerprint is:
  ssh-ed25519 255 SHA256:TzjrOWnaF1zU8W4BsBpwJM5Dqv5LQWNaOZ6h0L0jYkQ
Connection abandoned.
MSG
  else
    echo "No ED25519 host key is known for ssh.example.com and you have requested strict checking." >&2
    echo "Host key verification failed." >&2
  fi
  exit 1 ;;
esac
exit 0
)sh";
        static const char forwarder[] = R"py(
import os, select, socket, sys, threading, time
forward = sys.argv[sys.argv.index('-L') + 1].split(':')
if len(forward) == 3:
    forward = ['127.0.0.1'] + forward
bind, port, host, target = forward[0], int(forward[1]), forward[2], int(forward[3])
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    listener.bind((bind, port))
except OSError as e:
    sys.stderr.write('bind [%s]:%d: %s\r\nCould not request local forwarding.\r\n' % (bind, port, e.strerror))
    sys.exit(255)
listener.listen(8)
def pipe(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
slow = os.environ.get('ORVEL_TEST_SSH_SLOW_ACCEPT') == '1'
while True:
    if slow:
        select.select([listener], [], [])
        time.sleep(%SLOW%)
    near, _ = listener.accept()
    try:
        far = socket.create_connection((host, target))
    except OSError:
        near.close()
        continue
    threading.Thread(target=pipe, args=(near, far), daemon=True).start()
    threading.Thread(target=pipe, args=(far, near), daemon=True).start()
)py";
        for (const char *name : {"plink", "ssh"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            m_ok = m_ok && f.open(QIODevice::WriteOnly) && f.write(script) > 0;
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Its slow accept in seconds.
        const QByteArray forwarderText =
            QByteArray(forwarder).replace("%SLOW%", QByteArray::number(SlowAcceptMs / 1000.0));
        QFile f(m_dir.filePath(QStringLiteral("forwarder.py")));
        m_ok = m_ok && f.open(QIODevice::WriteOnly) && f.write(forwarderText) > 0;
        f.close();
        m_ok = m_ok && QDir(m_dir.path()).mkdir(QStringLiteral("tmp"));
        m_path = qgetenv("PATH");
        m_tmp = qgetenv("TMPDIR");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        qputenv("ORVEL_TEST_SSH_LOG", QFile::encodeName(logPath()));
        qputenv("ORVEL_TEST_SSH_DIR", QFile::encodeName(m_dir.path()));
    }
    ~StandInSsh()
    {
        qputenv("PATH", m_path);
        if (m_tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmp);
        qunsetenv("ORVEL_TEST_SSH_LOG");
        qunsetenv("ORVEL_TEST_SSH_DIR");
    }
    StandInSsh(const StandInSsh &) = delete;
    StandInSsh &operator=(const StandInSsh &) = delete;

    bool ok() const { return m_ok && m_dir.isValid(); }
    // What the client does from its next start on.
    bool setMode(Mode mode) const
    {
        static const char *const words[] = {"exit", "stay", "forward", "refuse", "hostkey", "slowforward"};
        QFile f(m_dir.filePath(QStringLiteral("mode")));
        return f.open(QIODevice::WriteOnly) && f.write(words[int(mode)]) > 0;
    }
    // From now on the client stays until it is ended.
    bool stayRunning() const { return setMode(Mode::Stay); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    // The whole lines of the log: a line still being written is not one yet.
    QStringList logLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
        return QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The argument lines (one a start) without the process ids.
    QStringList starts() const
    {
        QStringList out;
        for (const QString &line : logLines())
            if (!line.startsWith(QLatin1String("pwfile ")))
                out << line.section(QLatin1Char(' '), 1);
        return out;
    }
    // The local port of the last start's "-L 127.0.0.1:<port>:..."; 0 when
    // there is none.
    quint16 forwardPort() const
    {
        const QStringList s = starts();
        if (s.isEmpty())
            return 0;
        const QString forward = s.last().section(QStringLiteral("[-L] ["), 1).section(QLatin1Char(']'), 0, 0);
        return quint16(forward.section(QLatin1Char(':'), 1, 1).toUInt());
    }
    // Files in the temporary folder (where a password file would lie).
    QStringList passwordFiles() const { return QDir(m_dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files); }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
    QByteArray m_path;
    QByteArray m_tmp;
};

} // namespace TestEnv
