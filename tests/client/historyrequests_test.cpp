// History requests against the fake monitoring server as a real process:
// what the databases of a history window hold after a download (checked
// against the server's generator, tools/fake_server/fleet.py), the exact
// request bodies in the server's log, the 75-day limit, the open-window list,
// deletion status changes, driver history, and what happens when the link
// is down or a download fails.
//
// The message keys are checked through a small language file that gives the
// keys of the two forms distinct texts (the Polish defaults of both forms
// are the same words).
#include "client/GlobalSettings.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "client/HistoryRequests.h"
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "connection/CSConnection.h"
#include "offline/AlarmDatabase.h"
#include "offline/CSOfflineDlg.h"
#include "offline/TrackGridControl.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/ItineraryData.h"
#include "common/ui/CSpinEdit.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/RecordGridControl.h"
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/FakeServer.h"
#include "tests/support/MenuItems.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kTruck = QStringLiteral("Ciężarówka Łódź 1"); // object 101: tank 400 + 200
const QString kVan = QStringLiteral("Ciężarówka Łódź 2");   // object 102: driver 2
constexpr int kTruckId = 101;
constexpr int kVanId = 102;

// Texts of the language file, one per key.
const QString kConnCaption = QStringLiteral("conn-caption");
const QString kConnNoLink = QStringLiteral("conn-no-link");
const QString kConnCommError = QStringLiteral("conn-comm-error");
const QString kCsgCaption = QStringLiteral("csg-caption");
const QString kCsgNoLink = QStringLiteral("csg-no-link");
const QString kCsgCommError = QStringLiteral("csg-comm-error");

// Loaded for each test: the test main gives every test the translator as
// the program had it.
void loadLanguageFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.trs"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OrvelClient*Connection*Error := conn-caption\n"
            "OrvelClient*Connection*NoServerConnection := conn-no-link\n"
            "OrvelClient*Connection*ServerConnError := conn-comm-error\n"
            "OrvelClient*CSGroupForm*Error := csg-caption\n"
            "OrvelClient*CSGroupForm*NoServerConnection := csg-no-link\n"
            "OrvelClient*CSGroupForm*ServerConnError := csg-comm-error\n");
    f.close();
    ASSERT_TRUE(LoadLanguageFile(path));
}

// Day-based date-time of a date and time (taken as they are, no zone).
double dayTime(QDate date, int hour, int minute = 0, int second = 0)
{
    return TextUtil::FromQDateTime(QDateTime(date, QTime(hour, minute, second)));
}

QString stamp(QDate date, int hour)
{
    return date.toString(QStringLiteral("yyyy/MM/dd ")) + QStringLiteral("%1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// The server's record id of a record at a UTC time.
qint64 serverRecordId(int objectId, const QDateTime &utc)
{
    const QDateTime y2000(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return qint64(objectId) * 10000000000000LL + y2000.secsTo(utc) * 1000;
}

ClientDataConnection::Timing fastTiming()
{
    ClientDataConnection::Timing t;
    t.tickMs = 10;
    t.secondMs = 20;
    return t;
}

class HistoryRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadLanguageFile());
        GpsTimeCorrection = 0;
        AlarmDatabaseSettings settings;
        settings.setRecordDelStatus = [this](int64_t id, int status) {
            return m_history->SetRecordDelStatus(id, status);
        };
        AlarmDatabase::SetSettings(settings);
        resetObject(101, kTruck);
        resetObject(102, kVan);
        m_owner = std::make_unique<QWidget>();
        m_menu = new QMenu(m_owner.get());
        m_menu->setEnabled(false);
    }

    void TearDown() override
    {
        m_history.reset();
        m_owner.reset();
        if (m_conn)
            m_conn->Stop();
        m_conn.reset();
        AlarmDatabase::SetSettings({});
        GpsTimeCorrection = 0;
    }

    static void resetObject(int id, const QString &name)
    {
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(id);
        o = ObjectDesc();
        o.Id = id;
        o.Name = name;
    }

    // Starts the server, a connection to it and the history requests; waits
    // for the sign-in unless the server is told to stay silent to LOGIN.
    void connect(const QStringList &options = {}, bool signIn = true)
    {
        ASSERT_TRUE(m_server.start(QStringList{QStringLiteral("--push-interval"), QStringLiteral("0")} + options));
        m_conn = std::make_unique<CSConnection>(QStringLiteral("test"), QStringLiteral("127.0.0.1"), m_server.port(),
                                                QStringLiteral("demo"), QStringLiteral("dispatcher"),
                                                QStringLiteral("demo"), QStringLiteral("pl"));
        m_conn->SetTiming(fastTiming());
        m_conn->SetBeepHook([](int, int) {});
        m_conn->Start();
        HistoryRequests::Context context;
        context.owner = m_owner.get();
        context.windowMenu = m_menu;
        context.privileges = &m_privileges;
        context.connection = m_conn.get();
        m_history = std::make_unique<HistoryRequests>(context);
        if (signIn)
            ASSERT_TRUE(TestEnv::waitFor([&] { return m_conn->IsSignedIn(); }));
        else
            ASSERT_FALSE(m_server.waitForRequest(QStringLiteral("LOGIN")).isEmpty());
    }

    // Names of the logged requests after the login, in order.
    QStringList requestNames() const
    {
        QStringList names;
        for (const QJsonObject &line : m_server.logLines())
            if (line.value(QStringLiteral("name")).toString() != QLatin1String("LOGIN"))
                names << line.value(QStringLiteral("name")).toString();
        return names;
    }

    QString lastBody(const QString &name) const
    {
        const QList<QJsonObject> lines = m_server.requests(name);
        return lines.isEmpty() ? QString() : lines.last().value(QStringLiteral("body")).toString();
    }

    int historyWindows() const { return int(m_owner->findChildren<TCSOfflineForm *>().size()); }

    TItineraryModule *moduleOf(int objectId) const
    {
        TCSOfflineForm *w = m_history->FindHistoryWindow(objectId);
        return w ? TItineraryModule::Of(w) : nullptr;
    }

    // Sets the connection's stop flag, as the progress window's Stop button
    // would, while the wait for the request `silent` runs: once the server
    // has it, the pending request can only be that one (it is never
    // answered). The waits before it, answered at once, are left alone.
    // Pressing goes on while the returned timer lives.
    std::unique_ptr<QTimer> pressStopDuringWaits(const FakeServer &server, const QString &silent)
    {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, &server, silent] {
            if (m_conn && m_conn->WaitDepth() > 0 && !server.requests(silent).isEmpty())
                m_conn->SetStopFlag();
        });
        timer->start(100);
        return timer;
    }

    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
    FakeServer m_server;
    std::unique_ptr<CSConnection> m_conn;
    std::unique_ptr<QWidget> m_owner;
    QMenu *m_menu = nullptr;
    PrivilegeBytes m_privileges{0xFF, 0x01, 0x00, 0x00};
    std::unique_ptr<HistoryRequests> m_history;
};

// ---------------------------------------------------------------- downloads

struct DownloadCase
{
    const char *legend;
    double correctionHours;
    QDate day;          // the UTC day the server is asked for
    int utcFromHour;    // whole hours, UTC, on `day`
    int utcHours;       // length of the period
    QString utcTo;      // TO as the server must receive it
    int records;        // records in the database (generator: one every 2 min,
                        // GPRS open/close dropped, 30-min silence -> 1 break)
    int segments;       // trip and stop segments the server sent
};

void PrintTo(const DownloadCase &c, std::ostream *os)
{
    *os << c.legend;
}

class HistoryDownload : public HistoryRequestsTest, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(HistoryDownload, FillsTheWindowsDatabasesWithWhatTheServerSent)
{
    const DownloadCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect());
    GpsTimeCorrection = c.correctionHours;
    const double correction = c.correctionHours / 24.0;
    const double utcFrom = dayTime(c.day, c.utcFromHour);
    const double from = utcFrom + correction;
    const double to = from + c.utcHours / 24.0;

    m_history->ShowHistory(101, from, to);

    EXPECT_EQ(m_prompt.count(), 0) << (m_prompt.count() ? m_prompt.last().text.toStdString() : "");
    // The request bodies: local period shifted back by the correction.
    const QString utcFromText = stamp(c.day, c.utcFromHour);
    EXPECT_EQ(lastBody(QStringLiteral("RECDATA")),
              QStringLiteral("<RECDATA><OBJID>101</OBJID><FROM>%1</FROM><TO>%2</TO></RECDATA>").arg(utcFromText, c.utcTo));
    EXPECT_EQ(lastBody(QStringLiteral("TRACKDATA")),
              QStringLiteral("<TRACKDATA><OBJID>101</OBJID><DRIVERID>0</DRIVERID><FROM>%1</FROM><TO>%2</TO>"
                             "<CHARSET>UTF8</CHARSET></TRACKDATA>")
                  .arg(utcFromText, c.utcTo));
    // Inputs and object data into the store, object data for the tanks,
    // then records and trips.
    EXPECT_EQ(requestNames(), (QStringList{QStringLiteral("GET_CONFIG"), QStringLiteral("OBJDATA"),
                                           QStringLiteral("OBJDATA"), QStringLiteral("RECDATA"),
                                           QStringLiteral("TRACKDATA")}));

    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);
    AlarmInterbaseDatabase &db = module->AlarmDb;
    EXPECT_EQ(db.GetTankSize(), 600);
    ASSERT_EQ(db.GetMaxId(), c.records);
    // The first record kept is the generator's second (the first opens the
    // GPRS session), two minutes into the period.
    const QDateTime utcStart(c.day, QTime(c.utcFromHour, 0), Qt::UTC);
    EXPECT_EQ(db.GetRecord(0).RECID, serverRecordId(101, utcStart.addSecs(120)));
    EXPECT_EQ(db.GetRecord(0).OBJID, 101);
    EXPECT_NEAR(db.GetUtcTime(0), utcFrom + 120.0 / 86400, 1e-7);
    EXPECT_EQ(db.GetRecordType(2), 1);   // the generator's one alarm record
    EXPECT_TRUE(db.IsAlarm(2));
    EXPECT_TRUE(db.IsDeleted(4));        // judged wrong by the server (CALCDELETED 5)
    EXPECT_FALSE(db.IsDeleted(3));
    int breaks = 0;
    for (int i = 0; i < db.GetMaxId(); ++i)
        breaks += db.GetRecordType(i) == 27;
    EXPECT_EQ(breaks, 1);

    const auto &segments = module->Tracks.GetReceived();
    ASSERT_EQ(int(segments.size()), c.segments);
    EXPECT_NEAR(segments.front().startTime, utcFrom, 1e-7);
    EXPECT_EQ(segments.front().startPlace, QStringLiteral("Warszawa, Żerań"));

    // The module got the object's description, privileges and period.
    EXPECT_EQ(module->GetObjectId(), 101);
    EXPECT_EQ(module->AlarmDb.GetObjectId(), 101);
    EXPECT_EQ(module->Object.Name, kTruck);
    EXPECT_EQ(module->Object.Hardware, 1200200);
    DeviceVariant expected;
    PrvOrvelProperties::FindByCode(expected, 1200200);
    EXPECT_EQ(module->Variant.index, expected.index);
    EXPECT_EQ(module->Privileges, m_privileges);
    EXPECT_DOUBLE_EQ(module->PeriodFrom, from);
    EXPECT_DOUBLE_EQ(module->PeriodTo, to);
    EXPECT_TRUE(module->IsDataLoaded());

    // Shown and listed under the object's name (and found by its id).
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Historia - ") + kTruck);
    ASSERT_EQ(m_menu->actions().size(), 1);
    EXPECT_EQ(m_menu->actions().first()->text(), kTruck);
    EXPECT_TRUE(m_menu->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Periods, HistoryDownload,
    ::testing::Values(
        // 25 Nov 2008 00:00 to 26 Nov 00:00 local at +2 h is asked as 24 Nov
        // 22:00 to 25 Nov 22:00; a whole day gives 721 generator records and
        // 38 segments (night stops, 14 daytime trips with their stops).
        DownloadCase{"whole day at +2 h", 2.0, QDate(2008, 11, 24), 22, 24, QStringLiteral("2008/11/25 22:00:00"), 704,
                     38},
        // Four daytime hours at -1.5 h: 121 generator records, 4 trips and 4 stops.
        DownloadCase{"four hours at -1.5 h", -1.5, QDate::currentDate().addDays(-3), 8, 4,
                     stamp(QDate::currentDate().addDays(-3), 12), 104, 8}),
    [](const ::testing::TestParamInfo<DownloadCase> &info) { return info.index == 0 ? "WholeDay" : "FourHours"; });

TEST_F(HistoryRequestsTest, PeriodEndingInTheFutureIsAskedInFullAndShownUntilNow)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const double from = TextUtil::Now() - 0.5;
    const double to = from + 2.0;
    m_history->ShowHistory(101, from, to);
    const double after = TextUtil::Now();

    EXPECT_TRUE(lastBody(QStringLiteral("RECDATA")).contains(QStringLiteral("<TO>%1</TO>").arg(TextUtil::FormatDateTime(to))));
    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);
    EXPECT_DOUBLE_EQ(module->PeriodFrom, from);
    EXPECT_LE(module->PeriodTo, after);
    EXPECT_GT(module->PeriodTo, after - 10.0 / 86400);
}

TEST_F(HistoryRequestsTest, RefusesPeriodsOverSeventyFiveDays)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const double to = dayTime(QDate::currentDate(), 0);
    const double oneSecond = 1.0 / 86400;

    m_history->ShowHistory(101, to - 75.0 - oneSecond, to);
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_EQ(m_prompt.last().caption, kCsgCaption);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Jednorazowo można pobierać maksymalnie dwa miesiące danych !"));
    EXPECT_EQ(historyWindows(), 0);
    EXPECT_TRUE(requestNames().isEmpty());

    // Exactly 75 days is downloaded.
    m_history->ShowHistory(101, to - 75.0, to);
    EXPECT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_server.requests(QStringLiteral("RECDATA")).size(), 1);
    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);
    EXPECT_GT(module->AlarmDb.GetMaxId(), 19000);   // one record every 324 s
}

// ---------------------------------------------------------------- the window list

TEST_F(HistoryRequestsTest, ReusesTheObjectsWindowAndKeepsOneMenuItem)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 10));
    TCSOfflineForm *first = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(first, nullptr);
    const int firstCount = TItineraryModule::Of(first)->AlarmDb.GetMaxId();

    // Asked again (as the driver trip window does) for a longer period.
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 14));
    EXPECT_EQ(m_history->FindHistoryWindow(kTruckId), first);
    EXPECT_EQ(historyWindows(), 1);
    EXPECT_EQ(m_menu->actions().size(), 1);
    EXPECT_GT(TItineraryModule::Of(first)->AlarmDb.GetMaxId(), firstCount);
    EXPECT_DOUBLE_EQ(TItineraryModule::Of(first)->PeriodTo, dayTime(day, 14));

    m_history->ShowHistory(102, dayTime(day, 8), dayTime(day, 10));
    EXPECT_EQ(historyWindows(), 2);
    ASSERT_EQ(m_menu->actions().size(), 2);
    EXPECT_EQ(m_menu->actions().at(1)->text(), kVan);
    EXPECT_EQ(m_history->Windows(), (QList<TCSOfflineForm *>{first, m_history->FindHistoryWindow(kVanId)}));
}

TEST_F(HistoryRequestsTest, ClosingWindowsRemovesTheirItemsAndTheLastDisablesTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    m_history->ShowHistory(102, dayTime(day, 8), dayTime(day, 9));
    TCSOfflineForm *truck = m_history->FindHistoryWindow(kTruckId);
    TCSOfflineForm *van = m_history->FindHistoryWindow(kVanId);
    ASSERT_TRUE(truck && van);
    QList<int> counts;
    QObject::connect(m_history.get(), &HistoryRequests::WindowCountChanged, [&](int n) { counts << n; });

    // The menu item brings a minimised window back.
    van->showMinimized();
    m_history->MenuItemOf(van)->trigger();
    EXPECT_FALSE(van->isMinimized());
    EXPECT_TRUE(van->isVisible());

    m_history->RemoveHistoryWindow(truck);
    EXPECT_EQ(m_menu->actions().size(), 1);
    EXPECT_TRUE(m_menu->isEnabled());
    EXPECT_EQ(m_history->FindHistoryWindow(kTruckId), nullptr);
    m_history->RemoveHistoryWindow(van);
    EXPECT_TRUE(m_menu->actions().isEmpty());
    EXPECT_FALSE(m_menu->isEnabled());
    EXPECT_FALSE(m_menu->menuAction()->isEnabled());
    EXPECT_EQ(counts, (QList<int>{1, 0}));
    EXPECT_EQ(m_prompt.count(), 0);

    // A window that is not listed, and a click from something that is no item.
    m_history->RemoveHistoryWindow(truck);
    QObject stranger;
    m_history->WindowMenuItemClick(&stranger);
    ASSERT_EQ(m_prompt.count(), 2);
    for (const Prompt::Request &r : m_prompt.requests()) {
        EXPECT_EQ(r.icon, Prompt::Icon::Warning);
        EXPECT_EQ(r.caption, QStringLiteral("Exception"));
        EXPECT_EQ(r.text, QStringLiteral("Window not found on list!"));
    }
}

TEST_F(HistoryRequestsTest, AListedWindowDestroyedWithoutClosingLeavesTheList)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    delete m_history->FindHistoryWindow(kTruckId);
    EXPECT_TRUE(m_history->Windows().isEmpty());
    EXPECT_TRUE(m_menu->actions().isEmpty());
    EXPECT_FALSE(m_menu->isEnabled());
    // A new request makes a new window.
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    EXPECT_EQ(historyWindows(), 1);
    EXPECT_EQ(m_menu->actions().size(), 1);
}

// ---------------------------------------------------------------- failures

struct FailureCase
{
    const char *legend;
    const char *silentRequest;  // the server never answers it; Stop ends the wait
    QString caption;
    QString text;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.legend;
}

class HistoryDownloadFailure : public HistoryRequestsTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(HistoryDownloadFailure, ShowsTheStepsMessageAndLeavesNoWindow)
{
    const FailureCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect({QStringLiteral("--silent"), QString::fromLatin1(c.silentRequest)}));
    // With a version text the store's object data is not asked for, so the
    // one OBJDATA is the history's own.
    ObjectDataStore.GetOrCreateObject(101).Version = QStringLiteral("1301200205000720081125");
    const auto stop = pressStopDuringWaits(m_server, QString::fromLatin1(c.silentRequest));
    const QDate day = QDate::currentDate().addDays(-2);

    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));

    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_EQ(m_prompt.last().caption, c.caption);
    EXPECT_EQ(m_prompt.last().text, c.text);
    EXPECT_EQ(historyWindows(), 0);
    EXPECT_TRUE(m_history->Windows().isEmpty());
    EXPECT_TRUE(m_menu->actions().isEmpty());
    EXPECT_FALSE(m_menu->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryDownloadFailure,
                         ::testing::Values(FailureCase{"object data", "OBJDATA", kConnCaption, kConnCommError},
                                           FailureCase{"records", "RECDATA", kCsgCaption, kCsgCommError},
                                           FailureCase{"trips", "TRACKDATA", kCsgCaption, kCsgCommError}),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.silentRequest);
                         });

// The same steps answered short of what their headers announce: the step
// fails as soon as its answer is in, with its message, without a Stop; the
// link stays signed in, and the next download (answered whole) opens the
// window.
TEST_P(HistoryDownloadFailure, AShortAnswerFailsTheStepAtOnce)
{
    const FailureCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect({QStringLiteral("--cut"), QString::fromLatin1(c.silentRequest) + QStringLiteral(":1")}));
    ObjectDataStore.GetOrCreateObject(101).Version = QStringLiteral("1301200205000720081125");
    // A wait that nothing else ends is stopped after five seconds.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [this] { m_conn->SetStopFlag(); });
    stop.start(5000);
    const QDate day = QDate::currentDate().addDays(-2);
    QElapsedTimer clock;
    clock.start();

    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));

    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(stop.isActive()) << "ended by Stop";
    stop.stop();
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().caption, c.caption);
    EXPECT_EQ(m_prompt.last().text, c.text);
    EXPECT_EQ(historyWindows(), 0);
    EXPECT_EQ(m_conn->GetState(), stSignedIn);
    EXPECT_EQ(m_server.requests(QStringLiteral("LOGIN")).size(), 1);

    m_prompt.clear();
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_NE(m_history->FindHistoryWindow(kTruckId), nullptr);
}

TEST_F(HistoryRequestsTest, FailedReloadKeepsTheListedWindowAndItsData)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    const int records = TItineraryModule::Of(window)->AlarmDb.GetMaxId();
    const int segments = int(TItineraryModule::Of(window)->Tracks.GetReceived().size());

    // The link moves to a server that never sends trips; Stop ends that wait.
    FakeServer noTrips;
    ASSERT_TRUE(noTrips.start({QStringLiteral("--push-interval"), QStringLiteral("0"), QStringLiteral("--silent"),
                               QStringLiteral("TRACKDATA")}));
    m_conn->SetServer(QStringLiteral("127.0.0.1"), noTrips.port());
    m_conn->Close();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !noTrips.requests(QStringLiteral("LOGIN")).isEmpty() && m_conn->IsSignedIn(); },
                                 10000));
    const auto stop = pressStopDuringWaits(noTrips, QStringLiteral("TRACKDATA"));
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 14));

    ASSERT_EQ(noTrips.requests(QStringLiteral("RECDATA")).size(), 1);
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, kCsgCommError);
    EXPECT_EQ(m_history->FindHistoryWindow(kTruckId), window);
    EXPECT_EQ(m_menu->actions().size(), 1);
    // Records and trips still belong to the same, first period.
    EXPECT_EQ(TItineraryModule::Of(window)->AlarmDb.GetMaxId(), records);
    EXPECT_EQ(int(TItineraryModule::Of(window)->Tracks.GetReceived().size()), segments);
    EXPECT_DOUBLE_EQ(TItineraryModule::Of(window)->PeriodTo, dayTime(day, 9));
}

// ---------------------------------------------------------------- not signed in

TEST_F(HistoryRequestsTest, NotSignedInEveryCommandShowsTheNoticeAndSendsNothing)
{
    // The server takes the connection but never answers LOGIN.
    ASSERT_NO_FATAL_FAILURE(connect({QStringLiteral("--silent"), QStringLiteral("LOGIN")}, false));
    ASSERT_FALSE(m_conn->IsSignedIn());
    bool chooserShown = false;
    m_history->SetChooserRunner([&](TFileOpenForm &) {
        chooserShown = true;
        return int(QDialog::Accepted);
    });
    const QDate day = QDate::currentDate().addDays(-2);

    struct Command
    {
        const char *legend;
        std::function<void()> run;
        QString caption;
        QString text;
    };
    const Command commands[] = {
        {"history", [&] { m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9)); }, kConnCaption, kConnNoLink},
        {"history command", [&] { m_history->HistoryCommand(kTruckId); }, kConnCaption, kConnNoLink},
        {"driver history", [&] { m_history->ShowDriverHistory(2, dayTime(day, 8), dayTime(day, 9)); }, kConnCaption,
         kConnNoLink},
        {"driver history command", [&] { m_history->DriverHistoryCommand(2); }, kConnCaption, kConnNoLink},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.legend);
        m_prompt.clear();
        c.run();
        ASSERT_EQ(m_prompt.count(), 1);
        EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
        EXPECT_EQ(m_prompt.last().caption, c.caption);
        EXPECT_EQ(m_prompt.last().text, c.text);
    }

    // The deletion status: the form's own notice, then the error for the caller.
    m_prompt.clear();
    try {
        m_history->SetRecordDelStatus(1010000000000000LL, 1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Brak połączenia z serwerem"));
    }
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().caption, kCsgCaption);
    EXPECT_EQ(m_prompt.last().text, kCsgNoLink);

    EXPECT_FALSE(chooserShown);
    EXPECT_EQ(historyWindows(), 0);
    EXPECT_TRUE(m_owner->findChildren<TDriverTrackForm *>().isEmpty());
    QTest::qWait(100);
    EXPECT_TRUE(requestNames().isEmpty());
}

// ---------------------------------------------------------------- deletion status

TEST_F(HistoryRequestsTest, DeletingAndRestoringSendsTheStatusOnceAndTheServerKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);
    const qint64 recid = module->AlarmDb.GetRecord(10).RECID;
    const QString body = QStringLiteral("<SET_DEL_STATUS><RECID>%1</RECID><STATUS>%2</STATUS></SET_DEL_STATUS>");

    EXPECT_TRUE(module->DeleteRecord(10));
    EXPECT_TRUE(module->DeleteRecord(10));   // already deleted: nothing sent
    ASSERT_EQ(m_server.requests(QStringLiteral("SET_DEL_STATUS")).size(), 1);
    EXPECT_EQ(lastBody(QStringLiteral("SET_DEL_STATUS")), body.arg(recid).arg(1));
    EXPECT_TRUE(module->AlarmDb.IsDeleted(10));

    // A fresh download carries the server's status.
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    EXPECT_EQ(module->AlarmDb.GetRecord(10).RECID, recid);
    EXPECT_TRUE(module->AlarmDb.IsDeleted(10));

    EXPECT_TRUE(module->RestoreRecord(10));
    EXPECT_EQ(lastBody(QStringLiteral("SET_DEL_STATUS")), body.arg(recid).arg(2));
    EXPECT_FALSE(module->AlarmDb.IsDeleted(10));
    EXPECT_FALSE(module->DeleteRecord(module->AlarmDb.GetMaxId()));
    EXPECT_EQ(m_prompt.count(), 0);
}

TEST_F(HistoryRequestsTest, DeletingWhileTheLinkIsDownLeavesTheRecordAndShowsBothMessages)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);
    m_server.stop();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !m_conn->IsSignedIn(); }));

    // Nothing escapes the record command.
    EXPECT_NO_THROW(module->DeleteRecord(10));
    EXPECT_FALSE(module->AlarmDb.IsDeleted(10));
    ASSERT_EQ(m_prompt.count(), 2);
    EXPECT_EQ(m_prompt.requests().at(0).caption, kCsgCaption);
    EXPECT_EQ(m_prompt.requests().at(0).text, kCsgNoLink);
    EXPECT_EQ(m_prompt.requests().at(1).text, QStringLiteral("Brak połączenia z serwerem"));

    ASSERT_TRUE(m_server.restart());
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_conn->IsSignedIn(); }, 10000));
    EXPECT_TRUE(m_server.requests(QStringLiteral("SET_DEL_STATUS")).isEmpty());
}

// A status the server does not take (its "ERROR" answer): told in the
// server's words, and the record keeps the status the server holds.
TEST_F(HistoryRequestsTest, ARefusedStatusIsToldAndTheRecordKeepsItsStatus)
{
    ASSERT_NO_FATAL_FAILURE(connect({QStringLiteral("--refuse"), QStringLiteral("SET_DEL_STATUS")}));
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TItineraryModule *module = moduleOf(kTruckId);
    ASSERT_NE(module, nullptr);

    EXPECT_NO_THROW(module->DeleteRecord(10));
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_DEL_STATUS")).size(), 1);
    EXPECT_FALSE(module->AlarmDb.IsDeleted(10));
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Serwer nie przyjął zmian. Zmiany nie zostały zapisane.\n\n"
                                                   "ERROR: SET_DEL_STATUS refused by the server"));
}

// What a history window shows that hangs on its records' deletion marks:
// each record's status and odometer (a build repairs the odometers of the
// records not judged valid), every record row's texts (cumulative distance,
// fuel level) and strike-out, the points of the map trace and the totals of
// the summary report.
struct WindowFigures
{
    std::vector<std::pair<int, double>> records; // CALCDELETED, CALCODOMETER
    std::vector<std::string> rows;
    int tracePoints = 0;
    double distance = 0;
    int workSeconds = 0;
};

WindowFigures figuresOf(TCSOfflineForm *window)
{
    WindowFigures f;
    TItineraryModule *module = TItineraryModule::Of(window);
    AlarmInterbaseDatabase &db = module->AlarmDb;
    for (int i = 0; i < db.GetMaxId(); ++i)
        f.records.emplace_back(db.GetRecord(i).CALCDELETED, db.GetRecord(i).CALCODOMETER);
    const RecordGridModel *model = window->RecordGridCtl()->Model();
    for (int row = 1; row < window->RecordGridCtl()->RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->CellText(row, column);
        RecordGridColours::Facts facts;
        if (model->FactsOfRow(row, facts)
            && RecordGridColours::CellStyle(facts, 1, model->FillingsColumn(), false, 0).strikeOut)
            cells << QStringLiteral("struck out");
        f.rows.push_back(cells.join(u'|').toStdString());
    }
    const QStringList calls = MapCalls(window->MapPanel);
    for (qsizetype i = calls.lastIndexOf(QStringLiteral("ClearTrace()")) + 1; i < calls.size(); ++i)
        if (calls.at(i).startsWith(QStringLiteral("AddPointToTraceList(")))
            f.tracePoints += calls.at(i).section(u'(', 1).chopped(1).toInt();
    f.distance = db.GetFilteredDistance();
    f.workSeconds = db.GetWorkSeconds();
    return f;
}

enum class Mark { Delete, Restore };
enum class Failure { None, StopPressed, LinkDropped, NotSignedIn };

struct MarkCase
{
    const char *legend;
    Mark mark;
    Failure failure;
};

void PrintTo(const MarkCase &c, std::ostream *os)
{
    *os << c.legend;
}

class RecordMark : public HistoryRequestsTest, public ::testing::WithParamInterface<MarkCase>
{
};

// The record grid's "Usuń" or "Przywróć" on a record of a downloaded history:
// the server's answer makes the mark; without it (Stop pressed during the
// wait, the link lost during it, no link at all) the window shows exactly
// what it showed before, after the same message as ever.
TEST_P(RecordMark, FollowsTheServersConfirmation)
{
    const MarkCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect(c.failure == Failure::None
                                        ? QStringList()
                                        : QStringList{QStringLiteral("--silent"), QStringLiteral("SET_DEL_STATUS")}));
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(m_prompt.count(), 0);
    AlarmInterbaseDatabase &db = TItineraryModule::Of(window)->AlarmDb;

    // A moving record on the trace to delete; the record the server judged
    // wrong to restore.
    int record = -1;
    for (int i = 2; i < db.GetMaxId() && record < 0; ++i)
        if (db.IsDeleted(i) == (c.mark == Mark::Restore) && db.GetRecordType(i) == 0 && db.IsPositionValid(i)
            && db.GetRecord(i).CALCDIST > 0)
            record = i;
    ASSERT_GE(record, 0);
    const int row = window->RecordGridCtl()->Model()->RowOfRecordIndex(record);
    ASSERT_GE(row, 1);
    window->RecordGridCtl()->SetCurrentRow(row);
    const WindowFigures before = figuresOf(window);

    std::unique_ptr<QTimer> during;
    switch (c.failure) {
    case Failure::None:
        break;
    case Failure::StopPressed:
        during = pressStopDuringWaits(m_server, QStringLiteral("SET_DEL_STATUS"));
        break;
    case Failure::LinkDropped:
        during = std::make_unique<QTimer>();
        QObject::connect(during.get(), &QTimer::timeout, [this] {
            if (m_conn->WaitDepth() > 0 && !m_server.requests(QStringLiteral("SET_DEL_STATUS")).isEmpty())
                m_server.stop();
        });
        during->start(100);
        break;
    case Failure::NotSignedIn:
        m_server.stop();
        ASSERT_TRUE(TestEnv::waitFor([&] { return !m_conn->IsSignedIn(); }));
        break;
    }
    MenuItems::RightClickRow(window->RecordGrid, row - 1);
    ASSERT_TRUE(MenuItems::Choose(window->GridRecordPopupMenu,
                                  c.mark == Mark::Delete ? QStringLiteral("Usuń") : QStringLiteral("Przywróć")));
    during.reset();
    const WindowFigures after = figuresOf(window);

    EXPECT_EQ(window->RecordGridCtl()->CurrentRecordIndex(), record);
    if (c.failure == Failure::None) {
        EXPECT_EQ(m_prompt.count(), 0);
        EXPECT_EQ(db.IsDeleted(record), c.mark == Mark::Delete);
        EXPECT_NE(after.rows.at(size_t(row - 1)), before.rows.at(size_t(row - 1)));
        EXPECT_EQ(after.tracePoints, before.tracePoints + (c.mark == Mark::Delete ? -1 : 1));
        return;
    }
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.tracePoints, before.tracePoints);
    EXPECT_DOUBLE_EQ(after.distance, before.distance);
    EXPECT_EQ(after.workSeconds, before.workSeconds);
    // The messages are those of an unanswered request, or of no link.
    const bool noLink = c.failure == Failure::NotSignedIn;
    QStringList texts;
    for (const Prompt::Request &r : m_prompt.requests())
        texts << r.text;
    EXPECT_EQ(texts.join(u'\n').toStdString(),
              (noLink ? kCsgNoLink + QStringLiteral("\nBrak połączenia z serwerem") : kConnCommError).toStdString());
    ASSERT_GE(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.requests().first().caption, noLink ? kCsgCaption : kConnCaption);
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_DEL_STATUS")).size(), noLink ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RecordMark,
    ::testing::Values(MarkCase{"delete confirmed", Mark::Delete, Failure::None},
                      MarkCase{"restore confirmed", Mark::Restore, Failure::None},
                      MarkCase{"delete, Stop pressed", Mark::Delete, Failure::StopPressed},
                      MarkCase{"restore, Stop pressed", Mark::Restore, Failure::StopPressed},
                      MarkCase{"delete, link dropped", Mark::Delete, Failure::LinkDropped},
                      MarkCase{"restore, link dropped", Mark::Restore, Failure::LinkDropped},
                      MarkCase{"delete, not signed in", Mark::Delete, Failure::NotSignedIn},
                      MarkCase{"restore, not signed in", Mark::Restore, Failure::NotSignedIn}),
    [](const ::testing::TestParamInfo<MarkCase> &info) {
        std::string name;
        for (const char *p = info.param.legend; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

// The same object's records loaded anew while the server is asked (it
// answers after 0.6 s), from 08:10 instead of 08:00: the record asked about,
// the eighth, is now the third. No window path loads records during the
// wait today (the link is busy); the confirmation marks that record where it
// now stands all the same, and no other.
TEST_F(HistoryRequestsTest, AConfirmedMarkFindsItsRecordInRecordsLoadedDuringTheWait)
{
    ASSERT_NO_FATAL_FAILURE(connect({QStringLiteral("--answer-delay"), QStringLiteral("0.6")}));
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    TItineraryModule *module = TItineraryModule::Of(window);
    AlarmInterbaseDatabase &db = module->AlarmDb;
    const int record = 7;
    ASSERT_GT(db.GetMaxId(), record);
    ASSERT_FALSE(db.IsDeleted(record));
    ASSERT_NE(db.GetRecordType(record), 27);
    const qint64 recid = db.GetRecord(record).RECID;

    // The later period's records as the server sends them.
    QByteArray later;
    ASSERT_EQ(m_conn->Request([&] { return m_conn->RequestRecData(101, dayTime(day, 8, 10), dayTime(day, 9)); },
                              later),
              CSConnection::RequestResult::Answered);
    AlarmInterbaseDatabase fresh;
    fresh.LoadBinary(later);
    int moved = -1;
    std::vector<int> statuses;
    for (int i = 0; i < fresh.GetMaxId(); ++i) {
        statuses.push_back(fresh.GetRecord(i).CALCDELETED);
        if (fresh.GetRecord(i).RECID == recid && fresh.GetRecordType(i) != 27)
            moved = i;
    }
    ASSERT_EQ(moved, 2);

    const int row = window->RecordGridCtl()->Model()->RowOfRecordIndex(record);
    ASSERT_GE(row, 1);
    bool reloaded = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (reloaded || m_conn->WaitDepth() == 0 || m_server.requests(QStringLiteral("SET_DEL_STATUS")).isEmpty())
            return;
        reloaded = true;
        db.LoadBinary(later);
        module->LoadData(kTruck);
    });
    during.start(20);
    MenuItems::RightClickRow(window->RecordGrid, row - 1);
    ASSERT_TRUE(MenuItems::Choose(window->GridRecordPopupMenu, QStringLiteral("Usuń")));
    during.stop();

    ASSERT_TRUE(reloaded) << "the server answered before the records were loaded anew";
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_EQ(lastBody(QStringLiteral("SET_DEL_STATUS")),
              QStringLiteral("<SET_DEL_STATUS><RECID>%1</RECID><STATUS>1</STATUS></SET_DEL_STATUS>").arg(recid));
    ASSERT_EQ(db.GetMaxId(), fresh.GetMaxId());
    statuses[size_t(moved)] = 1;
    std::vector<int> after;
    for (int i = 0; i < db.GetMaxId(); ++i)
        after.push_back(db.GetRecord(i).CALCDELETED);
    EXPECT_EQ(after, statuses);
    EXPECT_TRUE(db.IsDeleted(moved));
}

// ---------------------------------------------------------------- commands with the chooser

TEST_F(HistoryRequestsTest, HistoryCommandRaisesAnOpenWindowWithoutAskingForAPeriod)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QDate day = QDate::currentDate().addDays(-2);
    m_history->ShowHistory(101, dayTime(day, 8), dayTime(day, 9));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    int choosers = 0;
    m_history->SetChooserRunner([&](TFileOpenForm &) {
        ++choosers;
        return int(QDialog::Accepted);
    });
    const int requests = int(m_server.logLines().size());

    m_history->HistoryCommand(kTruckId);

    EXPECT_EQ(choosers, 0);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(int(m_server.logLines().size()), requests);
}

TEST_F(HistoryRequestsTest, HistoryCommandAsksForTheObjectAndDownloadsItsHistory)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    QString preselected;
    QList<int> results{int(QDialog::Rejected), int(QDialog::Accepted)};
    m_history->SetChooserRunner([&](TFileOpenForm &chooser) {
        preselected = chooser.GetObjectName();
        return results.takeFirst();
    });

    // Cancelled: nothing is asked of the server.
    m_history->HistoryCommand(kVanId);
    EXPECT_EQ(preselected, kVan);
    EXPECT_TRUE(requestNames().isEmpty());

    m_history->HistoryCommand(kVanId);
    EXPECT_TRUE(lastBody(QStringLiteral("RECDATA")).startsWith(QStringLiteral("<RECDATA><OBJID>102</OBJID>")));
    EXPECT_NE(m_history->FindHistoryWindow(kVanId), nullptr);
}

// Two vehicles of one name, two drivers of one name: the chooser lists each
// with its id, opens on the row's own and hands back the id of the entry
// chosen; each vehicle has a history window of its own.
TEST_F(HistoryRequestsTest, ChooserEntriesOfOneNameKeepTheirIds)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(m_conn->LoadDrivers());
    resetObject(kVanId, kTruck);
    // Driver 5 named as driver 1 (the dictionary takes the row's name), and
    // back as the server names it afterwards.
    const auto driverRow = [](const QString &name) {
        return QStringLiteral("<DRIVER><ROW><DRIVERID>5</DRIVERID><DRIVERNAME>%1</DRIVERNAME></ROW></DRIVER>").arg(name);
    };
    const auto restore =
        qScopeGuard([&, name = DriverDictionary.GetNameById(5)] { DriverDictionary.LoadXml(driverRow(name)); });
    DriverDictionary.LoadXml(driverRow(QStringLiteral("Jan Kowalski")));

    // The entries of the name, and which of them the chooser opens on; then
    // the entry the runner picks: the preselected one, or another of its name.
    struct Shown
    {
        QList<int> idsOfTheName;
        int preselected = -1;
    } shown;
    int pick = -1; // -1: the preselected entry
    m_history->SetChooserRunner([&](TFileOpenForm &chooser) {
        const QString name = chooser.GetObjectName();
        shown = Shown();
        for (int i = 0; i < chooser.DayObjectList->count(); ++i)
            if (chooser.DayObjectList->itemText(i) == name)
                shown.idsOfTheName << chooser.DayObjectList->itemData(i).toInt();
        shown.preselected = chooser.GetObjectId();
        if (pick >= 0)
            chooser.DayObjectList->setCurrentIndex(chooser.DayObjectList->findData(pick));
        return int(QDialog::Accepted);
    });

    const struct
    {
        const char *legend;
        std::function<void()> command;
        int pick;
        QList<int> idsOfTheName;
        int preselected;
        QString request; // the last request of the command
        QString named;   // and the id in it
    } cases[] = {
        {"vehicle 102's row, 101 picked", [&] { m_history->HistoryCommand(kVanId); }, 101, {101, 102}, 102,
         QStringLiteral("RECDATA"), QStringLiteral("<OBJID>101</OBJID>")},
        {"vehicle 102, as preselected", [&] { m_history->HistoryCommand(kVanId); }, -1, {101, 102}, 102,
         QStringLiteral("RECDATA"), QStringLiteral("<OBJID>102</OBJID>")},
        {"driver 5, as preselected", [&] { m_history->DriverHistoryCommand(5); }, -1, {1, 5}, 5,
         QStringLiteral("TRACKDATA"), QStringLiteral("<DRIVERID>5</DRIVERID>")},
        {"driver 1, as preselected", [&] { m_history->DriverHistoryCommand(1); }, -1, {1, 5}, 1,
         QStringLiteral("TRACKDATA"), QStringLiteral("<DRIVERID>1</DRIVERID>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        pick = c.pick;
        c.command();
        EXPECT_EQ(shown.idsOfTheName, c.idsOfTheName);
        EXPECT_EQ(shown.preselected, c.preselected);
        EXPECT_TRUE(lastBody(c.request).contains(c.named)) << lastBody(c.request).toStdString();
    }
    // A window each, listed under the one name; the history command on
    // either row raises that row's own window.
    ASSERT_NE(m_history->FindHistoryWindow(kTruckId), nullptr);
    ASSERT_NE(m_history->FindHistoryWindow(kVanId), nullptr);
    EXPECT_NE(m_history->FindHistoryWindow(kTruckId), m_history->FindHistoryWindow(kVanId));
    EXPECT_EQ(moduleOf(kVanId)->AlarmDb.GetObjectId(), kVanId);
    EXPECT_EQ(m_menu->actions().size(), 2);
    const qsizetype requests = m_server.logLines().size();
    for (int id : {kTruckId, kVanId}) {
        m_history->FindHistoryWindow(id)->showMinimized();
        m_history->HistoryCommand(id);
        EXPECT_FALSE(m_history->FindHistoryWindow(id)->isMinimized()) << id;
    }
    EXPECT_EQ(m_server.logLines().size(), requests);
    for (TDriverTrackForm *trips : m_owner->findChildren<TDriverTrackForm *>())
        EXPECT_TRUE(trips->windowTitle().endsWith(QStringLiteral(": Jan Kowalski")));
}

// Every road of the main window ends in a loaded history window: the
// chooser (last two days), the Window menu, and a double click on a
// vehicle row of a driver's trips.
TEST_F(HistoryRequestsTest, EveryHistoryRoadEndsInALoadedHistoryWindow)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    m_privileges[0] = 0x80;
    m_history->SetChooserRunner([&](TFileOpenForm &chooser) {
        chooser.OpenTypePageControl->setCurrentWidget(chooser.NumDaysTabSheet);
        chooser.DayNumSpinBox->SetValue(2);
        return int(QDialog::Accepted);
    });
    m_history->HistoryCommand(kTruckId);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    EXPECT_TRUE(lastBody(QStringLiteral("RECDATA")).contains(QStringLiteral("<FROM>") + stamp(yesterday, 0)));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    TItineraryModule *module = TItineraryModule::Of(window);
    EXPECT_TRUE(module->IsDataLoaded());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Historia - ") + kTruck);
    const int records = module->AlarmDb.GetMaxId();
    ASSERT_GT(records, 0);
    EXPECT_EQ(window->RecordGridCtl()->RowCount(), records + 1);
    // The window starts on its first record, and the trip grid on the stop
    // or trip that holds that record's time: refilling the trip grid moves
    // no selection of the record grid.
    ASSERT_GT(module->Tracks.GetTripCount(), 0);
    EXPECT_EQ(window->RecordGridCtl()->CurrentRow(), 1);
    ASSERT_TRUE(module->AlarmDb.SetCursor(window->RecordGridCtl()->CurrentRecordIndex()));
    const double first = module->AlarmDb.GetTimeCurrent();
    const auto *tripGrid = dynamic_cast<const TrackGridControl *>(window->GetTrackGridControl());
    ASSERT_NE(tripGrid, nullptr);
    int tripRow = -1;
    for (size_t r = 1; r < tripGrid->RowTimes().size() && tripRow < 0; ++r)
        if (first <= tripGrid->RowTimes()[r])
            tripRow = int(r);
    EXPECT_EQ(window->TrackGrid->currentRow(), tripRow);
    ASSERT_NE(window->MapPanel, nullptr);
    EXPECT_FALSE(MapCalls(window->MapPanel).filter(QStringLiteral("AddPointToTraceList(")).isEmpty());
    EXPECT_TRUE(window->PanelLeft->isVisibleTo(window));

    // The Window menu brings it forward.
    window->showMinimized();
    ASSERT_EQ(m_menu->actions().size(), 1);
    m_menu->actions().first()->trigger();
    EXPECT_FALSE(window->isMinimized());

    // A driver's trips: a double click on a vehicle row opens that
    // vehicle's history for the same period.
    window->close();
    ASSERT_TRUE(m_conn->LoadDrivers());
    const QDate day = QDate::currentDate().addDays(-2);
    TDriverTrackForm *trips = m_history->ShowDriverHistory(2, dayTime(day, 9), dayTime(day, 13)); // Anna Nowak
    ASSERT_NE(trips, nullptr);
    int vehicleRow = -1;
    for (size_t r = 1; r < trips->RowObjects.size() && vehicleRow < 0; ++r)
        if (trips->RowObjects[r] >= 0)
            vehicleRow = int(r);
    ASSERT_GT(vehicleRow, 0);
    trips->TrackGrid->setCurrentCell(vehicleRow, 0);
    trips->TrackGridDblClick(trips->TrackGrid);
    TCSOfflineForm *vehicle = m_history->FindHistoryWindow(trips->RowObjects[size_t(vehicleRow)]);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_TRUE(TItineraryModule::Of(vehicle)->IsDataLoaded());
    EXPECT_GT(vehicle->RecordGridCtl()->RowCount(), 2);
}

struct DriverCase
{
    const char *legend;
    int driverId;
    QString name;      // in the caption: "ID-" and the id for a driver the dictionary lacks
    int segments;      // 4 daytime hours of object 102: 4 trips, 4 stops
};

void PrintTo(const DriverCase &c, std::ostream *os)
{
    *os << c.legend;
}

class DriverHistory : public HistoryRequestsTest, public ::testing::WithParamInterface<DriverCase>
{
};

TEST_P(DriverHistory, DownloadsTheDriversTripsIntoANewWindow)
{
    const DriverCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(m_conn->LoadDrivers());
    GpsTimeCorrection = 1.0;
    const QDate day = QDate::currentDate().addDays(-2);
    const double from = dayTime(day, 9);   // 08:00 UTC
    const double to = dayTime(day, 13);

    TDriverTrackForm *window = m_history->ShowDriverHistory(c.driverId, from, to);

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lastBody(QStringLiteral("TRACKDATA")),
              QStringLiteral("<TRACKDATA><OBJID>10000000</OBJID><DRIVERID>%1</DRIVERID><FROM>%2</FROM><TO>%3</TO>"
                             "<CHARSET>UTF8</CHARSET></TRACKDATA>")
                  .arg(c.driverId)
                  .arg(stamp(day, 8), stamp(day, 12)));
    EXPECT_EQ(int(window->Tracks.GetReceived().size()), c.segments);
    EXPECT_DOUBLE_EQ(window->From, from);
    EXPECT_DOUBLE_EQ(window->To, to);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Trasy kierowcy: ") + c.name);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parent(), m_owner.get());
    // Driver trip windows are not listed.
    EXPECT_TRUE(m_menu->actions().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverHistory,
                         ::testing::Values(DriverCase{"known", 2, QStringLiteral("Anna Nowak"), 8},
                                           DriverCase{"unknown", 99, QStringLiteral("ID-99"), 0}),
                         [](const ::testing::TestParamInfo<DriverCase> &info) { return std::string(info.param.legend); });

// ---------------------------------------------------------------- trips sent twice

// A server that sends every trip segment twice (the copies in reverse order
// after the whole answer, so each copy comes after later segments): the
// history window's trip grid and the driver's trip window show every trip
// once, as the answer sent once does, and their totals add up the trips
// they list.
struct TripsCase
{
    const char *legend;
    QStringList options;
    int copies;   // of each segment in the answer
};

void PrintTo(const TripsCase &c, std::ostream *os)
{
    *os << c.legend;
}

class TripsAnswer : public HistoryRequestsTest, public ::testing::WithParamInterface<TripsCase>
{
};

TEST_P(TripsAnswer, EveryTripShowsOnceAndTheTotalsAddUpTheTrips)
{
    const TripsCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect(c.options));
    GpsTimeCorrection = 0;
    const QDate day = QDate::currentDate().addDays(-2);

    // A day of the fake fleet: a 40-minute trip every hour from 06:00 to
    // 19:00 with 20-minute stops between them and night stops (38
    // segments), the tank filled at the start of the 08:00 trip.
    m_history->ShowHistory(101, dayTime(day, 0), dayTime(day.addDays(1), 0));
    TCSOfflineForm *window = m_history->FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    const TrackDatabase &tracks = TItineraryModule::Of(window)->Tracks;
    EXPECT_EQ(int(tracks.GetReceived().size()), 38 * c.copies);
    constexpr int kTrips = 14;
    ASSERT_EQ(tracks.GetTripCount(), kTrips);
    const QTableWidget *grid = window->TrackGrid;
    const auto text = [grid](int row, int column) {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    ASSERT_EQ(grid->rowCount(), 2 * kTrips + 4);
    double km = 0;
    QStringList filled;
    for (int i = 0; i < kTrips; ++i) {
        EXPECT_EQ(text(2 * i + 2, 5), QStringLiteral("40 min ")) << "trip " << i;
        EXPECT_EQ(text(2 * i + 2, 3), TextUtil::DateTimeToStr(dayTime(day, 6 + i, 40))) << "trip " << i;
        km += text(2 * i + 2, 6).section(u' ', 0, 0).toDouble();
        if (!text(2 * i + 1, 8).isEmpty())
            filled << QStringLiteral("%1 %2").arg(i).arg(text(2 * i + 1, 8));
    }
    EXPECT_EQ(filled, QStringList{QStringLiteral("2 120.0 l.")});
    const int totals = 2 * kTrips + 2;
    EXPECT_EQ(text(totals, 5), QStringLiteral("9 h 20 min "));
    EXPECT_NEAR(text(totals, 6).section(u' ', 0, 0).toDouble(), km, 0.0005 * kTrips);
    EXPECT_EQ(text(totals, 8), QStringLiteral("120.0"));

    // A driver's four hours in one vehicle: four trips.
    ASSERT_TRUE(m_conn->LoadDrivers());
    TDriverTrackForm *trips = m_history->ShowDriverHistory(2, dayTime(day, 9), dayTime(day, 13)); // Anna Nowak
    ASSERT_NE(trips, nullptr);
    EXPECT_EQ(int(trips->Tracks.GetReceived().size()), 8 * c.copies);
    QString kinds;
    double driven = 0;
    for (size_t r = 1; r < trips->RowColours.size(); ++r) {
        const bool drive = trips->RowColours[r] == TDriverTrackForm::ColourDrive;
        kinds += trips->RowColours[r] == TDriverTrackForm::ColourVehicle ? u'V' : drive ? u'D' : u'S';
        if (drive) {
            EXPECT_EQ(trips->Cell(4, int(r)), QStringLiteral("40 min ")) << "row " << r;
            driven += trips->Cell(5, int(r)).section(u' ', 0, 0).toDouble();
        }
    }
    EXPECT_EQ(kinds, QStringLiteral("VSDSDSDSDS"));
    EXPECT_EQ(trips->EWorking->text(), QStringLiteral("2 h 40 min "));
    EXPECT_NEAR(trips->EDist->text().section(u' ', 0, 0).toDouble(), driven, 0.05 * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, TripsAnswer,
    ::testing::Values(TripsCase{"SentOnce", {}, 1}, TripsCase{"SentTwice", {QStringLiteral("--trips-twice")}, 2}),
    [](const ::testing::TestParamInfo<TripsCase> &info) { return std::string(info.param.legend); });

TEST_F(HistoryRequestsTest, DriverHistoryCommandRelabelsTheChooserForDrivers)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(m_conn->LoadDrivers());
    QStringList labels;
    QStringList boxes;
    QString preselected;
    QList<int> results{int(QDialog::Rejected), int(QDialog::Accepted)};
    m_history->SetChooserRunner([&](TFileOpenForm &chooser) {
        labels = QStringList{chooser.ObjectDayLabel->text(), chooser.ObjectDaysLabel->text(),
                             chooser.ObjectMonthLabel->text()};
        boxes = QStringList{chooser.DayGroupBox->title(), chooser.DaysGroupBox->title(), chooser.MonthGroupBox->title()};
        preselected = chooser.GetObjectName();
        return results.takeFirst();
    });

    m_history->DriverHistoryCommand(4); // Zofia Wójcik
    EXPECT_EQ(labels, QStringList(3, QStringLiteral("Kierowca")));
    EXPECT_EQ(boxes, QStringList(3, QString()));
    EXPECT_EQ(preselected, QStringLiteral("Zofia Wójcik"));
    EXPECT_TRUE(m_server.requests(QStringLiteral("TRACKDATA")).isEmpty());
    EXPECT_TRUE(m_owner->findChildren<TDriverTrackForm *>().isEmpty());

    m_history->DriverHistoryCommand(4);
    EXPECT_TRUE(lastBody(QStringLiteral("TRACKDATA")).contains(QStringLiteral("<DRIVERID>4</DRIVERID>")));
    EXPECT_EQ(m_owner->findChildren<TDriverTrackForm *>().size(), 1);
}

} // namespace
