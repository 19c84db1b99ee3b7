// The vehicle table's columns when texts arrive after the table was filled
// and fitted: the fleet's first records carry positions the map names no
// city for, later pushed records bring the cities (from a generated plan on
// the real map panel). On a screen larger than the window's normal size
// (the offscreen platform with the screen of widescreen.json), maximised and
// at the normal size: the city reads whole where the table has room, the
// columns never grow past the table. A column the user widened or narrowed
// by dragging its border keeps that width through every later fit (texts
// that arrive, maximising and restoring, the column chooser, the table
// shown full width, sorting, signing in again, a restart); only the columns
// the user never touched grow with their texts.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of the window in each state.
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInOnAPlan.h"
#include "tests/client/SignedInWindow.h"
#include "tests/client/VehicleTableOnAPlan.h"
#include "tests/support/CutTexts.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace VehicleTableOnAPlan;

class VehicleTableLateTexts : public ::testing::Test, protected Fleet
{
};

// The column chooser's OK with one column's box set or cleared.
void ChooseColumn(TCSGroupForm &form, int logical, bool shown)
{
    const auto ran = OnModal<TCSGroupColumnsForm>([logical, shown](TCSGroupColumnsForm *dialog) {
        for (const auto &[column, box] : dialog->ColumnBoxes())
            if (column == logical)
                box->setChecked(shown);
        dialog->OkButton->click();
    });
    form.SelectColumnsSBClick(form.SelectColumnsSB);
    EXPECT_TRUE(*ran);
    QApplication::processEvents();
}

} // namespace

TEST_F(VehicleTableLateTexts, CitiesThatArriveLaterReadWholeWhereTheTableHasRoom)
{
    const struct
    {
        const char *legend;
        bool maximised;
        int panelWidth;  // the table panel's width the user set, 0: the built-in one
        int userWidened; // logical column the user widens before the cities come, -1: none
    } cases[] = {
        {"maximised, a wide table", true, 640, -1},
        {"maximised, a wide table, the GPS time widened by the user", true, 640, C::GpsTime},
        {"maximised", true, 0, -1},
        {"normal size", false, 0, -1},
        {"normal size, the speed widened by the user", false, 0, C::Speed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox registry;
        WriteSettings(c.panelWidth);
        ForgetRows();
        TCSGroupForm form;
        if (!ScreenWiderThanNormal(form))
            GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
        // The fleet's first records: positions without a city; the table
        // is filled and fitted as a table command leaves it.
        ASSERT_NO_FATAL_FAILURE(ShowFirstRecords(form, c.maximised));
        const int cityColumn = form.Columns.LogicalToVisibleIndex[C::City];
        ASSERT_GE(cityColumn, 0);
        ASSERT_EQ(form.GetCell(C::City, 1), QString());
        QTableView *grid = form.ObjStringGrid;
        ASSERT_LT(ColumnsWidth(grid), grid->viewport()->width()) << "the table has room before the cities come";

        int widened = -1, widenedTo = 0;
        if (c.userWidened >= 0) {
            widened = form.Columns.LogicalToVisibleIndex[c.userWidened];
            widenedTo = grid->columnWidth(widened) + (grid->viewport()->width() - ColumnsWidth(grid)) / 3;
            DragColumnTo(form, c.userWidened, widenedTo);
        }
        std::map<int, int> widthsBefore;
        for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
            widthsBefore[i] = grid->columnWidth(i);

        CitiesArrive(form);
        const auto [longest, cityNeed] = LongestCity(form);
        ASSERT_FALSE(longest.isEmpty()) << "the plan names the town's places";
        const int others = ColumnsWidth(grid) - grid->columnWidth(cityColumn);

        // Never past the table; what the user set stays; the city whole
        // where the other columns leave it room, else as wide as they let it.
        EXPECT_LE(ColumnsWidth(grid), grid->viewport()->width());
        if (widened >= 0) {
            EXPECT_EQ(grid->columnWidth(widened), widenedTo);
        }
        for (const auto &[column, width] : widthsBefore)
            EXPECT_GE(grid->columnWidth(column), width) << "column " << column;
        if (others + cityNeed <= grid->viewport()->width())
            EXPECT_GE(grid->columnWidth(cityColumn), cityNeed)
                << "\"" << longest.toStdString() << "\": table " << grid->viewport()->width() << ", columns "
                << ColumnsWidth(grid);
        else
            EXPECT_EQ(ColumnsWidth(grid), grid->viewport()->width()) << "the city as wide as the table lets it";
        CutTexts::SaveShot(form, QStringLiteral("late-cities-") + QString::fromLatin1(c.legend)
                                     .replace(QStringLiteral(", "), QStringLiteral("-"))
                                     .replace(u' ', u'-'));
        form.hide();
    }
}

// The user narrows the name or the GPS-time column by dragging its border,
// below what its texts need; then the window goes on: the cities arrive
// (and one outgrows its column while the table has room), the window is
// restored and maximised, the column chooser switches a column on or off,
// the table is shown full width and beside the map again. After each step
// the narrowed column has the width the user gave it; the city column,
// which the user never touched, reads whole where the table has room.
TEST_F(VehicleTableLateTexts, AColumnTheUserNarrowedStaysNarrowedThroughLaterFits)
{
    using Step = std::pair<const char *, std::function<void(TCSGroupForm &)>>;
    const Step cities{"the cities arrive", [this](TCSGroupForm &form) { CitiesArrive(form); }};
    const Step maximise{"maximised", [](TCSGroupForm &form) { ShowMainWindowAt(form, true); }};
    const Step restore{"restored", [](TCSGroupForm &form) { ShowMainWindowAt(form, false); }};
    const Step driverOn{"the driver column switched on", [](TCSGroupForm &form) { ChooseColumn(form, C::Driver, true); }};
    const Step speedOff{"the speed column switched off", [](TCSGroupForm &form) { ChooseColumn(form, C::Speed, false); }};
    const Step sortByName{"sorted by a double click on the name's heading", [](TCSGroupForm &form) {
                              QWidget *headings = form.ObjStringGrid->horizontalHeader()->viewport();
                              const int column = form.Columns.LogicalToVisibleIndex[C::Name];
                              const QPoint at(form.ObjStringGrid->horizontalHeader()->sectionViewportPosition(column)
                                                  + form.ObjStringGrid->columnWidth(column) / 2,
                                              headings->height() / 2);
                              QTest::mouseClick(headings, Qt::LeftButton, {}, at);
                              QTest::mouseDClick(headings, Qt::LeftButton, {}, at);
                              QTest::mouseRelease(headings, Qt::LeftButton, {}, at);
                              QApplication::processEvents();
                          }};
    const Step fullWidth{"the table full width or back beside the map", [](TCSGroupForm &form) {
                             form.ShowNamesSpeedButtonClick(form.ShowNamesSpeedButton);
                             QApplication::processEvents();
                         }};
    const struct
    {
        const char *legend;
        int logical;    // the column the user narrows
        bool maximised; // the window's state when the user narrows it
        std::vector<Step> steps;
    } cases[] = {
        {"name, maximised", C::Name, true, {cities, restore, maximise}},
        {"GPS time, maximised", C::GpsTime, true, {cities, restore, maximise}},
        {"name, normal size", C::Name, false, {maximise, cities, restore}},
        {"GPS time, normal size", C::GpsTime, false, {maximise, restore, cities}},
        {"name, the chooser", C::Name, true, {driverOn, cities, speedOff}},
        {"GPS time, the chooser", C::GpsTime, true, {speedOff, driverOn, cities}},
        {"name, the table full width", C::Name, true, {fullWidth, cities, fullWidth}},
        {"GPS time, the table full width", C::GpsTime, true, {cities, fullWidth, fullWidth}},
        {"name, sorted", C::Name, true, {sortByName, cities}},
        {"GPS time, sorted", C::GpsTime, true, {sortByName, cities, restore}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox registry;
        WriteSettings(0);
        ForgetRows();
        TCSGroupForm form;
        if (!ScreenWiderThanNormal(form))
            GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
        ASSERT_NO_FATAL_FAILURE(ShowFirstRecords(form, c.maximised));
        QTableView *grid = form.ObjStringGrid;
        ASSERT_LT(ColumnsWidth(grid), grid->viewport()->width()) << "the table has room";

        const int fitted = LogicalWidth(form, c.logical);
        const int narrowed = fitted / 2;
        DragColumnTo(form, c.logical, narrowed);
        ASSERT_EQ(LogicalWidth(form, c.logical), narrowed) << "the drag reached the header";

        for (const auto &[what, step] : c.steps) {
            step(form);
            EXPECT_EQ(LogicalWidth(form, c.logical), narrowed) << "after: " << what << " (fitted " << fitted << ")";
        }
        // The city column grew with its texts wherever the others leave it room.
        const auto [longest, cityNeed] = LongestCity(form);
        ASSERT_FALSE(longest.isEmpty()) << "the plan names the town's places";
        const int others = ColumnsWidth(grid) - LogicalWidth(form, C::City);
        if (others + cityNeed <= grid->viewport()->width()) {
            EXPECT_GE(LogicalWidth(form, C::City), cityNeed) << "\"" << longest.toStdString() << "\"";
        }
        CutTexts::SaveShot(form, QStringLiteral("narrowed-") + QString::fromLatin1(c.legend)
                                     .replace(QStringLiteral(", "), QStringLiteral("-"))
                                     .replace(u' ', u'-'));
        form.hide();
    }
}

// The widths the user set are the user's also in the next window: the name
// column narrowed by a drag and saved at close stays as it is when the
// cities arrive. The city column, which the user never touched, grows with
// its texts also after a restart, though its width was saved at close too;
// so does a width an earlier version stored (without the mark this one
// writes beside it), as it did in that version.
TEST_F(VehicleTableLateTexts, WidthsTheUserSetBeforeARestartAreKept)
{
    const struct
    {
        const char *legend;
        bool storedByEarlierVersion; // else narrowed by a drag and saved at close
    } cases[] = {
        {"narrowed by a drag and saved at close", false},
        {"stored by an earlier version", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox registry;
        WriteSettings(0);
        int narrowed = 40;
        if (c.storedByEarlierVersion) {
            WinRegistry::WriteInteger(ClientStartup::ClientKey + QStringLiteral("\\COLUMNS"),
                                      QStringLiteral("ObjColWidth3"), narrowed);
        } else {
            ForgetRows();
            TCSGroupForm first;
            if (!ScreenWiderThanNormal(first))
                GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
            ASSERT_NO_FATAL_FAILURE(ShowFirstRecords(first, true));
            narrowed = LogicalWidth(first, C::Name) / 2;
            DragColumnTo(first, C::Name, narrowed);
            ASSERT_EQ(LogicalWidth(first, C::Name), narrowed);
            first.close();
        }

        ForgetRows();
        TCSGroupForm next;
        EXPECT_EQ(LogicalWidth(next, C::Name), narrowed) << "as the window starts";
        ASSERT_NO_FATAL_FAILURE(ShowFirstRecords(next, true));
        if (c.storedByEarlierVersion) {
            // The names need more than 40 pixels: the table's width grows.
            EXPECT_GT(LogicalWidth(next, C::Name), narrowed) << "after the first fill";
        } else {
            EXPECT_EQ(LogicalWidth(next, C::Name), narrowed) << "after the first fill";
        }
        const int nameAfterFill = LogicalWidth(next, C::Name);
        const int cityBefore = LogicalWidth(next, C::City);
        CitiesArrive(next);
        EXPECT_EQ(LogicalWidth(next, C::Name), nameAfterFill) << "after the cities came";
        const auto [longest, cityNeed] = LongestCity(next);
        ASSERT_FALSE(longest.isEmpty());
        if (!c.storedByEarlierVersion) {
            EXPECT_LT(cityBefore, cityNeed) << "a city longer than the width saved at close";
        }
        QTableView *grid = next.ObjStringGrid;
        const int others = ColumnsWidth(grid) - LogicalWidth(next, C::City);
        if (cityBefore < cityNeed && others + cityNeed <= grid->viewport()->width()) {
            EXPECT_GE(LogicalWidth(next, C::City), cityNeed) << "the city column grows after a restart";
        }
        ShowMainWindowAt(next, false);
        ShowMainWindowAt(next, true);
        if (!c.storedByEarlierVersion) {
            EXPECT_EQ(LogicalWidth(next, C::Name), narrowed) << "restored and maximised again";
        }
        next.hide();
    }
}

namespace {

// The window signed in to the fake monitoring server, the whole fleet in
// the table from the first login, the generated plan on its map.
class VehicleTableSignedIn : public SignedInOnAPlan
{
};

} // namespace

// The user narrows the name and the GPS-time columns; the link drops and
// the window signs in again, which fills the table's rows anew from the
// subscribe answer, and records keep coming. The columns keep the widths
// the user gave them.
TEST_F(VehicleTableSignedIn, ColumnsTheUserNarrowedStaySoWhenTheWindowSignsInAgain)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.2")}));
    WriteMapSettings();
    TCSGroupForm form;
    if (!ScreenWiderThanNormal(form))
        GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
    ASSERT_TRUE(ShowSignedIn(form));
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.RowCount() > 2; }, 5000));
    QTest::qWait(300);
    std::map<int, int> narrowed;
    for (const int logical : {int(C::Name), int(C::GpsTime)}) {
        narrowed[logical] = LogicalWidth(form, logical) / 2;
        DragColumnTo(form, logical, narrowed[logical]);
        ASSERT_EQ(LogicalWidth(form, logical), narrowed[logical]);
    }
    QTest::qWait(300);
    for (const auto &[logical, width] : narrowed)
        EXPECT_EQ(LogicalWidth(form, logical), width) << "column " << logical << " while records come";

    m_server.stop();
    ASSERT_TRUE(TestEnv::waitFor([] { return !Connection().IsSignedIn(); }, 5000));
    ASSERT_TRUE(m_server.restart());
    ASSERT_FALSE(m_server.waitForRequest(QStringLiteral("SUBSCRIBE"), 10000).isEmpty()) << "the first fill";
    ASSERT_FALSE(m_server.waitForRequest(QStringLiteral("SUBSCRIBE"), 10000).isEmpty()) << "signed in again";
    QTest::qWait(500);
    for (const auto &[logical, width] : narrowed)
        EXPECT_EQ(LogicalWidth(form, logical), width) << "column " << logical << " after signing in again";

    // The table filled anew by its commands: "Odswież listę obiektów" and
    // "Dodaj wszystkie obiekty".
    form.ObjectListRefreshMenuClick(form.ObjectListRefreshMenu);
    QTest::qWait(100);
    for (const auto &[logical, width] : narrowed)
        EXPECT_EQ(LogicalWidth(form, logical), width) << "column " << logical << " after the list was refreshed";
    form.AddAllMenuClick(form.AddAllMenu);
    QTest::qWait(100);
    for (const auto &[logical, width] : narrowed)
        EXPECT_EQ(LogicalWidth(form, logical), width) << "column " << logical << " after every object was added";
    form.close();
}
