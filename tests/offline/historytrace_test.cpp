// History map trace as a pure function: which records are traced, their
// arrows by direction and speed, the parking rule, captions, the order of
// the list (parking marks last), point colours of the "Linie" style and the
// bounding box.
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/HistoryTrace.h"

#include "common/TextUtil.h"
#include "platform/CodePage.h"
#include "tests/offline/ChartFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using ChartFixture::kSecond;
using ChartFixture::kIgnition;
using ChartFixture::Rec;
using HistoryTrace::CaptionKind;
using HistoryTrace::NoCaption;
using HistoryTrace::DateCaption;
using HistoryTrace::TimeCaption;
using HistoryTrace::NumberCaption;
using HistoryTrace::Arrows;
using HistoryTrace::ArrowsOnly;
using HistoryTrace::Lines;
using HistoryTrace::Options;
using HistoryTrace::PointColours;
using HistoryTrace::Trace;
using HistoryTrace::TraceWalk;
using HistoryTrace::ArrowPicture;
using HistoryTrace::BuildTrace;

namespace {

// Builds a record time s seconds after 10:00 on the fixture's day, counted in kSecond units, so
// the gaps in the fixture below read as plain seconds.
double sec(int s) { return ChartFixture::kDay + (10 * 3600 + s) * kSecond; }

// A flattened copy of one traced point, so whole lists compare with == and a failing test prints
// each point through the operator<< below.
struct Point
{
    int id;
    int lon, lat;
    std::string text;
    std::string picture;
    bool operator==(const Point &) const = default;
};

std::ostream &operator<<(std::ostream &o, const Point &p)
{
    return o << "{" << p.id << ", " << p.lon << ", " << p.lat << ", '" << p.text << "', " << p.picture << "}";
}

// Keeps the list's order, so comparing these vectors checks the order of the points as well as
// their content, including the parking mark placed last.
std::vector<Point> pointsOf(const Trace &t)
{
    std::vector<Point> out;
    for (const ViolateObjectStruct &p : t.points)
        out.push_back({p.Id, p.Point.x, p.Point.y, p.Text.c_str(), p.Picture.c_str()});
    return out;
}

// The defaults (status 3, deleted 2) give a record that is traced. In the table below, status 0
// means no GPS status, status 1 means a status with no valid position, and deleted 1 means a
// deleted record.
Rec rec(double t, int speed, int dir, int inputs, int lon, int lat, int status = 3, int deleted = 2)
{
    Rec r{.local = t, .speed = speed, .status = status, .inputs = inputs};
    r.dir = dir;
    r.lon = lon;
    r.lat = lat;
    r.deleted = deleted;
    return r;
}

// The registry sandbox is declared first, so it is built before the database and outlives it. Each
// check loads its own database, because building a trace reads the records to their end (see the
// Eof checks).
struct TraceDb
{
    TestEnv::RegistrySandbox sandbox;
    AlarmInterbaseDatabase db;
    explicit TraceDb(const std::vector<Rec> &recs) { db.LoadBinary(ChartFixture::recordBlock(recs)); }
};

// Index: what the record shows.
//  0  no GPS status                                   not traced
//  1  30 km/h heading 90                              AR_R
//  2  standing, ignition off, next 301 s later        PARKING (listed last)
//  3  5 km/h, ignition off, next exactly 300 s later  nothing
//  4  standing, ignition on, next 9 min later         nothing
//  5  deleted                                         not traced
//  6  status only, no valid position                  not traced
//  7  6 km/h heading 337                              AR_UL
//  8  standing, ignition off, the last record         nothing
std::vector<Rec> traceFixture()
{
    // The gaps that decide parking: record 2 at 70 s is followed at 371 s (301 s); record 3 at 371
    // s is followed at 671 s (300 s); record 4 at 671 s is followed at 1211 s (540 s), with
    // ignition on.
    return {
        rec(sec(0), 30, 90, 0, 1, 1, 0),
        rec(sec(10), 30, 90, 0, 21000000, 52000000),
        rec(sec(70), 0, 0, 0, 21000100, 52000100),
        rec(sec(371), 5, 0, 0, 21000200, 51999000),
        rec(sec(671), 0, 0, kIgnition, 20999000, 52000300),
        rec(sec(1211), 0, 0, 0, 5, 5, 3, 1),
        rec(sec(1230), 0, 0, 0, 6, 6, 1),
        rec(sec(1800), 6, 337, 0, 21000400, 52000400),
        rec(sec(2400), 0, 0, 0, 21000500, 52000500),
    };
}

// Record 0 is not traced, so first is record 1. The box takes its least longitude from record 4
// (20999000), its least latitude from record 3 (51999000) and its maximum from record 8. The
// Arrows style gives no colours.
TEST(HistoryTrace, PointsArrowsAndParkingMarksOfAFixture)
{
    TraceDb d(traceFixture());
    const Trace t = BuildTrace(d.db, Options{NumberCaption, Arrows});
    EXPECT_EQ(pointsOf(t), (std::vector<Point>{
                               {1, 21000000, 52000000, "1", "AR_R"},
                               {3, 21000200, 51999000, "3", ""},
                               {4, 20999000, 52000300, "4", ""},
                               {7, 21000400, 52000400, "7", "AR_UL"},
                               {8, 21000500, 52000500, "8", ""},
                               {2, 21000100, 52000100, "2", "PARKING"},
                           }));
    EXPECT_EQ(t.first, (MapPoint{21000000, 52000000}));
    EXPECT_EQ(t.min, (MapPoint{20999000, 51999000}));
    EXPECT_EQ(t.max, (MapPoint{21000500, 52000500}));
    EXPECT_TRUE(t.colours.empty());
    EXPECT_TRUE(d.db.Eof());
}

TEST(HistoryTrace, SlicesOfAWalkMakeTheWholeTrace)
{
    // The parking mark (record 2) waits for the last slice, whatever the
    // slices' size; the box and the colours cover every slice.
    std::vector<Rec> recs = traceFixture();
    // Sets input 2, which the options below visualise, so the Lines style has at least one colour
    // entry to compare across slices.
    recs[7].inputs = 1 << 2;   // record 7 coloured in the "Linie" style
    for (int style : {int(Arrows), int(Lines)}) {
        TraceDb whole(recs);
        const Trace expected = BuildTrace(whole.db, Options{NumberCaption, style, 2});
        // The fixture traces 6 points. A slice size of 6 takes them all at once, 5 leaves one
        // point for a second slice, and 100 is larger than the list.
        for (size_t n : {size_t(1), size_t(2), size_t(5), size_t(6), size_t(100)}) {
            TraceDb d(recs);
            TraceWalk walk(d.db, Options{NumberCaption, style, 2});
            ASSERT_TRUE(walk.Start());
            EXPECT_EQ(walk.First(), (MapPoint{21000000, 52000000}));
            Trace got;
            int slices = 0;
            for (;;) {
                const ViolateObjectList &slice = walk.Next(n);
                if (slice.empty())
                    break;
                EXPECT_LE(slice.size(), n);
                got.points.insert(got.points.end(), slice.begin(), slice.end());
                ++slices;
            }
            EXPECT_EQ(pointsOf(got), pointsOf(expected)) << style << " " << n;
            // Expects ceil(points / n) slices: with 6 points, n = 5 gives 2 slices and n = 1 gives
            // 6.
            EXPECT_EQ(slices, int((expected.points.size() + n - 1) / n)) << n;
            EXPECT_EQ(walk.Min(), expected.min);
            EXPECT_EQ(walk.Max(), expected.max);
            EXPECT_EQ(walk.Colours(), expected.colours);
            EXPECT_TRUE(d.db.Eof());
            EXPECT_TRUE(walk.Next(n).empty());
        }
    }
    // A walk over records that are all untraced fails to start and yields only empty slices.
    TraceDb none({rec(sec(0), 30, 90, 0, 1, 1, 0)});
    TraceWalk walk(none.db, Options{});
    EXPECT_FALSE(walk.Start());
    EXPECT_TRUE(walk.Next(10).empty());
}

TEST(HistoryTrace, OnlyTheArrowStyleHasParkingMarks)
{
    for (int style : {int(ArrowsOnly), int(Lines)}) {
        TraceDb d(traceFixture());
        const Trace t = BuildTrace(d.db, Options{NoCaption, style});
        ASSERT_EQ(t.points.size(), 6u);
        // Index 0 is record 1, so record 2 stays second, in record order, with neither the picture
        // nor a caption.
        EXPECT_EQ(t.points[1].Id, 2) << style;   // in record order, without a picture
        EXPECT_STREQ(t.points[1].Picture.c_str(), "") << style;
        EXPECT_STREQ(t.points[1].Text.c_str(), "") << style;
    }
    TraceDb d(traceFixture());
    // With a style value of -1, the parking mark is still listed last with its picture.
    EXPECT_STREQ(BuildTrace(d.db, Options{NoCaption, -1}).points.back().Picture.c_str(), "PARKING");
}

TEST(HistoryTrace, ArrowOfEachDirection)
{
    // Each pair of rows tests both edges of a 45-degree sector, for example 337 gives AR_UL and
    // 338 gives AR_U.
    const std::vector<std::tuple<int, const char *>> cases = {
        {0, "AR_U"},    {23, "AR_U"},   {24, "AR_UR"},  {67, "AR_UR"}, {68, "AR_R"},   {113, "AR_R"},
        {114, "AR_DR"}, {157, "AR_DR"}, {158, "AR_D"},  {203, "AR_D"}, {204, "AR_DL"}, {247, "AR_DL"},
        {248, "AR_L"},  {293, "AR_L"},  {294, "AR_UL"}, {337, "AR_UL"}, {338, "AR_U"}, {359, "AR_U"},
    };
    for (const auto &[dir, picture] : cases)
        EXPECT_STREQ(ArrowPicture(dir), picture) << dir;
}

TEST(HistoryTrace, DateAndTimeCaptionsShowTheLocalDateTime)
{
    for (CaptionKind kind : {DateCaption, TimeCaption}) {
        TraceDb d(traceFixture());
        const Trace t = BuildTrace(d.db, Options{kind, Arrows});
        // Both caption kinds give record 1's time at sec(10), formatted by DateTimeToStr and
        // converted to code page 1250.
        EXPECT_EQ(QByteArray(t.points[0].Text.c_str()), CodePage::toCp1250(TextUtil::DateTimeToStr(sec(10))));
    }
}

TEST(HistoryTrace, NoTracedRecordGivesAnEmptyTrace)
{
    // The first record has status 0 and the second is deleted, so nothing is traced.
    TraceDb d({rec(sec(0), 30, 90, 0, 1, 1, 0), rec(sec(10), 30, 90, 0, 1, 1, 3, 1)});
    EXPECT_TRUE(BuildTrace(d.db, Options{}).points.empty());
}

TEST(HistoryTrace, LinesStyleColoursPointsByTwoInputs)
{
    // Inputs 2 and 3 are visualised; record i has the input word i.
    std::vector<Rec> recs;
    for (int i = 0; i < 4; ++i)
        recs.push_back(rec(sec(i * 10), 30, 0, i << 2, 1, 1));
    TraceDb d(recs);
    // The third and fourth options name the two inputs. Records 1 to 3 each set at least one of
    // them and get one entry each; record 0 sets neither and gets none.
    const Trace t = BuildTrace(d.db, Options{NoCaption, Lines, 2, 3});
    EXPECT_EQ(t.colours, (std::vector<PointColours>{{1, 254, 15136253, 0}, {2, 254, 255, 755384},
                                                    {3, 254, 15136253, 755384}}));
    TraceDb none(recs);
    // Colours need both a Lines style and inputs to visualise: -1 inputs or the Arrows style give
    // none.
    EXPECT_TRUE(BuildTrace(none.db, Options{NoCaption, Lines, -1, -1}).colours.empty());
    TraceDb arrows(recs);
    EXPECT_TRUE(BuildTrace(arrows.db, Options{NoCaption, Arrows, 2, 3}).colours.empty());
}

} // namespace
