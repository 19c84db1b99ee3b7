#include "connection/ClientDataConnection.h"

#include "records/ServerXml.h"

#include "common/Exception.h"
#include "common/SysUtil.h"
#include "common/TextUtil.h"
#include "common/Translator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>

Q_LOGGING_CATEGORY(lcLink, "Comms.ClientDataConnection", QtInfoMsg)

// A message sent in one packet is accepted up to the size of one joined
// from parts.
static_assert(ClientHdlc::DefaultMaxFrameSize == PacketAssembler::MaxMessageSize + PacketHeader::Size);

namespace {

// The socket takes bytes into its own buffer; beyond this many unsent bytes
// there the link keeps its frames queued instead, as a non-blocking send
// that accepts nothing would.
constexpr qint64 SocketBacklog = 64 * 1024;

constexpr quint8 DirectionSent = 0;
constexpr quint8 DirectionReceived = 1;

const char *const kStateNames[] = {
    "stInitial", "stStarted", "stWaiting4Connection", "stConnected", "stWaiting4SignIn", "stSignedIn",
    "stWaiting4Answer",
};

// Long before any real time: the first tick after Start connects at once.
constexpr qint64 LongAgo = 0;

} // namespace

const char *ConnectionStateName(int state)
{
    return state >= stInitial && state <= stWaiting4Answer ? kStateNames[state] : "?";
}

ClientDataConnection::ClientDataConnection(const QString &distribution, const QString &host, int port,
                                           const QString &company, const QString &user, const QString &password,
                                           const QString &language, QObject *parent)
    : QObject(parent)
    , m_beep([](int, int) { SysUtil::Beep(); })
    , m_tcpPipe(QStringLiteral("ClientDataConnectionTcp"), DebugAppPipe::EnabledInRegistry())
    , m_framePipe(QStringLiteral("ClientDataConnectionFrame"), DebugAppPipe::EnabledInRegistry())
    , m_login{company, user, password, distribution, language}
    , m_host(host)
    , m_port(port)
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &ClientDataConnection::SocketConnect);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientDataConnection::SocketDisconnect);
    // channelReadyRead, unlike readyRead, also comes while a read handler
    // runs a nested event loop (a blocking request made from the login
    // callback): the bytes are then decoded at once, in order.
    connect(m_socket, &QTcpSocket::channelReadyRead, this, &ClientDataConnection::SocketRead);
    // Room again in the socket: what the send buffer still holds goes on.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!m_sendBuffer.isEmpty())
            PumpNow();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ClientDataConnection::SocketError);
    m_timer.setInterval(m_timing.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ClientDataConnection::TimerTick);
    m_timer.start();
    m_lastTrafficMs = nowMs();
}

ClientDataConnection::~ClientDataConnection()
{
    Stop();
    m_timer.stop();
    // The socket is a child; silence it before it goes with QObject's
    // destructor, when this object is no longer whole.
    m_socket->disconnect(this);
    m_socket->abort();
    m_ending.Release();
}

void ClientDataConnection::SetTiming(const Timing &timing)
{
    m_timing = timing;
    m_timer.setInterval(m_timing.tickMs);
}

void ClientDataConnection::SetServer(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

void ClientDataConnection::SetCredentials(const QString &company, const QString &user, const QString &password)
{
    m_login.company = company;
    m_login.user = user;
    m_login.password = password;
}

// ---- time ----

qint64 ClientDataConnection::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 ClientDataConnection::wholeSecondsBetween(qint64 earlierMs, qint64 laterMs) const
{
    const qint64 unit = qMax(1, m_timing.secondMs);
    return laterMs / unit - earlierMs / unit;
}

quint32 ClientDataConnection::tickCount() const
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

// ---- state ----

void ClientDataConnection::setState(int state)
{
    if (state == m_state)
        return;
    const int from = m_state;
    m_state = qint8(state);
    qCDebug(lcLink) << ConnectionStateName(from) << "->" << ConnectionStateName(state);
    emit StateChanged(from, state);
}

void ClientDataConnection::Start()
{
    m_lastAttemptMs = LongAgo;
    setState(stStarted);
}

void ClientDataConnection::Stop()
{
    setState(stInitial);
}

void ClientDataConnection::beep()
{
    if (m_beep)
        m_beep(5000, 1000);
}

void ClientDataConnection::deactivateSocket()
{
    // No disconnected() from our own abort: it would re-enter the state
    // machine halfway through a restart.
    const QSignalBlocker block(m_socket);
    m_socket->abort();
    m_ending.Release();
}

void ClientDataConnection::dropQuietly()
{
    deactivateSocket();
    setState(stStarted);
    m_lastAttemptMs = nowMs();
    m_decoder.Reset();
    m_sendBuffer.clear();
    m_mirrorSegments.clear();
    m_received.clear();
    m_receivedPos = 0;
}

void ClientDataConnection::restart()
{
    setState(stWaiting4Connection);
    m_lastAttemptMs = nowMs();
    deactivateSocket();
    m_decoder.Reset();
    m_sendBuffer.clear();
    m_mirrorSegments.clear();
    m_answer.clear();
    m_assembler.Reset();
    m_notifications.clear();
    m_received.clear();
    m_receivedPos = 0;
    if (!IsTcpPort(m_port)) {
        qCWarning(lcLink) << "no connection to" << m_host << "on" << m_port << ": no TCP port has that number";
        setState(stStarted);
        if (m_connectionLost)
            m_connectionLost();
        beep();
        return;
    }
    qCDebug(lcLink) << "connecting to" << m_host << m_port;
    m_socket->connectToHost(m_host, quint16(m_port));
}

bool ClientDataConnection::Close()
{
    if (m_state == stInitial)
        return false;
    deactivateSocket();
    setState(stStarted);
    m_lastAttemptMs = nowMs();
    m_decoder.Reset();
    m_sendBuffer.clear();
    m_mirrorSegments.clear();
    m_received.clear();
    m_receivedPos = 0;
    beep();
    m_answer.clear();
    m_notifications.clear();
    return true;
}

// ---- timer and sending ----

void ClientDataConnection::TimerTick()
{
    m_assembler.Idle(tickCount());
    switch (m_state) {
    case stInitial:
        return;
    case stStarted:
    case stWaiting4Connection:
        if (wholeSecondsBetween(m_lastAttemptMs, nowMs()) > m_timing.reconnectAfter) {
            if (m_forward.port) {
                // Through the forward only while it is up: never to
                // whatever else listens on a local port.
                const int port = m_forward.port();
                if (port <= 0)
                    return;
                m_port = port;
            }
            restart();
        }
        return;
    case stConnected:
        if (m_forward.peer) {
            switch (m_forward.peer(m_socket->localPort(), m_socket->peerPort())) {
            case Peer::Ours:
                break;
            case Peer::NotYetKnown:
                // Waiting in the forward's queue: the SSH client takes it
                // at its own pace, which a busy machine slows down.
                if (!m_connectedFor.hasExpired(m_timing.forwardAcceptMs))
                    return;
                [[fallthrough]];
            case Peer::Foreign:
                qCWarning(lcLink) << "the far end of" << m_host << m_port << "is not the forward; nothing sent";
                dropQuietly();
                return;
            }
        }
        SendLogin();
        enterAndSend(stWaiting4SignIn);
        return;
    default:
        // Bytes that arrived while a nested event loop ran inside a read
        // handler get no readyRead of their own; take them here.
        ProcessIncoming();
        if (m_state >= stWaiting4SignIn)
            Pump();
        return;
    }
}

void ClientDataConnection::Pump()
{
    const qint64 now = nowMs();
    if (!m_sendBuffer.isEmpty()) {
        qint64 accepted = 0;
        if (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < SocketBacklog) {
            m_ending.BeforeWrite();
            accepted = m_socket->write(m_sendBuffer);
        }
        if (accepted > 0) {
            mirrorSent(accepted);
            m_sendBuffer.remove(0, accepted);
            // Out to the system now rather than at the next turn of the
            // event loop.
            m_socket->flush();
        }
        m_lastTrafficMs = now;
        return;
    }
    if (wholeSecondsBetween(m_lastTrafficMs, now) > m_timing.keepAliveAfter) {
        m_lastTrafficMs = now;
        static const char keepAlive[] = {0x7E, 0x7E, 0x7E, 0x7E};
        qint64 sent = -1;
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_ending.BeforeWrite();
            sent = m_socket->write(keepAlive, sizeof keepAlive);
        }
        if (sent <= 0) {
            qCDebug(lcLink) << "keep-alive not sent; link dropped";
            dropQuietly();
        }
    }
}

void ClientDataConnection::mirrorSent(qsizetype count)
{
    if (!m_tcpPipe.IsEnabled())
        return;
    qsizetype offset = 0;
    while (count > 0 && !m_mirrorSegments.isEmpty()) {
        MirrorSegment &seg = m_mirrorSegments.first();
        const qsizetype take = qMin(count, seg.length - seg.sent);
        if (seg.masked.isNull())
            m_tcpPipe.WriteDirected(DirectionSent, QByteArrayView(m_sendBuffer.constData() + offset, take));
        seg.sent += take;
        offset += take;
        count -= take;
        if (seg.sent == seg.length) {
            // A masked frame is shown whole once its last byte has left.
            if (!seg.masked.isNull())
                m_tcpPipe.WriteDirected(DirectionSent, seg.masked);
            m_mirrorSegments.removeFirst();
        }
    }
}

void ClientDataConnection::queuePacket(const QByteArray &packet, const QByteArray &mirror)
{
    m_framePipe.WriteDirected(DirectionSent, mirror.isNull() ? packet : mirror);
    const QByteArray frame = ClientHdlc::Encode(packet);
    if (m_tcpPipe.IsEnabled())
        m_mirrorSegments.append({frame.size(), 0, mirror.isNull() ? QByteArray() : ClientHdlc::Encode(mirror)});
    m_sendBuffer += frame;
    m_assembler.ResetCounters();
}

void ClientDataConnection::enterAndSend(int state)
{
    // The socket may find the link gone inside the write (a reset that came
    // while the program was busy) and report it there and then: the link is
    // down (stStarted) before the write returns. The state the queued bytes
    // stand for is therefore set first, and whatever the socket reports
    // while they go out has the last word.
    setState(state);
    PumpNow();
}

void ClientDataConnection::PumpNow()
{
    // Before LOGIN has gone out (connecting, or the far end of a forward
    // not yet checked) the tick decides when bytes may leave.
    if (m_state >= stWaiting4SignIn && m_state <= stWaiting4Answer)
        Pump();
}

void ClientDataConnection::SendPacket(const QByteArray &packet)
{
    queuePacket(packet, QByteArray());
    PumpNow();
}

void ClientDataConnection::queuePackets(const PacketList &packets)
{
    for (const QByteArray &p : packets)
        queuePacket(p, QByteArray());
}

void ClientDataConnection::SendPackets(const PacketList &packets)
{
    queuePackets(packets);
    PumpNow();
}

void ClientDataConnection::SendLogin()
{
    try {
        const Requests::Message login = Requests::Login(m_login);
        const Requests::Message masked = Requests::LoginMasked(m_login);
        PacketList real;
        PacketList shown;
        MakePackets(real, login.type, m_answerCounter, login.body, false);
        MakePackets(shown, masked.type, m_answerCounter, masked.body, false);
        // The mirrors never see the password.
        queuePacket(real.first(), shown.first());
    } catch (...) {
        // Nothing sent; the link waits for an answer that will not come.
    }
}

bool ClientDataConnection::sendRequest(const Requests::Message &message)
{
    if (m_state != stSignedIn)
        return false;
    PacketList packets;
    MakePackets(packets, message.type, m_answerCounter, message.body, false);
    // Parts of an earlier answer still being joined are no part of this
    // request's answer: when the next message comes, they must not end it.
    m_assembler.GiveUpAnswer();
    queuePackets(packets);
    m_answerLost = false;
    // A link lost while the request is written ends the request at once
    // (back to stStarted); its wait then returns without an answer.
    enterAndSend(stWaiting4Answer);
    return true;
}

// ---- socket events ----

void ClientDataConnection::SocketConnect()
{
    if (m_state == stWaiting4Connection) {
        // Requests are small and each waits for its answer: no holding
        // them back to fill a segment.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Qt closes its descriptor before it reports the server's close;
        // the watch keeps the connection to ask how it ended.
        if (!m_ending.Attach(m_socket->socketDescriptor()))
            qCDebug(lcLink) << "the end of this connection cannot be told apart";
        setState(stConnected);
        m_lastTrafficMs = nowMs();
        m_connectedFor.start();
    } else {
        Close();
    }
}

void ClientDataConnection::SocketDisconnect()
{
    m_ending.Release();
    setState(stStarted);
}

void ClientDataConnection::SocketError(QAbstractSocket::SocketError error)
{
    // Qt calls the server's orderly close and its reset alike "remote host
    // closed", in a read and in a write. An orderly close is a disconnect,
    // reported next by disconnected(); it neither beeps nor counts as a lost
    // link. A reset is a lost link like any other socket error.
    const TcpEnding::Ending ending =
        error == QAbstractSocket::RemoteHostClosedError ? m_ending.Ended() : TcpEnding::Ending::Unknown;
    m_ending.Release();
    if (error == QAbstractSocket::RemoteHostClosedError && ending != TcpEnding::Ending::Reset)
        return;
    qCDebug(lcLink) << "socket error" << error << m_socket->errorString()
                    << (ending == TcpEnding::Ending::Reset ? "(reset by the server)" : "");
    if (m_state != stInitial) {
        setState(stStarted);
        m_lastAttemptMs = nowMs();
        m_decoder.Reset();
        m_sendBuffer.clear();
        m_mirrorSegments.clear();
        m_received.clear();
        m_receivedPos = 0;
        if (m_connectionLost)
            m_connectionLost();
    } else {
        Close();
    }
    beep();
}

void ClientDataConnection::SocketRead()
{
    if (m_state < stConnected || m_state > stWaiting4Answer)
        return; // the bytes stay in the socket
    ProcessIncoming();
}

// ---- receiving ----

void ClientDataConnection::ProcessIncoming()
{
    if (m_state >= stConnected && m_state <= stWaiting4Answer && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->readAll();
        if (!chunk.isEmpty()) {
            m_lastTrafficMs = nowMs();
            m_tcpPipe.WriteDirected(DirectionReceived, chunk);
            if (m_receivedPos >= m_received.size()) {
                m_received = chunk;
                m_receivedPos = 0;
            } else {
                m_received += chunk;
            }
        }
    }
    // Members only: a nested call made from a dispatch below continues with
    // the next byte, and this loop then continues after it.
    while (m_receivedPos < m_received.size()) {
        const qsizetype used =
            m_decoder.Feed(m_received.constData() + m_receivedPos, m_received.size() - m_receivedPos);
        m_receivedPos += used;
        if (!m_decoder.IsFrameReady())
            continue;
        // A shared copy: decoding in a nested call detaches the decoder's
        // buffer instead of changing this packet. A large frame leaves the
        // decoder with it.
        const QByteArray packet = m_decoder.TakeFrame();
        m_framePipe.WriteDirected(DirectionReceived, packet);
        ReceivePacket(packet);
    }
    if (m_receivedPos >= m_received.size()) {
        m_received.clear();
        m_receivedPos = 0;
    }
}

void ClientDataConnection::ReceivePacket(const QByteArray &packet)
{
    switch (m_assembler.Receive(packet, tickCount())) {
    case PacketAssembler::Result::Whole:
        DispatchMessage(packet);
        break;
    case PacketAssembler::Result::Joined:
        DispatchMessage(m_assembler.TakeMessage());
        break;
    case PacketAssembler::Result::Dropped: {
        // Told in the order they were lost: a message being joined that a
        // part of another one ended comes before that other one. The other
        // one is told only when the first ended no wait: a request that
        // failed on the first was not waiting for the second, and one sent
        // since (a handler of the first may have sent it, or run a nested
        // loop that receives more) has not been answered yet.
        const int count = m_assembler.DroppedCount();
        const quint8 second = m_assembler.DroppedType(count > 1 ? 1 : 0);
        const quint16 counter = m_answerCounter;
        MessageDropped(m_assembler.DroppedType(0));
        if (count > 1 && m_answerCounter == counter)
            MessageDropped(second);
        break;
    }
    case PacketAssembler::Result::Ignored:
        break;
    }
}

void ClientDataConnection::MessageDropped(quint8 type)
{
    // A message the packet layer could not take whole is still the one
    // its type says: a wait for it ends now, as it would with the message.
    // An answer or a login answer is counted as one: the server has sent
    // it, and the next request goes with the count it expects.
    switch (ClassifyMessage(type)) {
    case MessageKind::Answer:
        if (m_state != stWaiting4Answer)
            return; // nothing waits for it: dropped and done
        qCDebug(lcLink) << "answer of type" << type << "dropped - the request fails";
        // The request is over without an answer; the link goes on in step.
        m_answer.clear();
        m_answerLost = true;
        setState(stSignedIn);
        ++m_answerCounter;
        return;
    case MessageKind::LoginAnswer:
        if (m_state != stWaiting4SignIn)
            return;
        // No answer to LOGIN will come on this connection: a new one after
        // the usual pause signs in afresh.
        qCDebug(lcLink) << "login answer dropped - reconnecting";
        setState(stStarted);
        m_lastAttemptMs = nowMs();
        ++m_answerCounter;
        return;
    case MessageKind::Notification:
    case MessageKind::Unexpected:
        // Lost; nothing waits for a notification, and only a whole message
        // of a type the client does not take drops the link.
        return;
    }
}

void ClientDataConnection::DispatchMessage(const QByteArray &message)
{
    const quint8 type = quint8(message.at(0));
    switch (ClassifyMessage(type)) {
    // The counter goes up once the message has been handled, so a request
    // sent from inside the login callback still carries the count from
    // before that answer.
    case MessageKind::LoginAnswer:
        LoginAnswer(GetMessageText(message));
        ++m_answerCounter;
        break;
    case MessageKind::Answer: {
        QByteArray payload;
        GetMessageData(message, payload);
        AnswerReceived(payload);
        ++m_answerCounter;
        break;
    }
    case MessageKind::Notification:
        // A small message still shares the frame decoder's buffer: the
        // queue gets a copy of its own, so that the decoder need not
        // allocate a new buffer for the next frame.
        m_notifications.enqueue(message.isDetached() ? message : QByteArray(message.constData(), message.size()));
        break;
    case MessageKind::Unexpected:
        qCDebug(lcLink) << "unexpected message type" << type << "- link dropped";
        Close();
        ++m_answerCounter;
        break;
    }
}

void ClientDataConnection::AnswerReceived(const QByteArray &payload)
{
    if (m_state == stWaiting4Answer) {
        m_answer = payload;
        m_answerLost = false;
        setState(stSignedIn);
        return;
    }
    // No request pending: the link is out of step with the server.
    qCDebug(lcLink) << "answer without a request - reconnecting";
    setState(stStarted);
    m_lastAttemptMs = nowMs();
}

ClientDataConnection::LoginFields ClientDataConnection::ReadLoginAnswer(const QByteArray &text)
{
    LoginFields f;
    QXmlStreamReader xml(ServerXml::Document(text));
    // A broken document keeps what was read before the fault.
    if (xml.readNextStartElement() && xml.name() == QLatin1String("LOGIN")) {
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            QString *target = name == QLatin1String("STATUS")      ? &f.status
                              : name == QLatin1String("VERSION")   ? &f.version
                              : name == QLatin1String("MESSAGE")   ? &f.message
                              : name == QLatin1String("URL")       ? &f.url
                              : name == QLatin1String("PRIVILEGE") ? &f.privilege
                                                                   : nullptr;
            if (target)
                *target = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                xml.skipCurrentElement();
        }
    }
    return f;
}

void ClientDataConnection::LoginAnswer(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    if (m_state != stWaiting4SignIn) {
        setState(stStarted);
        m_lastAttemptMs = nowMs();
        return;
    }
    const LoginFields answer = ReadLoginAnswer(text);
    const QString &status = answer.status;
    const QString &version = answer.version;
    const QString &message = answer.message;
    const QString &url = answer.url;
    const QString &privilege = answer.privilege;

    if (status == QLatin1String("0") || status == QLatin1String("3")) {
        setState(stSignedIn);
        m_answer.clear();
        m_answerLost = false;
        const int code = status.toInt();
        if (m_loginAnswer)
            m_loginAnswer(code, message, code == 3 ? url : QString(), version, privilege);
        return;
    }

    // Refused: no more reconnection; the owner ends the program.
    m_timer.stop();
    int code;
    QString address = url;
    if (status == QLatin1String("1")) {
        code = 1;
    } else if (status == QLatin1String("2")) {
        code = 2;
        address.clear();
    } else {
        try {
            code = TextUtil::ToInt(status);
        } catch (const EConvertError &) {
            code = -1;
        }
    }
    qCDebug(lcLink) << "login refused with status" << status;
    if (m_loginAnswer)
        m_loginAnswer(code, message, address, version, privilege);
    setState(stStarted);
    m_lastAttemptMs = nowMs();
}

// ---- answers and notifications ----

void ClientDataConnection::ReleaseAnswer()
{
    m_answer = QByteArray();
}

bool ClientDataConnection::GetAnswerData(QByteArray &data) const
{
    if (m_state != stSignedIn || m_answerLost)
        return false;
    data = m_answer;
    return true;
}

bool ClientDataConnection::GetAnswerText(QByteArray &text) const
{
    if (m_state != stSignedIn || m_answerLost)
        return false;
    text = TextPart(m_answer);
    return true;
}

bool ClientDataConnection::GetAnswerText(QString &text) const
{
    QByteArray bytes;
    if (!GetAnswerText(bytes))
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

bool ClientDataConnection::GetNextNotification(QByteArray &message)
{
    message.clear();
    if (m_notifications.isEmpty())
        return false;
    message = m_notifications.dequeue();
    return true;
}

// ---- progress ----

int ClientDataConnection::GetProgress() const
{
    const qint64 expected = m_assembler.ExpectedBytes();
    if (m_state == stWaiting4Answer && expected > 9) {
        // received x 100 / expected, truncated, without the product
        const qint64 received = m_assembler.ReceivedBytes();
        return int(std::min<qint64>(received / expected * 100 + received % expected * 100 / expected, INT_MAX));
    }
    return int((QDateTime::currentMSecsSinceEpoch() / 1000) % 100);
}

QString ClientDataConnection::GetStateText() const
{
    switch (m_state) {
    case stInitial:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*Closed"),
                         QStringLiteral("Połączenie zamknięte"));
    case stStarted:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*Started"),
                         QStringLiteral("Połączenie wystartowane"));
    case stWaiting4Connection:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*WaitingFor"),
                         QStringLiteral("Oczekiwanie na połączenie"));
    case stConnected:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*Open"),
                         QStringLiteral("Połączenie otwarte"));
    case stWaiting4SignIn:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*WaitingForSignIn"),
                         QStringLiteral("Oczekiwanie na potwierdzenie logowania"));
    case stSignedIn:
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*SignIn"),
                         QStringLiteral("Połączenie ustanowione"));
    case stWaiting4Answer:
        if (m_assembler.ReceivedBytes() == 0)
            return WaitingForAnswerText();
        return Translate(QStringLiteral("OrvelClient*ClientDataConnection*SendingData"),
                         QStringLiteral("Przesyłanie danych"));
    default:
        return QString();
    }
}

QString ClientDataConnection::WaitingForAnswerText()
{
    return Translate(QStringLiteral("OrvelClient*ClientDataConnection*WaitingForAnswer"),
                     QStringLiteral("Oczekiwanie na odpowiedź serwera"));
}

// ---- requests ----

bool ClientDataConnection::RequestObjects() { return sendRequest(Requests::RequestObjects()); }
bool ClientDataConnection::Subscribe(const QList<int> &ids) { return sendRequest(Requests::Subscribe(ids)); }
bool ClientDataConnection::Unsubscribe(const QList<int> &ids) { return sendRequest(Requests::Unsubscribe(ids)); }

bool ClientDataConnection::SendCommand(int objectId, const QString &commandHex)
{
    return sendRequest(Requests::SendCommand(objectId, commandHex));
}

bool ClientDataConnection::CheckAlarm(int objectId, qint64 recordId, const QString &description,
                                      const QString &status)
{
    if (m_state != stSignedIn)
        return false;
    try {
        return sendRequest(Requests::CheckAlarm(objectId, recordId, description, status));
    } catch (...) {
        return false;
    }
}

bool ClientDataConnection::RequestAlarmList(int objectId) { return sendRequest(Requests::RequestAlarmList(objectId)); }
bool ClientDataConnection::RequestGprsObjects() { return sendRequest(Requests::RequestGprsObjects()); }

bool ClientDataConnection::SetDelStatus(qint64 recordId, int status)
{
    return sendRequest(Requests::SetDelStatus(recordId, status));
}

bool ClientDataConnection::RequestObjData(int objectId) { return sendRequest(Requests::RequestObjData(objectId)); }
bool ClientDataConnection::RequestDrivers() { return sendRequest(Requests::RequestDrivers()); }
bool ClientDataConnection::RequestGroups() { return sendRequest(Requests::RequestGroups()); }
bool ClientDataConnection::GetObjectConfig(int objectId) { return sendRequest(Requests::GetObjectConfig(objectId)); }
bool ClientDataConnection::GetCompanyConfig() { return sendRequest(Requests::GetCompanyConfig()); }

bool ClientDataConnection::SetObjectConfig(int objectId, const QString &first, const QString &second)
{
    return sendRequest(Requests::SetObjectConfig(objectId, first, second));
}

bool ClientDataConnection::SetCompanyConfig(const QString &first, const QString &second)
{
    return sendRequest(Requests::SetCompanyConfig(first, second));
}

bool ClientDataConnection::RequestReport(const QString &reportType, const QVector<int> &objectIds, double from,
                                         double to, const QString &extraParams)
{
    return sendRequest(Requests::RequestReport(reportType, objectIds, from, to, extraParams));
}

bool ClientDataConnection::RequestGeneralReport(const QVector<int> &objectIds, double from, double to,
                                                int timeCorrection)
{
    return sendRequest(Requests::RequestGeneralReport(objectIds, from, to, timeCorrection));
}

bool ClientDataConnection::RequestDriversReport(const QVector<int> &driverIds, double from, double to)
{
    return sendRequest(Requests::RequestDriversReport(driverIds, from, to));
}

bool ClientDataConnection::RequestAlarmData(qint64 recordId, const QString &text, bool write)
{
    return sendRequest(Requests::RequestAlarmData(recordId, text, write));
}

bool ClientDataConnection::RequestObjInfo(int objectId, const QString &fields, bool write)
{
    return sendRequest(Requests::RequestObjInfo(objectId, fields, write));
}

bool ClientDataConnection::SubscribeAll() { return sendRequest(Requests::SubscribeAll()); }

bool ClientDataConnection::RequestRecData(int objectId, double from, double to)
{
    return sendRequest(Requests::RequestRecData(objectId, from, to));
}

bool ClientDataConnection::RequestTrackData(int objectId, double from, double to)
{
    return sendRequest(Requests::RequestTrackData(objectId, from, to));
}

bool ClientDataConnection::RequestDriverTrackData(int driverId, double from, double to)
{
    return sendRequest(Requests::RequestDriverTrackData(driverId, from, to));
}
