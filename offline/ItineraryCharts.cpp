/*
 * Adapts the data module's chart hooks to a HistoryCharts::ChartSet. The constructor hands the set
 * callbacks into the record grid and the module, so a chart can move the grid's row and trigger
 * record following. CreateCharts places the charts once on the window's pages. BuildCharts reads
 * the settings from the filter dialog, builds all chart data in one pass, fills the day grid and
 * the driver list from it, and then moves the data into the set. FollowRecord and the day-point
 * methods read the set's working-time bars and share DayEnds and the two guard flags with the
 * module.
 */
#include "offline/ItineraryCharts.h"

#include "common/WinRegistry.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTableWidget>

using namespace HistoryCharts;

namespace {

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

bool realFuel()
{
    // Any non-zero RealFuel value turns real fuel on.
    return WinRegistry::ReadInteger(kClientKey, QStringLiteral("RealFuel"), 0) != 0;
}

} // namespace

ItineraryCharts::ItineraryCharts(TItineraryModule *module) : m_module(module)
{
    ChartSet::Hooks hooks;
    hooks.db = &module->AlarmDb;
    // The static empty table lets the returned reference stay valid when there is no window or no
    // record grid yet.
    hooks.rowIndexTable = [this]() -> const std::vector<int32_t> & {
        static const std::vector<int32_t> none;
        TCSOfflineForm *w = m_module->Window();
        RecordGridControl *grid = w ? w->RecordGridCtl() : nullptr;
        return grid ? grid->Model()->RowIndexTable() : none;
    };
    // Does nothing without a window or grid, so a cursor line dragged then is ignored.
    hooks.selectGridRow = [this](int row) {
        TCSOfflineForm *w = m_module->Window();
        if (RecordGridControl *grid = w ? w->RecordGridCtl() : nullptr)
            grid->SetCurrentRow(row);
    };
    hooks.followCurrentRecord = [this] { m_module->FollowCurrentRecord(); };
    hooks.updateChartValue = [this] { UpdateChartValue(); };
    m_set.SetHooks(hooks);
}

ItineraryCharts::~ItineraryCharts() = default;

void ItineraryCharts::CreateCharts()
{
    TCSOfflineForm *w = m_module->Window();
    if (!w)
        return;
    std::array<QWidget *, ChartCount> pages{};
    for (int i = 0; i < ChartCount; ++i)
        pages[size_t(i)] = w->ChartPage(i);
    m_set.CreateCharts(pages, realFuel());
    // The working-time page holds the day grid on its right.
    if (QWidget *page = w->ChartPage(WorkingTimeChart); page && w->DayStringGrid && page->layout()) {
        page->layout()->removeWidget(w->DayStringGrid);
        page->layout()->addWidget(w->DayStringGrid);
    }
}

ChartSettings ItineraryCharts::Settings() const
{
    const TFilterForm *f = m_module->FilterDialog;
    ChartSettings s;
    s.samplesMode = m_module->SamplesMode;
    s.sampleDiffTime = HistorySettings::Get().sampleDiffTime;
    s.speedFilter = f->SpeedFilter->isChecked();
    s.speedLimit = RecordIndexOfText(f->SpeedEdit->text());
    s.realFuel = realFuel();
    // Each of the 32 input bits is asked of the variant separately; bit n of supportedInputs is
    // set only when input n is supported.
    for (int n = 0; n < 32; ++n)
        if (PrvOrvelProperties::SupportsInputs(m_module->Variant, 1u << n))
            s.supportedInputs |= 1u << n;
    const ObjectDesc object = m_module->Object;
    // The object description is copied into the lambda, so input names do not read the module
    // again.
    s.inputName = [object](int n) {
        return FilterDlg::ShownInputName(object, unsigned(n));
    };
    s.driverName = [](int id) { return DriverDictionary.GetNameById(id); };
    WorkingTimeFilter &wt = s.workingTime;
    wt.from = f->GetFrom();
    wt.weekdaysOn = f->DayOfWeekCheckBox->isChecked();
    wt.weekdays = f->GetWeekdays();
    wt.hoursOn = f->HoursOfDayCheckBox->isChecked();
    wt.hoursFrom = f->GetHoursFrom();
    wt.hoursTo = f->GetHoursTo();
    wt.inputOn = f->InputsCheckBox->isChecked();
    wt.input = f->GetInputIndex();
    wt.dateFromOn = f->DateFilterFrom->isChecked();
    wt.dateFrom = f->GetFrom();
    wt.dateToOn = f->DateFilterTo->isChecked();
    wt.dateTo = f->GetTo();
    return s;
}

void ItineraryCharts::BuildCharts(const std::function<void(int)> &progress)
{
    // No charts were created (there was no window at CreateCharts), so there is nothing to build
    // and the day grid stays as it was.
    if (m_set.GetChartCount() == 0)
        return;
    const ChartSettings s = Settings();
    if (progress)
        progress(10);
    // The last build's lists are written over: no new memory for a rebuild.
    ChartData data = m_set.TakeBuffers();
    BuildAllCharts(m_module->AlarmDb, s, data);
    if (progress)
        progress(49);

    // The working-time day grid: row i is day i.
    m_module->DayEnds = data.days.dayEnds;
    if (TCSOfflineForm *w = m_module->Window(); w && w->DayStringGrid) {
        QTableWidget *grid = w->DayStringGrid;
        grid->setRowCount(int(data.days.dates.size()));
        for (int r = 0; r < grid->rowCount(); ++r) {
            grid->setItem(r, 0, new QTableWidgetItem(data.days.dates[r]));
            grid->setItem(r, 1, new QTableWidgetItem(data.days.durations.value(r)));
        }
        // On an empty grid this selects nothing.
        grid->setCurrentCell(0, 0);
        w->FitDayStringGrid();
    }
    m_module->DriverIds.assign(data.driverIds.begin(), data.driverIds.end());
    TFilterForm *f = m_module->FilterDialog;
    // The dialog's driver list is rebuilt only when the number of drivers differs from the
    // build's.
    if (f->Drivers->count() != data.driverIds.size())
        f->SetDrivers(data.driverIds);

    // The data is moved into the set, which is why the day grid and the drivers were taken from it
    // first.
    m_set.Fill(std::move(data), s.samplesMode, m_module->AlarmDb.GetTankSize(), f->FillingsCheckBox->isChecked());
}

void ItineraryCharts::PlaceCursorLines(double localTime)
{
    for (int i = SpeedChart; i <= TemperatureChart; ++i)
        m_set.SetCursorValue(i, localTime);
}

void ItineraryCharts::ResetChartAxes()
{
    m_set.ResetChartAxes();
}

void ItineraryCharts::followDay(double t)
{
    TItineraryModule *m = m_module;
    // This is a one-shot guard: when it is set, this call only clears it and leaves the day grid
    // as it is.
    if (m->DayGridGuard) {
        m->DayGridGuard = false;
        return;
    }
    TCSOfflineForm *w = m->Window();
    QTableWidget *grid = w ? w->DayStringGrid : nullptr;
    if (!grid || grid->rowCount() == 0)
        return;
    int row = -1;
    // The first row whose day end lies after t wins, and the last row is never tested, so it also
    // takes every later time. For example, with DayEnds {45001, 45002, 45003} and t = 45001.5, row
    // 0 fails, row 1 matches, and the result is row 1. With t = 45010 no row matches, so the
    // result is row 2.
    for (int r = 0; r < grid->rowCount() - 1; ++r) {
        if (size_t(r) < m->DayEnds.size() && m->DayEnds[size_t(r)] > t) {
            row = r;
            break;
        }
    }
    if (row < 0)
        row = grid->rowCount() - 1;
    if (row != grid->currentRow()) {
        m->RecordGridGuard = true;
        grid->setCurrentCell(row, 0);
    }
    m_set.SetCurrentDay(row);
    const BarData &bars = m_set.GetData().workingTime;
    // A row past the bars shows day 0.
    m_set.ShowDay(row < bars.size() ? bars.x[row] : 0);
}

int ItineraryCharts::DayPointCount()
{
    // Without created charts there are no bars to point at.
    return m_set.GetChartCount() ? int(m_set.GetData().workingTime.size()) : 0;
}

double ItineraryCharts::DayPointX(int point)
{
    const BarData &bars = m_set.GetData().workingTime;
    return point >= 0 && point < bars.size() ? bars.x[point] : 0.0;
}

void ItineraryCharts::HighlightDayPoint(int point)
{
    const BarData &bars = m_set.GetData().workingTime;
    // A red point is left alone. SetCurrentDay does the recolouring, so a point that is already
    // current is not recoloured again.
    if (point >= 0 && point < bars.size() && bars.colour[point] != ColourRed)
        m_set.SetCurrentDay(point);
}

bool ItineraryCharts::WorkingTimeAxisRange(double &minimum, double &maximum)
{
    QCustomPlot *chart = m_set.GetChartCount() ? m_set.GetChart(WorkingTimeChart) : nullptr;
    if (!chart)
        return false;
    minimum = chart->xAxis->range().lower;
    maximum = chart->xAxis->range().upper;
    return true;
}

void ItineraryCharts::SetWorkingTimeAxisRange(double minimum, double maximum)
{
    // The day grid only ever asks to centre a day outside the view at the
    // same width, which is what ShowDay does (quietly for the other charts).
    m_set.ShowDay((minimum + maximum) / 2);
}

void ItineraryCharts::FollowRecord(double localTime, int recordIndex)
{
    m_set.FollowRecord(localTime, recordIndex);
    // The chart cursors move first, then the day grid's row.
    followDay(localTime);
}

void ItineraryCharts::UpdateChartValue()
{
    TCSOfflineForm *w = m_module->Window();
    // Any missing tool-bar widget leaves the read-out untouched.
    if (!w || !w->GraphPageControl || !w->LChartName || !w->EChartValue)
        return;
    const int page = w->ActiveChartIndex();
    if (page < 0)
        return;
    RecordGridControl *grid = w->RecordGridCtl();
    const auto cell = [grid](int column) {
        // This is the grid's current row's cell text; it is empty when there is no grid.
        return grid ? grid->Model()->CellText(grid->CurrentRow(), column) : QString();
    };
    const Readout r = ChartReadout(page, w->GraphPageControl->tabText(w->GraphPageControl->currentIndex()), cell,
                                   m_module->AlarmDb);
    w->LChartName->setVisible(r.visible);
    w->EChartValue->setVisible(r.visible);
    if (!r.visible)
        return;
    w->LChartName->setText(r.name);
    w->EChartValue->setText(r.value);
}

void ItineraryCharts::AfterLoad()
{
    // The fillings points of the records that pass the database's filter as
    // the build left it: the build's own walk made them already.
    m_set.SetFillings(m_set.GetData().fillings);
}

bool ItineraryCharts::SpeedSeriesRange(double &first, double &last)
{
    const CandleData &speed = m_set.GetData().speed;
    if (speed.size() == 0)
        return false;
    // The speed points are searched by key rather than taken from the ends. The empty case
    // returned above, so both iterators point at real points. With keys {3, 1, 2}, first becomes 1
    // and last becomes 3.
    const auto [lo, hi] = std::minmax_element(speed.points.begin(), speed.points.end(),
                                              [](const QCPGraphData &a, const QCPGraphData &b) {
                                                  return a.key < b.key;
                                              });
    first = lo->key;
    last = hi->key;
    return true;
}

void ItineraryCharts::RunChartCommand(int chart, ChartCommand command)
{
    switch (command) {
    // A positive factor zooms in or scrolls right, a negative one zooms out or scrolls left, by a
    // fifth each time.
    case ChartCommand::ZoomIn: m_set.ZoomChart(chart, 0.2); break;
    case ChartCommand::ZoomOut: m_set.ZoomChart(chart, -0.2); break;
    case ChartCommand::ScrollLeft: m_set.ScrollChart(chart, -0.2); break;
    case ChartCommand::ScrollRight: m_set.ScrollChart(chart, 0.2); break;
    case ChartCommand::UndoZoom: m_set.UndoZoomChart(chart); break;
    case ChartCommand::Print: {
        TVclPrinterSelectForm chooser;
        // Any result other than 1 (accepted) ends without printing.
        if (chooser.exec() != 1)
            return;
        chooser.SelectPrinter();
        QPrinter printer(QPrinter::HighResolution);
        TVclPrinterSelectForm::ApplyCurrentPrinter(printer);
        // The chart prints on the chosen printer at high resolution with 5 mm margins all round.
        printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        ChartSet::PrintChart(m_set.GetChart(chart), &printer);
        break;
    }
    }
}
