// The history window on the real own-engine map panel with a generated town
// plan, offscreen: the trace items of the map's popup menu work on the trace
// point nearest to where the popup was opened, not on where the cursor is
// when an item is clicked; the map's info strip beside the records and under
// the charts shows its read-outs whole at the first window's size.
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryData.h"
#include "offline/HistorySettings.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/MenuItems.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using RecordBlock::Rec;

using RecordBlock::kStart;
using RecordBlock::kStep;

struct HistoryOnARealMap : HistoryWindowOnMap
{
    std::vector<Rec> records;

    void SetUp() override
    {
        // Eight records on a diagonal across the centre, about 150 m apart.
        const MapGen::SceneOptions &town = place.town;
        for (int i = 0; i < 8; ++i)
            records.push_back({.id = 100 + i, .local = kStart + i * kStep, .speed = 30,
                               .lon = town.lonCentre - 700 + i * 200, .lat = town.latCentre - 350 + i * 100});

        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->LoadData(QStringLiteral("Bus"));
        ShowAllPanels();
    }

    // More records than the trace is handed over at a time, loaded into the
    // window.
    static constexpr int kCount = 20000;
    std::vector<Rec> loadLongHistory()
    {
        const MapGen::SceneOptions &town = place.town;
        std::vector<Rec> many;
        for (int i = 0; i < kCount; ++i)
            many.push_back({.id = 1000 + i, .local = kStart + i * kStep / 4, .speed = 30,
                            .lon = town.lonCentre - 700 + i % 1400, .lat = town.latCentre - 350 + i % 700});
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(many));
        module->LoadData(QStringLiteral("Bus"));
        return many;
    }

    // Where record i is drawn on the map surface.
    QPoint onSurface(int i)
    {
        MapManager *m = window->MapPanel->GetMapManager();
        const MapPoint s = m->GetMapInterface()->screen_info.MapToScreen(m->GpsToMap(MapPoint(records[size_t(i)].lon, records[size_t(i)].lat)));
        return QPoint(s.x, s.y);
    }

    // Opens the popup with the right button at `at` on the surface and
    // clicks the item with the given caption, with the cursor elsewhere.
    void popupItem(QPoint at, const QString &caption)
    {
        QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, at);
        QMenu *menu = window->MapPanel->PopupMenu();
        QAction *item = MenuItems::Captioned(menu, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        QCursor::setPos(surface->mapToGlobal(QPoint(0, 0)));
        item->trigger();
        menu->close();
    }
};

TEST_F(HistoryOnARealMap, PopupItemsUseTheTracePointWhereThePopupOpened)
{
    const QSize size = window->MapPanel->GetMapPanel()->MapBitmap()->size();
    for (int i : {2, 6}) {
        const QPoint at = onSurface(i);
        ASSERT_TRUE(QRect(QPoint(0, 0), size).contains(at)) << i;
    }
    // Distinct points on the surface, so the nearest one is unambiguous.
    ASSERT_GT((onSurface(6) - onSurface(5)).manhattanLength(), 6);

    ASSERT_NO_FATAL_FAILURE(popupItem(onSurface(6) + QPoint(2, 1), QStringLiteral("Przejdź do punktu śladu")));
    EXPECT_EQ(window->RecordGridCtl()->CurrentRecordIndex(), 6);

    ASSERT_NO_FATAL_FAILURE(popupItem(onSurface(2), QStringLiteral("Ustaw filtr - OD")));
    EXPECT_TRUE(module->FilterDialog->DateFilterFrom->isChecked());
    EXPECT_NEAR(module->FilterDialog->GetFrom(), kStart + 2 * kStep, 1.0 / 86400);
}

// "Przejdź do punktu śladu" on the trace point of every record, the first of
// the database (record index 0) and the last included, makes that record's
// row current, from a row elsewhere.
TEST_F(HistoryOnARealMap, GoToTracePointReachesEveryRecord)
{
    RecordGridControl &grid = *window->RecordGridCtl();
    QWidget *surface = window->MapPanel->GetMapPanel()->MapBitmap();
    const int n = int(records.size());
    int missed = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(module->SelectRecord(i == 3 ? 4 : 3));
        SettleMapPanel(*window->MapPanel);
        ASSERT_TRUE(surface->rect().contains(onSurface(i)));
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, onSurface(i));
        ASSERT_TRUE(MenuItems::Choose(window->MapPanel->PopupMenu(), QStringLiteral("Przejdź do punktu śladu")));
        EXPECT_EQ(grid.CurrentRecordIndex(), i);
        EXPECT_EQ(grid.CurrentRow(), i + 1);
        missed += grid.CurrentRecordIndex() != i;
    }
    std::printf("go to trace point: %d of %d records not reached\n", missed, n);
}

// The trace items of the map's popup are offered exactly where a trace point
// lies less than 10 pixels from the mouse on both axes: at every scale the
// map offers (also the close ones, where one map unit covers more than 10
// pixels) and at the best scale the trace option "auto scale" chooses for
// the followed record, before the replay and while it runs. The mouse goes
// exactly on the followed record's point, 1 pixel off, 9 (the tolerance's
// edge) and 10 and 11 (past it); where no other point is near, "Ustaw filtr
// - OD" takes that record's time.
TEST_F(HistoryOnARealMap, TraceItemsAreOfferedWithinTenPixelsOfAPointAtEveryScale)
{
    TestEnv::KeptValue<HistorySettings> keptSettings{HistorySettings::Get()};
    TestEnv::KeptValue<TTraceOptionsForm *> keptTraceOptions{TraceOptionsForm};
    TTraceOptionsForm traceOptions(nullptr);
    TraceOptionsForm = &traceOptions;
    HistorySettings::Get().animationDelay = 100;
    TMapFramePanel &panel = *window->MapPanel;
    QWidget *surface = panel.GetMapPanel()->MapBitmap();
    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    RecordGridControl &grid = *window->RecordGridCtl();
    const QPoint offsets[] = {{0, 0},  {1, 0},  {0, -1},  {9, 0},   {0, 9},  {-9, -9}, {9, -9},
                              {10, 0}, {0, 10}, {-10, 0}, {0, -10}, {11, 11}, {-10, 9}};
    struct Setting
    {
        int zoom; // -1: the trace option "auto scale"
        bool replay;
    };
    std::vector<Setting> settings;
    for (bool replay : {false, true}) {
        for (int zoom = view->GetMinZoom(); zoom <= view->GetMaxZoom(); ++zoom)
            settings.push_back({zoom, replay});
        settings.push_back({-1, replay});
    }
    int missedSettings = 0, answers = 0, wrong = 0;
    for (const Setting &setting : settings) {
        SCOPED_TRACE((setting.zoom < 0 ? std::string("auto scale") : "zoom " + std::to_string(setting.zoom))
                     + (setting.replay ? ", during the replay" : ", before the replay"));
        window->PauseButtonClick();
        traceOptions.AutoScale->setChecked(setting.zoom < 0);
        if (setting.zoom >= 0)
            panel.SetScale(setting.zoom);
        ASSERT_TRUE(module->SelectRecord(setting.replay ? 1 : 3));
        if (setting.zoom >= 0)
            panel.SetCenterGps(MapPoint(records[3].lon, records[3].lat), true);
        SettleMapPanel(panel);
        if (setting.replay) {
            window->RunButtonClick();
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid.CurrentRecordIndex() >= 2; }, 8000));
        }
        // The followed record, wherever the replay has reached, and every
        // point of the trace where the map shows it now.
        const int followed = grid.CurrentRecordIndex();
        std::vector<QPoint> points;
        for (int i = 0; i < int(records.size()); ++i)
            points.push_back(onSurface(i));
        const QPoint at = points[size_t(followed)];
        ASSERT_TRUE(surface->rect().adjusted(12, 12, -12, -12).contains(at)) << at.x() << "," << at.y();
        bool missed = false;
        for (const QPoint &off : offsets) {
            const QPoint mouse = at + off;
            const bool near = std::any_of(points.begin(), points.end(), [&](const QPoint &p) {
                return std::abs(p.x() - mouse.x()) < 10 && std::abs(p.y() - mouse.y()) < 10;
            });
            QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, mouse);
            QMenu *menu = panel.PopupMenu();
            ASSERT_TRUE(menu->isVisible());
            for (const char *caption : {"Przejdź do punktu śladu", "Ustaw filtr - OD", "Ustaw filtr - DO"}) {
                const QAction *a = MenuItems::Captioned(menu, QString::fromUtf8(caption));
                ASSERT_NE(a, nullptr) << caption;
                ++answers;
                wrong += a->isEnabled() != near;
                EXPECT_EQ(a->isEnabled(), near) << caption << " with the mouse " << off.x() << "," << off.y()
                                                << " off the point";
                if (off == QPoint(0, 0) && !a->isEnabled())
                    missed = true;
            }
            menu->close();
        }
        missedSettings += missed;
        // Alone within 10 pixels, the followed record's point is the one
        // "Ustaw filtr - OD" takes the time of (the replay held first); the
        // whole period again afterwards.
        const bool alone = std::none_of(points.begin(), points.end(), [&](const QPoint &p) {
            return p != at && std::abs(p.x() - at.x()) < 10 && std::abs(p.y() - at.y()) < 10;
        });
        if (alone) {
            window->PauseButtonClick();
            QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, at);
            ASSERT_TRUE(MenuItems::Choose(panel.PopupMenu(), QStringLiteral("Ustaw filtr - OD")));
            EXPECT_TRUE(module->FilterDialog->DateFilterFrom->isChecked());
            EXPECT_NEAR(module->FilterDialog->GetFrom(), records[size_t(followed)].local, 1.0 / 86400);
            module->FilterDialog->DateFilterFrom->setChecked(false);
            module->FilterDialog->DateFilterTo->setChecked(false);
            module->CreateAlarmListActionExecute(nullptr);
        }
    }
    window->PauseButtonClick();
    std::printf("%d of %d scales and replay states found no trace point under the mouse; %d of %d items wrong\n",
                missedSettings, int(settings.size()), wrong, answers);
}

// The history map shows the map's texts, and the control bar's scale button
// is the map-only switch: pressed, it leaves the map alone in the window;
// released, everything comes back.
TEST_F(HistoryOnARealMap, MapTextsShowAndTheScaleButtonShowsTheMapAlone)
{
    EXPECT_TRUE(window->MapPanel->GetMapManager()->GetShowText());

    QToolButton *scale = (*window->MapPanel->GetControlBar())[mcbShowScale];
    ASSERT_NE(scale, nullptr);
    ASSERT_FALSE(window->MapPanel->Down(mcbShowScale));
    const auto shown = [this] {
        return std::vector<bool>{window->PanelLeft->isVisibleTo(window.get()),
                                 window->PanelRightTop->isVisibleTo(window.get()),
                                 window->PanelRightBottom->isVisibleTo(window.get()),
                                 window->ToolBarPanel->isVisibleTo(window.get()),
                                 window->PanelTrack->isVisibleTo(window.get())};
    };
    scale->click();
    EXPECT_TRUE(window->MapPanel->Down(mcbShowScale));
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false, false}));
    scale->click();
    EXPECT_FALSE(window->MapPanel->Down(mcbShowScale));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(HistoryOnARealMap, ALongHistoryReachesTheMapTraceWhole)
{
    // More records than the trace is handed over at a time: every one of
    // them is on the map's trace once, in record order, with its record
    // index as the value.
    const std::vector<Rec> many = loadLongHistory();
    MapManager *m = window->MapPanel->GetMapManager();
    const MapGpsTrace *trace = m->PositionTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->PointCount(), kCount);
    for (int i = 0; i < kCount; i += 997) {
        const MapTracePoint &p = trace->Points()[size_t(i)];
        EXPECT_EQ(p.value, i);
        EXPECT_EQ(p.point, MapPoint(many[size_t(i)].lon, many[size_t(i)].lat)) << i;
    }
}

TEST_F(HistoryOnARealMap, ALongTraceGetsItsRoomOnceAndKeepsItThroughARebuild)
{
    // The trace is handed over in slices; its point list must not grow slice
    // by slice (each growth maps a fresh, larger block and copies the points
    // into it), but get room for every record once, and a rebuild writes
    // over the same list.
    loadLongHistory();
    const MapGpsTrace *trace = window->MapPanel->GetMapManager()->PositionTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->PointCount(), kCount);
    EXPECT_EQ(trace->Points().capacity(), size_t(kCount));
    const MapTracePoint *first = trace->Points().data();

    module->CreateAlarmListActionExecute(nullptr);
    ASSERT_EQ(trace->PointCount(), kCount);
    EXPECT_EQ(trace->Points().data(), first);
    EXPECT_EQ(trace->Points().capacity(), size_t(kCount));
}

} // namespace

// The first history window opens at 1100 x 760 where the screen allows:
// there, maximised and back again, with records, charts and map shown, the
// map's info strip shows every read-out whole, also after a zoom.
TEST_F(HistoryOnARealMap, StripReadOutsWholeAtTheFirstWindowsSize)
{
    const TMapInfoPanel &strip = *window->MapPanel->GetInfoPanel();
    for (const QSize size : {QSize(1100, 760), QSize(1920, 1050), QSize(1100, 760)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QTest::qWait(50);
        SettleMapPanel(*window->MapPanel);
        EXPECT_EQ(MapStripCuts(strip).join(u'\n').toStdString(), "") << "map side " << strip.width();
        window->MapPanel->ZoomIn();
        SettleMapPanel(*window->MapPanel);
        EXPECT_EQ(MapStripCuts(strip).join(u'\n').toStdString(), "") << "after a zoom";
    }
}

// At every zoom down to the deepest (where a metre is longer than the
// strip's longest bar) and one past it, at the first window's size and
// maximised: the map's strip is as wide as it asks, the same at every zoom,
// and shows its scale bar whole (a longer bar may take the place name's
// room).
TEST_F(HistoryOnARealMap, StripScaleWholeAtEveryZoomDownToTheDeepest)
{
    const TMapInfoPanel &strip = *window->MapPanel->GetInfoPanel();
    MapInterface *view = window->MapPanel->GetMapManager()->GetMapInterface();
    const int least = strip.minimumSizeHint().width();
    for (const QSize size : {QSize(1100, 760), QSize(1920, 1050)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QTest::qWait(50);
        SettleMapPanel(*window->MapPanel);
        for (int level = view->GetMinZoom(); level <= view->GetMaxZoom() + 1; ++level) {
            SCOPED_TRACE(level);
            window->MapPanel->SetScale(level);
            SettleMapPanel(*window->MapPanel);
            EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "") << "map side " << strip.width();
            EXPECT_LE(strip.ScaleBar()->width(), TMapInfoPanel::LongestScaleBar);
            EXPECT_EQ(strip.minimumSizeHint().width(), least);
            EXPECT_GE(strip.width(), least);
        }
    }
}


// The user leaves the history window at a size of their own and closes it;
// the next history window opens at that size, its strip laid out at last
// for the map side it gets there: the scale bar is the one chosen for that
// strip, the one a zoom in and back out gives.
TEST_F(HistoryOnARealMap, ReopenedAtASavedSizeTheScaleBarIsChosenForItsStrip)
{
    std::vector<QSize> sizes = {QSize(900, 700), QSize(760, 540)};
    for (int width = 640; width <= 1200; width += 140)
        for (int height : {560, 760})
            sizes.push_back(QSize(width, height));
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("left at %1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->showNormal();
        window->resize(size);
        QTest::qWait(20);
        window->close();
        window.reset();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(QSize()));
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->LoadData(QStringLiteral("Bus"));
        ShowAllPanels();
        TMapFramePanel &map = *window->MapPanel;
        const TMapInfoPanel &strip = *map.GetInfoPanel();
        const QString text = strip.ScaleLabel()->text();
        const int bar = strip.ScaleBar()->width();
        map.ZoomIn();
        SettleMapPanel(map);
        map.ZoomOut();
        SettleMapPanel(map);
        EXPECT_EQ(text.toStdString() + " over " + std::to_string(bar) + " px",
                  strip.ScaleLabel()->text().toStdString() + " over " + std::to_string(strip.ScaleBar()->width())
                      + " px")
            << "window " << window->width() << "x" << window->height() << ", strip " << strip.width() << " px";
    }
}
