/*
 * Passes window-style messages between processes over local sockets. A MessageWindow listens under
 * a name built from the user id and a random handle, and a MessageWindowClient connects to it by
 * that handle. Each connection is wrapped in a MessageChannel, which buffers bytes, cuts them into
 * fixed-header frames with DecodeFrames and dispatches them by kind. A sent message blocks in Send
 * until an answer frame arrives or a timeout ends the connection; posted messages get no answer.
 * Each side says who it is in a Hello frame: the host takes messages only from channels that have
 * sent one, and Connect waits for the host's Hello.
 */
#include "platform/MessageWindow.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace WindowMessages {

namespace {

// Seven 32-bit words: kind, from, msg, wParam, lParam, code and the length of the data that
// follows.
constexpr int kHeaderSize = 7 * 4;
// How long a sent message waits for the other side's answer before the
// connection is given up as hung.
constexpr int kAnswerTimeoutMs = 5000;

void PutU32(char *p, uint32_t v)
{
    // Words are little-endian on the wire whatever the host's byte order, so both sides read the
    // same values.
    qToLittleEndian<quint32>(v, p);
}

uint32_t GetU32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

QString ChannelName(WindowHandle host)
{
    // The name holds the user id, which keeps different users' channels apart, then the handle as
    // eight upper-case hex digits; for example, handle 6699 ends the name in 00001A2B.
    return QStringLiteral("orvel-window-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QStringLiteral("%1").arg(host, 8, 16, QLatin1Char('0')).toUpper());
}

QByteArray EncodeFrame(const Frame &frame)
{
    QByteArray out(kHeaderSize, '\0');
    char *p = out.data();
    PutU32(p, static_cast<uint32_t>(frame.kind));
    PutU32(p + 4, frame.message.from);
    PutU32(p + 8, frame.message.msg);
    PutU32(p + 12, frame.message.wParam);
    PutU32(p + 16, frame.message.lParam);
    PutU32(p + 20, frame.message.code);
    // The header is always kHeaderSize bytes, followed by the data as it is, so its length word
    // tells the reader where the frame ends.
    PutU32(p + 24, static_cast<uint32_t>(frame.message.data.size()));
    out.append(frame.message.data);
    return out;
}

bool DecodeFrames(QByteArray &buffer, std::vector<Frame> &out)
{
    qsizetype pos = 0;
    bool ok = true;
    // Decodes as many whole frames as the buffer holds and removes them; a partial frame stays at
    // the front for the next read.
    while (buffer.size() - pos >= kHeaderSize) {
        const char *p = buffer.constData() + pos;
        const uint32_t kind = GetU32(p);
        const uint32_t size = GetU32(p + 24);
        // A kind outside 1 to 4, or data over kMaxFrameData, makes the frame malformed. Decoding
        // stops and returns false, but frames before it are still returned. The size is checked
        // before waiting for the data, so an oversized length never waits for more bytes.
        if (kind < 1 || kind > 4 || size > kMaxFrameData) {
            ok = false;
            break;
        }
        // For example, when the header announces 10 bytes of data but only 6 follow, the loop
        // stops and the frame is kept for later.
        if (buffer.size() - pos - kHeaderSize < static_cast<qsizetype>(size))
            break;
        Frame f;
        f.kind = static_cast<FrameKind>(kind);
        f.message.from = GetU32(p + 4);
        f.message.msg = GetU32(p + 8);
        f.message.wParam = GetU32(p + 12);
        f.message.lParam = GetU32(p + 16);
        f.message.code = GetU32(p + 20);
        f.message.data = QByteArray(p + kHeaderSize, size);
        out.push_back(std::move(f));
        pos += kHeaderSize + size;
    }
    // Frames already copied out are removed even when decoding failed.
    buffer.remove(0, pos);
    return ok;
}

int64_t PeerProcessId(qintptr socketDescriptor, uint32_t *uid)
{
    struct ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the pid and uid of the process at the other end of a Unix socket; 0 is
    // returned when they are unknown, including for a negative descriptor.
    if (socketDescriptor < 0
        || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return 0;
    if (uid)
        *uid = cred.uid;
    return cred.pid;
}

bool IsProcessOrDescendant(int64_t pid, int64_t ancestor)
{
    if (pid <= 0 || ancestor <= 0)
        return false;
    // Walk up the parent chain through /proc; a chain ends at process 1.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        // The pid itself counts as its own descendant. The walk takes at most 64 steps up, and a
        // chain that has not reached ancestor by then counts as not descended.
        if (pid == ancestor)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            return false;
        // After ") " the fields are the state and then the ppid, so index 1 is the parent's pid.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2)
            return false;
        // A parent of 1 or lower ends the walk with false.
        pid = fields.at(1).toLongLong();
    }
    return false;
}

// One connection with its framing, its synchronous answers and its peer.
class MessageChannel : public QObject
{
public:
    MessageChannel(QLocalSocket *socket, WindowHandle self, QObject *parent)
        : QObject(parent), m_socket(socket), m_self(self)
    {
        // Parenting the socket to the channel ties its lifetime to the channel, so deleting the
        // channel deletes the socket.
        m_socket->setParent(this);
        connect(m_socket, &QLocalSocket::readyRead, this, [this] { ReadAvailable(); });
        // A disconnect is reported through OnClosed, which the owner uses to drop and delete the
        // channel.
        connect(m_socket, &QLocalSocket::disconnected, this, [this] {
            if (OnClosed)
                OnClosed(this);
        });
    }

    // The handle the peer gave in its Hello wParam; 0 until then.
    WindowHandle peer = 0;
    bool peerNative = false;
    bool helloSeen = false;
    WindowHandle helloWParam = 0;
    MessageHandler OnMessage;
    std::function<void(MessageChannel *)> OnClosed;
    std::function<void(MessageChannel *)> OnHello;
    // A malformed frame arrived; the connection is closed next.
    std::function<void(MessageChannel *)> OnMalformed;

    bool IsOpen() const { return m_socket->state() == QLocalSocket::ConnectedState; }

    void Pump()
    {
        // waitForReadyRead(0) polls the socket without blocking, for callers that have no running
        // event loop.
        if (IsOpen() && (m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(0)))
            ReadAvailable();
    }

    void Write(const Frame &f)
    {
        if (!IsOpen())
            return;
        m_socket->write(EncodeFrame(f));
        // flush writes the frame out at once rather than leaving it to the event loop, since Send
        // then blocks in its own wait loop.
        m_socket->flush();
    }

    uint32_t Send(Message m)
    {
        if (!IsOpen())
            return 0;
        // The sender's handle is always stamped from the channel, whatever the caller set.
        m.from = m_self;
        Write({FrameKind::Sent, m});
        // Wait for the answer; sent messages of the other side are handled
        // meanwhile (as a window does while it waits), posted ones later.
        QDeadlineTimer deadline(kAnswerTimeoutMs);
        // While m_waiting is set, Handle takes an Answer frame as the result; at other times an
        // answer is dropped.
        m_waiting = true;
        m_answered = false;
        while (!m_answered && IsOpen()) {
            // Frames already buffered are read first; otherwise the wait blocks for the remaining
            // time, at least 1 ms.
            if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(static_cast<int>(
                                                                             qMax<qint64>(1, deadline.remainingTime()))))
                ReadAvailable();
            // For example, when 5000 ms pass with no answer, the socket is aborted, the loop ends
            // and 0 is returned.
            if (!m_answered && deadline.hasExpired()) {
                // A peer that does not answer is treated as gone.
                m_socket->abort();
                break;
            }
        }
        m_waiting = false;
        // 0 also stands for no answer, so a handler answering 0 and a lost peer look the same to
        // the caller.
        return m_answered ? m_answer : 0;
    }

    void Post(Message m)
    {
        m.from = m_self;
        Write({FrameKind::Posted, m});
    }

    void ReadAvailable()
    {
        m_buffer.append(m_socket->readAll());
        std::vector<Frame> frames;
        const bool ok = DecodeFrames(m_buffer, frames);
        for (Frame &f : frames)
            Handle(f);
        // Frames decoded before a bad one are handled first. Then the buffer is dropped,
        // OnMalformed is told and the connection is aborted.
        if (!ok) {
            m_buffer.clear();
            if (OnMalformed)
                OnMalformed(this);
            m_socket->abort();
        }
    }

private:
    void Handle(const Frame &f)
    {
        switch (f.kind) {
        case FrameKind::Answer:
            if (m_waiting) {
                m_answer = f.message.lParam;
                m_answered = true;
            }
            break;
        case FrameKind::Hello:
            // The Hello carries the peer's handle in wParam, and an lParam of 1 marks the peer as
            // native.
            helloSeen = true;
            helloWParam = f.message.wParam;
            peer = f.message.wParam;
            peerNative = f.message.lParam == 1;
            if (OnHello)
                OnHello(this);
            break;
        case FrameKind::Sent: {
            // Each sent frame gets exactly one Answer frame, carrying the handler's result in
            // lParam, or 0 without a handler.
            const uint32_t result = OnMessage ? OnMessage(f.message) : 0;
            Write({FrameKind::Answer, Message{m_self, f.message.msg, 0, result, 0, {}}});
            break;
        }
        case FrameKind::Posted:
            // A sent message from the other side is handled at once even while waiting, since its
            // sender blocks for the answer. A posted one needs no answer, so it can wait.
            if (m_waiting) {
                // Posted messages wait for the message loop.
                QTimer::singleShot(0, this, [this, m = f.message] {
                    if (OnMessage)
                        OnMessage(m);
                });
            } else if (OnMessage) {
                OnMessage(f.message);
            }
            break;
        }
    }

    QLocalSocket *m_socket;
    WindowHandle m_self;
    QByteArray m_buffer;
    bool m_waiting = false;
    bool m_answered = false;
    uint32_t m_answer = 0;
};

// ---- host ----

MessageWindow::MessageWindow(QObject *parent)
    : QObject(parent)
{
}

MessageWindow::~MessageWindow()
{
    // Stops listening for new connections; the channels are children of this object and go with
    // it.
    if (m_server)
        m_server->close();
}

bool MessageWindow::Create()
{
    // Repeated calls keep the first server and handle.
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    // UserAccessOption restricts the socket to the current user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Handles are drawn from 0x10000 up to, but not including, 0x7FFFFFFF, so 0, which Find
        // treats as no target, is never chosen.
        const WindowHandle h = QRandomGenerator::global()->bounded(0x00010000u, 0x7FFFFFFFu);
        const QString name = ChannelName(h);
        if (server->listen(name)) {
            m_server = server;
            m_handle = h;
            connect(m_server, &QLocalServer::newConnection, this, &MessageWindow::NewConnection);
            return true;
        }
        // A name in use belongs either to a live host or to a leftover file. A probe that connects
        // within 100 ms means a live host, and the next handle is tried.
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            // A socket file left by a process that ended: reuse the name
            // only when nobody answers on it.
            QLocalSocket probe;
            probe.connectToServer(name);
            if (!probe.waitForConnected(100)) {
                QLocalServer::removeServer(name);
                if (server->listen(name)) {
                    m_server = server;
                    m_handle = h;
                    connect(m_server, &QLocalServer::newConnection, this, &MessageWindow::NewConnection);
                    return true;
                }
            }
        }
    }
    // After 64 handles that could not be listened on, the server is deleted and Create returns
    // false.
    delete server;
    return false;
}

void MessageWindow::NewConnection()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        uint32_t uid = 0;
        const int64_t pid = PeerProcessId(socket->socketDescriptor(), &uid);
        // A peer is refused unless its pid is known, its uid is this user's and AcceptPeer
        // approves it; without an AcceptPeer every peer is refused. Each refusal is counted in
        // m_refused.
        if (pid <= 0 || uid != ::getuid() || !AcceptPeer || !AcceptPeer(pid)) {
            ++m_refused;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *channel = new MessageChannel(socket, m_handle, this);
        channel->OnMessage = [this, channel](const Message &m) -> uint32_t {
            // Messages count only from a peer that said who it is.
            if (!channel->helloSeen || !OnMessage)
                return 0;
            // from is replaced by the handle the peer declared in its Hello, so handlers see the
            // channel's peer rather than what the frame claims.
            Message copy = m;
            copy.from = channel->peer;
            return OnMessage(copy);
        };
        channel->OnHello = [this](MessageChannel *c) {
            // The host replies to every Hello it receives, repeats included.
            c->Write({FrameKind::Hello, Message{m_handle, 0, m_native, 0, 0, {}}});
        };
        channel->OnMalformed = [this](MessageChannel *) { ++m_malformed; };
        channel->OnClosed = [this](MessageChannel *c) {
            // The channel is removed from the list before deleteLater, so Find and Pump never
            // reach a channel that is about to be deleted.
            m_channels.removeOne(c);
            c->deleteLater();
        };
        m_channels.append(channel);
        // Bytes that arrived before the channel connected to readyRead would raise no signal, so
        // they are read now.
        if (socket->bytesAvailable() > 0)
            channel->ReadAvailable();
    }
}

void MessageWindow::Pump()
{
    // Iterates a copy because a channel's handlers may remove channels from m_channels during the
    // loop.
    const QList<MessageChannel *> channels = m_channels;
    for (MessageChannel *c : channels)
        c->Pump();
}

MessageChannel *MessageWindow::Find(WindowHandle target) const
{
    // Handle 0 matches nothing. Only open channels whose peer has sent a Hello are found, the
    // first one when several share a handle.
    if (target == 0)
        return nullptr;
    for (MessageChannel *c : m_channels)
        if (c->helloSeen && c->peer == target && c->IsOpen())
            return c;
    return nullptr;
}

uint32_t MessageWindow::SendMessage(WindowHandle target, uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    MessageChannel *c = Find(target);
    // Gives 0 when no channel has that peer, the same as an unanswered send.
    return c ? c->Send(Message{0, msg, wParam, lParam, 0, {}}) : 0;
}

uint32_t MessageWindow::SendCopyData(WindowHandle target, uint32_t wParam, uint32_t code, const QByteArray &data)
{
    MessageChannel *c = Find(target);
    return c ? c->Send(Message{0, WM_COPYDATA, wParam, 0, code, data}) : 0;
}

bool MessageWindow::PostMessage(WindowHandle target, uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    MessageChannel *c = Find(target);
    if (!c)
        return false;
    c->Post(Message{0, msg, wParam, lParam, 0, {}});
    return true;
}

bool MessageWindow::IsNativePeer(WindowHandle target) const
{
    MessageChannel *c = Find(target);
    return c && c->peerNative;
}

// ---- peer ----

MessageWindowClient::MessageWindowClient(QObject *parent)
    : QObject(parent)
{
}

MessageWindowClient::~MessageWindowClient() = default;

bool MessageWindowClient::Connect(WindowHandle host, WindowHandle self, bool native, int timeoutMs)
{
    // The socket has no parent until the channel adopts it, so a failed connect deletes it here.
    auto *socket = new QLocalSocket;
    socket->connectToServer(ChannelName(host));
    if (!socket->waitForConnected(timeoutMs)) {
        delete socket;
        return false;
    }
    // A second Connect replaces the earlier channel, deleting it and its socket.
    delete m_channel;
    m_channel = new MessageChannel(socket, self, this);
    m_channel->OnMessage = [this](const Message &m) -> uint32_t { return OnMessage ? OnMessage(m) : 0; };
    m_channel->OnClosed = [this](MessageChannel *) {
        if (OnDisconnected)
            OnDisconnected();
    };
    // The Hello goes first because the host ignores every message from a peer until it has one.
    m_channel->Write({FrameKind::Hello, Message{self, 0, self, native ? 1u : 0u, 0, {}}});
    QDeadlineTimer deadline(timeoutMs);
    // Waits for the host's Hello, reading frames as they come; messages that arrive before it
    // still reach OnMessage.
    while (!m_channel->helloSeen && m_channel->IsOpen() && !deadline.hasExpired()) {
        if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            m_channel->ReadAvailable();
    }
    // Without the host's Hello within timeoutMs, Connect fails.
    if (!m_channel->helloSeen)
        return false;
    m_hostNative = m_channel->helloWParam;
    return true;
}

bool MessageWindowClient::IsConnected() const
{
    return m_channel && m_channel->IsOpen();
}

uint32_t MessageWindowClient::SendMessage(uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    return m_channel ? m_channel->Send(Message{0, msg, wParam, lParam, 0, {}}) : 0;
}

uint32_t MessageWindowClient::SendCopyData(uint32_t wParam, uint32_t code, const QByteArray &data)
{
    return m_channel ? m_channel->Send(Message{0, WM_COPYDATA, wParam, 0, code, data}) : 0;
}

bool MessageWindowClient::PostMessage(uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    // Posting needs an open channel, and a closed one is reported as false, where SendMessage
    // gives 0.
    if (!IsConnected())
        return false;
    m_channel->Post(Message{0, msg, wParam, lParam, 0, {}});
    return true;
}

} // namespace WindowMessages
