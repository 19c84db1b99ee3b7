#pragma once
// A blocking HTTP GET, as the old programs' HTTP calls were: the request runs
// in a local event loop that leaves user input queued, so the caller sees one
// call that returns with the answer. A wait that ends before the reply does
// (the program or the calling thread told to quit) aborts the request, which
// then fails. The caller builds the request (its address, headers, redirect
// policy) and always says how long the answer may be and how long the whole
// request may take: nothing a peer sends or withholds makes a GET hold more
// memory than its cap or wait longer than its time limit. Answers are asked
// for uncompressed ("Accept-Encoding: identity") and never inflated: one
// that comes compressed all the same fails.
//
// The answer is read by our own reader (HttpResponse) off a connection of
// its own (TLS for https, the certificate checked as by default; never
// through a proxy), so that only a whole answer is ever taken: a body cut
// short by a close or a reset, a chunked body without its last chunk, or an
// answer whose head cannot be read line by line fails, every time. The
// request's fields are sent as set (what is asked uncompressed and the
// connection's close are ours), but the credentials among them
// (Authorization, Cookie) only to the scheme, host and port of the
// request's own address: a redirect elsewhere is followed without them.
// Cookies a server sets (Set-Cookie, on a redirect too) go back to that
// server alone (its scheme, host and port), within their path and until they
// expire: on the redirects of one fetch, and on the fetches that share a
// Cookies object (the requests of one task, such as a download).

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QNetworkRequest;
class QUrl;

namespace HttpGet {

struct Limits
{
    // The longest body taken (as declared by the server or as it arrives);
    // a longer one ends the transfer at once and fails.
    qint64 maxBytes;
    // From the start of the request to the last byte of the answer; a peer
    // that never answers, or trickles, fails when it passes.
    int timeLimitMs;
};

// Told as the body comes: the bytes of it received so far and the length
// the server declared (-1 when it declared none). Called from the wait's
// event loop, once for every piece taken.
using Progress = std::function<void(qint64 received, qint64 declared)>;

class OriginCookieJar;

// The cookies of one task: what the servers set, by origin (scheme, host
// and port; a cookie's Domain attribute widens nothing), each sent back to
// its own origin only, to the paths its Path names (by default the folder
// of the address that set it), over https only when it is Secure, until it
// expires or is replaced. An origin keeps at most MaxPerOrigin cookies (the
// latest set), and a cookie longer than MaxCookieBytes is not kept.
class Cookies
{
public:
    static constexpr int MaxPerOrigin = 64;
    static constexpr qsizetype MaxCookieBytes = 4096;

    Cookies();
    ~Cookies();
    Cookies(const Cookies &) = delete;
    Cookies &operator=(const Cookies &) = delete;

    // The values of the Set-Cookie fields of an answer from url.
    void take(const QUrl &url, const QList<QByteArray> &setCookieFields);
    // The Cookie field's value for a request to url; empty when none goes.
    QByteArray header(const QUrl &url) const;

private:
    std::map<QString, std::unique_ptr<OriginCookieJar>> m_jars;
};

// Ends a running fetch from outside (a Stop button): the fetch then fails.
// A fetch given one also takes user input while it waits (the caller keeps
// every window but the one with the Stop button disabled). One object serves
// one fetch at a time; cancel() outside a fetch only marks it, so that the
// next fetch through it fails at once.
class Cancel
{
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }

private:
    friend bool fetch(const QNetworkRequest &, const Limits &, QByteArray &, QString &, Cancel *, const Progress &,
                      Cookies *);
    bool m_cancelled = false;
    std::function<void()> m_abort;
};

// True and the body of a successful answer: a whole one of a 2xx status
// (other than 206: no part is ever asked for), which may have an empty
// body. Redirects (301, 302, 303, 307, 308 with a Location) are followed as
// the request's redirect policy says (Qt's default: not from https to
// http), up to its maximum number of redirects, and only to http or https.
// Otherwise false and an error text: the socket's (a refused connection, a
// certificate), or one naming the cap or the time limit that was passed,
// the compression of an answer, the status of an answer of any other
// status, an answer cut short or unreadable, or a redirect refused. A
// Location is taken as the server wrote it, bytes that an address holds
// only percent-encoded (a blank, a letter beyond ASCII) encoded. The body
// is read as it comes, so no more than about limits.maxBytes is ever held.
// The cookies of the answers are kept in cookies, or for this fetch's
// redirects alone when none is given.
bool fetch(const QNetworkRequest &request, const Limits &limits, QByteArray &body, QString &error,
           Cancel *cancel = nullptr, const Progress &progress = {}, Cookies *cookies = nullptr);

} // namespace HttpGet
