#include "records/TrackDatabase.h"

#include "common/TextUtil.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <compare>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <set>
#include <tuple>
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

// A segment without length: one that ends where or before it starts, or
// whose times are no numbers. It takes no time, only its moment.
bool isPoint(const DbTrackDataBase &s)
{
    return !(s.endTime > s.startTime);
}

// Times in time order, a time that is no number after every other one.
int compareTimes(double a, double b)
{
    const bool noA = std::isnan(a);
    const bool noB = std::isnan(b);
    if (noA || noB)
        return int(noA) - int(noB);
    return a < b ? -1 : b < a ? 1 : 0;
}

template <typename T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Every figure of two segments, so that segments that tie in time still
// come in one order whatever order the answer gave them. Numbers compare by
// their bits: any fixed order will do, and it holds for values that are no
// numbers too.
int compareContents(const IbTrackRecord &a, const IbTrackRecord &b)
{
    const auto bits = [](const IbTrackRecord &s) {
        return std::make_tuple(std::bit_cast<uint64_t>(s.startTime), std::bit_cast<uint64_t>(s.endTime),
                               std::bit_cast<uint64_t>(s.distance), std::bit_cast<uint32_t>(s.fuelFilled),
                               std::bit_cast<uint32_t>(s.fuelDrained), std::bit_cast<uint32_t>(s.startFuel),
                               std::bit_cast<uint32_t>(s.endFuel), s.inputFlags, s.stateFlags, s.driverId,
                               s.startLongitude, s.startLatitude, s.endLongitude, s.endLatitude, s.firstId,
                               s.secondId, s.driveSeconds);
    };
    if (const int c = compareValues(bits(a), bits(b)))
        return c;
    if (const int c = a.startPlace.compare(b.startPlace))
        return c;
    return a.endPlace.compare(b.endPlace);
}

// What orders a segment among the others, held together so that sorting
// reads no segment but where two tie in time.
struct TimeKey
{
    double start;
    double end;
    int32_t objId;
    int32_t segment;
    int32_t vehicle;
    bool point;
};

// Two moments that are one to the millisecond, as times are compared
// (day-based times carry rounding errors of some microseconds).
bool sameMoment(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return TextUtil::NotBefore(a, b) && TextUtil::NotBefore(b, a);
}

// A segment that ends before it starts worked no time.
double workSecondsBetween(double from, double to)
{
    return double(std::max<int64_t>(
        0, TextUtil::WholeSeconds(TextUtil::WholeSecondTime(to) - TextUtil::WholeSecondTime(from))));
}

// Working time is that of the segments with the engine or the ignition on.
bool works(const DbTrackDataBase &s)
{
    return s.inputFlags & (DbTrackDataBase::InputEngine | DbTrackDataBase::InputIgnition);
}

// A figure rounded to the unit it is compared in (milliseconds of a
// day-based time, millilitres, metres): what lies closer than that is the
// same figure. A value too large to round, or no number, stands as itself.
struct Rounded
{
    int64_t value = 0;
    bool itself = false;

    auto operator<=>(const Rounded &) const = default;
};

Rounded roundedTo(double v, double unitsPerValue)
{
    // Well inside 64 bits once rounded.
    constexpr double kLimit = 9e15;
    const double scaled = v * unitsPerValue;
    if (std::fabs(scaled) < kLimit)
        return Rounded{std::llround(scaled), false};
    // Every value that is no number is one, as time order takes them.
    if (std::isnan(v))
        return Rounded{0, true};
    return Rounded{int64_t(std::bit_cast<uint64_t>(v)), true};
}

Rounded timeFigure(double t)
{
    return roundedTo(t, kMsecsPerDay);
}

Rounded litres(float v)
{
    return roundedTo(double(v), 1000.0);
}

// Every figure of a segment that tells what happened, each to the unit it
// is compared in: its times to the millisecond, as times are compared
// everywhere (day-based times carry rounding errors of some microseconds);
// its fuel levels, fillings and drains to the millilitre; its distance to
// the metre; its positions, inputs, state and driver exactly. Segments of
// one vehicle with the same figures are one segment the server sent twice.
// The identifiers (the server's, not read) and the place names (the
// server's texts for the positions) tell nothing of what happened.
struct Figures
{
    Rounded start;
    Rounded end;
    Rounded distance;
    Rounded filled;
    Rounded drained;
    Rounded startFuel;
    Rounded endFuel;
    int32_t startLongitude;
    int32_t startLatitude;
    int32_t endLongitude;
    int32_t endLatitude;
    int32_t inputFlags;
    int32_t stateFlags;
    int32_t driverId;

    explicit Figures(const DbTrackDataBase &s)
        : start(timeFigure(s.startTime)), end(timeFigure(s.endTime)), distance(roundedTo(s.distance, 1000.0)),
          filled(litres(s.fuelFilled)), drained(litres(s.fuelDrained)), startFuel(litres(s.startFuel)),
          endFuel(litres(s.endFuel)), startLongitude(s.startLongitude), startLatitude(s.startLatitude),
          endLongitude(s.endLongitude), endLatitude(s.endLatitude), inputFlags(s.inputFlags),
          stateFlags(s.stateFlags), driverId(s.driverId)
    {
    }

    auto operator<=>(const Figures &) const = default;
};

// A filling or a drain: what a segment holds of its own beyond its time.
bool hasFuelEvent(const DbTrackDataBase &s)
{
    return s.fuelFilled != 0 || s.fuelDrained != 0;
}

// What one segment counts for once its vehicle's earlier segments are
// counted.
struct Counted
{
    // False when it adds nothing at all: a copy of a segment counted before
    // (the same figures), or one whose every moment was counted before and
    // that holds no filling or drain.
    bool counts = true;
    // False when every moment of it was counted before: it still adds its
    // own filling and drain, but no distance, no time and no trip of its
    // own.
    bool newTime = true;
    // Part of it was counted before: only the time from `from` to its end is
    // new, and it starts where `startsAt` ended (the segment whose end
    // covered its start).
    bool cut = false;
    double from = 0;
    const IbTrackRecord *startsAt = nullptr;
    double distance = 0;
    int64_t driveSeconds = 0;
};

// The segments of one vehicle taken so far that start at the moment being
// taken (to the millisecond). Segments come in time order, and the ones
// whose starts round to one millisecond come one after another, so a copy
// (whose start is the same figure) is found among them, and they are
// forgotten once a later moment starts. Most moments start one segment:
// a start is rounded only when it lies near the moment's, the other figures
// are looked at only when another segment starts there too, and a moment
// that starts many is looked up in order, so that the cost stays n log n.
class SameStart
{
public:
    // True when a segment with the same figures was taken before.
    bool Again(const DbTrackDataBase &s)
    {
        // Starts further apart than this are two moments, however they round.
        constexpr double kApart = 2.0 / kMsecsPerDay;
        if (m_run.empty() || std::fabs(s.startTime - m_run.front()->startTime) > kApart
            || timeFigure(s.startTime) != timeFigure(m_run.front()->startTime)) {
            if (m_run.size() == 1) {
                m_run.front() = &s;
            } else {
                m_run.assign(1, &s);
                m_ordered.clear();
            }
            return false;
        }
        const Figures figures(s);
        if (!m_ordered.empty())
            return !m_ordered.insert(figures).second;
        for (const DbTrackDataBase *taken : m_run) {
            if (Figures(*taken) == figures)
                return true;
        }
        m_run.push_back(&s);
        if (m_run.size() > kFewSegments) {
            for (const DbTrackDataBase *taken : m_run)
                m_ordered.insert(Figures(*taken));
        }
        return false;
    }

private:
    static constexpr size_t kFewSegments = 8;

    // The segments taken at this moment, while they are few; then their
    // figures in order.
    std::vector<const DbTrackDataBase *> m_run;
    std::set<Figures> m_ordered;
};

// The time that one vehicle's segments counted so far took. Segments come
// in time order (OrderByTime), so all of it that reaches past a
// segment's start is one span from that start to the latest end so far:
// the new part of a segment is at most one span, from that end to its own.
class VehicleTime
{
public:
    Counted Take(const IbTrackRecord &s)
    {
        Counted c;
        if (m_sameStart.Again(s)) {
            c.counts = false;
            c.newTime = false;
            return c;
        }
        const double from = s.startTime;
        const double to = s.endTime;
        if (!isPoint(s)) {
            if (m_any && m_end > from) {
                // To the millisecond, as times are compared.
                if (TextUtil::NotBefore(m_end, to))
                    return covered(s);
                c.cut = true;
                c.from = m_end;
                c.startsAt = m_endOf;
            }
            if (!m_any || to > m_end) {
                m_end = to;
                m_endOf = &s;
            }
            m_any = true;
        } else {
            // A moment inside a counted span, or one counted before, adds no
            // time; one where a span ends is new.
            if ((m_any && m_end > from) || (m_havePoint && sameMoment(from, m_point)))
                return covered(s);
            m_havePoint = true;
            m_point = from;
        }

        if (!c.cut) {
            c.distance = s.distance;
            c.driveSeconds = s.driveSeconds;
            return c;
        }
        // Lengths to the millisecond, as times are compared.
        const double lengthMs = std::round((to - from) * kMsecsPerDay);
        double share = lengthMs > 0 ? std::round((to - c.from) * kMsecsPerDay) / lengthMs : (to - c.from) / (to - from);
        // Spans beyond any calendar (only broken data has them) can give no
        // number: such a part counts as the segment stands.
        if (!(share >= 0 && share <= 1))
            share = 1;
        c.distance = s.distance * share;
        // As a segment's own drive time: the span between the whole seconds
        // its ends are shown at.
        c.driveSeconds = s.IsTripSegment() ? std::max(0, TextUtil::DurationSecondsBetween(c.from, to)) : 0;
        return c;
    }

private:
    // Every moment of it was counted before, by segments with other
    // figures: what it holds of its own is its filling and its drain.
    static Counted covered(const DbTrackDataBase &s)
    {
        Counted c;
        c.newTime = false;
        c.counts = hasFuelEvent(s);
        return c;
    }

    SameStart m_sameStart;
    bool m_any = false;
    double m_end = 0;
    const IbTrackRecord *m_endOf = nullptr;
    bool m_havePoint = false;
    double m_point = 0;
};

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
    }

    OrderByTime();
    BuildTrips();
    ComputeTotals(TrackFilter());
}

void TrackDatabase::OrderByTime()
{
    const auto count = int32_t(m_received.size());
    std::vector<TimeKey> keys(static_cast<size_t>(count));
    std::unordered_map<int32_t, int32_t> vehicleOf;
    m_vehicleCount = 0;
    int32_t vehicle = -1;
    for (int32_t i = 0; i < count; ++i) {
        const IbTrackRecord &s = m_received[size_t(i)];
        // An answer holds one vehicle's segments after another's.
        if (i == 0 || s.objId != m_received[size_t(i) - 1].objId) {
            const auto [at, added] = vehicleOf.try_emplace(s.objId, m_vehicleCount);
            if (added)
                ++m_vehicleCount;
            vehicle = at->second;
        }
        keys[size_t(i)] = TimeKey{s.startTime, s.endTime, s.objId, i, vehicle, isPoint(s)};
    }
    // By start time; at one start, a moment before a span (a filling at the
    // very moment a trip starts is not inside it), and a longer span before
    // a shorter one (what lies inside it is covered by it); then by object
    // and by every figure, so that the answer's order changes nothing.
    // Segments equal in every figure keep the answer's order: which of them
    // comes first changes nothing but which one a trip names as its first.
    const auto before = [this](const TimeKey &a, const TimeKey &b) {
        if (const int c = compareTimes(a.start, b.start))
            return c < 0;
        if (a.point != b.point)
            return a.point;
        if (!a.point) {
            if (const int c = compareTimes(a.end, b.end))
                return c > 0;
        }
        if (a.objId != b.objId)
            return a.objId < b.objId;
        if (const int c = compareContents(m_received[size_t(a.segment)], m_received[size_t(b.segment)]))
            return c < 0;
        return a.segment < b.segment;
    };
    // An answer in time order (the common one) is sorted as it stands but
    // for a few segments sent again later: those alone are sorted and
    // merged in. Whatever comes out of order is sorted, so the order costs
    // n log n at most.
    std::vector<TimeKey> late;
    auto inOrder = keys.begin();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (inOrder != keys.begin() && before(*it, *std::prev(inOrder)))
            late.push_back(*it);
        else
            *inOrder++ = *it;
    }
    if (!late.empty()) {
        std::sort(late.begin(), late.end(), before);
        const auto kept = inOrder - keys.begin();
        std::copy(late.begin(), late.end(), inOrder);
        std::inplace_merge(keys.begin(), keys.begin() + kept, keys.end(), before);
    }
    m_timeOrder.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        m_timeOrder[size_t(i)] = Counting{keys[size_t(i)].segment, keys[size_t(i)].vehicle};
}

void TrackDatabase::BuildTrips()
{
    // The trips as they are made, in time order, each with its vehicle, the
    // first of its segments in the answer and the received segments' texts
    // that name its places (copied once the trips are made).
    std::vector<DbTrackDataBase> made;
    struct Place
    {
        int32_t vehicle;
        int32_t firstSegment;
        const QString *start;
        const QString *end;
    };
    std::vector<Place> places;
    std::vector<VehicleTime> time(static_cast<size_t>(m_vehicleCount));
    // Each vehicle's latest trip, and what came before its first one.
    std::vector<int32_t> latest(static_cast<size_t>(m_vehicleCount), -1);
    struct BeforeFirst
    {
        bool any = false;
        double distance = 0;
        float filled = 0;
        float drained = 0;
    };
    std::vector<BeforeFirst> beforeFirst(static_cast<size_t>(m_vehicleCount));

    // A stop, a trip segment with too little in it to make a trip, or a
    // filling or drain at a moment counted before counts with its vehicle's
    // trip before it (and before the first trip, with that first trip), so
    // that every figure the totals count stands in a trip.
    const auto addAside = [&](int32_t vehicle, const IbTrackRecord &s, const Counted &c) {
        if (const int32_t t = latest[size_t(vehicle)]; t >= 0) {
            DbTrackDataBase &trip = made[size_t(t)];
            trip.distance += c.distance;
            trip.fuelFilled += s.fuelFilled;
            trip.fuelDrained += s.fuelDrained;
            return;
        }
        BeforeFirst &b = beforeFirst[size_t(vehicle)];
        b.any = true;
        b.distance += c.distance;
        b.filled += s.fuelFilled;
        b.drained += s.fuelDrained;
    };

    for (const Counting &k : m_timeOrder) {
        const IbTrackRecord &s = m_received[size_t(k.segment)];
        const Counted c = time[size_t(k.vehicle)].Take(s);
        if (!c.counts)
            continue;
        // A filling or a drain at a moment its vehicle's trip or stop counted
        // before is an event of its own: it counts where that moment counts.
        if (!s.IsTripSegment() || !c.newTime) {
            addAside(k.vehicle, s, c);
            continue;
        }

        // A segment joins its own vehicle's latest trip, as the vehicle's
        // own answer joins it: in a driver's answer another vehicle's trip
        // between the two is no pause of this one.
        const double start = c.cut ? c.from : s.startTime;
        const int32_t joins = latest[size_t(k.vehicle)];
        if (joins >= 0 && start - made[size_t(joins)].endTime < kMergePause && s.fuelFilled < kFuelEventLimit
            && s.fuelDrained < kFuelEventLimit) {
            DbTrackDataBase &trip = made[size_t(joins)];
            Place &place = places[size_t(joins)];
            if (!(s.endTime < trip.endTime)) {
                trip.endTime = s.endTime;
                trip.endLongitude = s.endLongitude;
                trip.endLatitude = s.endLatitude;
                trip.endFuel = s.endFuel;
                place.end = &s.endPlace;
            }
            trip.distance += c.distance;
            trip.fuelFilled += s.fuelFilled;
            trip.fuelDrained += s.fuelDrained;
            // Summed wide and clamped: the times come from the server, and
            // many long segments must not wrap the trip's drive time. Never
            // more than the trip's own span.
            const int64_t drive = int64_t(trip.driveSeconds) + c.driveSeconds;
            const int32_t span = std::max(0, TextUtil::DurationSecondsBetween(trip.startTime, trip.endTime));
            trip.driveSeconds = int32_t(std::clamp<int64_t>(drive, 0, span));
            trip.inputFlags |= s.inputFlags;
            trip.stateFlags |= s.stateFlags;
            place.firstSegment = std::min(place.firstSegment, k.segment);
            continue;
        }

        if (!(c.distance > 0 || c.driveSeconds > 0 || s.fuelFilled > 0 || s.fuelDrained > 0)) {
            addAside(k.vehicle, s, c);
            continue;
        }
        made.push_back(s);
        DbTrackDataBase &trip = made.back();
        Place place{k.vehicle, k.segment, &s.startPlace, &s.endPlace};
        if (c.cut) {
            // Its start was counted before: the trip starts where the time
            // counted before ends, at the place that segment ended.
            const IbTrackRecord &at = *c.startsAt;
            trip.startTime = c.from;
            trip.startLongitude = at.endLongitude;
            trip.startLatitude = at.endLatitude;
            trip.startFuel = at.endFuel;
            place.start = &at.endPlace;
            trip.distance = c.distance;
            trip.driveSeconds = int32_t(std::clamp<int64_t>(c.driveSeconds, 0, INT32_MAX));
        }
        // A segment that ends before it starts takes no time: its trip ends
        // where it starts.
        if (trip.endTime < trip.startTime)
            trip.endTime = trip.startTime;
        BeforeFirst &b = beforeFirst[size_t(k.vehicle)];
        if (b.any) {
            trip.distance += b.distance;
            trip.fuelFilled += b.filled;
            trip.fuelDrained += b.drained;
            b = BeforeFirst();
        }
        latest[size_t(k.vehicle)] = int32_t(made.size()) - 1;
        places.push_back(place);
    }

    // Each trip where the answer puts its first segment, each vehicle's
    // trips in time order: an answer in time order, or one vehicle's
    // segments after another's, lists the trips as it gives them.
    const auto count = int32_t(made.size());
    std::vector<int32_t> byAnswer(made.size());
    std::iota(byAnswer.begin(), byAnswer.end(), 0);
    const auto firstInAnswer = [&places](int32_t a, int32_t b) {
        return places[size_t(a)].firstSegment < places[size_t(b)].firstSegment;
    };
    if (!std::is_sorted(byAnswer.begin(), byAnswer.end(), firstInAnswer))
        std::sort(byAnswer.begin(), byAnswer.end(), firstInAnswer);
    // Each vehicle's trips in the order they were made (time order), one
    // vehicle's after another's; next[v] is where vehicle v's begin.
    std::vector<size_t> next(static_cast<size_t>(m_vehicleCount) + 1, 0);
    for (const Place &p : places)
        ++next[size_t(p.vehicle) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<int32_t> byVehicle(made.size());
    {
        std::vector<size_t> fill(next);
        for (int32_t t = 0; t < count; ++t)
            byVehicle[fill[size_t(places[size_t(t)].vehicle)]++] = t;
    }
    m_trips.clear();
    m_trips.reserve(made.size());
    for (const int32_t slot : byAnswer) {
        const int32_t t = byVehicle[next[size_t(places[size_t(slot)].vehicle)]++];
        IbTrackRecord &trip = m_trips.emplace_back();
        static_cast<DbTrackDataBase &>(trip) = made[size_t(t)];
        trip.startPlace = *places[size_t(t)].start;
        trip.endPlace = *places[size_t(t)].end;
    }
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

    // Each vehicle's moments count once among the segments the filter takes,
    // counted in time order.
    m_shares.assign(m_received.size(), Share());
    std::vector<VehicleTime> time(static_cast<size_t>(m_vehicleCount));
    // The fuel used is counted per tank: from each object's first counted
    // start to its last counted end (a driver's answer holds several).
    std::vector<int32_t> firstOf(static_cast<size_t>(m_vehicleCount), -1);
    std::vector<int32_t> lastOf(static_cast<size_t>(m_vehicleCount), -1);
    int32_t first = -1;
    int32_t last = -1;
    for (const Counting &k : m_timeOrder) {
        const IbTrackRecord &s = m_received[size_t(k.segment)];
        if (!filter.Passes(s))
            continue;
        if (first < 0)
            first = k.segment;
        if (firstOf[size_t(k.vehicle)] < 0)
            firstOf[size_t(k.vehicle)] = k.segment;
        const Counted c = time[size_t(k.vehicle)].Take(s);
        if (!c.counts)
            continue;
        if (c.newTime) {
            last = k.segment;
            lastOf[size_t(k.vehicle)] = k.segment;
        }
        const double work = works(s) && c.newTime ? workSecondsBetween(c.cut ? c.from : s.startTime, s.endTime) : 0;
        m_shares[size_t(k.segment)] = Share{c.distance, work, c.driveSeconds, true};
    }

    // Summed in the answer's order: segments that cover no common time give
    // the very sums they always gave.
    for (size_t i = 0; i < m_received.size(); ++i) {
        const Share &share = m_shares[i];
        if (!share.counts)
            continue;
        const IbTrackRecord &s = m_received[i];
        const double driveSeconds = double(share.driveSeconds);
        m_distance += share.distance;
        m_driveSeconds += driveSeconds;
        m_filled += s.fuelFilled;
        m_drained += s.fuelDrained;
        if (!s.IsInTrace())
            m_outOfTraceDistance += share.distance;
        if (s.IsPrivateDrive())
            m_privateDistance += share.distance;
        m_workSeconds += share.workSeconds;
        for (int n = 0; n < InputCount; ++n) {
            if (s.GetInput(n)) {
                m_inputDistance[n] += share.distance;
                m_inputSeconds[n] += driveSeconds;
            }
        }
    }

    if (first >= 0) {
        m_firstStartTime = m_received[size_t(first)].startTime;
        m_firstStartFuel = m_received[size_t(first)].startFuel;
        m_lastEndTime = m_received[size_t(last)].endTime;
        m_lastEndFuel = m_received[size_t(last)].endFuel;
        double used = 0;
        for (size_t v = 0; v < firstOf.size(); ++v) {
            if (firstOf[v] >= 0)
                used += double(m_received[size_t(firstOf[v])].startFuel) - double(m_received[size_t(lastOf[v])].endFuel);
        }
        m_consumed = used + m_filled;
        m_consumedMinusDrained = m_consumed - m_drained;
    }
}

std::vector<bool> TrackDatabase::CountedSegments(const TrackFilter &filter) const
{
    std::vector<bool> counted(m_received.size(), false);
    for (const int32_t segment : CountedInTimeOrder(filter))
        counted[size_t(segment)] = true;
    return counted;
}

std::vector<int32_t> TrackDatabase::CountedInTimeOrder(const TrackFilter &filter) const
{
    std::vector<int32_t> counted;
    counted.reserve(m_timeOrder.size());
    std::vector<VehicleTime> time(static_cast<size_t>(m_vehicleCount));
    for (const Counting &k : m_timeOrder) {
        const IbTrackRecord &s = m_received[size_t(k.segment)];
        if (filter.Passes(s) && time[size_t(k.vehicle)].Take(s).counts)
            counted.push_back(k.segment);
    }
    return counted;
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
