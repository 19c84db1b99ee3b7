#pragma once
// How the far end ended a TCP connection: an orderly close (its FIN) or a
// reset (RST).
//
// Qt reports both as RemoteHostClosedError, whether it finds out in a read
// or in a write, and it has closed its own descriptor by the time it says so.
// A Watch therefore keeps a duplicate of the connected socket's descriptor:
// the connection stays open in the system until the watch ends, so the
// system can still be asked, when Qt reports the close, how it came about.
// The watch must end (Release) wherever the socket is closed or aborted, or
// the connection would linger open behind Qt's back.
//
// Told apart by the system's state of the connection (Linux): after the far
// end's FIN it waits for our own close (CLOSE_WAIT); after its reset it is
// closed (CLOSE). A reset that follows a FIN (the far end closed with bytes
// of ours unread, or our bytes reached it after its close) leaves EPIPE as
// the socket's pending error, where a reset of an open connection leaves
// ECONNRESET or, once a read or write has taken that error, none. A write
// takes EPIPE too: bytes written after the far end's FIN draw its system's
// reset, and the next write of the same burst (a request larger than the
// socket takes at once) meets it. So the watch is asked before each write
// (BeforeWrite), and a FIN found then keeps the end an orderly one.
//
// GUI thread or any one thread per watch; nothing is shared.

#include <QtGlobal>

namespace TcpEnding {

enum class Ending {
    Open,    // not ended (as far as the system knows)
    Orderly, // the far end's FIN came first
    Reset,   // the far end reset the connection
    Unknown, // nothing watched, or the system does not tell
};

class Watch
{
public:
    Watch() = default;
    ~Watch() { Release(); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // Watches the connected TCP socket with this descriptor (a watch already
    // running ends first). False, and nothing watched, when it cannot be
    // duplicated.
    bool Attach(qintptr descriptor);
    // Ends the watch: the connection is released to whatever Qt did with it.
    void Release();
    bool IsWatching() const { return m_descriptor >= 0; }
    // Before bytes are written into the connection: notes whether the far
    // end's FIN has come, which a reset drawn by these bytes would hide.
    void BeforeWrite();
    // How the far end ended the connection, asked of the system now. Reading
    // it takes the socket's pending error, so ask once, when Qt reports the
    // close.
    Ending Ended() const;

private:
    int m_descriptor = -1;
    // The far end's FIN was found before a write.
    bool m_finBeforeWrite = false;
};

} // namespace TcpEnding
