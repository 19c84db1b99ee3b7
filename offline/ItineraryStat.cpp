/*
 * Builds the summary report's STAT document and writes it to a file in the private temporary
 * folder. WriteXml first narrows the trip database's totals to the filter's date range and writes
 * the object's figures. It then adds one table per supported input, per driver, for the speed
 * limit and for the weekday/hour filter, recomputing the totals with a narrower TrackFilter for
 * each, and ends with the fillings. At the end it puts the trip totals back to the whole period,
 * but the record database keeps the last filter set here. Trip times sit m_correction days before
 * the filter's times, so trip filters subtract it and shown trip times add it back. SummaryReport
 * then picks a file name and writes the body with the XML header and stylesheet line.
 */
#include "offline/ItineraryStat.h"

#include "common/SXMLParcer.h"
#include "common/ClientStartup.h"
#include "common/FileFailure.h"
#include "common/ReportStylesheets.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "offline/AlarmBasicDatabase.h"
#include "offline/ExportText.h"
#include "offline/FilterDlg.h"
#include "platform/PrivateTempFolder.h"
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace {

// Looks the text up under the ItineraryStat prefix; defaultText is the fallback given as UTF-8.
QString K(const char *key, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelClient*ItineraryStat*") + QLatin1String(key), QString::fromUtf8(defaultText));
}

QString E(const QString &text)
{
    return XMLParcer::EscapeText(text);
}

// Every fuel and percent figure goes through the same ExportText formatting.
QString F(double value)
{
    return ExportText::Format01(value);
}

// Example: 3723.9 becomes 3723, and 3e12 is held at 2147483647 before DurationText formats it.
QString D(double seconds)
{
    // The figures are sums of whole seconds (TextUtil::WholeSeconds); a
    // figure past the integer range or no number at all (only from broken
    // data) is held at its end, or 0.
    const double t = std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
    return TextUtil::DurationText(int32_t(std::clamp(t, -2147483648.0, 2147483647.0)));
}

// A time of the report, to the whole second its durations are counted from
// (the break is the period between the whole seconds shown less the drive
// time).
QString T(double dateTime)
{
    return ExportText::ReportDateTimeText(TextUtil::WholeSecondTime(dateTime));
}

// Distances keep three decimals, e.g. 12.3456 gives "12.346".
QString fixed3(double value)
{
    return QString::asprintf("%.3f", value);
}

// Callers check that whole is above zero first. Example: 30 of 120 gives F(25) followed by "%".
// capped stops a figure from the record database, counted differently from the trip totals, from
// showing above 100%.
QString percent(double part, double whole, bool capped = false)
{
    double p = part / whole * 100.0;
    if (capped)
        p = std::min(p, 100.0);
    return F(p) + QLatin1Char('%');
}

// The title must already be escaped; the caller writes the closing </TABLE> after its rows.
void openTable(QString &doc, const QString &escapedTitle)
{
    doc += QLatin1String("<TABLE><TABLE_NAME>") + escapedTitle + QLatin1String("</TABLE_NAME>");
}

} // namespace

// Only stores the pointers and values; the databases, filter and variant must stay alive for the
// whole of WriteXml.
ItineraryStat::ItineraryStat(AlarmBasicDatabase *records, TrackDatabase *trips, const RecordFilterSettings *filter,
                             const DeviceVariant *variant, double correction, double periodFrom, double periodTo)
    : m_records(records)
    , m_trips(trips)
    , m_filter(filter)
    , m_variant(variant)
    , m_correction(correction)
    , m_periodFrom(periodFrom)
    , m_periodTo(periodTo)
{
}

// An unticked bound leaves that side of the TrackFilter at its default. Example: with a correction
// of 0.125 days, a filter start of 45000.5 becomes 45000.375 in trip time.
TrackFilter ItineraryStat::dateRange() const
{
    TrackFilter f;
    if (m_filter->dateFrom)
        f.from = m_filter->from - m_correction;
    if (m_filter->dateTo)
        f.to = m_filter->to - m_correction;
    return f;
}

// All three cells are escaped here, so callers pass plain text.
void ItineraryStat::AddRow(QString &doc, const QString &name, const QString &value, const QString &percentText)
{
    doc += QLatin1String("<ROW><NAME>") + E(name) + QLatin1String("</NAME><VALUE>") + E(value)
        + QLatin1String("</VALUE><PROC>") + E(percentText) + QLatin1String("</PROC></ROW>\n");
}

// driverIds gives the driver tables and their order; an empty list gives none.
void ItineraryStat::WriteXml(const QString &objectName, QString &doc, const std::vector<int> &driverIds)
{
    m_trips->ComputeTotals(dateRange());
    // Below 1.0 the document holds only the no-data text; the totals are still reset so the
    // database is left as on the normal path.
    if (m_trips->GetFirstStartTime() < 1.0) {
        doc = QLatin1String("<STAT><CAR>") + E(K("NoEnoughData", "Brak wystarczającej liczby danych"))
            + QLatin1String("</CAR>\n</STAT>");
        m_trips->ComputeTotals(TrackFilter());
        return;
    }

    doc = QLatin1String("<STAT><CAR>") + E(objectName) + QLatin1String("</CAR>\n");

    // S is drive seconds, C consumed, Fi filled and Dr drained litres, all within the date range.
    const double S = m_trips->GetDriveSeconds();
    const double dist = m_trips->GetDistance();
    const double C = m_trips->GetConsumed();
    const double Fi = m_trips->GetFilled();
    const double Dr = m_trips->GetDrained();
    // Averages "with drains" use all of C; the plain ones take Dr out. Example: C=50, Dr=10,
    // dist=400 gives 12.5 and 10 l/100 km, and S=18000 s (5 h) gives 10 and 8 l/h. A negative
    // result shows as 0.
    auto notNegative = [](double v) { return v < 0 ? 0.0 : v; };
    const double a100w = notNegative(dist != 0 ? C * 100.0 / dist : 0.0);
    const double a100 = notNegative(dist != 0 ? (C - Dr) * 100.0 / dist : 0.0);
    const double ahw = notNegative(S > 0 ? C / (S / 3600.0) : 0.0);
    const double ah = notNegative(S > 0 ? (C - Dr) / (S / 3600.0) : 0.0);

    // The shown period: the window's, narrowed by each ticked date bound.
    double start = m_periodFrom;
    double end = m_periodTo;
    // The filter's limits are compared without the correction, since the period and the filter are
    // both in local time.
    if (m_filter->dateFrom && m_filter->from > start)
        start = m_filter->from;
    if (m_filter->dateTo && m_filter->to < end)
        end = m_filter->to;
    // Example: a 86400 s span with S=30000 gives a break time B of 56400 s. An empty or reversed
    // span gives 0, not a negative figure.
    const double span = double(TextUtil::WholeSeconds(TextUtil::WholeSecondTime(end) - TextUtil::WholeSecondTime(start)));
    const double B = span > 0 ? span - S : 0.0;

    AddRow(doc, K("PeriodBegin", "Początek okresu:"), T(start));
    AddRow(doc, K("PeriodEnd", "Koniec okresu:"), T(end));

    // Without a recorder the document holds only the name and the two period rows.
    if (PrvOrvelProperties::HasRecorder(*m_variant)) {
        const int tank = m_records->GetTankSize();
        // Consumption below 15% of the tank counts as too little for an average. Example: with a
        // 400 l tank, C=50 is under 60, so each average shows "-".
        const bool tankTest = 0.15 * tank > C;
        AddRow(doc, K("Distance", "Dystans:"), fixed3(dist) + QLatin1String(" km "));
        if (tankTest) {
            AddRow(doc, K("AvgFuel", "Średnie zużycie paliwa:"), QStringLiteral("-"));
        } else {
            if (Dr > 0)
                AddRow(doc, K("AvgFuelWithEmptings", "Średnie zużycie paliwa (z ubytkami)"),
                       F(a100w) + QLatin1String(" l/100 km"));
            AddRow(doc, K("AvgFuel", "Średnie zużycie paliwa:"), F(a100) + QLatin1String(" l/100 km"));
        }
        if (S == 0 || tankTest) {
            AddRow(doc, K("HourAvgFuel", "Średnie zużycie paliwa /h:"), QStringLiteral("-"));
        } else {
            if (Dr > 0)
                AddRow(doc, K("HourAvgFuelWithEmptings", "Średnie zużycie paliwa (z ubytkami) /h:"),
                       F(ahw) + QLatin1String(" l/h"));
            AddRow(doc, K("HourAvgFuel", "Średnie zużycie paliwa /h:"), F(ah) + QLatin1String(" l/h"));
        }
        AddRow(doc, K("FuelUsage", "Zużycie paliwa:"), F(C) + QLatin1String(" l."));
        AddRow(doc, K("FuelFillings", "Tankowania:"), F(Fi) + QLatin1String(" l."));
        AddRow(doc, K("FuelEmptings", "Ubytki paliwa:"), F(Dr) + QLatin1String(" l."));
        AddRow(doc, K("WorkingTime", "Czas pracy:"), D(S));
        AddRow(doc, K("BreakTime", "Czas postoju:"), D(B));

        // The out-of-trace share appears only beyond 1 km.
        if (dist > 1.0) {
            const double out = m_trips->GetOutOfTraceDistance();
            openTable(doc, E(K("OutOfTrack", "Poza trasą")));
            AddRow(doc, K("Distance", "Dystans:"), fixed3(out), percent(out, dist));
            doc += QLatin1String("</TABLE>");
        }

        // 0x800 is 1<<11 and 0x100 is 1<<8; WriteInputTable takes the input number and builds the
        // same mask.
        if (PrvOrvelProperties::SupportsInputs(*m_variant, 0x800))
            WriteInputTable(doc, S, dist, 11);
        if (PrvOrvelProperties::SupportsInputs(*m_variant, 0x100))
            WriteInputTable(doc, S, dist, 8);
        if (PrvOrvelProperties::HasDriverId(*m_variant))
            WriteDriverTables(doc, S, dist, driverIds);
        for (int input : {1, 2, 3})
            if (PrvOrvelProperties::SupportsInputs(*m_variant, 1u << input))
                WriteInputTable(doc, S, dist, input);

        // The record filter is rebuilt from scratch: the ticked date limits and the speed limit.
        // The record database stays filtered so after the report.
        if (m_filter->maxSpeed) {
            const int v = FilterDlg::LeadingNumber(m_filter->maxSpeedText);
            m_records->ResetFilter();
            if (m_filter->dateFrom)
                m_records->SetFilterFrom(m_filter->from);
            if (m_filter->dateTo)
                m_records->SetFilterTo(m_filter->to);
            m_records->SetFilterMaxSpeed(v);
            m_records->First();
            openTable(doc, E(K("SpeedLessThan", "Predkość mniejsza")) + QLatin1Char(' ') + QString::number(v));
            // W counts the work seconds of the records that pass this filter, shown against the
            // trip totals' drive time.
            if (S > 0) {
                const int W = m_records->GetWorkSeconds();
                AddRow(doc, K("Aproximate", "Orientacyjny ") + K("WorkingTime", "Czas pracy:"), D(W), percent(W, S));
            }
            doc += QLatin1String("</TABLE>\n");
        }

        WriteDaysTable(doc, S, dist);
        WriteFillings(doc);
    }
    doc += QLatin1String("</STAT>");
    // Each table left the totals narrowed; this puts them back to the whole period for the window.
    m_trips->ComputeTotals(TrackFilter());
}

// An empty trip list writes no table. The input's shown name comes from the description of the
// first received trip's object.
void ItineraryStat::WriteInputTable(QString &doc, double totalSeconds, double totalDistance, int input)
{
    const std::vector<IbTrackRecord> &received = m_trips->GetReceived();
    if (received.empty())
        return;
    TrackFilter f = dateRange();
    // Keeps the date range and counts only trips with this input active.
    f.inputMask = int(1u << input);
    m_trips->ComputeTotals(f);

    const ObjectDesc &object = ObjectDataStore.GetObject(received.front().objId);
    openTable(doc, E(K("WithActiveInput", "Z aktywnym wejściem") + QLatin1Char(' ')
                     + FilterDlg::ShownInputName(object, unsigned(input))));
    const double d = m_trips->GetDistance();
    const double s = m_trips->GetDriveSeconds();
    if (totalDistance > 0)
        AddRow(doc, K("Distance", "Dystans:"), fixed3(d) + QLatin1String(" km"), percent(d, totalDistance));
    if (totalSeconds > 0) {
        AddRow(doc, K("WorkingTime", "Czas pracy:"), D(s), percent(s, totalSeconds));
        const double w = m_trips->GetWorkSeconds();
        AddRow(doc, K("IgnitionWorkingTime", "Czas pracy (silnik lub stacyjka):"), D(w), percent(w, totalSeconds));
    }
    doc += QLatin1String("</TABLE>\n");
}

// Each id gets its own table, in list order, with totals narrowed to that driver inside the date
// range.
void ItineraryStat::WriteDriverTables(QString &doc, double totalSeconds, double totalDistance,
                                      const std::vector<int> &driverIds)
{
    for (int id : driverIds) {
        TrackFilter f = dateRange();
        f.driver = id;
        m_trips->ComputeTotals(f);
        openTable(doc, E(DriverDictionary.GetNameById(id)));
        const double d = m_trips->GetDistance();
        const double s = m_trips->GetDriveSeconds();
        if (totalDistance > 0)
            AddRow(doc, K("Distance", "Dystans:"), fixed3(d) + QLatin1String(" km"), percent(d, totalDistance));
        if (totalSeconds > 0)
            AddRow(doc, K("WorkingTime", "Czas pracy:"), D(s), percent(s, totalSeconds));
        doc += QLatin1String("</TABLE>\n");
    }
}

// The table is written only when a weekday or hour filter is ticked. Records are filtered to
// non-deleted ones in those days and hours.
void ItineraryStat::WriteDaysTable(QString &doc, double totalSeconds, double totalDistance)
{
    if (!m_filter->weekdays && !m_filter->hours)
        return;
    // No date range here: the table counts the records of the whole
    // downloaded period.
    m_records->ResetFilter();
    m_records->SetFilterNotDeleted();
    if (m_filter->weekdays)
        m_records->SetFilterWeekdays(m_filter->days);
    if (m_filter->hours)
        m_records->SetFilterHours(m_filter->hoursFrom, m_filter->hoursTo);

    // The row index matches the index in m_filter->days, starting at Sunday. The first entry is
    // the translation key and is used as it stands.
    static const char *const dayKeys[7][2] = {
        {"Sunday", "niedziela"}, {"Monday", "poniedziałek"}, {"Thusday", "wtorek"}, {"Wendesday", "środa"},
        {"Thursday", "czwartek"}, {"Firday", "piątek"},       {"Suterday", "sobota"},
    };
    // Each piece is escaped on its own, so the title goes to openTable already escaped.
    QString title = E(K("TheFollowingDaysOfWeek", "Następujące dni tygodnia:") + QLatin1Char(' '));
    for (int day = 0; day < 7; ++day)
        if (m_filter->days[std::size_t(day)])
            title += E(K(dayKeys[day][0], dayKeys[day][1]) + QLatin1Char(' '));
    if (m_filter->hours)
        title += E(QLatin1Char(' ') + K("FromHourFilter", "od godziny") + QLatin1Char(' ')
                   + ExportText::TimeText(m_filter->hoursFrom) + QLatin1Char(' ') + K("ToHourFilter", "do godziny")
                   + QLatin1Char(' ') + ExportText::TimeText(m_filter->hoursTo));
    openTable(doc, title);
    // Sums over records may exceed the trip totals, so both percentages are capped at 100.
    if (totalDistance > 0) {
        const double d = m_records->GetFilteredDistance();
        AddRow(doc, K("Aproximate", "Orientacyjny ") + K("Distance", "Dystans:"), fixed3(d) + QLatin1String(" km."),
               percent(d, totalDistance, true));
    }
    if (totalSeconds > 0) {
        const int W = m_records->GetWorkSeconds();
        AddRow(doc, K("Aproximate", "Orientacyjny ") + K("WorkingTime", "Czas pracy:"), D(W),
               percent(W, totalSeconds, true));
    }
    doc += QLatin1String("</TABLE>");
}

void ItineraryStat::WriteFillings(QString &doc)
{
    doc += QLatin1String("<FILLINGS>\n");
    // As the totals count them: a filling the server sent twice once, and
    // every filling and drain of its own, also at one moment or inside a
    // segment counted before.
    const std::vector<IbTrackRecord> &received = m_trips->GetReceived();
    // counted runs parallel to received, index by index, and marks the segments the totals counted
    // within the date range.
    const std::vector<bool> counted = m_trips->CountedSegments(dateRange());
    for (size_t i = 0; i < received.size(); ++i) {
        const IbTrackRecord &s = received[i];
        if (!counted[i])
            continue;
        // To the millisecond, as the totals' period: a filling at a limit's
        // second is within it.
        if (m_filter->dateFrom && !TextUtil::NotBefore(s.startTime, m_filter->from - m_correction))
            continue;
        if (m_filter->dateTo && !TextUtil::NotBefore(m_filter->to - m_correction, s.endTime))
            continue;
        // Written as !(x>0), so a NaN counts as no filling or drain.
        if (!(s.fuelFilled > 0) && !(s.fuelDrained > 0))
            continue;
        // The row's time adds the correction back, so it shows in the same local time as the
        // filter.
        doc += QLatin1String("<ROW><TIME>") + T(s.startTime + m_correction) + QLatin1String("</TIME><POSNAME>")
            + E(s.startPlace) + QLatin1String("</POSNAME><FILLING>") + F(s.fuelFilled)
            + QLatin1String("</FILLING><EMPTING>") + F(s.fuelDrained) + QLatin1String("</EMPTING></ROW>\n");
    }
    doc += QLatin1String("</FILLINGS>\n");
}

namespace SummaryReport {

QString ReportFolder()
{
    return ReportStylesheets::FolderFromSettings(QStringLiteral("PL"));
}

// On failure the reason text goes into failure, when given, and false is returned.
bool WriteFile(const QString &fileName, const QString &folder, const QString &body, QString *failure)
{
    const auto failed = [failure](const QString &path, const QString &reason) {
        if (failure)
            *failure = FileFailure::FailureText(path, false, reason);
        return false;
    };
    // No name: no private folder could be made.
    if (fileName.isEmpty())
        return failed(QDir::tempPath(), qt_error_string(ENOENT));
    QFile file;
    if (!PrivateTempFolder::CreateFile(file, fileName)) {
        // errno is read straight after the failed create, before any other call can change it.
        const int error = errno;
        return failed(fileName, qt_error_string(error));
    }
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding =\"utf-8\"?>\n")
        + QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") + folder + QStringLiteral("\\report04.xsl\"?>")
        + body + QLatin1Char('\n');
    // The file is written as text: every line break becomes CR LF.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The header says utf-8, so the text goes out as UTF-8 bytes after the line-break change.
    const QByteArray bytes = text.toUtf8();
    QString reason;
    const bool ok = PrivateTempFolder::WriteAll(file, bytes, &reason);
    file.close();
    // The file is closed before a write failure is reported.
    return ok || failed(fileName, reason);
}

// Returns an empty name on failure, which WriteFile then reports as no folder.
QString TemporaryFileName(QString *failure)
{
    const QString folder = PrivateTempFolder::Path();
    if (folder.isEmpty()) {
        if (failure)
            *failure = FileFailure::FailureText(QDir::tempPath(), false, qt_error_string(ENOENT));
        return QString();
    }
    // QTemporaryFile replaces XXXXXX with unique characters. With auto-remove off, the file stays
    // on disk after this object goes, so the name returned stays valid.
    QTemporaryFile file(folder + QStringLiteral("/statXXXXXX.xml"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (failure)
            *failure = FileFailure::FailureText(folder, false, file.errorString());
        return QString();
    }
    return file.fileName();
}

} // namespace SummaryReport
