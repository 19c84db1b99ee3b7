// The live fleet store: shared default for unknown ids, recent trace, row
// bookkeeping and the orderings used by the object list and the table sort.
#include "records/CSObjectData.h"

#include "common/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A store of its own per test; the global one is left alone.
struct Store : ::testing::Test
{
    CSObjectData store;

    ObjectDesc &add(int id, const QString &name, int row = -1)
    {
        ObjectDesc &o = store.GetOrCreateObject(id);
        o.Name = name;
        o.Row = row;
        return o;
    }

    // Ids of the shown objects in row order.
    QList<int> idsByRow() const
    {
        std::map<int, int> byRow;
        for (const auto &[id, o] : store.GetObjects())
            if (o.Row != -1)
                byRow[o.Row] = id;
        QList<int> ids;
        for (const auto &[row, id] : byRow)
            ids.append(id);
        return ids;
    }
};

TEST_F(Store, UnknownIdGivesSharedDefaultThatIsResetOnEveryCall)
{
    add(1, "A");
    ObjectDesc &shared = store.GetObject(99);
    EXPECT_EQ(shared.Id, -1);
    shared.Tank = 5;
    shared.Name = "junk";
    store.GetObject(1);
    EXPECT_EQ(shared.Tank, 100);
    EXPECT_TRUE(shared.Name.isEmpty());
    EXPECT_FALSE(store.HasObject(99));
    EXPECT_EQ(store.GetObjects().size(), 1u);
}

TEST_F(Store, NewObjectHasDefaults)
{
    const ObjectDesc &o = store.GetOrCreateObject(7);
    EXPECT_EQ(o.Id, 7);
    EXPECT_EQ(o.Tank, 100);
    EXPECT_EQ(o.Row, -1);
    EXPECT_EQ(o.Hardware, -1);
    ObjectDesc copy;
    EXPECT_TRUE(store.CopyObject(7, copy));
    EXPECT_EQ(copy.Id, 7);
    EXPECT_FALSE(store.CopyObject(8, copy));
}

TEST_F(Store, TraceSkipsOnlyImmediateRepeats)
{
    ObjectDesc o;
    o.AddTracePoint({1, 2});
    o.AddTracePoint({1, 2});
    EXPECT_EQ(o.Trace.size(), 1u);
    o.AddTracePoint({3, 4});
    o.AddTracePoint({1, 2});
    EXPECT_EQ(o.Trace.size(), 3u);
}

// A trace keeps the newest points within its limit, oldest dropped in
// chunk-sized steps, whatever the limit; copies hold the same points.
TEST(ObjectTraceTest, NewestPointsWithinTheLimit)
{
    struct Case { const char *legend; size_t limit; size_t pushed; };
    const std::vector<Case> cases = {
        {"below the limit: everything", 1000, 999},
        {"exactly the limit: everything", 1000, 1000},
        {"one past a limit of a few chunks", 1000, 1001},
        {"many times a small limit", 5, 1234},
        {"a limit of one point", 1, 17},
        {"chunk boundaries crossed many times", 3 * ObjectTrace::ChunkPoints + 7, 10 * ObjectTrace::ChunkPoints + 3},
    };
    for (const Case &c : cases) {
        ObjectTrace t(c.limit);
        for (size_t i = 0; i < c.pushed; ++i) {
            t.push_back(MapPoint(int(i), -int(i)));
            ASSERT_LE(t.size(), c.limit) << c.legend << " after " << i;
        }
        const size_t batch = std::max<size_t>(1, std::min(ObjectTrace::ChunkPoints, c.limit / 2));
        if (c.pushed >= c.limit)
            EXPECT_GT(t.size() + batch, c.limit) << c.legend;
        else
            EXPECT_EQ(t.size(), c.pushed) << c.legend;
        EXPECT_EQ(t.Dropped() + t.size(), c.pushed) << c.legend;
        // The newest points, in arrival order, through every reader.
        const ObjectTrace copy = t;
        size_t i = c.pushed - t.size();
        for (const MapPoint &p : copy) {
            EXPECT_EQ(p, MapPoint(int(i), -int(i))) << c.legend;
            ++i;
        }
        EXPECT_EQ(i, c.pushed) << c.legend;
        EXPECT_EQ(t.back(), MapPoint(int(c.pushed - 1), -int(c.pushed - 1))) << c.legend;
        EXPECT_EQ(t.front(), t[0]) << c.legend;
    }
}

// The store's traces: bounded by ObjectDesc::TraceLimit, 8 bytes a point.
TEST_F(Store, TraceKeepsTheNewestPointsAtEightBytesEach)
{
    ObjectDesc &o = add(1, "A");
    const size_t pushed = ObjectDesc::TraceLimit + 3 * ObjectTrace::ChunkPoints + 11;
    for (size_t i = 0; i < pushed; ++i)
        o.AddTracePoint(MapPoint(int(i), 7));
    EXPECT_LE(o.Trace.size(), ObjectDesc::TraceLimit);
    EXPECT_GT(o.Trace.size(), ObjectDesc::TraceLimit - ObjectTrace::ChunkPoints);
    EXPECT_EQ(o.Trace.back(), MapPoint(int(pushed - 1), 7));
    EXPECT_EQ(o.Trace.front(), MapPoint(int(pushed - o.Trace.size()), 7));
    // Whole chunks plus the chunk table: at most 8 bytes a point and two
    // chunks more (the unused end and the spare).
    EXPECT_LE(o.Trace.CapacityBytes(),
              ObjectDesc::TraceLimit * sizeof(MapPoint) + 2 * ObjectTrace::ChunkPoints * sizeof(MapPoint) +
                  ObjectDesc::TraceLimit / ObjectTrace::ChunkPoints * 16 + 64);

    // A copy of the description (what the history and the reports take)
    // holds the same points.
    ObjectDesc copy;
    ASSERT_TRUE(store.CopyObject(1, copy));
    ASSERT_EQ(copy.Trace.size(), o.Trace.size());
    EXPECT_TRUE(std::equal(copy.Trace.begin(), copy.Trace.end(), o.Trace.begin()));
}

TEST_F(Store, RemoveGridRowShiftsLaterRows)
{
    for (int r = 1; r <= 5; ++r)
        add(10 + r, QString("o%1").arg(r), r);
    store.RemoveGridRow(3);
    const int expected[] = {1, 2, -1, 3, 4};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(store.GetObject(10 + r).Row, expected[r - 1]) << r;
}

TEST_F(Store, DisplayedIdsAppendInIdOrder)
{
    add(5, "x", 2);
    add(3, "y", 1);
    add(4, "z");
    QList<int> ids{42};
    store.GetDisplayedIds(ids);
    EXPECT_EQ(ids, (QList<int>{42, 3, 5}));
    QList<int> none{1};
    CSObjectData empty;
    empty.GetDisplayedIds(none);
    EXPECT_EQ(none, QList<int>{1});
}

TEST_F(Store, NamesAndIdByName)
{
    add(1, "a");
    add(2, "B");
    add(3, "");
    std::vector<QString> names;
    store.GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<QString>{"B", "a"}));

    // Byte order of the 8-bit names: in code page 1250 "Ś" (0x8C) comes
    // before "Ą" (0xA5), unlike their Unicode order.
    CSObjectData accented;
    accented.GetOrCreateObject(1).Name = QStringLiteral("Ąb");
    accented.GetOrCreateObject(2).Name = QStringLiteral("Śc");
    std::vector<QString> ordered;
    accented.GetObjectNames(ordered);
    EXPECT_EQ(ordered, (std::vector<QString>{QStringLiteral("Śc"), QStringLiteral("Ąb")}));
    EXPECT_EQ(store.GetObjectIdByName("a"), 1);
    EXPECT_EQ(store.GetObjectIdByName("A"), -1);
}

// The object list is ordered the way a Polish reader expects: case does not
// matter and accented letters sit right after their base letter.
struct NameOrderCase
{
    const char *legend;
    QStringList names;      // names of ids 1, 2, 3, ...
    QList<int> expected;    // ids in the expected order
};

class NameOrder : public ::testing::TestWithParam<NameOrderCase> {};

TEST_P(NameOrder, AddObjectIdsByName)
{
    const NameOrderCase &c = GetParam();
    CSObjectData store;
    QList<int> ids;
    for (int i = 0; i < c.names.size(); ++i) {
        store.GetOrCreateObject(i + 1).Name = c.names[i];
        ids.append(i + 1);
    }
    store.AddObjectIdsByName(ids);
    QList<int> got;
    store.GetObjectIds(got);
    EXPECT_EQ(got, c.expected) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Polish, NameOrder,
    ::testing::Values(
        NameOrderCase{"case ignored", {"b", "A", "c"}, {2, 1, 3}},
        NameOrderCase{"L before Ł before M", {"Mława", "Łódź", "Lublin"}, {3, 2, 1}},
        NameOrderCase{"A, Ą, B", {"Bus", "Ąb", "Ab"}, {3, 2, 1}},
        NameOrderCase{"S, Ś, T and Z, Ź, Ż", {"Żuraw", "Zebra", "Śrem", "Tczew", "Sopot", "Źródło"},
                      {5, 3, 4, 2, 6, 1}},
        NameOrderCase{"lower-case accented letter", {"łomża", "Lublin", "mława"}, {2, 1, 3}}));

TEST_F(Store, AddObjectIdsByNameAppendsAndInsertsUnknownIds)
{
    add(1, "B");
    store.AddObjectIdsByName({1});
    store.AddObjectIdsByName({1, 77});
    QList<int> got;
    store.GetObjectIds(got);
    EXPECT_EQ(got, (QList<int>{1, 77, 1}));  // the unknown id sorts by an empty name
    EXPECT_TRUE(store.HasObject(77));
    EXPECT_EQ(store.GetObjects().at(77).Id, -1);
}

// Table sort: each row is a column and a small fleet whose expected row
// order is known.
TEST_F(Store, SortByAlarmColumn)
{
    add(1, "quiet", 1);
    ObjectDesc &msg = add(2, "message", 2);
    msg.LastSmsRec = 10;
    ObjectDesc &alarm = add(3, "alarm", 3);
    alarm.LastAlarmRec = 5;
    alarm.LastCheckedRec = 4;
    add(4, "hidden");
    store.SortByColumn(0, 1000);
    EXPECT_EQ(idsByRow(), (QList<int>{3, 2, 1}));
    EXPECT_EQ(store.GetObject(4).Row, -1);
}

TEST_F(Store, SortBySpeedRanksLiveFixAboveStaleSpeed)
{
    const int64_t now = 1'000'000;
    ObjectDesc &live = add(1, "live", 1);
    live.LiveTime = int(now - 10);
    live.Rec.GPSSTATUS = 2;
    live.Rec.GPSSPEED = 5;
    ObjectDesc &stale = add(2, "stale", 2);
    stale.LiveTime = int(now - 500);
    stale.Rec.GPSSTATUS = 2;
    stale.Rec.GPSSPEED = 90;
    store.SortByColumn(7, now);
    EXPECT_EQ(idsByRow(), (QList<int>{2, 1}));
}

TEST_F(Store, SortByLinkColumnPutsOfflineFirstThenOldest)
{
    ObjectDesc &a = add(1, "a", 1);
    a.Gprs = true;
    a.LiveTime = 2000;
    ObjectDesc &b = add(2, "b", 2);
    b.Gprs = true;
    b.LiveTime = 1000;
    add(3, "c", 3);  // no GPRS
    store.SortByColumn(1, 5000);
    EXPECT_EQ(idsByRow(), (QList<int>{3, 2, 1}));
}

TEST_F(Store, SortByNameAndTemperature)
{
    ObjectDesc &z = add(1, "żuk", 1);
    z.Rec.SENSORTEMP = 20;
    ObjectDesc &a = add(2, "Arka", 2);
    a.Rec.SENSORTEMP = -128;
    ObjectDesc &l = add(3, "łada", 3);
    l.Rec.SENSORTEMP = 5;
    store.SortByColumn(3, 0);
    EXPECT_EQ(idsByRow(), (QList<int>{2, 3, 1}));
    store.SortByColumn(9, 0);
    EXPECT_EQ(idsByRow(), (QList<int>{2, 3, 1}));
}

TEST_F(Store, GpsTimeKeyIsTheDefaultDateTimeText)
{
    using namespace TextUtil;
    const double day = ToDateTime(2008, 11, 25, 0, 0, 0, 0);
    struct Case { const char *legend; double t; QString key; } cases[] = {
        {"midnight: date alone", day, DateToStr(day)},
        {"date and time", day + 0.5, DateToStr(day) + QLatin1Char(' ') + TimeToStr(day + 0.5)},
        {"within the first day: time alone", 0.75, TimeToStr(0.75)},
        {"no time at all: time alone", 0, TimeToStr(0)},
    };
    for (const Case &c : cases) {
        ObjectDesc o;
        o.Rec.GPSTIME = c.t;
        EXPECT_EQ(store.MakeSortKey(o, 6, 0).text, c.key) << c.legend;
    }
}

} // namespace
