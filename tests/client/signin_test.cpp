// The main window against the fake monitoring server (a real process on
// loopback): the first show signs in with the settings' company and user,
// the first login loads the object list and the dictionaries and subscribes
// the shown objects, pushed records change the table's rows, a dropped link
// makes every object stale and the automatic login after it subscribes
// again without loading the list a second time. Also: a refused login ends
// the program with exit code 1, and only web addresses are opened for a
// client download.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/WinRegistry.h"
#include "connection/CSConnection.h"
#include "tests/client/SignInWindows.h"
#include "tests/support/FakeServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>

namespace {

using C = CSGroupColControl;

// Web addresses the client asked the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class SignIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("ORVEL_NO_KEYCHAIN", "1");
        m_previousExit = TCSGroupForm::ExitProcess;
        TCSGroupForm::ExitProcess = [this](int code) { exitCodes << code; };
    }

    void TearDown() override
    {
        TCSGroupForm::ExitProcess = m_previousExit;
        if (CSConnection *c = CSConnection::Instance())
            c->Stop();
    }

    bool StartServer(QStringList options)
    {
        if (!server.start(options))
            return false;
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("OrvelServerPort"), server.port());
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelCompany"), QStringLiteral("demo"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelUser"), QStringLiteral("dispatcher"));
        return true;
    }

    // The link counts seconds of 20 ms from now on: a dropped link comes back
    // after about 100 ms.
    static void FastLink()
    {
        ClientDataConnection::Timing t;
        t.tickMs = 10;
        t.secondMs = 20;
        CSConnection::Instance()->SetTiming(t);
        CSConnection::Instance()->SetBeepHook([](int, int) {});
    }

    QStringList RequestNames(int connection = 0) const
    {
        QStringList names;
        for (const QJsonObject &line : server.logLines())
            if (connection == 0 || line.value(QStringLiteral("conn")).toInt() == connection)
                names << line.value(QStringLiteral("name")).toString();
        return names;
    }

    TestEnv::RegistrySandbox registry;
    FakeServer server;
    ScriptedPrompt prompt;
    QList<int> exitCodes;

private:
    std::function<void(int)> m_previousExit;
};

int RowOf(int id)
{
    return ObjectDataStore.GetObject(id).Row;
}

} // namespace

TEST_F(SignIn, FirstShowSignsInSubscribesAndFollowsTheServer)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--push-interval"), QStringLiteral("0.2")}));
    SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));

    // Three objects are in the table before the first login.
    TCSGroupForm form;
    for (int id : {105, 101, 103}) {
        ObjectDataStore.GetOrCreateObject(id);
        form.AddObjectRow(id, false);
    }
    QSignalSpy reset(&form.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&form.Model(), &QAbstractItemModel::dataChanged);

    form.show();
    ASSERT_NE(CSConnection::Instance(), nullptr);
    FastLink();
    EXPECT_EQ(windows.loginDialogs, 1);

    const QJsonObject login = server.waitForRequest(QStringLiteral("LOGIN"));
    const QString loginBody = login.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(loginBody.contains(QLatin1String("<COMPANY>demo</COMPANY><USER>dispatcher</USER>"))) << loginBody.toStdString();
    EXPECT_TRUE(loginBody.contains(QLatin1String("<PASSWORD>demo</PASSWORD>")));

    const QJsonObject subscribe = server.waitForRequest(QStringLiteral("SUBSCRIBE"));
    EXPECT_EQ(subscribe.value(QStringLiteral("body")).toString(),
              "<SUBSCRIBE><OBJID>101</OBJID><OBJID>103</OBJID><OBJID>105</OBJID></SUBSCRIBE>");
    EXPECT_EQ(RequestNames(1).mid(0, 5),
              QStringList({"LOGIN", "GET_OBJECTS", "GET_DRIVERS", "GET_GROUPS", "SUBSCRIBE"}));
    EXPECT_EQ(windows.answerTexts, QStringList({"Udane logowanie"}));
    EXPECT_EQ(prompt.count(), 0);

    // The list filled the store; the shown rows carry the subscribed state.
    EXPECT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone; }));
    EXPECT_EQ(ObjectDataStore.GetObjects().size(), 7u);
    QList<int> byName;
    ObjectDataStore.GetObjectIds(byName);
    EXPECT_EQ(byName.first(), 103); // "Bus Gdańsk"
    EXPECT_EQ(form.GetCell(C::Name, RowOf(101)), "Ciężarówka Łódź 1");
    EXPECT_EQ(form.GetCell(C::Name, RowOf(105)), "Osobowa Warszawa");
    EXPECT_FALSE(form.GetCell(C::GpsTime, RowOf(103)).isEmpty());
    // Once the rows have it, the subscription answer (tens of megabytes for
    // a large fleet) is not left parked in the connection.
    QByteArray parked;
    EXPECT_FALSE(CSConnection::Instance()->GetAnswerData(parked));
    ClientDataConnection &connection = *CSConnection::Instance();
    EXPECT_TRUE(connection.GetAnswerData(parked) && parked.isEmpty()) << parked.left(80).constData();

    // The first signed-in tick opens the work area.
    EXPECT_TRUE(TestEnv::waitFor([&] { return form.SignedInOnce; }, 3000));
    EXPECT_TRUE(form.Panel3->isVisible());

    // The connection light: the status tick paints it pure green, the
    // notification tick the darker green; the GPRS light follows the
    // server's status bits.
    const auto colour = [](QFrame *shape) { return shape->palette().color(QPalette::Window); };
    form.StatusTimerTimer(form.StatusTimer);
    EXPECT_EQ(colour(form.IsSignedInShape), QColor(0, 255, 0));
    EXPECT_EQ(colour(form.IsGprsShape), form.GprsActive ? QColor(0, 128, 0) : QColor(255, 0, 0));
    form.AsyncTimerTimer(form.AsyncTimer);
    EXPECT_EQ(colour(form.IsSignedInShape), QColor(0, 128, 0));

    // Pushed records reach the rows; the server's page comes and goes.
    const QString firstTime = form.GetCell(C::GpsTime, RowOf(101));
    EXPECT_TRUE(TestEnv::waitFor([&] {
        return form.GetCell(C::GpsTime, RowOf(101)) != firstTime && ObjectDataStore.GetObject(101).LiveTime > 0 &&
               !windows.pageFiles.isEmpty();
    }, 8000));
    ASSERT_FALSE(windows.pageFiles.isEmpty());
    EXPECT_TRUE(windows.pageFileExisted.first());
    EXPECT_TRUE(TestEnv::waitFor([&] { return !QFileInfo::exists(windows.pageFiles.first()); }));
    EXPECT_GT(form.RecordsSinceRate + int(form.RecordsPerMinute), 0);
    const QModelIndex link = form.Model().index(RowOf(101) - 1, 1);
    const int liveIcon = link.data(VehicleTableModel::IconRole).toInt();
    EXPECT_TRUE(liveIcon >= 2 && liveIcon <= 9) << liveIcon;
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(reset.count(), 0);

    // The link drops: every object is stale, without GPRS.
    server.stop();
    EXPECT_TRUE(TestEnv::waitFor([] { return !CSConnection::Instance()->IsSignedIn(); }));
    EXPECT_TRUE(TestEnv::waitFor([] {
        for (const auto &[id, o] : ObjectDataStore.GetObjects())
            if (o.LiveTime != 0 || o.Gprs)
                return false;
        return true;
    }));
    EXPECT_EQ(link.data(VehicleTableModel::IconRole).toInt(), 13);
    form.StatusTimerTimer(form.StatusTimer);
    EXPECT_EQ(colour(form.IsSignedInShape), QColor(255, 0, 0));

    // The server comes back: the link signs in again and subscribes the same
    // objects, silently, without a second object list.
    ASSERT_TRUE(server.restart());
    const QJsonObject again = server.waitForRequest(QStringLiteral("SUBSCRIBE"), 8000);
    EXPECT_EQ(again.value(QStringLiteral("body")).toString(),
              "<SUBSCRIBE><OBJID>101</OBJID><OBJID>103</OBJID><OBJID>105</OBJID></SUBSCRIBE>");
    EXPECT_EQ(again.value(QStringLiteral("conn")).toInt(), 1); // the restarted server counts afresh
    EXPECT_EQ(server.requests(QStringLiteral("GET_OBJECTS")).size(), 1);
    EXPECT_EQ(server.requests(QStringLiteral("LOGIN")).size(), 2);
    EXPECT_EQ(windows.answerTexts.size(), 1);
    EXPECT_EQ(windows.loginDialogs, 1);
    EXPECT_TRUE(TestEnv::waitFor([] { return ObjectDataStore.GetObject(103).LiveTime > 0; }, 5000));

    // For a look at the running window: the whole fleet in the table, then
    // the window stays up for the time asked.
    if (const int holdMs = qEnvironmentVariableIntValue("ORVEL_TEST_HOLD_MS")) {
        form.AddAllMenuClick(&form);
        TestEnv::waitFor([] { return false; }, holdMs);
    }
    EXPECT_TRUE(exitCodes.isEmpty());
    form.close();
}

// The server resets the link (RST) while the window is signed in: the link
// is lost at once, as with any socket error, not only once a later attempt
// fails: by the next attempt every object is stale, the table shows it, the
// link has beeped once, and the attempt waits for the pause (more than five
// link seconds). The link then signs in again and subscribes the same rows.
TEST_F(SignIn, AResetByTheServerMakesEveryObjectStaleAtOnce)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--push-interval"), QStringLiteral("0.2"), QStringLiteral("--reset-after"),
                             QStringLiteral("2")}));
    SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
    TCSGroupForm form;
    for (int id : {101, 103}) {
        ObjectDataStore.GetOrCreateObject(id);
        form.AddObjectRow(id, false);
    }
    form.show();
    ASSERT_NE(CSConnection::Instance(), nullptr);
    FastLink();
    CSConnection &connection = *CSConnection::Instance();
    // Counted in a counter of its own: the connection outlives the test.
    const auto beeps = std::make_shared<int>(0);
    connection.SetBeepHook([beeps](int, int) { ++*beeps; });
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone && form.SignedInOnce; }));
    ASSERT_TRUE(TestEnv::waitFor([] { return ObjectDataStore.GetObject(101).LiveTime > 0; }, 5000));

    // What the window shows when the link drops and when it next connects.
    QElapsedTimer clock;
    clock.start();
    qint64 droppedAt = -1, attemptAt = -1;
    bool staleAtAttempt = false;
    int iconAtAttempt = -1, beepsAtAttempt = -1;
    QObject watcher;
    QObject::connect(&connection, &ClientDataConnection::StateChanged, &watcher, [&](int, int to) {
        if (to == stStarted && droppedAt < 0) {
            droppedAt = clock.elapsed();
        } else if (to == stWaiting4Connection && droppedAt >= 0 && attemptAt < 0) {
            attemptAt = clock.elapsed();
            staleAtAttempt = true;
            for (const auto &[id, o] : ObjectDataStore.GetObjects())
                staleAtAttempt = staleAtAttempt && o.LiveTime == 0 && !o.Gprs;
            iconAtAttempt = form.Model().index(RowOf(101) - 1, 1).data(VehicleTableModel::IconRole).toInt();
            beepsAtAttempt = *beeps;
        }
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return attemptAt >= 0; }, 8000));
    EXPECT_TRUE(staleAtAttempt);
    EXPECT_EQ(iconAtAttempt, 13);
    EXPECT_EQ(beepsAtAttempt, 1);
    EXPECT_GE(attemptAt - droppedAt, 5 * 20);

    // Back: signed in again, the same rows subscribed, no second list.
    EXPECT_EQ(server.waitForRequest(QStringLiteral("SUBSCRIBE")).value(QStringLiteral("conn")).toInt(), 1);
    const QJsonObject again = server.waitForRequest(QStringLiteral("SUBSCRIBE"), 8000);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.value(QStringLiteral("conn")).toInt(), 2);
    EXPECT_EQ(again.value(QStringLiteral("body")).toString(),
              "<SUBSCRIBE><OBJID>101</OBJID><OBJID>103</OBJID></SUBSCRIBE>");
    EXPECT_EQ(server.requests(QStringLiteral("GET_OBJECTS")).size(), 1);
    EXPECT_EQ(windows.loginDialogs, 1);
    EXPECT_TRUE(exitCodes.isEmpty());
    form.close();
}

TEST_F(SignIn, NewerClientOfferedOnTheFirstLoginOnly)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--push-interval"), QStringLiteral("0"), QStringLiteral("--login-status"),
                             QStringLiteral("3")}));
    SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
    OpenedUrls opened;
    prompt.enqueue(Prompt::Answer::No); // not now
    TCSGroupForm form;
    form.show();
    FastLink();
    EXPECT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone; }));
    EXPECT_EQ(windows.answerTexts, QStringList({"Istnieje nowa wersja programu klienckiego"}));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().caption, QString());
    EXPECT_EQ(prompt.last().text, "Czy pobieranie nowej wersji programu ma być rozpoczęte teraz?");
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());

    // After a reconnection the same answer shows nothing and asks nothing.
    server.stop();
    EXPECT_TRUE(TestEnv::waitFor([] { return !CSConnection::Instance()->IsSignedIn(); }));
    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(TestEnv::waitFor([&] { return server.requests(QStringLiteral("LOGIN")).size() == 2; }, 8000));
    EXPECT_TRUE(TestEnv::waitFor([] { return CSConnection::Instance()->IsSignedIn(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.answerTexts.size(), 1);
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_EQ(server.requests(QStringLiteral("GET_OBJECTS")).size(), 1);
    form.close();
}

// The settings program stores an empty LanguageName for its "--" entry and
// an upper-case code for a language file; LOGIN carries the language's
// code, Polish for none, and the stored value stays as it is.
TEST_F(SignIn, LoginCarriesTheCodeOfTheStoredLanguage)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    struct Case { const char *stored; const char *sent; }; // stored null: no value
    const Case cases[] = {{nullptr, "pl"}, {"", "pl"}, {"EN", "EN"}, {"pl", "pl"}};
    for (const Case &c : cases) {
        if (c.stored)
            WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("LanguageName"), QString::fromLatin1(c.stored));
        SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
        TCSGroupForm form;
        form.show();
        ASSERT_NE(CSConnection::Instance(), nullptr);
        FastLink();
        const QString body = server.waitForRequest(QStringLiteral("LOGIN")).value(QStringLiteral("body")).toString();
        EXPECT_TRUE(body.contains(QStringLiteral("<LANGUAGE>%1</LANGUAGE>").arg(QLatin1String(c.sent))))
            << (c.stored ? c.stored : "(none)") << ": " << body.toStdString();
        EXPECT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone; }));
        if (c.stored) {
            EXPECT_EQ(WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("LanguageName"), QStringLiteral("?")),
                      QLatin1String(c.stored));
        }
        form.close();
        CSConnection::Instance()->Stop();
    }
}

// A refused login switches the link off for good (the program ends), so
// this is the last test of the file that signs in over the network.
TEST_F(SignIn, RefusedLoginEndsTheProgramWithCodeOne)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--push-interval"), QStringLiteral("0"), QStringLiteral("--login-status"),
                             QStringLiteral("1")}));
    SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
    OpenedUrls opened;
    prompt.enqueue(Prompt::Answer::Yes); // fetch the new client
    TCSGroupForm form;
    form.show();
    FastLink();
    EXPECT_TRUE(TestEnv::waitFor([&] { return !exitCodes.isEmpty(); }));
    EXPECT_EQ(exitCodes, QList<int>({1}));
    EXPECT_EQ(windows.answerTexts, QStringList({"Błędna wersja programu klienckiego"}));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl(QStringLiteral("http://127.0.0.1/orvel/setup"))}));
    EXPECT_FALSE(form.FirstLoginDone);
    EXPECT_EQ(server.requests(QStringLiteral("GET_OBJECTS")).size(), 0);
    form.close();
}

TEST_F(SignIn, EveryRefusingStatusEndsTheProgram)
{
    struct Case
    {
        int status;
        const char *address;
        const char *text;
        int prompts;   // the question, and the box of a refused address
        int opened;
    };
    const Case cases[] = {
        {2, "", "Błędne parametry logowania", 0, 0},
        {1, "https://update.example.org/setup", "Błędna wersja programu klienckiego", 1, 1},
        {7, "file:///usr/bin/xterm", "Błędne logowanie", 2, 0},
        {-1, "", "Błędne logowanie", 0, 0},
    };
    for (const Case &c : cases) {
        exitCodes.clear();
        prompt.clear();
        prompt.enqueue(Prompt::Answer::Yes);
        SignInWindows windows;
        OpenedUrls opened;
        TCSGroupForm form;
        form.LoginAnswer(c.status, QStringLiteral("komunikat"), QString::fromLatin1(c.address), QStringLiteral("2.1"),
                         QStringLiteral("FF01"));
        EXPECT_EQ(exitCodes, QList<int>({1})) << c.status;
        EXPECT_EQ(windows.answerTexts, QStringList({QString::fromUtf8(c.text)})) << c.status;
        EXPECT_EQ(prompt.count(), c.prompts) << c.status;
        EXPECT_EQ(opened.urls.size(), c.opened) << c.status;
        EXPECT_EQ(form.Privileges, PrivilegeBytes{}) << c.status;
    }
}

TEST_F(SignIn, CancelledLoginLeavesTheWindowWithoutConnection)
{
    SignInWindows windows(SignInWindows::Login::Cancel);
    TCSGroupForm form;
    form.show();
    EXPECT_EQ(windows.loginDialogs, 1);
    EXPECT_EQ(windows.terminateRequests, 1);
    EXPECT_TRUE(form.ShownOnce);
    EXPECT_FALSE(form.AsyncTimer->isActive());
    EXPECT_FALSE(form.StatusTimer->isActive());
    EXPECT_TRUE(form.MapRefreshTimer->isActive());
    // A second show changes nothing.
    form.hide();
    form.show();
    EXPECT_EQ(windows.loginDialogs, 1);
    form.close();
}

// How things stood as each box came, one text per box: what was wrong
// with the moment (the main window not shown, a modal window waiting for
// the user, the box not over the main window), empty for a good one.
class BoxMoments
{
public:
    BoxMoments()
    {
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            QStringList wrong;
            if (!over || !over->isVisible())
                wrong << QStringLiteral("before the main window shows");
            if (const QWidget *modal = QApplication::activeModalWidget())
                wrong << QStringLiteral("while %1 waits").arg(modal->objectName());
            if (r.owner != over)
                wrong << QStringLiteral("not over the main window");
            moments << wrong.join(QStringLiteral(", "));
            return m_previous(r);
        });
    }
    ~BoxMoments() { Prompt::setHandler(std::move(m_previous)); }
    BoxMoments(const BoxMoments &) = delete;
    BoxMoments &operator=(const BoxMoments &) = delete;

    const QWidget *over = nullptr;
    QStringList moments;

private:
    Prompt::Handler m_previous;
};

// The settings file cannot be written (a link at its name, a read-only
// folder): the window signs in all the same, and tells once, without
// waiting, that its settings are not kept, with the file and the reason;
// the writes after it (the sign-in's others, the window's as it closes)
// bring no further box. The box stands over the main window, shown by
// then, and comes when no modal window (the sign-in dialog) waits for the
// user: the writes that fail before (the window's making, the sign-in's)
// are told after it.
TEST_F(SignIn, ASettingsFileThatCannotBeWrittenIsToldOnce)
{
    BoxMoments boxes;

    const QString hive = registry.path() + QStringLiteral("/user.reg");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("user.reg"));
    const struct
    {
        const char *legend;
        std::function<void()> lock, unlock;
        QString path;
        QString reason;
    } cases[] = {
        {"a link at the settings file's name",
         [&] {
             QFile::rename(hive, target);
             QFile::link(target, hive);
         },
         [&] {
             QFile::remove(hive);
             QFile::rename(target, hive);
         },
         hive, QStringLiteral("pod tą nazwą jest dowiązanie symboliczne; nic nie zapisano przez nie.")},
        {"a read-only folder", [&] { ::chmod(QFile::encodeName(registry.path()).constData(), 0555); },
         [&] { ::chmod(QFile::encodeName(registry.path()).constData(), 0755); }, registry.path(),
         qt_error_string(EACCES)},
    };
    ASSERT_TRUE(server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        prompt.clear();
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("OrvelServerPort"), server.port());
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelCompany"), QStringLiteral("demo"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelUser"), QStringLiteral("dispatcher"));
        ASSERT_TRUE(WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelLastServerSelector"),
                                             QStringLiteral("before")));
        c.lock();
        boxes.moments.clear();
        {
            SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
            TCSGroupForm form;
            boxes.over = &form;
            form.show();
            ASSERT_NE(CSConnection::Instance(), nullptr);
            FastLink();
            EXPECT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone && form.SignedInOnce; }, 5000));
            EXPECT_TRUE(TestEnv::waitFor([&] { return prompt.count() > 0; }, 2000));
            form.close();
            CSConnection::Instance()->Stop();
            boxes.over = nullptr;
        }
        c.unlock();
        EXPECT_EQ(boxes.moments, QStringList{QString()}) << "a box at a bad moment";
        QStringList told;
        for (const Prompt::Request &r : prompt.requests())
            told << r.text;
        ASSERT_EQ(prompt.count(), 1) << told.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
        EXPECT_TRUE(prompt.last().modeless) << "a box that waits in the middle of the sign-in";
        EXPECT_EQ(prompt.last().text.toStdString(),
                  (QStringLiteral("Nie udało się zapisać ustawień programu: zmiany ustawień z tej sesji nie zostaną "
                                  "zachowane.\n")
                   + c.path + QStringLiteral(": ") + c.reason)
                      .toStdString());
        // Nothing was written, through the link or beside it.
        EXPECT_EQ(WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("OrvelLastServerSelector"), QString()),
                  QStringLiteral("before"));
    }
}

// A server that takes the link and never answers the login: the settings
// notice held back for the sign-in comes all the same, a while after the
// window is on the screen, not only as the window closes.
TEST_F(SignIn, ASignInWithoutAnAnswerHoldsTheSettingsNoticeBackAWhileOnly)
{
    ASSERT_TRUE(StartServer({QStringLiteral("--silent"), QStringLiteral("LOGIN")}));
    ::chmod(QFile::encodeName(registry.path()).constData(), 0555);
    {
        SignInWindows windows(SignInWindows::Login::Accept, QStringLiteral("demo"));
        TCSGroupForm form;
        form.show();
        ASSERT_NE(CSConnection::Instance(), nullptr);
        EXPECT_FALSE(WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TestValue"), QStringLiteral("x")));
        EXPECT_TRUE(TestEnv::waitFor([&] { return prompt.count() > 0; }, 3 * TCSGroupForm::SignInHoldsNoticesMs));
        EXPECT_FALSE(form.FirstLoginDone) << "the server answered the login";
        EXPECT_NE(CSConnection::Instance()->GetState(), stInitial) << "the link was lost: nothing held the box";
        if (prompt.count() > 0)
            EXPECT_TRUE(prompt.last().modeless);
        form.close();
        CSConnection::Instance()->Stop();
    }
    ::chmod(QFile::encodeName(registry.path()).constData(), 0755);
}

// A settings write that fails while the user cannot take a box: before the
// main window shows (its sign-in dialog waits then), or while a dialog of
// the window waits for the user. The box comes once that is over, over the
// main window: shown in the middle, it would stand before any window of
// the program, or over a dialog that takes it away as it closes.
TEST_F(SignIn, AFailedSettingsWriteIsToldOnceTheUserCanTakeIt)
{
    const QString folder = registry.path();
    const auto fail = [] {
        EXPECT_FALSE(WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TestValue"), QStringLiteral("x")));
    };
    struct Case
    {
        const char *legend;
        bool beforeShow; // else while a dialog of the shown window waits
    };
    for (const Case c : {Case{"before the window shows", true}, Case{"while a dialog waits", false}}) {
        SCOPED_TRACE(c.legend);
        BoxMoments boxes;
        {
            SignInWindows windows(SignInWindows::Login::Cancel);
            TCSGroupForm form;
            boxes.over = &form;
            if (c.beforeShow) {
                ::chmod(QFile::encodeName(folder).constData(), 0555);
                fail();
                form.show();
            } else {
                form.show();
                ::chmod(QFile::encodeName(folder).constData(), 0555);
                QDialog dialog(&form);
                dialog.setObjectName(QStringLiteral("Dialog"));
                QTimer::singleShot(0, &dialog, [&] {
                    fail();
                    QTimer::singleShot(100, &dialog, &QDialog::accept);
                });
                dialog.exec();
            }
            EXPECT_TRUE(TestEnv::waitFor([&] { return !boxes.moments.isEmpty(); }, 2000));
            QTest::qWait(50);
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            form.close();
            boxes.over = nullptr;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_EQ(boxes.moments, QStringList{QString()}) << "a box at a bad moment, or not one";
    }
}

TEST(DownloadAddress, OnlyWebAddressesAreOpened)
{
    ScriptedPrompt prompt;
    OpenedUrls opened;
    struct Case { const char *address; bool opened; };
    const Case cases[] = {
        {"http://127.0.0.1/orvel/setup", true},
        {"https://update.example.org/OrvelClient.exe", true},
        {"file:///etc/passwd", false},
        {"C:\\Windows\\system32\\cmd.exe", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://update.example.org/setup", false},
        {"http:///no-host", false},
    };
    for (const Case &c : cases) {
        prompt.clear();
        opened.urls.clear();
        EXPECT_EQ(TCSGroupForm::OpenDownloadAddress(QString::fromLatin1(c.address)), c.opened) << c.address;
        EXPECT_EQ(opened.urls.size(), c.opened ? 1 : 0) << c.address;
        EXPECT_EQ(prompt.count(), c.opened ? 0 : 1) << c.address;
        if (!c.opened && prompt.count() == 1) {
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning) << c.address;
            EXPECT_TRUE(prompt.last().text.contains(QString::fromLatin1(c.address))) << c.address;
        }
    }
}

TEST(Privileges, DecodedFromTheLoginAnswer)
{
    struct Case { const char *text; PrivilegeBytes bytes; };
    const Case cases[] = {
        {"A5", {0xA5, 0, 0, 0}},
        {"FF01", {0xFF, 0x01, 0, 0}},
        {"0102a0ff", {0x01, 0x02, 0xA0, 0xFF}},
        {"A51", {0, 0, 0, 0}},        // odd length
        {"A501020304", {0, 0, 0, 0}}, // longer than 8 digits
        {"", {0, 0, 0, 0}},
        {"80zz", {0x80, 0, 0, 0}},    // reading stops at a pair that is no number
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCSGroupForm::DecodePrivileges(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

#include "signin_test.moc"
