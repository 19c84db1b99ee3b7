#pragma once
// A pseudo-terminal pair standing in for a serial line: the code under test
// opens the slave end as its serial port, the test talks through the master
// end (writes what a device sends, reads what the program wrote).
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace TestEnv {

class Pty
{
public:
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        const char *name = ptsname(m_master);
        if (name)
            m_slave = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }
    bool write(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads from the master end until `until` is in what was read or timeoutMs
    // passes; returns everything read.
    QByteArray readUntil(const QByteArray &until, int timeoutMs) const
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!got.contains(until) && t.elapsed() < timeoutMs) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n > 0)
                got.append(chunk, n);
        }
        return got;
    }

private:
    int m_master = -1;
    QString m_slave;
};

} // namespace TestEnv
