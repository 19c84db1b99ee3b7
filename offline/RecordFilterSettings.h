#pragma once
// What the record filter dialog of a history window has ticked, as plain
// values: the exports, the data module's rebuild and the summary report read
// these instead of the dialog's controls, so they run without a display.
// The dialog fills one (each flag is its check box, each value its control).
//
// ApplyRecordFilter hands the ticked settings to a record database: every
// filter off first, then each ticked setting in a fixed order. The edit
// texts are read as the dialog reads them (FilterDlg::LeadingNumber and
// LeadingDecimal).

#include <QString>

#include <array>

class AlarmBasicDatabase;

struct RecordFilterSettings
{
    bool dateFrom = false;          // DateFilterFrom: from (local date-time)
    double from = 0;
    bool dateTo = false;            // DateFilterTo: to (local date-time)
    double to = 0;
    bool minSpeed = false;          // SpeedFilter: SpeedEdit text
    QString minSpeedText;
    bool maxSpeed = false;          // MaxSpeedFilter: MaxSpeedEdit text
    QString maxSpeedText;
    bool minBreak = false;          // BreakCheckBox: BreakEdit text, hours
    QString breakText;
    bool fillings = false;          // FillingsCheckBox
    bool weekdays = false;          // DayOfWeekCheckBox
    // The seven day flags, Sunday first; read also when weekdays is off.
    std::array<unsigned char, 7> days{1, 1, 1, 1, 1, 1, 1};
    bool hours = false;             // HoursOfDayCheckBox: fractions of a day
    double hoursFrom = 0;
    double hoursTo = 0;
    bool event = false;             // EventsCheckBox: record kind
    int eventIndex = 0;
    bool input = false;             // InputsCheckBox; NotInputCB: input off
    bool notInput = false;
    int inputIndex = 0;
    bool alarms = false;            // AlarmsCheckBox
    bool warnings = false;          // WarningCheckBox
    bool outOfTrace = false;        // OutOfTraceCheckBox
    bool driver = false;            // DriversCheckBox
    int driverId = 0;
    bool onlyNotDeleted = false;    // OnlyNotDeletedCheckBox
    bool onlyValidPosition = false; // OnlyValidPositionCheckBox
};

// Every filter of db off, then the ticked settings on.
void ApplyRecordFilter(AlarmBasicDatabase &db, const RecordFilterSettings &settings);
