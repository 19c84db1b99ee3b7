/*
 * Turns the dialog's ticked settings into filter calls on the record database, one setter per
 * ticked box.
 */
#include "offline/RecordFilterSettings.h"

#include "offline/AlarmBasicDatabase.h"
#include "offline/FilterDlg.h"

void ApplyRecordFilter(AlarmBasicDatabase &db, const RecordFilterSettings &s)
{
    // Clearing first means a box unticked since the last call stops filtering; otherwise its
    // earlier setting would stay in force.
    db.ResetFilter();
    if (s.dateFrom)
        db.SetFilterFrom(s.from);
    if (s.dateTo)
        db.SetFilterTo(s.to);
    if (s.minSpeed)
        db.SetFilterMinSpeed(FilterDlg::LeadingNumber(s.minSpeedText));
    if (s.maxSpeed)
        db.SetFilterMaxSpeed(FilterDlg::LeadingNumber(s.maxSpeedText));
    // The break text is in hours and divided by 24 into days: "6" gives 0.25.
    if (s.minBreak)
        db.SetFilterMinBreak(FilterDlg::LeadingDecimal(s.breakText) / 24.0);
    if (s.fillings)
        db.SetFilterFuelChange(0.0);
    if (s.weekdays)
        db.SetFilterWeekdays(s.days);
    if (s.hours)
        db.SetFilterHours(s.hoursFrom, s.hoursTo);
    if (s.event)
        db.SetFilterRecordType(s.eventIndex);
    if (s.input) {
        if (s.notInput)
            db.SetFilterInputOff(s.inputIndex);
        else
            db.SetFilterInputOn(s.inputIndex);
    }
    if (s.alarms || s.warnings || s.outOfTrace)
        db.SetFilterFlags((s.alarms ? 1 : 0) + (s.warnings ? 2 : 0) + (s.outOfTrace ? 4 : 0));
    if (s.driver)
        db.SetFilterDriver(s.driverId);
    if (s.onlyNotDeleted)
        db.SetFilterNotDeleted();
    if (s.onlyValidPosition)
        db.SetFilterValidPosition();
}
