// The main window's map side beside the vehicle table, on a screen larger
// than the window's normal size (the offscreen platform with the screen of
// widescreen.json; the platform's own screen is smaller than the window):
// signed in to the fake monitoring server, the whole fleet filling the table
// for the first time while the window is maximised, a generated plan on the
// real own-engine panel. The map's info strip shows its read-outs whole
// maximised; at the window's normal size, after it was maximised, the table
// widened in the maximised window gives the map side back what the strip
// needs, so that at most the place name is cut (with "…" and its tip), and
// maximised again the table has its width back. Each state is checked also
// after a zoom.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of the window in each state.
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInOnAPlan.h"
#include "tests/support/CutTexts.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QDir>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class MainWindowMapSide : public SignedInOnAPlan
{
};

} // namespace

TEST_F(MainWindowMapSide, MapStripKeepsItsReadOutsWhenRestoredAfterMaximising)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    TCSGroupForm form;
    const QSize normal = form.normalGeometry().size();
    if (!ScreenWiderThanNormal(form))
        GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
    ASSERT_TRUE(ShowSignedIn(form));
    ASSERT_NE(form.MapPanel, nullptr);
    SettleMapPanel(*form.MapPanel);
    ASSERT_TRUE(form.MapPanel->GetMapManager()->IsMapLoaded());
    ASSERT_TRUE(form.isMaximized());
    ASSERT_GT(form.width(), normal.width() * 3 / 2);
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.RowCount() > 2; }, 5000));
    QTest::qWait(50);
    SettleMapPanel(*form.MapPanel);
    const TMapInfoPanel &strip = *form.MapPanel->GetInfoPanel();

    const struct
    {
        const char *legend;
        bool maximised;
    } states[] = {{"maximised", true}, {"restored", false}, {"maximised again", true}, {"restored again", false}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.legend);
        if (form.isMaximized() != state.maximised)
            ShowMainWindowAt(form, state.maximised);
        if (!state.maximised) {
            EXPECT_EQ(form.size(), normal);
        }
        // Maximised the table has its own width and the strip room for every
        // read-out; at the normal size the place name may give way.
        if (state.maximised) {
            EXPECT_EQ(form.Panel1->width(), form.TablePanelWidth());
        }
        const bool withPlace = state.maximised;
        EXPECT_EQ(MapStripCuts(strip, withPlace).join(u'\n').toStdString(), "")
            << "table " << form.Panel1->width() << ", map side " << form.Panel2->width();
        form.MapPanel->ZoomIn();
        SettleMapPanel(*form.MapPanel);
        EXPECT_EQ(MapStripCuts(strip, withPlace).join(u'\n').toStdString(), "") << "after a zoom";
        CutTexts::SaveShot(form, QStringLiteral("main-window-") + QString::fromLatin1(state.legend).replace(u' ', u'-'));
    }
}

// The table panel the first fill widens beside the map (maximised) gets the
// same width whether the fleet fills the table at the first login, as the
// work area is shown and before it is laid out, or later by a command.
TEST_F(MainWindowMapSide, FirstFillWidensTheTableAsMuchAtTheFirstLoginAsLater)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    QList<int> widths;
    for (const bool atLogin : {true, false}) {
        SCOPED_TRACE(atLogin ? "at the first login" : "by a command");
        WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ShowAllObjectsAtStart"), atLogin);
        // A new window's table has no rows yet.
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        TCSGroupForm form;
        ASSERT_TRUE(ShowSignedIn(form));
        if (!atLogin)
            ShowFleet(form);
        ASSERT_TRUE(TestEnv::waitFor([&] { return form.RowCount() > 2; }, 5000));
        QTest::qWait(50);
        widths << form.TablePanelWidth();
        // Not closed: closing would store the width for the next window.
    }
    EXPECT_EQ(widths.value(1), widths.value(0));
}

// Every zoom of the town, of the small plan and of its child map, down to
// the deepest (where a metre is longer than the strip's longest bar) and
// one past it, maximised and at the window's normal size: the map's scale
// bar lies whole inside the strip, no longer than the longest bar, and what
// the strip asks of the window is the same at every zoom. Runs on the wide
// screen, where the strip gets what it asks, and on a 1024 x 768 screen,
// where the table beside it leaves it less.
TEST_F(MainWindowMapSide, ScaleBarInsideTheStripAtEveryZoomDownToTheDeepest)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    MapGen::SceneOptions small;
    small.withChild = true;
    MapGen::WriteSmallMap(QDir(m_plan.Folder()).filePath(QStringLiteral("maly.map")).toStdString(), small);
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    ASSERT_NE(form.MapPanel, nullptr);
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.RowCount() > 2; }, 5000));
    SettleMapPanel(*form.MapPanel);
    ASSERT_TRUE(form.MapPanel->GetMapManager()->IsMapLoaded());
    TMapFramePanel &panel = *form.MapPanel;
    const TMapInfoPanel &strip = *panel.GetInfoPanel();
    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    const int least = strip.minimumSizeHint().width();
    const QSize screen = form.screen()->availableGeometry().size();
    const QString screenName = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    const bool wide = screen.width() >= form.normalGeometry().width() * 3 / 2;

    const struct
    {
        const char *legend;
        const char *file;
        bool child;
    } plans[] = {{"the town", "miasto.map", false}, {"the small plan", "maly.map", false},
                 {"the small plan's child map", "maly.map", true}};
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "at the normal size");
        if (form.isMaximized() != maximised)
            ShowMainWindowAt(form, maximised);
        for (const auto &plan : plans) {
            SCOPED_TRACE(plan.legend);
            panel.SetMainMap(plan.file);
            SettleMapPanel(panel);
            if (plan.child) {
                (*panel.GetControlBar())[mcbDetailMap]->click();
                SettleMapPanel(panel);
                ASSERT_FALSE(panel.GetMapManager()->HasChildMap()) << "still on the main plan";
            }
            for (int level = view->GetMinZoom(); level <= view->GetMaxZoom() + 1; ++level) {
                SCOPED_TRACE(level);
                panel.SetScale(level);
                SettleMapPanel(panel);
                EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "")
                    << "table " << form.Panel1->width() << ", map side " << form.Panel2->width();
                EXPECT_GT(strip.ScaleBar()->width(), 0) << strip.ScaleLabel()->text().toStdString();
                EXPECT_LE(strip.ScaleBar()->width(), TMapInfoPanel::LongestScaleBar)
                    << strip.ScaleLabel()->text().toStdString();
                EXPECT_EQ(strip.minimumSizeHint().width(), least);
                // On the wide screen the window has room for the table and the
                // whole strip; maximised on a narrower one the table keeps its
                // width and the strip's bar gives way.
                if (wide) {
                    EXPECT_GE(strip.width(), least);
                }
            }
            if (!plan.child)
                CutTexts::SaveShot(form, QStringLiteral("main-window-deepest-%1-%2-%3")
                                             .arg(QString::fromLatin1(plan.file).chopped(4),
                                                  QLatin1String(maximised ? "maximised" : "normal"), screenName));
        }
    }
}

// Signed in with an empty table, the user sets the table panel's width with
// the splitter, narrower or wider than its built-in width: the fleet's
// first records keep that width beside the map, and it is the width stored
// at close.
TEST_F(MainWindowMapSide, AWidthSetWithTheSplitterBeforeTheFirstRowsIsTheUsers)
{
    ASSERT_TRUE(StartServerAndSettings());
    for (const int dx : {-120, 120}) {
        SCOPED_TRACE(dx < 0 ? "narrowed" : "widened");
        TestEnv::RegistrySandbox registry;
        WriteServerSettings();
        m_plan.WriteMapSettings();
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        TCSGroupForm form;
        if (!ScreenWiderThanNormal(form))
            GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
        ASSERT_TRUE(ShowSignedIn(form));
        QTest::qWait(50);
        ASSERT_EQ(form.RowCount(), 2) << "the table is empty";
        const int builtIn = form.Panel1->width();
        DragSplitter(form, dx);
        const int set = form.Panel1->width();
        ASSERT_EQ(set, builtIn + dx) << "the drag reached the splitter";

        ShowFleet(form);
        ASSERT_TRUE(TestEnv::waitFor([&] { return form.RowCount() > 2; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(form.Panel1->width(), set) << "built in " << builtIn;
        form.close();
        EXPECT_EQ(WinRegistry::ReadInteger(ClientStartup::ClientKey, QStringLiteral("ObjPanelWidth"), -1), set)
            << "stored at close";
    }
}
