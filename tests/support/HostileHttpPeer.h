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
//   Scripted sends the pieces of its script (setScript, setScripts), each
//            after its pause, then ends the connection as the script says:
//            answers cut short, framed wrongly, or a redirect, byte for byte.
// Runs on the calling thread's event loop (the clients' blocking waits run
// one).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class HostileHttpPeer : public QObject
{
public:
    enum class Behaviour { Silent, Endless, Trickle, GzipBomb, Scripted };

    // Listens on a free port of the address (another loopback address, such
    // as 127.0.0.2, stands for another host).
    explicit HostileHttpPeer(Behaviour behaviour, const QHostAddress &address = QHostAddress::LocalHost);

    struct Piece
    {
        int pauseMs; // before the bytes go
        QByteArray bytes;
    };
    // How a Scripted answer ends after its last piece: the connection closed
    // in order (FIN), reset (RST), or left open.
    enum class Ending { Close, Reset, KeepOpen };
    struct Script
    {
        QList<Piece> pieces;
        Ending ending = Ending::Close;
    };
    // The answer to every request.
    void setScript(QList<Piece> pieces, Ending ending = Ending::Close);
    // One answer per request, in order; the last answers every request
    // after it.
    void setScripts(QList<Script> scripts) { m_scripts = std::move(scripts); }

    // http://<address>:<port><path>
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
    void sendScript(QTcpSocket *socket, const Script &script, qsizetype next);

    Behaviour m_behaviour;
    QList<Script> m_scripts;
    QTcpServer m_server;
    int m_requests = 0;
    QByteArray m_lastHead;
    int m_hangUps = 0;
    qint64 m_sent = 0;
};
