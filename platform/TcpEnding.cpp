#include "platform/TcpEnding.h"

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TcpEnding {

bool Watch::Attach(qintptr descriptor)
{
    Release();
    if (descriptor < 0)
        return false;
    // Not inherited by programs the client starts.
    m_descriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    return m_descriptor >= 0;
}

void Watch::Release()
{
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    m_descriptor = -1;
    m_finBeforeWrite = false;
}

namespace {

// The system's state of the connection (TCP_ESTABLISHED, ...); -1 when it
// does not tell.
int stateOf(int descriptor)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < sizeof info.tcpi_state)
        return -1;
    return info.tcpi_state;
}

} // namespace

void Watch::BeforeWrite()
{
    if (m_descriptor >= 0 && !m_finBeforeWrite)
        m_finBeforeWrite = stateOf(m_descriptor) == TCP_CLOSE_WAIT;
}

Ending Watch::Ended() const
{
    if (m_descriptor < 0)
        return Ending::Unknown;
    const int state = stateOf(m_descriptor);
    int pending = 0;
    socklen_t pendingLength = sizeof pending;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &pending, &pendingLength) != 0)
        pending = 0;
    switch (state) {
    case TCP_ESTABLISHED:
        return Ending::Open;
    case TCP_CLOSE_WAIT:
        // The far end's FIN; our side is still open (this watch holds it).
        return Ending::Orderly;
    case TCP_CLOSE:
        // A reset in CLOSE_WAIT, that is after the far end's FIN, leaves
        // EPIPE; one of an open connection ECONNRESET, which the read or
        // write that met it may already have taken. A write may have taken
        // EPIPE too: then the FIN was found before it.
        return pending == EPIPE || m_finBeforeWrite ? Ending::Orderly : Ending::Reset;
    default:
        return Ending::Unknown;
    }
}

} // namespace TcpEnding
