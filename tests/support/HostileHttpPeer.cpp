/*
 * A local HTTP server that answers each connection's request with a chosen misbehaviour. Each
 * accepted socket gathers bytes until the blank line that ends a request head. It then counts the
 * request, keeps the head and calls answer(). Depending on m_behaviour, answer() says nothing,
 * streams without end, trickles one byte at a time, sends a gzip body that inflates far beyond its
 * size, or plays a script of timed pieces through sendScript(). m_sent and m_hangUps count the
 * bytes written and the disconnections.
 */
#include "tests/support/HostileHttpPeer.h"

#include <QDataStream>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

HostileHttpPeer::HostileHttpPeer(Behaviour behaviour, const QHostAddress &address)
    : m_behaviour(behaviour)
{
    // Port 0 lets the system choose a free port, which url() reads back from the server.
    m_server.listen(address, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setParent(this);
            // One buffer per socket, deleted when the socket is destroyed.
            auto *head = new QByteArray;
            connect(s, &QObject::destroyed, s, [head] { delete head; });
            connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                // Only the first arrival of the head's end triggers an answer, so each connection
                // is answered once; later bytes on it are only gathered.
                const bool before = head->contains("\r\n\r\n");
                *head += s->readAll();
                if (!before && head->contains("\r\n\r\n")) {
                    ++m_requests;
                    m_lastHead = head->left(head->indexOf("\r\n\r\n"));
                    answer(s);
                }
            });
            connect(s, &QTcpSocket::disconnected, s, [this, s] {
                ++m_hangUps;
                s->deleteLater();
            });
        }
    });
}

namespace {

// The standard reflected CRC-32 that gzip's trailer needs; for "123456789" it gives 0xcbf43926.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A gzip member of the bytes: qCompress's zlib stream without its length
// prefix, zlib header and Adler-32, between gzip's header and trailer.
QByteArray gzipOf(const QByteArray &bytes)
{
    const QByteArray zlib = qCompress(bytes, 9);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    // Skips qCompress's 4-byte length and the 2-byte zlib header, and drops the 4-byte Adler-32,
    // leaving the raw deflate data.
    out += zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    QDataStream trailer(&out, QIODevice::Append);
    trailer.setByteOrder(QDataStream::LittleEndian);
    // gzip's trailer: the CRC-32, then the input size modulo 2^32, both little-endian.
    trailer << crc32Of(bytes) << quint32(bytes.size());
    return out;
}

} // namespace

QString HostileHttpPeer::url(const QString &path) const
{
    return QStringLiteral("http://%1:%2%3").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()).arg(path);
}

void HostileHttpPeer::setScript(QList<Piece> pieces, Ending ending)
{
    m_scripts = {{std::move(pieces), ending}};
}

void HostileHttpPeer::answer(QTcpSocket *socket)
{
    switch (m_behaviour) {
    case Behaviour::Silent:
        return;
    case Behaviour::Endless: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        const QByteArray piece(64 * 1024, 'x');
        const auto feed = [this, socket, piece] {
            // At most four pieces (256 KiB) wait in the socket's buffer; each bytesWritten tops it
            // up again, so memory stays bounded while the reader is slow.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * piece.size()) {
                socket->write(piece);
                m_sent += piece.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
        return;
    }
    case Behaviour::Trickle: {
        // Announces 1000 bytes but sends one every 50 ms, so the whole body would take 50 seconds.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n");
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write("1");
            ++m_sent;
        });
        timer->start(50);
        return;
    }
    case Behaviour::GzipBomb: {
        // Built once and shared by all connections: 9 MB of zeros that compress to a small body.
        static const QByteArray bomb = gzipOf(QByteArray(9 * 1000 * 1000, '\0'));
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\n"
                      "Connection: close\r\n\r\n");
        socket->write(bomb);
        m_sent += bomb.size();
        socket->disconnectFromHost();
        return;
    }
    case Behaviour::Scripted:
        if (!m_scripts.isEmpty())
            sendScript(socket, m_scripts.at(std::min<qsizetype>(m_requests, m_scripts.size()) - 1), 0);
        return;
    }
}

void HostileHttpPeer::sendScript(QTcpSocket *socket, const Script &script, qsizetype next)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (next < script.pieces.size()) {
        // The script is captured by value so a delayed send still has its pieces. Each send writes
        // its piece and then moves on to the next one.
        const auto send = [this, socket, script, next] {
            const QByteArray &bytes = script.pieces.at(next).bytes;
            socket->write(bytes);
            // Into the system at once, so that a pause after it is a pause
            // on the wire.
            socket->flush();
            m_sent += bytes.size();
            sendScript(socket, script, next + 1);
        };
        if (script.pieces.at(next).pauseMs > 0)
            QTimer::singleShot(script.pieces.at(next).pauseMs, socket, send);
        else
            send();
        return;
    }
    switch (script.ending) {
    case Ending::Close:
        socket->disconnectFromHost();
        break;
    case Ending::Reset: {
        // What was written is in the system; a zero linger makes the close
        // a reset.
        const linger now{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket->abort();
        break;
    }
    // The connection stays open until the other side hangs up.
    case Ending::KeepOpen:
        break;
    }
}
