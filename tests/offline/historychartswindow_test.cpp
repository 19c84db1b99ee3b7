// The history window's chart pages and trip grid on a loaded data module:
// dragging the speed chart's cursor line selects the record grid's row, the
// read-out per page, the date limits from the current record, the trip grid
// after a load and the trip as the date filter.
#include "mapui/VclMapControlBar.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryCharts.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "records/DeviceInputs.h"
#include "records/PrvOrvelProperties.h"
#include "tests/offline/BuiltHistoryWindow.h"
#include "tests/offline/ChartFixture.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/MenuItems.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using RecordBlock::Rec;

using RecordBlock::kStart;
using RecordBlock::kStep;

struct ChartsWindow : ::testing::Test
{
    TestEnv::RegistrySandbox registry;
    std::unique_ptr<TCSOfflineForm> window;
    TItineraryModule *module = nullptr;

    void SetUp() override
    {
        HistoryWindowData d;
        // Twenty records two minutes apart, the engine on from the fifth.
        for (int i = 0; i < 20; ++i) {
            Rec r{.id = 100 + i, .local = kStart + i * kStep, .speed = 2 * i, .lon = 19000000, .lat = 52000000};
            r.inputs = i >= 4 ? 0x60 : 0;
            d.records.push_back(r);
        }
        // Two trips, 06:10-06:20 and 06:31-06:39 (GPS times, no correction).
        using ChartFixture::Seg;
        d.trips = ChartFixture::tripAnswer({
            Seg{370, 380, ChartFixture::kEngine, 5, 0, 0, 7, "Baza", "Klient & Syn"},
            Seg{391, 399, ChartFixture::kEngine, 4, 0, 0, 7, "Klient & Syn", "Baza"},
        });
        d.from = kStart;
        d.to = kStart + 1.0 / 24;
        d.object = QStringLiteral("Bus");
        window = OpenBuiltHistoryWindow(QSize(1200, 800), d);
        module = window->Module();
        window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::SpeedChart));
    }

    ItineraryCharts &charts() { return *static_cast<ItineraryCharts *>(module->Charts.get()); }
    RecordGridControl &grid() { return *window->RecordGridCtl(); }
};

TEST_F(ChartsWindow, DraggingTheSpeedCursorSelectsTheRecordRow)
{
    QCustomPlot *chart = charts().Set().GetChart(HistoryCharts::SpeedChart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(charts().Set().GetData().speed.size(), 20);
    QApplication::processEvents();
    chart->replot();
    const auto pixel = [&](double x) { return int(std::lround(chart->xAxis->coordToPixel(x))); };
    const int y = chart->axisRect()->center().y();
    const double lineAt = charts().Set().GetCursorValue(HistoryCharts::SpeedChart);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(pixel(lineAt), y));
    const QPoint to(pixel(kStart + 12 * kStep), y);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), chart->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(grid().CurrentRecordIndex(), 12);
    // The record is followed: every chart-x cursor is at its time.
    EXPECT_NEAR(charts().Set().GetCursorValue(HistoryCharts::DistanceChart), kStart + 12 * kStep, 1e-9);
    EXPECT_EQ(window->EChartValue->text(), QStringLiteral("24"));
}

// The digital inputs chart names each of its rows: by the object's own name
// of the input, by the default name where the own one is empty or blank.
TEST_F(ChartsWindow, DigitalRowsCarryTheDefaultNameWhereTheObjectsOwnIsEmpty)
{
    for (int i = 0; i < PrvOrvelProperties::RowCount; ++i) {
        DeviceVariant v;
        v.index = i;
        if (PrvOrvelProperties::SupportsInputs(v, 0x7)) {
            module->Variant = v;
            break;
        }
    }
    ASSERT_TRUE(PrvOrvelProperties::SupportsInputs(module->Variant, 0x7));
    module->Object.InputNames = {QString(), QStringLiteral("Drzwi"), QStringLiteral("  ")};
    module->CreateAlarmListActionExecute(nullptr);

    const HistoryCharts::GanttData &digital = charts().Set().GetData().digital;
    QCustomPlot *chart = charts().Set().GetChart(HistoryCharts::DigitalChart);
    const auto ticks = qSharedPointerCast<QCPAxisTickerText>(chart->yAxis->ticker())->ticks();
    int row = 0;
    for (int n = 0; n < 32; ++n) {
        if (!PrvOrvelProperties::SupportsInputs(module->Variant, 1u << n))
            continue;
        ++row;
        SCOPED_TRACE(n);
        const QString expected = n == 1 ? QStringLiteral("Drzwi") : DeviceInputs::GetInputName(n);
        ASSERT_TRUE(digital.rows.count(row));
        EXPECT_EQ(digital.rows.at(row).label.toStdString(), expected.toStdString());
        EXPECT_EQ(ticks.value(row).toStdString(), expected.toStdString());
    }
    EXPECT_GE(row, 3);
}

TEST_F(ChartsWindow, ReadoutIsHiddenOnTheWorkingTimePage)
{
    ASSERT_TRUE(window->IsChartPageShown(TItineraryModule::SpeedChart));
    window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::WorkingTimeChart));
    if (window->ActiveChartIndex() != TItineraryModule::WorkingTimeChart)
        GTEST_SKIP() << "the object has no working-time page";
    EXPECT_FALSE(window->EChartValue->isVisibleTo(window.get()));
    window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::SpeedChart));
    EXPECT_TRUE(window->EChartValue->isVisibleTo(window.get()));
}

// The working-time page's day grid: its headings name its columns, and each
// column is as wide as its heading and widest cell, all in view, at the
// window's size and maximised.
TEST_F(ChartsWindow, DayGridNamesItsColumnsAndShowsThemWhole)
{
    // A day of engine time 23 h 59 min 7 s (records two minutes apart and a
    // last one at 23:59:07), then a short second day.
    std::vector<Rec> recs;
    for (int i = 0; i < 720; ++i)
        recs.push_back(Rec{.id = 1000 + i, .local = RecordBlock::kMonday + i * kStep, .inputs = 0x60,
                           .lon = 19000000, .lat = 52000000});
    recs.push_back(Rec{.id = 2000, .local = RecordBlock::kMonday + 1 - 53 * RecordBlock::kSecond, .inputs = 0x60,
                       .lon = 19000000, .lat = 52000000});
    for (int i = 1; i <= 3; ++i)
        recs.push_back(Rec{.id = 3000 + i, .local = RecordBlock::kMonday + 1 + i * kStep, .inputs = 0x60,
                           .lon = 19000000, .lat = 52000000});
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
    module->PeriodFrom = RecordBlock::kMonday;
    module->PeriodTo = RecordBlock::kMonday + 2;
    module->LoadData(QStringLiteral("Bus"));
    window->GraphPageControl->setCurrentWidget(window->ChartPage(TItineraryModule::WorkingTimeChart));
    ASSERT_EQ(window->ActiveChartIndex(), TItineraryModule::WorkingTimeChart);

    QTableWidget *days = window->DayStringGrid;
    ASSERT_EQ(days->rowCount(), 2);
    EXPECT_EQ(days->item(0, 1)->text(), QStringLiteral("23 h 59 min 7 sec "));
    EXPECT_TRUE(days->horizontalHeader()->isVisibleTo(window.get()));
    EXPECT_EQ(days->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
    EXPECT_EQ(days->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Czas pracy"));

    // A cell's text is drawn inside a margin on either side; the heading's
    // inside the header's own margins.
    const int cellMargin = 2 * (days->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, days) + 1);
    const int headingMargin = 2 * days->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, days->horizontalHeader());
    const QFontMetrics cellFont(days->font());
    const QFontMetrics headingFont(days->horizontalHeader()->font());
    for (const QSize size : {QSize(1200, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        int columns = 0;
        for (int c = 0; c < 2; ++c) {
            const int width = days->columnWidth(c);
            columns += width;
            EXPECT_LE(headingFont.horizontalAdvance(days->model()->headerData(c, Qt::Horizontal).toString())
                          + headingMargin,
                      width)
                << "heading " << c;
            for (int r = 0; r < days->rowCount(); ++r)
                EXPECT_LE(cellFont.horizontalAdvance(days->item(r, c)->text()) + cellMargin, width)
                    << "cell " << r << ", " << c;
        }
        EXPECT_GE(days->viewport()->width(), columns);
        EXPECT_EQ(days->horizontalScrollBar()->maximum(), 0);
    }
}

// "Ustaw filtr daty od" ("do") of the record grid's popup: the limit from
// the record the popup was opened on, the other from the last (first)
// record inside the date limits; both ticked, and the list built again.
TEST_F(ChartsWindow, DateLimitsFromTheRecordThePopupWasOpenedOn)
{
    const struct Case
    {
        const char *caption;
        int record;
        double from, to;
        int rows;
    } cases[] = {{"Ustaw filtr daty od", 5, kStart + 5 * kStep, kStart + 19 * kStep, 15},
                 {"Ustaw filtr daty do", 10, kStart, kStart + 10 * kStep, 11}};
    TFilterForm *f = module->FilterDialog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        f->DateFilterFrom->setChecked(false);
        f->DateFilterTo->setChecked(false);
        module->CreateAlarmListActionExecute(nullptr);
        grid().SetCurrentRow(2);
        MenuItems::RightClickRow(window->RecordGrid, grid().Model()->RowOfRecordIndex(c.record) - 1);
        ASSERT_TRUE(MenuItems::Choose(window->GridRecordPopupMenu, QString::fromUtf8(c.caption)));
        EXPECT_TRUE(f->DateFilterFrom->isChecked());
        EXPECT_TRUE(f->DateFilterTo->isChecked());
        EXPECT_NEAR(f->GetFrom(), c.from, 1e-6);
        EXPECT_NEAR(f->GetTo(), c.to, 1e-6);
        EXPECT_EQ(grid().RowCount(), 1 + c.rows);
    }
}

TEST_F(ChartsWindow, TripGridAndTheTripAsDateFilter)
{
    QTableWidget *trips = window->TrackGrid;
    ASSERT_EQ(trips->rowCount(), 8);
    EXPECT_EQ(trips->item(3, 4)->text(), QStringLiteral("Klient & Syn"));
    trips->setCurrentCell(4, 0);   // trip 1
    module->SetTripFilter();
    TFilterForm *f = module->FilterDialog;
    EXPECT_TRUE(f->DateFilterFrom->isChecked());
    EXPECT_NEAR(f->GetFrom(), kStart + 31.0 / 1440, 1e-6);
    EXPECT_NEAR(f->GetTo(), kStart + 39.0 / 1440, 1e-6);
    EXPECT_EQ(grid().RowCount(), 1 + 4);   // 06:32 to 06:38: four records
}

TEST_F(ChartsWindow, TripGridTitlesStayInViewWhileItsRowsScroll)
{
    QTableWidget *trips = window->TrackGrid;
    window->PanelTrack->setFixedHeight(70);   // room for two rows: the grid scrolls
    QApplication::processEvents();
    trips->setCurrentCell(trips->rowCount() - 1, 0);
    trips->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(trips->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(trips->horizontalHeader()->isVisibleTo(window.get()));
    EXPECT_EQ(trips->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Kierowca"));
    EXPECT_EQ(trips->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Ubytek paliwa"));
    // Row 0 keeps the titles for the grid's code, out of sight.
    EXPECT_EQ(trips->item(0, 2)->text(), QStringLiteral("Kierowca"));
    EXPECT_TRUE(trips->isRowHidden(0));
    // A rebuild (a filter change) refills the grid; the titles stay.
    module->CreateAlarmListActionExecute(nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(trips->horizontalHeader()->isVisibleTo(window.get()));
    EXPECT_TRUE(trips->isRowHidden(0));
    EXPECT_EQ(trips->model()->headerData(4, Qt::Horizontal).toString(), trips->item(0, 4)->text());
}

TEST_F(ChartsWindow, FillingsPointsShowAfterEveryBuild)
{
    // A stop from 06:09 with 40 l filled: the fuel change lands on the
    // first record from then on, record 5 at 06:10.
    module->Tracks.LoadBinary(ChartFixture::tripAnswer({ChartFixture::Seg{369, 380, 0, 0, 40.0f}}));
    module->FilterDialog->FillingsCheckBox->setChecked(true);
    module->CreateAlarmListActionExecute(nullptr);
    QCPGraph *fillings = charts().Set().GetFillingsSeries();
    ASSERT_NE(fillings, nullptr);
    EXPECT_TRUE(fillings->visible());
    ASSERT_EQ(fillings->dataCount(), 1);
    EXPECT_NEAR(fillings->data()->at(0)->key, kStart + 5 * kStep, 1e-9);

    // The next build (samples mode) puts it at the record's index.
    module->SamplesMode = true;
    module->CreateAlarmListActionExecute(nullptr);
    ASSERT_EQ(fillings->dataCount(), 1);
    EXPECT_EQ(fillings->data()->at(0)->key, 5);

    // Unticked: the points leave the fuel chart.
    module->FilterDialog->FillingsCheckBox->setChecked(false);
    module->CreateAlarmListActionExecute(nullptr);
    EXPECT_FALSE(fillings->visible());
}

TEST_F(ChartsWindow, MapOnlyButtonHidesEverythingButTheMap)
{
    window->SetPanelsVisible(true, true, true, true, true);
    TMapControlBar bar;
    bar.Down(mcbShowScale, true);
    module->MapButtonClick(&bar, mcbShowScale);
    EXPECT_FALSE(window->PanelLeft->isVisibleTo(window.get()));
    EXPECT_FALSE(window->PanelRightTop->isVisibleTo(window.get()));
    EXPECT_FALSE(window->PanelTrack->isVisibleTo(window.get()));
    EXPECT_TRUE(window->PanelRightBottom->isVisibleTo(window.get()));
    // Another button leaves the layout alone.
    module->MapButtonClick(&bar, mcbZoomIn);
    EXPECT_FALSE(window->PanelLeft->isVisibleTo(window.get()));
    bar.Down(mcbShowScale, false);
    module->MapButtonClick(&bar, mcbShowScale);
    EXPECT_TRUE(window->PanelLeft->isVisibleTo(window.get()));
    EXPECT_TRUE(window->PanelRightTop->isVisibleTo(window.get()));
    EXPECT_TRUE(window->PanelTrack->isVisibleTo(window.get()));
}

} // namespace
