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
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/CutTexts.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

class MainWindowMapSide : public SignedInWindow
{
protected:
    void WriteMapSettings() const
    {
        m_plan.WriteMapSettings();
        // The whole fleet fills the table at the first login, as the work
        // area is shown.
        WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ShowAllObjectsAtStart"), true);
    }

    MainWindowPlan m_plan;
};

} // namespace

TEST_F(MainWindowMapSide, MapStripKeepsItsReadOutsWhenRestoredAfterMaximising)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    TCSGroupForm form;
    const QSize normal = form.normalGeometry().size();
    if (form.screen()->availableGeometry().width() < normal.width() * 3 / 2)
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
