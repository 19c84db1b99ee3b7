/*
 * Turns the records that pass a database's filter into the data series of the history charts and
 * works out the charts' axis ranges. Each chart has an Accumulator that receives Samples from
 * walk, which reads every passing record once into a Sample and hands it to each accumulator as
 * the first record, the first not deleted, one of the records in order, and the last. Each Build
 * function runs one accumulator, while BuildAllCharts runs them all in a single walk and then
 * builds the working-time chart, which sets its own filter on the database and clears the filter
 * when it is done. ResetAxisRanges derives a chart's ranges from the data that was built.
 */
#include "offline/HistoryChartData.h"

#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "records/RecordType.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace HistoryCharts {

// The int holds red in its low byte, then green, then blue: 0x0000FF gives pure red and 0xFF0000
// pure blue.
QColor ToQColor(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Negative numbers use entry 0; above 8 the number steps down by 8 until it is at most 8, so 9
// gives entry 1, 16 entry 8 and 17 entry 1.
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

// A linear scan of all the bars; the bars of the row keep their order.
std::vector<GanttBar> GanttData::barsOfRow(int row) const
{
    std::vector<GanttBar> out;
    for (const GanttBar &b : bars)
        if (b.row == row)
            out.push_back(b);
    return out;
}

namespace {

// What the builders read of one record, read once per record.
struct Sample
{
    double x = 0;        // chart x
    double t = 0;        // local time
    bool deleted = false;
    bool usable = false; // not deleted, and a position record
    bool positionValid = false;
    double speed = 0;
    double distance = 0;
    double fuelLevel = 0;
    double fuelChange = 0;
    double rawFuel = 0;
    double rawSuppFuel = 0;
    double temperature = 0;
    bool temperatureRead = false;   // the record carries a sensor reading
    double rota = 0;
    double odometer = 0;
    bool engine = false;
    uint32_t inputs = 0;
    int driver = 0;
};

// In samples mode x is the record's position in the database, so the chart is spaced evenly per
// record; otherwise x is the record's local time.
void read(AlarmInterbaseDatabase &db, const ChartSettings &s, Sample &r)
{
    const DbRecData &rec = db.GetRecordCurrent();
    r.t = db.GetTimeCurrent();
    r.x = s.samplesMode ? double(db.GetCursor()) : r.t;
    r.deleted = db.IsDeletedCurrent();
    r.usable = !r.deleted && RecordType::CategoryOf(db.GetRecordTypeCurrent()) == RecordType::CategoryData;
    r.positionValid = db.IsPositionValidCurrent();
    r.speed = db.GetSpeedCurrent();
    r.distance = db.GetDistanceCurrent();
    r.fuelLevel = db.GetFuelLevelCurrent();
    r.fuelChange = db.GetFuelChangeCurrent();
    r.rawFuel = db.GetFuelCurrent();
    r.rawSuppFuel = db.GetSuppFuelCurrent();
    r.temperature = db.GetTemperatureCurrent();
    // A temperature of -128 in the record is taken to mean the record carries no reading.
    r.temperatureRead = rec.SENSORTEMP != -128;
    r.rota = rec.SENSORROTA;
    r.odometer = rec.CALCODOMETER;
    r.engine = db.IsEngineOnCurrent();
    r.inputs = uint32_t(rec.SENSORBIN);
    r.driver = db.GetDriverIdCurrent();
}

// One chart's part of a build. The walk gives every accumulator the first
// record that passes the filter, the first one of them that is not deleted
// (when there is one), each passing record in order and the last one.
class Accumulator
{
public:
    virtual ~Accumulator() = default;
    // n: the number of records held, an upper bound of most series.
    virtual void reserve(int) {}
    virtual void first(const Sample &) {}
    virtual void firstNotDeleted(const Sample &) {}
    virtual void add(const Sample &r) = 0;
    virtual void last(const Sample &) {}
};

// One pass over the records that pass the database's filter for all the
// accumulators: the records are large, so walking them once per chart
// would mostly wait for memory.
void walk(AlarmInterbaseDatabase &db, const ChartSettings &s, std::initializer_list<Accumulator *> accs)
{
    Sample r;
    db.First();
    // With no passing record no accumulator is called at all, and each keeps the empty output its
    // constructor cleared.
    if (db.Eof())
        return;
    for (Accumulator *a : accs)
        a->reserve(db.GetMaxId());
    read(db, s, r);
    // first gets the first passing record even when it is deleted; FuelLine takes its starting
    // time and level from it.
    for (Accumulator *a : accs)
        a->first(r);
    // When every passing record is deleted, firstNotDeleted is never called; DriverGantt then adds
    // no bars.
    while (!db.Eof() && db.IsDeletedCurrent())
        db.Move(1);
    if (!db.Eof()) {
        read(db, s, r);
        for (Accumulator *a : accs)
            a->firstNotDeleted(r);
    }
    // The main pass starts again from the first record, so first and firstNotDeleted have already
    // run before any add.
    for (db.First(); !db.Eof(); db.Move(1)) {
        read(db, s, r);
        for (Accumulator *a : accs)
            a->add(r);
    }
    db.Last();
    if (!db.Eof()) {
        read(db, s, r);
        for (Accumulator *a : accs)
            a->last(r);
    }
}

class SpeedCandles : public Accumulator
{
public:
    SpeedCandles(const ChartSettings &s, CandleData &out) : m_s(s), m_out(out) { m_out.clear(); }
    void reserve(int n) override { m_out.reserve(n); }
    // Only position records that are not deleted and have a valid position give a candle.
    void add(const Sample &r) override
    {
        if (!r.usable || !r.positionValid)
            return;
        if (m_s.speedFilter && r.speed > m_s.speedLimit)
            m_out.addToZero(r.x, r.speed);   // over the limit: falling, red
        else
            m_out.addFromZero(r.x, r.speed);
    }

private:
    const ChartSettings &m_s;
    CandleData &m_out;
};

// Distance and odometer: every record that is not deleted, of any kind.
class AnyRecordLine : public Accumulator
{
public:
    AnyRecordLine(LineData &out, double Sample::*value, bool truncate)
        : m_out(out), m_value(value), m_truncate(truncate)
    {
        m_out.clear();
    }
    void reserve(int n) override { m_out.reserve(n); }
    // Deleted records are skipped, but records of any kind count; the odometer is truncated to
    // whole units, so 1234.7 is drawn as 1234.
    void add(const Sample &r) override
    {
        if (!r.deleted)
            m_out.add(r.x, m_truncate ? std::trunc(r.*m_value) : r.*m_value);
    }

private:
    LineData &m_out;
    double Sample::*m_value;
    bool m_truncate;
};

// Temperature and engine speed: bars from 0 to the value.
class ZeroCandles : public Accumulator
{
public:
    ZeroCandles(CandleData &out, double Sample::*value, bool Sample::*read = nullptr)
        : m_out(out), m_value(value), m_read(read)
    {
        m_out.clear();
    }
    void reserve(int n) override { m_out.reserve(n); }
    // Each usable record adds a bar from 0 to its value; without a read-flag member every point
    // counts as a reading, and with one a point counts only where the flag is set.
    void add(const Sample &r) override
    {
        if (!r.usable)
            return;
        m_out.addFromZero(r.x, r.*m_value);
        if (!m_read || r.*m_read)
            m_anyRead = true;
    }
    // Whether any point came from a real reading.
    bool anyRead() const { return m_anyRead; }

private:
    CandleData &m_out;
    double Sample::*m_value;
    bool Sample::*m_read;
    bool m_anyRead = false;
};

class FuelLine : public Accumulator
{
public:
    FuelLine(const ChartSettings &s, LineData &fuel, LineData &real, LineData &supp)
        : m_s(s), m_fuel(fuel), m_real(real), m_supp(supp), m_gap(s.gap())
    {
        fuel.clear();
        real.clear();
        supp.clear();
    }
    // The second argument of the fuel reserve is the record count, next to the two points per
    // record of the first.
    void reserve(int n) override
    {
        // A record adds at most two points: one more after a silent period.
        m_fuel.reserve(2 * qsizetype(n), n);
        if (m_s.realFuel) {
            m_real.reserve(n);
            m_supp.reserve(n);
        }
    }
    // Starts the gap measurement from the first passing record, deleted or not.
    void first(const Sample &r) override
    {
        m_p = r.t;
        m_level = r.fuelLevel;
    }
    // Example with a gap of 0.1 day: a level of 50 at time 1.0 and a record at 1.5 with 40 add
    // (1.5, 50) and then (1.5, 40), a flat line across the silence that steps down at the record.
    void add(const Sample &r) override
    {
        if (!r.usable)
            return;
        // Hold the old level across a silent period and step at the record.
        if (!m_s.samplesMode && r.t - m_p > m_gap)
            m_fuel.add(r.t, m_level);
        m_fuel.add(r.x, r.fuelLevel);
        m_p = r.t;
        m_level = r.fuelLevel;
        if (m_s.realFuel) {
            m_real.add(r.x, r.rawFuel);
            m_supp.add(r.x, r.rawSuppFuel);
        }
    }

private:
    const ChartSettings &m_s;
    LineData &m_fuel, &m_real, &m_supp;
    double m_gap;
    double m_p = 0;
    double m_level = 0;
};

class Fillings : public Accumulator
{
public:
    explicit Fillings(LineData &out) : m_out(out) { m_out.clear(); }
    // Marks each record whose fuel change is not zero, at its fuel level; the usable flag is not
    // checked here.
    void add(const Sample &r) override
    {
        if (r.fuelChange != 0)
            m_out.add(r.x, r.fuelLevel);
    }

private:
    LineData &m_out;
};

class EngineArea : public Accumulator
{
public:
    EngineArea(const ChartSettings &s, LineData &out) : m_out(out), m_gap(s.gap()) { m_out.clear(); }
    // A record adds at most four points (after a silent period and at a
    // change), most records one.
    void reserve(int n) override { m_out.reserve(4 * qsizetype(n), n); }
    void firstNotDeleted(const Sample &r) override
    {
        m_on = r.engine;
        m_p = r.t;
    }
    // Switching on adds (t, 0) before (t, 1), a vertical rise at the record; switching off adds
    // (previous t, 0), so the area drops at the last record that had the engine on. A silent
    // period adds zeros at both of its ends.
    void add(const Sample &r) override
    {
        if (!r.usable)
            return;
        if (r.t - m_p > m_gap) {
            m_out.add(m_p, 0);
            m_out.add(r.t, 0);
        }
        if (m_on && !r.engine)
            m_out.add(m_p, 0);
        if (!m_on && r.engine)
            m_out.add(r.t, 0);
        m_on = r.engine;
        m_p = r.t;
        m_out.add(r.t, r.engine ? 1 : 0);
    }

private:
    LineData &m_out;
    double m_gap;
    bool m_on = false;
    double m_p = 0;
};

class DigitalGantt : public Accumulator
{
public:
    // Supported inputs get rows 1, 2, ... in input order; supportedInputs 0b101 puts input 0 in
    // row 1 and input 2 in row 2, and the axis top becomes 2.5.
    DigitalGantt(const ChartSettings &s, GanttData &out) : m_s(s), m_out(out), m_gap(s.gap())
    {
        m_out.clear();
        int q = 0;
        for (int n = 0; n < 32; ++n) {
            if (!(s.supportedInputs >> n & 1u))
                continue;
            ++q;
            m_inputs[size_t(n)] = Input{q, 0, false};
            m_out.rows[q] = GanttRow{s.inputName ? s.inputName(n) : QString::number(n), InputColour(n)};
        }
        m_mask = s.supportedInputs;
        m_axisMax = q + 0.5;
    }
    double axisMax() const { return m_axisMax; }

    void firstNotDeleted(const Sample &r) override
    {
        // Every supported input shows its row.
        m_last = r.x;
        m_bits = r.inputs & m_mask;
        forEachInput(m_mask, [&](int n, Input &in) {
            in.start = r.x;
            in.on = m_bits >> n & 1u;
            // A marker bar only 0.001 wide; it makes the row appear without counting as a bar for
            // carriesBars.
            m_out.bars.push_back({r.x, r.x + 0.001, in.row});
        });
    }
    void add(const Sample &r) override
    {
        if (!r.usable)
            return;
        const double v = r.x;
        const uint32_t bits = r.inputs & m_mask;
        // XOR of the new and old bits picks out just the inputs that changed: old 0b0110 and new
        // 0b0011 flip inputs 0 and 2.
        if (!m_s.samplesMode && v - m_last > m_gap) {
            // A silent period ends every bar that was on.
            forEachInput(m_mask, [&](int n, Input &in) {
                if (in.on)
                    addBar(n, {in.start, m_last, in.row});
                in.start = v;
                in.on = bits >> n & 1u;
            });
        } else {
            // Only the inputs that changed have anything to do.
            forEachInput(bits ^ m_bits, [&](int n, Input &in) {
                if (in.on)
                    addBar(n, {in.start, v, in.row});
                in.start = v;
                in.on = !in.on;
            });
        }
        m_bits = bits;
        m_last = v;
    }
    // Bars still open at the end are closed at the last record's x; only rows that got a real bar
    // are flagged as carrying bars.
    void last(const Sample &r) override
    {
        forEachInput(m_mask, [&](int n, const Input &in) {
            if (in.on)
                addBar(n, {in.start, r.x, in.row});
        });
        forEachInput(m_withBars, [&](int, const Input &in) { m_out.rows[in.row].carriesBars = true; });
    }

private:
    // A bar of input n besides its marker.
    void addBar(int n, const GanttBar &bar)
    {
        m_out.bars.push_back(bar);
        m_withBars |= 1u << n;
    }

    struct Input
    {
        int row = 0;
        double start = 0;
        bool on = false;
    };
    // The inputs of the set bits, in input order.
    template <typename Fn>
    void forEachInput(uint32_t bits, Fn &&fn)
    {
        // countr_zero finds the lowest set bit and bits &= bits - 1 clears it, so 0b1010 calls fn
        // for input 1 and then input 3.
        while (bits) {
            const int n = std::countr_zero(bits);
            bits &= bits - 1;
            fn(n, m_inputs[size_t(n)]);
        }
    }

    const ChartSettings &m_s;
    GanttData &m_out;
    double m_gap;
    std::array<Input, 32> m_inputs{};
    uint32_t m_mask = 0;
    uint32_t m_bits = 0;   // the state of every supported input (bit n)
    uint32_t m_withBars = 0; // the inputs with a bar besides their marker
    double m_last = 0;     // x of the last usable record
    double m_axisMax = 0.5;
};

class DriverGantt : public Accumulator
{
public:
    DriverGantt(const ChartSettings &s, GanttData &out, QList<int> &driverIds)
        : m_s(s), m_out(out), m_ids(driverIds), m_gap(s.gap())
    {
        m_out.clear();
        m_ids.clear();
        // The row for driver 0 is made first, so records without a driver are always drawn in row
        // 1.
        rowFor(0);   // records without a driver always have row 1
    }
    void reserve(int n) override
    {
        const void *before = m_out.bars.data();
        m_out.bars.reserve(size_t(n));
        LargeBuffer::TakePagesAfterReserve(m_out.bars, before);
    }
    void firstNotDeleted(const Sample &r) override
    {
        m_start = m_last = r.x;
        m_driver = r.driver;
        m_open = true;
        rowFor(m_driver);
    }
    void add(const Sample &r) override
    {
        if (!r.usable || !m_open)
            return;
        rowFor(r.driver);
        // A silent period or a change of driver closes the stint at the last record's x and opens
        // a new one at this record.
        if ((!m_s.samplesMode && r.x - m_last > m_gap) || r.driver != m_driver) {
            addBar({m_start, m_last, rowFor(m_driver)});
            m_start = m_last = r.x;
            m_driver = r.driver;
        } else {
            m_last = r.x;
            // Each record of a stint draws the stint so far again.
            addBar({m_start, r.x + 0.00001, rowFor(m_driver)});
        }
    }
    // Rows are flagged after the walk, from the per-row flags addBar kept.
    void last(const Sample &) override
    {
        for (size_t row = 0; row < m_withBars.size(); ++row)
            if (m_withBars[row])
                m_out.rows[int(row)].carriesBars = true;
    }

private:
    void addBar(const GanttBar &bar)
    {
        m_out.bars.push_back(bar);
        if (size_t(bar.row) >= m_withBars.size())
            m_withBars.resize(size_t(bar.row) + 1, false);
        m_withBars[size_t(bar.row)] = true;
    }
    // Remembers the last id asked for, since consecutive records mostly have the same driver; a
    // new id gets the next row, and every id but 0 is appended to the driver list.
    int rowFor(int id)
    {
        if (id == m_cachedId)
            return m_cachedRow;
        auto it = m_rowOf.find(id);
        int row = 0;
        if (it != m_rowOf.end()) {
            row = it->second;
        } else {
            row = ++m_rows;
            m_rowOf.emplace(id, row);
            if (id != 0)
                m_ids.push_back(id);
            // Colours follow the row number modulo 16, which InputColour then folds into its
            // table.
            m_out.rows[row] = GanttRow{m_s.driverName ? m_s.driverName(id) : QString::number(id), InputColour(row % 16)};
        }
        m_cachedId = id;
        m_cachedRow = row;
        return row;
    }

    const ChartSettings &m_s;
    GanttData &m_out;
    QList<int> &m_ids;
    double m_gap;
    std::map<int, int> m_rowOf;
    int m_rows = 0;
    int m_cachedId = -1;
    int m_cachedRow = 0;
    bool m_open = false;
    double m_start = 0, m_last = 0;
    int m_driver = 0;
    std::vector<bool> m_withBars; // per row: a bar added
};

} // namespace

void BuildSpeedChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    SpeedCandles a(s, out);
    walk(db, s, {&a});
}

void BuildDistanceChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    AnyRecordLine a(out, &Sample::distance, false);
    walk(db, s, {&a});
}

void BuildOdometerChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    AnyRecordLine a(out, &Sample::odometer, true);
    walk(db, s, {&a});
}

void BuildTemperatureChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    ZeroCandles a(out, &Sample::temperature);
    walk(db, s, {&a});
}

void BuildRotaChart(AlarmInterbaseDatabase &db, const ChartSettings &s, CandleData &out)
{
    ZeroCandles a(out, &Sample::rota);
    walk(db, s, {&a});
}

void BuildFuelChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &fuel, LineData &real,
                    LineData &realSupp)
{
    FuelLine a(s, fuel, real, realSupp);
    walk(db, s, {&a});
}

void BuildEngineChart(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    EngineArea a(s, out);
    walk(db, s, {&a});
}

double BuildDigitalChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out)
{
    DigitalGantt a(s, out);
    walk(db, s, {&a});
    return a.axisMax();
}

void BuildDriverChart(AlarmInterbaseDatabase &db, const ChartSettings &s, GanttData &out, QList<int> &driverIds)
{
    DriverGantt a(s, out, driverIds);
    walk(db, s, {&a});
}

void BuildFillings(AlarmInterbaseDatabase &db, const ChartSettings &s, LineData &out)
{
    Fillings a(out);
    walk(db, s, {&a});
}

void BuildAllCharts(AlarmInterbaseDatabase &db, const ChartSettings &s, ChartData &out)
{
    SpeedCandles speed(s, out.speed);
    AnyRecordLine distance(out.distance, &Sample::distance, false);
    FuelLine fuel(s, out.fuel, out.realFuel, out.realSuppFuel);
    ZeroCandles temperature(out.temperature, &Sample::temperature, &Sample::temperatureRead);
    EngineArea engine(s, out.engine);
    DigitalGantt digital(s, out.digital);
    DriverGantt drivers(s, out.drivers, out.driverIds);
    ZeroCandles rota(out.rota, &Sample::rota);
    AnyRecordLine odometer(out.odometer, &Sample::odometer, true);
    Fillings fillings(out.fillings);
    // One walk feeds every accumulator; each has cleared its own output in its constructor.
    walk(db, s, {&speed, &distance, &fuel, &temperature, &engine, &digital, &drivers, &rota, &odometer, &fillings});
    out.digitalAxisMax = digital.axisMax();
    // This runs after the walk because it replaces the database's filter with its own and clears
    // the filter at the end.
    BuildWorkingTimeChart(db, s, out.workingTime, out.days);
    // empty[i] is set from sizes[i], so this list has to follow the order of the chart numbers;
    // the fillings are not a chart of their own and are not listed.
    const int sizes[ChartCount] = {out.speed.size(),       out.distance.size(), out.fuel.size(),
                                   out.temperature.size(), out.engine.size(),   out.workingTime.size(),
                                   out.digital.size(),     out.drivers.size(),  out.rota.size(),
                                   out.odometer.size()};
    for (int i = 0; i < ChartCount; ++i)
        out.empty[size_t(i)] = sizes[i] == 0;
    // A temperature chart whose points all lack a reading counts as empty even though it has
    // points.
    if (!temperature.anyRead())
        out.empty[TemperatureChart] = true;
}

void BuildWorkingTimeChart(AlarmInterbaseDatabase &db, const ChartSettings &s, BarData &out, WorkingDays &days)
{
    out.clear();
    days = WorkingDays();
    const WorkingTimeFilter &f = s.workingTime;
    // The working-time chart ignores the filter the caller set and filters by its own settings,
    // always leaving out deleted records.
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

    // With no passing record, the chart has no bars and the lists keep one entry: the date of
    // f.from with "0.0".
    double from = f.from;
    db.First();
    if (!db.Eof())
        from = db.GetTimeCurrent();
    // The first day ends at midnight after the first record: from = 10.3 gives dayEnd = 11.
    double dayEnd = std::floor(from) + 1;
    double sum = 0;
    days.dates << TextUtil::DateToStr(from);
    days.durations << QStringLiteral("0.0");
    const double g = s.gap();
    // A day without records is an empty bar. A record far from the others
    // (a broken time, up to 1e300 days on) is not walked to day by day: past
    // a year of empty days in all, the walk jumps to that record's day. A
    // record whose time is no number counts to the day at hand.
    constexpr int kMostEmptyDays = 366;
    int emptyDays = 0;
    while (!db.Eof()) {
        double p = db.GetTimeCurrent();
        if (p > dayEnd && ++emptyDays > kMostEmptyDays)
            dayEnd = std::floor(p) + 1;
        while (!db.Eof() && !(db.GetTimeCurrent() > dayEnd)) {
            // Only position records that are not deleted add time; the time since the previous
            // counted record is added when it is shorter than the gap, e.g. records at 10.00 and
            // 10.01 add 0.01 day, which becomes 0.24 hours.
            if (!db.IsDeletedCurrent()
                && RecordType::CategoryOf(db.GetRecordTypeCurrent()) == RecordType::CategoryData) {
                const double t = db.GetTimeCurrent();
                if (t - p < g)
                    sum += t - p;
                // The time after an engine-off record never counts.
                p = db.IsEngineOnCurrent() ? t : 0;
            }
            db.Move(1);
        }
        // One bar per day, at the day's start (dayEnd - 1), in hours; dates and durations are
        // written over the placeholder at index r and a new placeholder is appended for the next
        // day.
        out.x.push_back(dayEnd - 1);
        out.y.push_back(sum * 24);
        out.colour.push_back(ColourBlue);
        const int r = int(days.dayEnds.size());
        days.dayEnds.push_back(dayEnd);
        days.dates[r] = TextUtil::DateToStr(dayEnd - 1);
        days.durations[r] = TextUtil::DaysDurationText(sum);
        days.dates << QString();
        days.durations << QString();
        sum = 0;
        dayEnd += 1;
    }
    // Drops the last placeholder the loop appended.
    if (days.dates.size() > 1) {
        days.dates.removeLast();
        days.durations.removeLast();
    }
    if (!out.colour.isEmpty())
        out.colour[0] = ColourRed;   // the current day
    db.ResetFilter();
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
    // Empty while nothing was added: lo starts at +infinity and hi at -infinity.
    bool empty() const { return lo > hi; }
};

} // namespace

AxisRanges ResetAxisRanges(int chart, const ChartData &d, int tankSize)
{
    MinMax x, y;
    const auto line = [&](const LineData &l) {
        for (const QCPGraphData &p : l.points) {
            x.add(p.key);
            y.add(p.value);
        }
    };
    const auto candle = [&](const CandleData &c) {
        // low is always 0, high the value
        for (const QCPGraphData &p : c.points) {
            x.add(p.key);
            y.add(0);
            y.add(p.value);
        }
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
    // A chart with no values, or only zeros, gets a y range of 0 to 1.
    if (y.empty() || (y.lo == 0 && y.hi == 0)) {
        r.yMin = 0;
        r.yMax = 1;
    } else if (chart == OdometerChart) {
        // Odometer values are truncated, with 20 units of room on top: 1000.6 to 1234.7 gives 1000
        // to 1254.
        r.yMin = std::trunc(y.lo);
        r.yMax = std::trunc(y.hi) + 20;
    } else if (chart == DigitalChart || chart == DriverChart) {
        // Rows stand at whole numbers, their bars 0.3 above and below: the
        // lowest and the highest row get half a row of room, so that neither
        // a bar nor a row's name is cut by an axis or runs into the dates.
        r.yMin = y.lo - 0.5;
        // Rows 1 to 3 give yMin 0.5 and yMax max(3.3, 3.5) = 3.5; rows 1 to 10 give a yMax of 11.
        r.yMax = std::max(1.1 * y.hi, y.hi + 0.5);
    } else {
        r.yMin = y.lo;
        // Other charts run from their lowest value to 10% above the highest: candles from 0 to 90
        // give a range of 0 to 99.
        r.yMax = 1.1 * y.hi;
    }
    // These overrides come after the general case: the engine is 0 or 1, and fuel is shown against
    // the whole tank.
    if (chart == EngineChart) {
        r.yMin = 0;
        r.yMax = 1;
    } else if (chart == FuelChart) {
        r.yMin = 0;
        r.yMax = tankSize;
    } else if (chart == WorkingTimeChart) {
        r.yMin = 0;
        // Bars stand at the days' starts; half a day on each side keeps the first and last bars
        // whole inside the axis.
        r.xMin -= 0.5;
        r.xMax += 0.5;
    }
    return r;
}

} // namespace HistoryCharts
