// The history window's trip and record grids as the user sees them: the trip
// grid's titles and texts read whole while the window has room, and a click
// on a trip brings the chosen rows of both grids fully into view; the
// columns the user sized in either grid keep their widths.
#include "offline/HistoryTrace.h"
#include "offline/RecordExport.h"
#include "offline/RecordGridControl.h"
#include "offline/TrackGridControl.h"
#include "offline/VclIbRecord.h"
#include "platform/CodePage.h"
#include "records/DbRecData.h"
#include "tests/offline/HistoryFixture.h"
#include "tests/offline/BuiltHistoryWindow.h"
#include "tests/offline/ChartFixture.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

using RecordBlock::kStart;
using RecordBlock::kStep;

// Two hundred records two minutes apart and twelve trips with fillings.
struct HistoryGridsWindow : ::testing::Test
{
    TestEnv::RegistrySandbox registry;
    std::unique_ptr<TCSOfflineForm> window;
    TItineraryModule *module = nullptr;

    // start: the first record's local time.
    void Open(QSize size, double start = kStart)
    {
        HistoryWindowData d;
        for (int i = 0; i < 200; ++i) {
            RecordBlock::Rec r{.id = 1000 + i, .local = start + i * kStep, .speed = 40, .lon = 19000000 + i * 1000,
                               .lat = 52000000};
            r.inputs = 0x60;
            d.records.push_back(r);
        }
        std::vector<ChartFixture::Seg> trips;
        for (int i = 0; i < 12; ++i) {
            const double start = 360 + i * 30;   // minutes after midnight: from 06:00
            trips.push_back(ChartFixture::Seg{start, start + 20, ChartFixture::kEngine, 12.5, 25.5f, 0, 7,
                                              "Warszawa, Aleje Jerozolimskie", "Piaseczno, Puławska"});
        }
        d.trips = ChartFixture::tripAnswer(trips);
        d.from = start;
        d.to = start + 200 * kStep;
        d.object = QStringLiteral("Ciężarówka Łódź 1");
        window = OpenBuiltHistoryWindow(size, d);
        module = window->Module();
        QApplication::processEvents();
    }

    RecordGridControl &records() { return *window->RecordGridCtl(); }
};

// Whether the cell's rectangle lies whole inside the view's viewport.
bool InFullView(const QTableView *view, const QModelIndex &index)
{
    const QRect cell = view->visualRect(index);
    return cell.isValid() && view->viewport()->rect().contains(cell);
}

} // namespace

TEST_F(HistoryGridsWindow, TripGridTitlesAndTextsReadWholeWhileThereIsRoom)
{
    Open(QSize(1600, 1000));
    QTableWidget *trips = window->TrackGrid;
    ASSERT_GT(trips->rowCount(), 20);
    QFont bold = trips->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QFontMetrics headerMetrics(trips->horizontalHeader()->font());
    for (int c = 0; c < trips->columnCount(); ++c) {
        const QString title = trips->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(headerMetrics.horizontalAdvance(title) + 4, trips->columnWidth(c)) << c << " " << title.toStdString();
        for (int r = 1; r < trips->rowCount(); ++r) {
            const QTableWidgetItem *item = trips->item(r, c);
            if (!item || item->text().isEmpty() || c == 4)   // places: the parking mark comes first
                continue;
            EXPECT_LE(metrics.horizontalAdvance(item->text()) + 3, trips->columnWidth(c))
                << "row " << r << " column " << c << ": " << item->text().toStdString();
        }
    }
    EXPECT_EQ(trips->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Kierowca"));
    EXPECT_EQ(trips->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Tankowanie"));
}

TEST_F(HistoryGridsWindow, RecordGridDatesReadWholeWhileThereIsRoom)
{
    // Polish dates leave out a day's leading zero: the records lie on the
    // 16th, a day of two digits.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{locale};
    // The size the first window opens at where nothing maximises it.
    Open(QSize(1100, 760), kStart + 10);
    QTableView *grid = window->RecordGrid;
    const RecordGridModel *model = records().Model();
    ASSERT_EQ(model->ListedCount(), 200);
    ASSERT_EQ(model->CellText(1, 1).size(), 19) << model->CellText(1, 1).toStdString();
    // The painter draws a date 2 pixels in and clips it 1 pixel before the
    // cell's right edge; the heading keeps its margins.
    const QFontMetrics metrics(grid->font());
    const QString title = model->headerData(1, Qt::Horizontal).toString();
    EXPECT_EQ(title, QStringLiteral("Data"));
    int widest = 0;
    for (int r = 1; r <= model->ListedCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(model->CellText(r, 1)));
    // Default size, larger, the design size: the grid scrolls rather than
    // cut a date.
    for (const QSize size : {QSize(1100, 760), QSize(1600, 1000), QSize(901, 557)}) {
        window->resize(size);
        QApplication::processEvents();
        EXPECT_LE(QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance(title) + 4, grid->columnWidth(1))
            << size.width();
        EXPECT_LE(widest + 3, grid->columnWidth(1)) << size.width() << ": widest date " << widest;
    }
}

// One window shows one moment at one second: a trip's start and end in the
// trip grid, and the records at those moments in the record grid, in the
// record's details and in the trace's captions on the map; in the files it
// writes, a trip's times in the trips CSV and its records' in the records
// CSV and the route file. Whatever fraction of a second the moment has
// (every tenth and the milliseconds around the half).
TEST(HistoryGridsOneMoment, TripAndRecordShowTheSameSecond)
{
    TestEnv::RegistrySandbox registry;
    constexpr int kMsecs[] = {0, 100, 200, 300, 400, 499, 500, 501, 600, 700, 800, 900, 999};
    constexpr int kTrips = int(std::size(kMsecs));
    const double base = kStart + 10;
    HistoryWindowData d;
    std::vector<HistoryFixture::Seg> segments;
    // Trip k from record 2k to record 2k + 1, five minutes and a fraction
    // later; the next trip twenty minutes on, so that no two join.
    for (int k = 0; k < kTrips; ++k) {
        const double start = base + k * 20 * RecordBlock::kMinute + kMsecs[k] / 86400000.0;
        const double end = base + (k * 20 + 5) * RecordBlock::kMinute + kMsecs[(k + 5) % kTrips] / 86400000.0;
        for (const double t : {start, end}) {
            RecordBlock::Rec r{.id = 1000 + qint64(d.records.size()), .local = t, .speed = 40,
                               .lon = 19000000 + int(d.records.size()) * 1000, .lat = 52000000};
            r.inputs = RecordBlock::kIgnition | RecordBlock::kEngine;
            d.records.push_back(r);
        }
        HistoryFixture::Seg s;
        s.start = start;
        s.end = end;
        s.dist = 4;
        segments.push_back(s);
    }
    d.trips = HistoryFixture::tripBlock(segments);
    d.from = base;
    d.to = base + 1.0 / 24 * 6;
    d.object = QStringLiteral("Ciężarówka Łódź 1");
    const std::unique_ptr<TCSOfflineForm> window = OpenBuiltHistoryWindow(QSize(1100, 760), d);
    TItineraryModule *module = window->Module();
    const RecordGridModel *records = window->RecordGridCtl()->Model();
    QTableWidget *trips = window->TrackGrid;
    // The record grid's row of each record (the database puts a break
    // record before each pause of over ten minutes; the record comes last).
    std::map<double, int> rowAt;
    for (int r = 1; r <= records->ListedCount(); ++r)
        rowAt.insert_or_assign(records->TimeOfRow(r), r);
    ASSERT_EQ(module->Tracks.GetTripCount(), kTrips);

    HistoryTrace::Options captions;
    captions.caption = HistoryTrace::TimeCaption;
    const HistoryTrace::Trace trace = HistoryTrace::BuildTrace(module->AlarmDb, captions);
    std::map<int, QByteArray> caption;
    for (const ViolateObjectStruct &p : trace.points)
        caption[p.Id] = QByteArray(p.Text.c_str());

    // The files, each line split into its fields: the records CSV and the
    // route file hold a line per record in the database's order.
    const auto lines = [](const std::function<RecordExport::Status(QIODevice &)> &write, char separator) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(write(out), RecordExport::Status::Ok);
        std::vector<QList<QByteArray>> fields;
        for (const QByteArray &line : out.data().split('\n').mid(1))
            fields.push_back(line.split(separator));
        return fields;
    };
    const CsvSettings csv;
    const auto tripsCsv = lines([&](QIODevice &o) { return RecordExport::WriteTripsCsv(o, module->Tracks, 0, csv); }, '\t');
    const auto recordsCsv = lines([&](QIODevice &o) { return RecordExport::WriteRecordsCsv(o, module->AlarmDb, d.object, csv); }, '\t');
    const auto route = lines([&](QIODevice &o) { return RecordExport::WriteAutoroute(o, module->AlarmDb, d.object); }, ',');
    std::map<int, size_t> lineOf;
    for (module->AlarmDb.First(); !module->AlarmDb.Eof(); module->AlarmDb.Move(1))
        lineOf.emplace(module->AlarmDb.GetCursor(), lineOf.size());

    const auto cell = [&](int row, int column) {
        const QTableWidgetItem *item = trips->item(row, column);
        return item ? item->text() : QString();
    };
    // Whether the details of the record at that moment show the text.
    const auto detailsShow = [&](double moment, const QString &text) {
        DbRecData record;
        record.GPSTIME = moment;
        const std::unique_ptr<QWidget> panel(VclIbRecord::CreatePanel(module->Object, record, nullptr));
        for (const QLabel *label : panel->findChildren<QLabel *>())
            if (label->text().contains(text + QStringLiteral(" (")))
                return true;
        return false;
    };
    QStringList differ;
    for (int k = 0; k < kTrips; ++k) {
        for (const int end : {0, 1}) {
            const int record = 2 * k + end;
            const QString trip = cell(2 * k + 1 + end, 3);
            const auto row = rowAt.find(d.records[size_t(record)].local);
            ASSERT_NE(row, rowAt.end()) << record;
            const QString grid = records->CellText(row->second, 1);
            const QString legend = QStringLiteral("trip %1 %2 (.%3 s): ")
                                       .arg(k)
                                       .arg(end ? QStringLiteral("end") : QStringLiteral("start"))
                                       .arg(kMsecs[end ? (k + 5) % kTrips : k], 3, 10, QLatin1Char('0'));
            if (trip != grid)
                differ << legend + QStringLiteral("trip grid ") + trip + QStringLiteral(", record grid ") + grid;
            if (!detailsShow(d.records[size_t(record)].local, trip))
                differ << legend + QStringLiteral("the record's details do not show ") + trip;
            const int index = records->RecordIndexOfRow(row->second);
            const QByteArray &mapCaption = caption[index];
            if (mapCaption != CodePage::toCp1250(trip))
                differ << legend + QStringLiteral("the trace's caption ") + QString::fromLatin1(mapCaption);
            const QByteArray tripInFile = tripsCsv.at(size_t(k)).value(end);
            const QByteArray recordInFile = recordsCsv.at(lineOf.at(index)).value(1);
            if (recordInFile != tripInFile)
                differ << legend + QStringLiteral("trips CSV ") + QString::fromLatin1(tripInFile)
                        + QStringLiteral(", records CSV ") + QString::fromLatin1(recordInFile);
            const QByteArray routeName = route.at(lineOf.at(index)).value(0);
            if (!routeName.endsWith(' ' + tripInFile))
                differ << legend + QStringLiteral("trips CSV ") + QString::fromLatin1(tripInFile)
                        + QStringLiteral(", route file ") + QString::fromLatin1(routeName);
        }
    }
    EXPECT_TRUE(differ.isEmpty()) << differ.size() << " of " << 2 * kTrips * 5 << " differ, the first:\n"
                                  << differ.mid(0, 6).join(u'\n').toStdString();
}

// The columns of the record grid and of the trip grid that the user
// narrowed or widened by dragging their borders keep those widths when the
// window is resized (each resize fits the grids anew) and when a grid is
// filled anew (a filter applied); the others are fitted as before: the
// record grid's speed keeps its room, and the trip grid's place column,
// which the user never touched, takes the room the others leave.
TEST_F(HistoryGridsWindow, ColumnsTheUserSizedKeepTheirWidths)
{
    Open(QSize(1600, 1000));
    QTableView *recordGrid = window->RecordGrid;
    QTableWidget *tripGrid = window->TrackGrid;
    auto *trips = tripGrid->findChild<TrackGridControl *>();
    ASSERT_NE(trips, nullptr);
    ASSERT_GT(recordGrid->horizontalHeader()->count(), 4);
    ASSERT_EQ(tripGrid->horizontalHeader()->count(), 10);
    // In each grid one column narrowed to half, one widened by 60 pixels.
    const struct
    {
        const char *legend;
        QTableView *grid;
        int column;
        int width;
    } sized[] = {
        {"the records' date", recordGrid, 1, recordGrid->columnWidth(1) / 2},
        {"the records' kind", recordGrid, 2, recordGrid->columnWidth(2) + 60},
        {"the trips' time", tripGrid, 3, tripGrid->columnWidth(3) / 2},
        {"the trips' distance", tripGrid, 6, tripGrid->columnWidth(6) + 60},
    };
    for (const auto &c : sized) {
        HeaderDrag::DragSectionTo(c.grid->horizontalHeader(), c.column, c.width);
        ASSERT_EQ(c.grid->columnWidth(c.column), c.width) << c.legend;
    }
    const int speed = recordGrid->columnWidth(4);

    const struct
    {
        const char *legend;
        std::function<void()> step;
    } steps[] = {
        {"smaller", [&] { window->resize(1100, 760); }},
        {"larger", [&] { window->resize(1600, 1000); }},
        {"the records filled anew", [&] { records().Refresh(); }},
        {"the trips filled anew", [&] { trips->Refresh(); }},
        {"the design size", [&] { window->resize(901, 557); }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.legend);
        s.step();
        QApplication::processEvents();
        for (const auto &c : sized)
            EXPECT_EQ(c.grid->columnWidth(c.column), c.width) << c.legend;
        EXPECT_GE(recordGrid->columnWidth(4), std::min(speed, recordGrid->viewport()->width() / 8));
        int columns = 0;
        for (int c = 0; c < tripGrid->horizontalHeader()->count(); ++c)
            columns += tripGrid->columnWidth(c);
        EXPECT_GE(columns, tripGrid->viewport()->width()) << "the place column fills the trip grid";
    }
}

// The first row that the grid shows cut at its bottom edge (-1: none).
int RowCutAtTheBottom(const QTableView *view, int first, int step)
{
    for (int r = first; r < view->model()->rowCount(); r += step) {
        const QRect cell = view->visualRect(view->model()->index(r, 1));
        if (cell.bottom() >= view->viewport()->height() && cell.top() < view->viewport()->height() - 2)
            return r;
    }
    return -1;
}

// Clicks the row where the view shows it, near its top edge, and waits
// until a double click is no longer possible.
void ClickRow(QTableView *view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), cell.top() + 1));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
}

TEST_F(HistoryGridsWindow, ClickOnARowHalfHiddenAtTheBottomShowsItWhole)
{
    Open(QSize(1000, 700));
    QTableWidget *trips = window->TrackGrid;
    QTableView *grid = window->RecordGrid;
    window->PanelTrack->setFixedHeight(119);   // the trip grid shows its rows cut at the bottom
    QApplication::processEvents();
    for (int step = 0; step < 2; ++step) {
        // A trip (rows 2, 4, ...) half hidden at the bottom edge; with a stop
        // row there, the grid is scrolled by a row first.
        int trip = RowCutAtTheBottom(trips, 2, 2);
        if (trip < 0) {
            trips->verticalScrollBar()->setValue(trips->verticalScrollBar()->value() + 1);
            trip = RowCutAtTheBottom(trips, 2, 2);
        }
        ASSERT_GE(trip, 0) << "step " << step;
        ClickRow(trips, trip);
        ASSERT_EQ(trips->currentRow(), trip);
        EXPECT_TRUE(InFullView(trips, trips->currentIndex()))
            << "trip row " << trip << ": " << trips->visualRect(trips->currentIndex()).bottom() << " in "
            << trips->viewport()->height();
        ASSERT_GT(records().CurrentRow(), 0);
        EXPECT_TRUE(InFullView(grid, grid->currentIndex()))
            << grid->visualRect(grid->currentIndex()).bottom() << " in " << grid->viewport()->height();
    }
    // A record half hidden at the record grid's bottom edge (the grid made
    // a few pixels lower until one is).
    int record = RowCutAtTheBottom(grid, 0, 1);
    for (int lower = 1; record < 0 && lower < 16; ++lower) {
        grid->setFixedHeight(grid->height() - 1);
        QApplication::processEvents();
        record = RowCutAtTheBottom(grid, 0, 1);
    }
    ASSERT_GE(record, 0);
    ClickRow(grid, record);
    ASSERT_EQ(grid->currentIndex().row(), record);
    EXPECT_TRUE(InFullView(grid, grid->currentIndex()))
        << grid->visualRect(grid->currentIndex()).bottom() << " in " << grid->viewport()->height();
}
