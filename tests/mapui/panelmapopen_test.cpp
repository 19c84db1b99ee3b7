// The own-engine map panel refuses a damaged map on every road the user has
// to one (the main map set by its window, the toolbar's detail map and main
// map, the map tree) as it refuses a map file that is missing: the map on
// screen stays as it was, with its trace, and a good map opens afterwards.
// The damaged maps are those of tests/support/DamagedMaps.h, each as the
// child map of the test town.
#include "mapui/VclMapFramePanel.h"

#include "libwin/MapData.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapPanel.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapTreeForm.h"
#include "platform/Prompt.h"
#include "tests/support/DamagedMaps.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/PanelOnAPlan.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The test town on a panel of 640 x 480 with the followed vehicle's trace,
// its child map damaged or missing; every message is recorded.
struct PanelTown
{
    explicit PanelTown(const QByteArray *child)
    {
        good = WriteTownWithChild(dir, child);
        if (!shown.Open(dir, 640))
            return;
        MapManager *m = panel.GetMapManager();
        panel.LogTrace(true);
        panel.DisplayTrace(true);
        for (int i = 0; i < 6; ++i)
            m->AddPointToTrace(m->ScreenToGps({80 + 60 * i, 300 - 30 * i}), MapText(), 1);
        SettleMapPanel(panel);
    }

    MapInterfaceWindowsNT &View() { return static_cast<MapInterfaceWindowsNT &>(*panel.GetMapPanel()->GetMapInterface()); }
    QImage Picture()
    {
        SettleMapPanel(panel);
        return SettledMapViewPicture(View());
    }
    // The texts of the messages shown since the last clear.
    QStringList Messages() const
    {
        QStringList texts;
        for (const Prompt::Request &r : prompt.requests())
            texts << r.text;
        return texts;
    }

    QTemporaryDir dir;
    QByteArray good;
    ScriptedPrompt prompt;
    PanelOnAPlan shown;
    TMapFramePanel &panel = shown.panel;
};

struct PanelRoad
{
    const char *name;
    std::function<void(PanelTown &)> setUp;
    std::function<void(PanelTown &)> open;
    bool reports; // the refusal is told in a message box
};

const std::vector<PanelRoad> &PanelRoads()
{
    static const std::vector<PanelRoad> roads = {
        {"main map set by the window", [](PanelTown &) {}, [](PanelTown &t) { t.panel.SetMainMap("CENTRUM.MAP"); },
         false},
        {"toolbar's detail map", [](PanelTown &) {},
         [](PanelTown &t) { t.panel.GetControlBar()->Button(mcbDetailMap)->click(); }, true},
        {"toolbar's main map",
         [](PanelTown &t) {
             MapList<MapText> path{"CENTRUM.MAP", "miasto.map"};
             t.panel.GetMapManager()->OpenMapPath(path);
             t.panel.Refresh();
         },
         [](PanelTown &t) { t.panel.GetControlBar()->Button(mcbMainMap)->click(); }, false},
        {"map tree", [](PanelTown &) {},
         [](PanelTown &t) {
             TVclMapTreeForm *tree = t.panel.GetDialogs()->MapTreeForm();
             QTimer::singleShot(0, tree, [tree] {
                 QTreeWidgetItem *root = tree->MapTree->topLevelItem(0);
                 if (root && root->childCount() > 0)
                     tree->MapTree->setCurrentItem(root->child(0));
                 tree->CloseButton->click();
             });
             t.panel.ShowMapTree();
         },
         false},
    };
    return roads;
}

TEST(PanelMapOpening, EveryRoadOfThePanelRefusesADamagedMapAsAMissingOne)
{
    const std::vector<DamagedMap> maps = MissingAndDamagedChildMaps();
    ASSERT_FALSE(maps.empty()) << "the test town with its child plan";
    for (const PanelRoad &road : PanelRoads()) {
        for (const DamagedMap &m : maps) {
            SCOPED_TRACE(std::string(road.name) + ", " + m.name.toStdString());
            const bool missing = m.bytes.isEmpty();
            const int caches = MapData::CacheCount();
            {
                PanelTown t(missing ? nullptr : &m.bytes);
                MapManager *manager = t.panel.GetMapManager();
                ASSERT_TRUE(manager->IsMapLoaded());
                road.setUp(t);
                const QImage before = t.Picture();
                const std::string current = manager->GetCurrentMap().c_str();
                const size_t parents = manager->GetParentMaps().size();
                MapModule *module = manager->GetMapModule();
                t.prompt.clear();
                try {
                    road.open(t);
                } catch (const MapException &e) {
                    ADD_FAILURE() << "the opening threw: " << e.message;
                }
                EXPECT_STREQ(manager->GetMainMap().c_str(), "miasto.map");
                EXPECT_EQ(manager->GetCurrentMap().c_str(), current);
                EXPECT_EQ(manager->GetParentMaps().size(), parents);
                EXPECT_EQ(manager->GetMapModule(), module);
                EXPECT_EQ(t.View().GetMapModule(), module);
                EXPECT_TRUE(manager->PositionTrace()->IsShown());
                EXPECT_TRUE(t.Picture() == before) << "the map on screen changed";
                const QStringList messages = t.Messages();
                if (road.reports) {
                    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
                    EXPECT_TRUE(!messages.isEmpty() && messages.front().contains(manager->LastOpenError()))
                        << messages.join(u'\n').toStdString();
                } else {
                    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
                }

                t.panel.SetMainMap("dobry.map");
                EXPECT_STREQ(manager->GetCurrentMap().c_str(), "dobry.map") << manager->LastOpenError().toStdString();
                EXPECT_EQ(t.View().GetMapModule(), manager->GetMapModule());
                SettleMapPanel(t.panel);
            }
            EXPECT_EQ(MapData::CacheCount(), caches) << "a map file is still held";
        }
    }
}

// A plan whose first layer reads but whose layer of child-map links is
// damaged opens and draws as far as it reads, as a build met a damaged
// record; the toolbar, which asks for the links after every change, and the
// detail map's button find no child map instead of letting the damage out.
TEST(PanelMapOpening, APlanWithDamagedChildMapLinksOpensWithoutChildMaps)
{
    QTemporaryDir dir;
    WriteTownWithChild(dir, nullptr);
    QFile f(dir.filePath(QStringLiteral("miasto.map")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray town = f.readAll();
    f.close();
    const int links = DamagedMapFile::LayerOfKind(town, 1);
    ASSERT_GT(links, 0) << "the town has no layer of child-map links after its first";
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    QStringList messages;
    const Prompt::Handler previous = Prompt::setHandler([&](const Prompt::Request &r) {
        messages << r.text;
        return r.defaultAnswer;
    });
    int n = 0;
    for (const auto &[what, damage] : LayerDamages(links)) {
        SCOPED_TRACE(("links' layer: " + what).toStdString());
        QByteArray bytes = town;
        damage(bytes);
        const QString name = QStringLiteral("zly%1.map").arg(n++);
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        TMapFramePanel panel;
        panel.resize(640, 480);
        panel.show();
        panel.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        try {
            panel.SetMainMap(MapText(name.toLocal8Bit().constData()));
            EXPECT_TRUE(panel.GetMapManager()->IsMapLoaded()) << panel.GetMapManager()->LastOpenError().toStdString();
            EXPECT_FALSE(panel.HasChildMap());
            EXPECT_FALSE(panel.GetControlBar()->Button(mcbDetailMap)->isVisibleTo(&panel));
            panel.GetControlBar()->Button(mcbDetailMap)->click();
            EXPECT_STREQ(panel.GetMapManager()->GetCurrentMap().c_str(), name.toLocal8Bit().constData());
        } catch (const MapException &e) {
            ADD_FAILURE() << "the damaged links let out: " << e.message;
        }
        SettleMapPanel(panel);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    Prompt::setHandler(previous);
}

} // namespace
