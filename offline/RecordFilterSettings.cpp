#include "offline/RecordFilterSettings.h"

#include "offline/AlarmBasicDatabase.h"

#include <charconv>
#include <cmath>

namespace RecordFilterText {

int LeadingInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative || (i < text.size() && text[i] == u'+'))
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 2147483647LL)
            value = 2147483647LL;
    }
    return int(negative ? -value : value);
}

double LeadingFloat(const QString &text)
{
    // from_chars: '.' whatever the process locale says.
    QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double value = 0;
    const auto r = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value,
                                   std::chars_format::fixed);
    return r.ec != std::errc() || !std::isfinite(value) ? 0.0 : value;
}

} // namespace RecordFilterText

void ApplyRecordFilter(AlarmBasicDatabase &db, const RecordFilterSettings &s)
{
    using namespace RecordFilterText;
    db.ResetFilter();
    if (s.dateFrom)
        db.SetFilterFrom(s.from);
    if (s.dateTo)
        db.SetFilterTo(s.to);
    if (s.minSpeed)
        db.SetFilterMinSpeed(LeadingInt(s.minSpeedText));
    if (s.maxSpeed)
        db.SetFilterMaxSpeed(LeadingInt(s.maxSpeedText));
    if (s.minBreak)
        db.SetFilterMinBreak(LeadingFloat(s.breakText) / 24.0);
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
