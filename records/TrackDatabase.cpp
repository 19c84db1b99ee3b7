#include "records/TrackDatabase.h"

#include "common/TextUtil.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Trip segments with a pause of up to ten minutes between them join into one
// trip. Day-based times carry rounding errors of some microseconds, so a
// pause of exactly ten minutes is allowed a millisecond of slack.
constexpr double kMergePause = (600.0 + 0.001) / 86400.0;
// Fuel events at or above this many litres keep a trip segment apart.
constexpr float kFuelEventLimit = 0.001f;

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
        // drive time agree wherever both are shown.
        segment.driveSeconds = segment.IsTripSegment()
            ? TextUtil::DurationSecondsBetween(segment.startTime, segment.endTime) : 0;

        AddSegment(std::move(segment));
    }

    ComputeTotals(TrackFilter());
}

void TrackDatabase::AddSegment(IbTrackRecord &&segment)
{
    m_received.push_back(std::move(segment));
    const IbTrackRecord &s = m_received.back();

    // A driver's answer holds one vehicle's segments after another's: a
    // segment joins the trip before it only when both are of one object.
    IbTrackRecord *last = m_trips.empty() || m_trips.back().objId != s.objId ? nullptr : &m_trips.back();

    if (!s.IsTripSegment()) {
        // A stop belongs to the trip before it: its distance and its fuel
        // events count there.
        if (last) {
            IbTrackRecord &trip = *last;
            trip.distance += s.distance;
            trip.fuelFilled += s.fuelFilled;
            trip.fuelDrained += s.fuelDrained;
        }
        return;
    }

    if (last) {
        IbTrackRecord &trip = *last;
        if (s.startTime - trip.endTime < kMergePause && s.fuelFilled < kFuelEventLimit
            && s.fuelDrained < kFuelEventLimit) {
            // A segment that overlaps the trip (a negative pause) joins it
            // too, but never moves its end back: a trip does not end before
            // it starts, nor before a segment it holds.
            if (!(s.endTime < trip.endTime)) {
                trip.endTime = s.endTime;
                trip.endLongitude = s.endLongitude;
                trip.endLatitude = s.endLatitude;
                trip.endFuel = s.endFuel;
                trip.endPlace = s.endPlace;
            }
            trip.distance += s.distance;
            trip.fuelFilled += s.fuelFilled;
            trip.fuelDrained += s.fuelDrained;
            // Summed wide and clamped: the times come from the server, and
            // many long segments must not wrap the trip's drive time.
            trip.driveSeconds = int32_t(std::clamp<int64_t>(int64_t(trip.driveSeconds) + s.driveSeconds,
                                                            INT32_MIN, INT32_MAX));
            trip.inputFlags |= s.inputFlags;
            trip.stateFlags |= s.stateFlags;
            return;
        }
    }

    if (s.distance > 0 || s.driveSeconds > 0 || s.fuelFilled > 0 || s.fuelDrained > 0)
        m_trips.push_back(s);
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
        m_distance += s.distance;
        m_driveSeconds += s.driveSeconds;
        m_filled += s.fuelFilled;
        m_drained += s.fuelDrained;
        if (!s.IsInTrace())
            m_outOfTraceDistance += s.distance;
        if (s.IsPrivateDrive())
            m_privateDistance += s.distance;
        if (s.inputFlags & (DbTrackDataBase::InputEngine | DbTrackDataBase::InputIgnition))
            m_workSeconds += double(TextUtil::WholeSeconds(TextUtil::WholeSecondTime(s.endTime)
                                                           - TextUtil::WholeSecondTime(s.startTime)));
        for (int n = 0; n < InputCount; ++n) {
            if (s.GetInput(n)) {
                m_inputDistance[n] += s.distance;
                m_inputSeconds[n] += s.driveSeconds;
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
