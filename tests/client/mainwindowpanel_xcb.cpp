// The main window's table panel beside the map on the screens of a first
// day and larger ones (800x600 to 2560x1440), framed by a real window
// manager: after every action that gives the panel a width (the window
// opening maximised, restored, maximised again, the splitter dragged to
// either end while maximised and while restored, closed and opened again,
// a panel width stored on a larger screen) the frame lies whole in the
// screen's work area, the table panel and the map side lie in the window,
// the map side at least as wide as it needs (its own least width, and its
// info strip's), and the window's least size fits the work area. A width
// stored on a larger screen is used as far as the window has room and
// written back as it was, for the next larger screen. On the first day the
// columns show their texts whole wherever the table has room, the cities
// that the pushed records bring later included.
//
// Each screen is a virtual X server of its own (OnScreen::Run), one CTest
// entry per screen; the cases of PanelOnScreen run there and skip anywhere
// else.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of the window after each action.
#include "client/CSGroupDlg.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/client/VehicleTableCuts.h"
#include "tests/support/OnEachScreen.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

using SettledWindow::Maximise;
using SettledWindow::Restore;
using SettledWindow::Settled;

// The map side's least width as the window is laid out: the least the form
// gives it, and the width its map's info strip needs (when shown).
int MapSideLeast(const TCSGroupForm &form)
{
    constexpr int kMapSideLeast = 179;
    int least = kMapSideLeast;
    if (form.MapPanel && form.MapPanel->GetVisibleInfo())
        least = std::max(least, form.MapPanel->GetInfoPanel()->minimumSizeHint().width());
    return least;
}

QString Text(const QRect &r)
{
    return QString::fromStdString(::testing::PrintToString(r));
}

// What of the window lies outside its screen's work area or outside
// itself: empty when the frame (maximised: the window's own area, the
// frame being the window manager's alone) lies in the work area, the table
// panel and the map side lie in the window side by side, the map side at
// least as wide as it needs, and the window's least size fits the area.
std::string Outside(const TCSGroupForm &form)
{
    QStringList found;
    const QRect area = form.screen()->availableGeometry();
    if (form.isMaximized()) {
        if (!area.contains(form.geometry()))
            found << QStringLiteral("maximised window %1 outside the work area %2")
                         .arg(Text(form.geometry()), Text(area));
    } else if (const QString frame = WithinScreen::FrameOutside(form); !frame.isEmpty()) {
        found << frame;
    }
    if (const QString least = WithinScreen::LeastOutside(form, true); !least.isEmpty())
        found << least;
    const QRect window = form.rect();
    const QRect table(form.Panel1->mapTo(&form, QPoint()), form.Panel1->size());
    const QRect map(form.Panel2->mapTo(&form, QPoint()), form.Panel2->size());
    if (!window.contains(table))
        found << QStringLiteral("table panel %1 outside the window %2").arg(Text(table), Text(window));
    if (!window.contains(map))
        found << QStringLiteral("map side %1 outside the window %2").arg(Text(map), Text(window));
    if (table.right() >= map.left())
        found << QStringLiteral("table panel %1 under the map side %2").arg(Text(table), Text(map));
    if (map.width() < MapSideLeast(form))
        found << QStringLiteral("map side %1 px wide, its least %2").arg(map.width()).arg(MapSideLeast(form));
    // The map panel whole in the map side, its bar's buttons with it.
    if (form.MapPanel) {
        const QRect panel(form.MapPanel->mapTo(&form, QPoint()), form.MapPanel->size());
        if (!map.contains(panel))
            found << QStringLiteral("map panel %1 outside the map side %2").arg(Text(panel), Text(map));
    }
    if (form.MapPanel && form.MapPanel->GetVisibleInfo()) {
        const TMapInfoPanel &strip = *form.MapPanel->GetInfoPanel();
        if (strip.width() < strip.minimumSizeHint().width())
            found << QStringLiteral("info strip %1 px wide, its least %2")
                         .arg(strip.width())
                         .arg(strip.minimumSizeHint().width());
    }
    return found.join(QStringLiteral("; ")).toStdString();
}

// With ORVEL_FORM_SHOTS=<folder>, a picture of the whole screen, frames and
// all, as panel-<width>-<name>.png.
void ScreenShot(const QString &name)
{
    OnScreen::SaveScreen(
        QStringLiteral("panel-%1-%2.png").arg(QGuiApplication::primaryScreen()->size().width()).arg(name));
}

class PanelOnScreen : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_screen = QStringLiteral("%1x%2").arg(OnScreen::Size().width()).arg(OnScreen::Size().height()).toStdString();
    }

    // A new main window signed in, its map drawn, maximised as it opens;
    // the fleet fills the table at the first login.
    TCSGroupForm &Open()
    {
        m_form.reset();
        // A new window's table has no rows yet.
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        m_form = std::make_unique<TCSGroupForm>();
        EXPECT_TRUE(ShowSignedIn(*m_form));
        EXPECT_TRUE(TestEnv::waitFor([&] { return m_form->RowCount() > 2; }, 5000));
        SettleMapPanel(*m_form->MapPanel);
        Settled(*m_form, true);
        return *m_form;
    }

    // Closes the window as the user does: the widths are written back.
    void Close()
    {
        m_form->close();
        QTest::qWait(50);
        m_form.reset();
    }

    // Checks the window after the action, named in the failure with the
    // screen; shot names its picture.
    void Check(const char *action, const char *shot)
    {
        SettleMapPanel(*m_form->MapPanel);
        EXPECT_EQ(Outside(*m_form), "") << "screen " << m_screen << ", " << action;
        ScreenShot(QString::fromLatin1(shot));
    }

    std::string m_screen;
};

TEST_F(PanelOnScreen, EveryActionKeepsThePanelsWithinTheWindowAndTheScreen)
{
    ASSERT_TRUE(StartServerAndSettings());
    m_plan.WriteMapSettings();
    WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ShowAllObjectsAtStart"), true);
    const int far = OnScreen::Size().width() + 100;

    TCSGroupForm *form = &Open();
    Check("opened maximised", "opened");
    const struct
    {
        const char *action;
        const char *shot;
        std::function<void()> run;
    } actions[] = {
        {"restored", "restored", [&] { Restore(*form); }},
        {"maximised", "maximised", [&] { Maximise(*form); }},
        {"maximised, the splitter dragged to the right end", "maximised-dragged", [&] { DragSplitter(*form, far); }},
        {"restored after the splitter was dragged to the right end maximised", "restored-after-drag",
         [&] { Restore(*form); }},
        {"maximised again", "maximised-again", [&] { Maximise(*form); }},
        {"maximised, the splitter dragged to the left end", "maximised-dragged-left",
         [&] { DragSplitter(*form, -far); }},
        {"restored, the splitter dragged to the left end", "restored-dragged-left", [&] {
             Restore(*form);
             DragSplitter(*form, -far);
         }},
        {"restored, the splitter dragged to the right end", "restored-dragged", [&] { DragSplitter(*form, far); }},
        {"maximised after the splitter was dragged to the right end restored", "maximised-after-restored-drag",
         [&] { Maximise(*form); }},
        {"maximised, the map's info strip hidden, the splitter dragged to the right end", "strip-hidden-dragged",
         [&] {
             form->MapPanel->SetVisibleInfo(false);
             DragSplitter(*form, far);
         }},
        {"maximised, the map's info strip hidden, the splitter dragged to the right end, the strip shown again",
         "strip-shown-again", [&] { form->MapPanel->SetVisibleInfo(true); }},
        {"maximised, the splitter dragged to the right end, closed and opened again", "reopened", [&] {
             DragSplitter(*form, far);
             Close();
             form = &Open();
         }},
        {"reopened, restored", "reopened-restored", [&] { Restore(*form); }},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        a.run();
        Check(a.action, a.shot);
    }
    Close();

    // A width stored on a larger screen: as far as the window has room,
    // maximised and restored, and written back as it was.
    for (const int stored : {2000, 2 * OnScreen::Size().width()}) {
        const std::string legend = "a panel width of " + std::to_string(stored) + " stored";
        SCOPED_TRACE(legend);
        WinRegistry::WriteInteger(ClientStartup::ClientKey, QStringLiteral("ObjPanelWidth"), stored);
        form = &Open();
        Check((legend + ", opened maximised").c_str(), "stored-opened");
        Restore(*form);
        Check((legend + ", restored").c_str(), "stored-restored");
        Close();
        EXPECT_EQ(WinRegistry::ReadInteger(ClientStartup::ClientKey, QStringLiteral("ObjPanelWidth"), -1), stored)
            << "screen " << m_screen << ", " << legend << ", closed";
    }
}

// Fresh settings, signed in on the screen, maximised as the window opens:
// the fleet's first records fill the table and widen its panel, the pushed
// records bring the cities later; every column shows its texts whole as the
// table draws them wherever the table has room.
TEST_F(PanelOnScreen, FirstDayTextsWholeWhereTheTableHasRoom)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.2")}));
    m_plan.WriteMapSettings();
    WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ShowAllObjectsAtStart"), true);
    TCSGroupForm &form = Open();
    // The cities come with the records pushed after the first fill.
    const auto hasCity = [&] {
        for (int row = 1; row < form.RowCount(); ++row)
            if (!form.GetCell(CSGroupColControl::City, row).isEmpty())
                return true;
        return false;
    };
    ASSERT_TRUE(TestEnv::waitFor(hasCity, 5000)) << "the plan names the places of the fleet";
    QTest::qWait(1000);
    EXPECT_EQ(VehicleTableCuts::Find(form), "") << "screen " << m_screen << ", the first day";
    ScreenShot(QStringLiteral("firstday"));
    Close();
}

// ---------------------------------------------------------------- the screens

class PanelOnEachScreen : public OnEachScreen
{
};

TEST_P(PanelOnEachScreen, Screen)
{
    EXPECT_TRUE(RunOnThisScreen(QStringLiteral("PanelOnScreen.*")).Passed()) << "see the run's output above";
}

INSTANTIATE_TEST_SUITE_P(, PanelOnEachScreen, EveryScreen(), ScreenName);

} // namespace
