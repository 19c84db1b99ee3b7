// The connection object's blocking requests against the fake monitoring
// server as a real process (and, for exact transfer figures, a small frame
// peer in the test): each helper gets its answer, nothing is sent while not
// signed in, Stop drops the link, a refused or nested request never takes
// another request's answer, a request into a reset link fails at once, a
// deleted connection stops its link while whole; then the answer readers on
// small fixtures.
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "connection/AppTerminate.h"
#include "connection/CSConnection.h"
#include "connection/ClientHdlc.h"
#include "connection/ProgressWait.h"
#include "connection/WaitNest.h"
#include "connection/ui/ConnProgressForm.h"
#include "platform/CodePage.h"
#include "records/CSObjectData.h"
#include "records/DbRecData.h"
#include "records/DriverDatabase.h"
#include "records/ServerXml.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QChar>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include <sys/socket.h>

namespace {

const QString kNotSignedIn = QStringLiteral("W tej chwili brak połączenia z serwerem!");
const QString kCommError = QStringLiteral("Błąd komunikacji z serwerem!");

// One link "second" is 20 ms: a dropped link reconnects after 120 ms.
ClientDataConnection::Timing fastConnectionTiming()
{
    ClientDataConnection::Timing t;
    t.tickMs = 10;
    t.secondMs = 20;
    return t;
}

// Records what the waits show.
class RecordingSink : public CSConnection::ProgressSink
{
public:
    RecordingSink() { CSConnection::SetProgressSink(this); }
    ~RecordingSink() override { CSConnection::SetProgressSink(nullptr); }
    void WaitStarted() override { ++started; }
    void WaitProgressChanged(const CSConnection::WaitProgress &p) override { shown.append(p); }
    void WaitEnded() override { ++ended; }

    int started = 0;
    int ended = 0;
    QList<CSConnection::WaitProgress> shown;
};

// A connection with counted beeps and terminate requests, and scripted boxes.
class Connection
{
public:
    explicit Connection(quint16 port)
        : conn(QStringLiteral("test"), QStringLiteral("127.0.0.1"), port, QStringLiteral("demo"),
               QStringLiteral("dispatcher"), QStringLiteral("demo"), QStringLiteral("pl"))
    {
        conn.SetTiming(fastConnectionTiming());
        conn.SetBeepHook([this](int, int) { ++beeps; });
        m_previousTerminate = AppTerminate::setHandler([this] { ++terminates; });
    }
    ~Connection() { AppTerminate::setHandler(m_previousTerminate); }

    bool signIn()
    {
        conn.Start();
        return TestEnv::waitFor([&] { return conn.GetState() == stSignedIn; });
    }

    CSConnection conn;
    ScriptedPrompt prompt;
    int beeps = 0;
    int terminates = 0;

private:
    AppTerminate::Handler m_previousTerminate;
};

QStringList texts(const ScriptedPrompt &prompt)
{
    QStringList out;
    for (const auto &r : prompt.requests())
        out << r.text;
    return out;
}

class WithFakeServer : public ::testing::Test
{
protected:
    bool startServer(QStringList options = {})
    {
        options << QStringLiteral("--push-interval") << QStringLiteral("0");
        return m_server.start(options);
    }
    // Request names logged by the server, LOGIN left out.
    QStringList requestNames() const
    {
        QStringList names;
        for (const QJsonObject &line : m_server.logLines())
            if (line.value(QStringLiteral("name")).toString() != QLatin1String("LOGIN"))
                names << line.value(QStringLiteral("name")).toString();
        return names;
    }

    TestEnv::RegistrySandbox m_registry;
    FakeServer m_server;
};

} // namespace

TEST_F(WithFakeServer, EveryHelperGetsItsOwnAnswer)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());

    QString objects;
    c.conn.GetObjectsText(objects);
    EXPECT_TRUE(objects.startsWith(QStringLiteral("<OBJ>"))) << objects.left(100).toStdString();
    EXPECT_TRUE(objects.contains(QStringLiteral("Ciężarówka Łódź 1")));

    ASSERT_TRUE(c.conn.LoadDrivers());
    EXPECT_EQ(DriverDictionary.GetIdByName(QStringLiteral("Paweł Wiśniewski")), 3);
    ASSERT_TRUE(c.conn.LoadGroups());
    EXPECT_EQ(GroupDictionary[3].name, QStringLiteral("Maszyny budowlane"));

    // Object data: hardware code, variant and tanks; an object without a
    // hardware code keeps its own.
    c.conn.LoadObjectData(101);
    c.conn.LoadObjectData(107);
    ASSERT_TRUE(ObjectDataStore.HasObject(101));
    const ObjectDesc &truck = ObjectDataStore.GetObject(101);
    EXPECT_EQ(truck.Hardware, 1200200);
    DeviceVariant expected;
    PrvOrvelProperties::FindByCode(expected, 1200200);
    EXPECT_EQ(truck.Variant.index, expected.index);
    EXPECT_NE(truck.Variant.index, DeviceVariant().index);
    EXPECT_EQ(truck.Tank, 400);
    EXPECT_EQ(truck.SuppTank, 200);
    const ObjectDesc &tractor = ObjectDataStore.GetObject(107);
    EXPECT_EQ(tractor.Hardware, -1);
    EXPECT_EQ(tractor.Tank, 300);
    EXPECT_EQ(tractor.SuppTank, 100);

    // Object inputs: stored first through the configuration request.
    QByteArray ok;
    ASSERT_EQ(c.conn.Request(
                  [&] {
                      return c.conn.SetObjectConfig(102, QString(),
                                                    QStringLiteral("<INPUTS><INPUT0>Drzwi</INPUT0><ON0>otwarte</ON0>"
                                                                   "<OFF0>zamknięte</OFF0><INPUT3>Pompa</INPUT3>"
                                                                   "</INPUTS>"));
                  },
                  ok),
              CSConnection::RequestResult::Answered);
    ObjectDataStore.GetOrCreateObject(102);
    c.conn.LoadObjectInputs(102);
    c.conn.LoadObjectInputs(102); // asked once only
    const ObjectDesc &van = ObjectDataStore.GetObject(102);
    EXPECT_EQ(van.InputNames,
              (std::vector<QString>{QStringLiteral("Drzwi"), QString(), QString(), QStringLiteral("Pompa")}));
    EXPECT_EQ(van.InputOnTexts, std::vector<QString>{QStringLiteral("otwarte")});
    EXPECT_EQ(van.InputOffTexts, std::vector<QString>{QStringLiteral("zamknięte")});

    // Alarm description: confirmed first, then read back.
    DbRecData alarm;
    alarm.RECID = 5000000001LL;
    alarm.OBJID = 103;
    alarm.RECTYPE = 9;
    ASSERT_TRUE(c.conn.AskData(
        [&] { return c.conn.CheckAlarm(103, alarm.RECID, QStringLiteral("Kierowca potwierdził"), QStringLiteral("FALSE2")); },
        ok));
    const CSConnection::AlarmDescriptionView view = c.conn.ShowAlarmDescription(alarm);
    EXPECT_EQ(view.panel, CSConnection::AlarmDescriptionView::Panel::Shown);
    EXPECT_EQ(view.memoText, QStringLiteral("Firma: demo\n\nOperator: dispatcher\n\n"
                                            "Status alarmu: Fałszywy - telefon do klienta\n\n"
                                            "Opis operatora: Kierowca potwierdził\n\n"));
    DbRecData plain = alarm;
    plain.RECTYPE = 1;
    EXPECT_EQ(c.conn.ShowAlarmDescription(plain).panel, CSConnection::AlarmDescriptionView::Panel::Hidden);

    EXPECT_EQ(requestNames(), (QStringList{"GET_OBJECTS", "GET_DRIVERS", "GET_GROUPS", "OBJDATA", "OBJDATA",
                                           "SET_CONFIG", "GET_CONFIG", "CHECKALARM", "DATA"}));
    EXPECT_EQ(m_server.requests(QStringLiteral("OBJDATA")).value(0).value("body").toString(),
              QStringLiteral("<OBJDATA><OBJID>101</OBJID></OBJDATA>"));
    EXPECT_EQ(m_server.requests(QStringLiteral("DATA")).value(0).value("body").toString(),
              QStringLiteral("<DATA><TYPE>READ</TYPE><RECID>5000000001</RECID></DATA>"));
    EXPECT_TRUE(c.prompt.requests().isEmpty()) << texts(c.prompt).join('|').toStdString();
    EXPECT_EQ(c.terminates, 0);
    EXPECT_EQ(sink.started, 9);
    EXPECT_EQ(sink.ended, 9);
    EXPECT_EQ(c.conn.WaitDepth(), 0);
}

TEST_F(WithFakeServer, LoginCallbackWaitsForListsInsideTheReadHandler)
{
    // Answers in small parts, so that the waits nested in the login answer's
    // dispatch have to pull and join many reads themselves.
    ASSERT_TRUE(startServer({QStringLiteral("--split-parts"), QStringLiteral("64")}));
    Connection c(m_server.port());
    QString objects;
    bool drivers = false, groups = false;
    int calls = 0;
    c.conn.SetLoginAnswerCallback([&](int code, const QString &, const QString &, const QString &, const QString &) {
        ++calls;
        ASSERT_EQ(code, 0);
        c.conn.GetObjectsText(objects);
        drivers = c.conn.LoadDrivers();
        groups = c.conn.LoadGroups();
    });
    c.conn.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return groups; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(objects.startsWith(QStringLiteral("<OBJ>")));
    EXPECT_TRUE(objects.endsWith(QStringLiteral("</OBJ>")));
    EXPECT_TRUE(drivers);
    EXPECT_EQ(DriverDictionary.GetIdByName(QStringLiteral("Grzegorz Żółtowski")), 5);
    EXPECT_TRUE(c.prompt.requests().isEmpty()) << texts(c.prompt).join('|').toStdString();
    EXPECT_EQ(c.conn.GetState(), stSignedIn);
}

TEST_F(WithFakeServer, ObjectDataIsNotAskedForOnceTheVersionIsKnown)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    ASSERT_TRUE(c.signIn());
    ObjectDataStore.GetOrCreateObject(104).Version = QStringLiteral("GPRS-6.10");
    c.conn.LoadObjectData(104);
    EXPECT_EQ(ObjectDataStore.GetObject(104).Hardware, -1);
    QString text;
    c.conn.GetObjectsText(text); // something that is sent, to know the log is current
    EXPECT_EQ(requestNames(), QStringList{"GET_OBJECTS"});
}

TEST_F(WithFakeServer, NothingIsSentWhileNotSignedIn)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    ASSERT_TRUE(c.signIn());
    c.conn.Stop(); // closed: the socket is still up, but no request may leave
    ObjectDataStore.GetOrCreateObject(105);

    DbRecData alarm;
    alarm.RECID = 7;
    alarm.RECTYPE = 21;
    const struct
    {
        const char *legend;
        std::function<bool()> call; // false when the helper reports failure
        QString message;            // empty: no box
        int terminates;
    } cases[] = {
        {"object list", [&] { QString t; return !c.conn.GetObjectsText(t).isEmpty(); }, QString(), 0},
        {"drivers", [&] { return c.conn.LoadDrivers(); }, kNotSignedIn, 1},
        {"groups", [&] { return c.conn.LoadGroups(); }, kNotSignedIn, 1},
        {"object data", [&] { c.conn.LoadObjectData(105); return false; }, kNotSignedIn, 0},
        // These two have no signed-in test of their own: the refused
        // request ends as a communication error.
        {"object inputs", [&] { c.conn.LoadObjectInputs(105); return false; }, kCommError, 0},
        {"alarm description",
         [&] {
             return c.conn.ShowAlarmDescription(alarm).panel != CSConnection::AlarmDescriptionView::Panel::Unchanged;
         },
         kCommError, 0},
        {"any request", [&] { QString t; return c.conn.AskText([&] { return c.conn.RequestGprsObjects(); }, t); },
         kNotSignedIn, 0},
    };
    for (const auto &k : cases) {
        c.prompt.clear();
        c.terminates = 0;
        EXPECT_FALSE(k.call()) << k.legend;
        EXPECT_EQ(texts(c.prompt), k.message.isEmpty() ? QStringList() : QStringList{k.message}) << k.legend;
        if (!k.message.isEmpty()) {
            EXPECT_EQ(c.prompt.last().icon, Prompt::Icon::Warning) << k.legend;
            EXPECT_EQ(c.prompt.last().caption, QStringLiteral("Błąd")) << k.legend;
        }
        EXPECT_EQ(c.terminates, k.terminates) << k.legend;
    }
    // Give a wrongly queued frame time to leave, then look at the log.
    TestEnv::waitFor([] { return false; }, 200);
    EXPECT_EQ(requestNames(), QStringList());
    EXPECT_EQ(ObjectDataStore.GetObject(105).InputsLoaded, true);
}

TEST_F(WithFakeServer, StopDuringAWaitDropsTheLinkAndTheCallerGetsNoAnswer)
{
    ASSERT_TRUE(startServer({QStringLiteral("--answer-delay"), QStringLiteral("0.6")}));
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());
    // A late answer from the first link must not be taken either.
    QByteArray before;
    ASSERT_EQ(c.conn.Request([&] { return c.conn.RequestGroups(); }, before), CSConnection::RequestResult::Answered);

    QTimer::singleShot(150, &c.conn, [&] { c.conn.SetStopFlag(); });
    QElapsedTimer clock;
    clock.start();
    QString answer = QStringLiteral("stale");
    EXPECT_FALSE(c.conn.AskText([&] { return c.conn.RequestObjects(); }, answer));
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(texts(c.prompt), QStringList{kCommError});
    EXPECT_EQ(c.beeps, 1);
    EXPECT_EQ(c.conn.GetState(), stStarted);
    EXPECT_FALSE(c.conn.GetStopFlag());
    EXPECT_EQ(sink.started, sink.ended);
    QByteArray none;
    EXPECT_FALSE(c.conn.GetAnswerData(none));

    // The link comes back by itself; the next request gets its own answer.
    ASSERT_TRUE(TestEnv::waitFor([&] { return c.conn.GetState() == stSignedIn; }, 5000));
    QString drivers;
    ASSERT_TRUE(c.conn.AskText([&] { return c.conn.RequestDrivers(); }, drivers));
    EXPECT_TRUE(drivers.startsWith(QStringLiteral("<DRIVER>"))) << drivers.left(60).toStdString();
}

// A request leaves as soon as it is queued and its answer ends the wait as
// soon as it is in: with the link's tick far longer than the test, twenty
// requests in a row are answered. Made from a handler of the event loop, and
// from the login callback, which runs inside the socket's read handler (the
// answer's bytes then arrive while that handler is still on the stack).
TEST_F(WithFakeServer, RequestsAreAnsweredWithoutWaitingForTheLinksTick)
{
    ASSERT_TRUE(startServer());
    ClientDataConnection::Timing slow;
    slow.tickMs = 20000;
    constexpr int rounds = 20;
    for (const bool fromLoginCallback : {false, true}) {
        SCOPED_TRACE(fromLoginCallback ? "from the login callback" : "from the event loop");
        Connection c(m_server.port());
        QList<qint64> trips;
        int answered = 0;
        const auto askInARow = [&] {
            c.conn.SetTiming(slow);
            // A wait that the tick would end is stopped after a second.
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &c.conn, [&] { c.conn.SetStopFlag(); });
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer clock;
                clock.start();
                limit.start(1000);
                QString drivers;
                answered += c.conn.AskText([&] { return c.conn.RequestDrivers(); }, drivers)
                            && drivers.startsWith(QStringLiteral("<DRIVER>"));
                limit.stop();
                trips << clock.elapsed();
            }
        };
        bool asked = false;
        if (fromLoginCallback) {
            c.conn.SetLoginAnswerCallback([&](int code, const QString &, const QString &, const QString &,
                                              const QString &) {
                if (code == 0 && !std::exchange(asked, true))
                    askInARow();
            });
        }
        ASSERT_TRUE(c.signIn());
        if (!fromLoginCallback)
            QTimer::singleShot(0, &c.conn, [&] { askInARow(); });
        ASSERT_TRUE(TestEnv::waitFor([&] { return trips.size() == rounds; }, 30000)) << trips.size();
        EXPECT_EQ(answered, rounds);
        std::sort(trips.begin(), trips.end());
        // Each one in a fraction of the tick; on loopback a few milliseconds.
        EXPECT_LT(trips.at(rounds / 2), 50) << "median round trip";
        EXPECT_LT(trips.last(), 2000) << "slowest round trip";
        EXPECT_TRUE(c.prompt.requests().isEmpty());
    }
}

TEST_F(WithFakeServer, RequestRefusedDuringAnotherWaitFailsAtOnce)
{
    ASSERT_TRUE(startServer({QStringLiteral("--answer-delay"), QStringLiteral("0.4")}));
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());

    // Another window asks while the object list is on its way, once through
    // the helper and once in the plain pattern (builder, wait, answer).
    bool helperResult = true;
    qint64 helperMs = -1;
    bool plainSent = true, plainWaited = true, plainAnswer = true;
    int depthInside = 0;
    QTimer::singleShot(100, &c.conn, [&] {
        depthInside = c.conn.WaitDepth();
        QElapsedTimer t;
        t.start();
        QString drivers;
        helperResult = c.conn.AskText([&] { return c.conn.RequestDrivers(); }, drivers);
        helperMs = t.elapsed();
        plainSent = c.conn.RequestGroups();
        plainWaited = c.conn.WaitForAnswer();
        QByteArray text;
        plainAnswer = c.conn.GetAnswerText(text);
    });
    QString objects;
    ASSERT_TRUE(c.conn.AskText([&] { return c.conn.RequestObjects(); }, objects));
    EXPECT_TRUE(objects.startsWith(QStringLiteral("<OBJ>")));

    EXPECT_EQ(depthInside, 1);
    EXPECT_FALSE(helperResult);
    EXPECT_GE(helperMs, 0);
    EXPECT_LT(helperMs, 100);
    EXPECT_FALSE(plainSent);
    EXPECT_FALSE(plainWaited);
    EXPECT_FALSE(plainAnswer);
    EXPECT_EQ(texts(c.prompt), QStringList{kCommError});
    EXPECT_EQ(requestNames(), QStringList{"GET_OBJECTS"});
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(c.conn.IsSignedIn());
}

TEST_F(WithFakeServer, RequestNestedAfterTheOuterAnswerKeepsBothAnswersApart)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());

    // As soon as the object list is in (still inside the outer wait), a
    // handler asks for the groups and waits for them in a nested wait.
    QString groups;
    bool inner = false;
    int depth = 0;
    bool armed = true;
    // The handler uses the locals above: it must go before they do, not when
    // the connection (declared earlier) is destroyed and stops the link.
    QObject handlerScope;
    QObject::connect(&c.conn, &ClientDataConnection::StateChanged, &handlerScope, [&](int from, int to) {
        if (!armed || from != stWaiting4Answer || to != stSignedIn)
            return;
        armed = false;
        inner = c.conn.AskText(
            [&] {
                depth = c.conn.WaitDepth();
                return c.conn.RequestGroups();
            },
            groups);
    });
    QString objects;
    ASSERT_TRUE(c.conn.AskText([&] { return c.conn.RequestObjects(); }, objects));
    ASSERT_TRUE(inner);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(groups.startsWith(QStringLiteral("<GROUP>"))) << groups.left(60).toStdString();
    EXPECT_TRUE(objects.startsWith(QStringLiteral("<OBJ>"))) << objects.left(60).toStdString();
    QByteArray last;
    ASSERT_TRUE(c.conn.GetAnswerText(last));
    EXPECT_TRUE(last.startsWith("<OBJ>"));
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(c.prompt.requests().isEmpty());
}

TEST_F(WithFakeServer, WaitWithoutARequestReturnsAtOnceAndShowsNothing)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());
    QString text;
    ASSERT_TRUE(c.conn.AskText([&] { return c.conn.RequestDrivers(); }, text));
    EXPECT_FALSE(c.conn.WaitForAnswer());
    QByteArray answer;
    EXPECT_FALSE(c.conn.GetAnswerText(answer)); // the previous wait's answer is gone with it
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
}

// Texts of blanks written to the server as the escaping writer writes them
// and read back from its answer: an element that holds nothing but blanks
// keeps them (an alarm point named with one no-break space stays so named,
// and is not written back under a name of its own). Every blank the
// request's code page holds makes the whole trip, alone and in a run.
TEST_F(WithFakeServer, TextsOfBlanksComeBackFromTheServerAsWritten)
{
    ASSERT_TRUE(startServer());
    Connection c(m_server.port());
    ASSERT_TRUE(c.signIn());
    QList<QString> texts;
    for (char32_t ch = 0; ch <= 0xFFFF; ++ch) {
        const QString one = QString::fromUcs4(&ch, 1);
        if (!QChar::isSpace(ch) || !XMLParcer::IsXmlChar(ch) || CodePage::fromCp1250(CodePage::toCp1250(one)) != one)
            continue;
        texts << one << one.repeated(2) + QStringLiteral(" ");
    }
    ASSERT_GE(texts.size(), 10);
    int lost = 0;
    for (const QString &text : texts) {
        QString codes;
        for (const char32_t ch : text.toUcs4())
            codes += QStringLiteral("U+%1 ").arg(uint(ch), 4, 16, QLatin1Char('0'));
        SCOPED_TRACE(codes.toStdString());
        // Each on its own: one answer's other texts do not help another.
        QString answer;
        ASSERT_TRUE(c.conn.AskText([&] {
            return c.conn.SetCompanyConfig(QStringLiteral("<POINT><NAME>%1</NAME><X>1</X></POINT>")
                                               .arg(XMLParcer::EscapeText(text)),
                                           QString());
        }, answer));
        ASSERT_TRUE(c.conn.AskText([&] { return c.conn.GetCompanyConfig(); }, answer));
        const QDomDocument doc = ServerXml::Load(answer.toUtf8());
        const QDomElement point = doc.documentElement()
                                      .firstChildElement(QStringLiteral("ITEMS"))
                                      .firstChildElement(QStringLiteral("POINT"));
        ASSERT_FALSE(point.isNull()) << answer.toStdString();
        const QString expected = QString(text).remove(QLatin1Char('\r'));
        const QString back = point.firstChildElement(QStringLiteral("NAME")).text();
        lost += back != expected;
        EXPECT_EQ(back.size(), expected.size());
    }
    EXPECT_EQ(lost, 0) << "of " << texts.size();
}

TEST_F(WithFakeServer, LargeFleetSubscriptionInOnePacketEndsTheWait)
{
    // "Dodaj wszystkie obiekty" at 8,000 vehicles: the answer is one packet
    // of about 18 MB, with the first pushes of the new subscription behind it.
    constexpr int fleet = 8000;
    ASSERT_TRUE(m_server.start({QStringLiteral("--fleet"), QString::number(fleet), QStringLiteral("--push-interval"),
                                QStringLiteral("0.2"), QStringLiteral("--record-period"), QStringLiteral("2.7")}));
    Connection c(m_server.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());
    QList<int> ids;
    for (int id = 101; id <= 107; ++id)
        ids << id;
    for (int id = 1001; ids.size() < fleet; ++id)
        ids << id;

    // A lost answer would keep the wait (and its progress window) open for
    // ever; the test stops it instead.
    QTimer::singleShot(30000, &c.conn, [&] { c.conn.SetStopFlag(); });
    QByteArray answer;
    ASSERT_EQ(c.conn.Request([&] { return c.conn.Subscribe(ids); }, answer), CSConnection::RequestResult::Answered);
    EXPECT_GT(answer.size(), 16 * 1024 * 1024);
    EXPECT_TRUE(answer.startsWith("<SUBSCRIBE><ROW><OBJID>101</OBJID>")) << answer.left(60).toStdString();
    EXPECT_EQ(answer.count("<ROW>"), fleet);
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(c.conn.GetState(), stSignedIn);
    EXPECT_EQ(c.beeps, 0);
}

TEST(CSConnectionGlobal, CreateInstanceMakesOneInstance)
{
    EXPECT_EQ(CSConnection::Instance(), nullptr);
    CSConnection *first = CSConnection::CreateInstance(QStringLiteral("d"), QStringLiteral("127.0.0.1"), 1,
                                                       QStringLiteral("c"), QStringLiteral("u"), QString(),
                                                       QStringLiteral("pl"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CSConnection::Instance(), first);
    EXPECT_EQ(CSConnection::CreateInstance(QStringLiteral("x"), QStringLiteral("h"), 2, QString(), QString(),
                                           QString(), QString()),
              first);
    EXPECT_EQ(first->GetPort(), 1);
    EXPECT_EQ(first->GetState(), stInitial); // created, not started
    delete first;
    EXPECT_EQ(CSConnection::Instance(), nullptr);
}

// ---- progress shown during a wait, with exact transfer figures ----

namespace {

// Speaks frames: answers LOGIN with STATUS 0 and lets the test send the
// parts of an answer one by one, or reset the link.
class PartsFramePeer : public QObject
{
public:
    PartsFramePeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            m_decoder.Reset();
            m_takenIn = 0;
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                for (char ch : m_socket->readAll()) {
                    if (!m_decoder.Decode(quint8(ch)))
                        continue;
                    const QByteArray packet = m_decoder.GetFrame();
                    const quint8 type = quint8(packet.at(0));
                    ++m_takenIn;
                    if (type == MsgLogin) {
                        ++m_logins;
                        send(MsgLoginAnswer, "<LOGIN><STATUS>0</STATUS></LOGIN>", 0, 1);
                    } else {
                        m_requests.append(type);
                        if (onRequest)
                            for (const QByteArray &packet : onRequest(type))
                                sendPacket(packet);
                    }
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    const QList<quint8> &requests() const { return m_requests; }
    int logins() const { return m_logins; }

    // Resets the link (RST, not an orderly close): the socket is closed with
    // a zero linger time.
    void reset()
    {
        const struct linger now{1, 0};
        ASSERT_EQ(::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
        m_socket->abort();
    }

    void send(quint8 type, const QByteArray &payload, quint16 index, quint16 count, quint32 total = 0)
    {
        PacketHeader h;
        h.type = type;
        h.partIndex = index;
        h.partCount = count;
        h.totalLength = total ? total : quint32(payload.size());
        sendPacket(h.ToBytes() + payload);
    }

    // With the count of messages taken in as the answer counter, as the
    // server sends it.
    void sendPacket(QByteArray packet)
    {
        if (!ownCounters && packet.size() >= PacketHeader::Size) {
            PacketHeader h = PacketHeader::Read(packet.constData());
            h.answerCounter = m_takenIn;
            h.Write(packet.data());
        }
        m_socket->write(ClientHdlc::Encode(packet));
        m_socket->flush();
    }

    // The packets that answer a request of this type, sent as soon as it
    // is in (none: it is not answered).
    std::function<QList<QByteArray>(quint8 type)> onRequest;
    // The packets keep the answer counter they were built with.
    bool ownCounters = false;
    quint16 takenIn() const { return m_takenIn; }

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    ClientHdlc m_decoder;
    QList<quint8> m_requests;
    int m_logins = 0;
    quint16 m_takenIn = 0;
};

} // namespace

TEST(CSConnectionProgress, WaitShowsTheTransferOfAnAnswerInParts)
{
    PartsFramePeer peer;
    Connection c(peer.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());

    // Five parts of 50,000 bytes (header included): 250,000 expected.
    constexpr int partPayload = 50000 - int(PacketHeader::Size);
    const QByteArray part(partPayload, 'r');
    int step = 0;
    qint64 secondsAtStart = -1;
    auto *feeder = new QTimer(&c.conn);
    feeder->setInterval(30);
    QObject::connect(feeder, &QTimer::timeout, feeder, [&] {
        if (peer.requests().isEmpty())
            return;
        switch (step++) {
        case 0:
            secondsAtStart = QDateTime::currentSecsSinceEpoch();
            return; // a round without any part: nothing is expected yet
        case 1:
            peer.send(MsgRecData + 1, part, 0, 5, 5 * partPayload);
            peer.send(MsgRecData + 1, part, 1, 5, 5 * partPayload);
            return;
        case 2:
            return; // shown: 100,000 of 250,000
        default:
            peer.send(MsgRecData + 1, part, quint16(step - 2), 5, 5 * partPayload);
            if (step - 2 == 4)
                feeder->stop();
        }
    });
    feeder->start();
    QByteArray block;
    ASSERT_EQ(c.conn.Request([&] { return c.conn.RequestRecData(101, 45000.0, 45001.0); }, block),
              CSConnection::RequestResult::Answered);
    EXPECT_EQ(block.size(), 5 * partPayload);

    // Before the first part: the bar moves with the clock.
    ASSERT_FALSE(sink.shown.isEmpty());
    const CSConnection::WaitProgress &first = sink.shown.first();
    EXPECT_EQ(first.operation, QStringLiteral("Oczekiwanie na odpowiedź serwera"));
    EXPECT_EQ(first.expected, QStringLiteral("0.0kB"));
    if (secondsAtStart >= 0) {
        const int clockValue = int(secondsAtStart % 100);
        EXPECT_TRUE(first.progress == clockValue || first.progress == (clockValue + 99) % 100) << first.progress;
    }
    // Two parts in: 40 per cent and the byte labels.
    bool sawTwoParts = false;
    for (const auto &p : sink.shown) {
        if (p.received != QLatin1String("100.0kB"))
            continue;
        sawTwoParts = true;
        EXPECT_EQ(p.progress, 40);
        EXPECT_EQ(p.expected, QStringLiteral("250.0kB"));
        EXPECT_EQ(p.operation, QStringLiteral("Przesyłanie danych"));
        EXPECT_TRUE(p.speed.endsWith(QStringLiteral("kB/sec"))) << p.speed.toStdString();
    }
    EXPECT_TRUE(sawTwoParts);
}

TEST(CSConnectionProgress, LabelsInKilobytesWithOneDecimal)
{
    const struct
    {
        float rate;
        qint64 received, expected;
        const char *speed, *receivedText, *expectedText;
    } cases[] = {
        {0.0f, 0, 0, "0.0kB/sec", "0.0kB", "0.0kB"},
        {12345.0f, 100000, 250000, "12.3kB/sec", "100.0kB", "250.0kB"},
        {999.0f, 1960, 2000000000, "1.0kB/sec", "2.0kB", "2000000.0kB"},
        // a message whose parts never complete, past 2 GiB
        {0.0f, 3000000000LL, 4294901760LL, "0.0kB/sec", "3000000.0kB", "4294901.8kB"},
    };
    for (const auto &k : cases) {
        const auto p = CSConnection::DescribeProgress(17, QStringLiteral("op"), k.rate, k.received, k.expected);
        EXPECT_EQ(p.progress, 17);
        EXPECT_EQ(p.operation, QStringLiteral("op"));
        EXPECT_EQ(p.speed, QLatin1String(k.speed));
        EXPECT_EQ(p.received, QLatin1String(k.receivedText));
        EXPECT_EQ(p.expected, QLatin1String(k.expectedText));
    }
}

// ---- a link lost under a request, and a connection deleted ----

// The server resets the link while the program is busy (its event loop held
// for 100 ms), so the reset is still unread when the next request is
// written: the socket finds the link gone inside that write. The request
// fails at once with the usual box, the progress window is gone, nothing sets
// the request pending again afterwards, and the link comes back and signs in
// again.
TEST(CSConnectionLinkLost, RequestWrittenIntoAResetLinkFailsAtOnce)
{
    PartsFramePeer peer;
    Connection c(peer.port());
    ClientDataConnection::Timing timing = fastConnectionTiming();
    timing.keepAliveAfter = 1000000; // no keep-alive that finds the dead link later
    c.conn.SetTiming(timing);
    QWidget mainWindow;
    mainWindow.show();
    TConnProgressForm form;
    form.SetMainWindow(&mainWindow);
    ASSERT_TRUE(c.signIn());

    QList<std::pair<int, int>> changes;
    QObject changesScope;
    QObject::connect(&c.conn, &ClientDataConnection::StateChanged, &changesScope,
                     [&](int from, int to) { changes.append({from, to}); });
    ASSERT_NO_FATAL_FAILURE(peer.reset());
    QThread::msleep(100);

    // A wait that nothing else ends is stopped after three seconds.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &c.conn, [&] { c.conn.SetStopFlag(); });
    stop.start(3000);
    QElapsedTimer clock;
    clock.start();
    QString answer = QStringLiteral("stale");
    EXPECT_FALSE(c.conn.AskText([&] { return c.conn.RequestObjects(); }, answer));
    const qint64 elapsed = clock.elapsed();
    stop.stop();
    EXPECT_LT(elapsed, 1000);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(texts(c.prompt), QStringList{kCommError});
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(c.conn.GetState(), stStarted);
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{stSignedIn, stWaiting4Answer}, {stWaiting4Answer, stStarted}}));

    // Back as usual: a new connection, LOGIN, signed in.
    ASSERT_TRUE(TestEnv::waitFor([&] { return c.conn.GetState() == stSignedIn; }));
    EXPECT_EQ(peer.logins(), 2);
}

// ---- answers that come short of their headers ----

namespace {

// The answer code the server uses for a request (46 and 48 have none of
// their own that the client takes).
quint8 answerCodeOf(quint8 request)
{
    return request == MsgAlarmData ? 29 : request == MsgObjInfo ? 31 : quint8(request + 1);
}

// The packets of an answer whose headers announce `announced` payload bytes
// and which carries `carried`: in one packet (partSize 0), or in parts of
// partSize, the first of them left out when firstLost.
QList<QByteArray> answerPackets(quint8 type, const QByteArray &carried, quint32 announced, qsizetype partSize,
                                bool firstLost = false)
{
    PacketHeader h;
    h.type = type;
    h.totalLength = announced;
    if (partSize == 0)
        return {h.ToBytes() + carried};
    const qsizetype count = (carried.size() + partSize - 1) / partSize;
    h.partCount = quint16(count);
    if (count == 0)
        return {h.ToBytes()};
    QList<QByteArray> packets;
    for (qsizetype i = firstLost ? 1 : 0; i < count; ++i) {
        h.partIndex = quint16(i);
        packets.append(h.ToBytes() + carried.mid(i * partSize, partSize));
    }
    return packets;
}

// Every request builder whose caller waits for the answer.
struct RequestKind
{
    const char *name;
    std::function<bool(CSConnection &)> send;
    bool binary; // answered with a block of records or trips
};

QList<RequestKind> everyRequestKind()
{
    const QVector<int> ids{101, 102};
    return {
        {"RequestObjects", [](CSConnection &c) { return c.RequestObjects(); }, false},
        {"Subscribe", [](CSConnection &c) { return c.Subscribe({101, 102}); }, false},
        {"Unsubscribe", [](CSConnection &c) { return c.Unsubscribe({101}); }, false},
        {"SendCommand", [](CSConnection &c) { return c.SendCommand(101, QStringLiteral("0F000000010000000B000000445200")); }, false},
        {"CheckAlarm", [](CSConnection &c) { return c.CheckAlarm(103, 5000000001LL, QStringLiteral("Opis"), QStringLiteral("REAL")); }, false},
        {"RequestAlarmList", [](CSConnection &c) { return c.RequestAlarmList(103); }, false},
        {"RequestGprsObjects", [](CSConnection &c) { return c.RequestGprsObjects(); }, false},
        {"SetDelStatus", [](CSConnection &c) { return c.SetDelStatus(5000000001LL, 5); }, false},
        {"RequestObjData", [](CSConnection &c) { return c.RequestObjData(101); }, false},
        {"RequestDrivers", [](CSConnection &c) { return c.RequestDrivers(); }, false},
        {"RequestGroups", [](CSConnection &c) { return c.RequestGroups(); }, false},
        {"GetObjectConfig", [](CSConnection &c) { return c.GetObjectConfig(104); }, false},
        {"GetCompanyConfig", [](CSConnection &c) { return c.GetCompanyConfig(); }, false},
        {"SetObjectConfig", [](CSConnection &c) { return c.SetObjectConfig(104, QStringLiteral("<CHECK/>"), QString()); }, false},
        {"SetCompanyConfig", [](CSConnection &c) { return c.SetCompanyConfig(QStringLiteral("<CHECK/>"), QString()); }, false},
        {"RequestReport", [ids](CSConnection &c) { return c.RequestReport(QStringLiteral("PRIVATE"), ids, 45000.0, 45001.0, QString()); }, false},
        {"RequestGeneralReport", [ids](CSConnection &c) { return c.RequestGeneralReport(ids, 45000.0, 45001.0, 0); }, false},
        {"RequestDriversReport", [ids](CSConnection &c) { return c.RequestDriversReport(ids, 45000.0, 45001.0); }, false},
        {"RequestAlarmData", [](CSConnection &c) { return c.RequestAlarmData(5000000001LL, QString(), false); }, false},
        {"RequestObjInfo", [](CSConnection &c) { return c.RequestObjInfo(101, QString(), false); }, false},
        {"SubscribeAll", [](CSConnection &c) { return c.SubscribeAll(); }, false},
        {"RequestRecData", [](CSConnection &c) { return c.RequestRecData(101, 45000.0, 45001.0); }, true},
        {"RequestTrackData", [](CSConnection &c) { return c.RequestTrackData(101, 45000.0, 45001.0); }, true},
        {"RequestDriverTrackData", [](CSConnection &c) { return c.RequestDriverTrackData(2, 45000.0, 45001.0); }, true},
    };
}

// ---- nests of waits: a request of the link and another server's wait ----

// Another server's wait that lasts `ms`, running `inside` first.
bool otherServersWait(RecordingSink &sink, int ms, const std::function<void()> &inside = {})
{
    return ProgressWait::Run(&sink, QStringLiteral("inny serwer"), [&](HttpGet::Cancel *) {
        if (inside)
            inside();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

// Waits that nothing else ends are stopped (Stop) after three seconds.
std::unique_ptr<QTimer> stopTheWaitsLater()
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] { WaitNest::StopAll(); });
    timer->start(3000);
    return timer;
}

// A nest that ended on its own (not by Stop), the communication error told
// and the progress window told of one wait.
void expectTheNestEndedOnceWithTheError(const Connection &c, const RecordingSink &sink, const QTimer &stop)
{
    EXPECT_EQ(texts(c.prompt), QStringList{kCommError});
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(stop.isActive()) << "ended by Stop";
}

// A request of the link (`ask`) inside another server's wait of 400 ms: it
// fails at once, within that wait, and the outer wait goes on to its end.
void expectFailsAtOnceInsideAnotherWait(RecordingSink &sink, const std::function<bool()> &ask)
{
    qint64 innerMs = -1;
    int endedInside = -1;
    bool innerOk = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(otherServersWait(sink, 400, [&] {
        QElapsedTimer inner;
        inner.start();
        innerOk = ask();
        innerMs = inner.elapsed();
        endedInside = sink.ended;
    }));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_FALSE(innerOk);
    EXPECT_LT(innerMs, 300);
    EXPECT_EQ(endedInside, 0);
}

// A request of the link (`ask`) whose answer, the packets `answer` gives
// for the request's type, comes 100 ms after it, while another server's
// wait of 400 ms begun 30 ms into the request's wait runs: the request
// fails, its wait ending as soon as the inner one has returned.
void expectEndsRightAfterTheWaitInside(PartsFramePeer &peer, RecordingSink &sink,
                                       const std::function<QList<QByteArray>(quint8)> &answer,
                                       const std::function<bool()> &ask)
{
    peer.onRequest = [&peer, answer](quint8 type) {
        QTimer::singleShot(100, &peer, [&peer, packets = answer(type)] {
            for (const QByteArray &p : packets)
                peer.sendPacket(p);
        });
        return QList<QByteArray>();
    };
    qint64 innerEndedAt = -1;
    QElapsedTimer clock;
    clock.start();
    QObject scope;
    QTimer::singleShot(30, &scope, [&] {
        otherServersWait(sink, 400);
        innerEndedAt = clock.elapsed();
    });
    EXPECT_FALSE(ask());
    const qint64 outerEndedAt = clock.elapsed();
    ASSERT_GE(innerEndedAt, 0);
    EXPECT_GE(outerEndedAt, innerEndedAt);
    EXPECT_LT(outerEndedAt - innerEndedAt, 200);
}

// Asks the link for the groups from inside a request's wait, as soon as
// that request has failed (the link back from waiting for its answer to
// signed in), once.
class GroupsAskedOnTheFailure
{
public:
    explicit GroupsAskedOnTheFailure(CSConnection &conn)
    {
        QObject::connect(&conn, &ClientDataConnection::StateChanged, &m_scope, [this, &conn](int from, int to) {
            if (from != stWaiting4Answer || to != stSignedIn || depth)
                return;
            depth = conn.WaitDepth();
            ok = conn.AskText([&] { return conn.RequestGroups(); }, text);
        });
    }

    int depth = 0; // the waits open when they were asked for
    bool ok = false;
    QString text;

private:
    QObject m_scope;
};

} // namespace

// Every request that waits for its answer, answered short of what the
// answer's header announces (cut after 0 bytes, 1, half, a record short, a
// byte short; in one packet, in parts, and in parts whose first part is
// lost): the wait ends as soon as the answer is in, with the communication
// error, the link left up; the same request asked again gets its whole
// answer on the same connection.
TEST(CSConnectionShortAnswers, EveryRequestFailsAtOnceAndTheNextIsAnsweredOnTheSameLink)
{
    PartsFramePeer peer;
    Connection c(peer.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());
    std::function<QList<QByteArray>(quint8 answerCode)> answer;
    peer.onRequest = [&](quint8 type) { return answer ? answer(answerCodeOf(type)) : QList<QByteArray>(); };
    // A wait nothing else ends is stopped after a second.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &c.conn, [&] { c.conn.SetStopFlag(); });

    QByteArray records;
    for (int i = 0; i < 3 * 160; ++i)
        records.append(char(i * 37)); // NULs, flags and escapes among them
    const QByteArray text = QStringLiteral("<OBJ><ROW><OBJID>101</OBJID><NAME>Ciężarówka Łódź 1</NAME></ROW>"
                                           "<ROW><OBJID>102</OBJID></ROW></OBJ>")
                                .toUtf8();
    int cuts = 0, hung = 0;
    for (const RequestKind &kind : everyRequestKind()) {
        SCOPED_TRACE(kind.name);
        const QByteArray whole = kind.binary ? records : text;
        const qsizetype n = whole.size();
        std::set<qsizetype> carried{0, 1, n / 2, n - 1};
        if (kind.binary)
            carried.insert(n - 160);
        struct Cut
        {
            qsizetype carried;
            qsizetype partSize;
            bool firstLost;
        };
        QList<Cut> plan;
        for (const qsizetype k : carried)
            for (const qsizetype partSize : {qsizetype(0), qsizetype(64)})
                plan.append({k, partSize, false});
        plan.append({n, 64, true});
        for (const Cut &cut : plan) {
            SCOPED_TRACE(testing::Message() << cut.carried << " of " << n << " bytes"
                                            << (cut.partSize ? " in parts" : "")
                                            << (cut.firstLost ? ", the first lost" : ""));
            ++cuts;
            answer = [&](quint8 code) {
                return answerPackets(code, whole.left(cut.carried), quint32(n), cut.partSize, cut.firstLost);
            };
            c.prompt.clear();
            stop.start(1000);
            QElapsedTimer clock;
            clock.start();
            QByteArray data("stale");
            EXPECT_FALSE(c.conn.AskData([&] { return kind.send(c.conn); }, data));
            const qint64 elapsed = clock.elapsed();
            hung += !stop.isActive();
            stop.stop();
            EXPECT_LT(elapsed, 500);
            EXPECT_TRUE(data.isEmpty());
            EXPECT_EQ(texts(c.prompt), QStringList{kCommError});
            EXPECT_EQ(c.conn.GetState(), stSignedIn);
            // (A link dropped by Stop comes back first.)
            ASSERT_TRUE(TestEnv::waitFor([&] { return c.conn.GetState() == stSignedIn; }));

            answer = [&](quint8 code) { return answerPackets(code, whole, quint32(n), 0); };
            c.prompt.clear();
            stop.start(1000);
            ASSERT_TRUE(c.conn.AskData([&] { return kind.send(c.conn); }, data));
            stop.stop();
            EXPECT_EQ(data, whole);
            EXPECT_TRUE(c.prompt.requests().isEmpty());
        }
    }
    EXPECT_EQ(hung, 0) << "of " << cuts << " short answers";
    EXPECT_EQ(peer.logins(), 1);
    EXPECT_EQ(c.beeps, 0);
    EXPECT_EQ(sink.started, sink.ended);
    EXPECT_EQ(c.conn.WaitDepth(), 0);
}

// A short answer inside the other waits a wait lets run, and other waits
// inside the wait of a short answer: each wait ends with its own outcome,
// the request whose answer came short at once (once the waits inside it
// have returned), and the progress window is told once for the whole nest.
// The cases: a request asked from inside the wait as soon as the short
// answer has ended it; a request of the link inside a wait for another
// server; a wait for another server inside the wait whose answer comes
// short meanwhile; and the link reset and signed in again inside a wait for
// another server, the login asking for the subscription and getting a short
// answer.
TEST(CSConnectionShortAnswers, EachWaitOfANestEndsWithItsOwnOutcome)
{
    const QByteArray objects = "<OBJ><ROW><OBJID>101</OBJID></ROW></OBJ>";
    const QByteArray groups = "<GROUP><ROW><GROUPID>3</GROUPID></ROW></GROUP>";
    const auto shortOf = [](quint8 type, const QByteArray &payload) {
        return answerPackets(answerCodeOf(type), payload.left(payload.size() / 2), quint32(payload.size()), 0);
    };
    const auto wholeOf = [](quint8 type, const QByteArray &payload) {
        return answerPackets(answerCodeOf(type), payload, quint32(payload.size()), 0);
    };

    {
        SCOPED_TRACE("a request asked as soon as the short answer ended the wait");
        PartsFramePeer peer;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        peer.onRequest = [&](quint8 type) {
            return type == MsgGetObjects ? shortOf(type, objects) : wholeOf(type, groups);
        };
        GroupsAskedOnTheFailure inner(c.conn);
        QString outer = QStringLiteral("stale");
        EXPECT_FALSE(c.conn.AskText([&] { return c.conn.RequestObjects(); }, outer));
        EXPECT_TRUE(outer.isEmpty());
        EXPECT_EQ(inner.depth, 1);
        EXPECT_TRUE(inner.ok);
        EXPECT_EQ(inner.text.toUtf8(), groups);
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
    }
    {
        SCOPED_TRACE("a request of the link inside another server's wait");
        PartsFramePeer peer;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        peer.onRequest = [&](quint8 type) { return shortOf(type, objects); };
        expectFailsAtOnceInsideAnotherWait(sink, [&] {
            QString text;
            return c.conn.AskText([&] { return c.conn.RequestObjects(); }, text);
        });
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(c.conn.GetState(), stSignedIn);
    }
    {
        SCOPED_TRACE("another server's wait inside the wait, the answer coming short meanwhile");
        PartsFramePeer peer;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        ASSERT_NO_FATAL_FAILURE(expectEndsRightAfterTheWaitInside(
            peer, sink, [&](quint8 type) { return shortOf(type, objects); }, [&] {
                QString text;
                return c.conn.AskText([&] { return c.conn.RequestObjects(); }, text);
            }));
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(c.conn.GetState(), stSignedIn);
    }
    {
        SCOPED_TRACE("the link reset and signed in again inside another server's wait");
        PartsFramePeer peer;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        peer.onRequest = [&](quint8 type) { return shortOf(type, objects); };
        int subscribed = 0, answered = 0;
        qint64 subscribeMs = -1;
        c.conn.SetLoginAnswerCallback([&](int code, const QString &, const QString &, const QString &,
                                          const QString &) {
            if (code != 0)
                return;
            ++subscribed;
            QElapsedTimer t;
            t.start();
            QByteArray answer;
            answered += c.conn.AskData([&] { return c.conn.Subscribe({101}); }, answer);
            subscribeMs = t.elapsed();
        });
        QTimer::singleShot(50, &peer, [&] { peer.reset(); });
        EXPECT_TRUE(otherServersWait(sink, 1500));
        EXPECT_EQ(peer.logins(), 2);
        EXPECT_EQ(subscribed, 1);
        EXPECT_EQ(answered, 0);
        EXPECT_GE(subscribeMs, 0);
        EXPECT_LT(subscribeMs, 300);
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(c.conn.GetState(), stSignedIn);
    }
}

// ---- answers whose parts were lost on the way ----

namespace {

// A payload that tells its message apart from any other, byte by byte:
// "<tag>0000<tag>0001..." up to n bytes.
QByteArray markedPayload(char tag, qsizetype n)
{
    QByteArray out;
    for (int i = 0; out.size() < n; ++i)
        out += tag + QByteArray::number(i).rightJustified(4, '0');
    return out.left(n);
}

// The parts of a message as the server cuts it (2048 payload bytes each),
// each header carrying the given answer counter; `keep` lists the indexes
// that arrive, in the order they arrive (empty: all, in order).
QList<QByteArray> partsOf(quint8 type, quint16 counter, const QByteArray &payload, QList<int> keep = {})
{
    PacketList packets;
    DataConnection::SplitMessage(packets, type, counter, payload, 1);
    if (keep.isEmpty())
        for (int i = 0; i < packets.size(); ++i)
            keep.append(i);
    QList<QByteArray> out;
    for (int i : keep)
        out.append(packets.value(i));
    return out;
}

} // namespace

// Parts lost on the way between the answer A that a request waits for and
// the message next to it: an answer B nobody waits for, or a notification N
// (a server window, in three parts). Whatever went missing (A's last part
// and B's or N's first, N's last and A's first, a part in the middle, parts
// out of order, a packet shorter than a header), the request fails at once
// with the communication error and never takes bytes of another message;
// no notification is made of another message's bytes; and the next request,
// answered in parts, gets its own answer on the same connection.
TEST(CSConnectionLostParts, ARequestFailsAtOnceAndNeverTakesAnotherMessagesBytes)
{
    PartsFramePeer peer;
    peer.ownCounters = true;
    Connection c(peer.port());
    RecordingSink sink;
    ASSERT_TRUE(c.signIn());
    const quint8 answer = answerCodeOf(MsgGetReport);
    const QByteArray a = markedPayload('A', 4000);  // two parts
    const QByteArray b = markedPayload('B', 5000);  // three parts
    const QByteArray n = markedPayload('N', 5000);  // three parts
    const QByteArray a4 = markedPayload('A', 7000); // four parts
    const QByteArray next = markedPayload('C', 5000);
    const auto whole = [](quint8 type, quint16 counter, const QByteArray &payload) {
        QList<QByteArray> one;
        DataConnection::SplitMessage(one, type, counter, payload, 0);
        return one.first();
    };
    struct Row
    {
        QString legend;
        // the packets that answer the request, the server's counter given
        std::function<QList<QByteArray>(quint16)> packets;
        bool answered;                 // else it fails
        QList<QByteArray> notifications; // the payloads then queued
    };
    QList<Row> rows = {
        {QStringLiteral("A's last part lost, then B's first"),
         [&](quint16 k) { return partsOf(answer, k, a, {0}) + partsOf(answer, quint16(k + 1), b, {1, 2}); }, false,
         {}},
        {QStringLiteral("A's last part lost, then N's first"),
         [&](quint16 k) { return partsOf(answer, k, a, {0}) + partsOf(MsgWindow, k, n, {1, 2}); }, false, {}},
        {QStringLiteral("N's last part lost, then A's first"),
         [&](quint16 k) { return partsOf(MsgWindow, k, n, {0, 1}) + partsOf(answer, k, a, {1}); }, false, {}},
        {QStringLiteral("A's middle part lost"), [&](quint16 k) { return partsOf(answer, k, b, {0, 2}); }, false, {}},
        {QStringLiteral("A's second of four parts lost"), [&](quint16 k) { return partsOf(answer, k, a4, {0, 2, 3}); },
         false, {}},
        {QStringLiteral("A's first part lost"), [&](quint16 k) { return partsOf(answer, k, b, {1, 2}); }, false, {}},
        {QStringLiteral("A's parts out of order"), [&](quint16 k) { return partsOf(answer, k, b, {0, 2, 1}); }, false,
         {}},
        {QStringLiteral("A's last part cut to 7 bytes"),
         [&](quint16 k) { return QList<QByteArray>{partsOf(answer, k, a, {0}).first(), partsOf(answer, k, a, {1}).first().left(7)}; },
         false, {}},
        {QStringLiteral("A's last part lost, then N whole in parts"),
         [&](quint16 k) { return partsOf(answer, k, a, {0}) + partsOf(MsgWindow, k, n); }, false, {n}},
        {QStringLiteral("A in parts, a whole notification between them"),
         [&](quint16 k) {
             return partsOf(answer, k, a, {0}) + QList<QByteArray>{whole(MsgStatus, k, "<STATUS>ok</STATUS>")} +
                    partsOf(answer, k, a, {1});
         },
         true, {"<STATUS>ok</STATUS>"}},
    };
    for (int size = 1; size < PacketHeader::Size; ++size)
        rows.append({QStringLiteral("a packet of %1 bytes").arg(size),
                     [&, size](quint16 k) { return QList<QByteArray>{whole(answer, k, a).left(size)}; }, false, {}});

    // A wait nothing else ends is stopped after a second.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &c.conn, [&] { c.conn.SetStopFlag(); });
    QStringList wrong;
    int hung = 0, mixed = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend.toStdString());
        peer.onRequest = [&](quint8) { return row.packets(peer.takenIn()); };
        c.prompt.clear();
        stop.start(1000);
        QElapsedTimer clock;
        clock.start();
        QByteArray data("stale");
        const bool ok = c.conn.AskData([&] { return c.conn.RequestReport(QStringLiteral("PRIVATE"), {101}, 45000.0, 45001.0, QString()); }, data);
        const qint64 elapsed = clock.elapsed();
        const bool stopped = !stop.isActive();
        stop.stop();
        hung += stopped;
        const bool own = ok ? data == a : data.isEmpty();
        mixed += !own;
        if (ok != row.answered || stopped || !own)
            wrong << row.legend;
        EXPECT_EQ(ok, row.answered);
        EXPECT_FALSE(stopped) << "waited until Stop";
        EXPECT_LT(elapsed, 500);
        EXPECT_TRUE(own) << data.left(40).constData() << " ... " << data.size() << " bytes";
        EXPECT_EQ(texts(c.prompt), row.answered ? QStringList{} : QStringList{kCommError});
        QList<QByteArray> queued;
        QByteArray message;
        while (c.conn.GetNextNotification(message))
            queued.append(DataConnection::GetMessageText(message));
        EXPECT_EQ(queued, row.notifications);
        ASSERT_TRUE(TestEnv::waitFor([&] { return c.conn.GetState() == stSignedIn; }));

        // The next request, answered in parts, on the same link.
        peer.onRequest = [&](quint8 type) { return partsOf(answerCodeOf(type), peer.takenIn(), next); };
        c.prompt.clear();
        stop.start(1000);
        data.clear();
        EXPECT_TRUE(c.conn.AskData([&] { return c.conn.RequestReport(QStringLiteral("PRIVATE"), {101}, 45000.0, 45001.0, QString()); }, data));
        stop.stop();
        EXPECT_EQ(data, next);
        EXPECT_TRUE(c.prompt.requests().isEmpty());
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rows.size() << " rows wrong, " << hung
                                 << " waited until Stop, " << mixed << " took bytes not their own: "
                                 << wrong.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(peer.logins(), 1);
    EXPECT_EQ(c.beeps, 0);
    EXPECT_EQ(sink.started, sink.ended);
}

// Lost parts inside nested waits: a request of the link inside another
// server's wait fails at once when its answer's middle part is lost, and
// the outer wait goes on to its end; a request asked from inside the wait
// of a request whose answer lost its last part, as soon as that one failed,
// gets its own answer although what is left of the other message arrives
// before it; and a wait for another server inside the wait of a request
// whose answer comes with a gap meanwhile: the request ends as soon as the
// inner wait has returned. The progress window is told once per nest.
TEST(CSConnectionLostParts, EachWaitOfANestEndsWithItsOwnOutcome)
{
    const QByteArray a = markedPayload('A', 5000);
    const QByteArray b = markedPayload('B', 5000);
    const QByteArray groups = "<GROUP><ROW><GROUPID>3</GROUPID></ROW></GROUP>";
    {
        SCOPED_TRACE("a request of the link inside another server's wait, its middle part lost");
        PartsFramePeer peer;
        peer.ownCounters = true;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        peer.onRequest = [&](quint8 type) { return partsOf(answerCodeOf(type), peer.takenIn(), a, {0, 2}); };
        expectFailsAtOnceInsideAnotherWait(sink, [&] {
            QByteArray data;
            return c.conn.AskData([&] { return c.conn.RequestObjects(); }, data);
        });
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(c.conn.GetState(), stSignedIn);
    }
    {
        SCOPED_TRACE("a request asked inside the wait of one whose answer lost its last part");
        PartsFramePeer peer;
        peer.ownCounters = true;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        // A loses its last part, B (nobody's) its first; B's last part comes
        // only after the next request, right before that one's answer.
        peer.onRequest = [&](quint8 type) {
            const quint16 k = peer.takenIn();
            if (type == MsgGetObjects)
                return partsOf(answerCodeOf(type), k, a, {0}) + partsOf(answerCodeOf(type), quint16(k + 1), b, {1});
            // (B's counter is the one the server has counted to now.)
            return partsOf(answerCodeOf(MsgGetObjects), k, b, {2}) + partsOf(answerCodeOf(type), k, groups);
        };
        GroupsAskedOnTheFailure inner(c.conn);
        QByteArray outer("stale");
        EXPECT_FALSE(c.conn.AskData([&] { return c.conn.RequestObjects(); }, outer));
        EXPECT_TRUE(outer.isEmpty()) << outer.left(40).constData();
        EXPECT_EQ(inner.depth, 1);
        EXPECT_TRUE(inner.ok);
        EXPECT_EQ(inner.text.toUtf8(), groups);
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(peer.logins(), 1);
    }
    {
        SCOPED_TRACE("another server's wait inside the wait, the answer coming with a gap meanwhile");
        PartsFramePeer peer;
        peer.ownCounters = true;
        Connection c(peer.port());
        RecordingSink sink;
        ASSERT_TRUE(c.signIn());
        const auto stop = stopTheWaitsLater();
        ASSERT_NO_FATAL_FAILURE(expectEndsRightAfterTheWaitInside(
            peer, sink, [&](quint8 type) { return partsOf(answerCodeOf(type), peer.takenIn(), b, {0, 2}); }, [&] {
                QByteArray data;
                return c.conn.AskData([&] { return c.conn.RequestObjects(); }, data);
            }));
        expectTheNestEndedOnceWithTheError(c, sink, *stop);
        EXPECT_EQ(c.conn.GetState(), stSignedIn);
    }
}

// Deleting a connection stops its link while the connection is still whole:
// the link's last change of state reaches the connection's own handler and
// every other listener from a CSConnection, not from what is left of one
// once its members are gone.
TEST(CSConnectionLifetime, DeletingAConnectionStopsItsLinkWhileItIsWhole)
{
    PartsFramePeer peer;
    const struct
    {
        const char *legend;
        std::function<void(CSConnection &)> bring;
        int state;
    } cases[] = {
        {"signed in", [](CSConnection &) {}, stSignedIn},
        {"request pending", [](CSConnection &conn) { EXPECT_TRUE(conn.RequestObjects()); }, stWaiting4Answer},
        {"link dropped", [](CSConnection &conn) { EXPECT_TRUE(conn.Close()); }, stStarted},
    };
    for (const auto &k : cases) {
        auto c = std::make_unique<Connection>(peer.port());
        ASSERT_TRUE(c->signIn()) << k.legend;
        k.bring(c->conn);
        ASSERT_EQ(c->conn.GetState(), k.state) << k.legend;

        // (new state, whether a whole CSConnection reported it)
        QList<std::pair<int, bool>> seen;
        QObject observer;
        const QObject *const link = &c->conn;
        QObject::connect(&c->conn, &ClientDataConnection::StateChanged, &observer, [&, link](int, int to) {
            seen.append({to, link->metaObject() == &CSConnection::staticMetaObject});
        });
        c.reset();
        EXPECT_EQ(seen, (QList<std::pair<int, bool>>{{stInitial, true}})) << k.legend;
    }
}

// A connection deleted from inside its own wait (a handler run by the wait's
// event loop deletes it, at once or through deleteLater, or a window's own
// loop nested in the wait does, and the progress window's Stop comes after):
// the wait returns false once control is back in it, touching nothing of the
// connection, and the progress window is told the wait ended.
TEST(CSConnectionLifetime, DeletedDuringItsOwnWaitTheWaitEndsWithoutTouchingIt)
{
    PartsFramePeer peer; // answers LOGIN only: the request waits for ever
    enum class How { Delete, DeleteLater, DeleteInALoopInsideThenStop };
    const struct
    {
        const char *legend;
        How how;
    } cases[] = {
        {"deleted by a handler inside the wait", How::Delete},
        {"deleteLater from inside the wait", How::DeleteLater},
        {"deleted in a loop nested in the wait, then Stop", How::DeleteInALoopInsideThenStop},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.legend);
        RecordingSink sink;
        auto *conn = new CSConnection(QStringLiteral("test"), QStringLiteral("127.0.0.1"), peer.port(),
                                      QStringLiteral("demo"), QStringLiteral("dispatcher"), QStringLiteral("demo"),
                                      QStringLiteral("pl"));
        const QPointer<CSConnection> alive(conn);
        conn->SetTiming(fastConnectionTiming());
        conn->SetBeepHook([](int, int) {});
        conn->Start();
        ASSERT_TRUE(TestEnv::waitFor([&] { return conn->GetState() == stSignedIn; }));
        ASSERT_TRUE(conn->RequestObjects());

        bool nestedRan = false;
        QTimer::singleShot(30, [&] {
            switch (k.how) {
            case How::Delete:
                delete conn;
                break;
            case How::DeleteLater:
                conn->deleteLater();
                break;
            case How::DeleteInALoopInsideThenStop: {
                // A modal window's loop: the connection goes in it, then
                // Stop is pressed while the wait's refresh timer still runs.
                QEventLoop inner;
                QTimer::singleShot(20, &inner, [&] { delete conn; });
                QTimer::singleShot(140, &inner, [] { WaitNest::StopAll(); });
                QTimer::singleShot(200, &inner, [&] { inner.quit(); });
                inner.exec();
                nestedRan = true;
                break;
            }
            }
        });
        // A wait that nothing ends fails the case instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (alive)
                alive->SetStopFlag();
        });
        guard.start(5000);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(conn->WaitForAnswer());
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(alive.isNull());
        if (k.how == How::DeleteInALoopInsideThenStop) {
            EXPECT_TRUE(nestedRan);
        }
        EXPECT_EQ(sink.started, 1);
        EXPECT_EQ(sink.ended, 1);
        EXPECT_EQ(WaitNest::Depth(), 0);
        if (alive)
            delete alive.data();
    }
}

// ---- answer readers ----

TEST(CSConnectionAnswers, InputTextsFromTheConfigurationAnswer)
{
    using V = std::vector<QString>;
    // n + 1 entries, all empty but the last.
    const auto only = [](int n, const char *text) {
        V v(size_t(n) + 1);
        v.back() = QString::fromUtf8(text);
        return v;
    };
    const struct
    {
        const char *legend;
        QByteArray answer;
        V names, on, off;
        bool read; // a configuration: the texts are the server's
    } cases[] = {
        {"items, inputs, two inputs",
         "<CONFIG><ITEMS><INPUTS><INPUT0>Drzwi</INPUT0><ON0>otw</ON0><OFF0>zam</OFF0><INPUT3>Pompa</INPUT3>"
         "</INPUTS></ITEMS></CONFIG>",
         V{"Drzwi", "", "", "Pompa"}, V{"otw"}, V{"zam"}, true},
        {"check configuration before items",
         "<CONFIG><ITEMS><INPUTS><INPUT1>zle</INPUT1></INPUTS></ITEMS>"
         "<CHECKCONFIG><INPUTS><INPUT1>dobre</INPUT1></INPUTS></CHECKCONFIG></CONFIG>",
         V{"old", "dobre"}, V{}, V{}, true},
        {"items inside inputs", "<CONFIG><ITEMS><INPUTS><ITEMS><OFF31>x</OFF31></ITEMS></INPUTS></ITEMS></CONFIG>",
         V{"old"}, V{}, only(31, "x"), true},
        {"input 32 is not read", "<CONFIG><ITEMS><INPUTS><INPUT32>x</INPUT32></INPUTS></ITEMS></CONFIG>", V{"old"},
         V{}, V{}, true},
        {"not well-formed", "<CONFIG><ITEMS><INPUTS><INPUT0>x</INPUT0>", V{"old"}, V{}, V{}, false},
        {"another root", "<OBJ><ITEMS><INPUTS><INPUT0>x</INPUT0></INPUTS></ITEMS></OBJ>", V{"old"}, V{}, V{}, false},
        {"the server's refusal", "ERROR: GET_CONFIG refused by the server", V{"old"}, V{}, V{}, false},
        {"no inputs", "<CONFIG><ITEMS><OBJID>5</OBJID></ITEMS></CONFIG>", V{"old"}, V{}, V{}, true},
        {"with a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONFIG><ITEMS><INPUTS><INPUT0>Łą"
                               "</INPUT0></INPUTS></ITEMS></CONFIG>",
         V{"Łą"}, V{}, V{}, true},
    };
    for (const auto &k : cases) {
        ObjectDesc object;
        object.InputNames = {QStringLiteral("old")};
        EXPECT_EQ(CSConnection::ApplyObjectInputs(object, k.answer), k.read) << k.legend;
        EXPECT_EQ(object.InputNames, k.names) << k.legend;
        EXPECT_EQ(object.InputOnTexts, k.on) << k.legend;
        EXPECT_EQ(object.InputOffTexts, k.off) << k.legend;
    }
}

TEST(CSConnectionAnswers, ObjectDataRowsOfTheAskedObjectOnly)
{
    const struct
    {
        const char *legend;
        QByteArray answer;
        bool created;
        int hardware, tank, suppTank;
    } cases[] = {
        {"one row", "<OBJDATA><ROW><OBJID>901</OBJID><OBJHARDWARE>1200200</OBJHARDWARE><OBJTANK>70</OBJTANK>"
                    "<OBJSUPPTANK>20</OBJSUPPTANK></ROW></OBJDATA>",
         true, 1200200, 70, 20},
        {"other object's row skipped", "<OBJDATA><ROW><OBJID>5</OBJID><OBJTANK>1</OBJTANK></ROW>"
                                       "<ROW><OBJID>901</OBJID><OBJTANK>2</OBJTANK></ROW></OBJDATA>",
         true, -1, 2, 0},
        {"values that do not convert keep theirs",
         "<OBJDATA><ROW><OBJID>901</OBJID><OBJHARDWARE>abc</OBJHARDWARE><OBJTANK> 5</OBJTANK></ROW></OBJDATA>",
         true, -1, 100, 0},
        {"a row with a bad id ends the reading",
         "<OBJDATA><ROW><OBJID>x</OBJID></ROW><ROW><OBJID>901</OBJID><OBJTANK>2</OBJTANK></ROW></OBJDATA>", false,
         -1, 100, 0},
        {"another root", "<OBJ><ROW><OBJID>901</OBJID><OBJTANK>2</OBJTANK></ROW></OBJ>", false, -1, 100, 0},
        {"not well-formed", "<OBJDATA><ROW><OBJID>901</OBJID><OBJTANK>2", false, -1, 100, 0},
    };
    for (const auto &k : cases) {
        CSObjectData store;
        CSConnection::ApplyObjectData(901, k.answer, store);
        ASSERT_EQ(store.HasObject(901), k.created) << k.legend;
        const ObjectDesc &o = store.GetObject(901);
        EXPECT_EQ(o.Hardware, k.hardware) << k.legend;
        EXPECT_EQ(o.Tank, k.tank) << k.legend;
        EXPECT_EQ(o.SuppTank, k.suppTank) << k.legend;
        EXPECT_EQ(store.GetObjects().size(), k.created ? 1u : 0u) << k.legend;
    }
}

TEST(CSConnectionAnswers, AlarmDescriptionMemo)
{
    const struct
    {
        const char *legend;
        QByteArray answer;
        QString memo;
    } cases[] = {
        {"operator and status only", "<DATA><USER>jan</USER><STATUS>FALSE2</STATUS></DATA>",
         QStringLiteral("Operator: jan\n\nStatus alarmu: Fałszywy - telefon do klienta\n\n")},
        {"all four in order", "<DATA><TEXT>opis</TEXT><STATUS>REAL</STATUS><USER>ala</USER><COMPANY>F</COMPANY></DATA>",
         QStringLiteral("Firma: F\n\nOperator: ala\n\nStatus alarmu: Rzeczywisty - próba kradzieży, wybita szyba "
                        "itp.\n\nOpis operatora: opis\n\n")},
        {"false1", "<DATA><STATUS>FALSE1</STATUS></DATA>",
         QStringLiteral("Status alarmu: Fałszywy - wysłano patrol lub wezwano policję\n\n")},
        {"false3", "<DATA><STATUS>FALSE3</STATUS></DATA>",
         QStringLiteral("Status alarmu: Fałszywy - telefon od klienta\n\n")},
        {"other", "<DATA><STATUS>OTHER</STATUS></DATA>", QStringLiteral("Status alarmu: Inny.\n\n")},
        {"unknown status word", "<DATA><STATUS>real</STATUS></DATA>", QStringLiteral("Status alarmu: ?\n\n")},
        {"empty answer", "", QStringLiteral("?")},
        {"nothing filled in", "<DATA><COMPANY></COMPANY><USER/><TEXT></TEXT><STATUS></STATUS></DATA>",
         QStringLiteral("??")},
        {"not well-formed", "<DATA><USER>jan</USER>", QString()},
        {"another root", "<OK><USER>jan</USER></OK>", QString()},
    };
    for (const auto &k : cases)
        EXPECT_EQ(CSConnection::AlarmDescriptionText(k.answer), k.memo) << k.legend;
    for (int kind = -1; kind <= 35; ++kind)
        EXPECT_EQ(CSConnection::IsAlarmDescriptionKind(kind), kind == 9 || kind == 10 || kind == 21 || kind == 34)
            << kind;
}
