#pragma once
// A tiny HTTP server on a free loopback port for tests of HTTP clients: it
// answers every request with one canned response and closes the connection,
// and keeps the request line of each request it got, in order.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

class QTcpSocket;

class CannedHttpServer : public QObject
{
public:
    // status is the status line after "HTTP/1.1 ", e.g. "200 OK".
    explicit CannedHttpServer(QByteArray body, QByteArray status = "200 OK");

    // http://127.0.0.1:<port><path>
    QString url(const QString &path) const;
    quint16 port() const { return m_server.serverPort(); }
    // The header lines sent after the status line in place of the usual
    // Content-Type and Content-Length, each ending in CR LF; the body still
    // follows them. For answers whose status carries no body (1xx, 204,
    // 304), a redirect with its Location or without, or no length at all.
    void setHeaders(QByteArray headers) { m_headers = std::move(headers); }
    // "GET /path?query HTTP/1.1", one per request received.
    const QList<QByteArray> &requestLines() const { return m_requestLines; }
    // Called with each request line once its head is in, before the answer
    // goes out: a test acts there while the client waits for that answer.
    void onRequest(std::function<void(const QByteArray &requestLine)> hook) { m_hook = std::move(hook); }

private:
    QTcpServer m_server;
    QByteArray m_status;
    QByteArray m_body;
    std::optional<QByteArray> m_headers;
    // Bytes of each connection until its request head is complete.
    QMap<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_requestLines;
    std::function<void(const QByteArray &)> m_hook;
};
