/*
 * Runs a loopback server on a port the system picks; each connection's bytes gather in m_pending
 * until the blank line ending the head, then the request line is logged, the hook runs and the
 * canned answer goes out before the socket closes.
 */
#include "tests/support/CannedHttpServer.h"

#include <QTcpSocket>

CannedHttpServer::CannedHttpServer(QByteArray body, QByteArray status)
    : m_status(std::move(status))
    , m_body(std::move(body))
{
    // Port 0 lets the system pick a free port; url() and port() report it.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                QByteArray &pending = m_pending[s];
                pending += s->readAll();
                // A request head may come in several reads; answer once it is whole.
                if (!pending.contains("\r\n\r\n"))
                    return;
                m_requestLines.append(pending.left(pending.indexOf("\r\n")));
                m_pending.remove(s);
                if (m_hook)
                    m_hook(m_requestLines.last());
                // Without setHeaders the length is taken from the body, e.g. a 5-byte body sends
                // Content-Length: 5.
                const QByteArray headers = m_headers ? *m_headers
                                                     : "Content-Type: text/plain\r\nContent-Length: "
                                                           + QByteArray::number(m_body.size()) + "\r\n";
                s->write("HTTP/1.1 " + m_status + "\r\n" + headers + "Connection: close\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString CannedHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}
