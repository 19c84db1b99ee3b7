// The history window's record database over a record answer and a trip
// answer of the same period. The input is a settings and filter header (see
// the reads below), the length of the record block, the record block, then
// the trip answer. It loads, switches on the chosen filters, counts and walks
// both ways, prepares the derived arrays, places the fuel events and reads
// every total, then builds the charts' data. Checked: the fuel events on
// the records are those the trip totals count, each once at most, wherever
// the trip answer puts its segments; the trip answer sent twice puts the
// same fuel changes on the records (a copy counts once); a filling of its
// own at the moment of the first event lands on the records beside it
// (distinct events at one moment all count); the walk visits
// exactly the records the count gives, in order, each passing record once;
// the per-record arrays have one value per record; loading never keeps more
// than a break and a record per block; the working-time chart has a bar per
// day with records and at most a year of empty days, each with its date
// text (empty for a day number past every date).
#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/HistoryChartData.h"
#include "records/RecordType.h"
#include "records/TrackDatabase.h"
#include "tests/fuzz/FuzzHistoryInput.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTripSegments.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const FuzzHistoryInput input(in);
    const int tank = input.tank;
    const AlarmDatabaseSettings &settings = input.settings;
    const quint32 filters = input.filters;
    const int value = input.value;
    const double real = input.real;
    const double real2 = input.real2;
    const QByteArray &block = input.block;
    const QByteArray &trips = input.trips;
    AlarmDatabase::SetSettings(settings);

    AlarmInterbaseDatabase db;
    db.SetTankSize(tank);
    if (filters & 0x40000000u) {
        // Filters that survive a load.
        db.SetFilterWeekdays({quint8(value & 1), quint8(value & 2), quint8(value & 4), quint8(value & 8),
                              quint8(value & 16), quint8(value & 32), quint8(value & 64)});
        db.SetFilterHours(real - std::floor(real), real2 - std::floor(real2));
    }
    db.LoadBinary(block);
    const int n = db.GetMaxId();
    FUZZ_CHECK(n >= 0 && n <= 2 * (block.size() / DbRecData::BlockSize));

    if (filters & 0x1) db.SetFilterFrom(real);
    if (filters & 0x2) db.SetFilterTo(real2);
    if (filters & 0x4) db.SetFilterMinSpeed(value);
    if (filters & 0x8) db.SetFilterMaxSpeed(value >> 8);
    if (filters & 0x10) db.SetFilterMinBreak(real2);
    if (filters & 0x20) db.SetFilterRecordType(value & 0x3f);
    if (filters & 0x40) db.SetFilterInputOn(value % 40);
    if (filters & 0x80) db.SetFilterInputOff((value >> 4) % 40);
    if (filters & 0x100) db.SetFilterDriver(value >> 16);
    if (filters & 0x200) db.SetFilterFlags(value & 7);
    if (filters & 0x400) db.SetFilterNotDeleted();
    if (filters & 0x800) db.SetFilterValidPosition();
    if (filters & 0x1000) db.SetFilterWeekdays({1, 0, 1, 0, 1, 0, 1});
    if (filters & 0x2000) db.SetFilterHours(0.25, 0.75);

    TrackDatabase tripDb;
    tripDb.LoadBinary(trips);
    db.Prepare();
    db.ApplyFuelEvents(tripDb);
    {
        // The records carry each filling and drain the trip totals count
        // once at most (a segment sent twice adds nothing), and the trip
        // answer's order moves none of them.
        std::vector<double> changes(size_t(std::max(n, 0)));
        double carried = 0;
        for (int i = 0; i < n; ++i) {
            changes[size_t(i)] = db.GetFuelChange(i);
            carried += std::abs(changes[size_t(i)]);
        }
        double counted = 0;
        const std::vector<bool> counts = tripDb.CountedSegments(TrackFilter());
        for (size_t k = 0; k < counts.size(); ++k) {
            if (counts[k])
                counted += std::abs(double(tripDb.GetReceived()[k].fuelFilled))
                    + std::abs(double(tripDb.GetReceived()[k].fuelDrained));
        }
        if (std::isfinite(counted))
            FUZZ_CHECK(carried <= counted * (1 + 1e-9));
        std::vector<QByteArray> pieces = TripSegmentsOf(trips);
        std::reverse(pieces.begin(), pieces.end());
        QByteArray reversed;
        for (const QByteArray &piece : pieces)
            reversed += piece;
        TrackDatabase reversedDb;
        reversedDb.LoadBinary(reversed);
        db.ApplyFuelEvents(reversedDb);
        for (int i = 0; i < n; ++i)
            FUZZ_CHECK(std::bit_cast<uint64_t>(db.GetFuelChange(i)) == std::bit_cast<uint64_t>(changes[size_t(i)]));

        // Every whole segment sent again after the answer: the same changes.
        QByteArray whole;
        for (const QByteArray &piece : TripSegmentsOf(trips))
            whole += piece;
        TrackDatabase twiceDb;
        twiceDb.LoadBinary(whole + whole);
        db.ApplyFuelEvents(twiceDb);
        for (int i = 0; i < n; ++i)
            FUZZ_CHECK(std::bit_cast<uint64_t>(db.GetFuelChange(i)) == std::bit_cast<uint64_t>(changes[size_t(i)]));

        // Without drains (which a filling may move to the next record, or
        // past the last), a filling of an amount of its own at the moment of
        // the first counted event lands beside it: the records carry exactly
        // that much more, when there is a record for that moment, the
        // records come in time order and every segment has a moment (else a
        // segment's moment moves the record the next ones are looked for
        // from, and one with nothing of its own that the filling's moment
        // covers no longer does; a segment without a moment lands wherever
        // the walk stands).
        std::vector<QByteArray> fillings = TripSegmentsOf(trips);
        QByteArray fillingsOnly;
        for (QByteArray &piece : fillings) {
            std::memset(piece.data() + 80, 0, 4);
            fillingsOnly += piece;
        }
        TrackDatabase fillingDb;
        fillingDb.LoadBinary(fillingsOnly);
        const std::vector<int32_t> inTime = fillingDb.CountedInTimeOrder(TrackFilter());
        if (!inTime.empty()) {
            constexpr float kFilled = 4321.5f;
            const IbTrackRecord &first = fillingDb.GetReceived()[size_t(inTime.front())];
            int at = 0;
            // The first record at the event's millisecond or later.
            while (at < n && db.GetRecord(at).GPSTIME < first.startTime
                   && !TextUtil::NotBefore(db.GetRecord(at).GPSTIME, first.startTime))
                ++at;
            while (at < n && db.GetRecord(at).RECTYPE == RecordType::KindBreak)
                ++at;
            const bool fresh = std::none_of(fillingDb.GetReceived().begin(), fillingDb.GetReceived().end(),
                                            [](const IbTrackRecord &s) { return std::fabs(s.fuelFilled - kFilled) < 0.01f; });
            bool inTimeOrder = true;
            for (int i = 0; i < n && inTimeOrder; ++i)
                inTimeOrder = std::isfinite(db.GetRecord(i).GPSTIME)
                    && (i == 0 || !(db.GetRecord(i).GPSTIME < db.GetRecord(i - 1).GPSTIME));
            const bool moments = std::all_of(fillingDb.GetReceived().begin(), fillingDb.GetReceived().end(),
                                             [](const IbTrackRecord &s) { return std::isfinite(s.startTime); });
            if (at < n && fresh && inTimeOrder && moments) {
                db.ApplyFuelEvents(fillingDb);
                double before = 0, scale = kFilled;
                for (int i = 0; i < n; ++i) {
                    before += db.GetFuelChange(i);
                    scale += std::abs(db.GetFuelChange(i));
                }
                TrackDatabase withFilling;
                withFilling.LoadBinary(fillingsOnly + TripFuelEvent(first, kFilled, 0));
                db.ApplyFuelEvents(withFilling);
                double after = 0;
                for (int i = 0; i < n; ++i)
                    after += db.GetFuelChange(i);
                if (std::isfinite(scale))
                    FUZZ_CHECK(std::abs(after - before - kFilled) <= 1e-9 * scale);
            }
        }
        db.ApplyFuelEvents(tripDb);
    }
    if (filters & 0x4000) db.SetFilterFuelChange(real);

    // Count and walk forwards, then backwards.
    const int count = db.CountFiltered();
    FUZZ_CHECK(count >= 0 && count <= n);
    int walked = 0;
    int previous = -1;
    for (db.First(); !db.Eof(); db.Move(1)) {
        const int i = db.GetCursor();
        FUZZ_CHECK(i > previous && i < n);
        previous = i;
        ++walked;
        (void)db.GetTimeCurrent();
        (void)db.GetUtcTimeCurrent();
        (void)db.GetPositionCurrent();
        (void)db.GetSpeedCurrent();
        (void)db.GetDistanceCurrent();
        (void)db.GetFuelLevelCurrent();
        (void)db.GetFuelChangeCurrent();
        (void)db.GetTemperatureCurrent();
        (void)db.GetDirectionCurrent();
        (void)db.GetDriverIdCurrent();
        (void)db.IsEngineOnCurrent();
        (void)db.IsIgnitionOnCurrent();
        (void)db.IsDeletedCurrent();
        (void)db.IsTimeRecordCurrent();
        (void)db.HasTimeCurrent();
        (void)db.GetInputCurrent(value & 31);
        for (int k = 0; k < 4; ++k)
            (void)db.GetValue(k);
        if (walked > 200)
            break;
    }
    if (walked <= 200)
        FUZZ_CHECK(walked == count);
    int back = 0;
    for (db.Last(); !db.Eof() && back <= 200; db.Move(-1))
        ++back;
    if (back <= 200)
        FUZZ_CHECK(back == count);

    for (int i = 0; i < n; ++i) {
        (void)db.GetDistance(i);
        (void)db.GetFuelLevel(i);
        (void)db.GetFuelChange(i);
        (void)db.GetTime(i);
        (void)db.GetRecord(i);
    }
    (void)db.GetFilteredDistance();
    (void)db.GetWorkSeconds();
    (void)db.SeekTime(real);
    if (db.SetCursor(value % (n + 1))) {
        // A break row is the client's own: it keeps the mark of the record
        // after it, whatever is asked of it.
        const bool breakRow = db.GetRecordTypeCurrent() == RecordType::KindBreak;
        const bool deleted = db.IsDeletedCurrent();
        db.DeleteCurrent();
        FUZZ_CHECK(db.IsDeletedCurrent() == (breakRow ? deleted : true));
        db.RestoreCurrent();
        FUZZ_CHECK(db.IsDeletedCurrent() == (breakRow ? deleted : false));
    }
    db.Move(value);
    db.Move(value == INT_MIN ? INT_MAX : -value);

    // The charts' data of the same records, their working days dated with
    // the record times as they come (any double): a bar per day that has
    // records, and at most a year of empty days between them in all.
    HistoryCharts::ChartSettings chartSettings;
    chartSettings.samplesMode = filters & 0x8000;
    chartSettings.workingTime.from = real;
    HistoryCharts::ChartData charts;
    HistoryCharts::BuildAllCharts(db, chartSettings, charts);
    const int bars = charts.workingTime.size();
    FUZZ_CHECK(bars <= n + 367);
    FUZZ_CHECK(charts.days.dates.size() == std::max(1, bars));
    FUZZ_CHECK(charts.days.durations.size() == std::max(1, bars));
    return 0;
}
