#pragma once
// A real own-engine map panel of its own showing a plan of a folder, for the
// tests of the panel: the global user-object database is its own while it
// lives.
#include "libwin/MapDefs.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QTemporaryDir>

struct PanelOnAPlan
{
    PanelOnAPlan() { MapGlobalPushpinDatabase = &db; }

    // Shown width x 480 px with the plan of the folder, once drawn; false
    // when the plan does not open.
    bool Open(const QTemporaryDir &dir, int width, const MapText &plan = "miasto.map")
    {
        panel.resize(width, 480);
        panel.show();
        panel.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        panel.SetMainMap(plan);
        SettleMapPanel(panel);
        return panel.GetMapManager()->IsMapLoaded();
    }

    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    TMapFramePanel panel;
};
