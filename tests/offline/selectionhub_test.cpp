// The selection hub of a history window: fan-out to every registered view
// but the sender, in registration order, no echo through a real record grid,
// and the trip-report file name it owns.
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/RecordTrackDatabase.h"
#include "platform/PrivateTempFolder.h"
#include "tests/offline/RecordBlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using RecordBlock::Rec;

// Five minutes: records this close get no break record between them.
constexpr double kHubStep = 5.0 / 1440.0;

// A view that writes down what reaches it, and may answer every selection
// with one of its own (what a view without an echo guard would do).
struct ViewLog : IRecordTrackControl
{
    std::vector<std::pair<double, int64_t>> got;
    IRecordTrackDatabase *hub = nullptr;
    bool answerBack = false;
    int setDatabaseCalls = 0;
    void SelectAt(double t, int64_t r) override
    {
        got.emplace_back(t, r);
        if (answerBack && hub) {
            answerBack = false; // answer once, or a loop would never end
            hub->Select(this, t + 1, -1);
        }
    }
    void SetDatabase(IRecordTrackDatabase *h) override
    {
        hub = h;
        ++setDatabaseCalls;
    }
    void Refresh() override {}
};

TEST(SelectionHub, PassesASelectionToEveryViewButTheSender)
{
    RecordTrackDatabase hub(nullptr);
    ViewLog a, b, c;
    hub.RegisterControl(&a);
    hub.RegisterControl(&b);
    hub.RegisterControl(&c);
    EXPECT_EQ(a.hub, &hub);
    EXPECT_EQ(a.setDatabaseCalls, 1);

    hub.Select(&b, 40000.5, 7);
    EXPECT_EQ(a.got, (std::vector<std::pair<double, int64_t>>{{40000.5, 7}}));
    EXPECT_TRUE(b.got.empty());
    EXPECT_EQ(c.got, a.got);

    // A selection from outside every view reaches all of them.
    hub.Select(nullptr, 1.0, -1);
    EXPECT_EQ(b.got.size(), 1u);
}

TEST(SelectionHub, OneViewAloneHearsNothingOfItsOwnSelection)
{
    RecordTrackDatabase hub(nullptr);
    ViewLog only;
    hub.RegisterControl(&only);
    hub.Select(&only, 2.0, 3);
    EXPECT_TRUE(only.got.empty());
}

TEST(SelectionHub, AViewRegisteredTwiceHearsTwice)
{
    RecordTrackDatabase hub(nullptr);
    ViewLog twice, sender;
    hub.RegisterControl(&twice);
    hub.RegisterControl(&twice);
    hub.Select(&sender, 2.0, 3);
    EXPECT_EQ(twice.got.size(), 2u);
}

TEST(SelectionHub, TraceFileNameIsFixedPerHubAndDeletedWithIt)
{
    QString name;
    {
        RecordTrackDatabase first(nullptr);
        RecordTrackDatabase second(nullptr);
        name = first.GetTraceFileName();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(first.GetTraceFileName(), name);
        EXPECT_NE(second.GetTraceFileName(), name);
        // "trace<n>" in the program's private folder.
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("trace")));
        EXPECT_EQ(QFileInfo(name).absolutePath(), PrivateTempFolder::Path());
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<TRACE/>");
    }
    EXPECT_FALSE(QFile::exists(name));
    // A hub whose report was never written deletes nothing and says nothing.
    { RecordTrackDatabase unused(nullptr); }
}

// The private folder taken away while a history window is open (by hand,
// by a sweep): the trip report goes on being written, into the folder made
// anew, for the rest of the run.
TEST(SelectionHub, TraceFileNameFollowsThePrivateFolderMadeAgain)
{
    RecordTrackDatabase hub(nullptr);
    const QString before = hub.GetTraceFileName();
    ASSERT_FALSE(before.isEmpty());
    const QString gone = QFileInfo(before).absolutePath();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        const QString name = hub.GetTraceFileName();
        EXPECT_EQ(QFileInfo(name).absolutePath(), PrivateTempFolder::Path());
        EXPECT_NE(QFileInfo(name).absolutePath(), gone);
        QFile report;
        ASSERT_TRUE(PrivateTempFolder::CreateFile(report, name));
        EXPECT_EQ(report.write("<TRACE/>"), 8);
        report.close();
        QFile::remove(name);
    }
}

// The real record grid registered first, a view that answers back second:
// the grid's click reaches the other view once, and the answer moves the
// grid without being sent on again.
TEST(SelectionHub, RecordGridSendsOnceAndDoesNotEchoWhatItHears)
{
    TItineraryModule module(nullptr);
    std::vector<Rec> recs;
    for (int i = 0; i < 5; ++i)
        recs.push_back(Rec{.id = 10 + i, .local = 40000.0 + i * kHubStep, .lon = 19000000, .lat = 52000000});
    module.AlarmDb.LoadBinary(RecordBlock::blockOf(recs));

    QTableView view;
    RecordGridControl grid(&view);
    RecordTrackDatabase hub(&module);
    ViewLog trips;
    hub.RegisterControl(&grid);
    hub.RegisterControl(&trips);
    grid.Refresh();
    ASSERT_EQ(grid.RowCount(), 6);

    trips.answerBack = true;
    grid.SetCurrentRow(3);
    ASSERT_EQ(trips.got.size(), 1u);
    EXPECT_EQ(trips.got[0].second, 2);
    EXPECT_DOUBLE_EQ(trips.got[0].first, 40000.0 + 2 * kHubStep);
    // The answer (time of row 3 plus a day, by time) found no later row:
    // the grid stayed, and nothing more went round.
    EXPECT_EQ(grid.CurrentRow(), 3);

    // A selection by time lands on the first record strictly later.
    hub.Select(&trips, 40000.0 + 1 * kHubStep, -1);
    EXPECT_EQ(grid.CurrentRow(), 3);
    hub.Select(&trips, 40000.0 + 0.5 * kHubStep, -1);
    EXPECT_EQ(grid.CurrentRow(), 2);
    // By record index, exactly; an index the grid does not list changes nothing.
    hub.Select(&trips, 0, 4);
    EXPECT_EQ(grid.CurrentRow(), 5);
    hub.Select(&trips, 0, 99);
    EXPECT_EQ(grid.CurrentRow(), 5);
    EXPECT_EQ(trips.got.size(), 1u);
}

} // namespace
