#pragma once
// The point lists of the ten history charts, built from the record database
// of a history window. Nothing here draws: the builders walk the records that
// pass the database's filter as the caller left it and append plain numbers,
// which the chart pages (HistoryCharts.h) hand to their plots in one piece.
//
// X values are "chart x": the record's index in samples mode, otherwise its
// local time (a day-based date-time). The engine and working-time charts
// always work on local times.
//
// The point types are the chart library's (plain key/value records), so
// that the pages need not copy what the builders made.
//
// A "gap" is a step between two records longer than
//     G = SampleDiffTime minutes * 1.1 * 1.5,
// the rule that keeps lines from being drawn across periods in which the unit
// was silent. Gaps are only looked for on time axes (not in samples mode).

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/LargeBuffer.h"

#include <qcustomplot.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class AlarmInterbaseDatabase;

namespace HistoryCharts {

// Index of a chart page; also the page's Tag and the charts' creation order.
enum ChartIndex : int {
    SpeedChart = 0,
    DistanceChart = 1,
    FuelChart = 2,
    TemperatureChart = 3,
    EngineChart = 4,
    WorkingTimeChart = 5,
    DigitalChart = 6,
    DriverChart = 7,
    RotaChart = 8,
    OdometerChart = 9,
    ChartCount = 10,
};

// Colours in the form the settings and the Polish texts use: blue, green and
// red bytes from high to low.
enum ClassColour : int {
    ColourBlue = 16711680,
    ColourRed = 255,
    ColourGreen = 32768,
    ColourMaroon = 128,
    ColourYellow = 65535,
    ColourLime = 65280,
    ColourSilver = 12632256,
    ColourGrey = 8421504,
    ColourWhite = 16777215,
    ColourBlack = 0,
};
QColor ToQColor(int classColour);

// Bar colour of input k (digital inputs) or of row k modulo 16 (drivers).
int InputColour(int k);

// The point series are kept in the chart library's own point types: a long
// history appends hundreds of thousands of values to each, and the chart
// pages take each list over as it is (sorted, shared, never copied again).
// The points are appended as copies of one local point: the library's point
// constructors are not inline, a copy is.
struct LineData
{
    QVector<QCPGraphData> points;
    void add(double px, double py)
    {
        QCPGraphData p = m_point;
        p.key = px;
        p.value = py;
        points.append(p);
    }
    void clear() { points.clear(); }
    // Room for `room` points, of which about `written` will be written: only
    // their memory is taken now; room the build does not use costs nothing.
    void reserve(qsizetype room, qsizetype written)
    {
        const void *before = points.constData();
        points.reserve(room);
        LargeBuffer::TakePagesAfterReserve(points, before, size_t(written));
    }
    void reserve(qsizetype n) { reserve(n, n); }
    int size() const { return int(points.size()); }
    double x(int i) const { return points[i].key; }
    double y(int i) const { return points[i].value; }

private:
    QCPGraphData m_point;
};

// Candles. Every candle of these charts has its body between 0 and a value
// v and no wick: either it opens at 0 and closes at v (open 0, high v, low 0,
// close v) or it opens at v and closes at 0 (open v, high v, low 0, close 0).
// A candle is rising (close >= open) or falling, and the two get the series'
// two colours. A long history has one candle per record, so a candle is kept
// as its x and v (the chart library's plain point, 16 bytes) and one bit that
// says which way it runs, not as five numbers.
struct CandleData
{
    QVector<QCPGraphData> points;   // key: chart x, value: v
    std::vector<uint64_t> toZero;   // bit i: candle i opens at v and closes at 0

    // open 0, high v, low 0, close v
    void addFromZero(double px, double v)
    {
        QCPGraphData p = m_point;
        p.key = px;
        p.value = v;
        points.append(p);
    }
    // open v, high v, low 0, close 0
    void addToZero(double px, double v)
    {
        const size_t i = size_t(points.size());
        if (toZero.size() <= i / 64)
            toZero.resize(i / 64 + 1, 0);
        toZero[i / 64] |= uint64_t(1) << (i % 64);
        addFromZero(px, v);
    }
    void clear()
    {
        points.clear();
        toZero.clear();
    }
    void reserve(int n)
    {
        const void *before = points.constData();
        points.reserve(n);
        LargeBuffer::TakePagesAfterReserve(points, before);
    }
    int size() const { return int(points.size()); }
    double x(int i) const { return points[i].key; }
    double value(int i) const { return points[i].value; }
    bool closesAtZero(int i) const
    {
        const size_t w = size_t(i) / 64;
        return w < toZero.size() && (toZero[w] >> (size_t(i) % 64) & 1u);
    }
    double open(int i) const { return closesAtZero(i) ? value(i) : 0; }
    double high(int i) const { return value(i); }
    double low(int) const { return 0; }
    double close(int i) const { return closesAtZero(i) ? 0 : value(i); }
    bool rising(int i) const { return close(i) >= open(i); }

private:
    QCPGraphData m_point;
};

// Bars with a colour each (class-library colour values).
struct BarData
{
    QVector<double> x, y;
    QVector<int> colour;
    void clear() { *this = BarData(); }
    int size() const { return int(x.size()); }
};

// One bar of a Gantt series: [start, end] on the given row.
struct GanttBar
{
    double start = 0;
    double end = 0;
    int row = 0;
    bool operator==(const GanttBar &) const = default;
};

// Every bar of a row has the row's label and colour. A row carries bars
// when it has one besides the marker that gives every supported input its
// row (an input that was on at some time, a driver with a stint).
struct GanttRow
{
    QString label;
    int colour = ColourBlue;
    bool carriesBars = false;
};

struct GanttData
{
    std::vector<GanttBar> bars;
    std::map<int, GanttRow> rows;
    void clear() { bars.clear(); rows.clear(); }
    int size() const { return int(bars.size()); }
    // The bars of one row, in the order they were added.
    std::vector<GanttBar> barsOfRow(int row) const;
};

// The working-time day list: row i is day i (short date, duration text) and
// dayEnds[i] the midnight that ends it.
struct WorkingDays
{
    QStringList dates;
    QStringList durations;
    std::vector<double> dayEnds;
};

// The record filter of the working-time chart, taken from the filter dialog.
struct WorkingTimeFilter
{
    double from = 0;                       // the dialog's start (also the day list's first date when nothing passes)
    bool weekdaysOn = false;
    std::array<unsigned char, 7> weekdays{}; // Sunday first
    bool hoursOn = false;
    double hoursFrom = 0, hoursTo = 0;     // fractions of a day
    bool inputOn = false;
    int input = 0;
    bool dateFromOn = false;
    double dateFrom = 0;
    bool dateToOn = false;
    double dateTo = 0;
};

// Everything a build reads besides the record database.
struct ChartSettings
{
    bool samplesMode = false;
    double sampleDiffTime = 4;   // minutes; process-wide SampleDiffTime
    bool speedFilter = false;    // the filter dialog's speed check box
    int speedLimit = 0;          // ... and its limit
    bool realFuel = false;       // client value "RealFuel" not 0
    uint32_t supportedInputs = 0; // bit n: the device variant supports input n
    std::function<QString(int)> inputName;   // display name of input n
    std::function<QString(int)> driverName;  // name of a driver id
    WorkingTimeFilter workingTime;

    // G in days.
    double gap() const { return sampleDiffTime * (1.0 / 1440.0) * 1.1 * 1.5; }
};

// The point lists of one build.
struct ChartData
{
    CandleData speed;
    LineData distance;
    LineData fuel;
    LineData realFuel;       // "Real fuel"
    LineData realSuppFuel;   // "Real fuel (Supp)"
    LineData fillings;       // "Tankowanie": records with a fuel change (chart x, fuel level)
    CandleData temperature;
    LineData engine;         // area: 1 while the engine runs
    BarData workingTime;
    WorkingDays days;
    GanttData digital;
    double digitalAxisMax = 0.5; // 0.5 + number of input rows
    GanttData drivers;
    QList<int> driverIds;        // non-zero driver ids in order of first appearance
    CandleData rota;
    LineData odometer;
    // Charts with nothing to show: no points, or (temperature) no record
    // that carries a sensor reading. Such a chart says so in its plot.
    std::array<bool, ChartCount> empty{};
};

// One builder per chart. Each walks the records passing the database's
// present filter (First, Move(1) until Eof) and fills only its own lists,
// which it empties first.
void BuildSpeedChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out);
void BuildDistanceChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out);
void BuildOdometerChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out);
void BuildTemperatureChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out);
void BuildRotaChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out);
void BuildFuelChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &fuel, LineData &real,
                    LineData &realSupp);
void BuildEngineChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out);
// Replaces the database's filter by the working-time filter of the settings
// and resets it at the end: the caller sets its own filter again.
void BuildWorkingTimeChart(AlarmInterbaseDatabase &db, const ChartSettings &s, BarData &out, WorkingDays &days);
// Returns the upper end of the left axis, 0.5 + the number of input rows.
double BuildDigitalChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out);
void BuildDriverChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out, QList<int> &driverIds);
// The fillings points: every record that passes, deleted or not, whose fuel
// change is not 0, at its chart x and fuel level.
void BuildFillings(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out);

// Every builder (the fillings points too) in one walk over the records, the
// working-time builder last as it replaces the filter: the database's filter
// is reset when this returns.
void BuildAllCharts(AlarmInterbaseDatabase &db, const ChartSettings &s, ChartData &out);

// Axis ranges of one chart after a build.
struct AxisRanges
{
    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 1;
};
AxisRanges ResetAxisRanges(int chart, const ChartData &data, int tankSize);

} // namespace HistoryCharts
