// The main window, the history window and the windows they open on the
// screens of a first day, 800x600, 1024x768 and 1366x768, framed by a real
// window manager (a title bar of some 25 pixels): maximised at first, then
// restored, each lies whole in the screen's work area, frame and all, and
// can be made as small as it lets itself be there; a history window closed
// and opened again, also from the driver's trips, comes back inside the
// screen. A history window's size left by the user on one screen is the size
// it opens at on a larger one (1920x1080), is cut to a smaller one while
// shown there, and is kept as the user's for the next larger screen. A
// history window left maximised with its splitters dragged comes back
// maximised with them as the user left them (1024x768, 1366x768 and
// 1920x1080), stores them again when closed untouched, and restored to its
// normal size has each splitter's panes inside its room. A
// dialog that keeps itself within its screen (ScreenFit::Keep), placed by
// its code where its frame would run off the work area, lies whole in it
// once framed. In each window, and in the alarm-rules editor, the map's
// info strip shows every read-out whole (the place name may give way, cut
// with "…" and whole in its tip) and its scale bar, chosen for whatever
// width the window gives it, also in a history window reopened at a size
// the user left. A history window maximised, restored and minimised while
// the window manager answers late leaves what a larger screen left as it
// was.
//
// Each screen is a virtual X server of its own (OnScreen::Run); the cases of
// WindowsOnScreen run there and skip anywhere else.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of the screen with each window
// maximised and restored.
#include "client/CSGroupDlg.h"
#include "client/HistoryRequests.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "records/CSObjectData.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/ChartTexts.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/OnEachScreen.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Driver 2 of the fake server's fleet, "Anna Nowak".
constexpr int kAnnaNowak = 2;

const QString kHistoryGeometry = QStringLiteral("HistoryWindow.Geometry");

// "1200x700" as a size.
QSize SizeOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

using SettledWindow::Maximise;
using SettledWindow::Restore;
using SettledWindow::Settled;

// With ORVEL_FORM_SHOTS=<folder>, a picture of the whole screen, frames and
// all, as <name>-<width>x<height>.png.
void ScreenShot(const QString &name)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    OnScreen::SaveScreen(QStringLiteral("%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
}

// What the map's info strip cuts, its map drawn: empty when every read-out
// shows whole inside the strip (unless withPlace, the place name may give
// way, cut at its end with "…", whole in its tip) and a scale bar is drawn,
// the one chosen for the strip as the window has laid it out (a zoom in and
// back out gives the same).
std::string StripCuts(TMapFramePanel &map, bool withPlace = false)
{
    SettleMapPanel(map);
    const TMapInfoPanel &strip = *map.GetInfoPanel();
    QStringList cut = MapStripCuts(strip, withPlace);
    if (strip.ScaleBar()->width() <= 0)
        cut << QStringLiteral("no scale bar beside \"%1\"").arg(strip.ScaleLabel()->text());
    const QString text = strip.ScaleLabel()->text();
    const int bar = strip.ScaleBar()->width();
    const bool deepest = map.IsMaxZoom();
    deepest ? map.ZoomOut() : map.ZoomIn();
    SettleMapPanel(map);
    deepest ? map.ZoomIn() : map.ZoomOut();
    SettleMapPanel(map);
    if (strip.ScaleLabel()->text() != text || strip.ScaleBar()->width() != bar)
        cut << QStringLiteral("scale \"%1\" over %2 px where a zoom in and out gives \"%3\" over %4 px")
                   .arg(text)
                   .arg(bar)
                   .arg(strip.ScaleLabel()->text())
                   .arg(strip.ScaleBar()->width());
    if (cut.isEmpty())
        return {};
    return QStringLiteral("strip of %1 px in %2 rows: %3")
        .arg(strip.width())
        .arg(strip.RowCount())
        .arg(cut.join(QStringLiteral("; ")))
        .toStdString();
}

// Checks a window maximised, then restored from maximised, with its map's
// strip (with placeWhole, maximised on a screen 1024 pixels wide or wider,
// the place name whole too); shot names it in the pictures.
void CheckMaximisedAndRestored(QWidget &window, TMapFramePanel *map, const char *legend, const char *shot,
                               bool placeWhole = true)
{
    SCOPED_TRACE(legend);
    ASSERT_NE(map, nullptr);
    if (!window.isMaximized())
        Maximise(window);
    // Maximised, the frame is the window manager's alone (and Qt may still
    // hold the margins of the normal frame): the window's own area counts.
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()))
        << "maximised: " << ::testing::PrintToString(window.geometry());
    EXPECT_EQ(StripCuts(*map, placeWhole && window.screen()->size().width() >= 1024), "") << "maximised";
    ScreenShot(QString::fromLatin1(shot) + QStringLiteral("-maximised"));
    Restore(window);
    EXPECT_EQ(WithinScreen::FrameOutside(window), QString()) << "restored from maximised";
    EXPECT_EQ(WithinScreen::LeastOutside(window, true), QString());
    EXPECT_EQ(StripCuts(*map), "") << "restored from maximised";
    ScreenShot(QString::fromLatin1(shot) + QStringLiteral("-default"));
}

class WindowsOnScreen : public SignedInOnScreen
{
};

TEST_F(WindowsOnScreen, MainWindow)
{
    TCSGroupForm &form = SignedInMainWindow();
    CheckMaximisedAndRestored(form, form.MapPanel, "main window", "main-window");
    CheckMaximisedAndRestored(form, form.MapPanel, "main window, maximised and restored again", "main-window-again");
}

TEST_F(WindowsOnScreen, HistoryWindowAndTheWindowsItOpens)
{
    SignedInMainWindow();
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    CheckMaximisedAndRestored(*history, history->MapPanel, "history window, first opened", "history-window");
    // Closed at its normal size and opened again: as it was left.
    Close(history);
    history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->isMaximized());
    EXPECT_EQ(WithinScreen::FrameOutside(*history), QString()) << "history window, reopened";
    EXPECT_EQ(StripCuts(*history->MapPanel), "") << "history window, reopened at its size";
    CheckMaximisedAndRestored(*history, history->MapPanel, "history window, reopened", "history-window-reopened");
    // Left by the user at sizes of their own where the screen has room, and
    // opened again at them.
    for (const QSize left : {QSize(900, 700), QSize(760, 540)}) {
        const QSize frame = WithinScreen::Frame(*history).size() - history->size();
        const QSize size = left.boundedTo(history->screen()->availableGeometry().size() - frame);
        const std::string legend = "history window left at " + std::to_string(size.width()) + "x"
                                 + std::to_string(size.height()) + " and reopened";
        history->resize(size);
        Settled(*history, false);
        Close(history);
        history = OpenHistory(101);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(StripCuts(*history->MapPanel), "") << legend;
    }
    Close(history);

    // The driver's trips, and a vehicle's history opened from them.
    TDriverTrackForm *trips = m_form->History->ShowDriverHistory(kAnnaNowak, TwoDaysAgo(9), TwoDaysAgo(13));
    ASSERT_NE(trips, nullptr);
    Settled(*trips, trips->isMaximized());
    // The trips' table keeps the larger share of the window, and the place
    // name may give way beside it.
    CheckMaximisedAndRestored(*trips, trips->MapPanel, "driver's trips", "driver-trips", false);
    int row = 1;
    while (row < trips->TrackGrid->rowCount() && trips->RowObjects[size_t(row)] < 0)
        ++row;
    ASSERT_LT(row, trips->TrackGrid->rowCount());
    const int vehicle = trips->RowObjects[size_t(row)];
    trips->TrackGrid->setCurrentCell(row, 0);
    trips->TrackGridDblClick(trips->TrackGrid);
    history = m_form->FindHistoryWindow(vehicle);
    ASSERT_NE(history, nullptr);
    Settled(*history, history->isMaximized());
    EXPECT_EQ(WithinScreen::FrameOutside(*history), QString()) << "history window, from the driver's trips";
    CheckMaximisedAndRestored(*history, history->MapPanel, "history window, from the driver's trips",
                              "history-from-driver-trips");
    Close(history);
    trips->close();
}

// The alarm-rules editor of a vehicle, opened from the row menu: its map's
// strip as it opens, maximised and restored. (Whether the editor itself
// fits the screen is the rules editor's own tests' matter.)
TEST_F(WindowsOnScreen, RulesEditorMap)
{
    TDestinationForm editor;
    TestEnv::KeptValue<TDestinationForm *> keptEditor{DestinationForm};
    DestinationForm = &editor;
    TCSGroupForm &form = SignedInMainWindow();
    form.SetCurrentRow(1);
    std::string opened = "not shown";
    std::string maximised = "not shown";
    std::string restored = "not shown";
    DialogShowings::Run(&editor, [&] { form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu); }, [&] {
        auto *map = dynamic_cast<TMapFramePanel *>(editor.MapPanel());
        if (!map)
            return;
        Settled(editor, editor.isMaximized());
        opened = StripCuts(*map);
        ScreenShot(QStringLiteral("rules-editor-opened"));
        Maximise(editor);
        maximised = StripCuts(*map);
        ScreenShot(QStringLiteral("rules-editor-maximised"));
        Restore(editor);
        restored = StripCuts(*map);
        ScreenShot(QStringLiteral("rules-editor-default"));
        // The rules as loaded: nothing is asked, nothing sent.
        DialogShowings::Key(&editor, Qt::Key_Escape);
    });
    EXPECT_EQ(opened, "") << "as it opens";
    EXPECT_EQ(maximised, "") << "maximised";
    EXPECT_EQ(restored, "") << "restored from maximised";
}

// The user leaves the history window at a size of their own on this screen
// (the handover's "Size", or as large as fits with room to spare) and closes
// it: the window's saved values go on in the handover.
TEST_F(WindowsOnScreen, HistorySizeLeftByTheUser)
{
    SignedInMainWindow();
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    Restore(*history);
    const QSize size = SizeOf(OnScreen::Taken(QStringLiteral("Size")));
    ASSERT_TRUE(size.isValid());
    history->resize(size);
    history->move(history->screen()->availableGeometry().topLeft() + QPoint(40, 40));
    Settled(*history, false);
    ASSERT_EQ(history->size(), size);
    ASSERT_EQ(WithinScreen::FrameOutside(*history), QString());
    Close(history);
    OnScreen::Hand(kHistoryGeometry, WinRegistry::ReadString(WindowPlacement::RegistryKey(), kHistoryGeometry, {}));
}

// The history window opens with the saved values handed over: at the size
// the user left where it fits the screen with its frame, else cut to the
// screen; closed without a change of size, it keeps the user's size for the
// next screen.
TEST_F(WindowsOnScreen, HistorySizeTakenOver)
{
    const QString saved = OnScreen::Taken(kHistoryGeometry);
    ASSERT_FALSE(saved.isEmpty());
    const QSize size = SizeOf(OnScreen::Taken(QStringLiteral("Size")));
    ASSERT_TRUE(size.isValid());
    SignedInMainWindow();
    WinRegistry::WriteString(WindowPlacement::RegistryKey(), kHistoryGeometry, saved);
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->isMaximized());
    EXPECT_EQ(WithinScreen::FrameOutside(*history), QString());
    const QRect area = history->screen()->availableGeometry();
    const QSize frame = WithinScreen::Frame(*history).size() - history->size();
    const QSize room = area.size() - frame;
    EXPECT_EQ(history->size(), size.boundedTo(room)) << "screen " << area.width() << "x" << area.height();
    EXPECT_EQ(StripCuts(*history->MapPanel), "") << "history window at the size handed over";
    Close(history);
    OnScreen::Hand(kHistoryGeometry, WinRegistry::ReadString(WindowPlacement::RegistryKey(), kHistoryGeometry, {}));
}

// The history window's values handed from one screen's run to the next:
// its size and its splitters.
const char *const kHistoryValues[] = {"Geometry", "HorizSplitter", "VertSplitter", "HorizRightSplitter"};

// The user drags the history window's bar between the charts and the map
// so that the charts are 520 px high (the window maximised as it opens) and
// closes it: the window's saved values and the map's share of the right
// side go on in the handover.
TEST_F(WindowsOnScreen, HistorySplitLeftByTheUser)
{
    SignedInMainWindow();
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->isMaximized());
    QTest::qWait(300);
    QWidget *bar = history->RightSplitter->handle(1);
    const QPoint from = bar->rect().center();
    const QPoint by(0, 520 - history->PanelRightTop->height());
    // The bar follows the mouse: one move, the release where the bar is.
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + by);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
    QTest::qWait(300);
    ASSERT_NEAR(history->PanelRightTop->height(), 520, 2) << "moved by " << by.y();
    const int chartsLeft = history->PanelRightTop->height();
    const int mapLeft = history->PanelRightBottom->height();
    Close(history);
    for (const char *value : kHistoryValues) {
        const QString name = QStringLiteral("HistoryWindow.") + QLatin1String(value);
        OnScreen::Hand(name, WinRegistry::ReadString(WindowPlacement::RegistryKey(), name, {}));
    }
    OnScreen::Hand(QStringLiteral("ChartsLeft"), QString::number(chartsLeft));
    OnScreen::Hand(QStringLiteral("MapLeft"), QString::number(mapLeft));
}

// Opened with what the larger screen left, in less room: the larger of the
// charts and the map gives way first, the smaller keeping its height while
// the larger is no lower (the map at least its least height: its bar and
// strip whole), and the speed chart's axis texts whole.
TEST_F(WindowsOnScreen, HistorySplitTakenOver)
{
    SignedInMainWindow();
    for (const char *value : kHistoryValues) {
        const QString name = QStringLiteral("HistoryWindow.") + QLatin1String(value);
        WinRegistry::WriteString(WindowPlacement::RegistryKey(), name, OnScreen::Taken(name));
    }
    const int chartsLeft = OnScreen::Taken(QStringLiteral("ChartsLeft")).toInt();
    const int mapLeft = OnScreen::Taken(QStringLiteral("MapLeft")).toInt();
    ASSERT_GT(chartsLeft, 0);
    ASSERT_GT(mapLeft, 0);
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    QTest::qWait(200);
    const int charts = history->PanelRightTop->height();
    const int map = history->PanelRightBottom->height();
    EXPECT_GE(map, history->PanelRightBottom->minimumSizeHint().height());
    const int room = charts + map;
    ASSERT_LT(room, chartsLeft + mapLeft);
    EXPECT_NEAR(chartsLeft < mapLeft ? charts : map, std::min({chartsLeft, mapLeft, room / 2}), 2)
        << "charts " << charts << " px, map " << map << " px, left " << chartsLeft << ", " << mapLeft;
    history->GraphPageControl->setCurrentIndex(0);
    EXPECT_EQ(ChartTexts::Findings(*history).join(QStringLiteral("; ")), QString());
    EXPECT_EQ(StripCuts(*history->MapPanel), "");
    ScreenShot(QStringLiteral("history-split-taken-over"));
    Close(history);
}

// The history window's splitters, as the window has them and as its stored
// values hold them.
std::vector<QList<int>> HistorySplits(const TCSOfflineForm &history)
{
    return {history.MainSplitter->sizes(), history.BottomSplitter->sizes(), history.RightSplitter->sizes()};
}

std::vector<QList<int>> StoredHistorySplits()
{
    std::vector<QList<int>> stored;
    for (const char *value : {"HorizSplitter", "VertSplitter", "HorizRightSplitter"})
        stored.push_back(TestEnv::SplitterSizes(WinRegistry::ReadString(
            WindowPlacement::RegistryKey(), QStringLiteral("HistoryWindow.") + QLatin1String(value), {})));
    return stored;
}

// Drags a splitter's bar by that many pixels across it, as the user does.
void DragBar(QSplitter *splitter, int by)
{
    QWidget *bar = splitter->handle(1);
    const QPoint from = bar->rect().center();
    const QPoint offset = splitter->orientation() == Qt::Horizontal ? QPoint(by, 0) : QPoint(0, by);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + offset / 20);
    QTest::mouseMove(bar, from + offset);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + offset);
    QTest::qWait(300);
}

// The user drags the history window's bars while it is maximised, as it
// opens: the bar between the records and the charts to either end and
// between, the bar between the charts and the map to either end; after
// each the window is closed. Opened again, maximised, every splitter has
// the panes the user left (the window manager shows the window at its
// normal size before it maximises it), and closed untouched the window
// stores them again. Restored to its normal size, each splitter's panes lie
// inside its room, each at least its least size.
TEST_F(WindowsOnScreen, HistoryMaximisedSplitsKept)
{
    SignedInMainWindow();
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->isMaximized());
    const struct
    {
        const char *legend;
        bool records; // the bar between the records and the charts, else the one below the charts
        int by;
    } drags[] = {
        {"the records' bar to its right end", true, 10000},
        {"the records' bar to its left end", true, -10000},
        {"the records' bar between", true, 0},
        {"the charts' bar to its bottom end", false, 10000},
        {"the charts' bar to its top end", false, -10000},
    };
    for (const auto &d : drags) {
        SCOPED_TRACE(d.legend);
        QSplitter *splitter = d.records ? history->BottomSplitter : history->RightSplitter;
        DragBar(splitter, d.by != 0 ? d.by : splitter->width() / 3);
        const std::vector<QList<int>> left = HistorySplits(*history);
        Close(history);
        const std::vector<QList<int>> stored = StoredHistorySplits();
        ASSERT_EQ(stored, left);

        history = OpenHistory(101);
        ASSERT_NE(history, nullptr);
        EXPECT_TRUE(history->isMaximized());
        EXPECT_EQ(HistorySplits(*history), left) << "opened again";
        Close(history);
        EXPECT_EQ(StoredHistorySplits(), stored) << "closed untouched";
        history = OpenHistory(101);
        ASSERT_NE(history, nullptr);
    }
    Restore(*history);
    for (const QSplitter *splitter : history->findChildren<QSplitter *>()) {
        SCOPED_TRACE(splitter->objectName().toStdString() + " restored: "
                     + ::testing::PrintToString(splitter->sizes()));
        if (!splitter->isVisibleTo(history))
            continue;
        const bool across = splitter->orientation() == Qt::Horizontal;
        int used = 0;
        for (int i = 0; i < splitter->count(); ++i) {
            const QWidget *pane = splitter->widget(i);
            if (pane->isHidden())
                continue;
            const QSize least = QLayout::closestAcceptableSize(pane, QSize(0, 0));
            EXPECT_GE(splitter->sizes().value(i), across ? least.width() : least.height()) << "pane " << i;
            used += splitter->sizes().value(i) + (used > 0 ? splitter->handleWidth() : 0);
        }
        EXPECT_EQ(used, across ? splitter->width() : splitter->height());
    }
    EXPECT_EQ(StripCuts(*history->MapPanel), "") << "restored";
    Close(history);
}

// Dialogs kept within their screen, placed by their code at the work area's
// corner, larger than it, or past its far corner, or left to Qt to place
// while their layout wants more than the area: framed by the window
// manager, each lies whole in the area, at the size asked for as far as the
// area has room for it with the real frame.
TEST_F(WindowsOnScreen, KeptDialogsPlacedAtTheEdges)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize larger = area.size() + QSize(100, 100);
    const struct
    {
        const char *legend;
        QRect placed; // invalid: not placed
        QSize least;  // the layout's need
    } cases[] = {
        {"at the area's top-left corner", QRect(area.topLeft(), QSize(300, 200)), QSize()},
        {"larger than the area", QRect(area.topLeft(), larger), QSize()},
        {"past the area's bottom-right corner", QRect(area.bottomRight() - QPoint(150, 100), QSize(300, 200)), QSize()},
        {"placed, its layout larger than the area", QRect(area.topLeft() + QPoint(50, 50), QSize(300, 200)), larger},
        {"not placed, its layout larger than the area", QRect(), larger},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Alarmy"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
        if (c.least.isValid())
            button->setMinimumSize(c.least);
        layout->addWidget(button);
        ScreenFit::Keep(&dialog);
        if (c.placed.isValid())
            dialog.setGeometry(c.placed);
        const QSize asked = c.placed.isValid() ? c.placed.size() : dialog.size();
        dialog.show();
        // Framed by the window manager, not only shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(TestEnv::waitFor([&] { return WithinScreen::Framed(dialog); }, 5000));
        ASSERT_TRUE(Settled(dialog, false));
        EXPECT_EQ(WithinScreen::FrameOutside(dialog), QString());
        const QSize frame = WithinScreen::Frame(dialog).size() - dialog.size();
        const QSize room = area.size() - frame;
        EXPECT_LE(dialog.minimumWidth(), room.width());
        EXPECT_LE(dialog.minimumHeight(), room.height());
        // As wide as its title at the least.
        EXPECT_EQ(dialog.size(), asked.boundedTo(room).expandedTo(dialog.minimumSize()));
    }
}

// The window manager answers late, as one starved on a loaded machine does:
// it stops after each request and goes on a while later. The history window
// opened with what a larger screen left (2400x1300 at its normal size, cut
// to this screen), then maximised, restored, minimised and restored as the
// screen sweep takes it: each wait returns once the window manager has the
// window so and the window has taken it in, and closed, the window leaves
// what the larger screen left as it was.
TEST_F(WindowsOnScreen, HistoryWindowWhileTheWindowManagerAnswersLate)
{
    SignedInMainWindow();
    const QString larger = TestEnv::SavedGeometry(3, QRect(80, 60, 2400, 1300));
    WinRegistry::WriteString(WindowPlacement::RegistryKey(), kHistoryGeometry, larger);
    TCSOfflineForm *history = OpenHistory(101);
    ASSERT_NE(history, nullptr);
    ASSERT_FALSE(history->isMaximized());
    QTimer goOn;
    goOn.setSingleShot(true);
    QObject::connect(&goOn, &QTimer::timeout, [this] { m_manager->GoOn(); });
    const struct
    {
        const char *legend;
        bool (*ask)(QWidget &);
        bool maximised;
        bool minimised;
    } steps[] = {
        {"maximised", SettledWindow::Maximise, true, false},
        {"restored", SettledWindow::Restore, false, false},
        {"minimised", SettledWindow::Minimise, false, true},
        {"restored from minimised", SettledWindow::Restore, false, false},
        {"maximised again", SettledWindow::Maximise, true, false},
        {"restored again", SettledWindow::Restore, false, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.legend);
        m_manager->Stop();
        goOn.start(1500);
        EXPECT_TRUE(step.ask(*history));
        const SettledWindow::Answer answer = SettledWindow::WindowManagerAnswer(*history);
        EXPECT_EQ(answer.maximised, step.maximised) << "as the window manager has it";
        EXPECT_EQ(answer.minimised, step.minimised) << "as the window manager has it";
        EXPECT_EQ(SettledWindow::Disagreement(*history), QString());
        goOn.stop();
        m_manager->GoOn();
    }
    Close(history);
    const TestEnv::SavedWindowState saved =
        TestEnv::ReadSavedGeometry(WinRegistry::ReadString(WindowPlacement::RegistryKey(), kHistoryGeometry, {}));
    EXPECT_EQ(saved.normal.size(), QSize(2400, 1300));
    EXPECT_FALSE(saved.maximised);
}

// ---------------------------------------------------------------- the table

class WindowsFitTheScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (OnScreen::Size().isValid())
            GTEST_SKIP() << "runs the screens";
    }

    OnScreen::Result Run(QSize screen, const char *cases)
    {
        return OnScreen::Run(screen, QStringLiteral("WindowsOnScreen.") + QString::fromLatin1(cases),
                             m_dir.filePath(QStringLiteral("handover.ini")));
    }

    QTemporaryDir m_dir;
};

// Each screen a test of its own (CTest runs them side by side).
class WindowsFitEachScreen : public OnEachScreen
{
protected:
    void RunCases(const char *cases)
    {
        EXPECT_TRUE(RunOnThisScreen(QStringLiteral("WindowsOnScreen.") + QString::fromLatin1(cases)).Passed())
            << cases << ": see the run's output above";
    }
};

TEST_P(WindowsFitEachScreen, MainWindowAndHistoryWindows)
{
    RunCases("MainWindow");
    RunCases("HistoryWindowAndTheWindowsItOpens");
    RunCases("RulesEditorMap");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowsFitEachScreen,
                         ::testing::Values(QSize(800, 600), QSize(1024, 768), QSize(1366, 768)), ScreenName);

class MaximisedSplitsEachScreen : public WindowsFitEachScreen
{
};

TEST_P(MaximisedSplitsEachScreen, HistoryMaximisedSplitsKept)
{
    RunCases("HistoryMaximisedSplitsKept");
}

INSTANTIATE_TEST_SUITE_P(Screens, MaximisedSplitsEachScreen,
                         ::testing::Values(QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)), ScreenName);

TEST_F(WindowsFitTheScreen, KeptDialogsOnASmallScreen)
{
    const OnScreen::Result run = Run(QSize(800, 600), "KeptDialogsPlacedAtTheEdges");
    EXPECT_TRUE(run.Passed()) << run.output.toStdString();
}

TEST_F(WindowsFitTheScreen, HistoryWindowWhileTheWindowManagerAnswersLate)
{
    const OnScreen::Result run = Run(QSize(800, 600), "HistoryWindowWhileTheWindowManagerAnswersLate");
    EXPECT_TRUE(run.Passed()) << run.output.toStdString();
}

TEST_F(WindowsFitTheScreen, HistorySplitGoesToASmallerScreen)
{
    const OnScreen::Result left = Run(QSize(1920, 1080), "HistorySplitLeftByTheUser");
    ASSERT_TRUE(left.Passed()) << left.output.toStdString();
    const OnScreen::Result taken = Run(QSize(1024, 768), "HistorySplitTakenOver");
    EXPECT_TRUE(taken.Passed()) << taken.output.toStdString();
}

TEST_F(WindowsFitTheScreen, HistorySizeGoesFromScreenToScreen)
{
    // Left at 1200x700 on a 1366x768 screen; opened on a larger screen, then
    // on smaller ones and on the larger again.
    OnScreen::Hand(QStringLiteral("Size"), QStringLiteral("1200x700"), m_dir.filePath(QStringLiteral("handover.ini")));
    const OnScreen::Result left = Run(QSize(1366, 768), "HistorySizeLeftByTheUser");
    ASSERT_TRUE(left.Passed()) << left.output.toStdString();
    for (const QSize screen : {QSize(1920, 1080), QSize(1024, 768), QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        const OnScreen::Result taken = Run(screen, "HistorySizeTakenOver");
        EXPECT_TRUE(taken.Passed()) << taken.output.toStdString();
    }
}

} // namespace
