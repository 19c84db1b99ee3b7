#pragma once
// An HTTP server on a free loopback port that misbehaves on purpose, for
// tests of the clients' size caps and time limits. Each connection gets the
// same treatment once its request head is in:
//   Silent   keeps the connection open and never answers;
//   Endless  answers 200 with no length and streams a body without end, as
//            fast as the client takes it;
//   Trickle  answers 200 declaring a short body and sends it one byte every
//            50 ms, so the link is never idle yet the answer never completes;
//   GzipBomb answers 200 "Content-Encoding: gzip" with no length, whatever
//            the request asked for: 9 MB of zeros in under 10 kB, then
//            closes.
// Runs on the calling thread's event loop (the clients' blocking waits run
// one).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class HostileHttpPeer : public QObject
{
public:
    enum class Behaviour { Silent, Endless, Trickle, GzipBomb };

    explicit HostileHttpPeer(Behaviour behaviour);

    // http://127.0.0.1:<port><path>
    QString url(const QString &path) const;
    quint16 port() const { return m_server.serverPort(); }
    // Requests whose head came in.
    int requests() const { return m_requests; }
    // The head of the last request (request line and header lines).
    QByteArray lastHead() const { return m_lastHead; }
    // Connections the client closed (it gave up); GzipBomb's own closes
    // count too.
    int hangUps() const { return m_hangUps; }
    // Body bytes written to all connections.
    qint64 bodyBytesSent() const { return m_sent; }

private:
    void answer(class QTcpSocket *socket);

    Behaviour m_behaviour;
    QTcpServer m_server;
    int m_requests = 0;
    QByteArray m_lastHead;
    int m_hangUps = 0;
    qint64 m_sent = 0;
};
