#pragma once
// The record database of a history window, as its views see it.
//
// A history window never touches records directly: it walks them through a
// cursor, hides some with a filter, reads per-record values through getters
// and asks for a few totals. Three classes form the chain:
//   AlarmDatabase           the abstract interface (this file);
//   AlarmBasicDatabase      cursor, filter, derived per-record arrays, totals;
//   AlarmInterbaseDatabase  the records themselves, loaded from a record block.
//
// Records are addressed by index 0 .. GetMaxId() - 1 in load order. "Current"
// operations act on the record at the cursor and need a cursor that is not at
// Eof(); indexed operations need 0 <= i < GetMaxId(). Breaking either is a
// programming error that ends in MapAssert.
//
// Times are day-based date-times. A record's local time is its GPSTIME plus
// the process-wide GPS time correction (hours / 24).

#include "libwin/MapDefs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class TrackDatabase;

// Process-wide values the record databases read. The main window fills them
// from its registry values at start; the defaults are the registry defaults.
struct AlarmDatabaseSettings
{
    // Hours added to GPS times to give local times.
    double gpsTimeCorrection = 0.0;
    // Smallest fuel change that the fuel-change filter shows, in percent of
    // the tank size.
    int minFuelFillings = 10;
    // Asks the server to give a record a new deletion status (1 deleted,
    // 2 valid); true once it has answered. The database marks the record
    // only then. It may throw (no link); the exception reaches the caller of
    // the delete or restore operation. None set: nobody to ask, the mark is
    // made at once.
    std::function<bool(int64_t recordId, int status)> setRecordDelStatus;
};

class AlarmDatabase
{
public:
    // Process-wide settings shared by every record database.
    static void SetSettings(const AlarmDatabaseSettings &settings);
    static const AlarmDatabaseSettings &GetSettings();

    virtual ~AlarmDatabase() = default;

    // Cursor.
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual bool Eof() const = 0;
    virtual void Move(int step) = 0;
    virtual int CountFiltered() = 0;
    virtual int GetMaxId() const = 0;
    virtual bool SeekTime(double localTime) = 0;
    virtual bool SetCursor(int index) = 0;

    // Filters; each setter switches its filter on with the value. A time
    // limit takes a record at its millisecond (TextUtil::NotBefore).
    virtual void SetFilterFrom(double localTime) = 0;
    virtual void SetFilterTo(double localTime) = 0;
    virtual void SetFilterMinSpeed(int kmh) = 0;
    virtual void SetFilterMaxSpeed(int kmh) = 0;
    virtual void SetFilterMinBreak(double days) = 0;
    virtual void SetFilterFuelChange(double litres) = 0;
    virtual void SetFilterRecordType(int kind) = 0;
    virtual void SetFilterInputOn(int input) = 0;
    virtual void SetFilterInputOff(int input) = 0;
    virtual void SetFilterDriver(int driverId) = 0;
    virtual void SetFilterFlags(int mask) = 0;   // 0x1 alarm, 0x2 warning, 0x4 out of route
    virtual void ResetFilter() = 0;

    // Deletion status.
    virtual void DeleteCurrent() = 0;
    virtual void Delete(int i) = 0;
    virtual void RestoreCurrent() = 0;
    virtual void Restore(int i) = 0;
    virtual bool IsDeletedCurrent() = 0;
    virtual bool IsDeleted(int i) = 0;

    // 0 local time, 1 and 2 speed, 3 fuel level of the current record.
    virtual double GetValue(int kind) = 0;

    // Per-record values.
    virtual MapPoint GetPositionCurrent() = 0;
    virtual MapPoint GetPosition(int i) = 0;
    virtual bool IsPositionValidCurrent() = 0;
    virtual bool IsPositionValid(int i) = 0;
    virtual bool HasGpsStatusCurrent() = 0;
    virtual bool HasGpsStatus(int i) = 0;
    virtual int GetSpeedCurrent() = 0;
    virtual int GetSpeed(int i) = 0;
    virtual double GetDistanceCurrent() = 0;
    virtual double GetDistance(int i) = 0;
    virtual double GetTimeCurrent() = 0;
    virtual double GetTime(int i) = 0;
    virtual double GetUtcTimeCurrent() = 0;
    virtual double GetUtcTime(int i) = 0;
    virtual int GetTemperatureCurrent() = 0;
    virtual int GetDirectionCurrent() = 0;
    virtual int GetCursor() = 0;
    virtual int GetDriverIdCurrent() = 0;
    virtual bool IsEngineOnCurrent() = 0;
    virtual bool IsEngineOn(int i) = 0;
    virtual int GetRecordTypeCurrent() = 0;
    virtual int GetRecordType(int i) = 0;
    virtual bool IsAlarmCurrent() { return false; }
    virtual bool IsAlarm(int) { return false; }
    virtual bool IsWarningCurrent() { return false; }
    virtual bool IsWarning(int) { return false; }
    virtual bool IsInTraceCurrent() { return false; }
    virtual bool IsInTrace(int) { return false; }
    virtual bool IsSpareFlagCurrent() { return false; }
    virtual bool IsSpareFlag(int) { return false; }
    virtual bool IsIgnitionOnCurrent() = 0;
    virtual bool IsIgnitionOn(int i) = 0;
    virtual double GetFuelCurrent() = 0;
    virtual double GetFuel(int i) = 0;
    virtual double GetSuppFuelCurrent() = 0;
    virtual double GetSuppFuel(int i) = 0;
    virtual void SetTankSize(int litres) = 0;
    virtual int GetTankSize() = 0;
    virtual double GetSpareTotal1() = 0;
    virtual double GetSpareTotal2() = 0;
    virtual bool GetInputCurrent(int) { return false; }
    virtual bool GetInput(int, int) { return false; }
    virtual bool HasTimeCurrent() = 0;
    virtual bool HasTime(int i) = 0;
    virtual bool IsTimeRecordCurrent() = 0;
    virtual bool IsTimeRecord(int i) = 0;
};
