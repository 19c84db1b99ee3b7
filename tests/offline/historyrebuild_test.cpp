// Every command that rebuilds a history window keeps the record the user was
// on (or, when the new filter drops it, the nearest one it keeps): the record
// grid's current row, the map's followed-record marker and the trip grid all
// end on it. The window runs offscreen on the real own-engine map with a
// generated town plan, with the real chart pages and trip grid.
#include "libwin/MapManager.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceViewDlg.h"
#include "offline/TrackGridControl.h"
#include "tests/offline/HistoryFixture.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/MenuItems.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using RecordBlock::Rec;

using RecordBlock::kStart;
using RecordBlock::kStep;
constexpr int kRecords = 16;
// The record the user is on when a command runs: inside the second trip.
constexpr int kOn = 9;

struct HistoryRebuild : HistoryWindowOnMap
{
    std::vector<Rec> records;

    void SetUp() override
    {
        // Sixteen records on a diagonal across the centre, 150 m apart;
        // two trips: 06:02-06:10 and 06:16-06:30.
        const MapGen::SceneOptions &town = place.town;
        for (int i = 0; i < kRecords; ++i)
            records.push_back({.id = 100 + i, .local = kStart + i * kStep, .speed = 30, .inputs = 0x60,
                               .lon = town.lonCentre - 1500 + i * 200, .lat = town.latCentre - 750 + i * 100});
        HistoryFixture::Seg trip0{.start = kStart + kStep, .end = kStart + 5 * kStep, .dist = 2, .from = QStringLiteral("A"), .to = QStringLiteral("B")};
        HistoryFixture::Seg trip1{.start = kStart + 8 * kStep, .end = kStart + 15 * kStep, .dist = 3, .from = QStringLiteral("B"), .to = QStringLiteral("C")};

        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        module->Variant = HistoryFixture::variantWhere([](const DeviceVariant &v) {
            return PrvOrvelProperties::HasRecorder(v);
        });
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->Tracks.LoadBinary(HistoryFixture::tripBlock({trip0, trip1}));
        module->PeriodFrom = kStart;
        module->PeriodTo = kStart + kRecords * kStep;
        module->LoadData(QStringLiteral("Bus"));
        ShowAllPanels();
    }

    RecordGridControl &grid() { return *window->RecordGridCtl(); }
    TrackGridControl &trips() { return *dynamic_cast<TrackGridControl *>(window->GetTrackGridControl()); }
    TFilterForm &filter() { return *module->FilterDialog; }

    // The date filter from record `from` to record `to`, and a build.
    void dateFilter(int from, int to)
    {
        filter().SetFrom(records[size_t(from)].local);
        filter().SetTo(records[size_t(to)].local);
        filter().DateFilterFrom->setChecked(true);
        filter().DateFilterTo->setChecked(true);
        module->CreateAlarmListActionExecute(nullptr);
    }

    // Where record i is drawn on the map surface.
    QPoint onSurface(int i)
    {
        MapManager *m = window->MapPanel->GetMapManager();
        const MapPoint s = m->GetMapInterface()->screen_info.MapToScreen(
            m->GpsToMap(MapPoint(records[size_t(i)].lon, records[size_t(i)].lat)));
        return QPoint(s.x, s.y);
    }

    // The map popup opened on record i's trace point, and its item clicked.
    void mapPopupItem(int i, const QString &caption)
    {
        QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, onSurface(i));
        QMenu *menu = window->MapPanel->PopupMenu();
        QAction *item = MenuItems::Captioned(menu, caption);
        ASSERT_NE(item, nullptr) << "no item " << caption.toStdString();
        item->trigger();
        menu->close();
    }

    // The record grid's popup opened on the current row and its item chosen,
    // as the user does it.
    void recordPopupItem(const QString &caption)
    {
        MenuItems::RightClickRow(window->RecordGrid, grid().CurrentRow() - 1);
        ASSERT_TRUE(MenuItems::Choose(window->GridRecordPopupMenu, caption)) << "no item " << caption.toStdString();
    }

    // The trip grid's row that holds record i's time (its selection rule).
    int tripRowOf(int i)
    {
        const std::vector<double> &times = trips().RowTimes();
        for (size_t r = 1; r < times.size(); ++r)
            if (records[size_t(i)].local <= times[r])
                return int(r);
        return -1;
    }
};

// Runs action on the modal dialog the next exec opens.
void onNextDialog(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

TEST_F(HistoryRebuild, EveryRebuildKeepsTheRecordTheUserWasOn)
{
    using Step = std::function<void(HistoryRebuild &)>;
    const Step nothing = [](HistoryRebuild &) {};
    const struct Case
    {
        const char *name;
        Step before;   // state the command needs (may rebuild itself)
        Step command;
        int record;    // the record current afterwards
    } cases[] = {
        {"Usuń", nothing, [](HistoryRebuild &t) { t.recordPopupItem(QStringLiteral("Usuń")); }, kOn},
        // With deleted records filtered out the next record takes its place,
        // and a second "Usuń" deletes that one.
        {"Usuń (tylko nieusunięte)",
         [](HistoryRebuild &t) { t.filter().OnlyNotDeletedCheckBox->setChecked(true); },
         [](HistoryRebuild &t) { t.recordPopupItem(QStringLiteral("Usuń")); }, kOn + 1},
        {"Usuń, Usuń (tylko nieusunięte)",
         [](HistoryRebuild &t) { t.filter().OnlyNotDeletedCheckBox->setChecked(true); },
         [](HistoryRebuild &t) {
             t.recordPopupItem(QStringLiteral("Usuń"));
             t.recordPopupItem(QStringLiteral("Usuń"));
         },
         kOn + 2},
        {"Przywróć", [](HistoryRebuild &t) { t.module->DeleteRecord(kOn); },
         [](HistoryRebuild &t) { t.recordPopupItem(QStringLiteral("Przywróć")); }, kOn},
        {"Wyłącz filtr czasu", [](HistoryRebuild &t) { t.dateFilter(4, 12); },
         [](HistoryRebuild &t) { t.window->ClearFilterMenuClick(); }, kOn},
        {"Wyłącz filtr od", [](HistoryRebuild &t) { t.dateFilter(4, 12); },
         [](HistoryRebuild &t) { t.window->ClearFromFilterMenuClick(); }, kOn},
        {"Wyłącz filtr do", [](HistoryRebuild &t) { t.dateFilter(4, 12); },
         [](HistoryRebuild &t) { t.window->ClearToFilterMenuClick(); }, kOn},
        {"Ustaw filtr na ten dzień", nothing,
         [](HistoryRebuild &t) {
             MenuItems::RightClickRow(t.window->DayStringGrid, 0, 0);
             ASSERT_TRUE(MenuItems::Choose(t.window->DayGridPopupmenu, QStringLiteral("Ustaw filtr na ten dzień")));
         },
         kOn},
        {"Czas/próbki", nothing, [](HistoryRebuild &t) { t.window->TimeSamplesButton->click(); }, kOn},
        {"Ustaw filtr - DO", nothing,
         [](HistoryRebuild &t) { t.mapPopupItem(11, QStringLiteral("Ustaw filtr - DO")); }, 11},
        {"Kasuj filtr daty", [](HistoryRebuild &t) { t.dateFilter(4, 12); },
         [](HistoryRebuild &t) {
             onNextDialog([](QWidget *dialog) {
                 if (auto *view = qobject_cast<TTraceViewForm *>(dialog))
                     view->ClearFilterButton->click();
             });
             t.module->ShowTripView();
         },
         kOn},
        {"a map back-end starts", nothing,
         [](HistoryRebuild &t) { t.window->MapPage->OnInitializeFramePanel(t.window->MapPage, nullptr); }, kOn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the whole period, nothing deleted, on record kOn.
        filter().OnlyNotDeletedCheckBox->setChecked(false);
        filter().DateFilterFrom->setChecked(false);
        filter().DateFilterTo->setChecked(false);
        for (int i = 0; i < kRecords; ++i)
            if (module->AlarmDb.IsDeleted(i))
                module->AlarmDb.Restore(i);
        module->CreateAlarmListActionExecute(nullptr);
        c.before(*this);
        ASSERT_TRUE(module->SelectRecord(kOn));
        ASSERT_EQ(grid().CurrentRecordIndex(), kOn);

        c.command(*this);

        EXPECT_EQ(grid().CurrentRecordIndex(), c.record);
        MapManager *map = window->MapPanel->GetMapManager();
        EXPECT_TRUE(map->GetIsVisiblePoint());
        const MapPoint marker = map->GetVisiblePoint();
        EXPECT_EQ(marker.x, records[size_t(c.record)].lon);
        EXPECT_EQ(marker.y, records[size_t(c.record)].lat);
        EXPECT_EQ(trips().Grid()->currentRow(), tripRowOf(c.record));
    }
}

} // namespace
