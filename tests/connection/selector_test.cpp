// The server-selector query: URL encoding over code page 1250 bytes, the
// "host:port" answer, and the real GET against a small HTTP server on
// loopback that records the request line it got.
#include "connection/ServerSelector.h"
#include "connection/ui/OrvelCSGroupLogger.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/CutHttpAnswers.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(ServerSelector, UrlEncodeKeepsOnlyAsciiLettersAndDigits)
{
    const struct
    {
        const char *legend;
        QString text;
        QString expected;
    } cases[] = {
        {"blank and ampersand", QStringLiteral("Firma A&B"), QStringLiteral("Firma%20A%26B")},
        {"cp1250 letter", QStringLiteral("ł"), QStringLiteral("%B3")},
        {"letters and digits stay", QStringLiteral("Abc019xyZ"), QStringLiteral("Abc019xyZ")},
        {"punctuation that URLs usually keep", QStringLiteral("a-b_c.d~e/f"), QStringLiteral("a%2Db%5Fc%2Ed%7Ee%2Ff")},
        {"percent and control characters", QStringLiteral("%\t\n"), QStringLiteral("%25%09%0A")},
        {"upper-case hex", QStringLiteral("Żółć"), QStringLiteral("%AF%F3%B3%E6")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrvelCSGroupLogger::UrlEncode(c.text), c.expected) << c.legend;
}

TEST(ServerSelector, AnswerIsHostColonStrictPort)
{
    const struct
    {
        const char *answer;
        bool ok;
        const char *host;
        int port;
    } cases[] = {
        {"10.1.2.3:9100", true, "10.1.2.3", 9100},
        {"srv.example:1", true, "srv.example", 1},
        {":9100", true, "", 9100},
        {"a:b:9100", false, "", 0},        // the first colon counts
        {"10.1.2.3", false, "", 0},        // no colon
        {"10.1.2.3:91x0", false, "", 0},   // letters in the port
        {"10.1.2.3:9100\r\n", false, "", 0}, // line break after the port
        {"10.1.2.3: 9100", false, "", 0},
        {"10.1.2.3:", false, "", 0},
        {"10.1.2.3:65535", true, "10.1.2.3", 65535},
        {"10.1.2.3:75636", false, "", 0},   // no TCP port (75636 mod 65536 is 10100)
        {"10.1.2.3:0", false, "", 0},
        {"10.1.2.3:-9100", false, "", 0},
    };
    for (const auto &c : cases) {
        QString host = QStringLiteral("unchanged");
        int port = -7;
        ASSERT_EQ(ServerSelector::ParseAnswer(QString::fromLatin1(c.answer), host, port), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(host, QLatin1String(c.host)) << c.answer;
            EXPECT_EQ(port, c.port) << c.answer;
        } else {
            EXPECT_EQ(host, QStringLiteral("unchanged")) << c.answer;
            EXPECT_EQ(port, -7) << c.answer;
        }
    }
}

TEST(ServerSelector, QueryAgainstHttpServer)
{
    const struct
    {
        const char *legend;
        QByteArray status;
        QByteArray body;
        bool ok;
    } cases[] = {
        {"good answer", "200 OK", "10.1.2.3:9100", true},
        {"non-numeric port", "200 OK", "10.1.2.3:port", false},
        {"no colon", "200 OK", "10.1.2.3", false},
        {"line break after the port", "200 OK", "10.1.2.3:9100\r\n", false},
        {"HTTP error with a good body", "404 Not Found", "10.1.2.3:9100", false},
        // Only a 2xx answer is the selector's: a good body under any other
        // status (one Qt takes for no error too) is not.
        {"201 with a good body", "201 Created", "10.1.2.3:9100", true},
        {"empty 200", "200 OK", "", false},
        {"204", "204 No Content", "", false},
        {"102 with a good body", "102 Processing", "10.1.2.3:9100", false},
        {"206 with a good body", "206 Partial Content", "10.1.2.3:9100", false},
        {"300 with a good body", "300 Multiple Choices", "10.1.2.3:9100", false},
        {"301 without Location, with a good body", "301 Moved Permanently", "10.1.2.3:9100", false},
        {"304 with a good body", "304 Not Modified", "10.1.2.3:9100", false},
        {"500 with a good body", "500 Internal Server Error", "10.1.2.3:9100", false},
    };
    for (const auto &c : cases) {
        CannedHttpServer http(c.body, c.status);
        OrvelCSGroupLogger logger;
        EXPECT_EQ(logger.QueryServerSelector(http.url(QStringLiteral("/selector")), QStringLiteral("demo")), c.ok)
            << c.legend;
        ASSERT_EQ(http.requestLines().size(), 1) << c.legend;
        EXPECT_EQ(http.requestLines().first(), "GET /selector?company=demo HTTP/1.1") << c.legend;
        if (c.ok) {
            EXPECT_EQ(logger.ServerAddress(), QStringLiteral("10.1.2.3"));
            EXPECT_EQ(logger.ServerPort(), 9100);
        } else {
            EXPECT_TRUE(logger.ServerAddress().isEmpty()) << c.legend;
            EXPECT_EQ(logger.ServerPort(), 0) << c.legend;
        }
    }
}

TEST(ServerSelector, CompanyWithPolishLettersAndBlanksIsSentAsCp1250Escapes)
{
    CannedHttpServer http("srv:7000");
    QString host;
    int port = 0;
    ASSERT_TRUE(ServerSelector::Query(http.url(QStringLiteral("/selector")), QStringLiteral("Łódź A&B"), host, port));
    ASSERT_EQ(http.requestLines().size(), 1);
    EXPECT_EQ(http.requestLines().first(), "GET /selector?company=%A3%F3d%9F%20A%26B HTTP/1.1");
    EXPECT_EQ(host, QStringLiteral("srv"));
    EXPECT_EQ(port, 7000);
}

// The service reads code page 1250: the characters it cannot hold are named
// once each, and a company holding any is never sent.
TEST(ServerSelector, ACompanyOutsideCodePage1250IsNeverSent)
{
    const struct
    {
        const char *company;
        QStringList unsent;
    } cases[] = {
        {"Łódź Żółć € ß Ä", {}},
        {"", {}},
        {"Київ Авто", {"К", "и", "ї", "в", "А", "т", "о"}},
        {"Muñoz Muñoz", {"ñ"}},
        {"a🚚b🚚", {"🚚"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.company);
        const QString company = QString::fromUtf8(c.company);
        EXPECT_EQ(ServerSelector::UnsentCharacters(company), c.unsent);
        CannedHttpServer http("srv:7000");
        QString host;
        int port = 0;
        EXPECT_EQ(ServerSelector::Query(http.url(QStringLiteral("/selector")), company, host, port), c.unsent.isEmpty());
        EXPECT_EQ(http.requestLines().size(), c.unsent.isEmpty() ? 1 : 0);
    }
    // A lone half of a surrogate pair is no character the code page holds.
    EXPECT_EQ(ServerSelector::UnsentCharacters(QString(QChar(0xD83D))).size(), 1);
}

TEST(ServerSelector, RefusedConnectionFails)
{
    const quint16 closed = TestEnv::freeLoopbackPort();
    QString host = QStringLiteral("unchanged");
    int port = -1;
    EXPECT_FALSE(ServerSelector::Query(QStringLiteral("http://127.0.0.1:%1/selector").arg(closed),
                                       QStringLiteral("demo"), host, port));
    EXPECT_EQ(host, QStringLiteral("unchanged"));
    EXPECT_EQ(port, -1);
}

TEST(ServerSelector, EndlessAnswerFailsAtItsCap)
{
    HostileHttpPeer selector(HostileHttpPeer::Behaviour::Endless);
    QString host = QStringLiteral("unchanged");
    int port = -1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ServerSelector::Query(selector.url(QStringLiteral("/selector")), QStringLiteral("demo"), host, port));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(host, QStringLiteral("unchanged"));
    EXPECT_EQ(port, -1);
    // It hung up instead of reading on.
    EXPECT_TRUE(TestEnv::waitFor([&] { return selector.hangUps() == 1; }));
}

// The selector's answer is taken only whole: "10.1.2.3:9100" cut short to
// "10.1.2.3:91" would be a port of its own. An answer that ends short or
// cannot be read whole fails the query, every time, and changes nothing;
// the same answer whole, in any framing, is taken.
TEST(ServerSelector, AnAnswerCutShortOrMisframedFailsEveryTime)
{
    constexpr int Many = 20;
    const QByteArray answer = "10.1.2.3:9100";
    for (const ScriptedHttpAnswer &cut : CutHttpAnswers::shortAnswers(answer, 11)) {
        SCOPED_TRACE(cut.legend);
        const int runs = CutHttpAnswers::runsOf(cut, Many);
        HostileHttpPeer selector(HostileHttpPeer::Behaviour::Scripted);
        selector.setScript(cut.pieces, cut.ending);
        int taken = 0;
        for (int attempt = 0; attempt < runs; ++attempt) {
            QString host = QStringLiteral("unchanged");
            int port = -1;
            if (ServerSelector::Query(selector.url(QStringLiteral("/selector")), QStringLiteral("demo"), host, port)) {
                ++taken;
                continue;
            }
            EXPECT_EQ(host, QStringLiteral("unchanged"));
            EXPECT_EQ(port, -1);
        }
        EXPECT_EQ(taken, 0) << "taken in " << taken << " of " << runs << " runs";
        EXPECT_EQ(selector.requests(), runs);
    }
    for (const ScriptedHttpAnswer &whole : CutHttpAnswers::wholeAnswers(answer, 11)) {
        SCOPED_TRACE(whole.legend);
        HostileHttpPeer selector(HostileHttpPeer::Behaviour::Scripted);
        selector.setScript(whole.pieces, whole.ending);
        QString host;
        int port = 0;
        EXPECT_TRUE(ServerSelector::Query(selector.url(QStringLiteral("/selector")), QStringLiteral("demo"), host, port));
        EXPECT_EQ(host, QStringLiteral("10.1.2.3"));
        EXPECT_EQ(port, 9100);
    }
}

// A redirect of the query to another host or another port is followed as a
// plain request (the selector sends no credentials, and none are added on
// the way), and its answer is the selector's.
TEST(ServerSelector, ARedirectElsewhereIsFollowedWithoutCredentials)
{
    CutHttpAnswers::RedirectTargets elsewhere("10.9.8.7:9200");
    for (const auto &target : elsewhere.all()) {
        SCOPED_TRACE(target.legend);
        HostileHttpPeer selector(HostileHttpPeer::Behaviour::Scripted);
        selector.setScript({{0, CutHttpAnswers::redirect(target.peer->url(QStringLiteral("/elsewhere?company=demo")))}});
        QString host;
        int port = 0;
        EXPECT_TRUE(ServerSelector::Query(selector.url(QStringLiteral("/selector")), QStringLiteral("demo"), host, port));
        EXPECT_EQ(host, QStringLiteral("10.9.8.7"));
        EXPECT_EQ(port, 9200);
        ASSERT_EQ(target.peer->requests(), 1);
        EXPECT_TRUE(target.peer->lastHead().startsWith("GET /elsewhere?company=demo HTTP/1.1\r\n"));
        EXPECT_FALSE(target.peer->lastHead().toLower().contains("authorization")) << target.peer->lastHead().toStdString();
    }
}
