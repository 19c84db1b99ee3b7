// The history window's trace made right after a zoom of its map, while the
// zoom's build has not drawn yet: whether no record passes the filter (the
// trace ends early) or the trace runs, the map ends drawn at the new scale
// with the trace, the picture a fresh drawing gives. The window's map hooks
// are those the main window sets (the trace once stopped the build through
// one of them and never drew it again). Run under ThreadSanitizer in CI.
#include "libwin/MapGpsTrace.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/LateStartSurfaces.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QCheckBox>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct HistoryTraceAfterAZoom : HistoryWindowOnMap
{
    // The window's map view, whose builds the test holds before they draw.
    LateStartSurfaces surfaces;
    TestEnv::KeptValue<HistoryMapHooks> keptHooks{HistoryMapHooks::Get()};

    void SetUp() override
    {
        // As the main window sets it.
        HistoryMapHooks::Get().StopDrawing = [](TMapFramePanel *panel) {
            if (MapInterface *view = panel->GetMapManager()->GetMapInterface())
                view->StopDrawThread();
        };
        // Eight records on a diagonal across the centre, about 150 m apart.
        std::vector<RecordBlock::Rec> records;
        const MapGen::SceneOptions &town = place.town;
        for (int i = 0; i < 8; ++i)
            records.push_back({.id = 100 + i, .local = RecordBlock::kStart + i * RecordBlock::kStep, .speed = 30,
                               .lon = town.lonCentre - 700 + i * 200, .lat = town.latCentre - 350 + i * 100});
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->LoadData(QStringLiteral("Bus"));
        ShowAllPanels();
    }
};

TEST_F(HistoryTraceAfterAZoom, TheMapEndsDrawnAtTheNewScale)
{
    TMapFramePanel &panel = *window->MapPanel;
    LateStartView &view = LateStartSurfaces::ViewOf(panel);
    MapManager *m = panel.GetMapManager();
    struct Case
    {
        const char *legend;
        bool filteredOut; // every record before the filter's start
        int points;
    };
    for (const Case c : {Case{"no record traced", true, 0}, Case{"the trace runs", false, 8}}) {
        SCOPED_TRACE(c.legend);
        module->FilterDialog->SetFrom(RecordBlock::kStart + 100 * RecordBlock::kStep);
        module->FilterDialog->DateFilterFrom->setChecked(c.filteredOut);
        const int zoom = panel.GetScale();
        view.m_holding = true;
        panel.ZoomIn();
        ASSERT_TRUE(view.IsDrawThreadRunning());
        module->CreateTrace(false);
        EXPECT_EQ(m->PositionTrace()->PointCount(), c.points);
        view.m_holding = false;
        SettleMapPanel(panel);
        EXPECT_EQ(panel.GetScale(), zoom + 1);
        const QImage shown = MapViewPicture(view);
        m->Rebuild();
        SettleMapPanel(panel);
        EXPECT_TRUE(shown == MapViewPicture(view));
    }
}

} // namespace
