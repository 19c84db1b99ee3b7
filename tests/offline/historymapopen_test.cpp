// The windows of the history viewer that show a map (the history window and
// the driver's trips window) open with a damaged map file as they open with
// a missing one: without a map, holding nothing of the file, and a good map
// opens on their panel afterwards. The damaged maps are those of
// tests/support/DamagedMaps.h.
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "libwin/MapData.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/ItineraryData.h"
#include "tests/support/DamagedMaps.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window of the viewer with its map set up, and its map panel.
struct MapWindow
{
    const char *name;
    std::function<std::unique_ptr<QWidget>(TMapFramePanel *&panel)> open;
};

const std::vector<MapWindow> &MapWindows()
{
    static const std::vector<MapWindow> windows = {
        {"history window",
         [](TMapFramePanel *&panel) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->resize(1200, 900);
             w->show();
             w->Module()->SetWindow(w.get());
             w->SetupMapPanel();
             panel = w->MapPanel;
             return w;
         }},
        {"driver's trips window",
         [](TMapFramePanel *&panel) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<TDriverTrackForm>();
             w->showNormal();
             panel = w->MapPanel;
             return w;
         }},
    };
    return windows;
}

TEST(HistoryMapOpening, AWindowWithADamagedMapOpensAsWithAMissingOneAndTakesAGoodMap)
{
    const std::vector<DamagedMap> maps = MissingAndDamagedChildMaps();
    ASSERT_FALSE(maps.empty()) << "the test town with its child plan";
    for (const MapWindow &window : MapWindows()) {
        for (const DamagedMap &m : maps) {
            SCOPED_TRACE(std::string(window.name) + ", " + m.name.toStdString());
            HistoryTownMap place(QStringLiteral("zly.map"));
            if (!m.bytes.isEmpty()) {
                QFile f(place.dir.filePath(QStringLiteral("zly.map")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(m.bytes);
            }
            const int caches = MapData::CacheCount();
            {
                TMapFramePanel *panel = nullptr;
                std::unique_ptr<QWidget> w;
                try {
                    w = window.open(panel);
                } catch (const MapException &e) {
                    ADD_FAILURE() << "the window's map threw: " << e.message;
                    continue;
                }
                ASSERT_NE(panel, nullptr);
                MapManager *manager = panel->GetMapManager();
                SettleMapPanel(*panel);
                EXPECT_FALSE(manager->IsMapLoaded());
                EXPECT_EQ(panel->GetMapPanel()->GetMapInterface()->GetMapModule(), nullptr)
                    << "the view shows a map the panel does not hold";
                EXPECT_EQ(MapData::CacheCount(), caches) << "the refused map's file is still held";

                // A good map afterwards, drawn.
                panel->SetMainMap("miasto.map");
                ASSERT_TRUE(manager->IsMapLoaded()) << manager->LastOpenError().toStdString();
                EXPECT_EQ(panel->GetMapPanel()->GetMapInterface()->GetMapModule(), manager->GetMapModule());
                SettleMapPanel(*panel);
                const QImage picture = SettledMapViewPicture(*panel->GetMapPanel()->GetMapInterface());
                QImage white(picture.size(), picture.format());
                white.fill(Qt::white);
                EXPECT_FALSE(picture == white) << "nothing of the map is drawn";
                w->close();
            }
            EXPECT_EQ(MapData::CacheCount(), caches) << "a map file is still held after the window";
        }
    }
}

// The map folder and file come from the settings as texts of this system:
// a folder named with Polish letters opens, the file named on its own in
// the folder or by its full path.
TEST(HistoryMapOpening, AWindowOpensItsMapInAFolderNamedWithPolishLetters)
{
    for (const MapWindow &window : MapWindows()) {
        for (const bool fullPath : {false, true}) {
            SCOPED_TRACE(std::string(window.name) + (fullPath ? ", full path" : ", name in the folder"));
            HistoryTownMap place;
            const QString folder = place.dir.filePath(QStringLiteral("Mapy Łódź ŻÓŁW"));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::copy(place.dir.filePath(QStringLiteral("miasto.map")),
                                    folder + QStringLiteral("/miasto.map")));
            WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"),
                                     fullPath ? QStringLiteral("/no/such/folder") : folder);
            place.SetMapFile(fullPath ? folder + QStringLiteral("/miasto.map") : QStringLiteral("miasto.map"));
            TMapFramePanel *panel = nullptr;
            const std::unique_ptr<QWidget> w = window.open(panel);
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->GetMapManager()->IsMapLoaded())
                << panel->GetMapManager()->LastOpenError().toStdString();
            SettleMapPanel(*panel);
            w->close();
        }
    }
}

} // namespace
