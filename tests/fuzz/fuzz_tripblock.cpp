// Trip answers (96-byte segments with two NUL-terminated place names). The
// input is a filter (driver, input mask, period choice) and the answer: the
// raw bytes, or, when the period's top bit is set, segments described in a
// few bytes each (two vehicles, whole minutes of three days), so that copies,
// overlaps, fillings and stops of one vehicle come often.
// Checked: every whole segment is kept, a segment cut in its names ends the
// reading, trips come only from trip segments and never outnumber them, no
// drive time is negative (merged drive times are clamped, never wrapped), no
// trip ends before it starts, and no trip's drive time is longer than its
// span, whatever the segments' times; the totals' drive and working times
// are never negative either. Each vehicle's trips come in time order and
// never overlap nor repeat, and the answer's segments in another order
// (reversed or shuffled) give the same trips. For answers whose times and
// figures are those of a calendar: with an open filter the trips add up to
// the totals (distance, drive time, fillings, drains; the stops of a
// vehicle without any trip stand in the totals alone), the segments said to
// count hold the fillings the totals count and come in start order, and the
// order of the segments changes no total under the filter. Sameness: every
// segment sent again gives the same trips and totals (a copy counts once);
// a filling and a drain of amounts of their own at the moment a segment
// starts add exactly themselves to the totals (distinct events at one moment
// all count); a driver's answer gives each vehicle the trips of its own
// answer, and its totals are the vehicles' summed.
#include "common/TextUtil.h"
#include "records/TrackDatabase.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTripSegments.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double kDay = 45000.0;

void putI32(char *p, qint32 v) { qToLittleEndian<qint32>(v, p); }
void putF32(char *p, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), p); }
void putF64(char *p, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), p); }

// Seven bytes a segment: flags (vehicle, engine, ignition, filling, drain,
// private drive, out of route, driver), start minute (two bytes), length in
// minutes (signed), distance in km, litres, places.
QByteArray describedAnswer(FuzzInput &in)
{
    QByteArray out;
    while (in.Remaining() >= 7) {
        const auto flags = in.Take<uint8_t>();
        const int startMinute = in.Take<uint16_t>() % (3 * 1440);
        const int length = in.Take<int8_t>();
        const auto km = in.Take<uint8_t>();
        const auto litres = in.Take<uint8_t>();
        const auto places = in.Take<uint8_t>();
        char b[96] = {};
        putI32(b + 8, flags & 1 ? 107 : 101);
        putF64(b + 16, kDay + startMinute / 1440.0);
        putF64(b + 40, kDay + (startMinute + length) / 1440.0);
        putI32(b + 24, places & 3);
        putI32(b + 48, (places >> 4) & 3);
        putF32(b + 32, float(places));
        putF32(b + 56, float(places >> 2));
        putF64(b + 64, km);
        putF32(b + 76, flags & 8 ? float(litres) : 0.0f);
        putF32(b + 80, flags & 16 ? float(litres) / 4 : 0.0f);
        putI32(b + 84, (flags & 2 ? 0x40 : 0) | (flags & 4 ? 0x20 : 0) | (flags & 32 ? 0x800 : 0) | (places & 4 ? 1 : 0));
        putI32(b + 88, flags & 128 ? 8 : 7);
        putI32(b + 92, flags & 64 ? 0x400 : 0);
        out.append(b, 96);
        out.append("P").append(char('0' + (places & 3))).append('\0');
        out.append("Q").append(char('0' + ((places >> 4) & 3))).append('\0');
    }
    return out;
}

QByteArray joined(const std::vector<QByteArray> &segments)
{
    QByteArray out;
    for (const QByteArray &s : segments)
        out += s;
    return out;
}

// A trip to its last bit: trips that must be the same compare equal.
using TripKey = std::tuple<int32_t, uint64_t, uint64_t, int32_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, QString,
                           QString>;

TripKey tripKey(const IbTrackRecord &t)
{
    return {t.objId,
            std::bit_cast<uint64_t>(t.startTime),
            std::bit_cast<uint64_t>(t.endTime),
            t.driveSeconds,
            std::bit_cast<uint64_t>(t.distance),
            std::bit_cast<uint32_t>(t.fuelFilled),
            std::bit_cast<uint32_t>(t.fuelDrained),
            std::bit_cast<uint32_t>(t.startFuel),
            std::bit_cast<uint32_t>(t.endFuel),
            t.inputFlags,
            t.stateFlags,
            t.driverId,
            t.startLongitude,
            t.startLatitude,
            t.endLongitude,
            t.endLatitude,
            t.firstId,
            t.secondId,
            t.startPlace,
            t.endPlace};
}

// The trips vehicle by vehicle, each vehicle's in time order (the list
// names the vehicles in the order the answer first gives them).
std::vector<TripKey> tripSet(const TrackDatabase &db)
{
    std::vector<TripKey> out;
    out.reserve(size_t(db.GetTripCount()));
    for (int i = 0; i < db.GetTripCount(); ++i)
        out.push_back(tripKey(db.GetTrip(i)));
    std::stable_sort(out.begin(), out.end(),
                     [](const TripKey &a, const TripKey &b) { return std::get<0>(a) < std::get<0>(b); });
    return out;
}

// Times a calendar names and figures a tank or a road could have: where the
// sums of whole seconds are exact and nothing overflows.
bool sane(const std::vector<IbTrackRecord> &segments)
{
    const auto time = [](double t) { return std::isfinite(t) && std::fabs(t) < 1e7; };
    const auto amount = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e9; };
    return std::all_of(segments.begin(), segments.end(), [&](const IbTrackRecord &s) {
        return time(s.startTime) && time(s.endTime) && amount(s.distance) && amount(s.fuelFilled)
            && amount(s.fuelDrained) && amount(s.startFuel) && amount(s.endFuel);
    });
}

bool near(double a, double b, double scale, double relative)
{
    return std::fabs(a - b) <= relative * (scale + 1);
}

struct Totals
{
    double distance, drive, work, filled, drained, consumed, outOfTrace, privateDistance, first;
    std::vector<double> inputDistance, inputSeconds;
};

Totals totalsOf(const TrackDatabase &db)
{
    return {db.GetDistance(),           db.GetDriveSeconds(), db.GetWorkSeconds(),    db.GetFilled(),
            db.GetDrained(),            db.GetConsumed(),     db.GetOutOfTraceDistance(), db.GetPrivateDistance(),
            db.GetFirstStartTime(),     db.GetInputDistance(), db.GetInputSeconds()};
}

// Two computations of the same totals over the same segments in another
// order: whole seconds and times alike, sums of other figures to their
// rounding (scale: the sum of the magnitudes).
bool sameTotals(const Totals &a, const Totals &b, double distanceScale, double fuelScale)
{
    bool same = a.drive == b.drive && a.work == b.work && a.first == b.first
        && near(a.distance, b.distance, distanceScale, 1e-9) && near(a.outOfTrace, b.outOfTrace, distanceScale, 1e-9)
        && near(a.privateDistance, b.privateDistance, distanceScale, 1e-9)
        && near(a.filled, b.filled, fuelScale, 1e-9) && near(a.drained, b.drained, fuelScale, 1e-9)
        && near(a.consumed, b.consumed, fuelScale, 1e-9);
    for (size_t n = 0; n < a.inputDistance.size(); ++n)
        same = same && near(a.inputDistance[n], b.inputDistance[n], distanceScale, 1e-9)
            && a.inputSeconds[n] == b.inputSeconds[n];
    return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    TrackFilter filter;
    filter.driver = in.TakeBool() ? in.Take<int8_t>() : -1;
    filter.inputMask = in.TakeBool() ? in.Take<int32_t>() : -1;
    const quint8 period = in.Take<quint8>();
    const QByteArray answer = (period & 0x80) ? describedAnswer(in) : in.TakeRest();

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
    std::map<int32_t, const IbTrackRecord *> before;
    double tripDistance = 0, tripDrive = 0, tripFilled = 0, tripDrained = 0;
    bool clamped = false;
    for (int i = 0; i < db.GetTripCount(); ++i) {
        const IbTrackRecord &t = db.GetTrip(i);
        FUZZ_CHECK(t.IsTripSegment());
        FUZZ_CHECK(t.driveSeconds >= 0);
        FUZZ_CHECK(!(t.endTime < t.startTime));
        FUZZ_CHECK(t.driveSeconds <= TextUtil::DurationSecondsBetween(t.startTime, t.endTime));
        // Each vehicle's trips in time order, none overlapping (touching is
        // fine) and none there twice.
        if (const auto it = before.find(t.objId); it != before.end()) {
            const IbTrackRecord &b = *it->second;
            if (!std::isnan(t.startTime) && !std::isnan(b.endTime))
                FUZZ_CHECK(TextUtil::NotBefore(t.startTime, b.endTime));
            FUZZ_CHECK(tripKey(t) != tripKey(b));
        }
        before[t.objId] = &t;
        tripDistance += t.distance;
        tripDrive += t.driveSeconds;
        tripFilled += t.fuelFilled;
        tripDrained += t.fuelDrained;
        clamped = clamped || t.driveSeconds == std::numeric_limits<int32_t>::max();
        (void)db.GetTripStartPosition(i);
        (void)db.GetTripEndPosition(i);
        (void)db.GetTripStart(i, 1.0 / 24);
        (void)db.GetTripEnd(i, 1.0 / 24);
    }

    const bool calendar = sane(segments);
    double distanceScale = 0, eventScale = 0, fuelScale = 0;
    for (const IbTrackRecord &s : segments) {
        distanceScale += std::fabs(s.distance);
        eventScale += std::fabs(s.fuelFilled) + std::fabs(s.fuelDrained);
        fuelScale += std::fabs(s.fuelFilled) + std::fabs(s.fuelDrained) + std::fabs(s.startFuel) + std::fabs(s.endFuel);
    }

    // With an open filter the trips add up to the totals; the stops of a
    // vehicle that has no trip count in the totals alone.
    if (calendar) {
        std::map<int32_t, std::vector<QByteArray>> withoutTrip;
        const std::vector<QByteArray> pieces = TripSegmentsOf(answer);
        FUZZ_CHECK(pieces.size() == segments.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            if (before.find(segments[i].objId) == before.end())
                withoutTrip[segments[i].objId].push_back(pieces[i]);
        }
        for (const auto &[object, alone] : withoutTrip) {
            TrackDatabase apart;
            apart.LoadBinary(joined(alone));
            FUZZ_CHECK(apart.GetTripCount() == 0);
            tripDistance += apart.GetDistance();
            tripDrive += apart.GetDriveSeconds();
            tripFilled += apart.GetFilled();
            tripDrained += apart.GetDrained();
        }
        FUZZ_CHECK(near(db.GetDistance(), tripDistance, distanceScale, 1e-9));
        FUZZ_CHECK(clamped || db.GetDriveSeconds() == tripDrive);
        // The trips sum their fuel in single precision.
        FUZZ_CHECK(near(db.GetFilled(), tripFilled, eventScale, 1e-4));
        FUZZ_CHECK(near(db.GetDrained(), tripDrained, eventScale, 1e-4));
    }

    // A driver's answer gives each vehicle the trips its own answer gives,
    // whatever the other vehicles did between them; its open totals are
    // the vehicles' summed.
    {
        const std::vector<QByteArray> whole = TripSegmentsOf(answer);
        FUZZ_CHECK(whole.size() == segments.size());
        std::map<int32_t, std::vector<QByteArray>> byVehicle;
        for (size_t i = 0; i < segments.size(); ++i)
            byVehicle[segments[i].objId].push_back(whole[i]);
        if (byVehicle.size() > 1) {
            double distance = 0, drive = 0, filled = 0, drained = 0;
            for (const auto &[object, own] : byVehicle) {
                TrackDatabase alone;
                alone.LoadBinary(joined(own));
                std::vector<TripKey> inDriver, inOwn;
                for (int i = 0; i < db.GetTripCount(); ++i) {
                    if (db.GetTrip(i).objId == object)
                        inDriver.push_back(tripKey(db.GetTrip(i)));
                }
                for (int i = 0; i < alone.GetTripCount(); ++i)
                    inOwn.push_back(tripKey(alone.GetTrip(i)));
                FUZZ_CHECK(inDriver == inOwn);
                distance += alone.GetDistance();
                drive += alone.GetDriveSeconds();
                filled += alone.GetFilled();
                drained += alone.GetDrained();
            }
            if (calendar) {
                FUZZ_CHECK(near(db.GetDistance(), distance, distanceScale, 1e-9));
                FUZZ_CHECK(db.GetDriveSeconds() == drive);
                FUZZ_CHECK(near(db.GetFilled(), filled, eventScale, 1e-9));
                FUZZ_CHECK(near(db.GetDrained(), drained, eventScale, 1e-9));
            }
        }
    }

    // Distinct events at one moment all count: a filling and a drain of
    // amounts no segment holds, at the moment the first segment starts,
    // add exactly themselves to the open totals.
    if (calendar && !segments.empty()) {
        constexpr float kFilled = 4321.5f;
        constexpr float kDrained = 1234.25f;
        const bool fresh = std::none_of(segments.begin(), segments.end(), [](const IbTrackRecord &s) {
            return std::fabs(s.fuelFilled - kFilled) < 0.01f || std::fabs(s.fuelDrained - kDrained) < 0.01f;
        });
        if (fresh) {
            QByteArray more = joined(TripSegmentsOf(answer));
            more += TripFuelEvent(segments.front(), kFilled, 0);
            more += TripFuelEvent(segments.front(), 0, kDrained);
            TrackDatabase withEvents;
            withEvents.LoadBinary(more);
            const double scale = eventScale + kFilled + kDrained;
            FUZZ_CHECK(near(withEvents.GetFilled(), db.GetFilled() + kFilled, scale, 1e-9));
            FUZZ_CHECK(near(withEvents.GetDrained(), db.GetDrained() + kDrained, scale, 1e-9));
        }
    }

    if (!segments.empty()) {
        filter.from = (period & 1) ? segments.front().startTime : 0;
        filter.to = (period & 2) ? segments.back().endTime : 0;
    }
    db.ComputeTotals(filter);
    FUZZ_CHECK(db.GetDriveSeconds() >= 0);
    // The segments said to count under the filter hold the fillings it
    // counts.
    if (calendar) {
        const std::vector<bool> counted = db.CountedSegments(filter);
        FUZZ_CHECK(counted.size() == segments.size());
        double filled = 0;
        for (size_t i = 0; i < counted.size(); ++i)
            filled += counted[i] ? double(segments[i].fuelFilled) : 0.0;
        FUZZ_CHECK(near(filled, db.GetFilled(), eventScale, 1e-9));
        // The same segments in the order they are counted: by start time,
        // a time that is no number after every other one.
        const std::vector<int32_t> inTime = db.CountedInTimeOrder(filter);
        FUZZ_CHECK(size_t(std::count(counted.begin(), counted.end(), true)) == inTime.size());
        for (size_t k = 0; k < inTime.size(); ++k) {
            FUZZ_CHECK(inTime[k] >= 0 && size_t(inTime[k]) < counted.size() && counted[size_t(inTime[k])]);
            if (k > 0) {
                const double before = segments[size_t(inTime[k - 1])].startTime;
                const double at = segments[size_t(inTime[k])].startTime;
                FUZZ_CHECK(std::isnan(at) || (!std::isnan(before) && !(at < before)));
            }
        }
    }
    FUZZ_CHECK(db.GetWorkSeconds() >= 0);
    FUZZ_CHECK(db.GetInputDistance().size() == size_t(TrackDatabase::InputCount));
    FUZZ_CHECK(db.GetInputSeconds().size() == size_t(TrackDatabase::InputCount));

    // The same segments in another order (reversed, or shuffled as the
    // period byte seeds it): the same trips, and (for calendar answers) the
    // same totals under the same filter.
    std::vector<QByteArray> pieces = TripSegmentsOf(answer);
    if (pieces.size() > 1) {
        if (period & 4)
            std::reverse(pieces.begin(), pieces.end());
        else
            std::shuffle(pieces.begin(), pieces.end(), std::minstd_rand(period + 1u));
        TrackDatabase other;
        other.LoadBinary(joined(pieces));
        FUZZ_CHECK(tripSet(other) == tripSet(db));
        other.ComputeTotals(filter);
        if (calendar)
            FUZZ_CHECK(sameTotals(totalsOf(other), totalsOf(db), distanceScale, fuelScale));
    }

    // A copy counts once: every segment sent again after the answer gives
    // the same trips and, under the same filter, the same totals.
    if (const std::vector<QByteArray> once = TripSegmentsOf(answer); !once.empty()) {
        TrackDatabase twice;
        twice.LoadBinary(joined(once) + joined(once));
        FUZZ_CHECK(tripSet(twice) == tripSet(db));
        twice.ComputeTotals(filter);
        if (calendar)
            FUZZ_CHECK(sameTotals(totalsOf(twice), totalsOf(db), distanceScale, fuelScale));
    }
    return 0;
}
