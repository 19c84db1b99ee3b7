#pragma once
// The summary report ("Raport zbiorczy") of a history window: the STAT
// document that the installed stylesheet report04.xsl turns into a page.
//
// Most figures are totals of the trip database over the segments inside the
// filter dialog's date range (segments hold GPS times, the dialog local
// ones, hence the correction); the speed-limit and days tables count records
// of the record database under filters the report sets itself. The report
// leaves two traces: the trip totals are those of an open filter afterwards,
// and the record database keeps the filter of the last table it built (the
// window's next rebuild or export applies its own again).
//
// Body texts: E() is the UTF-8 text escaped like every XML text of the
// client (XMLParcer::EscapeText, shared with the trip report); F() "#0.0";
// D() a duration; T() a date-time in the client's fixed formats. Plain
// class, no widgets; made on the stack for one report.

#include "offline/RecordFilterSettings.h"

#include <QString>

#include <vector>

class AlarmBasicDatabase;
class TrackDatabase;
struct DeviceVariant;
struct TrackFilter;

class ItineraryStat
{
public:
    // correction: days between GPS and local time (GpsTimeCorrection / 24).
    // periodFrom, periodTo: the window's period, local.
    ItineraryStat(AlarmBasicDatabase *records, TrackDatabase *trips, const RecordFilterSettings *filter,
                  const DeviceVariant *variant, double correction, double periodFrom, double periodTo);

    // Replaces document by the body for the object. driverIds: the drivers
    // met in the records, in the order first met.
    void WriteXml(const QString &objectName, QString &document, const std::vector<int> &driverIds);

    void AddRow(QString &document, const QString &name, const QString &value, const QString &percent = QString());
    void WriteInputTable(QString &document, double totalSeconds, double totalDistance, int input);
    void WriteDriverTables(QString &document, double totalSeconds, double totalDistance,
                           const std::vector<int> &driverIds);
    void WriteDaysTable(QString &document, double totalSeconds, double totalDistance);
    void WriteFillings(QString &document);

private:
    // The trip filter of the dialog's date range (GPS times).
    TrackFilter dateRange() const;

    AlarmBasicDatabase *m_records;
    TrackDatabase *m_trips;
    const RecordFilterSettings *m_filter;
    const DeviceVariant *m_variant;
    double m_correction;
    double m_periodFrom;
    double m_periodTo;
};

namespace SummaryReport {

// The stylesheet folder of the installation: InstallDir made absolute,
// "\Reports\", LanguageName (default "PL") and "\" (ReportStylesheets).
QString ReportFolder();

// The report file: XML prolog, stylesheet instruction for
// <folder>\report04.xsl, the body; line ends CR LF. The file is made anew
// (PrivateTempFolder::CreateFile), never written through a link. False when
// the file cannot be written; failure then receives the file (the system's
// temporary folder where there is no name) and the system's reason.
bool WriteFile(const QString &fileName, const QString &folder, const QString &body, QString *failure = nullptr);

// A new temporary file name with the prefix "stat" in the program's private
// temporary folder;
// the file is left in place after the report was shown. Empty when none can
// be made; failure then receives the folder and the system's reason.
QString TemporaryFileName(QString *failure = nullptr);

} // namespace SummaryReport
