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
#include "offline/RecordGridControl.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/MenuItems.h"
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
