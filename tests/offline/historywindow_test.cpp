// The history window on a loaded data module, offscreen, with the recording
// own-engine map panel: what the map page receives on load and while the
// record grid's selection moves, record navigation, replay (steps, skipped
// rows, a busy map, a free event loop), layout, chart pages the object
// cannot have, and the pictures of the followed record and the trace.
#include "common/ProgramLanguage.h"
#include "common/WinRegistry.h"
#include "common/ui/WindowPlacement.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "records/PrvOrvelProperties.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using RecordBlock::Rec;

using RecordBlock::kStart;
using RecordBlock::kStep;
constexpr int kLon = 19000000;
constexpr int kLat = 52000000;

// Ten records: index 3 deleted, 4 without a valid position, 6 a service
// event, the others moving north-east at 40 km/h.
std::vector<Rec> tenRecords()
{
    std::vector<Rec> recs;
    for (int i = 0; i < 10; ++i) {
        Rec r{.id = 100 + i, .local = kStart + i * kStep, .speed = 40, .lon = kLon + i * 1000, .lat = kLat + i * 500};
        r.dir = 50;
        r.inputs = 0x20; // ignition on
        if (i == 3)
            r.deleted = 1;
        if (i == 4)
            r.status = 1;
        if (i == 6)
            r.kind = 2;
        recs.push_back(r);
    }
    return recs;
}

QString point(int i)
{
    return QStringLiteral("SetVisiblePoint(%1,%2)").arg(kLon + i * 1000).arg(kLat + i * 500);
}

struct HistoryWindow : ::testing::Test
{
    TestEnv::RegistrySandbox registry;
    std::unique_ptr<TCSOfflineForm> window;
    TItineraryModule *module = nullptr;

    void SetUp() override
    {
        HistorySettings::Get().animationDelay = 1;
        window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        module = window->Module();
    }

    void load(const std::vector<Rec> &recs, uint8_t privilege = 0x80)
    {
        module->Privileges[0] = privilege;
        module->AlarmDb.SetTankSize(100);
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
        window->show();
        module->LoadData(QStringLiteral("Bus Gdańsk"));
        window->SetPanelsVisible(true, true, true, true, true);
    }

    RecordGridControl &grid() { return *window->RecordGridCtl(); }
    QStringList &calls() { return MapCalls(window->MapPanel); }
};

TEST_F(HistoryWindow, LoadShowsTheRecordsTracesThemAndFollowsTheFirst)
{
    load(tenRecords());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Historia - Bus Gdańsk"));
    EXPECT_EQ(window->GetObjectName(), QStringLiteral("Bus Gdańsk"));
    ASSERT_NE(window->MapPanel, nullptr);
    EXPECT_EQ(grid().RowCount(), 11);
    EXPECT_EQ(grid().CurrentRow(), 1);
    // The trace: every record but the deleted one and the one without a
    // valid position.
    EXPECT_TRUE(calls().contains(QStringLiteral("AddPointToTraceList(8)"))) << calls().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(calls().contains(point(0)));
    EXPECT_TRUE(calls().contains(QStringLiteral("SetVisiblePointStyle(GREEN_CAR_NE_3D,0)")));
    // The filter's date limits start at the records' range, unticked.
    EXPECT_DOUBLE_EQ(module->FilterDialog->GetFrom(), kStart);
    EXPECT_FALSE(module->FilterDialog->DateFilterFrom->isChecked());
}

TEST_F(HistoryWindow, TheMapFollowsTheGridAndTheGridFollowsTheMap)
{
    load(tenRecords());
    calls().clear();
    grid().SetCurrentRow(8);
    EXPECT_EQ(calls().filter(QStringLiteral("SetVisiblePoint(")).value(0), point(7));
    // A service event is listed but leaves the map alone.
    calls().clear();
    grid().SetCurrentRow(7);
    EXPECT_TRUE(calls().filter(QStringLiteral("SetVisiblePoint(")).isEmpty());
    // A record without a valid position shows the red car where it is.
    calls().clear();
    grid().SetCurrentRow(5);
    EXPECT_TRUE(calls().contains(QStringLiteral("SetVisiblePointStyle(RED_CAR_00_3D,0)")));
    // The map's choice of a trace point selects that record's row.
    EXPECT_TRUE(module->SelectRecord(9));
    EXPECT_EQ(grid().CurrentRow(), 10);
    EXPECT_FALSE(module->SelectRecord(42));
    EXPECT_EQ(grid().CurrentRow(), 10);
}

TEST_F(HistoryWindow, RecordNavigationStopsAtBothEnds)
{
    load(tenRecords());
    window->PrevButtonClick();
    EXPECT_EQ(grid().CurrentRow(), 1);
    window->NextButtonClick();
    EXPECT_EQ(grid().CurrentRow(), 2);
    window->LastButtonClick();
    EXPECT_EQ(grid().CurrentRow(), 10);
    window->NextButtonClick();
    EXPECT_EQ(grid().CurrentRow(), 10);
    window->FirstButtonClick();
    EXPECT_EQ(grid().CurrentRow(), 1);
}

TEST_F(HistoryWindow, ReplayWalksThePositionedRecordsWithoutHoldingTheEventLoop)
{
    load(tenRecords());
    window->FirstButtonClick();
    grid().SetCurrentRow(3);
    std::vector<int> visited;
    QObject::connect(grid().Grid()->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     [&](const QModelIndex &now) { visited.push_back(now.row() + 1); });
    int otherTicks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++otherTicks; });
    other.start(1);
    window->RunButtonClick();
    EXPECT_FALSE(window->RunButton->isEnabled());
    EXPECT_TRUE(window->PauseButton->isEnabled());
    ASSERT_TRUE(TestEnv::waitFor([&] { return window->RunButton->isEnabled(); }, 5000));
    // Rows 4 (deleted) and 5 (no position) are passed over; the service
    // event has a position and is shown.
    EXPECT_EQ(visited, (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_FALSE(window->PauseButton->isEnabled());
    EXPECT_GT(otherTicks, 0);
}

TEST_F(HistoryWindow, ReplayWaitsWhileTheMapIsDrawing)
{
    load(tenRecords());
    bool drawing = true;
    HistoryMapHooks::Get().IsDrawing = [&](TMapFramePanel *) { return drawing; };
    window->RunTimerTimer();
    EXPECT_EQ(grid().CurrentRow(), 1);
    drawing = false;
    window->RunTimerTimer();
    EXPECT_EQ(grid().CurrentRow(), 2);
    HistoryMapHooks::Get().IsDrawing = nullptr;
    // Started on the last row, the first tick stops it with nothing moved.
    window->LastButtonClick();
    window->RunButtonClick();
    window->RunTimerTimer();
    EXPECT_EQ(grid().CurrentRow(), 10);
    EXPECT_TRUE(window->RunButton->isEnabled());
}

TEST_F(HistoryWindow, RecordPanelWidthFollowsTheWindowWidth)
{
    load(tenRecords());
    window->showNormal();
    // The tool bar hidden: its buttons alone need a window wider than some
    // of these.
    for (const auto &[width, expected] : {std::pair{600, 300}, std::pair{900, 300}, std::pair{580, 290}}) {
        window->SetPanelsVisible(true, true, true, false, true);
        QCoreApplication::processEvents();
        window->resize(width, 600);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->width(), width);
        window->SetPanelsVisible(true, true, true, false, true);
        // The map's least width reaches the splitter once the panels shown
        // have been laid out.
        QTest::qWait(20);
        // Half the window at most; the map beside keeps its least width
        // (its bar's buttons whole).
        const int mapLeast = window->PanelRight->minimumSizeHint().width();
        const int room = window->BottomSplitter->width() - window->BottomSplitter->handleWidth() - mapLeast;
        EXPECT_EQ(window->BottomSplitter->sizes().value(0), std::min(expected, room)) << width;
        EXPECT_GE(window->MapPanel->width(), window->MapPanel->minimumWidth()) << width;
    }
    EXPECT_FALSE(window->MapPanel->Down(mcbShowScale));
    window->SetPanelsVisible(false, false, true, true, false);
    // The map alone: its map-only button is pressed.
    EXPECT_TRUE(window->MapPanel->Down(mcbShowScale));
    EXPECT_FALSE(window->PanelLeft->isVisibleTo(window.get()));
    EXPECT_FALSE(window->PanelRightTop->isVisibleTo(window.get()));
    EXPECT_TRUE(window->PanelRightBottom->isVisibleTo(window.get()));
    EXPECT_FALSE(window->RecordsVisibleMenu->isChecked());
}

TEST_F(HistoryWindow, ChartsHaveRoomAtTheDesignSize)
{
    // Laid out as the main window does it: the panels appear with the call.
    module->Privileges[0] = 0x80;
    module->AlarmDb.SetTankSize(100);
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(tenRecords()));
    window->show();
    window->showNormal();
    window->resize(901, 557);
    QCoreApplication::processEvents();
    module->LoadData(QStringLiteral("Bus Gdańsk"));
    window->SetPanelsVisible(true, true, true, true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RightSplitter->sizes().value(1) > 0; }, 2000));
    EXPECT_GE(window->RightSplitter->sizes().value(0), 200);
    EXPECT_GE(window->RightSplitter->sizes().value(1), 100);

    window->resize(901, 557);
    QCoreApplication::processEvents();
    window->SetPanelsVisible(true, true, true, true, true);
    QCoreApplication::processEvents();
    // Room for the date labels under the axis and the input names beside it.
    EXPECT_GE(window->RightSplitter->sizes().value(0), 200);
    EXPECT_GE(window->RightSplitter->sizes().value(1), 100);
    EXPECT_GE(window->PanelTrack->height(), 62);
}

TEST_F(HistoryWindow, MapKeepsItsRoomAtTheDefaultSize)
{
    // As under a window manager on a tall screen: the window is loaded and
    // laid out maximised (the manager's first resize of the loaded window
    // lays it out again, the next one fits it to the work area), then
    // restored to its default size. The map keeps a third of the window,
    // and the charts, trips and records their room.
    const auto resized = [&](QSize size) {
        window->resize(size);
        // Laid out: the splitters fill the window.
        return QTest::qWaitFor([&] {
            const QList<int> right = window->RightSplitter->sizes();
            return window->MainSplitter->geometry().bottom() == size.height() - 1 && right.value(1) > 0
                && right.value(0) + right.value(1) + window->RightSplitter->handleWidth()
                == window->RightSplitter->height();
        }, 2000);
    };
    module->Privileges[0] = 0x80;
    module->AlarmDb.SetTankSize(100);
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(tenRecords()));
    window->show();
    window->showNormal();
    window->resize(1920, 1400);
    QCoreApplication::processEvents();
    module->LoadData(QStringLiteral("Bus Gdańsk"));
    window->SetPanelsVisible(true, true, true, true, true);
    ASSERT_TRUE(resized(QSize(1920, 1400)));
    ASSERT_TRUE(resized(QSize(1920, 1380)));
    ASSERT_TRUE(resized(QSize(1920, 1370)));
    const QSize normal(1100, 760);
    ASSERT_TRUE(resized(normal));
    EXPECT_GE(window->PanelRightBottom->height(), normal.height() / 3);
    EXPECT_GE(window->PanelRightTop->height(), 200);
    EXPECT_GE(window->PanelTrack->height(), 62);
    EXPECT_GE(window->RecordGrid->viewport()->height(), 20 * 16);

    // A split the user made keeps its share of the height.
    ASSERT_TRUE(resized(QSize(1920, 1380)));
    const int right = window->RightSplitter->height();
    window->RightSplitter->setSizes({right / 2, right - right / 2});
    emit window->RightSplitter->splitterMoved(right / 2, 1);
    ASSERT_TRUE(resized(normal));
    const QList<int> sizes = window->RightSplitter->sizes();
    EXPECT_NEAR(double(sizes.value(0)) / (sizes.value(0) + sizes.value(1)), 0.5, 0.02);
}

TEST_F(HistoryWindow, SizeAndSplittersComeBackInTheNextWindow)
{
    load(tenRecords());
    // A size of the user's that the test's screen (800x600) has room for.
    window->showNormal();
    window->resize(790, 540);
    QCoreApplication::processEvents();
    window->SetPanelsVisible(true, true, true, true, true);
    QCoreApplication::processEvents();
    window->MainSplitter->setSizes({90, 500});
    window->BottomSplitter->setSizes({250, 750});
    // The charts over the map, the map at its least height.
    const int rightHeight = window->RightSplitter->height() - window->RightSplitter->handleWidth();
    const int mapLeast = window->PanelRightBottom->minimumSizeHint().height();
    window->RightSplitter->setSizes({rightHeight - mapLeast, mapLeast});
    QCoreApplication::processEvents();
    const QList<int> main = window->MainSplitter->sizes();
    const QList<int> bottom = window->BottomSplitter->sizes();
    const QList<int> right = window->RightSplitter->sizes();
    window->close();
    window.reset();

    // The next window opens at that size, not maximised, with the splitters
    // as they were left once it is loaded and laid out.
    SetUp();
    EXPECT_EQ(window->size(), QSize(790, 540));
    load(tenRecords());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), QSize(790, 540));
    EXPECT_EQ(window->MainSplitter->sizes(), main);
    EXPECT_EQ(window->BottomSplitter->sizes(), bottom);
    EXPECT_EQ(window->RightSplitter->sizes(), right);
}

// A saved size that cannot be read is no saved size, nor is one smaller than
// the window's least size (a pixel or two, never a user's): the window opens
// as the first one does, maximised, and its splitters are laid out anew.
TEST_F(HistoryWindow, ADamagedSavedSizeOpensTheWindowAsTheFirstOne)
{
    // Not base64; the mark and version of a saved geometry and nothing after;
    // a pixel; two; a pixel less than the window's least width.
    const QSize least = QLayout::closestAcceptableSize(window.get(), QSize(0, 0));
    const auto splits = [&] {
        return std::vector<QList<int>>{window->MainSplitter->sizes(), window->BottomSplitter->sizes(),
                                       window->RightSplitter->sizes()};
    };
    // The first window's splits; the window left with splits of the user's.
    load(tenRecords());
    QCoreApplication::processEvents();
    const std::vector<QList<int>> first = splits();
    window->MainSplitter->setSizes({200, 10000});
    window->BottomSplitter->setSizes({120, 10000});
    window->RightSplitter->setSizes({10000, 150});
    QCoreApplication::processEvents();
    window->close();
    QStringList userSplits;
    for (const char *name : {"HorizSplitter", "VertSplitter", "HorizRightSplitter"})
        userSplits << QStringLiteral("HistoryWindow.") + QLatin1String(name);
    QStringList left;
    for (const QString &name : userSplits)
        left << WinRegistry::ReadString(WindowPlacement::RegistryKey(), name, QString());
    for (const QString &stored : {QStringLiteral("not base64 at all!"), QStringLiteral("AdnQywADAAA="),
                                  TestEnv::SavedGeometry(3, QRect(100, 100, 1, 1)),
                                  TestEnv::SavedGeometry(3, QRect(100, 100, 2, 2)),
                                  TestEnv::SavedGeometry(3, QRect(QPoint(100, 100), least - QSize(1, 0)))}) {
        SCOPED_TRACE(stored.toStdString());
        window.reset();
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("HistoryWindow.Geometry"),
                                             stored));
        for (qsizetype i = 0; i < userSplits.size(); ++i)
            ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), userSplits[i], left[i]));
        SetUp();
        load(tenRecords());
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isMaximized());
        EXPECT_EQ(splits(), first);
        window->close();
    }
}

// Saved splits as a damaged registry or a user's edit leaves them, in each
// of the window's three splitters at once: the window opens, loaded and laid
// out, within a second, each splitter's panes inside its room and at least
// their least sizes; a value that is none leaves each splitter as the window
// lays it out without one.
TEST_F(HistoryWindow, SavedSplitsOfAnyValuesOpenTheWindowAtOnce)
{
    const auto splitters = [&] {
        return std::vector<QSplitter *>{window->MainSplitter, window->BottomSplitter, window->RightSplitter};
    };
    const struct
    {
        QString name;
        Qt::Orientation orientation;
    } values[] = {{QStringLiteral("HistoryWindow.HorizSplitter"), Qt::Vertical},
                  {QStringLiteral("HistoryWindow.VertSplitter"), Qt::Horizontal},
                  {QStringLiteral("HistoryWindow.HorizRightSplitter"), Qt::Vertical}};
    // The size the user left and the splits given (none: no values). The
    // last window goes first: it saves its own values as it closes.
    const auto stored = [&](const std::optional<QList<int>> &sizes) {
        window.reset();
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("HistoryWindow.Geometry"),
                                             TestEnv::SavedGeometry(3, QRect(QPoint(5, 5), QSize(790, 540)))));
        for (const auto &v : values)
            ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), v.name,
                                                 sizes ? TestEnv::SplitterState(*sizes, v.orientation) : QString()));
    };
    const auto opened = [&] {
        SetUp();
        load(tenRecords());
        QCoreApplication::processEvents();
        std::vector<QList<int>> sizes;
        for (const QSplitter *splitter : splitters())
            sizes.push_back(splitter->sizes());
        return sizes;
    };
    ASSERT_NO_FATAL_FAILURE(stored(std::nullopt));
    const std::vector<QList<int>> design = opened();
    constexpr int kMax = QWIDGETSIZE_MAX;
    const struct
    {
        const char *legend;
        QList<int> sizes;
        bool taken;
    } cases[] = {
        {"two panes near the int range and one of 40", {INT_MAX, INT_MAX, 40}, false},
        {"four of 2^30 and one of 100", {1 << 30, 1 << 30, 1 << 30, 1 << 30, 100}, false},
        {"one near the int range", {INT_MAX, 1}, false},
        {"one at INT_MIN", {INT_MIN, 300}, false},
        {"one below 0", {-2, 300}, false},
        {"one Qt never laid out (-1)", {-1, 300}, true},
        {"too few", {300}, false},
        {"past what a window can be together", {kMax, 1}, false},
        {"as large as a window can be", {kMax - 100, 100}, true},
        {"both at 0", {0, 0}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_NO_FATAL_FAILURE(stored(c.sizes));
        std::vector<QList<int>> sizes;
        {
            const TestEnv::HangGuard guard(
                QStringLiteral("the history window with saved splits %1").arg(QLatin1String(c.legend)), 20);
            QElapsedTimer opening;
            opening.start();
            sizes = opened();
            EXPECT_LT(opening.elapsed(), 1000);
        }
        for (size_t k = 0; k < sizes.size(); ++k) {
            const QSplitter *splitter = splitters()[k];
            SCOPED_TRACE(splitter->objectName().toStdString() + " " + ::testing::PrintToString(sizes[k]));
            const bool across = splitter->orientation() == Qt::Horizontal;
            int used = 0;
            for (int i = 0; i < splitter->count(); ++i) {
                const QWidget *pane = splitter->widget(i);
                if (pane->isHidden())
                    continue;
                const QSize least = QLayout::closestAcceptableSize(pane, QSize(0, 0));
                EXPECT_GE(sizes[k].value(i), across ? least.width() : least.height()) << "pane " << i;
                used += sizes[k].value(i) + (used > 0 ? splitter->handleWidth() : 0);
            }
            EXPECT_EQ(used, across ? splitter->width() : splitter->height());
            if (!c.taken) {
                EXPECT_EQ(sizes[k], design[k]);
            }
        }
    }
}

TEST_F(HistoryWindow, NothingLoadedHidesThePanelsAndDisablesTheDataCommands)
{
    window->show();
    window->SetPanelsVisible(true, true, true, true, true);
    EXPECT_FALSE(window->PanelLeft->isVisibleTo(window.get()));
    EXPECT_FALSE(window->FilterMenu->isEnabled());
    EXPECT_FALSE(window->RunMenu->isEnabled());
    load(tenRecords());
    EXPECT_TRUE(window->FilterMenu->isEnabled());
    window->close();
    EXPECT_FALSE(module->IsDataLoaded());
}

TEST_F(HistoryWindow, MenuShortcutsNameTheKeysAsPrintedOrInPolish)
{
    // Polish, as the program starts by default.
    ASSERT_TRUE(ProgramLanguage::Apply(QStringLiteral("pl")));
    load(tenRecords());
    const auto shown = [](const QKeySequence &k) { return k.toString(QKeySequence::NativeText); };
    QStringList records;
    for (const QAction *a : window->RecordsMenu->actions())
        if (!a->shortcut().isEmpty())
            records << a->text() + QStringLiteral(" [") + shown(a->shortcut()) + QStringLiteral("]");
    EXPECT_EQ(records.join(u'|').toStdString(),
              "Pierwszy [Home]|Odtwarzanie [Ctrl+R]|Ostatni [End]|Poprzedni [Strzałka w górę]|"
              "Następny [Strzałka w dół]|Przerwa [Ctrl+P]");

    // Every menu of the window: each key of a shortcut is named as printed
    // on it or in Polish.
    const QStringList names = {QStringLiteral("Home"), QStringLiteral("End"), QStringLiteral("PgUp"),
                               QStringLiteral("PgDn"), QStringLiteral("Ins"), QStringLiteral("Del"),
                               QStringLiteral("Esc"), QStringLiteral("Enter"), QStringLiteral("Spacja"),
                               QStringLiteral("Tabulator"), QStringLiteral("Backspace"),
                               QString::fromUtf8("Strzałka w górę"), QString::fromUtf8("Strzałka w dół"),
                               QString::fromUtf8("Strzałka w lewo"), QString::fromUtf8("Strzałka w prawo")};
    int shortcuts = 0;
    QList<const QMenu *> menus;
    for (const QAction *a : window->MainMenu->actions())
        if (a->menu())
            menus << a->menu();
    while (!menus.isEmpty()) {
        const QMenu *menu = menus.takeFirst();
        for (const QAction *a : menu->actions()) {
            if (a->menu())
                menus << a->menu();
            for (int i = 0; i < a->shortcut().count(); ++i) {
                ++shortcuts;
                const QString key = shown(QKeySequence(a->shortcut()[i].key()));
                const bool named = names.contains(key) || key.size() == 1
                    || (key.startsWith(u'F') && key.mid(1).toInt() > 0);
                EXPECT_TRUE(named) << menu->title().toStdString() << " / " << a->text().toStdString() << ": "
                                   << key.toStdString();
            }
        }
    }
    EXPECT_GE(shortcuts, 6);
}

TEST_F(HistoryWindow, ChartPagesTheObjectCannotHaveAreTakenOut)
{
    // The unknown device: no recorder, temperature or driver id; no
    // hardware bits; no fuel privilege.
    load(tenRecords(), 0x00);
    using M = TItineraryModule;
    for (int page : {M::FuelChart, M::TemperatureChart, M::DriverChart, M::WorkingTimeChart, M::EngineChart,
                     M::DistanceChart, M::OdometerChart, M::RotaChart})
        EXPECT_FALSE(window->IsChartPageShown(page)) << page;
    EXPECT_TRUE(window->IsChartPageShown(M::SpeedChart));
    EXPECT_TRUE(window->IsChartPageShown(M::DigitalChart));
    EXPECT_FALSE(window->RaportsMenu->menuAction()->isVisible());
}

TEST_F(HistoryWindow, ClosingTellsTheMainWindow)
{
    load(tenRecords());
    QSignalSpy closing(window.get(), &TCSOfflineForm::Closing);
    window->close();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stacja bazowa  CS"));
}

TEST(HistoryPictures, FollowedRecordMarker)
{
    struct Case
    {
        bool valid;
        int direction, speed, iconType;
        const char *picture;
    };
    const Case cases[] = {
        {true, 44, 50, 0, "GREEN_CAR_NN"},   {true, 45, 50, 0, "GREEN_CAR_NE"},   {true, 359, 50, 0, "GREEN_CAR_NW"},
        {true, 180, 50, 0, "GREEN_CAR_SS"},  {true, 90, 6, 0, "GREEN_CAR_00"},    {true, 90, 7, 0, "GREEN_CAR_EE"},
        {false, 90, 50, 0, "RED_CAR_00"},    {true, 400, 50, 0, "GREEN_CAR_00"},  {true, 44, 50, 1, "GREEN_CAR_NN_3D"},
        {false, 0, 0, 1, "RED_CAR_00_3D"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TItineraryModule::MarkerPicture(c.valid, c.direction, c.speed, c.iconType), QString::fromLatin1(c.picture))
            << c.direction << " " << c.speed;
}

} // namespace
