// Every action of the history window's popup menus and double clicks acts on
// exactly the row, day, trip or trace point the user chose, whatever moved
// the view between the choice and the click: the replay going on, a filter,
// the same history loaded anew from an earlier start. An item that does not
// apply to the row it was opened on (a break row, the placeholder row of an
// empty list, a totals row, a place on the map without a trace point) is
// disabled there. The window runs offscreen on the real own-engine map with
// a generated town plan; deletion marks go to the fake monitoring server
// through a real connection, and the server's log says which record it was
// asked to mark.
#include "connection/CSConnection.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/AlarmDatabase.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "offline/TrackGridControl.h"
#include "records/CSObjectData.h"
#include "tests/offline/HistoryFixture.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/FakeServer.h"
#include "tests/support/MenuItems.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using RecordBlock::Rec;
using RecordBlock::kHour;
using RecordBlock::kMinute;
using RecordBlock::kMonday;
using RecordBlock::kSecond;

// 6 July 2009 (kMonday) and the days after it.
constexpr double kJul6 = kMonday;
constexpr double kJul7 = kMonday + 1;
constexpr double kJul8 = kMonday + 2;
constexpr double kJul9 = kMonday + 3;
constexpr double kJul5 = kMonday - 1;

// What the user chose, and how the view moved before the item was clicked.
enum class Move { AtOnce, Replay, ReplayAutoScale, Filter, Reload };

const char *moveName(Move m)
{
    switch (m) {
    case Move::AtOnce: return "at once";
    case Move::Replay: return "after the replay moved on";
    case Move::ReplayAutoScale: return "after the replay moved on with automatic scale";
    case Move::Filter: return "after a filter";
    case Move::Reload: return "after the history was loaded anew from an earlier start";
    }
    return "";
}

struct ChosenRows : HistoryWindowOnMap
{
    FakeServer server;
    std::unique_ptr<CSConnection> conn;
    TestEnv::KeptValue<HistorySettings> keptSettings{HistorySettings::Get()};
    TestEnv::KeptValue<TTraceOptionsForm *> keptTraceOptions{TraceOptionsForm};
    std::unique_ptr<TTraceOptionsForm> traceOptions;

    // The records of the history as loaded; those of the earlier start.
    std::vector<Rec> history;
    std::vector<Rec> earlier;
    std::vector<HistoryFixture::Seg> trips;
    std::vector<HistoryFixture::Seg> earlierTrips;

    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
        conn = std::make_unique<CSConnection>(QStringLiteral("test"), QStringLiteral("127.0.0.1"), server.port(),
                                              QStringLiteral("demo"), QStringLiteral("dispatcher"),
                                              QStringLiteral("demo"), QStringLiteral("pl"));
        ClientDataConnection::Timing timing;
        timing.tickMs = 10;
        timing.secondMs = 20;
        conn->SetTiming(timing);
        conn->SetBeepHook([](int, int) {});
        conn->Start();
        ASSERT_TRUE(TestEnv::waitFor([&] { return conn->IsSignedIn(); }));
        // The main window's part: the mark goes to the server, which takes it.
        AlarmDatabaseSettings settings;
        settings.setRecordDelStatus = [this](int64_t id, int status) {
            QByteArray answer;
            return conn->Request([&] { return conn->SetDelStatus(id, status); }, answer)
                   == CSConnection::RequestResult::Answered;
        };
        AlarmDatabase::SetSettings(settings);
        HistorySettings::Get().animationDelay = 5;
        traceOptions = std::make_unique<TTraceOptionsForm>(nullptr);
        traceOptions->AutoScale->setChecked(false);
        TraceOptionsForm = traceOptions.get();

        // Three days with records, 6, 7 and 9 July, and 8 July without:
        //   6 July 06:00-06:10 101-106, silence, 06:30-06:40 107-112
        //   7 July 08:00-08:10 201-206;  9 July 09:00-09:10 301-306
        // A break record stands before 107, 201 and 301. Records are about
        // 90 m apart on a diagonal through the town.
        const MapGen::SceneOptions &town = place.town;
        int p = 0;
        const auto add = [&](qint64 id, double local) {
            history.push_back({.id = id, .local = local, .speed = 30, .inputs = 0x60,
                               .lon = town.lonCentre - 11500 + p * 1000, .lat = town.latCentre - 5750 + p * 500});
            ++p;
        };
        for (int k = 0; k < 6; ++k)
            add(101 + k, kJul6 + 6 * kHour + 2 * k * kMinute);
        for (int k = 0; k < 6; ++k)
            add(107 + k, kJul6 + 6.5 * kHour + 2 * k * kMinute);
        for (int k = 0; k < 6; ++k)
            add(201 + k, kJul7 + 8 * kHour + 2 * k * kMinute);
        for (int k = 0; k < 6; ++k)
            add(301 + k, kJul9 + 9 * kHour + 2 * k * kMinute);
        // The same history from 5 July: two records far off in the town's
        // corner, and a trip between them.
        earlier = {{.id = 51, .local = kJul5 + 10 * kHour, .speed = 30, .inputs = 0x60, .lon = town.lonCentre + 13000,
                    .lat = town.latCentre + 8000},
                   {.id = 52, .local = kJul5 + 10 * kHour + 2 * kMinute, .speed = 30, .inputs = 0x60,
                    .lon = town.lonCentre + 13500, .lat = town.latCentre + 8200}};
        earlier.insert(earlier.end(), history.begin(), history.end());

        const auto trip = [](double from, double to, const char *a, const char *b) {
            return HistoryFixture::Seg{.start = from, .end = to, .dist = 2, .from = QString::fromLatin1(a),
                                       .to = QString::fromLatin1(b)};
        };
        trips = {trip(kJul6 + 6 * kHour + 2 * kMinute, kJul6 + 6 * kHour + 10 * kMinute, "A", "B"),
                 trip(kJul6 + 6.5 * kHour, kJul6 + 6.5 * kHour + 10 * kMinute, "B", "C"),
                 trip(kJul7 + 8 * kHour, kJul7 + 8 * kHour + 8 * kMinute, "C", "D"),
                 trip(kJul9 + 9 * kHour, kJul9 + 9 * kHour + 10 * kMinute, "D", "E")};
        earlierTrips = trips;
        earlierTrips.insert(earlierTrips.begin(), trip(kJul5 + 10 * kHour, kJul5 + 10 * kHour + 2 * kMinute, "Y", "Z"));

        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        module->Variant = HistoryFixture::variantWhere([](const DeviceVariant &v) {
            return PrvOrvelProperties::HasRecorder(v);
        });
        load(history, trips, {});
        ShowAllPanels();
    }

    void TearDown() override
    {
        if (window)
            window->PauseButtonClick();
        window.reset();
        if (conn)
            conn->Stop();
        conn.reset();
        AlarmDatabase::SetSettings({});
    }

    // The history loaded into the window as the main window loads it, the
    // records of `deleted` marked deleted by the server.
    void load(const std::vector<Rec> &records, const std::vector<HistoryFixture::Seg> &segments,
              const std::vector<qint64> &deleted)
    {
        std::vector<Rec> marked = records;
        for (Rec &r : marked)
            r.deleted = std::count(deleted.begin(), deleted.end(), r.id) ? 1 : 2;
        module->AlarmDb.SetTankSize(100);
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(marked));
        module->Tracks.LoadBinary(HistoryFixture::tripBlock(segments));
        module->PeriodFrom = records.front().local;
        module->PeriodTo = records.back().local;
        module->LoadData(QStringLiteral("Bus"));
    }

    RecordGridControl &grid() { return *window->RecordGridCtl(); }
    TFilterForm &filter() { return *module->FilterDialog; }

    // The database index of a record: its own row, or (isBreak) the break
    // record before it; -1 when not loaded.
    int indexOf(qint64 id, bool isBreak = false)
    {
        AlarmInterbaseDatabase &db = module->AlarmDb;
        for (int i = 0; i < db.GetMaxId(); ++i)
            if (db.GetRecord(i).RECID == id && (db.GetRecordType(i) == 27) == isBreak)
                return i;
        return -1;
    }
    double timeOf(qint64 id)
    {
        for (const Rec &r : history)
            if (r.id == id)
                return r.local;
        return 0;
    }
    // Where a record is drawn on the map surface now.
    QPoint onSurface(qint64 id)
    {
        for (const Rec &r : earlier)
            if (r.id == id) {
                MapManager *m = window->MapPanel->GetMapManager();
                const MapPoint s =
                    m->GetMapInterface()->screen_info.MapToScreen(m->GpsToMap(MapPoint(r.lon, r.lat)));
                return QPoint(s.x, s.y);
            }
        return QPoint();
    }

    // The first record grid row after the current one whose record lies
    // outside the map's view as it is now: following it scrolls the map.
    int rowLeavingTheView()
    {
        MapManager *m = window->MapPanel->GetMapManager();
        const QRect view = window->MapPanel->GetMapPanel()->MapBitmap()->rect();
        for (int row = grid().CurrentRow() + 1; row < grid().RowCount(); ++row) {
            const MapPoint s = m->GetMapInterface()->screen_info.MapToScreen(
                m->GpsToMap(module->AlarmDb.GetPosition(grid().Model()->RecordIndexOfRow(row))));
            if (!view.contains(QPoint(s.x, s.y)))
                return row;
        }
        return -1;
    }

    // The deletion status of every row of the database, by its label (the
    // record id, negated for a break record).
    std::map<qint64, int> statuses()
    {
        std::map<qint64, int> out;
        AlarmInterbaseDatabase &db = module->AlarmDb;
        for (int i = 0; i < db.GetMaxId(); ++i)
            out[db.GetRecordType(i) == 27 ? -db.GetRecord(i).RECID : db.GetRecord(i).RECID] =
                db.GetRecord(i).CALCDELETED;
        return out;
    }

    static QAction *itemNamed(QMenu *menu, const char *name)
    {
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }

    // Moves the view after the choice; `moved` says when the replay has
    // gone far enough to have left what was chosen. Filter and reload each
    // move the rows (the first records filtered out; two records, a break
    // record and a trip of an earlier day loaded in front).
    void move(Move m, const std::function<bool()> &moved, const std::vector<qint64> &deleted = {})
    {
        switch (m) {
        case Move::AtOnce:
            return;
        case Move::Replay:
        case Move::ReplayAutoScale:
            traceOptions->AutoScale->setChecked(m == Move::ReplayAutoScale);
            window->RunButtonClick();
            ASSERT_TRUE(QTest::qWaitFor(moved, 8000)) << "the replay did not move the view";
            return;
        case Move::Filter:
            filterDates(kJul6 + 6 * kHour + 5 * kMinute, kJul9 + kHour * 23);
            return;
        case Move::Reload:
            load(earlier, earlierTrips, deleted);
            return;
        }
    }

    // The date filter set to these limits and the list made again.
    void filterDates(double from, double to)
    {
        filter().SetFrom(from);
        filter().SetTo(to);
        filter().DateFilterFrom->setChecked(true);
        filter().DateFilterTo->setChecked(true);
        module->CreateAlarmListActionExecute(nullptr);
    }

    // Back to the history as first loaded, nothing running, some records
    // marked deleted.
    void reset(const std::vector<qint64> &deleted = {})
    {
        window->PauseButtonClick();
        traceOptions->AutoScale->setChecked(false);
        load(history, trips, deleted);
        SettleMapPanel(*window->MapPanel);
    }

    int delStatusRequests() { return int(server.requests(QStringLiteral("SET_DEL_STATUS")).size()); }
    QString lastDelStatus()
    {
        const QList<QJsonObject> r = server.requests(QStringLiteral("SET_DEL_STATUS"));
        return r.isEmpty() ? QString() : r.last().value(QStringLiteral("body")).toString();
    }
};

const std::vector<Move> kMoves = {Move::AtOnce, Move::Replay, Move::Filter, Move::Reload};

QString delStatusBody(qint64 id, int status)
{
    return QStringLiteral("<SET_DEL_STATUS><RECID>%1</RECID><STATUS>%2</STATUS></SET_DEL_STATUS>").arg(id).arg(status);
}

bool near(double a, double b)
{
    return std::fabs(a - b) < kSecond;
}

// The record grid's popup: "Usuń" and "Przywróć" mark the record chosen and
// nothing else, the server hears of that record; the date limits take its
// time. On a break row the marks are disabled (a break record is the
// client's own and carries the id of the record after it); on the
// placeholder row of an empty list every item that needs a record is.
TEST_F(ChosenRows, RecordGridItemsActOnTheRecordTheyWereOpenedOn)
{
    struct Row
    {
        const char *legend;
        qint64 id;
        bool isBreak;
    } const rows[] = {{"record 105", 105, false},
                      {"record 203", 203, false},
                      {"the break before 107", 107, true},
                      {"record 101, the first of the database", 101, false}};
    const struct Item
    {
        const char *name;
        int status; // the mark it sends, 0: a date limit
        bool from;
    } items[] = {{"PopupDelete", 1, false}, {"PopupUnDelete", 2, false}, {"PopupSetFilterFrom", 0, true},
                 {"PopupSetFilterTo", 0, false}};
    int cases = 0;
    int wrong = 0;
    for (const Row &row : rows) {
        for (const Item &item : items) {
            for (Move m : kMoves) {
                // The filter takes record 101 out of the list (an item on a
                // record no longer listed: ItemsOnARecordNoLongerListedSaySo).
                if (row.id == 101 && m == Move::Filter)
                    continue;
                SCOPED_TRACE(std::string(row.legend) + ", " + item.name + ", " + moveName(m));
                // "Przywróć" is for a deleted record.
                const std::vector<qint64> deleted =
                    item.status == 2 ? std::vector<qint64>{row.id} : std::vector<qint64>{};
                reset(deleted);
                const int gridRow = grid().Model()->RowOfRecordIndex(indexOf(row.id, row.isBreak));
                ASSERT_GT(gridRow, 0);
                MenuItems::RightClickRow(window->RecordGrid, gridRow - 1);
                QMenu *menu = window->GridRecordPopupMenu;
                QAction *action = itemNamed(menu, item.name);
                ASSERT_NE(action, nullptr);
                const bool marks = item.status != 0;
                EXPECT_EQ(action->isEnabled(), !(marks && row.isBreak));
                ASSERT_NO_FATAL_FAILURE(move(m, [&] { return grid().CurrentRow() >= gridRow + 3; }, deleted));

                const int asked = delStatusRequests();
                std::map<qint64, int> expected = statuses();
                filter().DateFilterFrom->setChecked(false);
                filter().DateFilterTo->setChecked(false);
                ASSERT_TRUE(MenuItems::ClickItem(menu, action));
                ++cases;
                bool right = true;
                if (marks && !row.isBreak) {
                    // The record and the break record before it carry the mark.
                    expected[row.id] = item.status;
                    if (expected.count(-row.id))
                        expected[-row.id] = item.status;
                    right = delStatusRequests() == asked + 1 && lastDelStatus() == delStatusBody(row.id, item.status);
                    EXPECT_EQ(delStatusRequests(), asked + 1);
                    EXPECT_EQ(lastDelStatus(), delStatusBody(row.id, item.status));
                } else if (marks) {
                    right = delStatusRequests() == asked;
                    EXPECT_EQ(delStatusRequests(), asked) << "a break row's mark went to the server: "
                                                          << lastDelStatus().toStdString();
                } else {
                    const double limit = item.from ? filter().GetFrom() : filter().GetTo();
                    QCheckBox *box = item.from ? filter().DateFilterFrom : filter().DateFilterTo;
                    right = box->isChecked() && near(limit, timeOf(row.id)) && delStatusRequests() == asked;
                    EXPECT_TRUE(box->isChecked());
                    EXPECT_TRUE(near(limit, timeOf(row.id)))
                        << "limit " << (limit - timeOf(row.id)) * 1440 << " minutes from the record's time";
                }
                if (statuses() != expected)
                    right = false;
                EXPECT_EQ(statuses(), expected);
                wrong += !right;
            }
        }
    }
    std::printf("record grid popup: %d of %d actions missed the chosen row\n", wrong, cases);

    // The placeholder row of a filter that lets nothing through.
    reset();
    filterDates(kJul9 + 1, kJul9 + 2);
    ASSERT_EQ(grid().Model()->ListedCount(), 0);
    MenuItems::RightClickRow(window->RecordGrid, 0);
    const int asked = delStatusRequests();
    for (const Item &item : items) {
        SCOPED_TRACE(item.name);
        QAction *action = itemNamed(window->GridRecordPopupMenu, item.name);
        EXPECT_FALSE(action->isEnabled());
        action->trigger();
    }
    EXPECT_EQ(delStatusRequests(), asked);
    EXPECT_NEAR(filter().GetFrom(), kJul9 + 1, kSecond);
    for (const char *name : {"ClearFilterMenu", "ClearFromFilterMenu", "ClearToFilterMenu"})
        EXPECT_TRUE(itemNamed(window->GridRecordPopupMenu, name)->isEnabled()) << name;
    window->GridRecordPopupMenu->close();
}


// A record chosen in a popup (a row of the record grid, a trace point of the
// map) that a filter or a new load from a later start took out of the list
// before its item was clicked: the item tells the user that the record is
// no longer in the list, and changes nothing: no mark goes to the server,
// the date limits and the current row stay as they were.
TEST_F(ChosenRows, ItemsOnARecordNoLongerListedSaySo)
{
    const QString gone = QStringLiteral("Rekordu nie ma już na liście.");
    // The history from 7 July: record 103 and the trips of 6 July are not
    // in it.
    std::vector<Rec> later;
    for (const Rec &r : history)
        if (r.id >= 201)
            later.push_back(r);
    const std::vector<HistoryFixture::Seg> laterTrips(trips.begin() + 2, trips.end());
    enum class Gone { Filter, LaterLoad };
    const struct Item
    {
        const char *caption;
        bool onMap;
    } items[] = {{"Usuń", false},           {"Przywróć", false},
                 {"Ustaw filtr daty od", false}, {"Ustaw filtr daty do", false},
                 {"Przejdź do punktu śladu", true}, {"Ustaw filtr - OD", true},
                 {"Ustaw filtr - DO", true}};
    QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
    int cases = 0;
    int silent = 0;
    for (const Item &item : items) {
        for (Gone g : {Gone::Filter, Gone::LaterLoad}) {
            SCOPED_TRACE(std::string(item.caption) + (g == Gone::Filter ? ", after a filter" : ", after a later load"));
            // "Przywróć" is for a deleted record.
            const bool restore = QString::fromUtf8(item.caption) == QStringLiteral("Przywróć");
            reset(restore ? std::vector<qint64>{103} : std::vector<qint64>{});
            filter().DateFilterFrom->setChecked(false);
            filter().DateFilterTo->setChecked(false);
            QMenu *menu = nullptr;
            if (item.onMap) {
                ASSERT_TRUE(module->SelectRecord(indexOf(103)));
                SettleMapPanel(*window->MapPanel);
                ASSERT_TRUE(surface->rect().contains(onSurface(103)));
                QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, onSurface(103));
                menu = window->MapPanel->PopupMenu();
            } else {
                const int gridRow = grid().Model()->RowOfRecordIndex(indexOf(103));
                ASSERT_GT(gridRow, 0);
                MenuItems::RightClickRow(window->RecordGrid, gridRow - 1);
                menu = window->GridRecordPopupMenu;
            }
            QAction *action = MenuItems::Captioned(menu, QString::fromUtf8(item.caption));
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled());
            if (g == Gone::Filter)
                filterDates(kJul6 + 6 * kHour + 5 * kMinute, kJul9 + kHour * 23);
            else
                load(later, laterTrips, {});
            ASSERT_EQ(grid().Model()->RowOfRecordIndex(indexOf(103)), 0) << "the record is still listed";
            const int asked = delStatusRequests();
            const std::map<qint64, int> marks = statuses();
            const bool fromOn = filter().DateFilterFrom->isChecked(), toOn = filter().DateFilterTo->isChecked();
            const double from = filter().GetFrom(), to = filter().GetTo();
            const int row = grid().CurrentRow();
            const int told = place.prompts.count();
            ASSERT_TRUE(MenuItems::ClickItem(menu, action));
            ++cases;
            const bool said = place.prompts.count() == told + 1 && place.prompts.last().text == gone;
            EXPECT_TRUE(said) << "the item said nothing";
            silent += !said;
            EXPECT_EQ(delStatusRequests(), asked);
            EXPECT_EQ(statuses(), marks);
            EXPECT_EQ(filter().DateFilterFrom->isChecked(), fromOn);
            EXPECT_EQ(filter().DateFilterTo->isChecked(), toOn);
            EXPECT_EQ(filter().GetFrom(), from);
            EXPECT_EQ(filter().GetTo(), to);
            EXPECT_EQ(grid().CurrentRow(), row);
        }
    }
    std::printf("items on a record no longer listed: %d of %d said nothing\n", silent, cases);
}
// The day list's "Ustaw filtr na ten dzień" sets the date filter to the day
// it was opened on, a day without records included; with no day listed it
// is disabled.
TEST_F(ChosenRows, DayListItemActsOnTheDayItWasOpenedOn)
{
    const struct Day
    {
        const char *legend;
        int row;
        double day;
        qint64 on; // the record the record grid is on before
    } days[] = {{"6 July", 0, kJul6, 112}, {"7 July", 1, kJul7, 206}, {"8 July, no records", 2, kJul8, 206},
                {"9 July", 3, kJul9, 206}};
    int cases = 0;
    int wrong = 0;
    for (const Day &d : days) {
        for (Move m : kMoves) {
            SCOPED_TRACE(std::string(d.legend) + ", " + moveName(m));
            reset();
            window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::WorkingTimeChart));
            ASSERT_EQ(window->DayStringGrid->rowCount(), 4);
            ASSERT_TRUE(module->SelectRecord(indexOf(d.on)));
            MenuItems::RightClickRow(window->DayStringGrid, d.row);
            QAction *action = itemNamed(window->DayGridPopupmenu, "SetFilterToThisDayMenu");
            ASSERT_NE(action, nullptr);
            EXPECT_TRUE(action->isEnabled());
            ASSERT_NO_FATAL_FAILURE(move(m, [&] { return window->DayStringGrid->currentRow() != d.row; }));
            ASSERT_TRUE(MenuItems::ClickItem(window->DayGridPopupmenu, action));
            ++cases;
            const bool right = filter().DateFilterFrom->isChecked() && filter().DateFilterTo->isChecked()
                               && near(filter().GetFrom(), d.day) && near(filter().GetTo(), d.day + 0.9999999);
            EXPECT_TRUE(right) << "filter from " << filter().GetFrom() - d.day << " days after the day chosen";
            wrong += !right;
        }
    }
    std::printf("day list popup: %d of %d actions missed the chosen day\n", wrong, cases);

    // Nothing inside the date limits: the list's one row stands for no day.
    reset();
    filterDates(kJul9 + 1, kJul9 + 2);
    window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::WorkingTimeChart));
    ASSERT_EQ(window->DayStringGrid->rowCount(), 1);
    MenuItems::RightClickRow(window->DayStringGrid, 0);
    QAction *action = itemNamed(window->DayGridPopupmenu, "SetFilterToThisDayMenu");
    EXPECT_FALSE(action->isEnabled());
    action->trigger();
    EXPECT_NEAR(filter().GetFrom(), kJul9 + 1, kSecond);
    EXPECT_TRUE(itemNamed(window->DayGridPopupmenu, "ClearDayFilterMenu")->isEnabled());
    window->DayGridPopupmenu->close();
}

// The trip grid's "Ustaw filtr na trasę" sets the date filter to the trip of
// the row it was opened on (a stop row: the trip that ended there); on the
// first stop row, the two totals rows and the one row of an empty list it is
// disabled. A double click opens the trip view of the row double-clicked,
// and its "Ustaw filtr na trasę" takes the trip shown, whatever row the
// replay moved the grid to meanwhile.
TEST_F(ChosenRows, TripGridItemsActOnTheTripTheyWereOpenedOn)
{
    QTableWidget *tripGrid = window->TrackGrid;
    ASSERT_EQ(tripGrid->rowCount(), 12);
    const auto tripOf = [&](int row) { return TrackGridControl::TripOfRow(row, tripGrid->rowCount()); };
    const struct Row
    {
        const char *legend;
        int row;
        int trip; // -1: the item does not apply
    } rows[] = {{"trip 0", 2, 0},       {"the stop after trip 1", 5, 1}, {"trip 2", 6, 2},
                {"the first stop", 1, -1}, {"the totals", 10, -1},        {"the stop totals", 11, -1}};
    const auto tripFrom = [&](int trip) { return trips[size_t(trip)].start; };
    const auto tripTo = [&](int trip) { return trips[size_t(trip)].end; };
    int cases = 0;
    int wrong = 0;
    for (const Row &r : rows) {
        for (Move m : kMoves) {
            if (r.trip < 0 && m != Move::AtOnce)
                continue;
            SCOPED_TRACE(std::string(r.legend) + ", " + moveName(m));
            reset();
            MenuItems::RightClickRow(tripGrid, r.row);
            QAction *action = itemNamed(window->TrackGridPopupMenu, "SetTripFilterMenu");
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), r.trip >= 0);
            ASSERT_NO_FATAL_FAILURE(move(m, [&] { return tripOf(tripGrid->currentRow()) != r.trip; }));
            filter().DateFilterFrom->setChecked(false);
            filter().DateFilterTo->setChecked(false);
            ASSERT_TRUE(MenuItems::ClickItem(window->TrackGridPopupMenu, action));
            ++cases;
            bool right;
            if (r.trip >= 0) {
                right = filter().DateFilterFrom->isChecked() && near(filter().GetFrom(), tripFrom(r.trip))
                        && near(filter().GetTo(), tripTo(r.trip));
                EXPECT_TRUE(right) << "filter from " << (filter().GetFrom() - tripFrom(r.trip)) * 1440
                                   << " minutes after the trip's start";
            } else {
                right = !filter().DateFilterFrom->isChecked();
                EXPECT_FALSE(filter().DateFilterFrom->isChecked());
            }
            wrong += !right;
        }
    }
    std::printf("trip grid popup: %d of %d actions missed the chosen trip\n", wrong, cases);

    // The double click on a trip row: the view shows that trip, and while it
    // is open the replay moves the grid on.
    int views = 0;
    int viewsWrong = 0;
    for (const Row &r : rows) {
        if (r.trip < 0)
            continue;
        SCOPED_TRACE(std::string("double click, ") + r.legend);
        reset();
        filter().DateFilterFrom->setChecked(false);
        window->RunButtonClick();
        const QRect cell = tripGrid->visualRect(tripGrid->model()->index(r.row, 4));
        QString shownFrom;
        QTimer::singleShot(0, qApp, [&] {
            auto *view = qobject_cast<TTraceViewForm *>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            shownFrom = view->EFromTime->text();
            EXPECT_TRUE(QTest::qWaitFor([&] { return tripOf(tripGrid->currentRow()) != r.trip; }, 8000));
            view->SetFilterButton->click();
        });
        // A widget double click arrives as press, release, double click.
        QTest::mouseClick(tripGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(tripGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ++views;
        const bool right = near(filter().GetFrom(), tripFrom(r.trip)) && near(filter().GetTo(), tripTo(r.trip));
        EXPECT_TRUE(right) << "the view showed " << shownFrom.toStdString() << "; filter from "
                           << (filter().GetFrom() - tripFrom(r.trip)) * 1440 << " minutes after the trip's start";
        viewsWrong += !right;
    }
    std::printf("trip view: %d of %d filters missed the trip double-clicked\n", viewsWrong, views);

    // No trips: the one row stands for none.
    reset();
    module->Tracks.LoadBinary(QByteArray());
    window->GetTrackGridControl()->Refresh();
    ASSERT_EQ(tripGrid->rowCount(), 2);
    MenuItems::RightClickRow(tripGrid, 1);
    EXPECT_FALSE(itemNamed(window->TrackGridPopupMenu, "SetTripFilterMenu")->isEnabled());
    EXPECT_TRUE(itemNamed(window->TrackGridPopupMenu, "ClearTripFilterMenu")->isEnabled());
    window->TrackGridPopupMenu->close();
}

// The map's history items act on the trace point nearest to where the popup
// was opened, also once the replay went on (following the vehicle, or
// choosing the best scale at every step), or a filter or a new load moved
// the map under that place; where no trace point is near, they are
// disabled.
TEST_F(ChosenRows, MapItemsActOnTheTracePointTheyWereOpenedOn)
{
    const struct Item
    {
        const char *caption;
        int tag;
    } items[] = {{"Przejdź do punktu śladu", 1}, {"Ustaw filtr - OD", 2}, {"Ustaw filtr - DO", 3}};
    const std::vector<Move> moves = {Move::AtOnce, Move::Replay, Move::ReplayAutoScale, Move::Filter, Move::Reload};
    QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
    int cases = 0;
    int wrong = 0;
    for (qint64 id : {105, 203}) {
        for (const Item &item : items) {
            for (Move m : moves) {
                SCOPED_TRACE(std::to_string(id) + ", " + item.caption + ", " + moveName(m));
                reset();
                filter().DateFilterFrom->setChecked(false);
                filter().DateFilterTo->setChecked(false);
                ASSERT_TRUE(module->SelectRecord(indexOf(id)));
                if (m == Move::Replay) {
                    // Close enough that the followed vehicle leaves the view.
                    window->MapPanel->SetCenterGps(module->AlarmDb.GetPosition(indexOf(id)), true);
                    window->MapPanel->SetScale(window->MapPanel->GetScale() + 3);
                }
                SettleMapPanel(*window->MapPanel);
                const QPoint at = onSurface(id);
                ASSERT_TRUE(surface->rect().contains(at));
                QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, at);
                QMenu *menu = window->MapPanel->PopupMenu();
                QAction *action = MenuItems::Captioned(menu, QString::fromUtf8(item.caption));
                ASSERT_NE(action, nullptr);
                EXPECT_TRUE(action->isEnabled());
                // The replay goes on past a record outside the view, which
                // would scroll the map (it holds still meanwhile, see below),
                // or with the best scale chosen at every step; a filter and
                // a new load fit the map to the trace afresh.
                const int leaving = m == Move::ReplayAutoScale ? grid().CurrentRow() + 2
                                    : m == Move::Replay        ? rowLeavingTheView()
                                                               : 0;
                ASSERT_GE(leaving, 0);
                ASSERT_NO_FATAL_FAILURE(move(m, [&] { return grid().CurrentRow() > leaving; }));
                SettleMapPanel(*window->MapPanel);
                if (m != Move::AtOnce && m != Move::Replay && m != Move::ReplayAutoScale) {
                    ASSERT_GT((onSurface(id) - at).manhattanLength(), 6) << "the map did not move";
                }
                ASSERT_TRUE(MenuItems::ClickItem(menu, action));
                ++cases;
                bool right = true;
                if (item.tag == 1) {
                    right = grid().CurrentRecordIndex() == indexOf(id);
                    EXPECT_EQ(grid().CurrentRecordIndex(), indexOf(id));
                } else {
                    const double limit = item.tag == 2 ? filter().GetFrom() : filter().GetTo();
                    right = near(limit, timeOf(id)) && filter().DateFilterFrom->isChecked();
                    EXPECT_TRUE(right) << "limit " << (limit - timeOf(id)) * 1440 << " minutes from the record's time";
                }
                wrong += !right;
            }
        }
    }
    std::printf("map popup: %d of %d actions missed the chosen trace point\n", wrong, cases);

    // A place with no trace point near.
    reset();
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    for (const Item &item : items) {
        const QAction *a = MenuItems::Captioned(window->MapPanel->PopupMenu(), QString::fromUtf8(item.caption));
        ASSERT_NE(a, nullptr) << item.caption;
        EXPECT_FALSE(a->isEnabled()) << item.caption;
    }
    window->MapPanel->PopupMenu()->close();
}

// The map's own items act on the place under the pixel the popup was opened
// at: while the popup is open the replay moves the vehicle's marker but not
// the view (neither following it nor choosing the best scale), so "Powiększ"
// zooms in on the place clicked; once it closes the view follows again.
TEST_F(ChosenRows, MapHoldsStillWhileItsPopupIsOpen)
{
    QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
    MapManager *manager = window->MapPanel->GetMapManager();
    int wrong = 0;
    for (Move m : {Move::Replay, Move::ReplayAutoScale}) {
        SCOPED_TRACE(moveName(m));
        reset();
        const int index = indexOf(105);
        ASSERT_TRUE(module->SelectRecord(index));
        const MapPoint chosen = module->AlarmDb.GetPosition(index);
        window->MapPanel->SetCenterGps(chosen, true);
        window->MapPanel->SetScale(window->MapPanel->GetScale() + 3);
        SettleMapPanel(*window->MapPanel);
        const QPoint at = onSurface(105);
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, at);
        QMenu *menu = window->MapPanel->PopupMenu();
        QAction *zoomIn = MenuItems::Captioned(menu, QStringLiteral("Powiększ"));
        ASSERT_NE(zoomIn, nullptr);
        const int leaving = m == Move::ReplayAutoScale ? grid().CurrentRow() + 2 : rowLeavingTheView();
        ASSERT_GT(leaving, 0);
        ASSERT_NO_FATAL_FAILURE(move(m, [&] { return grid().CurrentRow() > leaving; }));
        // The marker follows the replay.
        EXPECT_EQ(manager->GetVisiblePoint().x, module->AlarmDb.GetPosition(grid().CurrentRecordIndex()).x);
        ASSERT_TRUE(MenuItems::ClickItem(menu, zoomIn));
        window->PauseButtonClick();
        const MapPoint centre = manager->GetCenterGps();
        const bool right = std::abs(centre.x - chosen.x) < 100 && std::abs(centre.y - chosen.y) < 100;
        EXPECT_TRUE(right) << "zoomed in " << centre.x - chosen.x << ", " << centre.y - chosen.y
                           << " micro-degrees off the place clicked";
        wrong += !right;
        // The popup closed, the next step is followed again.
        const MapPoint before = manager->GetCenterGps();
        window->RunButtonClick();
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager->GetCenterGps() != before; }, 8000));
        window->PauseButtonClick();
    }
    std::printf("map's own zoom: %d of 2 missed the place clicked\n", wrong);
}

// The driver trip window: a double click on any row opens the history of
// that row's vehicle for the window's period; the one row of an empty table
// opens nothing.
TEST(ChosenDriverRows, DoubleClickOpensTheHistoryOfTheRowsVehicle)
{
    TestEnv::RegistrySandbox registry;
    for (int id : {77, 78}) {
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(id);
        o.Id = id;
        o.Name = QStringLiteral("Pojazd %1").arg(id);
    }
    const double t = kJul6 + 8 * kHour;
    const auto seg = [](int object, double from, double to) {
        return HistoryFixture::Seg{.start = from, .end = to, .dist = 1, .startLon = 21000000, .startLat = 52000000,
                                   .endLon = 21010000, .endLat = 52010000, .from = QStringLiteral("A"),
                                   .to = QStringLiteral("B"), .objectId = object};
    };
    TDriverTrackForm w;
    w.Tracks.LoadBinary(HistoryFixture::tripBlock({seg(77, t, t + kHour), seg(77, t + 2 * kHour, t + 3 * kHour),
                                                   seg(78, t + 4 * kHour, t + 5 * kHour)}));
    w.FillTrackGrid();
    w.From = kJul6;
    w.To = kJul7;
    w.show();
    std::vector<int> opened;
    w.OnShowHistory = [&](int object, double from, double to) {
        EXPECT_EQ(from, kJul6);
        EXPECT_EQ(to, kJul7);
        opened.push_back(object);
    };
    // Vehicle 77, stop, drive, stop, drive, closing stop of 77; vehicle 78,
    // stop, drive, final stop.
    ASSERT_EQ(w.RowCount(), 11);
    std::vector<int> expected;
    for (int row = 1; row < w.RowCount(); ++row) {
        const QModelIndex index = w.TrackGrid->model()->index(row - 1, 2);
        w.TrackGrid->scrollTo(index);
        const QPoint at = w.TrackGrid->visualRect(index).center();
        QTest::mouseClick(w.TrackGrid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(w.TrackGrid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        expected.push_back(w.RowObjects[size_t(row)]);
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 78), 4);

    TDriverTrackForm empty;
    empty.Tracks.LoadBinary(QByteArray());
    empty.FillTrackGrid();
    empty.show();
    empty.OnShowHistory = [&](int, double, double) { ADD_FAILURE() << "the empty row opened a history"; };
    const QPoint emptyRow = empty.TrackGrid->visualRect(empty.TrackGrid->model()->index(0, 2)).center();
    QTest::mouseClick(empty.TrackGrid->viewport(), Qt::LeftButton, Qt::NoModifier, emptyRow);
    QTest::mouseDClick(empty.TrackGrid->viewport(), Qt::LeftButton, Qt::NoModifier, emptyRow);
}

} // namespace
