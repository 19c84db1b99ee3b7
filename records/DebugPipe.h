#pragma once
// Local diagnostic mirrors of the server traffic.
//
// The server link owns two of these, "ClientDataConnectionTcp" (raw bytes as
// sent and read) and "ClientDataConnectionFrame" (whole packets). A viewer is
// any local program that connects to the local socket of that name; the
// client contains no reader. Each write first checks for a connected reader
// and drops the data when there is none, so a mirror costs next to nothing
// while nobody watches, never blocks, and keeps nothing for a viewer that
// connects later.
//
// The mirrors are off unless the registry value `DebugPipes` (boolean, under
// "SOFTWARE\Dalvostrem\OrvelClient") is set, since the traffic includes the
// login; when on, the sockets are created accessible to the current user only.
//
// Every message is written as a debug frame (not the server link's framing):
// 7E, the payload bytes escaped, the escaped checksum, 7E. Bytes 00..1F, 7D and
// 7E are escaped as 7D and the byte XOR 20; the checksum makes payload plus
// checksum sum to 0 modulo 256.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace DebugHdlc {
QByteArray Frame(QByteArrayView payload);
void PutEscaped(QByteArray &frame, quint8 byte);
} // namespace DebugHdlc

class DebugAppPipe
{
public:
    // Whether the mirrors are switched on in the registry.
    static bool EnabledInRegistry();

    // enabled: whether this pipe may ever open its socket (normally
    // EnabledInRegistry()); a disabled pipe drops every write.
    explicit DebugAppPipe(const QString &name, bool enabled);
    ~DebugAppPipe();
    DebugAppPipe(const DebugAppPipe &) = delete;
    DebugAppPipe &operator=(const DebugAppPipe &) = delete;

    // Creates the listening socket; on failure the pipe stays closed and
    // every later write tries again.
    void Open();
    void Close();
    bool IsOpen() const;
    bool IsEnabled() const { return m_enabled; }

    // Writes the bytes as they are if, and only if, a reader is connected.
    void Write(const char *bytes, qsizetype count);
    // Writes the debug frame of the bytes.
    void WriteFramed(QByteArrayView bytes);
    // Mirror helper of the link: every byte preceded by the direction byte
    // (0 sent, 1 received), the whole as one debug frame.
    void WriteDirected(quint8 direction, QByteArrayView bytes);

    // The full name of the local socket ("" while closed).
    QString ServerName() const;
    bool HasReader();

    // A reader that stops reading cannot make the client buffer without
    // bound: data beyond this many unsent bytes is dropped.
    static constexpr qsizetype MaxPending = 1024 * 1024;

private:
    void acceptReader();
    bool roomFor(qsizetype count) const;

    QString m_name;
    bool m_enabled;
    std::unique_ptr<QLocalServer> m_server;
    QLocalSocket *m_reader = nullptr; // owned by m_server
};
