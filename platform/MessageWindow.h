#pragma once
// Window messages between processes, carried over local sockets.
//
// A host creates a MessageWindow: it gets a 32-bit handle, and a local socket
// named after that handle (ChannelName) waits for peers. A peer process that
// learnt the handle (from its command line) connects with a
// MessageWindowClient, announcing its own handle. From then on both sides
// send messages to each other: SendMessage waits for the other side's
// answer, PostMessage does not, SendCopyData carries a code and a block of
// bytes (the record is the receiver's to copy before its handler returns).
//
// Peers are checked on connection: the host asks the kernel which process is
// at the other end of the socket (peer credentials) and keeps the connection
// only when that process belongs to the same user and AcceptPeer approves of
// its id; everything else is closed unread.
//
// On X11 the host also tells each peer its native window, so the peer can
// put its own window inside it, and a peer whose handle is its native window
// can be moved and sized by the host (platform/ui/NativeWindow).
//
// Wire frames (all fields 32-bit little-endian): kind, from, msg, wParam,
// lParam, code, size, then size bytes. Kinds: 1 sent (an answer follows),
// 2 posted, 3 answer (lParam: the result), 4 hello (client to host: wParam
// its handle, lParam 1 when that is a native window; host to client: wParam
// the host's native window or 0).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace WindowMessages {

using WindowHandle = uint32_t;

constexpr uint32_t WM_COPYDATA = 74;
constexpr uint32_t WM_USER = 1024;

// The local socket name of a host handle (per user).
QString ChannelName(WindowHandle host);

// One message as a receiver sees it. For WM_COPYDATA, code and data hold the
// record (dwData and lpData/cbData) and lParam is 0.
struct Message
{
    WindowHandle from = 0;
    uint32_t msg = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    uint32_t code = 0;
    QByteArray data;
};

enum class FrameKind : uint32_t { Sent = 1, Posted = 2, Answer = 3, Hello = 4 };

struct Frame
{
    FrameKind kind = FrameKind::Posted;
    Message message;
};

// Largest record a frame may carry (a marker list of several thousand
// entries fits easily).
constexpr uint32_t kMaxFrameData = 16 * 1024 * 1024;

QByteArray EncodeFrame(const Frame &frame);
// Takes the complete frames off the front of buffer. False (and the buffer
// left as it was after the last good frame) on a malformed frame: an unknown
// kind or a size above kMaxFrameData; the connection is then closed.
bool DecodeFrames(QByteArray &buffer, std::vector<Frame> &out);

// The process at the other end of a connected local socket, 0 when unknown;
// uid gets its user id.
int64_t PeerProcessId(qintptr socketDescriptor, uint32_t *uid = nullptr);
// True when pid is ancestor or one of its descendants (a wrapper script
// that starts the real program still counts).
bool IsProcessOrDescendant(int64_t pid, int64_t ancestor);

class MessageChannel;

// Handler of incoming messages; its result is the answer of a sent message.
using MessageHandler = std::function<uint32_t(const Message &)>;

// The host side: one listening socket, any number of approved peers.
class MessageWindow : public QObject
{
public:
    explicit MessageWindow(QObject *parent = nullptr);
    ~MessageWindow() override;

    // Picks a free handle and starts listening. False when no socket could
    // be created.
    bool Create();
    WindowHandle Handle() const { return m_handle; }

    // The native window given to peers for embedding (0: none).
    void SetNativeWindow(WindowHandle native) { m_native = native; }

    // Decides on each connecting process id; without it nobody is accepted.
    std::function<bool(int64_t pid)> AcceptPeer;
    MessageHandler OnMessage;

    // To the peer whose handle is target; lost (0 / false) when there is none.
    uint32_t SendMessage(WindowHandle target, uint32_t msg, uint32_t wParam, uint32_t lParam);
    uint32_t SendCopyData(WindowHandle target, uint32_t wParam, uint32_t code, const QByteArray &data);
    bool PostMessage(WindowHandle target, uint32_t msg, uint32_t wParam, uint32_t lParam);
    // True when the peer's handle is a native window of the display (it
    // can then be moved and sized with MoveNativeWindow, platform/ui).
    bool IsNativePeer(WindowHandle target) const;
    // True when target is the handle of a connected peer (messages to it
    // reach somebody).
    bool IsPeer(WindowHandle target) const { return Find(target) != nullptr; }

    // Reads and handles what the peers have sent so far without the event
    // loop (for waits that must not run it); sent messages get their answer.
    void Pump();

    // Connections refused by the peer check so far.
    int RefusedPeers() const { return m_refused; }
    // Approved connections closed so far because they sent a malformed
    // frame.
    int MalformedPeers() const { return m_malformed; }

private:
    void NewConnection();
    MessageChannel *Find(WindowHandle target) const;

    QLocalServer *m_server = nullptr;
    WindowHandle m_handle = 0;
    WindowHandle m_native = 0;
    QList<MessageChannel *> m_channels;
    int m_refused = 0;
    int m_malformed = 0;
};

// The peer side: one connection to a host window.
class MessageWindowClient : public QObject
{
public:
    explicit MessageWindowClient(QObject *parent = nullptr);
    ~MessageWindowClient() override;

    // Connects to the host and announces self (native: self is a native
    // window the host may move). Waits up to timeoutMs for the host's hello.
    bool Connect(WindowHandle host, WindowHandle self, bool native, int timeoutMs = 5000);
    WindowHandle HostNativeWindow() const { return m_hostNative; }
    bool IsConnected() const;

    MessageHandler OnMessage;
    std::function<void()> OnDisconnected;

    uint32_t SendMessage(uint32_t msg, uint32_t wParam, uint32_t lParam);
    uint32_t SendCopyData(uint32_t wParam, uint32_t code, const QByteArray &data);
    bool PostMessage(uint32_t msg, uint32_t wParam, uint32_t lParam);

private:
    MessageChannel *m_channel = nullptr;
    WindowHandle m_hostNative = 0;
};

} // namespace WindowMessages
