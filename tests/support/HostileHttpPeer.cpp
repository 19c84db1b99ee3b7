#include "tests/support/HostileHttpPeer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

HostileHttpPeer::HostileHttpPeer(Behaviour behaviour)
    : m_behaviour(behaviour)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setParent(this);
            auto *head = new QByteArray;
            connect(s, &QObject::destroyed, s, [head] { delete head; });
            connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                const bool before = head->contains("\r\n\r\n");
                *head += s->readAll();
                if (!before && head->contains("\r\n\r\n")) {
                    ++m_requests;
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

QString HostileHttpPeer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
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
    }
}
