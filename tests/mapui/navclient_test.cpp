// The navigation-server client against the stand-in navigation server
// (tools/nav_server) run as a real process, plus the reply grammar as tables.
#include "mapui/ClientNavInterface.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/CutHttpAnswers.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/PythonPeer.h"

#include <QElapsedTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class NavServer : public PythonPeer
{
public:
    NavServer() : PythonPeer(QStringLiteral("tools/nav_server/nav_server.py")) {}
    // The path and raw query of the n-th request.
    QString request(int n) const
    {
        const QList<QJsonObject> all = requests();
        if (n >= all.size())
            return QStringLiteral("<none>");
        return all[n][QStringLiteral("path")].toString() + QLatin1Char('?') +
               all[n][QStringLiteral("query")].toString();
    }
};

// A server whose every reply is the given text.
ClientNavServerInterface canned(const QByteArray &reply, QString *url = nullptr)
{
    ClientNavServerInterface server;
    server.SetServer(QStringLiteral("h"), 1, NavRect{});
    // Every call reports success and hands back the same bytes, so the parser under test sees
    // exactly one case's reply. The URL the client built is kept in *url when a pointer is given.
    server.SetTransport([reply, url](const QString &u, QByteArray &body, QString &) {
        if (url)
            *url = u;
        body = reply;
        return true;
    });
    return server;
}

// Turns a brace list into the vector type the client returns, so expected routes compare with
// EXPECT_EQ; pts({}) is the empty route.
std::vector<MapPoint> pts(std::initializer_list<MapPoint> p)
{
    return p;
}

} // namespace

TEST(NavReplies, RouteReplies)
{
    // A route reply is read as a status, a value and then x;y pairs. Traced: "0;7;10;20;30" gives
    // the value 7 and the one pair (10,20), and the lone 30 is dropped. "0;99999999999;1;2;"
    // clamps the value to 2147483647 and keeps the pair (1,2).
    const struct
    {
        const char *legend;
        QByteArray reply;
        int32_t value;
        std::vector<MapPoint> points;
    } cases[] = {
        {"two points", "0;1500;10;20;30;40;", 1500, pts({{10, 20}, {30, 40}})},
        {"a pair that the end cuts off is left out", "0;7;10;20;30;40", 7, pts({{10, 20}})},
        {"a lone x at the end is left out", "0;7;10;20;30", 7, pts({{10, 20}})},
        {"a value field cut off reads as 0", "0;7", 0, pts({})},
        {"line end after the last field adds nothing", "0;7;10;20;\r\n", 7, pts({{10, 20}})},
        {"empty reply", "", 0, pts({})},
        {"negative and blanks", "0; -3; -10;  20;", -3, pts({{-10, 20}})},
        {"garbage fields read as 0", "0;x;y;z;", 0, pts({{0, 0}})},
        {"huge numbers are clamped", "0;99999999999;1;2;", 2147483647, pts({{1, 2}})},
    };
    for (const auto &c : cases) {
        ClientNavServerInterface server = canned(c.reply);
        // Starting at -99 means the cases that expect 0 prove that GetRoute wrote the value, not
        // that it left it alone.
        int32_t value = -99;
        const std::vector<MapPoint> got = server.GetRoute(1, 2, 3, 4, value);
        EXPECT_EQ(value, c.value) << c.legend;
        EXPECT_EQ(got, c.points) << c.legend;
    }
}

TEST(NavReplies, OptimisedRouteReplies)
{
    // Four input points, so a good reply must carry four order indices before its length field.
    const std::vector<MapPoint> four = pts({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    {
        // Read as status 1, then the order 2;0;3;1 (one index per input point), then the length
        // 12345, then the route pairs (10,20) and (30,40).
        ClientNavServerInterface server = canned("1;2;0;3;1;12345;10;20;30;40;");
        NavigationRoute route;
        const NavResult r = server.GetTspRoute(four, 1, true, route);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, QString());
        EXPECT_EQ(route.order, (std::vector<int32_t>{2, 0, 3, 1}));
        EXPECT_EQ(route.length, 12345);
        EXPECT_EQ(route.route, pts({{10, 20}, {30, 40}}));
        EXPECT_EQ(route.points, four);
    }
    // With status 0, the next field is the server's message, with or without a closing ';'. The
    // route is left as it was: the length set to 77 survives and no order is filled in.
    for (const QByteArray &reply : {QByteArray("0;Brak trasy;"), QByteArray("0;Brak trasy")}) {
        ClientNavServerInterface server = canned(reply);
        NavigationRoute route;
        route.length = 77;
        const NavResult r = server.GetTspRoute(four, 0, false, route);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, QStringLiteral("Brak trasy"));
        EXPECT_EQ(route.length, 77);
        EXPECT_TRUE(route.order.empty());
    }
    {
        // An empty reply is status 0 with an empty message, not an error text.
        ClientNavServerInterface server = canned("");
        NavigationRoute route;
        const NavResult r = server.GetTspRoute(four, 0, false, route);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, QString());
    }
}

// A reply cut short: the fields it ends inside are left out, never taken
// with the digits that happen to be there.
TEST(NavReplies, CutRepliesLeaveOutTheirPartialEntries)
{
    const std::vector<MapPoint> three = pts({{1, 1}, {2, 2}, {3, 3}});
    {
        // Three points: the order is 2;0;1, the length is 500, then (10,20), and the trailing 30
        // has no partner and no ';', so the route keeps one pair.
        ClientNavServerInterface server = canned("1;2;0;1;500;10;20;30");
        NavigationRoute route;
        ASSERT_EQ(server.GetTspRoute(three, 1, true, route).status, 1);
        EXPECT_EQ(route.order, (std::vector<int32_t>{2, 0, 1}));
        EXPECT_EQ(route.route, pts({{10, 20}}));
    }
    {
        // The final "1" has no closing ';', so the order stops at 2;0 and no length or route
        // follows.
        ClientNavServerInterface server = canned("1;2;0;1");
        NavigationRoute route;
        ASSERT_EQ(server.GetTspRoute(three, 1, true, route).status, 1);
        EXPECT_EQ(route.order, (std::vector<int32_t>{2, 0})) << "the cut index is no part of the order";
        EXPECT_TRUE(route.route.empty());
    }
    {
        ClientNavServerInterface server = canned("1");
        NavigationRoute route;
        EXPECT_EQ(server.GetTspRoute(three, 1, true, route).status, 0) << "a status without its ';' reads as 0";
    }
    // A count of 2 with one full eight-field address. Each tail starts the second address and
    // stops inside it, the second tail in the middle of its y coordinate, so only the first
    // address is kept.
    const QByteArray whole = "9;2;Polska;mazowieckie;Warszawa;Warszawa;Marszałkowska;12;21012500;52226000;";
    for (const QByteArray &tail : {QByteArray("Polska;mazowieckie;Warszawa"), QByteArray("Polska;a;b;c;d;7;21012500;5222")}) {
        ClientNavServerInterface server = canned(whole + tail);
        std::vector<ClientNavAddress> found;
        EXPECT_EQ(server.FindLocation({}, {}, {}, {}, {}, found).status, 9) << tail.constData();
        ASSERT_EQ(found.size(), 1u) << tail.constData();
        EXPECT_EQ(found[0].number, 12);
        EXPECT_EQ(found[0].point, MapPoint(21012500, 52226000));
    }
}

TEST(NavReplies, AddressSixthField)
{
    // Per this table, a sixth field that starts with a nonzero number gives that number and no
    // text ("12A" gives 12 and drops the "A"). Otherwise the number is 0 and the field is kept as
    // text, so "0" comes back as the text "0".
    const struct
    {
        const char *field;
        int32_t number;
        const char *text;
    } cases[] = {{"12", 12, ""}, {"A", 0, "A"}, {"0", 0, "0"}, {"12A", 12, ""}, {"", 0, ""}};
    for (const auto &c : cases) {
        const QByteArray reply = QByteArray("9;1;Polska;mazowieckie;Warszawa;Warszawa;Marszałkowska;") + c.field +
                                 ";21012500;52226000;";
        ClientNavServerInterface server = canned(reply);
        std::vector<ClientNavAddress> found;
        const NavResult r = server.FindLocation({}, {}, {}, {}, {}, found);
        EXPECT_EQ(r.status, 9) << c.field;
        ASSERT_EQ(found.size(), 1u) << c.field;
        EXPECT_EQ(found[0].number, c.number) << c.field;
        EXPECT_EQ(found[0].text, QString::fromLatin1(c.text)) << c.field;
        EXPECT_EQ(found[0].street, QStringLiteral("Marszałkowska"));
        EXPECT_EQ(found[0].point, MapPoint(21012500, 52226000)) << c.field;
    }
}

TEST(NavReplies, QueryValuesArePercentEncoded)
{
    QString url;
    // The reply "0;x;" is only there to end the call. The test reads the URL the client built.
    ClientNavServerInterface server = canned("0;x;", &url);
    std::vector<ClientNavAddress> found;
    server.FindLocation(QStringLiteral("Polska"), QStringLiteral("Łódź"), QStringLiteral("A&b=c d"), QString(),
                        QStringLiteral("#1"), found);
    // Each value is percent-encoded as UTF-8, so "&", "=", " " and "#" stay inside their values.
    // "Łódź" becomes %C5%81%C3%B3d%C5%BA, and an empty argument still gives its key, as "an=".
    EXPECT_EQ(url, QStringLiteral("http://h:1/locFull?cn=Polska&tn=%C5%81%C3%B3d%C5%BA&sn=A%26b%3Dc%20d&an=&bn=%231"));
    const QUrlQuery query(QUrl(url).query());
    // Decoding gives exactly five items (cn, tn, sn, an, bn). None of the encoded characters split
    // a value into extra items.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 5);
}

TEST(NavReplies, DescriptionsKeepTheLongestTextOfServersServingThePoint)
{
    ClientNavInterface nav;
    nav.AddServer(QStringLiteral("a"), 1);                            // everywhere
    nav.AddServer(QStringLiteral("b"), 1, NavRect{0, 100, 100, 0});   // 0 < x < 100, 0 < y < 100
    nav.AddServer(QStringLiteral("c"), 1, NavRect{0, 100, 100, 0});
    QStringList asked;
    const auto answer = [&asked](const QByteArray &text, const QString &name) {
        return [&asked, text, name](const QString &, QByteArray &body, QString &) {
            asked << name;
            body = text;
            return true;
        };
    };
    // Servers() is indexed in the order of AddServer, so index 0 is "a" and index 2 is "c".
    nav.Servers()[0].SetTransport(answer("abc", QStringLiteral("a")));
    nav.Servers()[1].SetTransport(answer("abcd", QStringLiteral("b")));
    nav.Servers()[2].SetTransport(answer("wxyz", QStringLiteral("c")));
    std::vector<QString> texts;
    // For (50,50) all three servers are asked. b's "abcd" beats a's "abc", and it ties in length
    // with c's later "wxyz", so on a tie the earlier server's text is kept. (100,50) lies on the
    // bounded servers' edge.
    ASSERT_TRUE(nav.GetDescriptions(pts({{50, 50}, {100, 50}}), texts));
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("abcd"), QStringLiteral("abc")}));
    // The border point was asked of the unbounded server only.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

// Every call below is checked against the server's log by index, so the calls must stay in this
// order: route, tsp, desc, locFull.
TEST(NavServerProcess, EachRequestsExactQueryAndItsAnswer)
{
    NavServer server;
    ASSERT_TRUE(server.start());
    ClientNavInterface nav;
    nav.AddServer(QStringLiteral("127.0.0.1"), server.port());

    int32_t value = 0;
    const std::vector<MapPoint> line = nav.GetRoute(21000000, 52200000, 21010000, 52210000, value);
    EXPECT_EQ(server.request(0), QStringLiteral("/route?bx=21000000&by=52200000&ex=21010000&ey=52210000"));
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line.front(), MapPoint(21000000, 52200000));
    EXPECT_EQ(line.back(), MapPoint(21010000, 52210000));
    EXPECT_GT(value, 1000);

    const std::vector<MapPoint> three = pts({{21000000, 52200000}, {21100000, 52300000}, {21010000, 52210000}});
    NavigationRoute route;
    // The query lists np, then px and py for each point in input order, then wp and op, exactly as
    // the server process receives them.
    const NavResult tsp = nav.GetTspRoute(three, 1, true, route);
    EXPECT_EQ(server.request(1), QStringLiteral("/tsp?np=3&px0=21000000&py0=52200000&px1=21100000&py1=52300000"
                                                "&px2=21010000&py2=52210000&wp=1&op="));
    EXPECT_EQ(tsp.status, 1);
    EXPECT_EQ(route.order, (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(route.route.size(), 5u);
    EXPECT_GT(route.length, 0);

    std::vector<QString> texts;
    ASSERT_TRUE(nav.GetDescriptions(pts({{21012000, 52226000}}), texts));
    EXPECT_EQ(server.request(2), QStringLiteral("/desc?x=21012000&y=52226000"));
    EXPECT_EQ(texts[0], QStringLiteral("Warszawa, ul. Marszałkowska"));

    std::vector<ClientNavAddress> found;
    // The first argument becomes cn, the town tn and the street sn. The empty arguments still send
    // their keys.
    const NavResult loc = nav.FindLocation(QString(), QStringLiteral("Warszawa"), QStringLiteral("Marszałkowska"),
                                           QString(), QString(), found);
    EXPECT_EQ(server.request(3),
              QStringLiteral("/locFull?cn=&tn=Warszawa&sn=Marsza%C5%82kowska&an=&bn="));
    EXPECT_EQ(loc.status, 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].city, QStringLiteral("Warszawa"));
    EXPECT_EQ(found[0].point, MapPoint(21011000, 52229000));

    found.clear();
    const NavResult none = nav.FindLocation(QString(), QStringLiteral("Kraków"), QString(), QString(), QString(), found);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.message, QStringLiteral("Nie znaleziono"));
}

TEST(NavServerProcess, OneRetryThenTheCommunicationError)
{
    {
        NavServer server;
        // With --fail-first 1 the first request fails and the one retry succeeds, so two requests
        // give a good description.
        ASSERT_TRUE(server.start({QStringLiteral("--fail-first"), QStringLiteral("1")}));
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        std::vector<QString> texts;
        EXPECT_TRUE(nav.GetDescriptions(pts({{21012000, 52226000}}), texts));
        EXPECT_EQ(server.requests().size(), 2);
        EXPECT_FALSE(texts[0].isEmpty());
    }
    {
        NavServer server;
        // With --fail-first 2 both attempts fail. The client stops after one retry (two requests)
        // and returns the communication error, leaving the route untouched.
        ASSERT_TRUE(server.start({QStringLiteral("--fail-first"), QStringLiteral("2")}));
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        NavigationRoute route;
        const NavResult r = nav.GetTspRoute(pts({{1, 2}, {3, 4}}), 0, false, route);
        EXPECT_EQ(server.requests().size(), 2);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Blad komunikacji z serwerem. Sprobuj ponownie.\n")));
        EXPECT_TRUE(route.order.empty());
    }
    // A client with no server added answers status 0.
    ClientNavInterface empty;
    NavigationRoute route;
    EXPECT_EQ(empty.GetTspRoute(pts({{1, 2}}), 0, false, route).status, 0);
}

TEST(NavServerProcess, EndlessAnswerIsCutOffAndEndsWithTheCommunicationError)
{
    // The endless peer keeps sending an answer that never ends. The client gives up at 16777216
    // bytes, retries once, and appends the reason after the error's newline, all within a minute.
    HostileHttpPeer server(HostileHttpPeer::Behaviour::Endless);
    ClientNavInterface nav;
    nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
    QElapsedTimer clock;
    clock.start();
    NavigationRoute route;
    const NavResult r = nav.GetTspRoute(pts({{1, 2}, {3, 4}}), 0, false, route);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, QStringLiteral("Blad komunikacji z serwerem. Sprobuj ponownie.\nanswer longer than 16777216 bytes"));
    EXPECT_TRUE(route.order.empty());
}

// Only a 2xx answer is the server's reply, an empty one too (it reads as no
// description, no address): an answer of any other status, one that Qt
// takes for no error included, is a failed request, asked once more and then
// the communication error, whatever its body.
TEST(NavServerProcess, OnlyA2xxAnswerIsAReply)
{
    // Status 5, one address; as a route: the value 1 and a few points.
    const QByteArray address = "5;1;Polska;mazowieckie;warszawski;Warszawa;Marszałkowska;12;21011000;52229000;";
    // Status line, body, and whether the answer counts as a reply. 203 and 204 count as replies,
    // while 1xx, 206, 3xx, 4xx and 5xx do not, whatever the body.
    const struct
    {
        QByteArray status;
        QByteArray body;
        bool reply;
    } cases[] = {
        {"200 OK", address, true},
        {"200 OK", "", true},
        {"203 Non-Authoritative Information", address, true},
        {"204 No Content", "", true},
        {"102 Processing", address, false},
        {"206 Partial Content", address, false},
        {"300 Multiple Choices", address, false},
        {"301 Moved Permanently", address, false},
        {"304 Not Modified", address, false},
        {"404 Not Found", address, false},
        {"500 Internal Server Error", address, false},
    };
    const QString failure = QStringLiteral("Blad komunikacji z serwerem. Sprobuj ponownie.\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString() + ", " + std::to_string(c.body.size()) + " bytes");
        CannedHttpServer server(c.body, c.status);
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        // Each call costs one request when the answer is a reply, and two when it fails and is
        // retried once.
        const qsizetype attempts = c.reply ? 1 : 2;

        std::vector<QString> texts;
        EXPECT_EQ(nav.GetDescriptions(pts({{21012000, 52226000}}), texts), c.reply);
        // requestLines() grows over the whole case, so the later checks compare against running
        // totals: 2 and then 3 times the attempts.
        EXPECT_EQ(server.requestLines().size(), attempts);
        if (c.reply) {
            EXPECT_EQ(texts.at(0), QString::fromUtf8(c.body));
        }

        std::vector<ClientNavAddress> found;
        const NavResult location = nav.FindLocation(QString(), QStringLiteral("Warszawa"), QString(), QString(),
                                                    QString(), found);
        EXPECT_EQ(server.requestLines().size(), 2 * attempts);
        NavigationRoute route;
        const NavResult tsp = nav.GetTspRoute(pts({{1, 2}, {3, 4}}), 0, false, route);
        EXPECT_EQ(server.requestLines().size(), 3 * attempts);
        // Three outcomes. A failure is status 0 with the error prefix. An empty reply is status 0
        // with no message. The address body is status 5.
        for (const NavResult &r : {location, tsp}) {
            if (!c.reply) {
                EXPECT_EQ(r.status, 0);
                EXPECT_TRUE(r.message.startsWith(failure)) << r.message.toStdString();
            } else if (c.body.isEmpty()) {
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.message, QString());
            } else {
                EXPECT_EQ(r.status, 5);
            }
        }
        EXPECT_EQ(found.size(), c.reply && !c.body.isEmpty() ? 1u : 0u);
        // -1 stays only when no reply came. An empty reply writes 0, and the address body, read as
        // a route, gives the value 1 from its second field.
        int32_t value = -1;
        const std::vector<MapPoint> line = nav.GetRoute(1, 2, 3, 4, value);
        // The route's value is written only from a reply.
        EXPECT_EQ(value, c.reply ? (c.body.isEmpty() ? 0 : 1) : -1);
        EXPECT_TRUE(c.reply || line.empty());
    }
}

// A reply is taken only whole: a route reply cut short would read as a
// shorter route of status 1. One that ends short or cannot be read whole is
// a failed request, asked once more and then the communication error, every
// time; the same reply whole, in any framing, is the route.
TEST(NavServerProcess, AReplyCutShortOrMisframedIsACommunicationErrorEveryTime)
{
    // Cut answers are tried this many runs each, so a cut taken even once in many runs shows as a
    // failure.
    constexpr int Many = 20;
    // Status 1, the order 0;1 for the two input points, and the length 12345, then numbered pairs
    // until the reply reaches 4000 bytes. points counts the pairs, so a whole answer's route size
    // can be checked exactly.
    QByteArray reply = "1;0;1;12345;";
    size_t points = 0;
    for (; reply.size() < 4000; ++points)
        reply += QByteArray::number(21000000 + points) + ';' + QByteArray::number(52000000 + points) + ';';
    const QString failure = QStringLiteral("Blad komunikacji z serwerem. Sprobuj ponownie.\n");
    for (const ScriptedHttpAnswer &cut : CutHttpAnswers::shortAnswers(reply, 1000)) {
        SCOPED_TRACE(cut.legend);
        const int runs = CutHttpAnswers::runsOf(cut, Many);
        HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
        server.setScript(cut.pieces, cut.ending);
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        int taken = 0;
        for (int attempt = 0; attempt < runs; ++attempt) {
            NavigationRoute route;
            const NavResult r = nav.GetTspRoute(pts({{1, 2}, {3, 4}}), 0, false, route);
            // A nonzero status means a cut reply was read as a route. It is counted and must never
            // happen.
            if (r.status != 0) {
                ++taken;
                continue;
            }
            EXPECT_TRUE(r.message.startsWith(failure)) << r.message.toStdString();
            EXPECT_TRUE(route.route.empty());
        }
        EXPECT_EQ(taken, 0) << "taken in " << taken << " of " << runs << " runs";
        // Every run costs the first request plus exactly one retry.
        EXPECT_EQ(server.requests(), 2 * runs);
    }
    // The same reply whole, in each framing, must parse to the full route with its length and
    // every pair.
    for (const ScriptedHttpAnswer &whole : CutHttpAnswers::wholeAnswers(reply, 1000)) {
        SCOPED_TRACE(whole.legend);
        HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
        server.setScript(whole.pieces, whole.ending);
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        NavigationRoute route;
        const NavResult r = nav.GetTspRoute(pts({{1, 2}, {3, 4}}), 0, false, route);
        EXPECT_EQ(r.status, 1) << r.message.toStdString();
        EXPECT_EQ(route.length, 12345);
        EXPECT_EQ(route.route.size(), points);
    }
}

// A redirect of a request to another host or another port is followed as a
// plain request (the client sends no credentials, and none are added on the
// way), and its answer is the reply.
TEST(NavServerProcess, ARedirectElsewhereIsFollowedWithoutCredentials)
{
    const QByteArray text = "Warszawa, ul. Marszałkowska";
    CutHttpAnswers::RedirectTargets elsewhere(text);
    for (const auto &target : elsewhere.all()) {
        SCOPED_TRACE(target.legend);
        HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
        server.setScript(
            {{0, CutHttpAnswers::redirect(target.peer->url(QStringLiteral("/desc?x=1&y=2")), "307 Temporary Redirect")}});
        ClientNavInterface nav;
        nav.AddServer(QStringLiteral("127.0.0.1"), server.port());
        std::vector<QString> texts;
        ASSERT_TRUE(nav.GetDescriptions(pts({{1, 2}}), texts));
        EXPECT_EQ(texts.at(0), QString::fromUtf8(text));
        // The target gets exactly one request: a plain GET of the redirected path with no
        // Authorization header.
        ASSERT_EQ(target.peer->requests(), 1);
        EXPECT_TRUE(target.peer->lastHead().startsWith("GET /desc?x=1&y=2 HTTP/1.1\r\n"));
        EXPECT_FALSE(target.peer->lastHead().toLower().contains("authorization")) << target.peer->lastHead().toStdString();
    }
}
