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

class QTcpSocket;

class CannedHttpServer : public QObject
{
public:
    // status is the status line after "HTTP/1.1 ", e.g. "200 OK".
    explicit CannedHttpServer(QByteArray body, QByteArray status = "200 OK");

    // http://127.0.0.1:<port><path>
    QString url(const QString &path) const;
    // "GET /path?query HTTP/1.1", one per request received.
    const QList<QByteArray> &requestLines() const { return m_requestLines; }
    // Called with each request line once its head is in, before the answer
    // goes out: a test acts there while the client waits for that answer.
    void onRequest(std::function<void(const QByteArray &requestLine)> hook) { m_hook = std::move(hook); }

private:
    QTcpServer m_server;
    QByteArray m_status;
    QByteArray m_body;
    // Bytes of each connection until its request head is complete.
    QMap<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_requestLines;
    std::function<void(const QByteArray &)> m_hook;
};
