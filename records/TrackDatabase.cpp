#include "records/TrackDatabase.h"

#include "common/TextUtil.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Trip segments with a pause of up to ten minutes between them join into one
// trip. Day-based times carry rounding errors of some microseconds, so a
// pause of exactly ten minutes is allowed a millisecond of slack.
constexpr double kMergePause = (600.0 + 0.001) / 86400.0;
// Fuel events at or above this many litres keep a trip segment apart.
constexpr float kFuelEventLimit = 0.001f;
constexpr double kMsecsPerDay = 86400000.0;

int32_t readInt32(const char *p) { return qFromLittleEndian<qint32>(p); }
float readFloat(const char *p) { return std::bit_cast<float>(qFromLittleEndian<quint32>(p)); }
double readDouble(const char *p) { return std::bit_cast<double>(qFromLittleEndian<quint64>(p)); }

// Reads a NUL-terminated UTF-8 text starting at pos. Returns false when the
// answer ends before the NUL; otherwise pos moves past the NUL.
bool readPlace(const QByteArray &answer, qsizetype &pos, QString &out)
{
    const char *begin = answer.constData() + pos;
    const qsizetype left = answer.size() - pos;
    const void *nul = std::memchr(begin, '\0', size_t(left));
    if (!nul)
        return false;
    const qsizetype len = static_cast<const char *>(nul) - begin;
    out = QString::fromUtf8(begin, len);
    pos += len + 1;
    return true;
}

// The time that the segments counted so far took, as disjoint spans in time
// order. A segment sent twice, or lying inside or across another one of the
// same vehicle, counts each moment once: a vehicle drives one road at a time.
class TakenTime
{
public:
    // What of a segment's span no segment before it took.
    struct Fresh
    {
        // Nothing of it was taken: it counts as it stands, exactly.
        bool whole = true;
        // Otherwise the parts not taken before, in time order, and their
        // share of its length (0 to 1).
        std::vector<std::pair<double, double>> parts;
        double share = 1;

        // Every moment of it was counted before: a repeat.
        bool Repeated() const { return !whole && parts.empty(); }
    };

    // The fresh parts of [from, to], which are taken from now on. A span of
    // no length (an end at or before its start, a time that is no number)
    // takes no time and comes back whole.
    Fresh Take(double from, double to)
    {
        Fresh fresh;
        if (!(to > from))
            return fresh;
        // Spans that end before from or start after to keep apart; those
        // that touch it are joined to it.
        const auto first = std::partition_point(m_spans.begin(), m_spans.end(),
                                                [from](const Span &s) { return s.second < from; });
        auto last = first;
        double cursor = from;
        double freshLength = 0;
        while (last != m_spans.end() && !(last->first > to)) {
            if (last->second > from && last->first < to) {
                fresh.whole = false;
                if (last->first > cursor) {
                    fresh.parts.emplace_back(cursor, last->first);
                    freshLength += last->first - cursor;
                }
                cursor = std::max(cursor, last->second);
            }
            ++last;
        }
        if (!fresh.whole) {
            if (cursor < to) {
                fresh.parts.emplace_back(cursor, to);
                freshLength += to - cursor;
            }
            // Lengths to the millisecond, as times are compared: day-based
            // times carry rounding errors of some microseconds.
            const double lengthMs = std::round((to - from) * kMsecsPerDay);
            fresh.share =
                lengthMs > 0 ? std::round(freshLength * kMsecsPerDay) / lengthMs : freshLength / (to - from);
            // Spans beyond any calendar (only broken data has them) can give
            // no number: such a segment counts as it stands unless nothing of
            // it is new.
            if (!(fresh.share >= 0 && fresh.share <= 1))
                fresh.share = fresh.parts.empty() ? 0 : 1;
        }
        if (first == last) {
            m_spans.insert(first, Span(from, to));
        } else {
            *first = Span(std::min(from, first->first), std::max(to, std::prev(last)->second));
            m_spans.erase(std::next(first), last);
        }
        return fresh;
    }

private:
    using Span = std::pair<double, double>;
    std::vector<Span> m_spans;
};

// The part of a segment's distance that its fresh time carries; the whole
// figure when nothing of it was taken before.
double freshDistance(const IbTrackRecord &s, const TakenTime::Fresh &fresh)
{
    return fresh.whole ? s.distance : s.distance * fresh.share;
}

int64_t freshDriveSeconds(const IbTrackRecord &s, const TakenTime::Fresh &fresh)
{
    if (fresh.whole || !s.IsTripSegment())
        return s.driveSeconds;
    // Each part as the segment's own drive time is counted: the span between
    // the whole seconds its ends are shown at.
    int64_t seconds = 0;
    for (const auto &[from, to] : fresh.parts)
        seconds += TextUtil::DurationSecondsBetween(from, to);
    return seconds;
}

// A segment that ends before it starts worked no time.
double workSecondsBetween(double from, double to)
{
    return double(std::max<int64_t>(
        0, TextUtil::WholeSeconds(TextUtil::WholeSecondTime(to) - TextUtil::WholeSecondTime(from))));
}

double freshWorkSeconds(const IbTrackRecord &s, const TakenTime::Fresh &fresh)
{
    if (fresh.whole)
        return workSecondsBetween(s.startTime, s.endTime);
    double seconds = 0;
    for (const auto &[from, to] : fresh.parts)
        seconds += workSecondsBetween(from, to);
    return seconds;
}

// Adds what a segment brings that its trip did not hold yet: the distance
// of its fresh time and, unless it is a repeat, its fuel events.
void addFresh(IbTrackRecord &trip, const IbTrackRecord &s, const TakenTime::Fresh &fresh)
{
    trip.distance += freshDistance(s, fresh);
    if (!fresh.Repeated()) {
        trip.fuelFilled += s.fuelFilled;
        trip.fuelDrained += s.fuelDrained;
    }
}

// Adds one received segment to the trips: it joins the last trip, adds to it
// as a stop, starts a new one or is no trip at all. tripTime is the time the
// last trip's segments took.
void addToTrips(std::vector<IbTrackRecord> &trips, TakenTime &tripTime, const IbTrackRecord &s)
{
    // A driver's answer holds one vehicle's segments after another's: a
    // segment joins the trip before it only when both are of one object.
    IbTrackRecord *last = trips.empty() || trips.back().objId != s.objId ? nullptr : &trips.back();

    if (!s.IsTripSegment()) {
        // A stop belongs to the trip before it: its distance and its fuel
        // events count there, a stop sent twice once.
        if (last)
            addFresh(*last, s, tripTime.Take(s.startTime, s.endTime));
        return;
    }

    if (last) {
        IbTrackRecord &trip = *last;
        if (s.startTime - trip.endTime < kMergePause && s.fuelFilled < kFuelEventLimit
            && s.fuelDrained < kFuelEventLimit) {
            // A segment that overlaps the trip or lies before it (a negative
            // pause) joins it too: the trip then spans every segment it
            // holds, never ending before one of them nor starting after one.
            if (s.startTime < trip.startTime) {
                trip.startTime = s.startTime;
                trip.startLongitude = s.startLongitude;
                trip.startLatitude = s.startLatitude;
                trip.startFuel = s.startFuel;
                trip.startPlace = s.startPlace;
            }
            if (!(s.endTime < trip.endTime)) {
                trip.endTime = s.endTime;
                trip.endLongitude = s.endLongitude;
                trip.endLatitude = s.endLatitude;
                trip.endFuel = s.endFuel;
                trip.endPlace = s.endPlace;
            }
            // Only the time no segment of the trip took yet adds to its drive
            // time and distance: a segment sent twice or lying inside the
            // trip adds nothing, one across its end the part beyond it.
            const TakenTime::Fresh fresh = tripTime.Take(s.startTime, s.endTime);
            addFresh(trip, s, fresh);
            // Summed wide and clamped: the times come from the server, and
            // many long segments must not wrap the trip's drive time. Never
            // more than the trip's own span.
            const int64_t drive = int64_t(trip.driveSeconds) + freshDriveSeconds(s, fresh);
            const int32_t span = std::max(0, TextUtil::DurationSecondsBetween(trip.startTime, trip.endTime));
            trip.driveSeconds = int32_t(std::clamp<int64_t>(drive, 0, span));
            trip.inputFlags |= s.inputFlags;
            trip.stateFlags |= s.stateFlags;
            return;
        }
    }

    if (s.distance > 0 || s.driveSeconds > 0 || s.fuelFilled > 0 || s.fuelDrained > 0) {
        trips.push_back(s);
        // A segment that ends before it starts takes no time: its trip ends
        // where it starts.
        IbTrackRecord &trip = trips.back();
        if (trip.endTime < trip.startTime)
            trip.endTime = trip.startTime;
        tripTime = TakenTime();
        tripTime.Take(trip.startTime, trip.endTime);
    }
}

} // namespace

void DbTrackDataBase::AssignBinary(const char *d)
{
    firstId = readInt32(d + 0);
    secondId = readInt32(d + 4);
    objId = readInt32(d + 8);
    startTime = readDouble(d + 16);
    startLongitude = readInt32(d + 24);
    startLatitude = readInt32(d + 28);
    startFuel = readFloat(d + 32);
    endTime = readDouble(d + 40);
    endLongitude = readInt32(d + 48);
    endLatitude = readInt32(d + 52);
    endFuel = readFloat(d + 56);
    distance = readDouble(d + 64);
    driveSeconds = readInt32(d + 72);
    fuelFilled = readFloat(d + 76);
    fuelDrained = readFloat(d + 80);
    inputFlags = readInt32(d + 84);
    driverId = readInt32(d + 88);
    stateFlags = readInt32(d + 92);
}

bool TrackFilter::Passes(const DbTrackDataBase &s) const
{
    // To the millisecond: a segment at a limit's second is within it.
    if (from > 1 && !TextUtil::NotBefore(s.startTime, from))
        return false;
    if (to > 1 && !TextUtil::NotBefore(to, s.endTime))
        return false;
    if (driver != -1 && s.driverId != driver)
        return false;
    if (inputMask != -1 && (inputMask & s.inputFlags) == 0)
        return false;
    return true;
}

TrackDatabase::TrackDatabase()
    : m_inputDistance(InputCount, 0.0), m_inputSeconds(InputCount, 0.0)
{
}

void TrackDatabase::LoadBinary(const QByteArray &answer)
{
    m_received.clear();
    m_trips.clear();
    TakenTime tripTime;

    qsizetype pos = 0;
    while (pos + DbTrackDataBase::Size <= answer.size()) {
        IbTrackRecord segment;
        segment.AssignBinary(answer.constData() + pos);
        qsizetype next = pos + DbTrackDataBase::Size;
        // A segment cut inside its names is not whole; keep what came before.
        if (!readPlace(answer, next, segment.startPlace) || !readPlace(answer, next, segment.endPlace))
            break;
        pos = next;

        // The server's own figure is not used: the drive time is the
        // segment's duration, rounded so that half a second rounds down; it
        // is the span between the whole seconds its start and end are shown
        // at (TextUtil::WholeSecondTime), so that a trip's times and its
        // drive time agree wherever both are shown. A segment that ends
        // before it starts drove no time.
        segment.driveSeconds = segment.IsTripSegment()
            ? std::max(0, TextUtil::DurationSecondsBetween(segment.startTime, segment.endTime)) : 0;

        m_received.push_back(std::move(segment));
        addToTrips(m_trips, tripTime, m_received.back());
    }

    ComputeTotals(TrackFilter());
}

void TrackDatabase::ComputeTotals(const TrackFilter &filter)
{
    m_distance = m_privateDistance = m_outOfTraceDistance = 0;
    m_driveSeconds = m_filled = m_drained = 0;
    m_consumed = m_consumedMinusDrained = 0;
    m_firstStartFuel = m_lastEndFuel = 0;
    m_workSeconds = 0;
    m_firstStartTime = m_lastEndTime = 0;
    m_inputDistance.assign(InputCount, 0.0);
    m_inputSeconds.assign(InputCount, 0.0);

    const IbTrackRecord *first = nullptr;
    const IbTrackRecord *last = nullptr;
    // The fuel used is counted per tank: from each object's first counted
    // start to its last counted end (a driver's answer holds several).
    struct Tank
    {
        int objId;
        float firstStartFuel;
        float lastEndFuel;
    };
    std::vector<Tank> tanks;
    std::unordered_map<int32_t, size_t> tankOf;
    // Each vehicle's moments count once, whatever segments cover them twice.
    std::unordered_map<int32_t, TakenTime> taken;
    for (const IbTrackRecord &s : m_received) {
        if (!filter.Passes(s))
            continue;
        if (!first)
            first = &s;
        last = &s;
        if (tanks.empty() || tanks.back().objId != s.objId) {
            const auto [at, added] = tankOf.try_emplace(s.objId, tanks.size());
            if (added)
                tanks.push_back({s.objId, s.startFuel, s.endFuel});
            else
                tanks[at->second].lastEndFuel = s.endFuel;
        } else {
            tanks.back().lastEndFuel = s.endFuel;
        }
        const TakenTime::Fresh fresh = taken[s.objId].Take(s.startTime, s.endTime);
        const double distance = freshDistance(s, fresh);
        const double driveSeconds = double(freshDriveSeconds(s, fresh));
        m_distance += distance;
        m_driveSeconds += driveSeconds;
        if (!fresh.Repeated()) {
            m_filled += s.fuelFilled;
            m_drained += s.fuelDrained;
        }
        if (!s.IsInTrace())
            m_outOfTraceDistance += distance;
        if (s.IsPrivateDrive())
            m_privateDistance += distance;
        if (s.inputFlags & (DbTrackDataBase::InputEngine | DbTrackDataBase::InputIgnition))
            m_workSeconds += freshWorkSeconds(s, fresh);
        for (int n = 0; n < InputCount; ++n) {
            if (s.GetInput(n)) {
                m_inputDistance[n] += distance;
                m_inputSeconds[n] += driveSeconds;
            }
        }
    }

    if (first) {
        m_firstStartTime = first->startTime;
        m_firstStartFuel = first->startFuel;
        m_lastEndTime = last->endTime;
        m_lastEndFuel = last->endFuel;
        double used = 0;
        for (const Tank &tank : tanks)
            used += double(tank.firstStartFuel) - double(tank.lastEndFuel);
        m_consumed = used + m_filled;
        m_consumedMinusDrained = m_consumed - m_drained;
    }
}

const IbTrackRecord &TrackDatabase::GetTrip(int i) const
{
    if (i < 0 || i >= GetTripCount())
        MapAssert("i >= 0 && i < GetTripCount()", __FILE__, __LINE__);
    return m_trips[size_t(i)];
}

MapPoint TrackDatabase::GetTripStartPosition(int i) const
{
    const IbTrackRecord &t = GetTrip(i);
    return MapPoint(t.startLongitude, t.startLatitude);
}

MapPoint TrackDatabase::GetTripEndPosition(int i) const
{
    const IbTrackRecord &t = GetTrip(i);
    return MapPoint(t.endLongitude, t.endLatitude);
}
