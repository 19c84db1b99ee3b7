// The filter dialog's ticked settings applied to a record database: which
// records of the small history pass each one, and the texts the dialog's
// edits hold read as numbers.
#include "HistoryFixture.h"

#include "offline/RecordFilterSettings.h"

using HistoryFixture::kMinute;
using HistoryFixture::load;

namespace {

std::vector<qint64> passingWithBreaks(AlarmInterbaseDatabase &db)
{
    std::vector<qint64> ids;
    for (db.First(); !db.Eof(); db.Move(1))
        ids.push_back(db.GetRecordTypeCurrent() == 27 ? -db.GetRecordCurrent().RECID : db.GetRecordCurrent().RECID);
    return ids;
}

} // namespace

TEST(RecordFilter, TickedSettingsReachTheDatabase)
{
    AlarmInterbaseDatabase db;
    TrackDatabase trips;
    load(db, trips);
    const double t = HistoryFixture::kDay + 8.0 / 24;   // GPS time of record 1; no correction here

    struct Case {
        const char *legend;
        std::function<void(RecordFilterSettings &)> tick;
        std::vector<qint64> ids;   // negative: the break record before that id
    } cases[] = {
        {"nothing ticked", [](RecordFilterSettings &) {}, {1, 2, 3, -4, 4, 5, 6}},
        {"from", [&](RecordFilterSettings &s) { s.dateFrom = true; s.from = t + 10 * kMinute; }, {-4, 4, 5, 6}},
        {"to", [&](RecordFilterSettings &s) { s.dateTo = true; s.to = t + 10 * kMinute; }, {1, 2, 3}},
        {"values unticked are ignored", [&](RecordFilterSettings &s) { s.from = t + 1; s.maxSpeedText = "1"; },
         {1, 2, 3, -4, 4, 5, 6}},
        {"max speed from leading digits", [](RecordFilterSettings &s) { s.maxSpeed = true; s.maxSpeedText = "57 km/h"; },
         {1, 3, 6}},
        {"min speed", [](RecordFilterSettings &s) { s.minSpeed = true; s.minSpeedText = "100"; }, {2, 4}},
        {"record kind", [](RecordFilterSettings &s) { s.event = true; s.eventIndex = 1; }, {3}},
        {"input on", [](RecordFilterSettings &s) { s.input = true; s.inputIndex = 5; }, {1, 2, 3}},
        {"input off", [](RecordFilterSettings &s) { s.input = true; s.notInput = true; s.inputIndex = 6; }, {6}},
        {"alarms", [](RecordFilterSettings &s) { s.alarms = true; }, {5}},
        {"driver", [](RecordFilterSettings &s) { s.driver = true; s.driverId = 5; }, {1, 2, 3, -4, 4}},
        {"valid position", [](RecordFilterSettings &s) { s.onlyValidPosition = true; }, {1, 2, -4, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        RecordFilterSettings s;
        c.tick(s);
        db.SetFilterFrom(t + 1);   // left over from before: the apply resets it
        ApplyRecordFilter(db, s);
        EXPECT_EQ(passingWithBreaks(db), c.ids) << c.legend;
    }
}
