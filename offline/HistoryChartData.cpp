#include "offline/HistoryChartData.h"

#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "records/RecordType.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace HistoryCharts {

QColor ToQColor(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int InputColour(int k)
{
    static constexpr int base[9] = {ColourRed,  ColourSilver, ColourGrey,   ColourGreen, ColourSilver,
                                    ColourBlue, ColourYellow, ColourRed,    ColourLime};
    if (k < 0)
        k = 0;
    while (k > 8)
        k -= 8;
    return base[k];
}

std::vector<GanttBar> GanttData::barsOfRow(int row) const
{
    std::vector<GanttBar> out;
    for (const GanttBar &b : bars)
        if (b.row == row)
            out.push_back(b);
    return out;
}

namespace {

// A position record that is not deleted: the records most charts show.
bool usable(AlarmInterbaseDatabase &db)
{
    return !db.IsDeletedCurrent() && RecordType::CategoryOf(db.GetRecordTypeCurrent()) == RecordType::CategoryData;
}


double chartX(AlarmInterbaseDatabase &db, const ChartSettings &s)
{
    return s.samplesMode ? double(db.GetCursor()) : db.GetTimeCurrent();
}

// Moves to the first record passing the filter that is not deleted.
bool firstNotDeleted(AlarmInterbaseDatabase &db)
{
    db.First();
    while (!db.Eof() && db.IsDeletedCurrent())
        db.Move(1);
    return !db.Eof();
}

// The candles of temperature and engine speed: bars from 0 to the value.
template <typename Value>
void buildZeroCandles(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out, Value value)
{
    out.clear();
    for (db.First(); !db.Eof(); db.Move(1)) {
        if (!usable(db))
            continue;
        const double t = value();
        out.add(chartX(db, s), 0, t, 0, t);
    }
}

} // namespace

void BuildSpeedChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    out.clear();
    for (db.First(); !db.Eof(); db.Move(1)) {
        if (!usable(db) || !db.IsPositionValidCurrent())
            continue;
        const double v = db.GetSpeedCurrent();
        if (s.speedFilter && v > s.speedLimit)
            out.add(chartX(db, s), v, v, 0, 0);   // over the limit: falling, red
        else
            out.add(chartX(db, s), 0, v, 0, v);
    }
}

void BuildDistanceChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    out.clear();
    for (db.First(); !db.Eof(); db.Move(1))
        if (!db.IsDeletedCurrent())
            out.add(chartX(db, s), db.GetDistanceCurrent());
}

void BuildOdometerChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    out.clear();
    for (db.First(); !db.Eof(); db.Move(1))
        if (!db.IsDeletedCurrent())
            out.add(chartX(db, s), std::trunc(db.GetRecordCurrent().CALCODOMETER));
}

void BuildTemperatureChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    buildZeroCandles(db, s, out, [&] { return double(db.GetTemperatureCurrent()); });
}

void BuildRotaChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    buildZeroCandles(db, s, out, [&] { return double(db.GetRecordCurrent().SENSORROTA); });
}

void BuildFuelChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &fuel, LineData &real,
                    LineData &realSupp)
{
    fuel.clear();
    real.clear();
    realSupp.clear();
    db.First();
    if (db.Eof())
        return;
    double p = db.GetTimeCurrent();
    double level = db.GetFuelLevelCurrent();
    const double g = s.gap();
    for (; !db.Eof(); db.Move(1)) {
        if (!usable(db))
            continue;
        const double t = db.GetTimeCurrent();
        const double f = db.GetFuelLevelCurrent();
        // Hold the old level across a silent period and step at the record.
        if (!s.samplesMode && t - p > g)
            fuel.add(t, level);
        const double x = chartX(db, s);
        fuel.add(x, f);
        p = t;
        level = f;
        if (s.realFuel) {
            real.add(x, db.GetFuelCurrent());
            realSupp.add(x, db.GetSuppFuelCurrent());
        }
    }
}

void BuildEngineChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    out.clear();
    if (!firstNotDeleted(db))
        return;
    bool on = db.IsEngineOnCurrent();
    double p = db.GetTimeCurrent();
    const double g = s.gap();
    for (db.First(); !db.Eof(); db.Move(1)) {
        if (!usable(db))
            continue;
        const double t = db.GetTimeCurrent();
        const bool e = db.IsEngineOnCurrent();
        if (t - p > g) {
            out.add(p, 0);
            out.add(t, 0);
        }
        if (on && !e)
            out.add(p, 0);
        if (!on && e)
            out.add(t, 0);
        on = e;
        p = t;
        out.add(t, e ? 1 : 0);
    }
}

void BuildWorkingTimeChart(AlarmInterbaseDatabase &db, const ChartSettings &s, BarData &out, WorkingDays &days)
{
    out.clear();
    days = WorkingDays();
    const WorkingTimeFilter &f = s.workingTime;
    db.ResetFilter();
    db.SetFilterNotDeleted();
    if (f.weekdaysOn)
        db.SetFilterWeekdays(f.weekdays);
    if (f.hoursOn)
        db.SetFilterHours(f.hoursFrom, f.hoursTo);
    if (f.inputOn)
        db.SetFilterInputOn(f.input);
    if (f.dateFromOn)
        db.SetFilterFrom(f.dateFrom);
    if (f.dateToOn)
        db.SetFilterTo(f.dateTo);

    double from = f.from;
    db.First();
    if (!db.Eof())
        from = db.GetTimeCurrent();
    double dayEnd = std::floor(from) + 1;
    double sum = 0;
    days.dates << TextUtil::DateToStr(from);
    days.durations << QStringLiteral("0.0");
    const double g = s.gap();
    while (!db.Eof()) {
        double p = db.GetTimeCurrent();
        while (!db.Eof() && db.GetTimeCurrent() <= dayEnd) {
            if (usable(db)) {
                const double t = db.GetTimeCurrent();
                if (t - p < g)
                    sum += t - p;
                // The time after an engine-off record never counts.
                p = db.IsEngineOnCurrent() ? t : 0;
            }
            db.Move(1);
        }
        out.x.push_back(dayEnd - 1);
        out.y.push_back(sum * 24);
        out.colour.push_back(ColourBlue);
        const int r = int(days.dayEnds.size());
        days.dayEnds.push_back(dayEnd);
        days.dates[r] = TextUtil::DateToStr(dayEnd - 1);
        days.durations[r] = TextUtil::DurationText(int32_t(TextUtil::WholeSeconds(sum)));
        days.dates << QString();
        days.durations << QString();
        sum = 0;
        dayEnd += 1;
    }
    if (days.dates.size() > 1) {
        days.dates.removeLast();
        days.durations.removeLast();
    }
    if (!out.colour.isEmpty())
        out.colour[0] = ColourRed;   // the current day
    db.ResetFilter();
}

double BuildDigitalChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out)
{
    out.clear();
    // One pass for every input together: per input the same states as a pass
    // of its own would keep.
    struct Input
    {
        int n = 0;
        int row = 0;
        double start = 0;
        double last = 0;
        bool on = false;
    };
    std::vector<Input> inputs;
    int q = 0;
    for (int n = 0; n < 32; ++n) {
        if (!(s.supportedInputs >> n & 1u))
            continue;
        ++q;
        inputs.push_back({n, q});
        out.rows[q] = GanttRow{s.inputName ? s.inputName(n) : QString::number(n), InputColour(n)};
    }
    const double axisMax = q + 0.5;
    if (inputs.empty() || !firstNotDeleted(db))
        return axisMax;

    const double x0 = chartX(db, s);
    for (Input &in : inputs) {
        in.start = in.last = x0;
        in.on = db.GetInputCurrent(in.n);
        out.bars.push_back({x0, x0 + 0.001, in.row});   // every supported input shows its row
    }
    const double g = s.gap();
    for (db.First(); !db.Eof(); db.Move(1)) {
        if (!usable(db))
            continue;
        const double v = chartX(db, s);
        for (Input &in : inputs) {
            const bool st = db.GetInputCurrent(in.n);
            if (!s.samplesMode && v - in.last > g) {
                if (in.on)
                    out.bars.push_back({in.start, in.last, in.row});
                in.start = v;
            } else if (st != in.on) {
                if (in.on)
                    out.bars.push_back({in.start, v, in.row});
                in.start = v;
            }
            in.on = st;
            in.last = v;
        }
    }
    db.Last();
    if (!db.Eof()) {
        const double xl = chartX(db, s);
        for (const Input &in : inputs)
            if (in.on)
                out.bars.push_back({in.start, xl, in.row});
    }
    return axisMax;
}

void BuildDriverChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out, QList<int> &driverIds)
{
    out.clear();
    driverIds.clear();
    std::map<int, int> rowOf;
    int rows = 0;
    const auto rowFor = [&](int id) {
        auto it = rowOf.find(id);
        if (it != rowOf.end())
            return it->second;
        const int row = ++rows;
        rowOf.emplace(id, row);
        if (id != 0)
            driverIds.push_back(id);
        out.rows[row] = GanttRow{s.driverName ? s.driverName(id) : QString::number(id), InputColour(row % 16)};
        return row;
    };
    rowFor(0);   // records without a driver always have row 1
    if (!firstNotDeleted(db))
        return;
    double start = chartX(db, s);
    double last = start;
    int driver = db.GetDriverIdCurrent();
    rowFor(driver);
    const double g = s.gap();
    for (db.First(); !db.Eof(); db.Move(1)) {
        if (!usable(db))
            continue;
        const double v = chartX(db, s);
        const int d = db.GetDriverIdCurrent();
        rowFor(d);
        if ((!s.samplesMode && v - last > g) || d != driver) {
            out.bars.push_back({start, last, rowFor(driver)});
            start = last = v;
            driver = d;
        } else {
            last = v;
            // Each record of a stint draws the stint so far again.
            out.bars.push_back({start, v + 0.00001, rowFor(driver)});
        }
    }
}

void BuildAllCharts(AlarmInterbaseDatabase &db, const ChartSettings &s, ChartData &out)
{
    BuildSpeedChart(db, s, out.speed);
    BuildDistanceChart(db, s, out.distance);
    BuildFuelChart(db, s, out.fuel, out.realFuel, out.realSuppFuel);
    BuildTemperatureChart(db, s, out.temperature);
    BuildEngineChart(db, s, out.engine);
    out.digitalAxisMax = BuildDigitalChart(db, s, out.digital);
    BuildDriverChart(db, s, out.drivers, out.driverIds);
    BuildRotaChart(db, s, out.rota);
    BuildOdometerChart(db, s, out.odometer);
    BuildWorkingTimeChart(db, s, out.workingTime, out.days);
}

namespace {

struct MinMax
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void add(const QVector<double> &v)
    {
        for (double d : v)
            add(d);
    }
    bool empty() const { return lo > hi; }
};

} // namespace

AxisRanges ResetAxisRanges(int chart, const ChartData &d, int tankSize)
{
    MinMax x, y;
    const auto line = [&](const LineData &l) {
        x.add(l.x);
        y.add(l.y);
    };
    const auto candle = [&](const CandleData &c) {
        x.add(c.x);
        y.add(c.low);
        y.add(c.high);
    };
    const auto gantt = [&](const GanttData &g) {
        for (const GanttBar &b : g.bars) {
            x.add(b.start);
            x.add(b.end);
            y.add(b.row);
        }
    };
    switch (chart) {
    case SpeedChart: candle(d.speed); break;
    case DistanceChart: line(d.distance); break;
    case FuelChart: line(d.fuel); break;
    case TemperatureChart: candle(d.temperature); break;
    case EngineChart: line(d.engine); break;
    case WorkingTimeChart:
        x.add(d.workingTime.x);
        y.add(d.workingTime.y);
        break;
    case DigitalChart: gantt(d.digital); break;
    case DriverChart: gantt(d.drivers); break;
    case RotaChart: candle(d.rota); break;
    case OdometerChart: line(d.odometer); break;
    default: break;
    }
    AxisRanges r;
    if (!x.empty()) {
        r.xMin = x.lo;
        r.xMax = x.hi;
    }
    if (y.empty() || (y.lo == 0 && y.hi == 0)) {
        r.yMin = 0;
        r.yMax = 1;
    } else if (chart == OdometerChart) {
        r.yMin = std::trunc(y.lo);
        r.yMax = std::trunc(y.hi) + 20;
    } else {
        r.yMin = y.lo;
        r.yMax = 1.1 * y.hi;
    }
    if (chart == EngineChart) {
        r.yMin = 0;
        r.yMax = 1;
    } else if (chart == FuelChart) {
        r.yMin = 0;
        r.yMax = tankSize;
    } else if (chart == WorkingTimeChart) {
        r.yMin = 0;
        r.xMin -= 0.5;
        r.xMax += 0.5;
    }
    return r;
}

} // namespace HistoryCharts
