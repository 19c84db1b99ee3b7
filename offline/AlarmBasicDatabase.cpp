#include "offline/AlarmBasicDatabase.h"

#include "common/TextUtil.h"
#include "platform/LargeBuffer.h"

#include "records/RecordType.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Pauses up to ten minutes count as engine working time. Day-based times
// near today's day numbers carry rounding errors of some microseconds, so
// "exactly ten minutes" is allowed a millisecond of slack.
constexpr double kWorkPause = (600.0 + 0.001) / 86400.0;

constexpr long long kMsecsPerDay = 86400000;
// Times (days) beyond any calendar, well inside the 64-bit range.
constexpr double kDayLimit = 1e15;

// The time of day of a day-based time in whole milliseconds, 0 to a day
// less one (a time rounded up to midnight is the next day's 0); -1 for a
// time with no day (no number, or beyond any calendar).
long long msecsOfDay(double t)
{
    if (!(std::fabs(t) < kDayLimit))
        return -1;
    const long long ms = std::llround((t - std::floor(t)) * double(kMsecsPerDay));
    return ms >= kMsecsPerDay ? ms - kMsecsPerDay : ms;
}

// Sunday = 0 .. Saturday = 6 of a day-based date-time (day 0, 30 December
// 1899, was a Saturday); -1 for a time that has no day (NaN, infinite, or
// beyond any calendar: a broken GPS time from a record block), which no
// weekday filter lets pass.
int weekdayOf(double t)
{
    if (!(std::fabs(t) < kDayLimit))
        return -1;
    const long long day = static_cast<long long>(std::floor(t));
    return int(((day % 7) + 7 + 6) % 7);
}

} // namespace

AlarmBasicDatabase::AlarmBasicDatabase()
{
    ResetFilter();
}

int AlarmBasicDatabase::CheckIndex(int i, int line) const
{
    if (i < 0 || i >= GetMaxId())
        MapAssert("i >= 0 && i < GetMaxId()", __FILE__, line);
    return i;
}

int AlarmBasicDatabase::CategoryOf(int kind)
{
    return RecordType::CategoryOf(kind);
}

// ---------------------------------------------------------------- cursor

bool AlarmBasicDatabase::Eof() const
{
    return m_cursor < 0 || m_cursor >= GetMaxId();
}

void AlarmBasicDatabase::First()
{
    // The record count is asked once per walk step, not once per record
    // looked at: the walks pass over every record of long histories.
    const int n = GetMaxId();
    m_cursor = 0;
    while (m_cursor < n && !PassesFilter())
        ++m_cursor;
}

void AlarmBasicDatabase::Last()
{
    m_cursor = GetMaxId() - 1;
    while (m_cursor >= 0 && !PassesFilter())
        --m_cursor;
}

void AlarmBasicDatabase::Move(int step)
{
    const int n = GetMaxId();
    if (m_cursor < 0 || m_cursor >= n)
        return;
    // Wide arithmetic: a huge step lands at the end instead of wrapping.
    const long long target = static_cast<long long>(m_cursor) + step;
    if (target < 0)
        m_cursor = -1;
    else if (target >= n)
        m_cursor = n;
    else
        m_cursor = int(target);
    const int direction = step < 0 ? -1 : 1;
    while (m_cursor >= 0 && m_cursor < n && !PassesFilter())
        m_cursor += direction;
}

int AlarmBasicDatabase::CountFiltered()
{
    int count = 0;
    for (First(); !Eof(); Move(1))
        ++count;
    return count;
}

bool AlarmBasicDatabase::SeekTime(double t)
{
    const int count = GetMaxId();
    int n = 0;
    while (n < count && GetTime(n) < t)
        ++n;
    if (n == count) {
        // Later than every record: the nearest one is the last.
        n = count - 1;
    } else if (n > 0 && std::abs(GetTime(n) - t) > std::abs(GetTime(n - 1) - t)) {
        n = n - 1;
    }
    m_cursor = count > 0 ? n : 0;
    return !Eof();
}

bool AlarmBasicDatabase::SetCursor(int index)
{
    m_cursor = index;
    return !Eof();
}

int AlarmBasicDatabase::GetCursor()
{
    if (Eof())
        MapAssert("! Eof()", __FILE__, __LINE__);
    return m_cursor;
}

// ---------------------------------------------------------------- filter settings

void AlarmBasicDatabase::SetFilterFrom(double t) { m_fromOn = true; m_from = t; }
void AlarmBasicDatabase::SetFilterTo(double t) { m_toOn = true; m_to = t; }
void AlarmBasicDatabase::SetFilterMinSpeed(int v) { m_minSpeedOn = true; m_minSpeed = v; }
void AlarmBasicDatabase::SetFilterMaxSpeed(int v) { m_maxSpeedOn = true; m_maxSpeed = v; }
void AlarmBasicDatabase::SetFilterMinBreak(double d) { m_minBreakOn = true; m_minBreak = d; }
void AlarmBasicDatabase::SetFilterFuelChange(double l) { m_fuelChangeOn = true; m_fuelChangeThreshold = l; }
void AlarmBasicDatabase::SetFilterRecordType(int k) { m_recordTypeOn = true; m_recordType = k; }
void AlarmBasicDatabase::SetFilterInputOn(int n) { m_inputOnOn = true; m_inputOn = n; }
void AlarmBasicDatabase::SetFilterInputOff(int n) { m_inputOffOn = true; m_inputOff = n; }
void AlarmBasicDatabase::SetFilterDriver(int id) { m_driverOn = true; m_driver = id; }
void AlarmBasicDatabase::SetFilterFlags(int mask) { m_flagsOn = true; m_flags = mask; }
void AlarmBasicDatabase::SetFilterNotDeleted() { m_notDeletedOn = true; }
void AlarmBasicDatabase::SetFilterValidPosition() { m_validPositionOn = true; }

void AlarmBasicDatabase::SetFilterWeekdays(const std::array<unsigned char, 7> &days)
{
    m_weekdaysOn = true;
    m_weekdays = days;
}

void AlarmBasicDatabase::SetFilterHours(double from, double to)
{
    m_hoursOn = true;
    m_hoursFrom = from;
    m_hoursTo = to;
}

void AlarmBasicDatabase::ResetFilter()
{
    m_notDeletedOn = m_validPositionOn = false;
    m_fromOn = m_toOn = false;
    m_minSpeedOn = m_maxSpeedOn = m_minBreakOn = m_fuelChangeOn = false;
    m_weekdaysOn = m_hoursOn = m_recordTypeOn = false;
    m_inputOnOn = m_inputOffOn = m_flagsOn = m_driverOn = false;
}

void AlarmBasicDatabase::RecordsReplaced(int n)
{
    // The period's own limits go; the user's kind of view stays.
    m_fromOn = m_toOn = false;
    m_minSpeedOn = m_maxSpeedOn = m_minBreakOn = m_fuelChangeOn = false;
    m_inputOnOn = m_inputOffOn = m_driverOn = false;

    for (std::vector<double> *v : {&m_distance, &m_fuelLevel, &m_fuelChange}) {
        const void *before = v->data();
        v->reserve(size_t(n));
        LargeBuffer::TakePagesAfterReserve(*v, before);
        v->assign(size_t(n), 0.0);
    }
}

// ---------------------------------------------------------------- filter

bool AlarmBasicDatabase::PassesFilter()
{
    if (Eof())
        MapAssert("! Eof()", __FILE__, __LINE__);

    if (m_fromOn || m_toOn) {
        const double t = GetTimeCurrent();
        // To the millisecond: a record at a limit's second is within it.
        if (m_fromOn && !TextUtil::NotBefore(t, m_from))
            return false;
        if (m_toOn && !TextUtil::NotBefore(m_to, t))
            return false;
    }
    if (m_minSpeedOn && (CategoryOf(GetRecordTypeCurrent()) != 0 || GetSpeedCurrent() < m_minSpeed))
        return false;
    if (m_maxSpeedOn && (CategoryOf(GetRecordTypeCurrent()) != 0 || GetSpeedCurrent() > m_maxSpeed))
        return false;
    if (m_minBreakOn) {
        if (CategoryOf(GetRecordTypeCurrent()) != 0)
            return false;
        // The break in whole seconds (TextUtil::WholeSeconds), as every
        // place shows a span: a break read as the least's seconds is at
        // least it, whatever the float error of its day-based times. The
        // least is taken to the millisecond (hours typed, made days).
        const int last = GetMaxId() - 1;
        if (m_cursor != 0 && m_cursor != last
            && !(double(TextUtil::WholeSeconds(std::abs(GetTime(m_cursor) - GetTime(m_cursor + 1))))
                 >= std::round(m_minBreak * 86400000.0) / 1000.0))
            return false;
    }
    if (m_fuelChangeOn) {
        if (CategoryOf(GetRecordTypeCurrent()) != 0 || m_cursor == 0 || IsDeletedCurrent())
            return false;
        if (!(std::abs(GetFuelChangeCurrent()) > m_fuelChangeThreshold))
            return false;
    }
    if (m_weekdaysOn) {
        const int day = weekdayOf(GetTimeCurrent());
        if (day < 0 || !m_weekdays[size_t(day)])
            return false;
    }
    if (m_hoursOn) {
        // The time of day and the window's ends in whole milliseconds: a
        // record at an end's very second is outside at every time of day,
        // whatever the last bit of its day-based time.
        const long long f = msecsOfDay(GetTimeCurrent());
        const long long from = msecsOfDay(m_hoursFrom);
        const long long to = msecsOfDay(m_hoursTo);
        const bool inside = f >= 0
            && (to >= from ? (from < f && f < to) : ((0 < f && f < to) || (from < f && f < kMsecsPerDay)));
        if (!inside)
            return false;
    }
    if (m_recordTypeOn && GetRecordTypeCurrent() != m_recordType)
        return false;
    if (m_inputOnOn && (CategoryOf(GetRecordTypeCurrent()) != 0 || !GetInputCurrent(m_inputOn)))
        return false;
    if (m_inputOffOn && (CategoryOf(GetRecordTypeCurrent()) != 0 || GetInputCurrent(m_inputOff)))
        return false;
    if (m_flagsOn && m_flags != 0) {
        if ((m_flags & 0x1) && !IsAlarmCurrent())
            return false;
        if ((m_flags & 0x2) && !IsWarningCurrent())
            return false;
        if ((m_flags & 0x4) && IsInTraceCurrent())
            return false;
    }
    if (m_driverOn && GetDriverIdCurrent() != m_driver)
        return false;
    if (m_notDeletedOn && IsDeletedCurrent())
        return false;
    if (m_validPositionOn && !IsPositionValidCurrent())
        return false;
    return true;
}

// ---------------------------------------------------------------- values

double AlarmBasicDatabase::GetValue(int kind)
{
    switch (kind) {
    case 0:
        return GetTimeCurrent();
    case 1:
    case 2:
        return GetSpeedCurrent();
    case 3:
        return GetFuelLevelCurrent();
    default:
        MapAssert("false", __FILE__, __LINE__);
    }
}

double AlarmBasicDatabase::GetDistanceCurrent()
{
    return GetDistance(GetCursor());
}

double AlarmBasicDatabase::GetDistance(int i)
{
    return m_distance[size_t(CheckIndex(i, __LINE__))];
}

double AlarmBasicDatabase::GetFuelLevelCurrent()
{
    return GetFuelLevel(GetCursor());
}

double AlarmBasicDatabase::GetFuelLevel(int i)
{
    return m_fuelLevel[size_t(CheckIndex(i, __LINE__))];
}

double AlarmBasicDatabase::GetFuelChangeCurrent()
{
    return GetFuelChange(GetCursor());
}

double AlarmBasicDatabase::GetFuelChange(int i)
{
    return m_fuelChange[size_t(CheckIndex(i, __LINE__))];
}

void AlarmBasicDatabase::SetTankSize(int litres) { m_tankSize = litres; }
int AlarmBasicDatabase::GetTankSize() { return m_tankSize; }
double AlarmBasicDatabase::GetSpareTotal1() { return m_totals[0]; }
double AlarmBasicDatabase::GetSpareTotal2() { return m_totals[1]; }

// ---------------------------------------------------------------- totals

double AlarmBasicDatabase::GetFilteredDistance()
{
    First();
    if (Eof())
        return 0;
    double sum = 0;
    int a = m_cursor;
    for (Move(1); !Eof(); Move(1)) {
        // The step from the remembered record to the record right after it
        // in the list, whichever record the filter stopped at.
        sum += GetDistance(a + 1) - GetDistance(a);
        a = m_cursor;
    }
    return sum;
}

int AlarmBasicDatabase::GetWorkSeconds()
{
    First();
    if (Eof())
        return 0;
    double b = GetTimeCurrent();
    // Wide sum: a record without a time (0) after a dated one gives a step of
    // minus several billion seconds, which must not overflow on the way.
    long long sum = 0;
    for (Move(1); !Eof(); Move(1)) {
        if (IsDeletedCurrent())
            continue;
        const int kind = GetRecordTypeCurrent();
        if (kind != 0 && kind != 1)
            continue;
        const double t = GetTimeCurrent();
        const bool engine = IsEngineOnCurrent();
        if (engine) {
            const double d = t - b;
            if (d < kWorkPause)
                sum += TextUtil::WholeSeconds(d);
        }
        b = engine ? t : 0;
    }
    return int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
