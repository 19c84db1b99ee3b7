// The three-way merge of the push-pin file: this database's list, the file
// as it last read it and the file another program left since; what the
// merge keeps of each, and what it takes two records to be the same.
#include "libwin/MapPushpinMerge.h"

#include "libwin/MapPushpinDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pushpinmerge_test {

using namespace MapPushpinMerge;

MapText Text(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

MapPushpinRecord Pin(int at, const QString &text, const QString &comment = QString())
{
    MapPushpinRecord r;
    r.lon = 21000000 + 1000 * at;
    r.lat = 52000000 + 500 * at;
    r.text = Text(text);
    r.comment = Text(comment);
    return r;
}

MapPushpinRecord *Find(MapPushpinDatabase &db, const QString &text)
{
    for (MapPushpinRecord &r : db.records)
        if (QString::fromUtf8(r.text.c_str()) == text)
            return &r;
    return nullptr;
}

// "text" or "text: comment", in list order.
QStringList Listed(const MapPushpinDatabase &db)
{
    QStringList out;
    for (const MapPushpinRecord &r : db.records) {
        const QString comment = QString::fromUtf8(r.comment.c_str());
        out << QString::fromUtf8(r.text.c_str()) + (comment.isEmpty() ? QString() : QStringLiteral(": ") + comment);
    }
    return out;
}

using Change = std::function<void(MapPushpinDatabase &)>;

Change Nothing()
{
    return [](MapPushpinDatabase &) {};
}

Change Add(int at, const QString &text)
{
    return [=](MapPushpinDatabase &db) { db.Add(Pin(at, text)); };
}

Change Remove(const QString &text)
{
    return [=](MapPushpinDatabase &db) {
        int i = 0;
        for (const MapPushpinRecord &r : db.records) {
            if (QString::fromUtf8(r.text.c_str()) == text) {
                db.Delete(i);
                return;
            }
            ++i;
        }
    };
}

Change Comment(const QString &text, const QString &comment)
{
    return [=](MapPushpinDatabase &db) {
        if (MapPushpinRecord *r = Find(db, text))
            r->comment = Text(comment);
    };
}

Change Rename(const QString &text, const QString &to)
{
    return [=](MapPushpinDatabase &db) {
        if (MapPushpinRecord *r = Find(db, text))
            r->text = Text(to);
    };
}

// Three records P1, P2, P3 in a file; this database and another program
// each read it and change it; the other saves. What the merge makes of this
// database's list, and what it counts.
TEST(PushpinMerge, EachSidesChangesAreKeptAndBothChangedKeepsThisOne)
{
    const struct
    {
        const char *legend;
        Change mine, theirs;
        QStringList after;
        int added, removed, changed, keptChanged, keptTheirs, conflicts;
    } cases[] = {
        {"nothing either side", Nothing(), Nothing(), {"P1", "P2", "P3"}, 0, 0, 0, 0, 0, 0},
        {"added here", Add(9, "P9"), Nothing(), {"P1", "P2", "P3", "P9"}, 0, 0, 0, 0, 0, 0},
        {"added there", Nothing(), Add(8, "P8"), {"P1", "P2", "P3", "P8"}, 1, 0, 0, 0, 0, 0},
        {"deleted there", Nothing(), Remove("P2"), {"P1", "P3"}, 0, 1, 0, 0, 0, 0},
        {"deleted here", Remove("P2"), Nothing(), {"P1", "P3"}, 0, 0, 0, 0, 0, 0},
        {"changed there", Nothing(), Comment("P1", "tam"), {"P1: tam", "P2", "P3"}, 0, 0, 1, 0, 0, 0},
        {"changed here, deleted there", Comment("P1", "tu"), Remove("P1"), {"P1: tu", "P2", "P3"}, 0, 0, 0, 1, 0, 0},
        {"deleted here, changed there", Remove("P1"), Comment("P1", "tam"), {"P2", "P3", "P1: tam"}, 0, 0, 0, 0, 1, 0},
        {"changed both ways", Comment("P1", "tu"), Comment("P1", "tam"), {"P1: tu", "P2", "P3"}, 0, 0, 0, 0, 0, 1},
        {"changed alike", Comment("P1", "to samo"), Comment("P1", "to samo"), {"P1: to samo", "P2", "P3"}, 0, 0, 0, 0, 0, 0},
        {"renamed here, changed there", Rename("P1", "P1 nowy"), Comment("P1", "tam"), {"P1 nowy", "P2", "P3"}, 0, 0, 0, 0, 0, 1},
        {"renamed here, deleted there", Rename("P1", "P1 nowy"), Remove("P1"), {"P1 nowy", "P2", "P3"}, 0, 0, 0, 1, 0, 0},
        {"renamed there", Nothing(), Rename("P1", "P1 nowy"), {"P2", "P3", "P1 nowy"}, 1, 1, 0, 0, 0, 0},
        {"the same pin added alike on both sides", Add(9, "P9"), Add(9, "P9"), {"P1", "P2", "P3", "P9"}, 0, 0, 0, 0, 0, 0},
        // Alike by Add's rule, told apart by their texts: both kept in one
        // version, the other's beside the file.
        {"pins added on both sides whose texts differ in case", Add(9, "P9"), Add(9, "p9"), {"P1", "P2", "P3", "P9"},
         0, 0, 0, 0, 0, 1},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString base = dir.filePath(QStringLiteral("base-%1.xml").arg(++n));
        const QString other = dir.filePath(QStringLiteral("other-%1.xml").arg(n));
        {
            MapPushpinDatabase start;
            for (int i = 1; i <= 3; ++i)
                start.Add(Pin(i, QStringLiteral("P%1").arg(i)));
            ASSERT_TRUE(start.Save(Text(base)));
        }
        MapPushpinDatabase mine, was, theirs, now;
        mine.Load(Text(base), true);
        theirs.Load(Text(base), true);
        // The base: the records as this database read them, each standing
        // for the element it was read from.
        was.records = mine.records;
        was.categories = mine.categories;
        c.mine(mine);
        c.theirs(theirs);
        ASSERT_TRUE(theirs.Save(Text(other)));
        now.Load(Text(other), true);

        const Side ours = SideOf(mine), baseSide = SideOf(was), theirSide = SideOf(now);
        const SavePlan plan = PlanSave(mine, ours, &baseSide, &theirSide, true);
        EXPECT_EQ(plan.added, c.added);
        EXPECT_EQ(plan.removed, c.removed);
        EXPECT_EQ(plan.changed, c.changed);
        EXPECT_EQ(plan.keptChanged, c.keptChanged);
        EXPECT_EQ(plan.keptTheirs, c.keptTheirs);
        EXPECT_EQ(plan.conflicts, c.conflicts);
        TakePlan(mine, plan);
        EXPECT_EQ(Listed(mine), c.after);
    }
}

// A file another program left damaged removes nothing: a record it lacks
// may be one the damage took. What it holds whole is taken in.
TEST(PushpinMerge, ADamagedFileOfTheOtherRemovesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("base.xml"));
    MapPushpinDatabase start;
    for (int i = 1; i <= 3; ++i)
        start.Add(Pin(i, QStringLiteral("P%1").arg(i)));
    ASSERT_TRUE(start.Save(Text(base)));
    MapPushpinDatabase mine, was, theirs;
    mine.Load(Text(base), true);
    theirs.Load(Text(base), true);
    was.records = mine.records;
    was.categories = mine.categories;
    theirs.Delete(2);
    theirs.Add(Pin(8, QStringLiteral("P8")));
    const Side ours = SideOf(mine), baseSide = SideOf(was), theirSide = SideOf(theirs);
    const SavePlan plan = PlanSave(mine, ours, &baseSide, &theirSide, false);
    EXPECT_EQ(plan.removed, 0);
    EXPECT_EQ(plan.added, 1);
    TakePlan(mine, plan);
    EXPECT_EQ(Listed(mine), QStringList({"P1", "P2", "P3", "P8"}));
}

// What makes two records one. The key (Add's rule): the same place and a
// text alike but for the case of a-z. The whole record: its key, its
// comment as the file gives it back (carriage returns dropped), its
// category ignoring the case of a-z, and what other programs' elements it
// holds. Two that look alike but differ, and one that looks different but
// is the same.
TEST(PushpinMerge, TwoRecordsAreOneOnlyWhenTheirOwnFiguresAre)
{
    const auto side = [](const MapPushpinRecord &r, const char *category) {
        return SidePin{r, QByteArray(category)};
    };
    const struct
    {
        const char *legend;
        MapPushpinRecord a, b;
        const char *categoryA, *categoryB;
        bool sameKey, sameRecord;
    } cases[] = {
        {"the same", Pin(1, "Dom"), Pin(1, "Dom"), "", "", true, true},
        {"text in other case of a-z", Pin(1, "Dom"), Pin(1, "DOM"), "", "", true, false},
        {"Ł and ł", Pin(1, "Łąka"), Pin(1, "łąka"), "", "", false, false},
        {"a micro-degree apart", Pin(1, "Dom"), [] { MapPushpinRecord r = Pin(1, "Dom"); ++r.lon; return r; }(), "", "",
         false, false},
        {"comment with and without carriage returns", Pin(1, "Dom", "a\r\nb"), Pin(1, "Dom", "a\nb"), "", "", true, true},
        {"comment with one blank more", Pin(1, "Dom", "a b"), Pin(1, "Dom", "a  b"), "", "", true, false},
        {"category in other case of a-z", Pin(1, "Dom"), Pin(1, "Dom"), "Parking", "PARKING", true, true},
        {"another category", Pin(1, "Dom"), Pin(1, "Dom"), "Parking", "Parkingi", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(PinKey(c.a) == PinKey(c.b), c.sameKey);
        const SidePin a = side(c.a, c.categoryA), b = side(c.b, c.categoryB);
        EXPECT_EQ(SameRecord(&a, &b), c.sameRecord);
    }
    // Two records read from files, alike in every field, one with another
    // program's element in it: not the same record.
    const auto plain = MapPushpinFile::Read("<pushpins><pushpin><text>Dom</text></pushpin></pushpins>");
    const auto extra = MapPushpinFile::Read("<pushpins><pushpin><text>Dom</text><ocena>5</ocena></pushpin></pushpins>");
    const SidePin a{plain->pins.at(0).record, QByteArray()}, b{extra->pins.at(0).record, QByteArray()};
    EXPECT_EQ(PinKey(a.record), PinKey(b.record));
    EXPECT_FALSE(SameRecord(&a, &b));
}

} // namespace pushpinmerge_test
