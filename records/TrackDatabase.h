#pragma once
// Trips and stops of one object (or one driver) over a period.
//
// The server cuts a history into segments: trip segments, while the engine
// ran, and stop segments between them. Each segment arrives as a fixed
// 96-byte little-endian part followed by two NUL-terminated UTF-8 place
// names (start, then end). TrackDatabase keeps the segments as received,
// joins trip segments of one object separated by short pauses into trips
// and computes totals over the segments that pass a TrackFilter. A driver's
// answer holds the segments of each vehicle the driver used, one vehicle's
// after another's: every trip is of one object, no trip ends before it
// starts, and each vehicle's trips are those its own answer would give,
// whatever the other vehicles did between them.
//
// A vehicle drives one road at a time: where segments of one vehicle cover
// the same time (one inside or across another), each moment counts once, in
// its trips and in the totals alike. Segments are counted in time order,
// whatever order the answer gives them: a segment adds the drive time and
// the working time of the part of its span that no earlier segment of its
// vehicle covered, and that part's share of its distance; a segment wholly
// covered before adds no time, no distance and no trip, and moves no trip's
// start or end. Its filling and its drain are its own, though: fuel events
// at one moment (a filling and a drain, two fillings, a filling inside a
// stop) all count, with the trip that moment counts in. Only a segment sent
// twice, one with the same figures as a segment of its vehicle counted
// before, adds nothing at all. The figures are its times to the
// millisecond, its fuel figures to the millilitre, its distance to the
// metre, and its positions, inputs, state and driver as they are; not the
// server's identifiers nor the place names. Segments that cover no common
// time count exactly as they stand. So the trips of one vehicle never
// overlap and none is there twice, no drive time is negative or longer than
// its trip (a segment that ends before it starts takes no time), and the
// order of the answer changes no trip and no total.
//
// With an open filter the trips add up to the totals (distance, drive time,
// fuel filled and drained): a stop counts with its vehicle's trip before it,
// and a stop before the vehicle's first trip with that first trip, in whose
// stop row the trip grid shows its fuel. Only a vehicle that has no trip at
// all keeps its stops' figures in the totals alone: dropping them would
// lose a filling or a drain of a vehicle that stood all period.
//
// Trips are listed as the answer gives them: each trip where the answer
// puts its first segment, and each vehicle's trips in time order.
//
// Times are day-based date-times in UTC as the server sends them; positions
// are millionths of a degree (x longitude, y latitude).

#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The fixed part of one segment.
struct DbTrackDataBase
{
    static constexpr int Size = 96;

    // Input bits the client names.
    enum : int32_t {
        InputIgnition = 0x20,   // input 5
        InputEngine = 0x40,     // input 6: marks a trip segment
        InputTrailer = 0x100,   // input 8
        InputPrivate = 0x800,   // input 11: private drive
    };
    static constexpr int32_t OutOfRouteFlags = 0x400 | 0x800;

    int32_t firstId = -1;       // identifiers as the server sends them; not read
    int32_t secondId = -1;
    int32_t objId = -1;
    double startTime = 0;       // day count, UTC
    int32_t startLongitude = 0;
    int32_t startLatitude = 0;
    float startFuel = 0;        // litres
    double endTime = 0;
    int32_t endLongitude = 0;
    int32_t endLatitude = 0;
    float endFuel = 0;
    double distance = 0;        // km
    int32_t driveSeconds = 0;   // computed by the client from the times
    float fuelFilled = 0;       // litres
    float fuelDrained = 0;
    int32_t inputFlags = 0;     // bit n: input n was on during the segment
    int32_t driverId = 0;
    int32_t stateFlags = 0;     // record state bits; 0x400/0x800 out of route

    // Reads the fixed part; the caller guarantees Size bytes at data.
    void AssignBinary(const char *data);

    bool IsInTrace() const { return (stateFlags & OutOfRouteFlags) == 0; }
    bool GetInput(int n) const { return n >= 0 && n < 32 && (uint32_t(inputFlags) >> n) & 1u; }
    bool HasTrailer() const { return inputFlags & InputTrailer; }
    bool IsPrivateDrive() const { return inputFlags & InputPrivate; }
    bool IsTripSegment() const { return inputFlags & InputEngine; }
};

// One segment or merged trip with its place names.
struct IbTrackRecord : DbTrackDataBase
{
    QString startPlace;
    QString endPlace;
};

// Which segments the totals count. A time not greater than 1 leaves that side
// open; -1 means any driver or any input.
struct TrackFilter
{
    double from = 0;
    double to = 0;
    int driver = -1;
    int inputMask = -1;

    bool Passes(const DbTrackDataBase &segment) const;
};

class TrackDatabase
{
public:
    static constexpr int InputCount = 16;

    TrackDatabase();

    // Replaces the segments and trips by those of a trip answer and computes
    // the totals with an open filter. A segment whose place names are not
    // complete (the answer ends inside them) ends the reading; the segments
    // before it are kept.
    void LoadBinary(const QByteArray &answer);

    // Recomputes every total over the received segments that pass the
    // filter; each moment of a vehicle counts once among them. In time
    // linear in the segments (LoadBinary put them in time order once).
    void ComputeTotals(const TrackFilter &filter);

    double GetDistance() const { return m_distance; }
    double GetPrivateDistance() const { return m_privateDistance; }
    double GetOutOfTraceDistance() const { return m_outOfTraceDistance; }
    // Sums of whole seconds: the segments' drive seconds, and the durations
    // of the segments with the engine or ignition on, each the span between
    // the whole seconds of its start and end (TextUtil::WholeSecondTime);
    // time that segments of one vehicle cover twice counts once.
    double GetDriveSeconds() const { return m_driveSeconds; }
    double GetWorkSeconds() const { return m_workSeconds; }
    double GetFilled() const { return m_filled; }
    double GetDrained() const { return m_drained; }
    // Fuel used: per object, the level at its first counted start less that
    // at its last counted end (first and last in time), summed, plus the
    // fuel filled.
    double GetConsumed() const { return m_consumed; }
    double GetConsumedMinusDrained() const { return m_consumedMinusDrained; }
    // Of the earliest counted segment and of the latest one, in time.
    double GetFirstStartFuel() const { return m_firstStartFuel; }
    double GetLastEndFuel() const { return m_lastEndFuel; }
    double GetFirstStartTime() const { return m_firstStartTime; }
    double GetLastEndTime() const { return m_lastEndTime; }
    // Per input 0..15: distance (km) and drive seconds of the counted
    // segments that had the input on.
    const std::vector<double> &GetInputDistance() const { return m_inputDistance; }
    const std::vector<double> &GetInputSeconds() const { return m_inputSeconds; }

    // Every segment of the last answer, in answer order.
    const std::vector<IbTrackRecord> &GetReceived() const { return m_received; }
    // For each received segment, whether it counts in the totals of the
    // filter: it passes, it is no copy of a segment of its vehicle counted
    // before it, and it adds time not counted before or a filling or drain
    // (a copy counts for nothing, its fuel events neither; one inside
    // another counts its fuel events alone). Leaves the totals as they are.
    std::vector<bool> CountedSegments(const TrackFilter &filter) const;
    // The same segments, as indices into GetReceived, in the order they are
    // counted: by start time, whatever order the answer gave them.
    std::vector<int32_t> CountedInTimeOrder(const TrackFilter &filter) const;

    int GetTripCount() const { return int(m_trips.size()); }
    const IbTrackRecord &GetTrip(int i) const;
    double GetTripStart(int i, double correction) const { return GetTrip(i).startTime + correction; }
    double GetTripEnd(int i, double correction) const { return GetTrip(i).endTime + correction; }
    MapPoint GetTripStartPosition(int i) const;
    MapPoint GetTripEndPosition(int i) const;

private:
    // A received segment in the order segments are counted (by time), with
    // its vehicle's number (vehicles numbered as the answer first names
    // them).
    struct Counting
    {
        int32_t segment;
        int32_t vehicle;
    };
    // What a segment adds to the totals of the last ComputeTotals.
    struct Share
    {
        double distance = 0;
        double workSeconds = 0;
        int64_t driveSeconds = 0;
        bool counts = false;
    };

    void OrderByTime();
    void BuildTrips();

    double m_distance = 0;
    double m_privateDistance = 0;
    double m_outOfTraceDistance = 0;
    double m_driveSeconds = 0;
    double m_filled = 0;
    double m_drained = 0;
    double m_consumed = 0;
    double m_consumedMinusDrained = 0;
    double m_firstStartFuel = 0;
    double m_lastEndFuel = 0;
    double m_workSeconds = 0;
    std::vector<double> m_inputDistance;
    std::vector<double> m_inputSeconds;
    double m_firstStartTime = 0;
    double m_lastEndTime = 0;
    std::vector<IbTrackRecord> m_received;
    std::vector<IbTrackRecord> m_trips;
    std::vector<Counting> m_timeOrder;
    int32_t m_vehicleCount = 0;
    std::vector<Share> m_shares;
};
