#include "platform/LoopbackSockets.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LoopbackSockets {

namespace {

constexpr int kListen = 0x0A; // TCP_LISTEN in the kernel's table

struct Entry
{
    quint32 localAddress = 0;
    quint16 localPort = 0;
    quint32 remoteAddress = 0;
    quint16 remotePort = 0;
    int state = 0;
    quint64 inode = 0;
};

// "ADDR:PORT" as the table writes it: the address as the 32-bit word of
// network order printed in host order, the port as a number; both in hex.
bool readEndpoint(const QByteArray &text, quint32 &address, quint16 &port)
{
    const qsizetype colon = text.indexOf(':');
    if (colon != 8)
        return false;
    bool ok1 = false, ok2 = false;
    address = text.left(colon).toUInt(&ok1, 16);
    port = quint16(text.mid(colon + 1).toUInt(&ok2, 16));
    return ok1 && ok2;
}

// The table's IPv4 entries; a line that does not read whole is skipped.
std::vector<Entry> readTable()
{
    std::vector<Entry> entries;
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    // The file is generated as it is read: readAll, not size-based reads.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        if (fields.size() < 10)
            continue;
        Entry e;
        bool ok1 = false, ok2 = false;
        if (!readEndpoint(fields.at(1), e.localAddress, e.localPort)
            || !readEndpoint(fields.at(2), e.remoteAddress, e.remotePort))
            continue;
        e.state = fields.at(3).toInt(&ok1, 16);
        e.inode = fields.at(9).toULongLong(&ok2);
        if (ok1 && ok2)
            entries.push_back(e);
    }
    return entries;
}

quint32 loopback()
{
    // The table prints the network-order word as a host integer.
    return quint32(htonl(INADDR_LOOPBACK));
}

bool canBind(quint16 port, quint16 *bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // As the SSH clients bind their forwards: a port left in TIME_WAIT by
    // an earlier connection counts as free.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (ok && bound) {
        socklen_t len = sizeof a;
        ok = ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
        *bound = ntohs(a.sin_port);
    }
    ::close(fd);
    return ok;
}

} // namespace

std::optional<quint64> FindSocket(quint16 localPort, quint16 remotePort)
{
    for (const Entry &e : readTable()) {
        if (e.localAddress != loopback() || e.localPort != localPort)
            continue;
        if (remotePort == 0 ? e.state == kListen
                            : e.state != kListen && e.remoteAddress == loopback() && e.remotePort == remotePort)
            return e.inode;
    }
    return std::nullopt;
}

bool ProcessHolds(qint64 pid, quint64 inode)
{
    if (pid <= 0 || inode == 0)
        return false;
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    bool found = false;
    while (dirent *d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        char target[64];
        const QByteArray link = folder + '/' + d->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, n) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool ListenersHeldBy(quint16 port, qint64 pid)
{
    bool any = false;
    for (const Entry &e : readTable()) {
        if (e.state != kListen || e.localAddress != loopback() || e.localPort != port)
            continue;
        if (!ProcessHolds(pid, e.inode))
            return false;
        any = true;
    }
    return any;
}

quint16 FreePort(quint16 preferred)
{
    if (preferred != 0 && canBind(preferred, nullptr))
        return preferred;
    quint16 port = 0;
    return canBind(0, &port) ? port : 0;
}

} // namespace LoopbackSockets
