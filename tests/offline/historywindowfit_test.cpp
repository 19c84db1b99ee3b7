// The history window on its real map (offscreen): made as small as it lets
// itself be with the map's bar on each edge the settings may put it, it
// shows every bar button whole, a useful map and its charts' axis texts
// whole; a size saved below its least is none; its charts/map splitter
// dragged to either end stops where both stay whole (the map still a
// useful one), and what it stores opens whole again; a split carried over
// gives way to the window's own once the user shows or hides a panel.
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "tests/offline/HistoryWindowOnMap.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/ChartTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tools/mapgen/MapGen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QLayout>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The map bar's edge as the settings give it (MapControlAlign).
struct BarEdge
{
    int align;
    const char *legend;
};
constexpr BarEdge kBarEdges[] = {{1, "bar on top"}, {2, "bar on the left"}, {3, "bar on the right"}, {4, "bar at the bottom"}};

const QString kPlacement = QStringLiteral("HistoryWindow.Geometry");

// The side of a vehicle's marker on the map.
constexpr int kMarker = 24;

// The map's buttons shown that some widget between them and the window
// cuts, each as "<button> <shown> of <size>".
QStringList CutBarButtons(const QWidget &window, const QWidget &map)
{
    QStringList cut;
    for (const QToolButton *button : map.findChildren<QToolButton *>()) {
        if (!button->isVisibleTo(&window))
            continue;
        QRect r = button->rect();
        for (const QWidget *w = button; w && w != &window; w = w->parentWidget()) {
            if (!w->rect().contains(r)) {
                cut << QStringLiteral("%1 %2 of %3")
                           .arg(button->toolTip(),
                                QString::fromStdString(::testing::PrintToString(w->rect().intersected(r).size())),
                                QString::fromStdString(::testing::PrintToString(button->size())));
                break;
            }
            r.translate(w->pos());
        }
    }
    return cut;
}

// Twenty records at speeds from 0 to 95 km/h, two minutes apart.
std::vector<RecordBlock::Rec> FitRecords(const MapGen::SceneOptions &town)
{
    std::vector<RecordBlock::Rec> records;
    for (int i = 0; i < 20; ++i)
        records.push_back({.id = 500 + i, .local = RecordBlock::kStart + i * RecordBlock::kStep, .speed = 5 * i,
                           .lon = town.lonCentre - 700 + i * 70, .lat = town.latCentre - 350 + i * 35});
    return records;
}

struct HistoryWindowFit : HistoryWindowOnMap
{
    // A window with the bar on that edge, at the size saved (or as the
    // first one opens), loaded and laid out as the main window does it.
    void Open(int align)
    {
        WinRegistry::WriteInteger(ClientStartup::ClientKey, QStringLiteral("MapControlAlign"), align);
        ASSERT_NO_FATAL_FAILURE(OpenWindow(QSize()));
        module->AlarmDb.SetTankSize(100);
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(FitRecords(place.town)));
        module->LoadData(QStringLiteral("Bus Gdańsk"));
        ShowAllPanels();
    }

    void LaidOut()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void Close()
    {
        window->close();
        window.reset();
    }

    // What is not whole: the map's bar buttons and the charts' axis texts;
    // empty when everything is.
    std::string NotWhole()
    {
        QStringList found = CutBarButtons(*window, *window->MapPanel);
        found << ChartTexts::Findings(*window);
        if (window->PanelRightBottom->height() < window->PanelRightBottom->minimumSizeHint().height())
            found << QStringLiteral("map page %1 px high, below its least %2")
                         .arg(window->PanelRightBottom->height())
                         .arg(window->PanelRightBottom->minimumSizeHint().height());
        // The map itself, beside its bar and strip, shows something: a
        // vehicle's marker with as much map on either side of it, either
        // way.
        const QWidget *map = window->MapPanel->GetMapPanel()->MapBitmap();
        const int useful = 3 * kMarker;
        if (map->height() < useful || map->width() < useful)
            found << QStringLiteral("the map %1x%2 px, below a useful map's %3 px")
                         .arg(map->width())
                         .arg(map->height())
                         .arg(useful);
        return found.join(QStringLiteral("; ")).toStdString();
    }
};

TEST_F(HistoryWindowFit, AtItsLeastSizeTheMapBarAndTheChartsAreWholeOnEachEdge)
{
    // Every button the bar shows: a plan with a detailed plan linked, and
    // the navigation server set.
    MapGen::SceneOptions withPlans = place.town;
    withPlans.withChild = true;
    MapGen::WriteDemoTown(place.dir.filePath(QStringLiteral("plany.map")).toStdString(), withPlans);
    place.SetMapFile(QStringLiteral("plany.map"));
    WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ServerGeocoder"), true);
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("NavigationServerHost"), QStringLiteral("127.0.0.1"));
    for (const BarEdge &edge : kBarEdges) {
        SCOPED_TRACE(edge.legend);
        WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
        ASSERT_NO_FATAL_FAILURE(Open(edge.align));
        ASSERT_EQ(window->MapPanel->GetControlBar()->GetVisibleButtons().Count(), 13);
        window->showNormal();
        window->resize(window->minimumSize());
        LaidOut();
        ASSERT_EQ(window->size(), window->minimumSize());
        // No smaller than its layout lets its panels be.
        const QSize layout = window->layout()->totalMinimumSize();
        EXPECT_GE(window->width(), layout.width());
        EXPECT_GE(window->height(), layout.height());
        EXPECT_EQ(NotWhole(), "") << "at " << ::testing::PrintToString(window->size());
        Close();
    }
}

// In a larger font (a desktop's at 12 pt and up) the panels need more
// than the screen has: whatever they need, the window's least size is no
// larger than the room its screen's work area has for it, frame and all, on
// each edge of the map's bar.
TEST_F(HistoryWindowFit, ItsLeastSizeStaysWithinItsScreensWorkArea)
{
    const QFont kept = QApplication::font();
    QFont larger = kept;
    larger.setPixelSize(30);
    QApplication::setFont(larger);
    for (const BarEdge &edge : kBarEdges) {
        SCOPED_TRACE(edge.legend);
        WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
        ASSERT_NO_FATAL_FAILURE(Open(edge.align));
        LaidOut();
        const QSize room = ScreenFit::Room(*window);
        const QSize layout = window->layout()->totalMinimumSize();
        ASSERT_FALSE(room.expandedTo(layout) == room) << "the panels need " << ::testing::PrintToString(layout);
        EXPECT_LE(window->minimumWidth(), room.width());
        EXPECT_LE(window->minimumHeight(), room.height());
        Close();
    }
    QApplication::setFont(kept);
}

// A saved size below the window's least, the map's bar on any edge (the
// least the design gave it, 562x399, among them), is no placement: the
// window opens maximised as the first one does. One at its least is taken.
TEST_F(HistoryWindowFit, ASavedSizeBelowItsLeastIsNone)
{
    for (const BarEdge &edge : kBarEdges) {
        SCOPED_TRACE(edge.legend);
        WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
        ASSERT_NO_FATAL_FAILURE(Open(edge.align));
        // Its least size: no less than its layout lets its panels be.
        const QSize least = window->minimumSize().expandedTo(window->layout()->totalMinimumSize());
        Close();
        for (const QSize saved : {QSize(562, 399), least - QSize(1, 0), least - QSize(0, 1), least}) {
            SCOPED_TRACE("saved " + ::testing::PrintToString(saved));
            WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement,
                                     TestEnv::SavedGeometry(3, QRect(QPoint(10, 10), saved)));
            ASSERT_NO_FATAL_FAILURE(Open(edge.align));
            LaidOut();
            if (saved == least) {
                EXPECT_FALSE(window->isMaximized());
                EXPECT_EQ(window->size(), least);
            } else {
                EXPECT_TRUE(window->isMaximized()) << "opened at " << ::testing::PrintToString(window->size());
            }
            Close();
        }
    }
}

// The charts/map splitter dragged as far as it goes either way stops where
// the charts' axis texts and the map's bar and strip stay whole, and the
// window opened again with what it stored is whole too.
TEST_F(HistoryWindowFit, ASplitterDraggedToItsEndStoresWhatOpensWhole)
{
    for (const int end : {-1, 1}) {
        SCOPED_TRACE(end < 0 ? "to the top" : "to the bottom");
        WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
        ASSERT_NO_FATAL_FAILURE(Open(1));
        window->showNormal();
        window->resize(790, 560);
        LaidOut();
        QSplitterHandle *bar = window->RightSplitter->handle(1);
        const QPoint from = bar->rect().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(0, end * 100));
        QTest::mouseMove(bar, from + QPoint(0, end * 10000));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(0, end * 10000));
        LaidOut();
        EXPECT_EQ(NotWhole(), "") << "dragged: " << ::testing::PrintToString(window->RightSplitter->sizes());
        Close();

        ASSERT_NO_FATAL_FAILURE(Open(1));
        LaidOut();
        EXPECT_EQ(NotWhole(), "") << "opened again: "
                                             << ::testing::PrintToString(window->RightSplitter->sizes());
        Close();
    }
}

// A split carried from a window whose map was lower than this one's least
// (the map's bar moved to a side): the trips over the records, charts and
// map took all the height they could there, and here the panes below them
// are held at their least, their share not given. Once the user shows or
// hides a panel the window lays its splitters out itself, as a window
// without a saved split does, also at its next resize.
TEST_F(HistoryWindowFit, AShownOrHiddenPanelLaysOutAsWithoutASavedSplit)
{
    const auto toggledAndResized = [&] {
        window->RecordsVisibleMenuClick();
        LaidOut();
        window->RecordsVisibleMenuClick();
        LaidOut();
        window->resize(790, 640);
        LaidOut();
        return std::vector<QList<int>>{window->MainSplitter->sizes(), window->BottomSplitter->sizes(),
                                       window->RightSplitter->sizes()};
    };
    // As a first window lays it out, at that size.
    WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
    ASSERT_NO_FATAL_FAILURE(Open(2));
    window->showNormal();
    window->resize(790, 600);
    LaidOut();
    const std::vector<QList<int>> unsaved = toggledAndResized();
    Close();

    // The trips as high as they go with the bar on top, left so.
    WinRegistry::WriteString(WindowPlacement::RegistryKey(), kPlacement, QString());
    ASSERT_NO_FATAL_FAILURE(Open(1));
    window->showNormal();
    window->resize(790, 600);
    LaidOut();
    window->MainSplitter->setSizes({window->MainSplitter->height(), 0});
    LaidOut();
    Close();

    ASSERT_NO_FATAL_FAILURE(Open(2));
    LaidOut();
    ASSERT_EQ(window->size(), QSize(790, 600));
    EXPECT_EQ(toggledAndResized(), unsaved);
    Close();
}

} // namespace
