#include "offline/AlarmInterbaseDatabase.h"

#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "platform/LargeBuffer.h"
#include "records/ByteOrder.h"
#include "records/RecordType.h"
#include "records/TrackDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// A unit silent for more than ten minutes gets a break record before its
// next record. Day-based times carry rounding errors of some microseconds, so
// a gap of exactly ten minutes is allowed a millisecond of slack.
constexpr double kGap = (600.0 + 0.001) / 86400.0;

constexpr int kInputIgnition = 5;
constexpr int kInputEngine = 6;

// Deletion statuses the client sets itself.
constexpr int kStatusDeleted = DbRecData::REC_DELETED_UNKNOWN_REASON;
constexpr int kStatusValid = DbRecData::REC_DELETED_REC_OK;

double localCorrection()
{
    return AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
}

// Records whose fuel value the server vouches for: confirmed valid and of
// kind 0 or 1.
bool isFuelValid(const DbRecData &r)
{
    return r.CALCDELETED == DbRecData::REC_DELETED_REC_OK && (r.RECTYPE == 0 || r.RECTYPE == 1);
}

// Whether a record's time lies before a segment's start, to the millisecond
// as times are compared: a record at the start's millisecond is at it,
// whatever the last bits of either day-based time. Times that are no number
// compare as the doubles do.
bool earlierThan(double recordTime, double start)
{
    return recordTime < start && !TextUtil::NotBefore(recordTime, start);
}

} // namespace

AlarmInterbaseDatabase::AlarmInterbaseDatabase() = default;

AlarmInterbaseDatabase::~AlarmInterbaseDatabase() = default;

// ---------------------------------------------------------------- loading

namespace {

// Walks the whole records of a block in order, skipping GPRS session records
// unless they are kept, and calls fn(block, breakBefore) for each kept one.
template <typename Fn>
void forEachKept(QByteArrayView answer, bool keepGprsSessions, Fn &&fn)
{
    const qsizetype blocks = answer.size() / DbRecData::BlockSize;
    const auto *p = reinterpret_cast<const unsigned char *>(answer.data());
    double previousTime = 0;
    bool anyKept = false;
    for (qsizetype k = 0; k < blocks; ++k, p += DbRecData::BlockSize) {
        const int32_t kind = ByteOrder::ReadI32LE(p + DbRecData::OffRECTYPE);
        if (!keepGprsSessions
            && (kind == RecordType::KindStartGprsSession || kind == RecordType::KindCloseGprsSession))
            continue;
        const double time = ByteOrder::ReadF64LE(p + DbRecData::OffGPSTIME);
        fn(p, anyKept && time - previousTime > kGap);
        previousTime = time;
        anyKept = true;
    }
}

} // namespace

void AlarmInterbaseDatabase::LoadBinary(QByteArrayView answer)
{
    const bool keepGprsSessions = WinRegistry::ReadInteger(kClientKey, QStringLiteral("DebugGPRSSesions"), 0) != 0;

    // Every load replaces the records, also one without a whole record: a
    // history window reused for another period must not go on showing the
    // previous period's records.
    m_records.clear();

    // Count first, so that the records are never moved while loading and a
    // long history with many gaps takes no more memory than it needs.
    size_t needed = 0;
    forEachKept(answer, keepGprsSessions, [&](const unsigned char *, bool gap) { needed += gap ? 2 : 1; });
    if (m_records.capacity() > 2 * needed + 64)
        std::vector<DbRecData>().swap(m_records);   // a much shorter period: give the memory back
    const void *before = m_records.data();
    m_records.reserve(needed);
    LargeBuffer::TakePagesAfterReserve(m_records, before);

    forEachKept(answer, keepGprsSessions, [&](const unsigned char *block, bool gap) {
        if (gap) {
            DbRecData &br = m_records.emplace_back();
            br.AssignBinary(block);
            br.CALCDIST = 0;
            br.RECTYPE = RecordType::KindBreak;
        }
        m_records.emplace_back().AssignBinary(block);
    });

    m_count = int(m_records.size());
    RecordsReplaced(m_count);
}

// ---------------------------------------------------------------- derived values

void AlarmInterbaseDatabase::Prepare()
{
    const int n = m_count;
    if (n > 0) {
        m_distance[0] = 0;
        m_fuelLevel[0] = m_records[0].CALCFUEL;

        double last = m_records[0].CALCFUEL;
        for (const DbRecData &r : m_records) {
            if (isFuelValid(r)) {
                last = r.CALCFUEL;
                break;
            }
        }

        // The distance starts at 0 on the first fuel-valid record that passes
        // the filter and grows by CALCDIST on every later one; records that
        // are not fuel-valid keep the last fuel-valid level.
        bool started = false;
        for (int i = 1; i < n; ++i) {
            const DbRecData &r = m_records[size_t(i)];
            m_distance[size_t(i)] = m_distance[size_t(i) - 1];
            if (isFuelValid(r)) {
                m_cursor = i;
                if (PassesFilter()) {
                    if (started) {
                        m_distance[size_t(i)] = m_distance[size_t(i) - 1] + r.CALCDIST;
                    } else {
                        m_distance[size_t(i)] = 0;
                        started = true;
                    }
                }
                m_fuelLevel[size_t(i)] = r.CALCFUEL;
                last = r.CALCFUEL;
            } else {
                m_fuelLevel[size_t(i)] = last;
            }
        }
    }

    // In floating point from the start: the tank size comes from the server
    // and the percentage from the registry, and their product need not fit
    // an int.
    m_fuelChangeThreshold = double(m_tankSize) * GetSettings().minFuelFillings * 0.01;

    for (double &t : m_totals)
        t = 0;

    // Records the server rejected carry no trustworthy odometer: they take
    // the whole kilometres of the record before them (or of the first
    // confirmed record, for those at the start).
    double odometer = 0;
    for (const DbRecData &r : m_records) {
        if (r.CALCDELETED == DbRecData::REC_DELETED_REC_OK) {
            odometer = std::trunc(r.CALCODOMETER);
            break;
        }
    }
    for (DbRecData &r : m_records) {
        if (r.CALCDELETED != DbRecData::REC_DELETED_REC_OK)
            r.CALCODOMETER = odometer;
        odometer = std::trunc(r.CALCODOMETER);
    }
}

void AlarmInterbaseDatabase::ApplyFuelEvents(const TrackDatabase &trips)
{
    const int n = m_count;
    std::fill(m_fuelChange.begin(), m_fuelChange.end(), 0.0);

    // The segments as the trip totals count them: in time order, whatever
    // order the answer gave them, a segment sent twice once, and every
    // filling and drain of its own, also where several fall at one moment.
    // One pass over the records for all segments together: the record index
    // never goes back.
    // A segment lands on the first record at its millisecond or later: a
    // record of the event's moment whose day-based time lies some
    // microseconds before the segment's start takes it.
    const std::vector<IbTrackRecord> &received = trips.GetReceived();
    const std::vector<int32_t> counted = trips.CountedInTimeOrder(TrackFilter());
    int i = 0;
    for (size_t k = 0; k < counted.size();) {
        const double start = received[size_t(counted[k])].startTime;
        while (i < n && earlierThan(m_records[size_t(i)].GPSTIME, start))
            ++i;
        while (i < n && m_records[size_t(i)].RECTYPE == RecordType::KindBreak)
            ++i;
        if (i >= n)
            break;
        // The segments that land on this record: its fillings first, then
        // its drains, so that a drain on a record carrying a filling passes
        // on to the next record and both stay visible, whichever of them the
        // server sent first.
        size_t end = k + 1;
        while (end < counted.size() && !earlierThan(m_records[size_t(i)].GPSTIME, received[size_t(counted[end])].startTime))
            ++end;
        for (size_t j = k; j < end; ++j) {
            if (const float filled = received[size_t(counted[j])].fuelFilled; filled != 0)
                m_fuelChange[size_t(i)] += filled;
        }
        for (size_t j = k; j < end; ++j) {
            const float drained = received[size_t(counted[j])].fuelDrained;
            if (drained == 0)
                continue;
            if (m_fuelChange[size_t(i)] == 0)
                m_fuelChange[size_t(i)] -= drained;
            else if (i + 1 < n)
                m_fuelChange[size_t(i) + 1] -= drained;
        }
        k = end;
    }
}

// ---------------------------------------------------------------- deletion status

void AlarmInterbaseDatabase::SetDelStatus(int i, int status)
{
    const DbRecData &r = m_records[size_t(CheckIndex(i, __LINE__))];
    // A break record is the client's own: it carries the id of the record
    // after it, which the server would mark in its place.
    if (r.CALCDELETED == status || r.RECTYPE == RecordType::KindBreak)
        return;
    // The record keeps its status until the server has taken the new one:
    // a mark the server never heard of (Stop, a lost link, no link at all)
    // would show the record otherwise than the server holds it. The question
    // waits in the event loop, where the window may be rebuilt meanwhile; the
    // rebuild sees the record as it still is.
    const int64_t id = r.RECID;
    if (const auto &tell = GetSettings().setRecordDelStatus; tell && !tell(id, status))
        return;
    // Records loaded anew during the wait may hold the record at another
    // place, or not at all; it is found again by its id, in every row that
    // holds it (a record the server sent twice stands twice, and the server
    // keeps one status for it). The break record before it carries its
    // block, status included, as a load gives it.
    for (auto it = m_records.begin(), end = m_records.begin() + m_count; it != end; ++it) {
        if (it->RECID == id)
            it->CALCDELETED = status;
    }
}

void AlarmInterbaseDatabase::DeleteCurrent() { SetDelStatus(GetCursor(), kStatusDeleted); }
void AlarmInterbaseDatabase::Delete(int i) { SetDelStatus(i, kStatusDeleted); }
void AlarmInterbaseDatabase::RestoreCurrent() { SetDelStatus(GetCursor(), kStatusValid); }
void AlarmInterbaseDatabase::Restore(int i) { SetDelStatus(i, kStatusValid); }

// ---------------------------------------------------------------- record getters

// The getters run once per record and chart in every build: the checks use
// the count itself, not the virtual Eof and GetMaxId.
const DbRecData &AlarmInterbaseDatabase::Current(int line)
{
    if (m_cursor < 0 || m_cursor >= m_count)
        MapAssert("! Eof()", __FILE__, line);
    return m_records[size_t(m_cursor)];
}

const DbRecData &AlarmInterbaseDatabase::At(int i, int line)
{
    if (i < 0 || i >= m_count)
        MapAssert("i >= 0 && i < GetMaxId()", __FILE__, line);
    return m_records[size_t(i)];
}

bool AlarmInterbaseDatabase::IsDeletedCurrent() { return Current(__LINE__).IsDeleted(); }
bool AlarmInterbaseDatabase::IsDeleted(int i) { return At(i, __LINE__).IsDeleted(); }

MapPoint AlarmInterbaseDatabase::GetPositionCurrent() { return Current(__LINE__).GetPosition(); }
MapPoint AlarmInterbaseDatabase::GetPosition(int i) { return At(i, __LINE__).GetPosition(); }

bool AlarmInterbaseDatabase::IsPositionValidCurrent() { return Current(__LINE__).GPSSTATUS > 1; }
bool AlarmInterbaseDatabase::IsPositionValid(int i) { return At(i, __LINE__).GPSSTATUS > 1; }

bool AlarmInterbaseDatabase::HasGpsStatusCurrent() { return Current(__LINE__).GPSSTATUS != 0; }
bool AlarmInterbaseDatabase::HasGpsStatus(int i) { return At(i, __LINE__).GPSSTATUS != 0; }

// Without a valid position the unit's speed is meaningless.
int AlarmInterbaseDatabase::GetSpeedCurrent()
{
    const DbRecData &r = Current(__LINE__);
    return r.GPSSTATUS > 1 ? r.GPSSPEED : 0;
}

int AlarmInterbaseDatabase::GetSpeed(int i)
{
    const DbRecData &r = At(i, __LINE__);
    return r.GPSSTATUS > 1 ? r.GPSSPEED : 0;
}

double AlarmInterbaseDatabase::GetTimeCurrent() { return Current(__LINE__).GPSTIME + localCorrection(); }
double AlarmInterbaseDatabase::GetTime(int i) { return At(i, __LINE__).GPSTIME + localCorrection(); }
double AlarmInterbaseDatabase::GetUtcTimeCurrent() { return Current(__LINE__).GPSTIME; }
double AlarmInterbaseDatabase::GetUtcTime(int i) { return At(i, __LINE__).GPSTIME; }

int AlarmInterbaseDatabase::GetTemperatureCurrent()
{
    const int t = Current(__LINE__).SENSORTEMP;
    return t == -128 ? 0 : t;
}

int AlarmInterbaseDatabase::GetDirectionCurrent() { return Current(__LINE__).GPSDIR; }
int AlarmInterbaseDatabase::GetDriverIdCurrent() { return Current(__LINE__).DRIVERID; }

bool AlarmInterbaseDatabase::IsEngineOnCurrent() { return Current(__LINE__).GetInput(kInputEngine); }
bool AlarmInterbaseDatabase::IsEngineOn(int i) { return At(i, __LINE__).GetInput(kInputEngine); }
bool AlarmInterbaseDatabase::IsIgnitionOnCurrent() { return Current(__LINE__).GetInput(kInputIgnition); }
bool AlarmInterbaseDatabase::IsIgnitionOn(int i) { return At(i, __LINE__).GetInput(kInputIgnition); }

int AlarmInterbaseDatabase::GetRecordTypeCurrent() { return Current(__LINE__).RECTYPE; }
int AlarmInterbaseDatabase::GetRecordType(int i) { return At(i, __LINE__).RECTYPE; }

// Error records count as alarms whatever their state flags say.
bool AlarmInterbaseDatabase::IsAlarmCurrent()
{
    const DbRecData &r = Current(__LINE__);
    return r.IsAlarm() || CategoryOf(r.RECTYPE) == RecordType::CategoryError;
}

bool AlarmInterbaseDatabase::IsAlarm(int i)
{
    const DbRecData &r = At(i, __LINE__);
    return r.IsAlarm() || CategoryOf(r.RECTYPE) == RecordType::CategoryError;
}

bool AlarmInterbaseDatabase::IsWarningCurrent() { return Current(__LINE__).IsWarning(); }
bool AlarmInterbaseDatabase::IsWarning(int i) { return At(i, __LINE__).IsWarning(); }
bool AlarmInterbaseDatabase::IsInTraceCurrent() { return Current(__LINE__).IsInTrace(); }
bool AlarmInterbaseDatabase::IsInTrace(int i) { return At(i, __LINE__).IsInTrace(); }

double AlarmInterbaseDatabase::GetFuelCurrent() { return Current(__LINE__).GetFuel(); }
double AlarmInterbaseDatabase::GetFuel(int i) { return At(i, __LINE__).GetFuel(); }
double AlarmInterbaseDatabase::GetSuppFuelCurrent() { return Current(__LINE__).GetSuppFuel(); }
double AlarmInterbaseDatabase::GetSuppFuel(int i) { return At(i, __LINE__).GetSuppFuel(); }

bool AlarmInterbaseDatabase::GetInputCurrent(int n) { return Current(__LINE__).GetInput(n); }
bool AlarmInterbaseDatabase::GetInput(int i, int n) { return At(i, __LINE__).GetInput(n); }

bool AlarmInterbaseDatabase::HasTimeCurrent() { return GetTimeCurrent() != 0; }
bool AlarmInterbaseDatabase::HasTime(int i) { return GetTime(i) != 0; }
bool AlarmInterbaseDatabase::IsTimeRecordCurrent() { return Current(__LINE__).RECTYPE == 0; }
bool AlarmInterbaseDatabase::IsTimeRecord(int i) { return At(i, __LINE__).RECTYPE == 0; }

void AlarmInterbaseDatabase::NotSupported1() { MapAssert("false", __FILE__, __LINE__); }
void AlarmInterbaseDatabase::NotSupported2() { MapAssert("false", __FILE__, __LINE__); }

bool AlarmInterbaseDatabase::IsRecordOkCurrent() { return Current(__LINE__).IsConfirmed(); }
bool AlarmInterbaseDatabase::IsRecordOk(int i) { return At(i, __LINE__).IsConfirmed(); }

QString AlarmInterbaseDatabase::GetRecordTypeTextCurrent() { return RecordType::Text(Current(__LINE__).RECTYPE); }

const DbRecData &AlarmInterbaseDatabase::GetRecordCurrent() { return Current(__LINE__); }
const DbRecData &AlarmInterbaseDatabase::GetRecord(int i) { return At(i, __LINE__); }
