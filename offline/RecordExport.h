#pragma once
// The history window's record and trip exports, without its dialogs:
//   records CSV          a spreadsheet line per record that passes the filter
//   route-planner text   "*.asc", one point per record
//   KML 2.0              one extruded line of the records for a globe viewer
//   trips CSV            one line per merged trip
// The caller (the data module) applies the record filter first and shows the
// failures; these functions only write. Lines end with CR LF; the texts
// (object, driver and place names) are written in the Central European code
// page 1250 that the spreadsheets of the client's users read, the KML file
// (numbers only) as the UTF-8 it declares. What a text loses on the way (a
// character the code page cannot hold, a separator or a line break inside a
// cell) is collected for the caller to tell (ExportText::TextLosses).
//
// A file is replaced whole (ReplacedFile): until the new content is on the
// disk the old file stays as it was, and a failure leaves it so.
//
// Records are read through the record database's cursor: every records
// export leaves it past the last passing record.

#include "libwin/MapDefs.h"
#include "offline/ExportText.h"

#include <QByteArray>
#include <QString>

class AlarmBasicDatabase;
class QIODevice;
class TrackDatabase;

// The two CSV values of the client key, read anew for every export (the
// server report exports use them too).
struct CsvSettings
{
    // Written after (or between) fields unchanged, whatever its length.
    QString separator = QStringLiteral("\t");
    // Its first character replaces every '.' and ',' of a number; empty
    // leaves numbers as they are.
    QString decimalPoint = QStringLiteral(",");

    // CsvSeparator and CsvDigitalPoint of "SOFTWARE\Dalvostrem\OrvelClient".
    static CsvSettings Read();
};

namespace RecordExport {

enum class Status {
    Ok,
    // The file could not be created or opened.
    CannotCreate,
    // Writing failed; the file at the name is as it was before.
    WriteError,
};

// What the user is told of a save besides its status.
struct Details
{
    // The system's reason of a failure, with the file's name.
    QString failure;
    // The texts the file could not take as they are.
    ExportText::TextLosses losses;
};

// The object's name as the files give it: the part after its last '\' or ':'.
QString FileObjectName(const QString &objectName);

// Each writer writes the whole file to an open device; losses, when given,
// receives what the texts lost.
Status WriteRecordsCsv(QIODevice &out, AlarmBasicDatabase &db, const QString &objectName, const CsvSettings &csv,
                       ExportText::TextLosses *losses = nullptr);
Status WriteAutoroute(QIODevice &out, AlarmBasicDatabase &db, const QString &objectName,
                      ExportText::TextLosses *losses = nullptr);
// mapCentre: the history window's map centre, where the viewer looks.
Status WriteKml(QIODevice &out, AlarmBasicDatabase &db, MapPoint mapCentre);
// correction: days added to the trips' GPS times (GpsTimeCorrection / 24).
Status WriteTripsCsv(QIODevice &out, const TrackDatabase &trips, double correction, const CsvSettings &csv,
                     ExportText::TextLosses *losses = nullptr);

// The same into a file, which is replaced whole or left as it was.
Status SaveRecordsCsv(const QString &fileName, AlarmBasicDatabase &db, const QString &objectName, const CsvSettings &csv,
                      Details *details = nullptr);
Status SaveAutoroute(const QString &fileName, AlarmBasicDatabase &db, const QString &objectName,
                     Details *details = nullptr);
Status SaveKml(const QString &fileName, AlarmBasicDatabase &db, MapPoint mapCentre, Details *details = nullptr);
Status SaveTripsCsv(const QString &fileName, const TrackDatabase &trips, double correction, const CsvSettings &csv,
                    Details *details = nullptr);

} // namespace RecordExport
