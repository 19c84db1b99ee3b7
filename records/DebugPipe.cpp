#include "records/DebugPipe.h"

#include "common/WinRegistry.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace DebugHdlc {

void PutEscaped(QByteArray &frame, quint8 byte)
{
    if (byte < 0x20 || byte == 0x7D || byte == 0x7E) {
        frame.append(char(0x7D));
        frame.append(char(byte ^ 0x20));
    } else {
        frame.append(char(byte));
    }
}

QByteArray Frame(QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + payload.size() / 2 + 4);
    frame.append(char(0x7E));
    quint8 sum = 0;
    for (char c : payload) {
        sum = quint8(sum + quint8(c));
        PutEscaped(frame, quint8(c));
    }
    PutEscaped(frame, quint8(0x100 - sum));
    frame.append(char(0x7E));
    return frame;
}

} // namespace DebugHdlc

bool DebugAppPipe::EnabledInRegistry()
{
    return WinRegistry::ReadBool(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"), QStringLiteral("DebugPipes"),
                                 false);
}

DebugAppPipe::DebugAppPipe(const QString &name, bool enabled)
    : m_name(name), m_enabled(enabled)
{
    Open();
}

DebugAppPipe::~DebugAppPipe()
{
    Close();
}

bool DebugAppPipe::IsOpen() const
{
    return m_server && m_server->isListening();
}

QString DebugAppPipe::ServerName() const
{
    return IsOpen() ? m_server->fullServerName() : QString();
}

void DebugAppPipe::Open()
{
    if (!m_enabled || IsOpen())
        return;
    // One owner per name, as with a single-instance pipe: when another
    // running process answers on it, this pipe stays closed. (Listening
    // would not tell: with restricted access the socket is created aside and
    // renamed over any existing one.) A socket left by a process that died
    // is replaced.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(50)) {
            probe.abort();
            return;
        }
    }
    m_server = std::make_unique<QLocalServer>();
    // Only the current user may connect: the mirror carries the traffic.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(1);
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        m_server.reset();
}

void DebugAppPipe::Close()
{
    m_reader = nullptr;
    m_server.reset(); // closes the listening socket and deletes its readers
}

void DebugAppPipe::acceptReader()
{
    if (m_reader) {
        // Notice a viewer that has gone: pending input (a viewer sends
        // nothing we want) is read and dropped, end of input disconnects.
        if (m_reader->state() == QLocalSocket::ConnectedState && m_reader->bytesAvailable() == 0)
            m_reader->waitForReadyRead(0);
        m_reader->readAll();
        if (m_reader->state() != QLocalSocket::ConnectedState) {
            m_reader->abort();
            m_reader->deleteLater();
            m_reader = nullptr;
            // Start a fresh cycle; whatever is being written now is lost.
            Close();
            Open();
            return;
        }
    }
    m_server->waitForNewConnection(0);
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        if (m_reader) {
            // One viewer at a time.
            s->abort();
            s->deleteLater();
            continue;
        }
        m_reader = s;
    }
}

bool DebugAppPipe::HasReader()
{
    if (!m_enabled)
        return false;
    if (!IsOpen()) {
        Open();
        return false; // a new socket has no reader yet
    }
    acceptReader();
    return m_reader != nullptr;
}

bool DebugAppPipe::roomFor(qsizetype count) const
{
    // One message always fits into an empty queue; beyond that a reader that
    // does not keep up loses data instead of making the client buffer it.
    const qsizetype pending = m_reader->bytesToWrite();
    return pending == 0 || pending + count <= MaxPending;
}

void DebugAppPipe::Write(const char *bytes, qsizetype count)
{
    if (!HasReader() || count <= 0)
        return;
    if (!roomFor(count))
        return; // a short write is not completed later
    m_reader->write(bytes, count);
    m_reader->flush();
}

void DebugAppPipe::WriteFramed(QByteArrayView bytes)
{
    if (!HasReader())
        return;
    const QByteArray frame = DebugHdlc::Frame(bytes);
    if (!roomFor(frame.size()))
        return;
    m_reader->write(frame);
    m_reader->flush();
}

void DebugAppPipe::WriteDirected(quint8 direction, QByteArrayView bytes)
{
    if (!HasReader())
        return;
    QByteArray payload(bytes.size() * 2, char(direction));
    for (qsizetype i = 0; i < bytes.size(); ++i)
        payload[2 * i + 1] = bytes[i];
    const QByteArray frame = DebugHdlc::Frame(payload);
    if (!roomFor(frame.size()))
        return;
    m_reader->write(frame);
    m_reader->flush();
}
