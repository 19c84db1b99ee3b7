// Trip database: segments with place names from the trip answer, joining of
// trip segments into trips, totals under a filter, and cut answers.
#include "records/TrackDatabase.h"

#include "common/TextUtil.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double kDay = 40000.0;              // some day, midnight UTC
constexpr double kMinute = 1.0 / 1440.0;
constexpr int kEngine = 0x40;

// One segment as the test describes it; written out byte by byte below.
struct Seg
{
    double start = 0;                 // minutes after kDay
    double end = 0;
    int inputs = kEngine;
    double distance = 1.0;
    float filled = 0;
    float drained = 0;
    int driver = 7;
    int state = 0;
    float startFuel = 0;
    float endFuel = 0;
    const char *from = "A";
    const char *to = "B";
    int startLon = 0, startLat = 0, endLon = 0, endLat = 0;
    int serverDriveSeconds = 12345;   // must be ignored
    int object = 42;
};

void putI32(QByteArray &b, int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
void putF32(QByteArray &b, int at, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), b.data() + at); }
void putF64(QByteArray &b, int at, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), b.data() + at); }

QByteArray segmentBytes(const Seg &s)
{
    QByteArray b(96, '\xAA');   // padding filled with junk on purpose
    putI32(b, 0, 111);
    putI32(b, 4, 222);
    putI32(b, 8, s.object);
    putF64(b, 16, kDay + s.start * kMinute);
    putI32(b, 24, s.startLon);
    putI32(b, 28, s.startLat);
    putF32(b, 32, s.startFuel);
    putF64(b, 40, kDay + s.end * kMinute);
    putI32(b, 48, s.endLon);
    putI32(b, 52, s.endLat);
    putF32(b, 56, s.endFuel);
    putF64(b, 64, s.distance);
    putI32(b, 72, s.serverDriveSeconds);
    putF32(b, 76, s.filled);
    putF32(b, 80, s.drained);
    putI32(b, 84, s.inputs);
    putI32(b, 88, s.driver);
    putI32(b, 92, s.state);
    b.append(s.from).append('\0').append(s.to).append('\0');
    return b;
}

QByteArray answerOf(std::initializer_list<Seg> segs)
{
    QByteArray all;
    for (const Seg &s : segs)
        all += segmentBytes(s);
    return all;
}

// A trip as a test expects it.
struct ExpectedTrip
{
    int object;
    double start, end;   // minutes after kDay
    int driveSeconds;
    double distance;
    float filled = 0;
    const char *endPlace = "B";
    float drained = 0;
    const char *startPlace = "A";
};

// The database's trips are those expected; each spans no negative time and
// has no more drive time than that.
void expectTrips(const TrackDatabase &db, const std::vector<ExpectedTrip> &trips)
{
    EXPECT_EQ(db.GetTripCount(), int(trips.size()));
    for (int i = 0; i < std::min(db.GetTripCount(), int(trips.size())); ++i) {
        SCOPED_TRACE(i);
        const IbTrackRecord &t = db.GetTrip(i);
        const ExpectedTrip &e = trips[size_t(i)];
        EXPECT_EQ(t.objId, e.object);
        EXPECT_NEAR(t.startTime, kDay + e.start * kMinute, 1e-9);
        EXPECT_NEAR(t.endTime, kDay + e.end * kMinute, 1e-9);
        EXPECT_EQ(t.driveSeconds, e.driveSeconds);
        EXPECT_NEAR(t.distance, e.distance, 1e-9);
        EXPECT_FLOAT_EQ(t.fuelFilled, e.filled);
        EXPECT_FLOAT_EQ(t.fuelDrained, e.drained);
        EXPECT_EQ(t.endPlace, QString::fromUtf8(e.endPlace));
        EXPECT_EQ(t.startPlace, QString::fromUtf8(e.startPlace));
        EXPECT_LE(t.startTime, t.endTime);
        EXPECT_GE(t.driveSeconds, 0);
        EXPECT_LE(t.driveSeconds, TextUtil::DurationSecondsBetween(t.startTime, t.endTime));
    }
}

TEST(TrackDatabase, ReadsFixedFieldsAndUtf8Places)
{
    Seg s;
    s.start = 60;
    s.end = 90;
    s.startLon = 21000000;
    s.startLat = -52000000;
    s.endLon = 21500000;
    s.endLat = 52500000;
    s.startFuel = 80.5f;
    s.endFuel = 70.25f;
    s.distance = 33.5;
    s.driver = 9;
    s.state = 0x400;
    s.inputs = kEngine | 0x800 | 0x100;
    s.from = "Łódź, ul. Żeromskiego";
    s.to = "";

    TrackDatabase db;
    db.LoadBinary(segmentBytes(s));

    ASSERT_EQ(db.GetReceived().size(), 1u);
    const IbTrackRecord &r = db.GetReceived()[0];
    EXPECT_EQ(r.objId, 42);
    EXPECT_DOUBLE_EQ(r.startTime, kDay + 60 * kMinute);
    EXPECT_DOUBLE_EQ(r.endTime, kDay + 90 * kMinute);
    EXPECT_EQ(r.driverId, 9);
    EXPECT_FLOAT_EQ(r.startFuel, 80.5f);
    EXPECT_FLOAT_EQ(r.endFuel, 70.25f);
    EXPECT_EQ(r.driveSeconds, 1800);
    EXPECT_FALSE(r.IsInTrace());
    EXPECT_TRUE(r.IsPrivateDrive());
    EXPECT_TRUE(r.HasTrailer());
    EXPECT_EQ(r.startPlace, QString::fromUtf8("Łódź, ul. Żeromskiego"));
    EXPECT_TRUE(r.endPlace.isEmpty());

    ASSERT_EQ(db.GetTripCount(), 1);
    EXPECT_EQ(db.GetTripStartPosition(0), MapPoint(21000000, -52000000));
    EXPECT_EQ(db.GetTripEndPosition(0), MapPoint(21500000, 52500000));
    EXPECT_DOUBLE_EQ(db.GetTripStart(0, 2.0 / 24), kDay + 60 * kMinute + 2.0 / 24);
    EXPECT_DOUBLE_EQ(db.GetTripEnd(0, 0), kDay + 90 * kMinute);
}

TEST(TrackDatabase, DriveSecondsComeFromTheTimesAndTheEngineBit)
{
    struct Case { double seconds; int inputs; int expected; } cases[] = {
        {1.5, kEngine, 1},      // half a second rounds down
        {1.6, kEngine, 2},
        {3600, kEngine, 3600},
        {3600, 0x20, 0},        // no engine: a stop whatever its length
    };
    for (const Case &c : cases) {
        Seg s;
        s.start = 600;
        s.end = 600 + c.seconds / 60.0;
        s.inputs = c.inputs;
        TrackDatabase db;
        db.LoadBinary(segmentBytes(s));
        ASSERT_EQ(db.GetReceived().size(), 1u);
        EXPECT_EQ(db.GetReceived()[0].driveSeconds, c.expected) << c.seconds << " s, inputs " << c.inputs;
    }
}

TEST(TrackDatabase, TripSegmentsJoinAcrossShortPauses)
{
    struct Case {
        const char *legend;
        Seg second;
        int trips;
    } cases[] = {
        {"5 minutes apart", {.start = 65, .end = 80}, 1},
        {"exactly 10 minutes apart", {.start = 70, .end = 80}, 1},
        {"12 minutes apart", {.start = 72, .end = 80}, 2},
        {"overlapping", {.start = 55, .end = 80}, 1},
        {"fill after 2 minutes", {.start = 62, .end = 80, .filled = 20}, 2},
        {"drain after 2 minutes", {.start = 62, .end = 80, .drained = 5}, 2},
        {"tiny fuel noise", {.start = 62, .end = 80, .filled = 0.0005f}, 1},
    };
    for (const Case &c : cases) {
        TrackDatabase db;
        db.LoadBinary(answerOf({Seg{.start = 0, .end = 60}, c.second}));
        EXPECT_EQ(db.GetReceived().size(), 2u) << c.legend;
        EXPECT_EQ(db.GetTripCount(), c.trips) << c.legend;
    }
}

TEST(TrackDatabase, MergedTripTakesTheEndOfItsLastSegment)
{
    TrackDatabase db;
    db.LoadBinary(answerOf({
        Seg{.start = 0, .end = 60, .inputs = kEngine | 0x20, .distance = 10, .endFuel = 50,
            .from = "Start", .to = "Mid", .endLon = 1, .endLat = 2},
        Seg{.start = 65, .end = 90, .inputs = kEngine | 0x800, .distance = 4, .state = 0x800,
            .endFuel = 45, .from = "Mid", .to = "Koniec", .endLon = 3, .endLat = 4},
    }));
    ASSERT_EQ(db.GetTripCount(), 1);
    const IbTrackRecord &t = db.GetTrip(0);
    EXPECT_DOUBLE_EQ(t.startTime, kDay);
    EXPECT_DOUBLE_EQ(t.endTime, kDay + 90 * kMinute);
    EXPECT_EQ(db.GetTripEndPosition(0), MapPoint(3, 4));
    EXPECT_EQ(t.startPlace, "Start");
    EXPECT_EQ(t.endPlace, "Koniec");
    EXPECT_FLOAT_EQ(t.endFuel, 45);
    EXPECT_DOUBLE_EQ(t.distance, 14);
    EXPECT_EQ(t.driveSeconds, 3600 + 1500);
    EXPECT_EQ(t.inputFlags, kEngine | 0x20 | 0x800);
    EXPECT_FALSE(t.IsInTrace());

    // Out-of-route state comes only from state flags, never from inputs.
    TrackDatabase clean;
    clean.LoadBinary(answerOf({Seg{.start = 0, .end = 60, .inputs = kEngine | 0x400},
                               Seg{.start = 61, .end = 70, .inputs = kEngine | 0x800}}));
    ASSERT_EQ(clean.GetTripCount(), 1);
    EXPECT_TRUE(clean.GetTrip(0).IsInTrace());
}

TEST(TrackDatabase, StopAddsToTheTripBeforeIt)
{
    TrackDatabase db;
    db.LoadBinary(answerOf({
        Seg{.start = 0, .end = 60, .distance = 10},
        Seg{.start = 60, .end = 120, .inputs = 0, .distance = 0.5, .filled = 30},
        Seg{.start = 125, .end = 140, .distance = 3},   // 65 minutes after the trip's end
    }));
    ASSERT_EQ(db.GetTripCount(), 2);
    EXPECT_DOUBLE_EQ(db.GetTrip(0).distance, 10.5);
    EXPECT_FLOAT_EQ(db.GetTrip(0).fuelFilled, 30);
    EXPECT_DOUBLE_EQ(db.GetTrip(0).endTime, kDay + 60 * kMinute);   // the stop does not extend it
    EXPECT_DOUBLE_EQ(db.GetTrip(1).distance, 3);
}

// A driver's answer: each vehicle's segments, one vehicle after another, in
// time order within a vehicle but not across them. Trips join only the
// segments of one vehicle, a stop counts only with its own vehicle's trip
// (one before the vehicle's first trip with that trip), and no trip ends
// before it starts; within one vehicle a segment that overlaps the trip
// joins it, one inside it adds nothing and moves neither end, and one
// earlier than it comes first, as the vehicle drove them.
TEST(TrackDatabase, TripsOfADriverEachBelongToOneVehicle)
{
    constexpr int A = 101, B = 107;
    struct Case
    {
        const char *legend;
        std::vector<Seg> answer;
        std::vector<ExpectedTrip> trips;
    } cases[] = {
        {"adjacent: the second vehicle starts where the first stops",
         {{.start = 480, .end = 540, .distance = 50, .object = A}, {.start = 540, .end = 600, .distance = 20, .object = B}},
         {{A, 480, 540, 3600, 50}, {B, 540, 600, 3600, 20}}},
        {"five minutes apart",
         {{.start = 480, .end = 540, .distance = 50, .object = A}, {.start = 545, .end = 600, .distance = 20, .object = B}},
         {{A, 480, 540, 3600, 50}, {B, 545, 600, 3300, 20}}},
        {"overlapping",
         {{.start = 480, .end = 540, .distance = 50, .object = A}, {.start = 510, .end = 570, .distance = 20, .object = B}},
         {{A, 480, 540, 3600, 50}, {B, 510, 570, 3600, 20}}},
        {"the second vehicle's trip earlier in the day (a negative pause)",
         {{.start = 960, .end = 1000, .distance = 46.667, .to = "Gdańsk, Długi Targ", .object = A},
          {.start = 360, .end = 400, .distance = 20, .to = "Poznań", .object = B}},
         {{A, 960, 1000, 2400, 46.667, 0, "Gdańsk, Długi Targ"}, {B, 360, 400, 2400, 20, 0, "Poznań"}}},
        {"back to the first vehicle after the second",
         {{.start = 480, .end = 510, .distance = 5, .object = A}, {.start = 512, .end = 520, .distance = 2, .object = B},
          {.start = 522, .end = 540, .distance = 3, .object = A}},
         {{A, 480, 510, 1800, 5}, {B, 512, 520, 480, 2}, {A, 522, 540, 1080, 3}}},
        {"a stop of the second vehicle after the first one's trip",
         {{.start = 480, .end = 540, .distance = 50, .object = A},
          {.start = 540, .end = 550, .inputs = 0, .distance = 0.5, .filled = 30, .object = B},
          {.start = 552, .end = 600, .distance = 20, .object = B}},
         {{A, 480, 540, 3600, 50}, {B, 552, 600, 2880, 20.5, 30}}},
        // The overlap (10 of the second segment's 40 minutes) counts once.
        {"one vehicle: an overlapping segment joins its trip",
         {{.start = 480, .end = 540, .distance = 50, .object = A}, {.start = 530, .end = 570, .distance = 20, .to = "C", .object = A}},
         {{A, 480, 570, 5400, 65, 0, "C"}}},
        {"one vehicle: a segment inside the trip does not move its end back",
         {{.start = 480, .end = 540, .distance = 50, .object = A}, {.start = 490, .end = 500, .distance = 5, .to = "C", .object = A}},
         {{A, 480, 540, 3600, 50}}},
        // Each vehicle's trips are those of its own answer, where the other
        // vehicle drove in between or not.
        {"another vehicle's trip inside a short pause of the first one's",
         {{.start = 600, .end = 630, .distance = 20, .to = "C", .object = A},
          {.start = 635, .end = 660, .distance = 20, .from = "C", .object = A},
          {.start = 631, .end = 633, .distance = 1, .from = "K", .to = "L", .object = B}},
         {{A, 600, 660, 1800 + 1500, 40}, {B, 631, 633, 120, 1, 0, "L", 0, "K"}}},
        {"one vehicle: a segment ten hours earlier than the trip is a trip of its own, listed first",
         {{.start = 960, .end = 1000, .distance = 46.667, .object = A}, {.start = 360, .end = 400, .distance = 20, .to = "C", .object = A}},
         {{A, 360, 400, 2400, 20, 0, "C"}, {A, 960, 1000, 2400, 46.667}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QByteArray answer;
        for (const Seg &s : c.answer)
            answer += segmentBytes(s);
        TrackDatabase db;
        db.LoadBinary(answer);
        expectTrips(db, c.trips);
    }
}

// Segments of one vehicle that cover the same time (sent twice, nested,
// overlapping, reversed) against segments that do not: each moment of a
// vehicle counts once in its trip and in the totals, a trip spans what it
// holds, and no drive time is negative or longer than its trip.
TEST(TrackDatabase, EachMomentOfAVehicleCountsOnce)
{
    constexpr int A = 101, B = 107;
    constexpr int kStop = 0;
    struct Case
    {
        const char *legend;
        std::vector<Seg> answer;
        std::vector<ExpectedTrip> trips;
        double driveSeconds;   // totals with an open filter
        double distance;
        double filled = 0;
    } cases[] = {
        {"disjoint, five minutes apart",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 65, .end = 90, .distance = 40}},
         {{A, 0, 90, 3600 + 1500, 140}}, 5100, 140},
        {"touching",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 60, .end = 90, .distance = 40}},
         {{A, 0, 90, 5400, 140}}, 5400, 140},
        {"overlapping by half",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 30, .end = 90, .distance = 100}},
         {{A, 0, 90, 5400, 150}}, 5400, 150},
        {"nested",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 10, .end = 20, .distance = 30}},
         {{A, 0, 60, 3600, 100}}, 3600, 100},
        {"sent twice",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 0, .end = 60, .distance = 100}},
         {{A, 0, 60, 3600, 100}}, 3600, 100},
        {"sent three times, then a disjoint one",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 0, .end = 60, .distance = 100},
          {.start = 0, .end = 60, .distance = 100}, {.start = 62, .end = 70, .distance = 10}},
         {{A, 0, 70, 3600 + 480, 110}}, 4080, 110},
        // Counted in time order: the one around it first, whatever the
        // answer's order.
        {"a short one, then one around it",
         {{.start = 10, .end = 20, .distance = 30}, {.start = 0, .end = 60, .distance = 120}},
         {{A, 0, 60, 3600, 120}}, 3600, 120},
        {"across the trip's start",
         {{.start = 30, .end = 90, .distance = 100}, {.start = 0, .end = 60, .distance = 100}},
         {{A, 0, 90, 5400, 150}}, 5400, 150},
        {"gaps filled by a later segment",
         {{.start = 0, .end = 10, .distance = 10}, {.start = 20, .end = 30, .distance = 10},
          {.start = 0, .end = 40, .distance = 40}},
         {{A, 0, 40, 2400, 40}}, 2400, 40},
        {"ending before it starts, alone",
         {{.start = 60, .end = 0, .distance = 100}},
         {{A, 60, 60, 0, 100}}, 0, 100},
        {"ending before it starts, after a trip",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 65, .end = 30, .distance = 10}},
         {{A, 0, 60, 3600, 110}}, 3600, 110},
        {"a stop sent twice after its trip",
         {{.start = 0, .end = 60, .distance = 100},
          {.start = 60, .end = 70, .inputs = kStop, .distance = 1, .filled = 20},
          {.start = 60, .end = 70, .inputs = kStop, .distance = 1, .filled = 20}},
         {{A, 0, 60, 3600, 101, 20}}, 3600, 101, 20},
        {"two vehicles at the same time each count",
         {{.start = 0, .end = 60, .distance = 100, .object = A}, {.start = 30, .end = 90, .distance = 50, .object = B}},
         {{A, 0, 60, 3600, 100}, {B, 30, 90, 3600, 50}}, 7200, 150},
        {"two vehicles, each segment sent twice",
         {{.start = 0, .end = 60, .distance = 100, .object = A}, {.start = 0, .end = 60, .distance = 100, .object = A},
          {.start = 0, .end = 60, .distance = 50, .object = B}, {.start = 0, .end = 60, .distance = 50, .object = B}},
         {{A, 0, 60, 3600, 100}, {B, 0, 60, 3600, 50}}, 7200, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QByteArray answer;
        for (Seg s : c.answer) {
            if (s.object == Seg{}.object)
                s.object = A;
            answer += segmentBytes(s);
        }
        TrackDatabase db;
        db.LoadBinary(answer);
        expectTrips(db, c.trips);
        EXPECT_DOUBLE_EQ(db.GetDriveSeconds(), c.driveSeconds);
        EXPECT_NEAR(db.GetWorkSeconds(), c.driveSeconds, 1e-3);
        EXPECT_NEAR(db.GetDistance(), c.distance, 1e-9);
        EXPECT_NEAR(db.GetInputDistance()[6], c.distance - (c.filled > 0 ? 1 : 0), 1e-9);
        EXPECT_DOUBLE_EQ(db.GetInputSeconds()[6], c.driveSeconds);
        EXPECT_DOUBLE_EQ(db.GetFilled(), c.filled);
    }
}

// The totals of a filter count each moment once among the segments the
// filter takes: a copy that another driver's filter leaves out takes nothing
// from the one it keeps.
TEST(TrackDatabase, TotalsCountTheTimeOfTheSegmentsTheFilterTakes)
{
    TrackDatabase db;
    db.LoadBinary(answerOf({Seg{.start = 0, .end = 60, .distance = 100, .driver = 7},
                            Seg{.start = 30, .end = 90, .distance = 60, .driver = 8}}));
    EXPECT_DOUBLE_EQ(db.GetDriveSeconds(), 5400);
    EXPECT_DOUBLE_EQ(db.GetDistance(), 130);
    db.ComputeTotals(TrackFilter{.driver = 8});
    EXPECT_DOUBLE_EQ(db.GetDriveSeconds(), 3600);
    EXPECT_DOUBLE_EQ(db.GetDistance(), 60);
}

// One trip as a line, every figure to its last bit: trips that must be the
// same compare as lines, and a failure shows both.
std::string tripLine(const IbTrackRecord &t)
{
    return QString::asprintf("%d %.17g-%.17g %d s %.17g km +%.9g -%.9g l fuel %.9g>%.9g in %x state %x driver %d "
                             "at %d,%d>%d,%d ",
                             t.objId, (t.startTime - kDay) / kMinute, (t.endTime - kDay) / kMinute, t.driveSeconds,
                             t.distance, double(t.fuelFilled), double(t.fuelDrained), double(t.startFuel),
                             double(t.endFuel), unsigned(t.inputFlags), unsigned(t.stateFlags), t.driverId,
                             t.startLongitude, t.startLatitude, t.endLongitude, t.endLatitude)
        .append(t.startPlace + QStringLiteral(" > ") + t.endPlace)
        .toStdString();
}

// The trips whatever order they are listed in (a driver's answer lists the
// vehicles as the answer names them).
std::vector<std::string> tripSet(const TrackDatabase &db)
{
    std::vector<std::string> lines;
    for (int i = 0; i < db.GetTripCount(); ++i)
        lines.push_back(tripLine(db.GetTrip(i)));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The totals of an open filter, to well below what anything shows (sums of
// the same figures in another order differ in their last bits).
std::string totalsLine(TrackDatabase &db)
{
    db.ComputeTotals(TrackFilter());
    std::string line = QString::asprintf("%.9f km %.0f s work %.3f +%.5f -%.5f l used %.5f out %.9f private %.9f from "
                                         "%.9f to %.9f",
                                         db.GetDistance(), db.GetDriveSeconds(), db.GetWorkSeconds(), db.GetFilled(),
                                         db.GetDrained(), db.GetConsumed(), db.GetOutOfTraceDistance(),
                                         db.GetPrivateDistance(), (db.GetFirstStartTime() - kDay) / kMinute,
                                         (db.GetLastEndTime() - kDay) / kMinute)
                           .toStdString();
    for (int n = 0; n < TrackDatabase::InputCount; ++n)
        line += QString::asprintf(" %d:%.9f/%.0f", n, db.GetInputDistance()[n], db.GetInputSeconds()[n]).toStdString();
    return line;
}

QByteArray answerOf(const std::vector<Seg> &segs)
{
    QByteArray all;
    for (const Seg &s : segs)
        all += segmentBytes(s);
    return all;
}

// What holds for every answer: each vehicle's trips come in time order and
// never overlap (touching is fine) nor repeat; with an open filter they add
// up to the totals; and every moment of a vehicle counts once: with every
// segment working (engine or ignition on), the working time is exactly the
// time the vehicle's segments cover.
void expectSoundTrips(TrackDatabase &db, const std::vector<Seg> &answer)
{
    db.ComputeTotals(TrackFilter());
    double distance = 0, drive = 0, filled = 0, drained = 0;
    std::map<int, const IbTrackRecord *> before;
    for (int i = 0; i < db.GetTripCount(); ++i) {
        const IbTrackRecord &t = db.GetTrip(i);
        if (const auto it = before.find(t.objId); it != before.end()) {
            const IbTrackRecord &b = *it->second;
            EXPECT_TRUE(TextUtil::NotBefore(t.startTime, b.endTime)) << tripLine(t) << "\noverlaps\n" << tripLine(b);
            EXPECT_FALSE(t.startTime == b.startTime && t.endTime == b.endTime) << "repeated: " << tripLine(t);
        }
        before[t.objId] = &t;
        distance += t.distance;
        drive += t.driveSeconds;
        filled += t.fuelFilled;
        drained += t.fuelDrained;
    }
    EXPECT_NEAR(db.GetDistance(), distance, 1e-9);
    EXPECT_EQ(db.GetDriveSeconds(), drive);
    EXPECT_NEAR(db.GetFilled(), filled, 1e-4);
    EXPECT_NEAR(db.GetDrained(), drained, 1e-4);
    // The segments said to count hold the fuel events the totals count.
    const std::vector<bool> counted = db.CountedSegments(TrackFilter());
    ASSERT_EQ(counted.size(), db.GetReceived().size());
    double countedFilled = 0, countedDrained = 0;
    for (size_t i = 0; i < counted.size(); ++i) {
        if (counted[i]) {
            countedFilled += db.GetReceived()[i].fuelFilled;
            countedDrained += db.GetReceived()[i].fuelDrained;
        }
    }
    EXPECT_DOUBLE_EQ(countedFilled, db.GetFilled());
    EXPECT_DOUBLE_EQ(countedDrained, db.GetDrained());

    std::map<int, std::vector<std::pair<long, long>>> spans;   // seconds after kDay
    for (const Seg &s : answer) {
        ASSERT_TRUE(s.inputs & (kEngine | 0x20)) << "every segment of the table works";
        const long from = std::lround(s.start * 60);
        spans[s.object].emplace_back(from, std::max(from, std::lround(s.end * 60)));
    }
    double covered = 0;
    for (auto &[object, list] : spans) {
        std::sort(list.begin(), list.end());
        long reached = list.front().first;
        for (const auto &[from, to] : list) {
            covered += double(std::max(0L, to - std::max(from, reached)));
            reached = std::max(reached, to);
        }
    }
    EXPECT_NEAR(db.GetWorkSeconds(), covered, 1e-3);
}

// The answer as written (in time order), reversed, and shuffled.
std::vector<std::vector<Seg>> ordersOf(const std::vector<Seg> &answer)
{
    std::vector<std::vector<Seg>> orders{answer, {answer.rbegin(), answer.rend()}};
    std::mt19937 random(20261216);
    for (int k = 0; k < 6; ++k) {
        orders.push_back(answer);
        std::shuffle(orders.back().begin(), orders.back().end(), random);
    }
    return orders;
}

// Segments of one vehicle sent twice, inside or across one another, in any
// order, with fillings, drains and stops between and before its trips; and
// a driver's answer of two vehicles. In every layout and every order of it:
// the trips and totals expected, each vehicle's trips never overlapping nor
// repeated, summing to the totals, every moment counted once, and the same
// trips and totals whatever the order of the answer.
TEST(TrackDatabase, TripsOfAVehicleNeverOverlapAndSumToTheTotals)
{
    constexpr int A = 101, B = 107;
    constexpr int kStop = 0x20;   // ignition on, engine off
    struct Layout
    {
        const char *legend;
        std::vector<Seg> answer;   // in time order
        std::vector<ExpectedTrip> trips;
        double driveSeconds;       // totals with an open filter
        double distance;
        double filled = 0;
        double drained = 0;
    } layouts[] = {
        {"a refuelling segment sent twice",
         {{.start = 0, .end = 60, .distance = 100, .filled = 50}, {.start = 0, .end = 60, .distance = 100, .filled = 50}},
         {{A, 0, 60, 3600, 100, 50}}, 3600, 100, 50},
        {"a refuelling segment across a trip: it adds its last half",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 30, .end = 90, .distance = 100, .filled = 50, .to = "D"}},
         {{A, 0, 60, 3600, 100}, {A, 60, 90, 1800, 50, 50, "D", 0, "B"}}, 5400, 150, 50},
        {"a copy of the first trip after a later one",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 90, .end = 120, .distance = 50, .from = "C", .to = "D"},
          {.start = 0, .end = 60, .distance = 100}},
         {{A, 0, 60, 3600, 100}, {A, 90, 120, 1800, 50, 0, "D", 0, "C"}}, 5400, 150},
        {"a draining segment sent three times",
         {{.start = 0, .end = 60, .distance = 100, .drained = 10}, {.start = 0, .end = 60, .distance = 100, .drained = 10},
          {.start = 0, .end = 60, .distance = 100, .drained = 10}},
         {{A, 0, 60, 3600, 100, 0, "B", 10}}, 3600, 100, 0, 10},
        // Its time is the trip's, but its drain is one of its own.
        {"a draining segment inside a draining trip",
         {{.start = 0, .end = 60, .distance = 100, .drained = 10}, {.start = 10, .end = 20, .distance = 30, .drained = 10}},
         {{A, 0, 60, 3600, 100, 0, "B", 20}}, 3600, 100, 0, 20},
        {"across, without fuel: joined",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 30, .end = 90, .distance = 100, .to = "D"}},
         {{A, 0, 90, 5400, 150, 0, "D"}}, 5400, 150},
        {"two trips, the later one sent first",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 120, .end = 180, .distance = 50, .from = "C", .to = "D"}},
         {{A, 0, 60, 3600, 100}, {A, 120, 180, 3600, 50, 0, "D", 0, "C"}}, 7200, 150},
        {"a stop with a filling before the first trip",
         {{.start = 0, .end = 30, .inputs = kStop, .distance = 0.5, .filled = 40, .from = "Baza", .to = "Baza"},
          {.start = 30, .end = 90, .distance = 60, .from = "Baza"}},
         {{A, 30, 90, 3600, 60.5, 40, "B", 0, "Baza"}}, 3600, 60.5, 40},
        {"a drain in the stop between two trips, the stop sent twice",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 60, .end = 120, .inputs = kStop, .distance = 0, .drained = 20},
          {.start = 60, .end = 120, .inputs = kStop, .distance = 0, .drained = 20},
          {.start = 120, .end = 180, .distance = 50, .from = "C", .to = "D"}},
         {{A, 0, 60, 3600, 100, 0, "B", 20}, {A, 120, 180, 3600, 50, 0, "D", 0, "C"}}, 7200, 150, 0, 20},
        {"a stop across the start of a later trip: the trip starts where the stop ends",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 60, .end = 120, .inputs = kStop, .to = "Parking"},
          {.start = 100, .end = 160, .distance = 60, .from = "C", .to = "D"}},
         {{A, 0, 60, 3600, 101}, {A, 120, 160, 2400, 40, 0, "D", 0, "Parking"}}, 6000, 141},
        {"a driver's answer: two vehicles, a copy and a refuelling across",
         {{.start = 0, .end = 60, .distance = 100, .object = A},
          {.start = 30, .end = 90, .distance = 100, .filled = 50, .to = "D", .object = A},
          {.start = 30, .end = 90, .distance = 50, .from = "K", .to = "L", .object = B},
          {.start = 30, .end = 90, .distance = 50, .from = "K", .to = "L", .object = B}},
         {{A, 0, 60, 3600, 100}, {A, 60, 90, 1800, 50, 50, "D", 0, "B"}, {B, 30, 90, 3600, 50, 0, "L", 0, "K"}},
         9000, 200, 50},
        {"ending before it starts, sent twice after a trip",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 65, .end = 30, .distance = 10},
          {.start = 65, .end = 30, .distance = 10}},
         {{A, 0, 60, 3600, 110}}, 3600, 110},
        {"disjoint, in time order",
         {{.start = 0, .end = 60, .distance = 100}, {.start = 65, .end = 90, .distance = 40, .to = "C"},
          {.start = 200, .end = 260, .distance = 10, .from = "C", .to = "D"}},
         {{A, 0, 90, 5100, 140, 0, "C"}, {A, 200, 260, 3600, 10, 0, "D", 0, "C"}}, 8700, 150},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.legend);
        std::vector<Seg> answer = layout.answer;
        for (Seg &s : answer) {
            if (s.object == Seg{}.object)
                s.object = A;
        }
        std::vector<std::string> trips;
        std::string totals;
        bool asWritten = true;
        for (const std::vector<Seg> &order : ordersOf(answer)) {
            TrackDatabase db;
            db.LoadBinary(answerOf(order));
            if (asWritten) {
                asWritten = false;
                // As written: the trips and totals expected.
                expectTrips(db, layout.trips);
                EXPECT_DOUBLE_EQ(db.GetDriveSeconds(), layout.driveSeconds);
                EXPECT_NEAR(db.GetDistance(), layout.distance, 1e-9);
                EXPECT_DOUBLE_EQ(db.GetFilled(), layout.filled);
                EXPECT_DOUBLE_EQ(db.GetDrained(), layout.drained);
                trips = tripSet(db);
                totals = totalsLine(db);
            } else {
                EXPECT_EQ(tripSet(db), trips) << "another order";
                EXPECT_EQ(totalsLine(db), totals) << "another order";
            }
            expectSoundTrips(db, order);
        }
    }
}

// Every order of one set of segments (a refuelling trip, its copy, one
// across it and one inside it, a stop with a drain, a later trip, and a
// second vehicle's trip at the same time) gives the same trips and totals.
TEST(TrackDatabase, EveryOrderOfAnAnswerGivesTheSameTripsAndTotals)
{
    std::vector<Seg> answer = {
        {.start = 0, .end = 60, .distance = 100, .filled = 50},
        {.start = 0, .end = 60, .distance = 100, .filled = 50},
        {.start = 10, .end = 20, .distance = 30},
        {.start = 30, .end = 90, .distance = 100, .to = "D"},
        {.start = 90, .end = 100, .inputs = 0x20, .distance = 0.5, .drained = 5, .to = "P"},
        {.start = 105, .end = 150, .distance = 40, .from = "P", .to = "E"},
        {.start = 40, .end = 80, .distance = 20, .from = "K", .to = "L", .object = 107},
    };
    TrackDatabase reference;
    reference.LoadBinary(answerOf(answer));
    const std::vector<std::string> trips = tripSet(reference);
    const std::string totals = totalsLine(reference);
    expectSoundTrips(reference, answer);
    // The refuelling trip, with what lies inside and across it and the
    // stop's drain; the later trip; the other vehicle's trip.
    EXPECT_EQ(reference.GetTripCount(), 2 + 1) << ::testing::PrintToString(trips);

    std::sort(answer.begin(), answer.end(), [](const Seg &a, const Seg &b) {
        return std::make_tuple(a.start, a.end, a.distance, a.object) < std::make_tuple(b.start, b.end, b.distance, b.object);
    });
    int orders = 0;
    int otherTrips = 0;
    int otherTotals = 0;
    do {
        TrackDatabase db;
        db.LoadBinary(answerOf(answer));
        ++orders;
        otherTrips += tripSet(db) != trips;
        otherTotals += totalsLine(db) != totals;
    } while (std::next_permutation(answer.begin(), answer.end(), [](const Seg &a, const Seg &b) {
        return std::make_tuple(a.start, a.end, a.distance, a.object) < std::make_tuple(b.start, b.end, b.distance, b.object);
    }));
    EXPECT_EQ(orders, 7 * 6 * 5 * 4 * 3 * 2 / 2) << "the two copies are one segment twice";
    EXPECT_EQ(otherTrips, 0) << "orders of " << orders << " with other trips";
    EXPECT_EQ(otherTotals, 0) << "orders of " << orders << " with other totals";
}

// Fuel events of one vehicle that look alike, and copies that look
// different. Each filling and each drain counts, wherever its moment lies:
// at another event's moment, inside a stop or a trip counted before. A
// segment is the same as another only when its figures are (its times to
// the millisecond, its litres to the millilitre; its place names tell
// nothing): such a copy counts once. In every order of the answer: the
// same trips and totals, the trips holding the totals' fuel, and the
// segments said to count holding it too.
TEST(TrackDatabase, FuelEventsCountEachAndACopyOnce)
{
    constexpr int kStop = 0;
    const auto event = [](double at, float filled, float drained, int inputs = kStop) {
        return Seg{.start = at, .end = at, .inputs = inputs, .distance = 0, .filled = filled, .drained = drained,
                   .from = "Stacja", .to = "Stacja"};
    };
    const auto stop = [](double from, double to, float filled = 0) {
        return Seg{.start = from, .end = to, .inputs = kStop, .distance = 0, .filled = filled, .from = "P", .to = "P"};
    };
    const auto with = [](Seg s, const std::function<void(Seg &)> &change) {
        change(s);
        return s;
    };
    // A rounding error of a day-based time: some microseconds.
    constexpr double kRoundingError = 3e-8;   // minutes
    struct Case
    {
        const char *legend;
        std::vector<Seg> events;   // between a trip from 0 to 60 and one from 150 to 180
        double filled;
        double drained;
    } cases[] = {
        // Different events that look alike.
        {"a filling and a drain at one moment", {event(90, 30, 0), event(90, 0, 7)}, 30, 7},
        {"two fillings at one moment", {event(90, 30, 0), event(90, 20, 0)}, 50, 0},
        {"a filling inside a stop without fuel", {stop(60, 150), event(90, 30, 0)}, 30, 0},
        {"a filling inside a stop without fuel, at its start", {stop(60, 150), event(60, 30, 0)}, 30, 0},
        {"a drain inside the trip", {event(30, 0, 7)}, 0, 7},
        {"a refuelling stop inside a stop without fuel", {stop(60, 150), stop(80, 100, 30)}, 30, 0},
        {"a refuelling stop inside the trip", {stop(10, 20, 30)}, 30, 0},
        {"one moment, amounts two millilitres apart", {event(90, 30, 0), event(90, 30.002f, 0)}, 60.002, 0},
        {"one moment and amount, a filling and a drain", {event(90, 30, 0), event(90, 0, 30)}, 30, 30},
        {"one moment and amount, a stop's and a trip segment's", {event(90, 30, 0), event(90, 30, 0, kEngine)}, 60, 0},
        {"one moment and amount, another driver",
         {event(90, 30, 0), with(event(90, 30, 0), [](Seg &s) { s.driver = 8; })}, 60, 0},
        {"one moment and amount, another position",
         {event(90, 30, 0), with(event(90, 30, 0), [](Seg &s) { s.startLon = s.endLon = 1; })}, 60, 0},
        {"moments a second apart", {event(90, 30, 0), event(90 + 1.0 / 60, 30, 0)}, 60, 0},
        // One event that looks different: a copy.
        {"a filling sent twice", {event(90, 30, 0), event(90, 30, 0)}, 30, 0},
        {"a filling sent twice under other place names",
         {event(90, 30, 0), with(event(90, 30, 0), [](Seg &s) { s.from = s.to = "Stacja Orlen"; })}, 30, 0},
        {"a filling sent twice, its litres a float's rounding apart",
         {event(90, 30, 0), event(90, std::nextafter(30.0f, 31.0f), 0)}, 30, 0},
        {"a filling sent twice, its moment a rounding error apart",
         {event(90, 30, 0), event(90 + kRoundingError, 30, 0)}, 30, 0},
        {"a refuelling stop sent twice, its times a rounding error apart",
         {stop(60, 150, 30), stop(60 + kRoundingError, 150 - kRoundingError, 30)}, 30, 0},
        {"a filling inside a stop without fuel, sent twice", {stop(60, 150), event(90, 30, 0), event(90, 30, 0)}, 30, 0},
        {"a filling and a drain at one moment, each sent twice",
         {event(90, 30, 0), event(90, 0, 7), event(90, 0, 7), event(90, 30, 0)}, 30, 7},
    };
    int wrong = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<Seg> answer{{.start = 0, .end = 60, .distance = 50}};
        answer.insert(answer.end(), c.events.begin(), c.events.end());
        answer.push_back({.start = 150, .end = 180, .distance = 20, .from = "C", .to = "D"});
        std::vector<std::string> trips;
        std::string totals;
        bool right = true;
        for (const std::vector<Seg> &order : ordersOf(answer)) {
            TrackDatabase db;
            db.LoadBinary(answerOf(order));
            right = right && std::abs(db.GetFilled() - c.filled) < 1e-4 && std::abs(db.GetDrained() - c.drained) < 1e-4;
            EXPECT_NEAR(db.GetFilled(), c.filled, 1e-4);
            EXPECT_NEAR(db.GetDrained(), c.drained, 1e-4);
            double tripFilled = 0, tripDrained = 0;
            for (int i = 0; i < db.GetTripCount(); ++i) {
                tripFilled += db.GetTrip(i).fuelFilled;
                tripDrained += db.GetTrip(i).fuelDrained;
            }
            EXPECT_NEAR(tripFilled, db.GetFilled(), 1e-4) << "the trips hold the fillings";
            EXPECT_NEAR(tripDrained, db.GetDrained(), 1e-4) << "the trips hold the drains";
            const std::vector<bool> counted = db.CountedSegments(TrackFilter());
            double countedFilled = 0, countedDrained = 0;
            for (size_t i = 0; i < counted.size(); ++i) {
                countedFilled += counted[i] ? db.GetReceived()[i].fuelFilled : 0;
                countedDrained += counted[i] ? db.GetReceived()[i].fuelDrained : 0;
            }
            EXPECT_DOUBLE_EQ(countedFilled, db.GetFilled());
            EXPECT_DOUBLE_EQ(countedDrained, db.GetDrained());
            if (trips.empty()) {
                trips = tripSet(db);
                totals = totalsLine(db);
            } else {
                EXPECT_EQ(tripSet(db), trips) << "another order";
                EXPECT_EQ(totalsLine(db), totals) << "another order";
            }
        }
        wrong += !right;
    }
    EXPECT_EQ(wrong, 0) << "cases of " << std::size(cases) << " whose fuel totals are wrong in some order";
}

// A driver's answer against each vehicle's own, over random days of a
// driver who changes vehicles (another vehicle's trip inside a short pause
// of one, stops with fillings and drains, segments sent twice): each
// vehicle's trips in the driver's answer are those of its own answer, and
// the driver's totals are the sums of the vehicles'.
TEST(TrackDatabase, ADriversAnswerGivesEachVehicleTheTripsOfItsOwn)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr int kLayouts = 300;
    int otherTrips = 0;
    int otherTotals = 0;
    for (int layout = 0; layout < kLayouts; ++layout) {
        const int vehicles = 2 + int(random() % 3);
        std::vector<std::vector<Seg>> own(static_cast<size_t>(vehicles));
        std::vector<int> firstUse;
        double t = 0;   // minutes
        const int drives = 4 + int(random() % 10);
        for (int d = 0; d < drives; ++d) {
            const int v = int(random() % unsigned(vehicles));
            if (own[size_t(v)].empty())
                firstUse.push_back(v);
            std::vector<Seg> &segs = own[size_t(v)];
            // A third of the drives a few minutes long, as a hop to another
            // vehicle within a pause of the first often is.
            const double minutes = 1 + std::floor(unit(random) * (random() % 3 == 0 ? 4 : 40));
            Seg drive{.start = t, .end = t + minutes, .distance = std::floor(minutes * 0.8 * 1000) / 1000,
                      .object = 201 + v};
            if (unit(random) < 0.15)
                drive.filled = 40;
            segs.push_back(drive);
            if (unit(random) < 0.1)
                segs.push_back(drive);   // sent twice
            t = drive.end;
            // A pause, short or long, which the vehicle's stop may cover.
            const double pause = 0.5 + std::floor(unit(random) * 30) / 2;
            if (unit(random) < 0.5) {
                Seg halt{.start = t, .end = t + pause, .inputs = 0x20, .distance = 0, .object = 201 + v};
                if (unit(random) < 0.2)
                    halt.drained = 5;
                segs.push_back(halt);
                // A filling at a moment inside the stop.
                if (unit(random) < 0.2)
                    segs.push_back(Seg{.start = t + pause / 2, .end = t + pause / 2, .inputs = 0x20, .distance = 0,
                                       .filled = 25, .object = 201 + v});
            }
            t += pause;
        }
        QByteArray driver;
        std::vector<TrackDatabase> alone(static_cast<size_t>(vehicles));
        double distance = 0, drive = 0, work = 0, filled = 0, drained = 0;
        for (const int v : firstUse) {
            driver += answerOf(own[size_t(v)]);
            TrackDatabase &db = alone[size_t(v)];
            db.LoadBinary(answerOf(own[size_t(v)]));
            distance += db.GetDistance();
            drive += db.GetDriveSeconds();
            work += db.GetWorkSeconds();
            filled += db.GetFilled();
            drained += db.GetDrained();
        }
        TrackDatabase all;
        all.LoadBinary(driver);
        bool same = true;
        for (const int v : firstUse) {
            std::vector<std::string> inDriver, inOwn;
            for (int i = 0; i < all.GetTripCount(); ++i) {
                if (all.GetTrip(i).objId == 201 + v)
                    inDriver.push_back(tripLine(all.GetTrip(i)));
            }
            for (int i = 0; i < alone[size_t(v)].GetTripCount(); ++i)
                inOwn.push_back(tripLine(alone[size_t(v)].GetTrip(i)));
            if (inDriver != inOwn) {
                same = false;
                if (otherTrips == 0)
                    ADD_FAILURE() << "layout " << layout << ", vehicle " << 201 + v << ": the driver's answer gives\n"
                                  << ::testing::PrintToString(inDriver) << "\nits own answer\n"
                                  << ::testing::PrintToString(inOwn);
            }
        }
        otherTrips += !same;
        otherTotals += !(std::abs(all.GetDistance() - distance) < 1e-6 && all.GetDriveSeconds() == drive
                         && std::abs(all.GetWorkSeconds() - work) < 1e-3 && std::abs(all.GetFilled() - filled) < 1e-4
                         && std::abs(all.GetDrained() - drained) < 1e-4);
    }
    EXPECT_EQ(otherTrips, 0) << "layouts of " << kLayouts << " where a vehicle's trips differ from its own answer's";
    EXPECT_EQ(otherTotals, 0) << "layouts of " << kLayouts << " whose totals differ from the vehicles' summed";
}

// The fuel used is counted per tank: each vehicle of a driver from its own
// first level to its own last, never from one vehicle's tank to another's.
TEST(TrackDatabase, FuelUsedOfADriverIsCountedPerVehicle)
{
    TrackDatabase db;
    db.LoadBinary(answerOf({
        Seg{.start = 480, .end = 540, .distance = 50, .startFuel = 300, .endFuel = 280, .object = 101},
        Seg{.start = 540, .end = 560, .inputs = 0, .distance = 0, .filled = 100, .startFuel = 280, .endFuel = 380,
            .object = 101},
        Seg{.start = 560, .end = 600, .distance = 20, .startFuel = 380, .endFuel = 370, .object = 101},
        Seg{.start = 360, .end = 400, .distance = 20, .startFuel = 60, .endFuel = 55, .object = 107},
        Seg{.start = 600, .end = 640, .distance = 30, .startFuel = 55, .endFuel = 48, .object = 107},
    }));
    EXPECT_DOUBLE_EQ(db.GetConsumed(), (300 - 370) + (60 - 48) + 100);
    EXPECT_DOUBLE_EQ(db.GetConsumedMinusDrained(), (300 - 370) + (60 - 48) + 100);
    // Each vehicle alone, as a driver filter of one vehicle would count it.
    db.ComputeTotals(TrackFilter{.from = kDay + 350 * kMinute, .to = kDay + 410 * kMinute});
    EXPECT_DOUBLE_EQ(db.GetConsumed(), 60 - 55);
}

TEST(TrackDatabase, EmptyTripSegmentIsReceivedButNoTrip)
{
    TrackDatabase db;
    // Zero distance and zero length: no drive seconds either.
    db.LoadBinary(answerOf({Seg{.start = 10, .end = 10, .distance = 0}, Seg{.start = 0, .end = 0, .inputs = 0}}));
    EXPECT_EQ(db.GetReceived().size(), 2u);
    EXPECT_EQ(db.GetTripCount(), 0);
}

TEST(TrackDatabase, SecondLoadReplacesTheFirst)
{
    TrackDatabase db;
    db.LoadBinary(answerOf({Seg{.start = 0, .end = 60}, Seg{.start = 100, .end = 160}}));
    ASSERT_EQ(db.GetTripCount(), 2);
    db.LoadBinary(answerOf({Seg{.start = 0, .end = 30, .distance = 2.5}}));
    EXPECT_EQ(db.GetReceived().size(), 1u);
    EXPECT_EQ(db.GetTripCount(), 1);
    EXPECT_DOUBLE_EQ(db.GetDistance(), 2.5);
}

class TrackTotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.LoadBinary(answerOf({
            // driver 7, private drive, out of route
            Seg{.start = 0, .end = 60, .inputs = kEngine | 0x800 | 0x1, .distance = 10, .filled = 0,
                .driver = 7, .state = 0x400, .startFuel = 100, .endFuel = 90},
            // stop with ignition on: working time, no drive seconds
            Seg{.start = 60, .end = 90, .inputs = 0x20, .distance = 0, .filled = 40, .driver = 7,
                .startFuel = 90, .endFuel = 130},
            // driver 8
            Seg{.start = 90, .end = 120, .inputs = kEngine, .distance = 20, .drained = 5, .driver = 8,
                .startFuel = 130, .endFuel = 110},
        }));
    }
    TrackDatabase db;
};

TEST_F(TrackTotals, OpenFilterCountsEverySegment)
{
    EXPECT_DOUBLE_EQ(db.GetDistance(), 30);
    EXPECT_DOUBLE_EQ(db.GetPrivateDistance(), 10);
    EXPECT_DOUBLE_EQ(db.GetOutOfTraceDistance(), 10);
    EXPECT_DOUBLE_EQ(db.GetDriveSeconds(), 3600 + 1800);
    EXPECT_NEAR(db.GetWorkSeconds(), 7200, 1e-3);
    EXPECT_DOUBLE_EQ(db.GetFilled(), 40);
    EXPECT_DOUBLE_EQ(db.GetDrained(), 5);
    EXPECT_DOUBLE_EQ(db.GetConsumed(), 100 - 110 + 40);
    EXPECT_DOUBLE_EQ(db.GetConsumedMinusDrained(), 100 - 110 + 40 - 5);
    EXPECT_DOUBLE_EQ(db.GetFirstStartTime(), kDay);
    EXPECT_DOUBLE_EQ(db.GetLastEndTime(), kDay + 120 * kMinute);
    ASSERT_EQ(db.GetInputDistance().size(), 16u);
    EXPECT_DOUBLE_EQ(db.GetInputDistance()[6], 30);
    EXPECT_DOUBLE_EQ(db.GetInputDistance()[0], 10);
    EXPECT_DOUBLE_EQ(db.GetInputSeconds()[6], 5400);
    EXPECT_DOUBLE_EQ(db.GetInputSeconds()[5], 0);   // ignition stop has no drive seconds
}

TEST_F(TrackTotals, FilterSelectsSegments)
{
    struct Case {
        const char *legend;
        TrackFilter filter;
        double distance;
        double consumed;
    } cases[] = {
        {"open", {}, 30, 30},
        {"driver 7", {.driver = 7}, 10, 100 - 130 + 40},
        {"driver 8", {.driver = 8}, 20, 130 - 110},
        {"from the stop on", {.from = kDay + 60 * kMinute}, 20, 90 - 110 + 40},
        {"up to the stop", {.to = kDay + 90 * kMinute}, 10, 100 - 130 + 40},
        {"input 0 only", {.inputMask = 0x1}, 10, 100 - 90},
        {"nobody", {.driver = 99}, 0, 0},
    };
    for (const Case &c : cases) {
        db.ComputeTotals(c.filter);
        EXPECT_DOUBLE_EQ(db.GetDistance(), c.distance) << c.legend;
        EXPECT_DOUBLE_EQ(db.GetConsumed(), c.consumed) << c.legend;
    }
    EXPECT_EQ(db.GetFirstStartTime(), 0);   // after "nobody"
}

// The period of the summary as the record filter gives it (a local day
// number plus a time of day, to the second, less the time correction's
// hours) against segments that start and end at that very second, their
// times as the server sends them (a day number plus the fraction): at every
// minute of a day such a segment is within the period, whatever the
// correction.
TEST(TrackDatabase, PeriodTakesASegmentAtItsSecond)
{
    const auto time = [](int seconds) {
        return kDay + (seconds < 0 ? -1 : 0) + (seconds + 86400) % 86400 * 1000.0 / 86400000.0;
    };
    for (const int correction : {0, 1, 2, 3}) {
        int beforeFrom = 0;
        int afterTo = 0;
        for (int at = 0; at < 86400; at += 60) {
            DbTrackDataBase segment;
            segment.startTime = segment.endTime = time(at - correction * 3600);
            const double limit = time(at) - correction / 24.0;
            beforeFrom += !TrackFilter{.from = limit}.Passes(segment);
            afterTo += !TrackFilter{.to = limit}.Passes(segment);
        }
        EXPECT_EQ(beforeFrom, 0) << "minutes of 1440 whose segment is left out by the start, " << correction << " h";
        EXPECT_EQ(afterTo, 0) << "minutes of 1440 whose segment is left out by the end, " << correction << " h";
    }
}

TEST(TrackDatabase, CutAnswersKeepTheWholeSegments)
{
    const QByteArray two = answerOf({Seg{.start = 0, .end = 60, .to = "Kraków"}, Seg{.start = 100, .end = 160, .to = "Gdańsk"}});
    const qsizetype firstLen = segmentBytes(Seg{.to = "Kraków"}).size();
    struct Case { const char *legend; qsizetype length; size_t segments; } cases[] = {
        {"nothing", 0, 0},
        {"less than a fixed part", 95, 0},
        {"fixed part, no names", 96, 0},
        {"cut inside the end place", 96 + 2 + 3, 0},
        {"first whole", firstLen, 1},
        {"second cut in its fixed part", firstLen + 50, 1},
        {"second cut inside its start place", firstLen + 97, 1},
        {"second without its last NUL", two.size() - 1, 1},
        {"both", two.size(), 2},
    };
    for (const Case &c : cases) {
        TrackDatabase db;
        db.LoadBinary(two.left(c.length));
        EXPECT_EQ(db.GetReceived().size(), c.segments) << c.legend;
        if (c.segments == 0)
            EXPECT_EQ(db.GetDistance(), 0) << c.legend;
        else
            EXPECT_EQ(db.GetReceived()[0].endPlace, QString::fromUtf8("Kraków")) << c.legend;
    }
}

TEST(TrackDatabase, NonsenseTimesGiveNoDriveSeconds)
{
    TrackDatabase db;
    Seg s{.start = 0, .end = 0};
    QByteArray bytes = segmentBytes(s);
    putF64(bytes, 40, std::nan(""));
    db.LoadBinary(bytes);
    ASSERT_EQ(db.GetReceived().size(), 1u);
    EXPECT_EQ(db.GetReceived()[0].driveSeconds, 0);
}

// Three back-to-back trip segments of about 2 billion seconds each: the
// merged trip's drive time stops at the int limit instead of wrapping.
TEST(TrackDatabase, MergedDriveSecondsStopAtTheIntLimit)
{
    constexpr double kLong = 24000.0 * 24 * 60; // minutes: 2.07e9 seconds
    TrackDatabase db;
    db.LoadBinary(answerOf({Seg{.start = 0, .end = kLong}, Seg{.start = kLong, .end = 2 * kLong},
                            Seg{.start = 2 * kLong, .end = 3 * kLong}}));
    ASSERT_EQ(db.GetTripCount(), 1);
    EXPECT_EQ(db.GetTrip(0).driveSeconds, std::numeric_limits<int32_t>::max());
}

} // namespace
