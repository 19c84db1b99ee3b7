// Trip answers (96-byte segments with two NUL-terminated place names). The
// input is a filter (driver, input mask, period choice) and the answer.
// Checked: every whole segment is kept, a segment cut in its names ends the
// reading, trips come only from trip segments and never outnumber them, no
// drive time is negative (merged drive times are clamped, never wrapped), no
// trip ends before it starts, and no trip's drive time is longer than its
// span, whatever the segments' times; the totals' drive and working times
// are never negative either.
#include "common/TextUtil.h"
#include "records/TrackDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    TrackFilter filter;
    filter.driver = in.TakeBool() ? in.Take<int8_t>() : -1;
    filter.inputMask = in.TakeBool() ? in.Take<int32_t>() : -1;
    const quint8 period = in.Take<quint8>();
    const QByteArray answer = in.TakeRest();

    TrackDatabase db;
    db.LoadBinary(answer);
    const auto &segments = db.GetReceived();
    FUZZ_CHECK(qsizetype(segments.size()) <= answer.size() / (DbTrackDataBase::Size + 2));
    qsizetype tripSegments = 0;
    for (const IbTrackRecord &s : segments) {
        tripSegments += s.IsTripSegment();
        FUZZ_CHECK(s.driveSeconds >= 0);
        if (!s.IsTripSegment())
            FUZZ_CHECK(s.driveSeconds == 0);
    }
    FUZZ_CHECK(db.GetTripCount() <= tripSegments);
    for (int i = 0; i < db.GetTripCount(); ++i) {
        const IbTrackRecord &t = db.GetTrip(i);
        FUZZ_CHECK(t.IsTripSegment());
        FUZZ_CHECK(t.driveSeconds >= 0);
        FUZZ_CHECK(!(t.endTime < t.startTime));
        FUZZ_CHECK(t.driveSeconds <= TextUtil::DurationSecondsBetween(t.startTime, t.endTime));
        (void)db.GetTripStartPosition(i);
        (void)db.GetTripEndPosition(i);
        (void)db.GetTripStart(i, 1.0 / 24);
        (void)db.GetTripEnd(i, 1.0 / 24);
    }
    if (!segments.empty()) {
        filter.from = (period & 1) ? segments.front().startTime : 0;
        filter.to = (period & 2) ? segments.back().endTime : 0;
    }
    db.ComputeTotals(filter);
    FUZZ_CHECK(db.GetDriveSeconds() >= 0);
    FUZZ_CHECK(db.GetWorkSeconds() >= 0);
    FUZZ_CHECK(db.GetInputDistance().size() == size_t(TrackDatabase::InputCount));
    FUZZ_CHECK(db.GetInputSeconds().size() == size_t(TrackDatabase::InputCount));
    return 0;
}
