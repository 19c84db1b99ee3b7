// History chart builders: the point lists each builder makes of a small
// record fixture (speed filter, fuel across gaps, engine edges, working days,
// digital inputs, driver stints) and the axis ranges after a build.
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/HistoryChartData.h"

#include "common/TextUtil.h"
#include "tests/offline/ChartFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace HistoryCharts;
using ChartFixture::kMinute;
using ChartFixture::kEngine;
using ChartFixture::Rec;
using ChartFixture::at;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Copies each point of a line series as an (x, y) pair in index order, so EXPECT_EQ compares whole
// series and prints both of them on a mismatch.
Points pointsOf(const LineData &d)
{
    Points p;
    for (int i = 0; i < d.size(); ++i)
        p.emplace_back(d.x(i), d.y(i));
    return p;
}

// A database of the given records, built the way every test here uses one: the record block
// loaded, then Prepare. The registry sandbox is declared before db, so it is constructed before
// the database and destroyed after it.
struct Db
{
    TestEnv::RegistrySandbox sandbox;
    AlarmInterbaseDatabase db;
    explicit Db(const std::vector<Rec> &recs)
    {
        db.LoadBinary(ChartFixture::recordBlock(recs));
        db.Prepare();
    }
};

TEST(ChartBuilders, SpeedCandlesTurnRedAboveTheFilterLimit)
{
    // The third record carries status 1 and appears in neither case's expected candles, so three
    // records give only two candles.
    Db d({{.local = at(10, 0), .speed = 50},
          {.local = at(10, 1), .speed = 51},
          {.local = at(10, 2), .speed = 80, .status = 1 /* no valid position */}});
    // With the filter on and the limit at 50, the value 50 is not above the limit and keeps open
    // 0, close 50. The value 51 is above it and becomes open 51, high 51, low 0, close 0. With the
    // filter off, both candles run from 0 up to their value.
    struct Case
    {
        bool filter;
        std::vector<std::vector<double>> candles;   // x, open, high, low, close
    } cases[] = {
        {true, {{at(10, 0), 0, 50, 0, 50}, {at(10, 1), 51, 51, 0, 0}}},
        {false, {{at(10, 0), 0, 50, 0, 50}, {at(10, 1), 0, 51, 0, 51}}},
    };
    for (const Case &c : cases) {
        ChartSettings s;
        s.speedFilter = c.filter;
        s.speedLimit = 50;
        CandleData out;
        BuildSpeedChart(d.db, s, out);
        std::vector<std::vector<double>> got;
        for (int i = 0; i < out.size(); ++i)
            got.push_back({out.x(i), out.open(i), out.high(i), out.low(i), out.close(i)});
        EXPECT_EQ(got, c.candles) << "filter " << c.filter;
    }
}

TEST(ChartBuilders, FuelHoldsTheOldLevelAcrossAGap)
{
    // The second fuel record comes secondMinute after 10:00. At 7 minutes apart, the builder holds
    // 20 up to 10:07 and steps to 35 there, giving three points. At 6 minutes it joins the two
    // levels directly. In samples mode x is the record's index (0, 1), and no step is added even
    // at 7 minutes.
    struct Case
    {
        const char *legend;
        int secondMinute;
        bool samples;
        Points expected;
    } cases[] = {
        {"7 minutes: a step", 7, false, {{at(10, 0), 20}, {at(10, 7), 20}, {at(10, 7), 35}}},
        {"6 minutes: no gap", 6, false, {{at(10, 0), 20}, {at(10, 6), 35}}},
        {"samples mode never looks for gaps", 7, true, {{0, 20}, {1, 35}}},
    };
    for (const Case &c : cases) {
        Db d({{.local = at(10, 0), .fuel = 20}, {.local = at(10, c.secondMinute), .fuel = 35}});
        ChartSettings s;
        s.samplesMode = c.samples;
        LineData fuel, real, supp;
        BuildFuelChart(d.db, s, fuel, real, supp);
        EXPECT_EQ(pointsOf(fuel), c.expected) << c.legend;
        // The raw-sensor series stays empty unless s.realFuel is set.
        EXPECT_EQ(real.size(), 0) << c.legend;
    }
}

TEST(ChartBuilders, RealFuelSeriesCarryTheRawSensors)
{
    Rec a{.local = at(10, 0)};
    a.fuel = 20;
    a.sensorFuel = 310;
    a.suppFuel = 45;
    Db d({a});
    ChartSettings s;
    // With realFuel set, real takes sensorFuel (310) and supp takes suppFuel (45), each at the
    // record's time.
    s.realFuel = true;
    LineData fuel, real, supp;
    BuildFuelChart(d.db, s, fuel, real, supp);
    EXPECT_EQ(pointsOf(real), (Points{{at(10, 0), 310}}));
    EXPECT_EQ(pointsOf(supp), (Points{{at(10, 0), 45}}));
}

TEST(ChartBuilders, EngineAreaHasVerticalEdgesAndDropsAcrossGaps)
{
    struct Case
    {
        const char *legend;
        std::vector<std::pair<int, bool>> records;   // minute after 10:00, engine on
        // Each change of engine state adds a point at the new record's time with the old value,
        // then one with the new. So on at 10:00 and 10:02, then off at 10:04, gives 1, 1, 0, 0.
        // Across the 7-minute gap, the area drops to 0 at 10:00, stays at 0 to 10:07 and rises
        // there, though both records are on.
        Points expected;
    } cases[] = {
        {"on, on, off", {{0, true}, {2, true}, {4, false}},
         {{at(10, 0), 1}, {at(10, 2), 1}, {at(10, 2), 0}, {at(10, 4), 0}}},
        {"off, on", {{0, false}, {2, true}}, {{at(10, 0), 0}, {at(10, 2), 0}, {at(10, 2), 1}}},
        {"on across a 7-minute gap", {{0, true}, {7, true}},
         {{at(10, 0), 1}, {at(10, 0), 0}, {at(10, 7), 0}, {at(10, 7), 1}}},
    };
    for (const Case &c : cases) {
        std::vector<Rec> recs;
        for (auto [minute, on] : c.records) {
            Rec r{.local = at(10, minute)};
            // kEngine is the only bit set for an on record; an off record has no input bits at
            // all.
            r.inputs = on ? kEngine : 0;
            recs.push_back(r);
        }
        Db d(recs);
        ChartSettings s;
        s.samplesMode = true;   // the engine chart is on times whatever the mode
        LineData out;
        BuildEngineChart(d.db, s, out);
        EXPECT_EQ(pointsOf(out), c.expected) << c.legend;
    }
}

TEST(ChartBuilders, WorkingDaysCountEngineTimeWithoutGapsOrOffRecords)
{
    std::vector<Rec> recs;
    // Day 0: engine on every 2 minutes from 08:00 to 10:00: two hours.
    for (int m = 8 * 60; m <= 10 * 60; m += 2) {
        Rec r{.local = at(0, m)};
        r.inputs = kEngine;
        recs.push_back(r);
    }
    // Day 1: nothing. Day 2: 12:00 on, 12:04 off, 12:06 on (after an off
    // record: not counted), 12:10 on (4 minutes), 12:20 on (a 10-minute step:
    // not counted).
    for (auto [m, on] : std::vector<std::pair<int, bool>>{{0, true}, {4, false}, {6, true}, {10, true}, {20, true}}) {
        Rec r{.local = at(12, m, 2)};
        r.inputs = on ? kEngine : 0;
        recs.push_back(r);
    }
    // Day 0 has 60 two-minute steps between on records: 120 minutes. On day 2, 12:00 to 12:04 and
    // 12:06 to 12:10 count, giving 8 minutes, or 480 seconds.
    Db d(recs);
    ChartSettings s;
    BarData bars;
    WorkingDays days;
    BuildWorkingTimeChart(d.db, s, bars, days);

    // There is one bar per day from the first record's day to the last. Day 1 has no records, yet
    // still gets its bar with 0 hours.
    ASSERT_EQ(bars.size(), 3);
    const double hours[] = {2.0, 0.0, (4 + 4) / 60.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars.x[i], ChartFixture::kDay + i) << i;
        EXPECT_NEAR(bars.y[i], hours[i], 1e-6) << i;
        EXPECT_EQ(days.dates[i], TextUtil::DateToStr(ChartFixture::kDay + i)) << i;
        // Each day's end is the next day's number: x is a day number, and a day is 1.0.
        EXPECT_EQ(days.dayEnds[size_t(i)], ChartFixture::kDay + i + 1) << i;
    }
    EXPECT_EQ(days.dates.size(), 3);
    EXPECT_EQ(days.durations[0], TextUtil::DurationText(7200));
    EXPECT_EQ(days.durations[1], TextUtil::DurationText(0));
    EXPECT_EQ(days.durations[2], TextUtil::DurationText(480));
    // The test expects the 2-hour day red and the other two days blue.
    EXPECT_EQ(bars.colour, (QVector<int>{ColourRed, ColourBlue, ColourBlue}));
}

TEST(ChartBuilders, WorkingDaysWithoutRecordsKeepTheStartRow)
{
    Db d({});
    ChartSettings s;
    // workingTime.from sets the first day. Without records no bar is built, but that day still
    // gets a date row with the duration text "0.0".
    s.workingTime.from = ChartFixture::kDay + 3;
    BarData bars;
    WorkingDays days;
    BuildWorkingTimeChart(d.db, s, bars, days);
    EXPECT_EQ(bars.size(), 0);
    EXPECT_EQ(days.dates, QStringList{TextUtil::DateToStr(ChartFixture::kDay + 3)});
    EXPECT_EQ(days.durations, QStringList{QStringLiteral("0.0")});
}

// A record far from the others in time (a broken answer: a day number of
// 1e300, infinity, NaN) is not walked to day by day: the days without
// records are empty bars up to a year of them in all, then the walk jumps
// to the next record's day; a day number past every date has no date text.
// A gap of a legitimate period keeps every empty day.
TEST(ChartBuilders, WorkingDaysJumpToARecordFarAway)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *legend;
        double far;       // the second record's time
        int bars;         // the day bars built
        double lastBar;   // the last bar's day (NaN: not a number either)
    } cases[] = {
        {"70 days on", ChartFixture::kDay + 70.5, 71, ChartFixture::kDay + 70},
        {"a year on", ChartFixture::kDay + 366.5, 367, ChartFixture::kDay + 366},
        {"400 days on", ChartFixture::kDay + 400.5, 368, ChartFixture::kDay + 400},
        {"1e300 days on", 1e300, 368, 1e300},
        {"infinity", inf, 368, inf},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1, ChartFixture::kDay},
    };
    // At 70.5 days the bars cover days 0 to 70: 71 bars. At 366.5 there are 367. At 400.5 the walk
    // builds day 0 and 366 empty days, then jumps to day 400, for 368 bars. 1e300 and infinity end
    // the same way, with the far day as the last bar. A NaN time builds no bar of its own, leaving
    // day 0 alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Rec first{.local = at(8, 0)};
        first.inputs = kEngine;
        Rec far{.local = c.far};
        far.inputs = kEngine;
        Db d({first, far});
        BarData bars;
        WorkingDays days;
        BuildWorkingTimeChart(d.db, ChartSettings(), bars, days);
        ASSERT_EQ(bars.size(), c.bars);
        EXPECT_EQ(days.dates.size(), c.bars);
        EXPECT_EQ(bars.x[0], ChartFixture::kDay);
        EXPECT_EQ(days.dates[0], TextUtil::DateToStr(ChartFixture::kDay));
        EXPECT_EQ(bars.x[c.bars - 1], c.lastBar);
        // The last bar's date text is empty exactly when its day number lies beyond
        // kLastDayNumber, as for 1e300 and infinity.
        EXPECT_EQ(days.dates[c.bars - 1].isEmpty(), std::fabs(c.lastBar) > TextUtil::kLastDayNumber);
    }
}

TEST(ChartBuilders, DigitalInputsHaveARowPerSupportedInput)
{
    // Input 0 on at 10:02 and 10:04, off at 10:06, on again after a gap at
    // 10:20 to the end; input 3 never on; input 1 is not supported.
    const std::vector<std::pair<int, int>> recs = {{0, 0}, {2, 1}, {4, 1}, {6, 0}, {20, 1}, {22, 3}};
    std::vector<Rec> fixture;
    // Bit 0 of in sets input 0 and bit 1 sets input 1, so the 3 at 10:22 turns both on.
    for (auto [m, in] : recs) {
        Rec r{.local = at(10, m)};
        r.inputs = in & 1;
        if (in & 2)
            r.inputs |= 2;   // input 1, unsupported
        fixture.push_back(r);
    }
    // 10:20 comes 14 minutes after 10:06: a break record is inserted, which
    // no chart counts.
    Db d(fixture);
    ChartSettings s;
    // Inputs 0 and 3 are supported (bits 0 and 3). Input 1 is left out, so its bit at 10:22 makes
    // no row.
    s.supportedInputs = 1u | 8u;
    s.inputName = [](int n) { return QStringLiteral("in%1").arg(n); };
    GanttData out;
    const double axisMax = BuildDigitalChart(d.db, s, out);

    // Two rows are numbered from 1, with half a row of room above them: 2 + 0.5.
    EXPECT_EQ(axisMax, 2.5);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(out.rows.at(1).label, "in0");
    EXPECT_EQ(out.rows.at(1).colour, InputColour(0));
    EXPECT_EQ(out.rows.at(2).label, "in3");
    EXPECT_EQ(out.rows.at(2).colour, InputColour(3));
    const double x0 = at(10, 0);
    // Each row opens with a marker bar 0.001 wide at the first record. Input 0's bars run from its
    // first on record to the next off record (10:02 to 10:06), and from 10:20 to the last record
    // at 10:22.
    EXPECT_EQ(out.barsOfRow(1), (std::vector<GanttBar>{{x0, x0 + 0.001, 1},
                                                        {at(10, 2), at(10, 6), 1},
                                                        {at(10, 20), at(10, 22), 1}}));
    EXPECT_EQ(out.barsOfRow(2), (std::vector<GanttBar>{{x0, x0 + 0.001, 2}}));
}

TEST(ChartBuilders, InputColourTableRepeatsEveryEightEntries)
{
    const int expected[] = {255, 12632256, 8421504, 32768, 12632256, 16711680, 65535, 255, 65280, 12632256};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(InputColour(k), expected[k]) << k;
    // Beyond index 9, only two relations are checked: 31 gives the same value as indices 0 and 7,
    // and 16 the same as 8.
    EXPECT_EQ(InputColour(31), 255);
    EXPECT_EQ(InputColour(16), InputColour(8));
}

TEST(ChartBuilders, DriverStintsGetRowsInOrderOfFirstAppearance)
{
    // Record i is at 10:00 + i minutes with driver drivers[i]. Driver 7 drives for three records,
    // then 9 for two, then 7 again for the last.
    const int drivers[] = {7, 7, 7, 9, 9, 7};
    std::vector<Rec> recs;
    std::vector<double> x;
    for (int i = 0; i < 6; ++i) {
        Rec r{.local = at(10, i)};
        r.driver = drivers[i];
        recs.push_back(r);
        x.push_back(r.local);
    }
    Db d(recs);
    ChartSettings s;
    s.driverName = [](int id) { return QStringLiteral("D%1").arg(id); };
    GanttData out;
    QList<int> ids;
    BuildDriverChart(d.db, s, out, ids);

    // Each driver id appears once, in order of first appearance, even though 7 comes back at the
    // end.
    EXPECT_EQ(ids, (QList<int>{7, 9}));
    // Row 1 is named for id 0 and carries no bars. The drivers take rows 2 and 3 in the order of
    // ids.
    EXPECT_EQ(out.rows.at(1).label, "D0");
    EXPECT_EQ(out.rows.at(2).label, "D7");
    EXPECT_EQ(out.rows.at(3).label, "D9");
    // The row's colour is InputColour of its row number, here 3.
    EXPECT_EQ(out.rows.at(3).colour, InputColour(3));
    const double e = 0.00001;
    // While a stint lasts, each record adds a bar from the stint's start to that record plus e.
    // When the driver changes, a bar ending at the stint's last record, without e, closes it.
    // Driver 9's two records give {x[3], x[4] + e}, then {x[3], x[4]}. Driver 7's return at the
    // last record adds no bar.
    EXPECT_EQ(out.barsOfRow(2), (std::vector<GanttBar>{{x[0], x[0] + e, 2},
                                                        {x[0], x[1] + e, 2},
                                                        {x[0], x[2] + e, 2},
                                                        {x[0], x[2], 2}}));
    EXPECT_EQ(out.barsOfRow(3), (std::vector<GanttBar>{{x[3], x[4] + e, 3}, {x[3], x[4], 3}}));
    EXPECT_TRUE(out.barsOfRow(1).empty());
}

TEST(ChartBuilders, DistanceOdometerAndSensorsSkipDeletedRecords)
{
    Rec a{.local = at(10, 0)};
    a.odometer = 1234.6;
    a.temp = -5;
    a.rota = 1500;
    Rec b{.local = at(10, 1)};
    b.odometer = 5678.9;
    b.temp = 12;
    b.rota = 800;
    Rec deleted{.local = at(10, 2)};
    deleted.deleted = 1;
    deleted.odometer = 9999;
    Rec service{.local = at(10, 3)};
    service.kind = 2;   // a device start: a service event, not a position record
    service.odometer = 5680.2;
    service.temp = 99;
    Db d({a, b, deleted, service});
    ChartSettings s;
    s.samplesMode = true;
    ChartData all;
    BuildAllCharts(d.db, s, all);

    // Odometer values lose their fraction (1234.6 becomes 1234). The deleted record at index 2 is
    // skipped but keeps its index on the samples axis, so x goes 0, 1, 3. The service record
    // counts for the odometer and distance series.
    EXPECT_EQ(pointsOf(all.odometer), (Points{{0, 1234}, {1, 5678}, {3, 5680}}));
    const auto column = [](const CandleData &c, double (CandleData::*value)(int) const) {
        std::vector<double> v;
        for (int i = 0; i < c.size(); ++i)
            v.push_back((c.*value)(i));
        return v;
    };
    std::vector<double> distanceX;
    for (int i = 0; i < all.distance.size(); ++i)
        distanceX.push_back(all.distance.x(i));
    EXPECT_EQ(distanceX, (std::vector<double>{0, 1, 3}));
    // The temperature and rota candles have two entries, from a and b only; the service record is
    // left out of them. Each candle runs from 0 (open) to the value (close).
    EXPECT_EQ(column(all.temperature, &CandleData::close), (std::vector<double>{-5, 12}));
    EXPECT_EQ(column(all.temperature, &CandleData::open), (std::vector<double>{0, 0}));
    EXPECT_EQ(column(all.rota, &CandleData::high), (std::vector<double>{1500, 800}));

    const AxisRanges odo = ResetAxisRanges(OdometerChart, all, 0);
    EXPECT_EQ(odo.yMin, 1234);
    // With a third argument of 0, yMax comes out 20 above the highest reading: 5680 + 20.
    EXPECT_EQ(odo.yMax, 5700);
    EXPECT_EQ(odo.xMin, 0);
    EXPECT_EQ(odo.xMax, 3);
}

TEST(ChartBuilders, AxisRangesFollowTheData)
{
    ChartData d;
    d.odometer.add(1, 1234);
    d.odometer.add(2, 5678);
    d.speed.addFromZero(1, 0);
    d.speed.addFromZero(2, 0);
    d.workingTime.x = {ChartFixture::kDay + 1, ChartFixture::kDay + 2, ChartFixture::kDay + 3};
    d.workingTime.y = {1, 2, 0};
    d.fuel.add(1, 30);
    d.temperature.addFromZero(1, -10);
    d.temperature.addFromZero(2, 20);
    // Rows 1 to 3 of the digital inputs, row 2 alone of the drivers: half a
    // row of room below the lowest and above the highest.
    d.digital.bars = {{1, 2, 1}, {1, 2, 3}};
    d.drivers.bars = {{1, 2, 2}};
    // The odometer runs from its lowest reading, 1234, to 5678 + 20. Speed with only zero values
    // gets 0 to 1, as do the empty engine and rota charts, whose x range is 0 to 0. Working time
    // spans half a day around the first and last bars, with y going to 2.2 for a top bar of 2.
    // Temperature runs from -10 to 22 for a top value of 20.
    struct Case
    {
        int chart;
        AxisRanges expected;
    } cases[] = {
        {OdometerChart, {1, 2, 1234, 5698}},
        {SpeedChart, {1, 2, 0, 1}},
        {WorkingTimeChart, {ChartFixture::kDay + 0.5, ChartFixture::kDay + 3.5, 0, 2.2}},
        {FuelChart, {1, 1, 0, 80}},
        {TemperatureChart, {1, 2, -10, 22}},
        {EngineChart, {0, 0, 0, 1}},
        {DigitalChart, {1, 2, 0.5, 3.5}},
        {DriverChart, {1, 2, 1.5, 2.5}},
        {RotaChart, {0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        // Fuel's yMax comes out as this 80, while the odometer's stays 20 above its highest
        // reading, as with 0 in the test before.
        const AxisRanges r = ResetAxisRanges(c.chart, d, 80);
        EXPECT_DOUBLE_EQ(r.xMin, c.expected.xMin) << c.chart;
        EXPECT_DOUBLE_EQ(r.xMax, c.expected.xMax) << c.chart;
        EXPECT_DOUBLE_EQ(r.yMin, c.expected.yMin) << c.chart;
        EXPECT_DOUBLE_EQ(r.yMax, c.expected.yMax) << c.chart;
    }
}

} // namespace
