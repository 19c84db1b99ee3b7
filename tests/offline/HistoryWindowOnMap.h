#pragma once
// A history window on screen (1200 x 900) whose map page holds the real
// own-engine panel over a generated town plan (HistoryTownMap), for the
// tests that look at the trace, the marker and the map's popup items.

#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QSize>
#include <gtest/gtest.h>

#include <memory>

struct HistoryWindowOnMap : ::testing::Test
{
    HistoryTownMap place;
    std::unique_ptr<TCSOfflineForm> window;
    TItineraryModule *module = nullptr;

    // Shows the window (at `size`, or with none at the size it takes itself,
    // a saved one) and waits until its plan is loaded and drawn; the module
    // may then take its data. Call through ASSERT_NO_FATAL_FAILURE.
    void OpenWindow(QSize size = QSize(1200, 900))
    {
        window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (size.isValid())
            window->resize(size);
        window->show();
        module = window->Module();
        module->SetWindow(window.get());
        window->SetupMapPanel();
        ASSERT_NE(window->MapPanel, nullptr);
        SettleMapPanel(*window->MapPanel);
        ASSERT_TRUE(window->MapPanel->GetMapManager()->IsMapLoaded());
        module->Privileges[0] = 0x80;
    }

    // After the data are loaded: every panel shown and the map drawn again.
    void ShowAllPanels()
    {
        window->SetPanelsVisible(true, true, true, true, true);
        SettleMapPanel(*window->MapPanel);
    }
};
