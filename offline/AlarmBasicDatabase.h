#pragma once
// Cursor, filter, derived per-record arrays and totals of a record database.
// It knows nothing of how records are stored: the filter reads the record at
// the cursor through the virtual getters that the concrete database gives.
//
// Usual order of calls: SetTankSize, load, switch on filters, count or walk
// (First, then the current getters and Move(1) while !Eof()), Prepare,
// ApplyFuelEvents with the trip database of the same period, then read the
// derived values and totals.

#include "offline/AlarmDatabase.h"

#include <vector>

class AlarmBasicDatabase : public AlarmDatabase
{
public:
    AlarmBasicDatabase();

    void First() override;
    void Last() override;
    bool Eof() const override;
    void Move(int step) override;
    int CountFiltered() override;
    bool SeekTime(double localTime) override;
    bool SetCursor(int index) override;

    void SetFilterFrom(double localTime) override;
    void SetFilterTo(double localTime) override;
    void SetFilterMinSpeed(int kmh) override;
    void SetFilterMaxSpeed(int kmh) override;
    void SetFilterMinBreak(double days) override;
    void SetFilterFuelChange(double litres) override;
    void SetFilterRecordType(int kind) override;
    void SetFilterInputOn(int input) override;
    void SetFilterInputOff(int input) override;
    void SetFilterDriver(int driverId) override;
    void SetFilterFlags(int mask) override;
    void ResetFilter() override;

    double GetValue(int kind) override;
    double GetDistanceCurrent() override;
    double GetDistance(int i) override;
    int GetCursor() override;
    void SetTankSize(int litres) override;
    int GetTankSize() override;
    double GetSpareTotal1() override;
    double GetSpareTotal2() override;

    // How many sensors of a kind the records carry (12 temperature, 13 fuel).
    virtual int GetSensorCount(int sensor) = 0;
    virtual void SetFilterNotDeleted();
    virtual void SetFilterValidPosition();
    // Seven day flags, Sunday first.
    virtual void SetFilterWeekdays(const std::array<unsigned char, 7> &days);
    // Time of day as fractions of a day; from > to wraps over midnight. The
    // ends are outside the window, compared to the millisecond.
    virtual void SetFilterHours(double from, double to);
    // Builds the cumulative distance and fuel level arrays.
    virtual void Prepare() {}
    // Puts the fillings and drains of the trips onto the fuel-change array.
    virtual void ApplyFuelEvents(const TrackDatabase &) {}
    virtual double GetFuelLevelCurrent();
    virtual double GetFuelLevel(int i);
    virtual double GetFuelChangeCurrent();
    virtual double GetFuelChange(int i);
    virtual double GetExtraValue() { return 0; }
    virtual double GetChannelValue(int, int) { return 0; }
    virtual double GetChannelValueCurrent(int channel) { return GetChannelValue(m_cursor, channel); }
    virtual void SetExtraText(const QString &text) = 0;
    // Distance (km) walked over the records that pass the filter.
    virtual double GetFilteredDistance();
    // Engine working time in whole seconds over the records that pass the
    // filter; leaves the cursor at Eof.
    virtual int GetWorkSeconds();

protected:
    // Whether the record at the cursor passes every switched-on filter.
    bool PassesFilter();
    // Record-kind category of a kind (0 data, 1 sent, 2 service, 3 error);
    // kinds without a table row count as data records.
    static int CategoryOf(int kind);
    // Called by the loader once the records are replaced: switches off the
    // filters that belong to one period and makes the per-record arrays
    // match n records (zeroed).
    void RecordsReplaced(int n);
    // Asserts 0 <= i < GetMaxId(); returns i.
    int CheckIndex(int i, int line) const;

    int m_cursor = 0;
    int m_tankSize = 0;

    // The per-record arrays: cumulative distance (km), fuel level (litres),
    // fuel change (litres). One value per record after a load.
    std::vector<double> m_distance;
    std::vector<double> m_fuelLevel;
    std::vector<double> m_fuelChange;

    double m_fuelChangeThreshold = 0;

private:
    bool m_notDeletedOn = false;
    bool m_validPositionOn = false;
    bool m_fromOn = false;
    double m_from = 0;
    bool m_toOn = false;
    double m_to = 0;
    bool m_minSpeedOn = false;
    int m_minSpeed = 0;
    bool m_maxSpeedOn = false;
    int m_maxSpeed = 0;
    bool m_minBreakOn = false;
    double m_minBreak = 0;
    bool m_fuelChangeOn = false;
    bool m_weekdaysOn = false;
    std::array<unsigned char, 7> m_weekdays{};
    bool m_hoursOn = false;
    double m_hoursFrom = 0;
    double m_hoursTo = 0;
    bool m_recordTypeOn = false;
    int m_recordType = 0;
    bool m_inputOnOn = false;
    int m_inputOn = 0;
    bool m_inputOffOn = false;
    int m_inputOff = 0;
    bool m_flagsOn = false;
    int m_flags = 0;
    bool m_driverOn = false;
    int m_driver = 0;

protected:
    // Totals that the preparation step clears and nothing accumulates.
    double m_totals[7] = {};
};
