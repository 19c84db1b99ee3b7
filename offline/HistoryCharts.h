#pragma once
// The ten chart pages of a history window, drawn with QCustomPlot.
//
// The set is created once per window, on its first build, one plot per page
// widget (index = the page's Tag). Every build hands it the point lists of
// HistoryChartData in one piece: each main series takes its whole list at
// once (sorted data, no per-record objects), and the axes are reset to the
// data. Large line series are thinned by QCustomPlot's adaptive sampling; the
// candle series (speed, temperature, engine speed) and the Gantt rows
// (digital inputs, drivers) are plottables of their own that draw the set's
// lists and merge what falls within a pixel. A Gantt chart names every row
// that carries bars: in a low chart the rows without bars give up their
// height to them, and a chart too low even for that grows taller in a page
// that scrolls.
//
// Every chart has a red cursor line (inactive on the working-time chart).
// Dragging it, or scrolling a chart so that the line leaves the view, selects
// a record: the line's value is turned into a record index (a seek on a
// date-time axis, the value itself in samples mode), the record grid row
// listing that record or the next listed one is made current through the
// hooks, and the window follows it. Wheel zooms and left-drag pans act on the
// time axis only; a double click undoes every zoom (all charts back to
// their data).
//
// GUI thread only.

#include "offline/HistoryChartData.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class AlarmDatabase;
class AlarmInterbaseDatabase;
class QCustomPlot;
class QCPAbstractPlottable;
class QCPGraph;
class QCPItemRect;
class QCPItemStraightLine;
class QCPItemText;
class QPrinter;
class QWidget;

namespace HistoryCharts {

// The record grid row that shows the record nearest a cursor value. On a
// date-time axis the database seeks the local time (false: no record, -1);
// in samples mode the value truncated is the record index. rowIndex[k] is the
// record index of grid row k (row 0 is the header), ascending: the first row
// from 1 whose entry is not below the index, else the last row.
int CursorRow(AlarmDatabase &db, bool dateTimeX, double value, const std::vector<int32_t> &rowIndex);

// The chart read-out of a page: hidden on the working-time, digital-inputs
// and drivers pages; otherwise the page caption and a value taken from the
// record grid's current row (gridCell(column)) or, for the engine,
// engine-speed and odometer pages, from the record whose index column 0
// holds.
struct Readout
{
    bool visible = false;
    QString name;
    QString value;
};
Readout ChartReadout(int page, const QString &pageCaption, const std::function<QString(int)> &gridCell,
                     AlarmInterbaseDatabase &db);

// Record index written in a grid text ("" counts as 0; leading digits).
int RecordIndexOfText(const QString &text);

class ChartSet : public QObject
{
    Q_OBJECT

public:
    // What the set needs of its window; any hook may stay empty.
    struct Hooks
    {
        AlarmDatabase *db = nullptr;
        // The record grid control's row index table.
        std::function<const std::vector<int32_t> &()> rowIndexTable;
        // Makes a record grid row current (which selects its record).
        std::function<void(int row)> selectGridRow;
        std::function<void()> followCurrentRecord;
        std::function<void()> updateChartValue;
    };

    explicit ChartSet(QObject *parent = nullptr);
    ~ChartSet() override;

    void SetHooks(const Hooks &hooks) { m_hooks = hooks; }

    // The set-up of the first build: one plot on each page widget (filling
    // it), the main series, the cursor lines, the extra fuel series (put on
    // the fuel chart when realFuel), the fillings points, the colour band,
    // the zero line and the marks tip.
    void CreateCharts(const std::array<QWidget *, ChartCount> &pages, bool realFuel);
    // 0 before CreateCharts, ChartCount after.
    int GetChartCount() const { return m_count; }
    QCustomPlot *GetChart(int i) const;
    QCPAbstractPlottable *GetMainSeries(int i) const;
    QCPItemStraightLine *GetCursorLine(int i) const;

    // Fills every chart from a build: the samples mode decides the x axes of
    // the chart-x series. The fillings points get the build's, and are
    // attached to the fuel chart when fillingsAttached. Resets the axes.
    void Fill(ChartData data, bool samplesMode, int tankSize, bool fillingsAttached);
    // The point lists of the last fill, handed back for the next build to
    // write into (a rebuild of a long history then reuses their memory); the
    // charts show nothing until the next Fill.
    ChartData TakeBuffers();
    // The fillings points (x, litres), drawn red on the fuel chart.
    void SetFillings(const LineData &points);
    const ChartData &GetData() const { return m_data; }
    bool IsDateTimeX(int chart) const;

    // Axes back to the data on every chart.
    void ResetChartAxes();
    // Undo zoom of any chart: the same on all charts.
    void ChartUndoZoom();
    // After a user scroll or zoom of a chart: a cursor line that left the
    // view goes to its middle and selects the record there; then the window
    // follows its current record.
    void ChartScrollZoom(int chart);
    // The end of a cursor line's drag on a chart.
    void CursorLineEndDrag(int chart);

    // Window buttons, then ChartScrollZoom: zoom moves both ends of the
    // bottom axis inwards by a fraction of its width (outwards when
    // negative); scroll moves the axis by a fraction of its width.
    void ZoomChart(int chart, double fraction);
    void ScrollChart(int chart, double fraction);
    // The window's undo zoom of a chart: every chart back to its data, then
    // the chart's bottom axis from the smallest to the largest x of its main
    // series.
    void UndoZoomChart(int chart);

    // Following a record at local time t with index n: the colour band
    // around t and every cursor line but the working-time one at t (n on a
    // samples axis), a chart whose view does not hold its line recentred on
    // it, never starting before the series' first x.
    void FollowRecord(double t, int n);
    // The working-time chart's bottom axis recentred on x when x is out of
    // view.
    void ShowDay(double x);

    // Moves every cursor line: chart-x charts to x, the engine chart to the
    // local time; the working-time line stays hidden.
    void SetCursorLines(double x, double localTime);
    double GetCursorValue(int chart) const;
    // Sets a cursor line's value without selecting anything (as a drag would
    // leave it).
    void SetCursorValue(int chart, double value);
    // The colour band of the engine chart.
    void SetColourBand(double from, double to);
    // Marks working-time bar `day` as the current one (red).
    void SetCurrentDay(int day);

    // Prints a chart on one page of the printer.
    static bool PrintChart(QCustomPlot *chart, QPrinter *printer);

    QCPGraph *GetRealFuelSeries() const { return m_realFuel; }
    QCPGraph *GetRealSuppFuelSeries() const { return m_realSuppFuel; }
    QCPGraph *GetFillingsSeries() const { return m_fillings; }
    QCPItemRect *GetColourBand() const { return m_band; }
    // The "no data" word in the middle of a chart, shown while the chart
    // has nothing to draw.
    QCPItemText *GetNoDataText(int chart) const;

signals:
    // A cursor line was released by the user on a chart.
    void cursorDragged(int chart, double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createChart(QWidget *page, const QString &title, int kind);
    int chartOf(QObject *o) const;
    void applyAxes(int chart);
    // Smallest and largest x of a chart's main series; false when empty.
    bool mainSeriesRange(int chart, double &lo, double &hi) const;
    void scheduleScrollZoom(int chart);
    void fillBars(const BarData &bars);
    // After a replot of a Gantt chart: the chart's least height becomes
    // what names each of its rows that carry bars (its page scrolls where
    // it is lower).
    void keepRowsNamed(int chart);
    // The Gantt or candle series of chart i lets go of the set's lists.
    void releaseLists(int i);

    Hooks m_hooks;
    int m_count = 0;
    std::array<QPointer<QCustomPlot>, ChartCount> m_charts{};
    std::array<QCPAbstractPlottable *, ChartCount> m_series{};
    std::array<QCPItemStraightLine *, ChartCount> m_lines{};
    std::array<QCPItemText *, ChartCount> m_noData{};
    QCPGraph *m_realFuel = nullptr;
    QCPGraph *m_realSuppFuel = nullptr;
    QCPGraph *m_fillings = nullptr;
    QCPItemRect *m_band = nullptr;
    QCPItemStraightLine *m_zeroLine = nullptr;
    ChartData m_data;
    // The full range of every chart's data, worked out once per fill: an
    // undo of a zoom or a range question must not walk the whole history.
    std::array<AxisRanges, ChartCount> m_ranges{};
    bool m_samplesMode = false;
    int m_tankSize = 0;
    int m_settingRanges = 0;   // > 0 while the set moves axes itself
    std::array<bool, ChartCount> m_scrollPending{};
    int m_dragChart = -1;      // chart whose cursor line is being dragged
};

} // namespace HistoryCharts
