#pragma once
// What the data module of a history window asks of its chart pages. The
// module runs the window's build and record following in a fixed order and
// calls these at their places in it; the chart set (ten pages, their series,
// cursor lines, the working-time day grid) lives behind this interface, so
// the module needs no chart library of its own. Without a chart set the
// module builds the grid, the trace and the trip grid alone.
//
// Every call is made on the GUI thread, with the module's record database
// as the comment of each call says.

#include <functional>

class ItineraryChartHooks
{
public:
    virtual ~ItineraryChartHooks() = default;

    // First build only: creates the charts, series and tools in the window's
    // chart pages (the page with Tag i holds chart i).
    virtual void CreateCharts() = 0;
    // Every build, with the database filtered by the date limits alone and
    // prepared: sets the x kind of the series (times, or record indexes in
    // samples mode), empties and refills every chart; progress(p) moves the
    // progress window's bar.
    virtual void BuildCharts(const std::function<void(int)> &progress) = 0;
    // With the whole filter applied and at least one record passing it: the
    // cursor lines of charts 0 to 3 go to that first record's local time.
    virtual void PlaceCursorLines(double localTime) = 0;
    // End of the build: every chart's axes fitted to its data.
    virtual void ResetChartAxes() = 0;
    // The record grid's current record (local time, record index) is
    // followed: cursor lines, the engine chart's band and the day grid.
    virtual void FollowRecord(double localTime, int recordIndex) = 0;
    // The read-out of the active chart page.
    virtual void UpdateChartValue() = 0;
    // After the first build of a load: the fillings points, from the records
    // that pass the database's filter as the build left it.
    virtual void AfterLoad() = 0;
    // The smallest and largest x value of the speed chart's main series;
    // false when it has none.
    virtual bool SpeedSeriesRange(double &first, double &last) = 0;

    // The working-time chart's main series (one point per row of the day
    // grid, x the day's start) and its time axis, for the day grid's click.
    // A chart set without that page keeps these defaults (no points).
    virtual int DayPointCount() { return 0; }
    virtual double DayPointX(int /*point*/) { return 0; }
    // Unless point is red already: every point blue, then that one red.
    virtual void HighlightDayPoint(int /*point*/) {}
    // The visible range of the time axis; false when there is none.
    virtual bool WorkingTimeAxisRange(double & /*minimum*/, double & /*maximum*/) { return false; }
    virtual void SetWorkingTimeAxisRange(double /*minimum*/, double /*maximum*/) {}

    // The window's chart commands, on the chart of the active page.
    enum class ChartCommand { ZoomIn, ZoomOut, ScrollLeft, ScrollRight, UndoZoom, Print };
    virtual void RunChartCommand(int chartIndex, ChartCommand command) = 0;
};
