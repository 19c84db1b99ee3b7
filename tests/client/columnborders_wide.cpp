// A double click on a column's border in every grid that keeps the widths
// the user gives its columns: the vehicle table, the history window's record
// and trip grids, the driver's trips and the alarm-rules editor's points. In
// each, and for each visible column, after the user first dragged the border
// to half the width: the column shows its heading and every text whole as
// the grid draws them (its fonts, bold, padding, the pictures before a
// text), also with a hand that moves a pixel or two on each press; longer
// texts that come later widen it (it is the program's again, the vehicle
// table stores it so); a drag afterwards is the user's again and is kept.
// The vehicle table's city column, double-clicked before the cities come,
// shows them whole when they come, also after a restart.
//
// On the offscreen platform with the screen of widescreen.json, where the
// main window maximised leaves its table room.
#include "client/CSGroupDlg.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "libwin/MapDefs.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/VehicleTableOnAPlan.h"
#include "tests/offline/BuiltHistoryWindow.h"
#include "tests/offline/ChartFixture.h"
#include "tests/offline/HistoryFixture.h"
#include "tests/support/CutTexts.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace VehicleTableOnAPlan;

// One grid shown with its first texts, in its window.
class Grid
{
public:
    virtual ~Grid() = default;
    virtual QTableView *View() = 0;
    // Longer texts come to its columns as they come to that grid.
    virtual void LongerTextsArrive() = 0;
    // The grid is fitted anew with the texts it has.
    virtual void Refit() = 0;
    // Whether the grid stores the column's width as the user's, where it
    // stores the widths.
    virtual std::optional<bool> StoredAsTheUsers(int) { return std::nullopt; }
};

// ---------------------------------------------------------------- the vehicle table

class VehicleTable : public Grid
{
public:
    // Skips (nullptr) where the screen leaves the table no room.
    static std::unique_ptr<VehicleTable> Open()
    {
        auto grid = std::unique_ptr<VehicleTable>(new VehicleTable);
        grid->m_fleet.WriteSettings(800);
        Fleet::ForgetRows();
        grid->m_form = std::make_unique<TCSGroupForm>();
        if (!ScreenWiderThanNormal(*grid->m_form))
            return nullptr;
        grid->m_fleet.ShowFirstRecords(*grid->m_form, true);
        return grid;
    }
    QTableView *View() override { return m_form->ObjStringGrid; }
    void LongerTextsArrive() override
    {
        // Longer names, read again with the records that bring the cities.
        for (int i = 0; i < kObjects; ++i)
            ObjectDataStore.GetOrCreateObject(kFirstObject + i).Name =
                QStringLiteral("Ciężarówka chłodnia %1 Łódź").arg(i + 1);
        m_fleet.CitiesArrive(*m_form);
    }
    void Refit() override { m_form->FitTableColumns(); }
    std::optional<bool> StoredAsTheUsers(int column) override
    {
        // The close stores the widths with whose they are.
        m_form->FormClose(m_form.get());
        const int logical = m_form->Columns.VisibleToLogicalIndex[column];
        return WinRegistry::ReadInteger(ClientStartup::ClientKey + QStringLiteral("\\COLUMNS"),
                                        QStringLiteral("ObjColAutoWidth%1").arg(logical), 1)
            == 0;
    }

private:
    VehicleTable() = default;
    Fleet m_fleet;
    std::unique_ptr<TCSGroupForm> m_form;
};

// ---------------------------------------------------------------- the history window

// Records two minutes apart and trips every half hour from 06:00, their
// places and driver as given.
HistoryWindowData HistoryOf(int records, const char *place, int driver)
{
    HistoryWindowData d;
    const double start = RecordBlock::kStart;
    for (int i = 0; i < records; ++i) {
        RecordBlock::Rec r{.id = 1000 + i, .local = start + i * RecordBlock::kStep, .speed = 40 + i % 90,
                           .lon = 19000000 + i * 1000, .lat = 52000000};
        r.inputs = 0x60;
        r.dist = i * 0.75;
        d.records.push_back(r);
    }
    std::vector<ChartFixture::Seg> trips;
    for (int i = 0; i < 12; ++i) {
        const double from = 360 + i * 30;
        trips.push_back(ChartFixture::Seg{from, from + 20, ChartFixture::kEngine, 12.5, 25.5f, 0, driver, place, place});
    }
    d.trips = ChartFixture::tripAnswer(trips);
    d.from = start;
    d.to = start + 2000 * RecordBlock::kStep;
    d.object = QStringLiteral("Ciężarówka Łódź 1");
    return d;
}

class HistoryGrid : public Grid
{
public:
    explicit HistoryGrid(bool trips) : m_trips(trips)
    {
        m_window = OpenBuiltHistoryWindow(QSize(1600, 1000), HistoryOf(200, "Warszawa, Aleje Jerozolimskie", 7));
        QApplication::processEvents();
    }
    QTableView *View() override
    {
        return m_trips ? static_cast<QTableView *>(m_window->TrackGrid) : m_window->RecordGrid;
    }
    void LongerTextsArrive() override
    {
        // More records (longer indexes, farther distances), and trips to
        // longer places with a driver of a longer number.
        Load(HistoryOf(1200, "Warszawa, Aleje Jerozolimskie 123, przy stacji paliw Łódź Bałuty", 1234567));
    }
    void Refit() override { Load(HistoryOf(200, "Piaseczno", 7)); }

private:
    void Load(const HistoryWindowData &d)
    {
        TItineraryModule *module = m_window->Module();
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(d.records));
        module->Tracks.LoadBinary(d.trips);
        module->LoadData(d.object);
        QApplication::processEvents();
    }
    bool m_trips;
    std::unique_ptr<TCSOfflineForm> m_window;
};

// ---------------------------------------------------------------- the driver's trips

class DriverTrips : public Grid
{
public:
    DriverTrips()
    {
        Fill("Auto A", "Punkt 1");
        m_form.showNormal();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_form));
        m_form.resize(1000, 700);
        QApplication::processEvents();
    }
    ~DriverTrips() override { ObjectDataStore.GetObjects().erase(kObject); }
    QTableView *View() override { return m_form.TrackGrid; }
    void LongerTextsArrive() override
    {
        Fill("Samochód dostawczy Auto A z Żyrardowa", "Warszawa, Aleje Jerozolimskie 123, przy stacji paliw");
    }
    void Refit() override { Fill("Auto A", "Punkt 1"); }

private:
    static constexpr int kObject = 9601;
    void Fill(const char *vehicle, const char *place)
    {
        ObjectDataStore.GetOrCreateObject(kObject).Name = QString::fromUtf8(vehicle);
        const double t = HistoryFixture::kDay + 8 * RecordBlock::kHour;
        m_form.Tracks.LoadBinary(HistoryFixture::tripBlock(
            {Trip(t, 1, 50, "Start", place), Trip(t + 3 * RecordBlock::kHour, 0.5, 1234.5, place, "Koniec")}));
        m_form.FillTrackGrid();
        QApplication::processEvents();
    }
    static HistoryFixture::Seg Trip(double start, double hours, double km, const char *from, const char *to)
    {
        HistoryFixture::Seg s;
        s.objectId = kObject;
        s.start = start;
        s.end = start + hours * RecordBlock::kHour;
        s.dist = km;
        s.drained = 2.5f;
        s.from = QString::fromUtf8(from);
        s.to = QString::fromUtf8(to);
        return s;
    }
    TDriverTrackForm m_form;
};

// ---------------------------------------------------------------- the rules editor's points

class RulePoints : public Grid
{
public:
    RulePoints()
    {
        DeviceVariant unit;
        PrvOrvelProperties::FindByCode(unit, 1200200);
        const QByteArray rules =
            "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><POINT><NAME>Baza Kraków</NAME><X>21070000</X>"
            "<Y>52190000</Y><D>-500</D></POINT></ALARM><WARNING></WARNING><NONE></NONE></CHECK></ITEMS></CONFIG>";
        ObjectDesc object;
        m_form.LoadConfig(104, rules, unit, MapPoint(21000000, 52200000), 5, object);
        m_form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_form));
        m_form.AlarmConfigPageControl->setCurrentWidget(m_form.DestTabSheet);
        Add("Strefa A");
    }
    QTableView *View() override { return m_form.StringGrid; }
    void LongerTextsArrive() override { Add("Strefa Śródmieście-Północ, brama od Marszałkowskiej"); }
    void Refit() override { Add("B"); }

private:
    void Add(const char *name)
    {
        m_form.DistEdit->setText(QStringLiteral("1.5"));
        m_form.PointNameEdit->setText(QString::fromUtf8(name));
        m_form.AddButton->click();
        QApplication::processEvents();
    }
    TDestinationForm m_form;
};

// ---------------------------------------------------------------- checks

std::string Named(const char *grid, const QTableView *view, int column)
{
    return QStringLiteral("%1, column %2 \"%3\"")
        .arg(QString::fromUtf8(grid))
        .arg(column)
        .arg(view->model()->headerData(column, Qt::Horizontal).toString())
        .toStdString();
}

std::vector<int> VisibleColumns(const QTableView *view)
{
    std::vector<int> columns;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

std::string Cuts(const QTableView *view, int column)
{
    return CutTexts::CutCells(*view, column).join(QStringLiteral("; ")).toStdString();
}

} // namespace

TEST(ColumnBorders, ADoubleClickGivesTheTextsAsDrawnAndHandsTheColumnBack)
{
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<Grid>()> open;
    } grids[] = {
        {"the vehicle table", [] { return std::unique_ptr<Grid>(VehicleTable::Open()); }},
        {"the record grid", [] { return std::make_unique<HistoryGrid>(false); }},
        {"the trip grid", [] { return std::make_unique<HistoryGrid>(true); }},
        {"the driver's trips", [] { return std::make_unique<DriverTrips>(); }},
        {"the rules editor's points", [] { return std::make_unique<RulePoints>(); }},
    };
    for (const auto &g : grids) {
        SCOPED_TRACE(g.name);
        TestEnv::RegistrySandbox registry;
        const std::unique_ptr<Grid> grid = g.open();
        if (!grid) {
            ADD_FAILURE() << g.name << ": a screen larger than the window's normal size is needed (widescreen.json)";
            continue;
        }
        QTableView *view = grid->View();
        QHeaderView *header = view->horizontalHeader();
        const std::vector<int> columns = VisibleColumns(view);
        ASSERT_GT(columns.size(), 4u);

        // The user drags the border to half the column's width, then
        // double-clicks it, every other column with a hand that moves on
        // each press.
        std::map<int, int> clicked;
        for (const int c : columns) {
            HeaderDrag::DragSectionTo(header, c, std::max(header->minimumSectionSize(), view->columnWidth(c) / 2));
            HeaderDrag::DoubleClickBorder(header, c, c % 2 == 0 ? 0 : 2);
            QApplication::processEvents();
            clicked[c] = view->columnWidth(c);
            EXPECT_EQ(Cuts(view, c), "") << Named(g.name, view, c) << " after a double click on its border";
        }

        // Longer texts come: the columns are the program's, they widen.
        grid->LongerTextsArrive();
        int widened = 0;
        for (const int c : columns) {
            EXPECT_EQ(Cuts(view, c), "") << Named(g.name, view, c) << " when longer texts came after the double click";
            widened += view->columnWidth(c) > clicked[c] ? 1 : 0;
            if (const std::optional<bool> users = grid->StoredAsTheUsers(c)) {
                EXPECT_FALSE(*users) << Named(g.name, view, c) << " stored as the user's after a double click";
            }
        }
        EXPECT_GT(widened, 0) << g.name << ": the longer texts widen no column";

        // A drag after the double click is the user's again.
        std::map<int, int> dragged;
        for (const int c : columns) {
            dragged[c] = std::max(header->minimumSectionSize(), view->columnWidth(c) * 2 / 3);
            HeaderDrag::DragSectionTo(header, c, dragged[c]);
        }
        grid->LongerTextsArrive();
        grid->Refit();
        for (const int c : columns) {
            EXPECT_EQ(view->columnWidth(c), dragged[c]) << Named(g.name, view, c) << " dragged after the double click";
            if (const std::optional<bool> users = grid->StoredAsTheUsers(c)) {
                EXPECT_TRUE(*users) << Named(g.name, view, c) << " dragged after the double click, as stored";
            }
        }
    }
}

// The trip grid's place column takes the room the other columns leave: a
// double click on any column's border, with or without a drag of the user's
// before it, leaves no blank at the grid's right, at once, not only at the
// grid's next resize.
TEST(ColumnBorders, TheTripGridFillsItsWidthAtOnceAfterADoubleClick)
{
    TestEnv::RegistrySandbox registry;
    HistoryGrid grid(true);
    QTableView *view = grid.View();
    QHeaderView *header = view->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    ASSERT_EQ(header->length(), view->viewport()->width()) << "the place column takes the room left";
    for (const bool dragged : {false, true}) {
        for (const int c : VisibleColumns(view)) {
            if (dragged)
                HeaderDrag::DragSectionTo(header, c, std::max(header->minimumSectionSize(), view->columnWidth(c) / 2));
            HeaderDrag::DoubleClickBorder(header, c, c % 2 == 0 ? 0 : 2);
            QApplication::processEvents();
            EXPECT_GE(header->length(), view->viewport()->width())
                << Named("the trip grid", view, c) << (dragged ? ", dragged narrower first," : "")
                << " double-clicked: " << view->viewport()->width() - header->length() << " px blank at the right";
            EXPECT_EQ(Cuts(view, c), "") << Named("the trip grid", view, c) << " after a double click on its border";
        }
    }
}

// The city column double-clicked before the cities come (its texts then
// only its heading): the cities that come read whole, and the width is
// stored as the table's own, so that after a restart they read whole too.
TEST(ColumnBorders, TheCityDoubleClickedBeforeTheCitiesComeShowsThemWholeAlsoAfterARestart)
{
    TestEnv::RegistrySandbox registry;
    Fleet fleet;
    fleet.WriteSettings(640); // a table with room for the cities
    Fleet::ForgetRows();
    auto first = std::make_unique<TCSGroupForm>();
    if (!ScreenWiderThanNormal(*first))
        GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
    ASSERT_NO_FATAL_FAILURE(fleet.ShowFirstRecords(*first, true));
    const int city = first->Columns.LogicalToVisibleIndex[C::City];
    ASSERT_GE(city, 0);
    ASSERT_EQ(first->GetCell(C::City, 1), QString()) << "no city yet";
    HeaderDrag::DoubleClickBorder(first->ObjStringGrid->horizontalHeader(), city);
    QApplication::processEvents();
    const int clicked = LogicalWidth(*first, C::City);
    fleet.CitiesArrive(*first);
    const auto [longest, cityNeed] = LongestCity(*first);
    ASSERT_FALSE(longest.isEmpty()) << "the plan names the town's places";
    QTableView *grid = first->ObjStringGrid;
    ASSERT_LE(ColumnsWidth(grid) - LogicalWidth(*first, C::City) + cityNeed, grid->viewport()->width())
        << "the table has room for the city";
    EXPECT_EQ(Cuts(first->ObjStringGrid, city), "") << "double-clicked at " << clicked << " px";
    first->close();
    EXPECT_EQ(WinRegistry::ReadInteger(ClientStartup::ClientKey + QStringLiteral("\\COLUMNS"),
                                       QStringLiteral("ObjColAutoWidth%1").arg(C::City), -1),
              1);
    first.reset();

    Fleet::ForgetRows();
    TCSGroupForm next;
    ASSERT_NO_FATAL_FAILURE(fleet.ShowFirstRecords(next, true));
    fleet.CitiesArrive(next);
    EXPECT_EQ(Cuts(next.ObjStringGrid, next.Columns.LogicalToVisibleIndex[C::City]), "") << "after a restart";
    next.close();
}

// The rules editor's left side follows its point grid's columns as the user
// sizes them, a drag or a double click on a border, as it follows the
// program's own fit: a column widened shows whole where the window has
// room, one narrowed gives the map the room back.
TEST(ColumnBorders, TheRulesEditorsLeftSideFollowsTheColumnsTheUserSizes)
{
    TestEnv::RegistrySandbox registry;
    DeviceVariant unit;
    PrvOrvelProperties::FindByCode(unit, 1200200);
    const QByteArray rules = "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM></ALARM><WARNING></WARNING><NONE></NONE>"
                             "</CHECK></ITEMS></CONFIG>";
    ObjectDesc object;
    TDestinationForm form;
    form.LoadConfig(104, rules, unit, MapPoint(21000000, 52200000), 5, object);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(1700, 800);
    form.AlarmConfigPageControl->setCurrentWidget(form.DestTabSheet);
    // The side as laid out once the window's layout has settled.
    const auto side = [&form] {
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        return form.LeftPanel->width();
    };
    const auto add = [&form](const char *name) {
        form.DistEdit->setText(QStringLiteral("1.5"));
        form.PointNameEdit->setText(QString::fromUtf8(name));
        form.AddButton->click();
    };
    add("Strefa Śródmieście-Północ, brama od Marszałkowskiej");
    QHeaderView *header = form.StringGrid->horizontalHeader();
    const int names = form.StringGrid->columnWidth(1);

    const struct
    {
        const char *action;
        std::function<void()> size;
    } actions[] = {
        {"a drag narrower", [&] { HeaderDrag::DragSectionTo(header, 1, names / 3); }},
        {"a double click", [&] { HeaderDrag::DoubleClickBorder(header, 1); }},
        {"a drag wider", [&] { HeaderDrag::DragSectionTo(header, 1, names + 200); }},
        {"a double click after a drag wider", [&] { HeaderDrag::DoubleClickBorder(header, 1, 2); }},
    };
    for (const auto &a : actions) {
        a.size();
        const int sized = side();
        const int column = form.StringGrid->columnWidth(1);
        // The program's fit with the width the column has now.
        add("B");
        ASSERT_EQ(form.StringGrid->columnWidth(1), column) << a.action;
        EXPECT_EQ(sized, side()) << a.action << ", the column then " << column << " px of " << names;
        form.SetCurrentGridRow(form.StringGrid->rowCount());
        form.DeleteButton->click();
        side();
    }
}
