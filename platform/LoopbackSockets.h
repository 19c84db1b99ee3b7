#pragma once
// Who holds a TCP socket on the loopback address: the way the client makes
// sure that a local port forward (the SSH tunnel) is its own SSH client's
// before it sends anything through it. Read from the kernel's socket table
// (/proc/net/tcp) and the process's open files (/proc/<pid>/fd); IPv4 only,
// since the forward is bound on 127.0.0.1.

#include <QtGlobal>

#include <optional>

namespace LoopbackSockets {

// The inode of the TCP socket bound to 127.0.0.1:localPort that listens
// (remotePort 0) or is connected to 127.0.0.1:remotePort. Empty when there is
// none; 0 when the connection waits in a listener's queue and no process has
// accepted it yet. A port with several listeners gives the first; use
// ListenersHeldBy to judge them all.
std::optional<quint64> FindSocket(quint16 localPort, quint16 remotePort);

// Whether process pid has the socket with this inode among its open files.
bool ProcessHolds(qint64 pid, quint64 inode);

// True when something listens on 127.0.0.1:port and every such listener is
// an open file of process pid.
bool ListenersHeldBy(quint16 port, qint64 pid);

// A port on 127.0.0.1 on which nothing listens now: preferred when it can be
// bound (0: none preferred), else one the system picks; 0 on failure. The
// port is free only at the time of the call.
quint16 FreePort(quint16 preferred);

} // namespace LoopbackSockets
