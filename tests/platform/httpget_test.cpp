// The blocking GET against real loopback peers: a body within the cap is
// taken whole; a peer that never answers, one that streams without end and
// one that trickles each end in failure within the time limit, without the
// body ever being held; a cancel ends a wait at once; a compressed answer is
// refused without being inflated; the body's bytes are told as they come.
#include "platform/HttpGet.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/CutHttpAnswers.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLibraryInfo>
#include <QMap>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include <sys/socket.h>

namespace {

QNetworkRequest requestFor(const QString &url)
{
    return QNetworkRequest{QUrl(url)};
}

} // namespace

TEST(HttpGet, BodyUpToTheCapIsTakenOneMoreByteIsRefused)
{
    const QByteArray body(4096, 'a');
    for (const qint64 cap : {qint64(4096), qint64(4095)}) {
        CannedHttpServer http(body);
        QByteArray got = "unchanged";
        QString error;
        const bool ok = HttpGet::fetch(requestFor(http.url(QStringLiteral("/x"))), {cap, 5000}, got, error);
        EXPECT_EQ(ok, cap == 4096) << cap;
        if (ok) {
            EXPECT_EQ(got, body);
        } else {
            EXPECT_EQ(got, QByteArray("unchanged"));
            EXPECT_EQ(error, QStringLiteral("answer longer than 4095 bytes"));
        }
    }
}

// The body's bytes are told as they come, with the length the server
// declared: growing counts, never past the cap, the last one the whole body
// of an answer taken.
TEST(HttpGet, ProgressTellsTheBytesAsTheyCome)
{
    const QByteArray body(4096, 'a');
    CannedHttpServer canned(body);
    HostileHttpPeer endless(HostileHttpPeer::Behaviour::Endless);
    HostileHttpPeer trickle(HostileHttpPeer::Behaviour::Trickle);
    const struct
    {
        const char *legend;
        QString url;
        qint64 cap;
        bool ok;
        qint64 declared;
        qint64 last; // the last count told; 0: any
        int least;   // reports at least
    } cases[] = {
        {"a whole answer", canned.url(QStringLiteral("/x")), 65536, true, 4096, 4096, 1},
        {"an endless answer, cut at the cap", endless.url(QStringLiteral("/x")), 4 << 20, false, -1, 0, 1},
        // A byte every 50 ms for a second.
        {"a trickle, ended by the time limit", trickle.url(QStringLiteral("/x")), 65536, false, 1000, 0, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QList<QPair<qint64, qint64>> told;
        QByteArray got;
        QString error;
        EXPECT_EQ(HttpGet::fetch(requestFor(c.url), {c.cap, 1000}, got, error, nullptr,
                                 [&](qint64 received, qint64 declared) { told.append({received, declared}); }),
                  c.ok);
        ASSERT_GE(told.size(), c.least);
        for (qsizetype i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].second, c.declared);
            EXPECT_LE(told[i].first, c.cap);
            EXPECT_GT(told[i].first, i > 0 ? told[i - 1].first : 0);
        }
        if (c.last > 0) {
            EXPECT_EQ(told.last().first, c.last);
        }
    }
}

// Only a 2xx answer is an answer: one of any other status fails, with its
// body or without, whether Qt calls it an error (4xx, 5xx) or not (1xx,
// 3xx that are not followed, a partial answer never asked for). A redirect
// with its Location is followed, and the answer it leads to counts.
TEST(HttpGet, OnlyA2xxAnswerIsTaken)
{
    CannedHttpServer target("the target's body");
    const QByteArray moved =
        "Location: " + target.url(QStringLiteral("/there")).toLatin1() + "\r\nContent-Length: 0\r\n";
    const struct
    {
        const char *status;
        QByteArray headers; // empty: Content-Type and the length of the body
        QByteArray body;
        bool ok;
        QByteArray taken; // the body of an answer taken
    } cases[] = {
        {"100 Continue", "Content-Length: 0\r\n", "", false, ""},
        {"101 Switching Protocols", "Content-Length: 0\r\n", "", false, ""},
        {"102 Processing", "Content-Length: 0\r\n", "", false, ""},
        {"103 Early Hints", "", "a page", false, ""},
        {"199 Odd", "", "a page", false, ""},
        {"200 OK", "", "payload", true, "payload"},
        {"200 OK", "", "", true, ""},
        {"200 OK", "Content-Type: text/plain\r\n", "no length, to the close", true, "no length, to the close"},
        {"201 Created", "", "payload", true, "payload"},
        {"203 Non-Authoritative Information", "", "payload", true, "payload"},
        {"204 No Content", "Content-Length: 0\r\n", "", true, ""},
        {"206 Partial Content", "Content-Range: bytes 0-3/100\r\nContent-Length: 4\r\n", "payl", false, ""},
        {"299 Odd", "", "payload", true, "payload"},
        {"300 Multiple Choices", "", "<a href=/a>a</a> <a href=/b>b</a>", false, ""},
        {"301 Moved Permanently", "", "moved, but not said where", false, ""},
        {"301 Moved Permanently", moved, "", true, "the target's body"},
        {"302 Found", moved, "", true, "the target's body"},
        {"307 Temporary Redirect", moved, "", true, "the target's body"},
        {"304 Not Modified", "Content-Length: 0\r\n", "", false, ""},
        {"400 Bad Request", "", "a page", false, ""},
        {"401 Unauthorized", "", "a page", false, ""},
        {"404 Not Found", "", "a page", false, ""},
        {"500 Internal Server Error", "", "a page", false, ""},
        {"503 Service Unavailable", "", "a page", false, ""},
        {"600 Odd", "", "a page", false, ""},
    };
    for (const auto &c : cases) {
        const std::string legend = std::string(c.status) + ", " + std::to_string(c.body.size()) + " bytes"
                                   + (c.headers.contains("Location") ? ", redirected" : "");
        SCOPED_TRACE(legend);
        CannedHttpServer http(c.body, c.status);
        if (!c.headers.isEmpty())
            http.setHeaders(c.headers);
        QByteArray body = "unchanged";
        QString error;
        const bool ok = HttpGet::fetch(requestFor(http.url(QStringLiteral("/x"))), {65536, 5000}, body, error);
        EXPECT_EQ(ok, c.ok) << error.toStdString();
        EXPECT_EQ(body, c.ok ? c.taken : QByteArray("unchanged"));
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// An answer is taken only whole: one that ends short (a close or a reset
// before its declared length, a chunked body without its last chunk) or
// whose framing cannot be read (a header line without a colon, a bad status
// line or chunk size, lengths that conflict) fails every time, however its
// bytes are spread over the reads. Each that may race the client's read is
// fetched many times over, so that a race that takes it now and then cannot
// hide.
TEST(HttpGet, AnAnswerCutShortOrMisframedFailsEveryTime)
{
    constexpr int Many = 20;
    const QByteArray whole = CutHttpAnswers::sampleBody(4000);
    for (const ScriptedHttpAnswer &answer : CutHttpAnswers::shortAnswers(whole, 1000)) {
        SCOPED_TRACE(answer.legend);
        const int runs = CutHttpAnswers::runsOf(answer, Many);
        HostileHttpPeer peer(HostileHttpPeer::Behaviour::Scripted);
        peer.setScript(answer.pieces, answer.ending);
        int taken = 0;
        for (int run = 0; run < runs; ++run) {
            QByteArray body = "unchanged";
            QString error;
            if (HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {65536, 5000}, body, error)) {
                ++taken;
                continue;
            }
            EXPECT_EQ(body, QByteArray("unchanged"));
            EXPECT_FALSE(error.isEmpty());
        }
        EXPECT_EQ(taken, 0) << "taken in " << taken << " of " << runs << " runs";
        EXPECT_EQ(peer.requests(), runs);
    }
}

// The same body whole is taken in every framing, also when the server keeps
// the connection open after it: the answer ends where its framing says.
TEST(HttpGet, AWholeAnswerIsTakenInEveryFraming)
{
    const QByteArray whole = CutHttpAnswers::sampleBody(4000);
    for (const ScriptedHttpAnswer &answer : CutHttpAnswers::wholeAnswers(whole, 1000)) {
        SCOPED_TRACE(answer.legend);
        HostileHttpPeer peer(HostileHttpPeer::Behaviour::Scripted);
        peer.setScript(answer.pieces, answer.ending);
        for (int run = 0; run < 3; ++run) {
            QByteArray body;
            QString error;
            QElapsedTimer clock;
            clock.start();
            EXPECT_TRUE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {65536, 5000}, body, error))
                << error.toStdString();
            EXPECT_EQ(body, whole);
            EXPECT_LT(clock.elapsed(), 3000);
        }
    }
}

// An Authorization header goes only to the scheme, host and port it was set
// for: a redirect to another host or another port is followed without it;
// one to the same place keeps it. Redirects stay bounded, and none leads to
// a scheme other than http(s).
TEST(HttpGet, CredentialsStayWithTheirOrigin)
{
    const QByteArray credentials = "Basic b3J2ZWw6bHVzdGE=";
    const auto redirecting = [](HostileHttpPeer &peer, const QString &to) {
        peer.setScript({{0, CutHttpAnswers::redirect(to)}});
    };
    CutHttpAnswers::RedirectTargets elsewhere("from elsewhere");
    for (const auto &target : elsewhere.all()) {
        SCOPED_TRACE(target.legend);
        HostileHttpPeer origin(HostileHttpPeer::Behaviour::Scripted);
        redirecting(origin, target.peer->url(QStringLiteral("/elsewhere")));
        QNetworkRequest request = requestFor(origin.url(QStringLiteral("/x")));
        request.setRawHeader("Authorization", credentials);
        QByteArray body;
        QString error;
        EXPECT_TRUE(HttpGet::fetch(request, {65536, 5000}, body, error)) << error.toStdString();
        EXPECT_EQ(body, QByteArray("from elsewhere"));
        EXPECT_TRUE(origin.lastHead().contains("\r\nAuthorization: " + credentials));
        ASSERT_EQ(target.peer->requests(), 1);
        EXPECT_TRUE(target.peer->lastHead().startsWith("GET /elsewhere HTTP/1.1\r\n"));
        EXPECT_FALSE(target.peer->lastHead().toLower().contains("authorization")) << target.peer->lastHead().toStdString();
    }

    // A redirect to the same place keeps the credentials, and a chain of
    // them ends at the allowed number.
    {
        HostileHttpPeer loop(HostileHttpPeer::Behaviour::Scripted);
        redirecting(loop, loop.url(QStringLiteral("/again")));
        QNetworkRequest request = requestFor(loop.url(QStringLiteral("/x")));
        request.setRawHeader("Authorization", credentials);
        request.setMaximumRedirectsAllowed(3);
        QByteArray body = "unchanged";
        QString error;
        EXPECT_FALSE(HttpGet::fetch(request, {65536, 5000}, body, error));
        EXPECT_EQ(body, QByteArray("unchanged"));
        EXPECT_EQ(loop.requests(), 4);
        EXPECT_TRUE(loop.lastHead().startsWith("GET /again HTTP/1.1\r\n"));
        EXPECT_TRUE(loop.lastHead().contains("\r\nAuthorization: " + credentials));
    }

    // Nothing but http(s) is ever fetched.
    for (const char *to : {"file:///etc/passwd", "ftp://127.0.0.1/x", "data:text/plain,x"}) {
        SCOPED_TRACE(to);
        HostileHttpPeer origin(HostileHttpPeer::Behaviour::Scripted);
        redirecting(origin, QString::fromLatin1(to));
        QByteArray body = "unchanged";
        QString error;
        EXPECT_FALSE(HttpGet::fetch(requestFor(origin.url(QStringLiteral("/x"))), {65536, 5000}, body, error));
        EXPECT_EQ(body, QByteArray("unchanged"));
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

// A self-signed certificate for 127.0.0.1 (and no other name), valid from
// 2000 to 2999, and its key.
const char TlsCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBTzCB9qADAgECAhRmeHDqVLb6TWCdLc3sLf8m68vQzjAKBggqhkjOPQQDAjAU
MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjk5OTEyMzEw
MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49
AwEHA0IABFEo6jVzB3OhRVKlG6sLg0J33F841etholtrGGazXjckO8/QVxpMeAOh
tdM+mnqFNeTW8jrIgq5qlyvtU2bXiymjJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEA+SOIJjyq8M49JQ5tIxly
ijf1e/xUOEhz93cqcdpxu10CIGhtu2T0HKULo6WXXeCyyYKG2lhxi07Ynp3Q6oUB
vtLk
-----END CERTIFICATE-----
)";
const char TlsKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgKDe9wv2dxFfMLvBF
ceXtBoRylUe0NfpTcxePm+E+jSWhRANCAARRKOo1cwdzoUVSpRurC4NCd9xfONXr
YaJbaxhms143JDvP0FcaTHgDobXTPpp6hTXk1vI6yIKuapcr7VNm14sp
-----END PRIVATE KEY-----
)";

// An https server on loopback with that certificate: it answers every
// request with the given bytes, then ends the TLS session in order
// (close_notify), ends it in order and resets the connection at once (as
// servers that close abortively do), or ends only the connection under it
// (a FIN, as an attacker cutting the stream would).
class TlsAnsweringPeer
{
public:
    enum class Ending { CloseNotify, CloseNotifyThenReset, TcpOnly };

    TlsAnsweringPeer(QByteArray answer, Ending ending) : m_answer(std::move(answer)), m_ending(ending)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(QByteArray(TlsCertificate)));
        conf.setPrivateKey(QSslKey(QByteArray(TlsKey), QSsl::Ec));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(conf);
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (auto *s = static_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                s->setParent(&m_server);
                auto head = std::make_shared<QByteArray>();
                QObject::connect(s, &QSslSocket::readyRead, s, [this, s, head] {
                    const bool before = head->contains("\r\n\r\n");
                    *head += s->readAll();
                    if (before || !head->contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    s->write(m_answer);
                    s->flush();
                    if (m_ending == Ending::TcpOnly) {
                        ::shutdown(int(s->socketDescriptor()), SHUT_WR);
                        return;
                    }
                    // A zero linger time makes the close that follows the
                    // close_notify a reset (sent at once, not held back
                    // behind the answer, so that the reset does not drop it).
                    if (m_ending == Ending::CloseNotifyThenReset) {
                        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                        const struct linger now{1, 0};
                        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                    }
                    s->disconnectFromHost();
                    s->flush();
                });
            }
        });
    }
    QString url(const QString &host) const
    {
        return QStringLiteral("https://%1:%2/x").arg(host).arg(m_server.serverPort());
    }
    int requests() const { return m_requests; }

private:
    QByteArray m_answer;
    Ending m_ending;
    QSslServer m_server;
    int m_requests = 0;
};

// The certificate trusted as the system's authorities are, while it lives.
class TrustedTestCertificate
{
public:
    TrustedTestCertificate() : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(QSslCertificate(QByteArray(TlsCertificate)));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

} // namespace

// https is read as http is, inside a TLS session whose certificate is
// checked as by default: one no authority vouches for, or one of another
// name, ends the request before anything is asked. A body that runs to the
// close is whole only at the session's own end. No redirect leads from it to
// plain http.
TEST(HttpGet, HttpsIsCheckedAndReadWhole)
{
    const QByteArray body = "over TLS";
    const QByteArray withLength = CutHttpAnswers::whole(body);
    const QByteArray cut = "HTTP/1.1 200 OK\r\n" + CutHttpAnswers::length(100) + "\r\n" + body;
    const QByteArray toClose = "HTTP/1.1 200 OK\r\n\r\n" + body;
    using E = TlsAnsweringPeer::Ending;
    const struct
    {
        const char *legend;
        bool trusted;
        const char *host;
        QByteArray answer;
        E ending;
        bool ok;
        int requests;
    } cases[] = {
        {"a certificate no authority vouches for", false, "127.0.0.1", withLength, E::CloseNotify, false, 0},
        {"a certificate of another name", true, "localhost", withLength, E::CloseNotify, false, 0},
        {"a whole answer", true, "127.0.0.1", withLength, E::CloseNotify, true, 1},
        {"a declared length cut short", true, "127.0.0.1", cut, E::CloseNotify, false, 1},
        {"no length, the session ended", true, "127.0.0.1", toClose, E::CloseNotify, true, 1},
        {"no length, the session ended and the connection reset", true, "127.0.0.1", toClose,
         E::CloseNotifyThenReset, true, 1},
        {"a declared length cut short, the session ended and the connection reset", true, "127.0.0.1", cut,
         E::CloseNotifyThenReset, false, 1},
        {"no length, the connection ended under the session", true, "127.0.0.1", toClose, E::TcpOnly, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        std::optional<TrustedTestCertificate> trust;
        if (c.trusted)
            trust.emplace();
        TlsAnsweringPeer peer(c.answer, c.ending);
        QByteArray got = "unchanged";
        QString error;
        EXPECT_EQ(HttpGet::fetch(requestFor(peer.url(QLatin1String(c.host))), {65536, 5000}, got, error), c.ok)
            << error.toStdString();
        EXPECT_EQ(got, c.ok ? body : QByteArray("unchanged"));
        EXPECT_EQ(peer.requests(), c.requests);
    }

    // No redirect leads from https to plain http.
    {
        TrustedTestCertificate trust;
        HostileHttpPeer plain(HostileHttpPeer::Behaviour::Scripted);
        plain.setScript({{0, withLength}});
        TlsAnsweringPeer peer(CutHttpAnswers::redirect(plain.url(QStringLiteral("/x"))), E::CloseNotify);
        QByteArray got = "unchanged";
        QString error;
        EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("127.0.0.1"))), {65536, 5000}, got, error));
        EXPECT_EQ(error, QStringLiteral("redirect from https to a less safe address refused"));
        EXPECT_EQ(got, QByteArray("unchanged"));
        EXPECT_EQ(peer.requests(), 1);
        EXPECT_EQ(plain.requests(), 0);
    }

    // The same with Qt's own texts in Polish, as the program shows them.
    QTranslator polish;
    if (!polish.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "qtbase_pl.qm not found";
    QCoreApplication::installTranslator(&polish);
    TrustedTestCertificate trust;
    for (const E ending : {E::CloseNotify, E::TcpOnly}) {
        TlsAnsweringPeer peer(toClose, ending);
        QByteArray got;
        QString error;
        EXPECT_EQ(HttpGet::fetch(requestFor(peer.url(QStringLiteral("127.0.0.1"))), {65536, 5000}, got, error),
                  ending == E::CloseNotify)
            << error.toStdString();
    }
    QCoreApplication::removeTranslator(&polish);
}

TEST(HttpGet, HostilePeersEndInFailureWithinTheLimits)
{
    const struct
    {
        const char *legend;
        HostileHttpPeer::Behaviour behaviour;
        const char *error;
    } cases[] = {
        {"never answers", HostileHttpPeer::Behaviour::Silent, "no whole answer within 1.5 s"},
        {"endless body", HostileHttpPeer::Behaviour::Endless, "answer longer than 65536 bytes"},
        {"trickles", HostileHttpPeer::Behaviour::Trickle, "no whole answer within 1.5 s"},
    };
    for (const auto &c : cases) {
        HostileHttpPeer peer(c.behaviour);
        QByteArray body = "unchanged";
        QString error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {65536, 1500}, body, error))
            << c.legend;
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(error, QLatin1String(c.error)) << c.legend;
        EXPECT_EQ(body, QByteArray("unchanged")) << c.legend;
        EXPECT_EQ(peer.requests(), 1) << c.legend;
        // The time limit counts from the start, also while bytes still come.
        EXPECT_LT(elapsed, 4000) << c.legend;
        if (c.behaviour != HostileHttpPeer::Behaviour::Endless) {
            EXPECT_GE(elapsed, 1400) << c.legend;
        }
        // The client hung up instead of reading on.
        EXPECT_TRUE(TestEnv::waitFor([&] { return peer.hangUps() == 1; }, 3000)) << c.legend;
    }
}

TEST(HttpGet, CancelEndsTheWaitAndAMarkedCancelFailsTheNextFetchAtOnce)
{
    HostileHttpPeer peer(HostileHttpPeer::Behaviour::Silent);
    HttpGet::Cancel cancel;
    QTimer::singleShot(200, [&cancel] { cancel.cancel(); });
    QByteArray body;
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {1024, 20000}, body, error, &cancel));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    EXPECT_TRUE(cancel.isCancelled());

    error.clear();
    EXPECT_FALSE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/y"))), {1024, 20000}, body, error, &cancel));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    EXPECT_EQ(peer.requests(), 1);
}

namespace {

// The process's peak resident memory in kB (VmHWM).
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// The child of the next test: fetches from a peer that sends a compression
// bomb and tells how much the peak resident memory grew meanwhile.
TEST(HttpGetChild, FetchACompressedAnswer)
{
    if (qgetenv("ORVEL_TEST_HTTP_CHILD") != "bomb")
        GTEST_SKIP() << "started by HttpGet.ACompressedAnswerIsNeverInflated only";
    HostileHttpPeer peer(HostileHttpPeer::Behaviour::GzipBomb);
    // The first fetch warms the network code up (its threads and tables);
    // then the peak is set back to what is resident now.
    QByteArray body;
    QString error;
    HttpGet::fetch(requestFor(peer.url(QStringLiteral("/warm"))), {4096, 5000}, body, error);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    ASSERT_EQ(clear.write("5"), 1);
    clear.close();
    const qint64 before = peakResidentKb();
    error.clear();
    const bool ok = HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {4096, 5000}, body, error);
    const qint64 after = peakResidentKb();
    std::printf("ok %d\npeak %lld\nerror %s\nhead %s\n", int(ok), after - before, qPrintable(error),
                peer.lastHead().replace("\r\n", "|").constData());
    std::fflush(stdout);
}

// An answer is asked for uncompressed, and one that comes compressed all the
// same is refused as it is, never inflated first: 9 MB of zeros in under
// 10 kB against a cap of 4 kB leave no mark on the peak memory (Qt
// inflating it raised the peak by some 20 MB).
TEST(HttpGet, ACompressedAnswerIsNeverInflated)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVEL_TEST_HTTP_CHILD"), QStringLiteral("bomb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HttpGetChild.*")});
    ASSERT_TRUE(child.waitForFinished(30000));
    QMap<QByteArray, QByteArray> told;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            told.insert(line.left(space), line.mid(space + 1));
    }
    ASSERT_TRUE(told.contains("peak"));
    EXPECT_EQ(told.value("ok"), "0");
    EXPECT_EQ(told.value("error").toStdString(), "compressed answer (gzip)");
    EXPECT_TRUE(told.value("head").toLower().contains("|accept-encoding: identity")) << told.value("head").toStdString();
    EXPECT_LT(told.value("peak").toLongLong(), 2048) << "kB";
}

namespace {

// A redirect that sets cookies on its way.
QByteArray redirectSetting(const QString &to, const QList<QByteArray> &cookies)
{
    QByteArray fields;
    for (const QByteArray &c : cookies)
        fields += "Set-Cookie: " + c + "\r\n";
    return "HTTP/1.1 302 Found\r\nLocation: " + to.toUtf8() + "\r\n" + fields + "Content-Length: 0\r\n\r\n";
}

QByteArray wholeSetting(const QByteArray &body, const QList<QByteArray> &cookies)
{
    QByteArray fields;
    for (const QByteArray &c : cookies)
        fields += "Set-Cookie: " + c + "\r\n";
    return "HTTP/1.1 200 OK\r\n" + fields + CutHttpAnswers::length(body.size()) + "\r\n" + body;
}

// The value of the Cookie field of a request head; empty when it has none.
QByteArray cookieOf(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith("cookie:"))
            return line.mid(7).trimmed();
    return {};
}

} // namespace

// Cookies a server sets go back to that server alone: on the next hop of a
// redirect within one fetch, and on the fetches of one task sharing its
// Cookies; never to another host or port, never from one task to the next,
// not outside their path, not once expired.
TEST(HttpGet, CookiesGoBackToTheServerThatSetThemWithinOneTask)
{
    using Peer = HostileHttpPeer;
    Peer origin(Peer::Behaviour::Scripted);
    Peer otherHost(Peer::Behaviour::Scripted, QHostAddress(QStringLiteral("127.0.0.2")));
    Peer otherPort(Peer::Behaviour::Scripted);
    QByteArray body;
    QString error;

    // A redirect to the same server that sets a cookie: the next hop has it.
    origin.setScripts({{{{0, redirectSetting(QStringLiteral("/next"), {"session=abc; Path=/"})}}},
                       {{{0, CutHttpAnswers::whole("done")}}}});
    ASSERT_TRUE(HttpGet::fetch(requestFor(origin.url(QStringLiteral("/x"))), {65536, 5000}, body, error))
        << error.toStdString();
    EXPECT_EQ(origin.requests(), 2);
    EXPECT_EQ(cookieOf(origin.lastHead()), QByteArray("session=abc"));

    // Through another host and back: each gets its own cookies only, beside
    // what the caller set for its own origin.
    for (Peer *elsewhere : {&otherHost, &otherPort}) {
        SCOPED_TRACE(elsewhere == &otherHost ? "another host" : "another port");
        Peer home(Peer::Behaviour::Scripted);
        home.setScripts({{{{0, redirectSetting(elsewhere->url(QStringLiteral("/away")), {"home=1"})}}},
                         {{{0, CutHttpAnswers::whole("back home")}}}});
        elsewhere->setScripts(
            {{{{0, redirectSetting(home.url(QStringLiteral("/back")), {"away=2; Path=/", "home=forged; Path=/"})}}}});
        QNetworkRequest request = requestFor(home.url(QStringLiteral("/x")));
        request.setRawHeader("Cookie", "caller=0");
        ASSERT_TRUE(HttpGet::fetch(request, {65536, 5000}, body, error)) << error.toStdString();
        EXPECT_EQ(body, QByteArray("back home"));
        EXPECT_EQ(cookieOf(elsewhere->lastHead()), QByteArray()) << elsewhere->lastHead().toStdString();
        EXPECT_EQ(cookieOf(home.lastHead()), QByteArray("caller=0; home=1"));
    }

    // One task: its fetches share the cookies; another task starts without.
    {
        Peer server(Peer::Behaviour::Scripted);
        server.setScripts({{{{0, wholeSetting("list", {"task=7; Path=/", "narrow=1; Path=/only"})}}},
                           {{{0, wholeSetting("file", {"task=; Max-Age=0; Path=/"})}}},
                           {{{0, CutHttpAnswers::whole("more")}}}});
        HttpGet::Cookies task;
        const QNetworkRequest list = requestFor(server.url(QStringLiteral("/list")));
        ASSERT_TRUE(HttpGet::fetch(list, {65536, 5000}, body, error, nullptr, {}, &task));
        EXPECT_EQ(cookieOf(server.lastHead()), QByteArray());
        // "narrow" is not sent outside its path; the answer ends "task".
        ASSERT_TRUE(HttpGet::fetch(requestFor(server.url(QStringLiteral("/list/a.trs"))), {65536, 5000}, body, error,
                                   nullptr, {}, &task));
        EXPECT_EQ(cookieOf(server.lastHead()), QByteArray("task=7"));
        HttpGet::Cookies nextTask;
        ASSERT_TRUE(HttpGet::fetch(requestFor(server.url(QStringLiteral("/only/b"))), {65536, 5000}, body, error,
                                   nullptr, {}, &nextTask));
        EXPECT_EQ(cookieOf(server.lastHead()), QByteArray());
        ASSERT_TRUE(HttpGet::fetch(requestFor(server.url(QStringLiteral("/only/b"))), {65536, 5000}, body, error,
                                   nullptr, {}, &task));
        EXPECT_EQ(cookieOf(server.lastHead()), QByteArray("narrow=1"));
    }
}

// A Location as servers write it: blanks and letters beyond ASCII as they
// are, percent-encoded on the next request; a stray % too.
TEST(HttpGet, ALocationWithBlanksOrLettersIsFollowed)
{
    const struct
    {
        const char *location;
        const char *requested;
    } cases[] = {
        {"/pliki tłumaczeń/lang en.trs", "/pliki%20t%C5%82umacze%C5%84/lang%20en.trs"},
        {"/a%20b c", "/a%20b%20c"},
        {"/100% pewne", "/100%25%20pewne"},
        {"/x?q=a b&r=\"c\"", "/x?q=a%20b&r=%22c%22"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        HostileHttpPeer peer(HostileHttpPeer::Behaviour::Scripted);
        peer.setScripts({{{{0, "HTTP/1.1 302 Found\r\nLocation: " + QByteArray(c.location)
                                    + "\r\nContent-Length: 0\r\n\r\n"}}},
                         {{{0, CutHttpAnswers::whole("found")}}}});
        QByteArray body;
        QString error;
        EXPECT_TRUE(HttpGet::fetch(requestFor(peer.url(QStringLiteral("/x"))), {65536, 5000}, body, error))
            << error.toStdString();
        EXPECT_EQ(body, QByteArray("found"));
        EXPECT_TRUE(peer.lastHead().startsWith("GET " + QByteArray(c.requested) + " HTTP/1.1\r\n"))
            << peer.lastHead().left(80).toStdString();
    }
}
