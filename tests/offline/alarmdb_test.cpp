// Record database of a history window: loading a record block (break
// records, GPRS session records, cut and empty answers), the cursor, the
// filters, the derived per-record values, the totals and the deletion status.
// Blocks are built here byte by byte in the 160-byte little-endian form.
#include "offline/AlarmInterbaseDatabase.h"
#include "records/TrackDatabase.h"

#include "common/Exception.h"
#include "common/WinRegistry.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using RecordBlock::kMonday;
using RecordBlock::kMinute;
using RecordBlock::kHour;
using RecordBlock::kIgnition;
using RecordBlock::kEngine;

// Records as a test describes them (RecordBlock.h): local times; the block
// gets GPSTIME = local time minus the correction in force.
using RecordBlock::Rec;
using RecordBlock::blockOf;
using RecordBlock::putF64;

// Label of a loaded record: its id, negated for an inserted break record.
int labelAt(AlarmInterbaseDatabase &db, int i)
{
    const int id = int(db.GetRecord(i).RECID);
    return db.GetRecordType(i) == 27 ? -id : id;
}

std::vector<int> allLabels(AlarmInterbaseDatabase &db)
{
    std::vector<int> out;
    for (int i = 0; i < db.GetMaxId(); ++i)
        out.push_back(labelAt(db, i));
    return out;
}

std::vector<int> filteredLabels(AlarmInterbaseDatabase &db)
{
    std::vector<int> out;
    for (db.First(); !db.Eof(); db.Move(1))
        out.push_back(labelAt(db, db.GetCursor()));
    return out;
}

class RecordDb : public ::testing::Test
{
protected:
    void SetUp() override { AlarmDatabase::SetSettings(AlarmDatabaseSettings()); }
    void TearDown() override { AlarmDatabase::SetSettings(AlarmDatabaseSettings()); }

    void setCorrection(double hours)
    {
        AlarmDatabaseSettings s = AlarmDatabase::GetSettings();
        s.gpsTimeCorrection = hours;
        AlarmDatabase::SetSettings(s);
    }

    TestEnv::RegistrySandbox registry;
};

// ---------------------------------------------------------------- loading

TEST_F(RecordDb, LoadInsertsBreakRecordsAndDropsGprsSessions)
{
    const double t0 = kMonday + 10 * kHour;
    struct Case {
        const char *legend;
        std::vector<Rec> recs;
        int gprsSwitch;
        std::vector<int> labels;
    } cases[] = {
        {"gap of 15 minutes", {{1, t0}, {2, t0 + 5 * kMinute}, {3, t0 + 20 * kMinute}}, 0, {1, 2, -3, 3}},
        {"gap of exactly 10 minutes", {{1, t0}, {2, t0 + 10 * kMinute}}, 0, {1, 2}},
        {"sessions dropped, gap from the last kept",
         {{1, t0}, {2, t0 + 8 * kMinute, 11}, {3, t0 + 12 * kMinute, 12}, {4, t0 + 16 * kMinute}}, 0, {1, -4, 4}},
        {"sessions kept with the switch", {{1, t0}, {2, t0 + 8 * kMinute, 11}, {3, t0 + 16 * kMinute, 12}}, 1, {1, 2, 3}},
        {"first kept record gets no break", {{1, t0 - 5 * kHour, 11}, {2, t0}}, 0, {2}},
    };
    for (const Case &c : cases) {
        WinRegistry::WriteInteger("SOFTWARE\\Dalvostrem\\OrvelClient", "DebugGPRSSesions", c.gprsSwitch);
        AlarmInterbaseDatabase db;
        db.LoadBinary(blockOf(c.recs));
        EXPECT_EQ(allLabels(db), c.labels) << c.legend;
    }
}

TEST_F(RecordDb, BreakRecordCarriesTheNextRecordWithoutDistance)
{
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{.id = 1, .local = kMonday, .dist = 1},
                           {.id = 2, .local = kMonday + kHour, .speed = 44, .dist = 9.5, .lon = 21000000, .lat = 52000000}}));
    ASSERT_EQ(db.GetMaxId(), 3);
    const DbRecData &gap = db.GetRecord(1);
    const DbRecData &next = db.GetRecord(2);
    EXPECT_EQ(gap.RECTYPE, 27);
    EXPECT_EQ(gap.CALCDIST, 0);
    EXPECT_EQ(next.CALCDIST, 9.5);
    EXPECT_EQ(next.RECTYPE, 0);
    EXPECT_EQ(gap.RECID, 2);
    EXPECT_EQ(gap.GPSTIME, next.GPSTIME);
    EXPECT_EQ(db.GetPosition(1), MapPoint(21000000, 52000000));
    EXPECT_EQ(db.GetSpeed(1), 44);
}

TEST_F(RecordDb, OnlyWholeRecordsAreRead)
{
    const QByteArray three = blockOf({{1, kMonday}, {2, kMonday + kMinute}, {3, kMonday + 2 * kMinute}});
    struct Case { qsizetype bytes; int records; } cases[] = {
        {480, 3}, {479, 2}, {320, 2}, {319, 1}, {161, 1}, {160, 1},
    };
    for (const Case &c : cases) {
        AlarmInterbaseDatabase db;
        db.LoadBinary(three.left(c.bytes));
        EXPECT_EQ(db.GetMaxId(), c.records) << c.bytes << " bytes";
    }
}

TEST_F(RecordDb, AnswerWithoutARecordEmptiesAReusedDatabase)
{
    for (qsizetype bytes : {qsizetype(0), qsizetype(1), qsizetype(159)}) {
        AlarmInterbaseDatabase db;
        db.LoadBinary(blockOf({{1, kMonday}, {2, kMonday + kMinute}}));
        db.SetFilterFrom(kMonday + 30 * kMinute);   // hides both
        ASSERT_EQ(db.CountFiltered(), 0);

        db.LoadBinary(QByteArray(bytes, '\x01'));
        EXPECT_EQ(db.GetMaxId(), 0) << bytes;
        EXPECT_EQ(db.CountFiltered(), 0) << bytes;
        db.First();
        EXPECT_TRUE(db.Eof()) << bytes;
        EXPECT_FALSE(db.SeekTime(kMonday)) << bytes;
        EXPECT_EQ(db.GetFilteredDistance(), 0) << bytes;
        EXPECT_EQ(db.GetWorkSeconds(), 0) << bytes;

        // It behaves as a load: the period's time window went with it.
        db.LoadBinary(blockOf({{1, kMonday}, {2, kMonday + kMinute}}));
        EXPECT_EQ(db.CountFiltered(), 2) << bytes;
    }
}

// ---------------------------------------------------------------- filters

// Local times with a GPS time correction of +3 hours. Boundary times are
// binary fractions of a day, so they survive the correction exactly.
// Loaded order: 1 2 3 4 5 -6 6 -7 7 -8 8 -9 9 -10 10 11 (negative: break
// record inserted before that record).
class FilterFixture : public RecordDb
{
protected:
    void SetUp() override
    {
        RecordDb::SetUp();
        setCorrection(3);
        const double mon = kMonday, tue = kMonday + 1;
        recs = {
            {.id = 1, .local = mon + 120 * kMinute, .speed = 30, .inputs = kIgnition, .driver = 1},
            {.id = 2, .local = mon + 121 * kMinute, .speed = 0, .inputs = kIgnition | kEngine, .driver = 1},
            {.id = 3, .local = mon + 122 * kMinute, .state = 0x400, .speed = 90, .inputs = kIgnition | kEngine, .driver = 2},
            {.id = 4, .local = mon + 123 * kMinute, .kind = 9, .speed = 50, .inputs = kIgnition | kEngine, .driver = 2},
            {.id = 5, .local = mon + 124 * kMinute, .state = 0x2, .speed = 60, .status = 1, .inputs = kEngine, .driver = 2},
            {.id = 6, .local = mon + 0.25, .kind = 5, .driver = 2},                       // 06:00, error
            {.id = 7, .local = mon + 0.5, .state = 0x1, .speed = 10, .inputs = kIgnition, .driver = 1, .deleted = 5},
            {.id = 8, .local = mon + 0.75, .speed = 20, .status = 2, .inputs = kIgnition, .driver = 1},
            {.id = 9, .local = mon + 22.5 * kHour, .kind = 1, .speed = 40, .inputs = kEngine, .driver = 3, .deleted = 0},
            {.id = 10, .local = tue, .speed = 40, .inputs = kEngine, .driver = 3},      // midnight
            {.id = 11, .local = tue + 5 * kMinute, .speed = 40, .inputs = kEngine, .driver = 3},
        };
        block = blockOf(recs, 3);
        db.LoadBinary(block);
        ASSERT_EQ(allLabels(db), (std::vector<int>{1, 2, 3, 4, 5, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}));
    }

    std::vector<Rec> recs;
    QByteArray block;
    AlarmInterbaseDatabase db;
};

using Setter = std::function<void(AlarmInterbaseDatabase &)>;

TEST_F(FilterFixture, EachFilterHidesWhatItShould)
{
    const double mon = kMonday;
    std::array<unsigned char, 7> tuesday{0, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char *legend;
        Setter set;
        std::vector<int> labels;
    } cases[] = {
        {"none", [](auto &) {}, {1, 2, 3, 4, 5, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}},
        {"from 06:00 local", [&](auto &d) { d.SetFilterFrom(mon + 0.25); }, {-6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}},
        {"to 02:02 local", [&](auto &d) { d.SetFilterTo(mon + 122 * kMinute); }, {1, 2, 3}},
        {"06:00 to 12:00", [&](auto &d) { d.SetFilterFrom(mon + 0.25); d.SetFilterTo(mon + 0.5); }, {-6, 6, -7, 7}},
        {"min speed 0 keeps data records only", [](auto &d) { d.SetFilterMinSpeed(0); }, {1, 2, 3, 5, 7, 8, 9, 10, 11}},
        {"min speed 30; no valid position is speed 0", [](auto &d) { d.SetFilterMinSpeed(30); }, {1, 3, 9, 10, 11}},
        {"max speed 20", [](auto &d) { d.SetFilterMaxSpeed(20); }, {2, 5, 7, 8}},
        {"min break 1 hour, first and last pass", [](auto &d) { d.SetFilterMinBreak(kHour); }, {1, 5, 7, 8, 9, 11}},
        {"record kind 9", [](auto &d) { d.SetFilterRecordType(9); }, {4}},
        {"ignition on, engine off", [](auto &d) { d.SetFilterInputOn(5); d.SetFilterInputOff(6); }, {1, 7, 8}},
        {"flags: out of route", [](auto &d) { d.SetFilterFlags(0x4); }, {3}},
        {"flags: alarm (error kinds count)", [](auto &d) { d.SetFilterFlags(0x1); }, {6, -7, 7}},
        {"flags: warning", [](auto &d) { d.SetFilterFlags(0x2); }, {5}},
        {"flags: alarm and warning", [](auto &d) { d.SetFilterFlags(0x3); }, {}},
        {"flags: none selected", [](auto &d) { d.SetFilterFlags(0); }, {1, 2, 3, 4, 5, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}},
        {"driver 3", [](auto &d) { d.SetFilterDriver(3); }, {-9, 9, -10, 10, 11}},
        {"not deleted (0 is not deleted)", [](auto &d) { d.SetFilterNotDeleted(); },
         {1, 2, 3, 4, 5, -6, 6, -8, 8, -9, 9, -10, 10, 11}},
        {"valid position", [](auto &d) { d.SetFilterValidPosition(); }, {1, 2, 3, 4, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}},
        {"Tuesdays (local)", [&](auto &d) { d.SetFilterWeekdays(tuesday); }, {-10, 10, 11}},
        {"hours 06:00-18:00, ends excluded", [](auto &d) { d.SetFilterHours(0.25, 0.75); }, {-7, 7}},
        {"hours 21:00-03:00 wrap, midnight excluded", [](auto &d) { d.SetFilterHours(0.875, 0.125); },
         {1, 2, 3, 4, 5, -9, 9, 11}},
        {"reset after several", [](auto &d) { d.SetFilterDriver(3); d.SetFilterNotDeleted(); d.ResetFilter(); },
         {1, 2, 3, 4, 5, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10, 11}},
    };
    for (const Case &c : cases) {
        db.ResetFilter();
        c.set(db);
        EXPECT_EQ(filteredLabels(db), c.labels) << c.legend;
        EXPECT_EQ(db.CountFiltered(), int(c.labels.size())) << c.legend;
        EXPECT_TRUE(db.Eof()) << c.legend;
    }
}

// A record block may carry any 64-bit pattern as a GPS time: one with no
// calendar day has no weekday, so no weekday filter lets it through.
TEST_F(RecordDb, WeekdayFilterRefusesTimesWithoutADay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Rec> recs;
    int id = 1;
    for (double t : {kMonday + 10 * kHour, nan, inf, -inf, 1e300, -9.3e18, kMonday + 11 * kHour})
        recs.push_back(Rec{.id = id++, .local = t});
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf(recs));
    db.SetFilterWeekdays({1, 1, 1, 1, 1, 1, 1});
    // -7: the break record before 7, after the silence.
    EXPECT_EQ(filteredLabels(db), (std::vector<int>{1, -7, 7}));
}

// The hours of the day as the filter dialog gives them (a picked time of day
// as its fraction) against records at those very seconds, their times built
// as the server builds them (a day number plus the fraction): swept over an
// hour's window starting at every minute of the day (the last ones over
// midnight), a record at a window's end is outside it at every time of day
// alike and the second within it inside, whatever the last bit of the sum.
TEST_F(RecordDb, HoursFilterTreatsEveryTimeOfDayAlike)
{
    constexpr int kDays = 2;
    static const char *const kNames[] = {"before the start", "at the start", "after the start",
                                         "before the end",   "at the end",   "after the end"};
    const auto fraction = [](int seconds) { return (seconds + 86400) % 86400 * 1000.0 / 86400000.0; };
    for (const double correction : {0.0, 2.0}) {
        setCorrection(correction);
        std::map<std::string, int> wrong; // what passed: in how many windows
        int cut = 0;                      // windows without all their inner seconds
        for (int start = 0; start < 86400; start += 60) {
            const int end = start + 3600;
            // Record day * 6 + n + 1 is the day's n-th of kNames.
            std::vector<Rec> recs;
            for (int day = 0; day < kDays; ++day) {
                const int seconds[] = {start - 1, start, start + 1, end - 1, end, end + 1};
                for (int n = 0; n < 6; ++n)
                    recs.push_back(Rec{.id = day * 6 + n + 1, .local = kMonday + day + fraction(seconds[n])});
            }
            std::sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) { return a.local < b.local; });
            AlarmInterbaseDatabase db;
            db.LoadBinary(blockOf(recs, correction));
            db.SetFilterHours(fraction(start), fraction(end));
            std::set<std::string> passed;
            int inside = 0;
            for (db.First(); !db.Eof(); db.Move(1)) {
                const int label = labelAt(db, db.GetCursor());
                if (label < 0)
                    continue;
                const int n = (label - 1) % 6;
                if (n == 2 || n == 3)
                    ++inside;
                else
                    passed.insert(kNames[n]);
            }
            for (const std::string &name : passed)
                ++wrong["the second " + name];
            if (inside != 2 * kDays)
                ++cut;
        }
        EXPECT_EQ(::testing::PrintToString(wrong), "{}") << "of 1440 windows, time corrected by " << correction << " h";
        EXPECT_EQ(cut, 0) << "time corrected by " << correction << " h";
    }
}

// The date filter's limits as the filter dialog gives them (a day number
// plus a time of day, to the second; also the current record's time made
// a limit) against a record at that very second, its time as the server
// sends it (the GPS time, a day number plus the fraction) with the hours of
// the time correction added: at every minute of a day the record is
// within both limits, whatever the correction.
TEST_F(RecordDb, DateLimitsTakeARecordAtTheirSecond)
{
    const auto time = [](int day, int seconds) {
        return kMonday + day + (seconds < 0 ? -1 : 0) + (seconds + 86400) % 86400 * 1000.0 / 86400000.0;
    };
    for (const int correction : {0, 1, 2, 3}) {
        int beforeFrom = 0;
        int afterTo = 0;
        for (int at = 0; at < 86400; at += 60) {
            setCorrection(0);
            AlarmInterbaseDatabase db;
            db.LoadBinary(blockOf({{.id = 1, .local = time(0, at - correction * 3600)}}));
            setCorrection(correction);
            db.SetFilterFrom(time(0, at));
            beforeFrom += db.CountFiltered() == 0;
            db.ResetFilter();
            db.SetFilterTo(time(0, at));
            afterTo += db.CountFiltered() == 0;
        }
        EXPECT_EQ(beforeFrom, 0) << "minutes of 1440 whose record is left out by \"from\", " << correction << " h";
        EXPECT_EQ(afterTo, 0) << "minutes of 1440 whose record is left out by \"to\", " << correction << " h";
    }
}

TEST_F(FilterFixture, LoadSwitchesOffThePeriodFiltersOnly)
{
    std::array<unsigned char, 7> tuesday{0, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char *legend;
        Setter set;
        bool survives;
    } cases[] = {
        {"from", [](auto &d) { d.SetFilterFrom(kMonday + 0.25); }, false},
        {"to", [](auto &d) { d.SetFilterTo(kMonday + 0.25); }, false},
        {"min speed", [](auto &d) { d.SetFilterMinSpeed(30); }, false},
        {"max speed", [](auto &d) { d.SetFilterMaxSpeed(20); }, false},
        {"min break", [](auto &d) { d.SetFilterMinBreak(kHour); }, false},
        {"fuel change", [](auto &d) { d.SetFilterFuelChange(1); }, false},
        {"input on", [](auto &d) { d.SetFilterInputOn(5); }, false},
        {"input off", [](auto &d) { d.SetFilterInputOff(6); }, false},
        {"driver", [](auto &d) { d.SetFilterDriver(3); }, false},
        {"not deleted", [](auto &d) { d.SetFilterNotDeleted(); }, true},
        {"valid position", [](auto &d) { d.SetFilterValidPosition(); }, true},
        {"weekdays", [&](auto &d) { d.SetFilterWeekdays(tuesday); }, true},
        {"hours", [](auto &d) { d.SetFilterHours(0.25, 0.75); }, true},
        {"record kind", [](auto &d) { d.SetFilterRecordType(9); }, true},
        {"flags", [](auto &d) { d.SetFilterFlags(0x4); }, true},
    };
    for (const Case &c : cases) {
        db.ResetFilter();
        c.set(db);
        const int before = db.CountFiltered();
        ASSERT_LT(before, db.GetMaxId()) << c.legend;
        db.LoadBinary(block);
        EXPECT_EQ(db.CountFiltered(), c.survives ? before : db.GetMaxId()) << c.legend;
    }
}

// ---------------------------------------------------------------- cursor

TEST_F(FilterFixture, CursorMovesOverHiddenRecords)
{
    db.SetFilterDriver(3);   // passes indices 11..15
    db.Last();
    EXPECT_EQ(db.GetCursor(), 15);
    db.Move(-2);
    EXPECT_EQ(db.GetCursor(), 13);
    db.SetCursor(2);         // hidden record; a step of 0 searches forward
    db.Move(0);
    EXPECT_EQ(db.GetCursor(), 11);
    db.Move(-1);             // nothing before it passes
    EXPECT_TRUE(db.Eof());
    db.Move(1);              // at the end nothing moves
    EXPECT_TRUE(db.Eof());

    db.SetFilterRecordType(99);
    db.First();
    EXPECT_TRUE(db.Eof());
    db.Last();
    EXPECT_TRUE(db.Eof());

    db.ResetFilter();
    EXPECT_TRUE(db.SetCursor(5));
    db.Move(INT_MAX);
    EXPECT_TRUE(db.Eof());
    db.SetCursor(5);
    db.Move(INT_MIN);
    EXPECT_TRUE(db.Eof());
    EXPECT_FALSE(db.SetCursor(db.GetMaxId()));
    db.Move(-1);
    EXPECT_TRUE(db.Eof());
}

TEST_F(FilterFixture, SeekTimeFindsTheNearestRecordIgnoringTheFilter)
{
    db.SetFilterDriver(3);   // not applied by the seek
    struct Case { const char *legend; double t; int index; } cases[] = {
        {"before every record", kMonday, 0},
        {"exactly on a time shared by a break and its record", kMonday + 0.5, 7},
        {"halfway between two records takes the later", kMonday + 0.375, 7},
        {"nearer to the earlier", kMonday + 7 * kHour, 6},
        {"after every record takes the last", kMonday + 3, 15},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(db.SeekTime(c.t)) << c.legend;
        EXPECT_EQ(db.GetCursor(), c.index) << c.legend;
    }
}

// ---------------------------------------------------------------- derived values

// Dense records (a minute apart, no breaks).
std::vector<Rec> fuelRecords()
{
    const double t = kMonday + 10 * kHour;
    return {
        {.id = 1, .local = t, .fuel = 50, .dist = 5, .odometer = 1000.7},
        {.id = 2, .local = t + kMinute, .deleted = 5, .fuel = 99, .dist = 7, .odometer = 0},
        {.id = 3, .local = t + 2 * kMinute, .driver = 9, .fuel = 48, .dist = 1, .odometer = 1010.2},
        {.id = 4, .local = t + 3 * kMinute, .kind = 2, .fuel = 77, .dist = 3, .odometer = 1011},
        {.id = 5, .local = t + 4 * kMinute, .kind = 1, .fuel = 46, .dist = 2, .odometer = 1012.5},
        {.id = 6, .local = t + 5 * kMinute, .fuel = 45, .dist = 4, .odometer = 1013},
    };
}

TEST_F(RecordDb, PrepareBuildsDistanceAndFuelLevelOverValidRecords)
{
    struct Case {
        const char *legend;
        Setter set;
        std::vector<double> distance;
    } cases[] = {
        {"no filter", [](auto &) {}, {0, 0, 0, 0, 2, 6}},
        {"filter hides the first counted record", [](auto &d) { d.SetFilterDriver(0); }, {0, 0, 0, 0, 0, 4}},
    };
    for (const Case &c : cases) {
        AlarmInterbaseDatabase db;
        db.LoadBinary(blockOf(fuelRecords()));
        c.set(db);
        db.Prepare();
        std::vector<double> d, level;
        for (int i = 0; i < db.GetMaxId(); ++i) {
            d.push_back(db.GetDistance(i));
            level.push_back(db.GetFuelLevel(i));
        }
        EXPECT_EQ(d, c.distance) << c.legend;
        // Deleted and service records show the last valid level.
        EXPECT_EQ(level, (std::vector<double>{50, 50, 48, 48, 46, 45})) << c.legend;
        EXPECT_EQ(db.GetSpareTotal1(), 0);
        EXPECT_EQ(db.GetSpareTotal2(), 0);
    }
}

TEST_F(RecordDb, PrepareRepairsOdometersOfRejectedRecords)
{
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf(fuelRecords()));
    db.Prepare();
    EXPECT_EQ(db.GetRecord(1).CALCODOMETER, 1000);
    EXPECT_EQ(db.GetRecord(0).CALCODOMETER, 1000.7);
    EXPECT_EQ(db.GetRecord(2).CALCODOMETER, 1010.2);

    // Records before the first confirmed one take its whole kilometres.
    db.LoadBinary(blockOf({{.id = 1, .local = kMonday, .deleted = 0, .odometer = 3},
                           {.id = 2, .local = kMonday + kMinute, .deleted = 2, .odometer = 500.9}}));
    db.Prepare();
    EXPECT_EQ(db.GetRecord(0).CALCODOMETER, 500);
}

TEST_F(RecordDb, FuelEventsLandOnRecordsAndFeedTheFuelFilter)
{
    const double t = kMonday + 10 * kHour;
    auto segment = [&](double start, float filled, float drained) {
        IbTrackRecord s;
        s.startTime = start;
        s.endTime = start;
        s.fuelFilled = filled;
        s.fuelDrained = drained;
        return s;
    };
    // Encode the segments as a trip answer so the real loader reads them.
    auto tripAnswer = [](const std::vector<IbTrackRecord> &segs) {
        QByteArray all;
        for (const IbTrackRecord &s : segs) {
            QByteArray b(96, '\0');
            putF64(b, 16, s.startTime);
            putF64(b, 40, s.endTime);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.fuelFilled), b.data() + 76);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.fuelDrained), b.data() + 80);
            all += b;
            all.append('\0').append('\0');
        }
        return all;
    };
    TrackDatabase trips;
    trips.LoadBinary(tripAnswer({
        segment(t - kHour, 25, 0),              // both before the first record:
        segment(t - 30 * kMinute, 15, 0),       //   fills add up on record 0
        segment(t + 2 * kMinute, 30, 0),        // record 2
        segment(t + 2 * kMinute, 0, 7),         // record 2 has a fill: drain goes to 3
        segment(t + 3.5 * kMinute, 0, 25),      // first record at or after: 4
        segment(t + 5 * kMinute, 0, 10),        // record 5
        segment(t + kHour, 99, 0),              // after every record: dropped
    }));
    ASSERT_EQ(trips.GetReceived().size(), 7u);

    struct Case { int tank; std::vector<int> shown; } cases[] = {
        {200, {3, 5}},      // threshold 10 % of 200 litres
        {0, {3, 5, 6}},     // no tank: any change shows
        {300000000, {}},    // a server tank beyond the int product: 30 million litres
    };
    for (const Case &c : cases) {
        AlarmInterbaseDatabase db;
        db.SetTankSize(c.tank);
        db.LoadBinary(blockOf(fuelRecords()));
        db.SetFilterFuelChange(1000);   // the threshold is replaced by Prepare
        db.Prepare();
        db.ApplyFuelEvents(trips);
        std::vector<double> k;
        for (int i = 0; i < db.GetMaxId(); ++i)
            k.push_back(db.GetFuelChange(i));
        EXPECT_EQ(k, (std::vector<double>{40, 0, 30, -7, -25, -10})) << c.tank;
        EXPECT_EQ(filteredLabels(db), c.shown) << c.tank;
    }
}

TEST_F(RecordDb, FuelEventsSkipBreakRecords)
{
    const double t = kMonday + 10 * kHour;
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{1, t}, {2, t + 30 * kMinute}}));
    ASSERT_EQ(allLabels(db), (std::vector<int>{1, -2, 2}));
    QByteArray seg(96, '\0');
    putF64(seg, 16, t + 20 * kMinute);
    qToLittleEndian<quint32>(std::bit_cast<quint32>(5.0f), seg.data() + 76);
    seg.append('\0').append('\0');
    TrackDatabase trips;
    trips.LoadBinary(seg);
    db.Prepare();
    db.ApplyFuelEvents(trips);
    EXPECT_EQ(db.GetFuelChange(1), 0);
    EXPECT_EQ(db.GetFuelChange(2), 5);
}

// Fillings and drains that land on one record, at one moment or at two,
// whichever the answer sends first: each stays on the records, the record's
// fillings on it and its drains on the next record once it carries a
// filling; a filling sent twice lands once. An event lands on the first
// record at its millisecond or later.
TEST_F(RecordDb, FuelEventsLandingOnOneRecordAllStayOnTheRecords)
{
    const double t = kMonday + 10 * kHour;   // the first of fuelRecords(), a record a minute
    // In minutes: a rounding error of a day-based time (some microseconds),
    // and a millisecond.
    constexpr double kRoundingError = 3e-8;
    constexpr double kMillisecond = 1.0 / 60000;
    struct Segment
    {
        double start, end;   // minutes after t
        float filled = 0;
        float drained = 0;
    };
    const auto answerOf = [&](const std::vector<Segment> &segments) {
        QByteArray all;
        for (const Segment &s : segments) {
            QByteArray b(96, '\0');
            putF64(b, 16, t + s.start * kMinute);
            putF64(b, 40, t + s.end * kMinute);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.filled), b.data() + 76);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.drained), b.data() + 80);
            all += b;
            all.append('\0').append('\0');
        }
        return all;
    };
    const struct Case
    {
        const char *legend;
        std::vector<Segment> answer;
        std::vector<double> changes;
    } cases[] = {
        {"a filling and a drain at one moment", {{2, 2, 30}, {2, 2, 0, 7}}, {0, 0, 30, -7, 0, 0}},
        {"two fillings at one moment", {{2, 2, 30}, {2, 2, 20}}, {0, 0, 50, 0, 0, 0}},
        {"two drains at one moment", {{2, 2, 0, 5}, {2, 2, 0, 7}}, {0, 0, -5, -7, 0, 0}},
        {"a filling inside a stop without fuel", {{1.5, 4.5}, {2, 2, 30}}, {0, 0, 30, 0, 0, 0}},
        {"a drain, then a filling, landing on one record", {{1.2, 1.2, 0, 7}, {1.8, 1.8, 30}}, {0, 0, 30, -7, 0, 0}},
        {"a drain, then a filling, landing on two records", {{1.5, 1.5, 0, 7}, {2.5, 2.5, 30}}, {0, 0, -7, 30, 0, 0}},
        {"a filling sent twice", {{2, 2, 30}, {2, 2, 30}}, {0, 0, 30, 0, 0, 0}},
        // A record's moment, whatever the last bits of the day-based times:
        // an event some microseconds after a record's time is at it, one a
        // millisecond after is at the next record.
        {"a filling a rounding error after a record's time", {{2 + kRoundingError, 2 + kRoundingError, 30}},
         {0, 0, 30, 0, 0, 0}},
        {"a filling and a drain a rounding error after a record's time",
         {{2 + kRoundingError, 2 + kRoundingError, 30}, {2 + kRoundingError, 2 + kRoundingError, 0, 7}},
         {0, 0, 30, -7, 0, 0}},
        {"a filling a millisecond after a record's time", {{2 + kMillisecond, 2 + kMillisecond, 30}},
         {0, 0, 0, 30, 0, 0}},
    };
    int wrong = 0;
    for (const Case &c : cases) {
        for (const bool reversed : {false, true}) {
            std::vector<Segment> answer = c.answer;
            if (reversed)
                std::reverse(answer.begin(), answer.end());
            TrackDatabase trips;
            trips.LoadBinary(answerOf(answer));
            AlarmInterbaseDatabase db;
            db.LoadBinary(blockOf(fuelRecords()));
            db.Prepare();
            db.ApplyFuelEvents(trips);
            std::vector<double> changes;
            for (int i = 0; i < db.GetMaxId(); ++i)
                changes.push_back(db.GetFuelChange(i));
            EXPECT_EQ(changes, c.changes) << c.legend << (reversed ? ", sent the other way round" : "");
            wrong += changes != c.changes;
        }
    }
    EXPECT_EQ(wrong, 0) << "answers of " << 2 * std::size(cases) << " whose fuel changes stand otherwise";
}

// Segments of one vehicle sent twice, inside or across one another, in any
// order: the fuel changes on the records are the fillings and drains the
// trip totals count, each once, and every order of an answer puts them on
// the same records.
TEST_F(RecordDb, FuelChangesOnRecordsAreTheFillingsAndDrainsOfTheTripTotals)
{
    const double t = kMonday + 10 * kHour;
    // A record every minute from ten minutes before the first segment to
    // twenty after the last: no fuel event falls outside the records.
    std::vector<Rec> recs;
    for (int m = -10; m <= 200; ++m)
        recs.push_back({.id = m + 11, .local = t + m * kMinute});

    struct Segment
    {
        double start, end;   // minutes after t
        float filled = 0;
        float drained = 0;
        int inputs = kEngine;
    };
    const auto answerOf = [&](const std::vector<Segment> &segments) {
        QByteArray all;
        for (const Segment &s : segments) {
            QByteArray b(96, '\0');
            qToLittleEndian<qint32>(77, b.data() + 8);
            putF64(b, 16, t + s.start * kMinute);
            putF64(b, 40, t + s.end * kMinute);
            putF64(b, 64, s.end - s.start);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.filled), b.data() + 76);
            qToLittleEndian<quint32>(std::bit_cast<quint32>(s.drained), b.data() + 80);
            qToLittleEndian<qint32>(s.inputs, b.data() + 84);
            all += b;
            all.append('\0').append('\0');
        }
        return all;
    };
    const struct Layout
    {
        const char *legend;
        std::vector<Segment> answer;   // in time order
    } layouts[] = {
        {"a refuelling segment sent twice", {{0, 60, 50}, {0, 60, 50}}},
        {"a refuelling segment across a trip", {{0, 60}, {30, 90, 50}}},
        {"a copy of the first trip after a later one", {{0, 60, 20}, {90, 120, 30}, {0, 60, 20}}},
        {"a draining segment sent three times", {{0, 60, 0, 10}, {0, 60, 0, 10}, {0, 60, 0, 10}}},
        {"a draining segment inside a draining trip", {{0, 60, 0, 10}, {10, 20, 0, 10}}},
        {"a drain in the stop between two trips, the stop sent twice",
         {{0, 60, 15}, {60, 120, 0, 20, kIgnition}, {60, 120, 0, 20, kIgnition}, {120, 180, 25}}},
        {"two refuelling trips, the later one sent first", {{0, 60, 40}, {120, 180, 30}}},
        {"a filling and a drain landing on one record, each its own moment: the drain on the next record",
         {{-0.6, -0.5, 30}, {-0.5, 0, 0, 7, kIgnition}, {0, 60}}},
        {"a filling and a drain at one moment: the drain on the next record", {{30, 30, 30, 0, 0}, {30, 30, 0, 7, 0}}},
        {"two fillings at one moment", {{30, 30, 30, 0, 0}, {30, 30, 20, 0, 0}}},
        {"a filling inside a stop without fuel", {{20, 40, 0, 0, kIgnition}, {30, 30, 30, 0, 0}}},
    };
    int answers = 0;
    int wrongSums = 0;
    int otherRecords = 0;
    for (const Layout &layout : layouts) {
        std::vector<std::vector<Segment>> orders{layout.answer, {layout.answer.rbegin(), layout.answer.rend()}};
        std::mt19937 random(20261216);
        for (int k = 0; k < 6; ++k) {
            orders.push_back(layout.answer);
            std::shuffle(orders.back().begin(), orders.back().end(), random);
        }
        std::vector<double> asWritten;
        for (const std::vector<Segment> &order : orders) {
            TrackDatabase trips;
            trips.LoadBinary(answerOf(order));
            AlarmInterbaseDatabase db;
            db.LoadBinary(blockOf(recs));
            db.Prepare();
            db.ApplyFuelEvents(trips);
            std::vector<double> changes;
            double sum = 0;
            for (int i = 0; i < db.GetMaxId(); ++i) {
                changes.push_back(db.GetFuelChange(i));
                sum += changes.back();
            }
            ++answers;
            const double totals = trips.GetFilled() - trips.GetDrained();
            if (std::abs(sum - totals) > 1e-3) {
                ++wrongSums;
                ADD_FAILURE() << layout.legend << ": the records' fuel changes sum to " << sum << " l, the totals to "
                              << totals << " l";
            }
            if (asWritten.empty())
                asWritten = changes;
            else if (changes != asWritten)
                ++otherRecords;
        }
    }
    EXPECT_EQ(wrongSums, 0) << "answers of " << answers << " whose records' fuel changes are not the totals'";
    EXPECT_EQ(otherRecords, 0) << "answers of " << answers << " whose fuel changes stand elsewhere than in time order";
}

// ---------------------------------------------------------------- totals

TEST_F(RecordDb, FilteredDistanceSumsTheStepAfterEachPassingRecord)
{
    std::vector<Rec> recs;
    for (int i = 0; i < 10; ++i)
        recs.push_back({.id = i, .local = kMonday + i * kMinute, .driver = (i == 0 || i == 5 || i == 9) ? 7 : 1,
                        .dist = double(i + 1)});
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf(recs));
    db.Prepare();
    EXPECT_EQ(db.GetFilteredDistance(), db.GetDistance(9) - db.GetDistance(0));
    db.SetFilterDriver(7);
    // D(1) - D(0) + D(6) - D(5): 0 + 7.
    EXPECT_EQ(db.GetFilteredDistance(), 7);
}

TEST_F(RecordDb, WorkSecondsCountShortStepsBetweenEngineRecords)
{
    // Times as the server sends them: whole seconds as day fractions.
    auto at = [](int seconds) { return kMonday + seconds / 86400.0; };
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({
        {.id = 1, .local = at(36000), .inputs = kEngine},
        {.id = 2, .local = at(36300), .inputs = kEngine},              // +300
        {.id = 3, .local = at(36600), .kind = 1, .inputs = kEngine},   // +300
        {.id = 4, .local = at(37200), .inputs = kEngine},              // exactly 10 minutes: +600
        {.id = 5, .local = at(37920), .inputs = kEngine},              // 12 minutes: nothing
        {.id = 6, .local = at(38220)},                                 // engine off
        {.id = 7, .local = at(38520), .inputs = kEngine},              // after an off record: nothing
        {.id = 8, .local = at(38580), .inputs = kEngine, .deleted = 5},   // passed over
        {.id = 9, .local = at(38640), .kind = 2, .inputs = kEngine},      // passed over
        {.id = 10, .local = at(38820), .inputs = kEngine},             // +300 from record 7
    }));
    EXPECT_EQ(db.GetWorkSeconds(), 1500);
    EXPECT_TRUE(db.Eof());

    db.SetFilterTo(at(36600));
    EXPECT_EQ(db.GetWorkSeconds(), 600);
}

// ---------------------------------------------------------------- values

TEST_F(RecordDb, GettersOfTheCurrentRecord)
{
    setCorrection(2);
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{.id = 5, .local = kMonday + 0.5, .kind = 6, .state = 0x800, .speed = 80, .status = 1,
                            .inputs = kIgnition | 0x8, .driver = 12, .deleted = 2, .fuel = 33, .lon = -5, .lat = 7,
                            .temp = -128}},
                          2));
    ASSERT_TRUE(db.SetCursor(0));
    EXPECT_DOUBLE_EQ(db.GetTimeCurrent(), kMonday + 0.5);
    EXPECT_DOUBLE_EQ(db.GetUtcTimeCurrent(), kMonday + 0.5 - 2.0 / 24);
    EXPECT_DOUBLE_EQ(db.GetValue(0), kMonday + 0.5);
    EXPECT_EQ(db.GetSpeedCurrent(), 0);           // position not valid
    EXPECT_EQ(db.GetValue(1), 0);
    EXPECT_TRUE(db.HasGpsStatusCurrent());
    EXPECT_FALSE(db.IsPositionValidCurrent());
    EXPECT_EQ(db.GetPositionCurrent(), MapPoint(-5, 7));
    EXPECT_EQ(db.GetTemperatureCurrent(), 0);     // -128: no sensor value
    EXPECT_TRUE(db.IsAlarmCurrent());             // kind 6 is an error
    EXPECT_FALSE(db.IsInTraceCurrent());
    EXPECT_TRUE(db.IsIgnitionOnCurrent());
    EXPECT_FALSE(db.IsEngineOnCurrent());
    EXPECT_TRUE(db.GetInputCurrent(3));
    EXPECT_EQ(db.GetDriverIdCurrent(), 12);
    EXPECT_TRUE(db.IsRecordOkCurrent());
    EXPECT_TRUE(db.HasTimeCurrent());
    EXPECT_FALSE(db.IsTimeRecordCurrent());
    EXPECT_EQ(db.GetRecordTypeTextCurrent(), QString::fromUtf8("Błąd wysłania wiadomości GPRS"));
    EXPECT_EQ(db.GetSensorCount(13), 2);
}

TEST_F(RecordDb, DeleteAndRestoreTellTheServerOnce)
{
    std::vector<std::pair<qint64, int>> sent;
    AlarmDatabaseSettings s;
    s.setRecordDelStatus = [&](int64_t id, int status) {
        sent.emplace_back(id, status);
        return true;
    };
    AlarmDatabase::SetSettings(s);

    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{.id = 100, .local = kMonday, .deleted = 2},
                           {.id = 101, .local = kMonday + kMinute, .deleted = 0},
                           {.id = 102, .local = kMonday + 2 * kMinute, .deleted = 1}}));
    db.Delete(0);
    db.Delete(0);
    db.Restore(1);        // never judged: becomes valid, the server hears 2
    db.Delete(2);         // already deleted
    db.SetCursor(2);
    db.RestoreCurrent();
    db.RestoreCurrent();
    EXPECT_EQ(sent, (std::vector<std::pair<qint64, int>>{{100, 1}, {101, 2}, {102, 2}}));
    EXPECT_TRUE(db.IsDeleted(0));
    EXPECT_FALSE(db.IsDeleted(1));
    EXPECT_TRUE(db.IsRecordOk(2));

    // A break record is the client's own and carries the block, id included,
    // of the record after it: neither it nor that record is marked through
    // it, and the server hears nothing. Marking that record marks the break
    // record with it, as the next load of the server's block would.
    sent.clear();
    db.LoadBinary(blockOf({{.id = 100, .local = kMonday, .deleted = 2},
                           {.id = 101, .local = kMonday + kHour, .deleted = 2},
                           {.id = 102, .local = kMonday + 2 * kHour, .deleted = 1}}));
    ASSERT_EQ(allLabels(db), (std::vector<int>{100, -101, 101, -102, 102}));
    db.Delete(1);
    db.Restore(3);
    db.SetCursor(1);
    db.DeleteCurrent();
    db.SetCursor(3);
    db.RestoreCurrent();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(db.GetRecord(2).CALCDELETED, 2);
    EXPECT_EQ(db.GetRecord(4).CALCDELETED, 1);
    db.Delete(2);
    db.Restore(4);
    EXPECT_EQ(sent, (std::vector<std::pair<qint64, int>>{{101, 1}, {102, 2}}));
    for (int i = 0; i < db.GetMaxId(); ++i)
        EXPECT_EQ(db.GetRecord(i).CALCDELETED, db.GetRecord(i).RECID == 101 ? 1 : 2) << "row " << i;

    // Without a link the error reaches the caller and the record stays as
    // it was.
    s.setRecordDelStatus = [](int64_t, int) -> bool { throw Exception("Brak połączenia z serwerem"); };
    AlarmDatabase::SetSettings(s);
    db.SetCursor(0);
    EXPECT_THROW(db.DeleteCurrent(), Exception);
    EXPECT_FALSE(db.IsDeletedCurrent());
}

// The server is asked in a wait that runs the event loop, where the window
// may be rebuilt (the database prepared again, which repairs the odometers
// of the records not judged valid). Only the server's answer makes the mark;
// without one (Stop, a lost link: false; no link: an error) every record is
// left exactly as it was.
TEST_F(RecordDb, OnlyAConfirmedMarkChangesTheRecords)
{
    enum class Answer { Confirmed, None, NoLink };
    const struct Case
    {
        const char *legend;
        bool remove;     // delete, else restore
        Answer answer;
        int status;      // CALCDELETED of the record afterwards
    } cases[] = {
        {"delete confirmed", true, Answer::Confirmed, 1},    {"restore confirmed", false, Answer::Confirmed, 2},
        {"delete unanswered", true, Answer::None, 2},        {"restore unanswered", false, Answer::None, 1},
        {"delete without a link", true, Answer::NoLink, 2},  {"restore without a link", false, Answer::NoLink, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmInterbaseDatabase db;
        db.LoadBinary(blockOf({{.id = 100, .local = kMonday, .odometer = 10},
                               {.id = 101, .local = kMonday + kMinute, .deleted = c.remove ? 2 : 1, .odometer = 20},
                               {.id = 102, .local = kMonday + 2 * kMinute, .odometer = 30}}));
        db.Prepare();
        std::vector<std::pair<int, double>> before;
        for (int i = 0; i < db.GetMaxId(); ++i)
            before.emplace_back(db.GetRecord(i).CALCDELETED, db.GetRecord(i).CALCODOMETER);
        AlarmDatabaseSettings s;
        s.setRecordDelStatus = [&](int64_t id, int status) {
            EXPECT_EQ(id, 101);
            EXPECT_EQ(status, c.remove ? 1 : 2);
            db.Prepare();
            if (c.answer == Answer::NoLink)
                throw Exception("Brak połączenia z serwerem");
            return c.answer == Answer::Confirmed;
        };
        AlarmDatabase::SetSettings(s);

        if (c.answer == Answer::NoLink)
            EXPECT_THROW(c.remove ? db.Delete(1) : db.Restore(1), Exception);
        else
            c.remove ? db.Delete(1) : db.Restore(1);

        EXPECT_EQ(db.GetRecord(1).CALCDELETED, c.status);
        if (c.answer != Answer::Confirmed) {
            std::vector<std::pair<int, double>> after;
            for (int i = 0; i < db.GetMaxId(); ++i)
                after.emplace_back(db.GetRecord(i).CALCDELETED, db.GetRecord(i).CALCODOMETER);
            EXPECT_EQ(after, before);
        }
    }

    // Records of another period loaded while the server was asked: the
    // record now at that place is another one and keeps its status.
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{.id = 100, .local = kMonday}, {.id = 101, .local = kMonday + kMinute}}));
    AlarmDatabaseSettings s;
    s.setRecordDelStatus = [&](int64_t, int) {
        db.LoadBinary(
            blockOf({{.id = 200, .local = kMonday + kHour}, {.id = 201, .local = kMonday + kHour + kMinute}}));
        return true;
    };
    AlarmDatabase::SetSettings(s);
    db.Delete(1);
    EXPECT_EQ(db.GetRecord(1).RECID, 201);
    EXPECT_FALSE(db.IsDeleted(1));
}

// The same object's records loaded anew while the server was asked, from a
// later start: the record asked about stands at another place, maybe after
// a break record that carries its id, or is no longer loaded. The server's
// confirmation marks that record wherever it now stands (and the break
// record that carries it), and nothing else.
TEST_F(RecordDb, AConfirmedMarkFindsItsRecordInRecordsLoadedDuringTheWait)
{
    // 100 .. 107 a minute apart, 108 after a silence (a break record
    // before it, carrying its id).
    std::vector<Rec> day;
    for (int k = 0; k < 8; ++k)
        day.push_back({.id = 100 + k, .local = kMonday + k * kMinute});
    day.push_back({.id = 108, .local = kMonday + kHour});
    const auto from = [&](int first) { return std::vector<Rec>(day.begin() + first, day.end()); };
    const struct Case
    {
        const char *legend;
        int asked;                 // index of the record asked about
        bool remove;
        std::vector<Rec> reloaded; // the records loaded during the wait
        int marked;                // index of the record marked afterwards, -1: none
    } cases[] = {
        {"deleted, moved from 7 to 2", 7, true, from(5), 2},
        {"restored, moved from 7 to 2", 7, false, from(5), 2},
        {"deleted after a break record, moved from 9 to 4", 9, true, from(5), 4},
        {"deleted, no longer loaded", 3, true, from(5), -1},
        {"deleted, nothing loaded", 3, true, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const int before = c.remove ? 2 : 1;
        std::vector<Rec> all = day;
        for (Rec &r : all)
            r.deleted = before;
        std::vector<Rec> reloaded = c.reloaded;
        for (Rec &r : reloaded)
            r.deleted = before;
        AlarmInterbaseDatabase db;
        db.LoadBinary(blockOf(all));
        ASSERT_EQ(db.GetMaxId(), 10);
        const qint64 id = db.GetRecord(c.asked).RECID;
        AlarmDatabaseSettings s;
        s.setRecordDelStatus = [&](int64_t asked, int) {
            EXPECT_EQ(asked, id);
            db.LoadBinary(blockOf(reloaded));
            return true;
        };
        AlarmDatabase::SetSettings(s);
        c.remove ? db.Delete(c.asked) : db.Restore(c.asked);

        for (int i = 0; i < db.GetMaxId(); ++i) {
            // The record, and the break record before it that carries it.
            const bool marked = c.marked >= 0 && (i == c.marked || (i + 1 == c.marked && labelAt(db, i) == -id));
            EXPECT_EQ(db.GetRecord(i).CALCDELETED, marked ? 3 - before : before) << "record " << labelAt(db, i);
            if (i == c.marked) {
                EXPECT_EQ(labelAt(db, i), id);
            }
        }
    }
}

// A record the server sent more than once stands in several rows with its
// RECID: the server's confirmation marks every one of them, whichever was
// asked about, also in records loaded during the wait, and a break record
// carrying the id with them; the rows of other records keep their status.
TEST_F(RecordDb, AConfirmedMarkMarksEveryRowOfItsRecord)
{
    const auto at = [](int minute) { return kMonday + minute * kMinute; };
    // 100, then 101 twice, 102.
    const std::vector<Rec> twice = {{.id = 100, .local = at(0)}, {.id = 101, .local = at(1)},
                                    {.id = 101, .local = at(2)}, {.id = 102, .local = at(3)}};
    // 101 three times, among others, the last after a silence (a break
    // record before it carries its id).
    const std::vector<Rec> thrice = {{.id = 101, .local = at(0)}, {.id = 100, .local = at(1)},
                                     {.id = 101, .local = at(2)}, {.id = 102, .local = at(3)},
                                     {.id = 101, .local = at(90)}};
    const struct Case
    {
        const char *legend;
        std::vector<Rec> loaded;
        int asked;                 // index of the row asked about (a row of 101)
        std::vector<Rec> reloaded; // loaded during the wait; empty: none
    } cases[] = {
        {"two rows, the first asked", twice, 1, {}},
        {"two rows, the second asked", twice, 2, {}},
        {"three rows, the first asked", thrice, 0, {}},
        {"three rows, the last asked, after its break record", thrice, 5, {}},
        {"two rows, loaded anew as three during the wait", twice, 2, thrice},
    };
    for (const bool remove : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.legend) + (remove ? ", deleted" : ", restored"));
            const int before = remove ? 2 : 1;
            const auto withStatus = [before](std::vector<Rec> recs) {
                for (Rec &r : recs)
                    r.deleted = before;
                return recs;
            };
            AlarmInterbaseDatabase db;
            db.LoadBinary(blockOf(withStatus(c.loaded)));
            ASSERT_EQ(labelAt(db, c.asked), 101);
            AlarmDatabaseSettings s;
            int told = 0;
            s.setRecordDelStatus = [&](int64_t id, int) {
                EXPECT_EQ(id, 101);
                ++told;
                if (!c.reloaded.empty())
                    db.LoadBinary(blockOf(withStatus(c.reloaded)));
                return true;
            };
            AlarmDatabase::SetSettings(s);
            remove ? db.Delete(c.asked) : db.Restore(c.asked);
            EXPECT_EQ(told, 1);
            int marked = 0;
            for (int i = 0; i < db.GetMaxId(); ++i) {
                const bool ofTheRecord = labelAt(db, i) == 101;
                marked += ofTheRecord;
                EXPECT_EQ(db.GetRecord(i).CALCDELETED, ofTheRecord || labelAt(db, i) == -101 ? 3 - before : before)
                    << "row " << i << " of " << labelAt(db, i);
            }
            const std::vector<Rec> &rows = c.reloaded.empty() ? c.loaded : c.reloaded;
            EXPECT_EQ(marked, std::count_if(rows.begin(), rows.end(), [](const Rec &r) { return r.id == 101; }));
        }
    }
}

TEST_F(RecordDb, MisuseEndsInTheAssertionHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AlarmInterbaseDatabase db;
    db.LoadBinary(blockOf({{1, kMonday}}));
    db.SetCursor(1);
    EXPECT_DEATH(db.GetTimeCurrent(), "Assertion failed: ! Eof\\(\\)");
    EXPECT_DEATH(db.GetPosition(1), "Assertion failed: i >= 0 && i < GetMaxId\\(\\)");
    db.SetCursor(0);
    EXPECT_DEATH(db.GetValue(4), "Assertion failed: false");
}

} // namespace
