#pragma once
// Every way an HTTP answer can end short or come framed so that it cannot be
// read whole, as scripts for a HostileHttpPeer (Behaviour::Scripted), and
// the same answers whole, for the clients' tests: a client must take each
// whole answer and refuse each of the others, every time.
//
// Each answer is a 200 of the given body. The short ones send only its
// first `cut` bytes (or all of them without what ends the answer); a
// client that takes one gets a body other than the whole one, or one that
// the peer never finished.
#include "tests/support/HostileHttpPeer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <algorithm>

struct ScriptedHttpAnswer
{
    const char *legend;
    QList<HostileHttpPeer::Piece> pieces;
    HostileHttpPeer::Ending ending;
};

namespace CutHttpAnswers {

// The pause of the "after a pause" cases: longer than the client takes to
// read what came before it.
constexpr int PauseMs = 300;

// How many times a client's test tries the answer: an answer whose end comes
// with its bytes may race the client's read and is taken now and then only,
// so it is tried `many` times; one that pauses reaches the client in the same
// pieces every time, and a few tries show it.
inline int runsOf(const ScriptedHttpAnswer &answer, int many)
{
    for (const HostileHttpPeer::Piece &piece : answer.pieces)
        if (piece.pauseMs > 0)
            return std::min(many, 3);
    return many;
}

// A body of n bytes in numbered lines, as a translation file reads: any
// part of it differs from the whole and from any other part.
inline QByteArray sampleBody(qsizetype n)
{
    QByteArray body;
    for (int line = 0; body.size() < n; ++line)
        body += "OrvelClient*Line" + QByteArray::number(line).rightJustified(5, '0') + ":=Tekst\r\n";
    body.truncate(n);
    return body;
}

inline QByteArray chunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

inline QByteArray length(qsizetype n)
{
    return "Content-Length: " + QByteArray::number(n) + "\r\n";
}

// A 200 of the body with its length.
inline QByteArray whole(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\n" + length(body.size()) + "\r\n" + body;
}

// A redirect to the location ("302 Found", "307 Temporary Redirect", ...).
inline QByteArray redirect(const QString &location, const QByteArray &status = "302 Found")
{
    return "HTTP/1.1 " + status + "\r\nLocation: " + location.toLatin1() + "\r\nContent-Length: 0\r\n\r\n";
}

// Where a redirect may lead away from a server of 127.0.0.1: another host
// (127.0.0.2) and another port of the same host. Each answers every request
// with the body, whole, and keeps the head of the last request it got: what
// it was sent.
struct RedirectTargets
{
    explicit RedirectTargets(const QByteArray &body)
        : otherHost(HostileHttpPeer::Behaviour::Scripted, QHostAddress(QStringLiteral("127.0.0.2")))
        , otherPort(HostileHttpPeer::Behaviour::Scripted)
    {
        otherHost.setScript({{0, whole(body)}});
        otherPort.setScript({{0, whole(body)}});
    }
    struct Target
    {
        const char *legend;
        HostileHttpPeer *peer;
    };
    QList<Target> all() { return {{"another host", &otherHost}, {"another port of the same host", &otherPort}}; }

    HostileHttpPeer otherHost;
    HostileHttpPeer otherPort;
};

// The answers cut short or misframed; body must be longer than cut > 0.
inline QList<ScriptedHttpAnswer> shortAnswers(const QByteArray &body, qsizetype cut)
{
    using E = HostileHttpPeer::Ending;
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    const QByteArray part = body.left(cut);
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    return {
        {"declared length, closed at once", {{0, ok + length(body.size()) + "\r\n" + part}}, E::Close},
        {"declared length, closed after a pause",
         {{0, ok + length(body.size()) + "\r\n" + part}, {PauseMs, {}}},
         E::Close},
        {"declared length, reset after a pause", {{0, ok + length(body.size()) + "\r\n" + part}, {PauseMs, {}}},
         E::Reset},
        {"chunked without its last chunk, closed at once", {{0, chunked + chunk(part)}}, E::Close},
        {"chunked without its last chunk, closed after a pause", {{0, chunked + chunk(part)}, {PauseMs, {}}},
         E::Close},
        {"chunked, cut inside a chunk", {{0, chunked + chunk(part) + chunk(body.mid(cut)).chopped(3)}}, E::Close},
        {"chunked, the last chunk without the end of its trailer", {{0, chunked + chunk(body) + "0\r\n"}}, E::Close},
        {"a header line without a colon, a longer length declared",
         {{0, ok + "X-Junk\r\n" + length(body.size()) + "\r\n" + part}},
         E::Close},
        {"a header line without a colon, the whole body after it",
         {{0, ok + "X-Junk\r\n" + length(body.size()) + "\r\n" + body}},
         E::Close},
        {"cut in the middle of the headers", {{0, ok + "Content-Len"}}, E::Close},
        {"cut in the status line", {{0, "HTTP/1.1 20"}}, E::Close},
        {"a bad status line", {{0, "HTTP/1.1 2OO OK\r\n" + length(body.size()) + "\r\n" + body}}, E::Close},
        {"a bad chunk size", {{0, chunked + "zz\r\n" + body + "\r\n0\r\n\r\n"}}, E::Close},
        {"two lengths that differ", {{0, ok + length(body.size()) + length(cut) + "\r\n" + body}}, E::Close},
        {"a length and chunked both", {{0, ok + length(cut) + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body) + "0\r\n\r\n"}},
         E::Close},
        {"no length, reset after a pause", {{0, ok + "\r\n" + part}, {PauseMs, {}}}, E::Reset},
    };
}

// The same body whole, in each framing, in one piece and in several.
inline QList<ScriptedHttpAnswer> wholeAnswers(const QByteArray &body, qsizetype cut)
{
    using E = HostileHttpPeer::Ending;
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    return {
        {"declared length", {{0, ok + length(body.size()) + "\r\n" + body}}, E::Close},
        {"declared length, the connection left open", {{0, ok + length(body.size()) + "\r\n" + body}}, E::KeepOpen},
        {"declared length, in pieces", {{0, ok + length(body.size()) + "\r\n" + body.left(cut)}, {PauseMs, body.mid(cut)}},
         E::Close},
        {"chunked", {{0, chunked + chunk(body) + "0\r\n\r\n"}}, E::Close},
        {"chunked, in pieces with extensions and a trailer",
         {{0, chunked + QByteArray::number(cut, 16) + ";ext=1\r\n" + body.left(cut)},
          {PauseMs, "\r\n" + chunk(body.mid(cut)) + "0;last\r\nX-Check: 1\r\n"},
          {PauseMs, "\r\n"}},
         E::KeepOpen},
        {"no length, to the close", {{0, ok + "\r\n" + body.left(cut)}, {PauseMs, body.mid(cut)}}, E::Close},
    };
}

} // namespace CutHttpAnswers
