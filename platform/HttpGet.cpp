#include "platform/HttpGet.h"

#include "platform/HttpResponse.h"
#include "platform/TcpEnding.h"

#include <QEventLoop>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace HttpGet {

void Cancel::cancel()
{
    m_cancelled = true;
    if (m_abort)
        m_abort();
}

namespace {

// Bytes taken from the connection at a time; the socket holds no more
// than this unread either.
constexpr qint64 ReadPiece = 64 * 1024;

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int defaultPort(const QUrl &url)
{
    return isHttps(url) ? 443 : 80;
}

// Where a request goes: its scheme, host and port. Credentials set for one
// go to it only.
struct Origin
{
    QString scheme;
    QString host;
    int port = -1;

    bool operator==(const Origin &) const = default;
};

Origin originOf(const QUrl &url)
{
    return {url.scheme().toLower(), url.host().toLower(), url.port(defaultPort(url))};
}

QString originKey(const QUrl &url)
{
    const Origin o = originOf(url);
    return o.scheme + QStringLiteral("://") + o.host + QLatin1Char(':') + QString::number(o.port);
}

} // namespace

// One origin's cookies, with path, expiry and replacement as browsers have
// them.
class OriginCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

Cookies::Cookies() = default;
Cookies::~Cookies() = default;

void Cookies::take(const QUrl &url, const QList<QByteArray> &setCookieFields)
{
    QList<QNetworkCookie> set;
    for (const QByteArray &field : setCookieFields) {
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(field)) {
            if (!cookie.name().isEmpty() && cookie.name().size() + cookie.value().size() <= MaxCookieBytes)
                set << cookie;
        }
    }
    if (set.isEmpty())
        return;
    std::unique_ptr<OriginCookieJar> &jar = m_jars[originKey(url)];
    if (!jar)
        jar = std::make_unique<OriginCookieJar>();
    jar->setCookiesFromUrl(set, url);
    // The latest set are kept (a cookie set again counts as new).
    const QList<QNetworkCookie> all = jar->allCookies();
    if (all.size() > MaxPerOrigin)
        jar->setAllCookies(all.mid(all.size() - MaxPerOrigin));
}

QByteArray Cookies::header(const QUrl &url) const
{
    const auto it = m_jars.find(originKey(url));
    if (it == m_jars.end())
        return {};
    QList<QByteArray> pairs;
    for (const QNetworkCookie &cookie : it->second->cookiesForUrl(url)) {
        const QByteArray pair = cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        // Never a line end or another control character into the request.
        if (HttpResponse::isFieldValue(pair))
            pairs << pair;
    }
    return pairs.join("; ");
}

namespace {

// Why an address is not fetched; empty when it is.
QString refusalOf(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("invalid address");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("address of scheme \"%1\" refused: only http and https are fetched").arg(url.scheme());
    if (url.host().isEmpty())
        return QStringLiteral("address without a host");
#if QT_CONFIG(ssl)
    if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl())
        return QStringLiteral("https is not available (no TLS library)");
#else
    if (scheme == QLatin1String("https"))
        return QStringLiteral("https is not available in this build");
#endif
    return {};
}

// A Location as the server wrote it. Bytes that an address holds only
// percent-encoded are encoded, as browsers and the former HTTP stack take
// them: a blank or a tab, a byte of a letter beyond ASCII (each byte of its
// UTF-8 as it came), a quote, <, >, a backslash, ^, `, {, | and }, and a %
// that begins no %XX.
QUrl locationOf(const QByteArray &field)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    QByteArray encoded;
    encoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        const auto b = static_cast<unsigned char>(c);
        const bool lonePercent =
            c == '%' && !(i + 2 < field.size() && isHex(field.at(i + 1)) && isHex(field.at(i + 2)));
        if (b <= 0x20 || b >= 0x7f || std::strchr("\"<>\\^`{|}", c) || lonePercent)
            encoded += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            encoded += c;
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// The redirects that lead to the same thing asked for again with a GET.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Header fields of a request that the transfer sets itself, or that would
// change how the connection is used.
bool isOwnField(const QByteArray &lowerName)
{
    static const QList<QByteArray> own = {"host",    "accept-encoding", "connection", "keep-alive",       "te",
                                          "upgrade", "content-length",  "transfer-encoding", "proxy-connection"};
    return own.contains(lowerName);
}

// Header fields that carry credentials: sent to the request's own origin only.
bool isCredential(const QByteArray &lowerName)
{
    return lowerName == "authorization" || lowerName == "cookie" || lowerName == "proxy-authorization";
}

// One GET and the redirects it leads to, each over a connection of its own
// (asked to close after its answer). Ends once: whole, or failed with a text,
// and then quits the loop it runs in.
class Transfer
{
public:
    Transfer(const QNetworkRequest &request, const Limits &limits, const Progress &progress, Cookies *cookies,
             QEventLoop &loop)
        : m_request(request)
        , m_limits(limits)
        , m_progress(progress)
        , m_cookies(cookies ? *cookies : m_ownCookies)
        , m_loop(loop)
        , m_origin(originOf(request.url()))
    {
    }
    ~Transfer() { retire(); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    bool isDone() const { return m_done; }
    bool isWhole() const { return m_whole; }
    const QString &error() const { return m_error; }
    const QByteArray &body() const { return m_response->body(); }

    // Asks for the address over a new connection.
    void start(const QUrl &url)
    {
        retire();
        const QString refusal = refusalOf(url);
        if (!refusal.isEmpty()) {
            fail(refusal);
            return;
        }
        m_url = url;
        m_response = std::make_unique<HttpResponse>(m_limits.maxBytes);
        m_headTaken = false;
        m_told = 0;
        const bool tls = isHttps(url);
        m_tls = tls;
        m_sessionEnded = false;
        QTcpSocket *socket = nullptr;
#if QT_CONFIG(ssl)
        if (tls)
            socket = new QSslSocket;
#endif
        if (!socket)
            socket = new QTcpSocket;
        m_sockets.emplace_back(socket);
        m_socket = socket;
        // Never through a proxy set for the application: the answer is read
        // from the server asked.
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->setReadBufferSize(ReadPiece);
        QObject::connect(socket, &QAbstractSocket::readyRead, socket, [this] { read(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                closed();
            else
                fail(m_socket->errorString());
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] { closed(); });
        const quint16 port = quint16(url.port(defaultPort(url)));
#if QT_CONFIG(ssl)
        if (tls) {
            // The certificate is checked against the system's authorities
            // and the host name, as by default.
            auto *ssl = static_cast<QSslSocket *>(socket);
            QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this] { send(); });
            // The session's own end: the peer's close_notify, which comes
            // inside the session, so no one on the way can forge it. It is
            // told before the close it leads to.
            QObject::connect(ssl, &QSslSocket::alertReceived, ssl, [this](QSsl::AlertLevel, QSsl::AlertType type) {
                if (type == QSsl::AlertType::CloseNotify)
                    m_sessionEnded = true;
            });
            ssl->connectToHostEncrypted(url.host(), port);
            return;
        }
#endif
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this] { send(); });
        socket->connectToHost(url.host(), port);
    }

    void fail(const QString &error)
    {
        if (m_done)
            return;
        m_done = true;
        m_error = error;
        retire();
        m_loop.quit();
    }

private:
    void succeed()
    {
        m_done = true;
        m_whole = true;
        retire();
        m_loop.quit();
    }

    // The connection in use ends; its socket lives on, silent, until the
    // transfer does (it may be the one whose signal is being handled).
    void retire()
    {
        m_ending.Release();
        if (!m_socket)
            return;
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
        m_socket = nullptr;
    }

    void send()
    {
        m_ending.Attach(m_socket->socketDescriptor());
        m_ending.BeforeWrite();
        m_socket->write(head());
    }

    // The request's head: the request line, the host, the caller's fields
    // (its credentials only to their own origin), and ours.
    QByteArray head() const
    {
        QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int port = m_url.port(defaultPort(m_url));
        if (port != defaultPort(m_url))
            host += ':' + QByteArray::number(port);
        QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        const bool home = originOf(m_url) == m_origin;
        bool agent = false;
        // The caller's cookies (to its own origin) and those this server set.
        QByteArray cookie;
        for (const QByteArray &name : m_request.rawHeaderList()) {
            const QByteArray lower = name.toLower();
            if (isOwnField(lower) || (isCredential(lower) && !home))
                continue;
            if (lower == "cookie") {
                cookie = m_request.rawHeader(name);
                continue;
            }
            agent = agent || lower == "user-agent";
            head += name + ": " + m_request.rawHeader(name) + "\r\n";
        }
        const QByteArray set = m_cookies.header(m_url);
        if (!set.isEmpty())
            cookie += (cookie.isEmpty() ? "" : "; ") + set;
        if (!cookie.isEmpty())
            head += "Cookie: " + cookie + "\r\n";
        if (!agent)
            head += "User-Agent: Mozilla/5.0\r\n";
        // Asked for as it is, never compressed: what comes is what the cap
        // counts, and a few kB of a compressed answer can hold many MB.
        head += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
        return head;
    }

    void read()
    {
        while (!m_done && m_socket->bytesAvailable() > 0) {
            m_response->feed(m_socket->read(ReadPiece));
            taken();
        }
    }

    // The peer has ended the connection: what it sent before is read first.
    // A body that runs to the close is whole only when the close is an
    // orderly one; a reset may have dropped its end.
    void closed()
    {
        if (m_done || !m_socket)
            return;
        read();
        if (m_done)
            return;
        // A reset may have dropped the answer's end, unless the TLS session
        // had ended first: its close_notify comes after every byte of it.
        if (!(m_tls && m_sessionEnded) && m_ending.Ended() == TcpEnding::Ending::Reset) {
            fail(QStringLiteral("connection reset before the answer was whole"));
            return;
        }
        // Over TLS the connection's end says nothing: anyone on the way can
        // end it. Only the session's own end (its close_notify) ends a body
        // that runs to the close.
        if (m_tls && m_response->framing() == HttpResponse::Framing::ToClose && !m_sessionEnded) {
            fail(QStringLiteral("TLS session cut before the answer was whole"));
            return;
        }
        m_response->end();
        taken();
        if (!m_done)
            fail(QStringLiteral("connection closed before the answer was whole"));
    }

    // What the reader made of the bytes so far.
    void taken()
    {
        const HttpResponse &r = *m_response;
        if (r.headRead() && !m_headTaken) {
            m_headTaken = true;
            if (!headTaken())
                return;
        }
        if (r.state() == HttpResponse::State::Failed) {
            fail(r.errorText());
            return;
        }
        if (r.body().size() > m_told) {
            m_told = r.body().size();
            if (m_progress)
                m_progress(m_told, r.declaredLength());
            // The progress may have ended the transfer (a Stop).
            if (m_done)
                return;
        }
        if (r.isWhole())
            succeed();
    }

    // The head of an answer is in: a redirect is followed, an answer of any
    // status but 2xx (other than 206: no part is ever asked for) or one that
    // comes compressed fails before its body is read. False when the
    // transfer goes on without this answer's body.
    bool headTaken()
    {
        const HttpResponse &r = *m_response;
        QList<QByteArray> setCookies;
        for (const HttpResponse::Field &f : r.fields())
            if (f.name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                setCookies << f.value;
        m_cookies.take(m_url, setCookies);
        const int status = r.status();
        if (isRedirect(status) && r.hasField("Location") && followsRedirects()) {
            follow(locationOf(r.field("Location")));
            return false;
        }
        if (status < 200 || status > 299 || status == 206) {
            fail(QStringLiteral("answer of status %1 %2").arg(status).arg(QString::fromLatin1(r.reason())).trimmed());
            return false;
        }
        const QByteArray coding = r.field("Content-Encoding").trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity") {
            fail(QStringLiteral("compressed answer (%1)").arg(QString::fromLatin1(coding)));
            return false;
        }
        return true;
    }

    bool followsRedirects() const
    {
        const QVariant policy = m_request.attribute(QNetworkRequest::RedirectPolicyAttribute);
        // Qt's own default for a request that names none.
        const int p = policy.isValid() ? policy.toInt() : int(QNetworkRequest::NoLessSafeRedirectPolicy);
        return p == QNetworkRequest::NoLessSafeRedirectPolicy || p == QNetworkRequest::SameOriginRedirectPolicy;
    }

    void follow(const QUrl &location)
    {
        if (!location.isValid()) {
            fail(QStringLiteral("redirect to an unreadable address"));
            return;
        }
        const QUrl next = m_url.resolved(location);
        if (++m_redirects > m_request.maximumRedirectsAllowed()) {
            fail(QStringLiteral("more than %1 redirects").arg(m_request.maximumRedirectsAllowed()));
            return;
        }
        const int policy = m_request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt();
        if (policy == QNetworkRequest::SameOriginRedirectPolicy && originOf(next) != originOf(m_url)) {
            fail(QStringLiteral("redirect to another server refused"));
            return;
        }
        if (isHttps(m_url) && !isHttps(next)) {
            fail(QStringLiteral("redirect from https to a less safe address refused"));
            return;
        }
        start(next);
    }

    const QNetworkRequest &m_request;
    const Limits m_limits;
    const Progress &m_progress;
    // The caller's cookies, or this transfer's own.
    Cookies m_ownCookies;
    Cookies &m_cookies;
    QEventLoop &m_loop;
    // Where the caller sent the request: its credentials go there only.
    const Origin m_origin;
    QUrl m_url;
    std::unique_ptr<HttpResponse> m_response;
    // Every connection opened, kept until the transfer ends; the last one
    // is in use while m_socket is set.
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QTcpSocket *m_socket = nullptr;
    TcpEnding::Watch m_ending;
    bool m_tls = false;
    // The peer ended the TLS session (close_notify) on the connection in use.
    bool m_sessionEnded = false;
    bool m_headTaken = false;
    qint64 m_told = 0;
    int m_redirects = 0;
    bool m_done = false;
    bool m_whole = false;
    QString m_error;
};

// Why the caller's header fields cannot be sent as they are; empty when
// they can. A line end in one would start fields of its own.
QString badFieldOf(const QNetworkRequest &request)
{
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!HttpResponse::isFieldName(name) || !HttpResponse::isFieldValue(request.rawHeader(name)))
            return QStringLiteral("request field \"%1\" cannot be sent").arg(QString::fromLatin1(name.left(64)));
    }
    return {};
}

} // namespace

bool fetch(const QNetworkRequest &request, const Limits &limits, QByteArray &body, QString &error, Cancel *cancel,
           const Progress &progress, Cookies *cookies)
{
    if (cancel && cancel->isCancelled()) {
        error = QStringLiteral("cancelled");
        return false;
    }
    const QString badField = badFieldOf(request);
    if (!badField.isEmpty()) {
        error = badField;
        return false;
    }
    QEventLoop loop;
    Transfer transfer(request, limits, progress, cookies, loop);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        transfer.fail(QStringLiteral("no whole answer within %1 s").arg(limits.timeLimitMs / 1000.0));
    });
    deadline.start(limits.timeLimitMs);
    if (cancel)
        cancel->m_abort = [&] { transfer.fail(QStringLiteral("cancelled")); };
    transfer.start(request.url());
    // A wait that can be cancelled takes user input, so that its Stop button
    // works; the caller keeps every other window disabled meanwhile.
    if (!transfer.isDone())
        loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (cancel)
        cancel->m_abort = nullptr;
    // The wait ended without the answer: the program or the calling thread
    // is ending.
    transfer.fail(QStringLiteral("request ended before its answer"));
    if (transfer.isWhole())
        body = transfer.body();
    else
        error = transfer.error();
    return transfer.isWhole();
}

} // namespace HttpGet
