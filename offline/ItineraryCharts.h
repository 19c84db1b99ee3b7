#pragma once
// The chart pages of a history window as its data module drives them: the
// QCustomPlot chart set (HistoryCharts.h) on the window's ten chart pages,
// fed by the chart builders at every build, tied to the record grid (a
// dragged cursor line selects a record row), to the working-time day grid
// and to the tool bar's read-out.
//
// The window installs one in its data module (TItineraryModule::Charts);
// it lives as long as the window. GUI thread only.

#include "offline/HistoryCharts.h"
#include "offline/ItineraryChartHooks.h"

class TItineraryModule;

class ItineraryCharts : public ItineraryChartHooks
{
public:
    explicit ItineraryCharts(TItineraryModule *module);
    ~ItineraryCharts() override;

    void CreateCharts() override;
    void BuildCharts(const std::function<void(int)> &progress) override;
    void PlaceCursorLines(double localTime) override;
    void ResetChartAxes() override;
    void FollowRecord(double localTime, int recordIndex) override;
    void UpdateChartValue() override;
    void AfterLoad() override;
    bool SpeedSeriesRange(double &first, double &last) override;
    void RunChartCommand(int chartIndex, ChartCommand command) override;
    // The working-time bars and time axis for the day grid's click.
    int DayPointCount() override;
    double DayPointX(int point) override;
    void HighlightDayPoint(int point) override;
    bool WorkingTimeAxisRange(double &minimum, double &maximum) override;
    void SetWorkingTimeAxisRange(double minimum, double maximum) override;

    HistoryCharts::ChartSet &Set() { return m_set; }
    // The settings of the next build, read from the window's filter dialog
    // and the process-wide values.
    HistoryCharts::ChartSettings Settings() const;

private:
    void followDay(double t);

    TItineraryModule *m_module;
    HistoryCharts::ChartSet m_set;
};
