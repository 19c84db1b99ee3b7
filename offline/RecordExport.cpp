/*
 * Writes the history's records and trips to files: records as CSV, as a comma list with a note per
 * point, or as a KML line, and trips as CSV. Each Write function builds its lines in a Sink, which
 * hands blocks of at least 64 KiB to the device and ends the export after a failed write. Texts
 * pass through TextLosses, which give the file's code-page bytes and note what is lost. The record
 * writers walk the database cursor from First to Eof. Each Save function runs its writer inside
 * toFile, so the file at the name is replaced only when the new one is whole.
 */
#include "offline/RecordExport.h"

#include "common/ClientStartup.h"
#include "common/CsvDefaults.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "offline/AlarmBasicDatabase.h"
#include "offline/ExportText.h"
#include "platform/CodePage.h"
#include "platform/ReplacedFile.h"
#include "records/DriverDatabase.h"
#include "records/TrackDatabase.h"

#include <algorithm>
#include <cstring>

using namespace ExportText;

// Both values come from the client's registry key. A missing value takes the CsvDefaults one.
CsvSettings CsvSettings::Read()
{
    const QString &key = ClientStartup::ClientKey;
    CsvSettings s;
    s.separator = WinRegistry::ReadString(key, QStringLiteral("CsvSeparator"), CsvDefaults::Separator);
    s.decimalPoint = WinRegistry::ReadString(key, QStringLiteral("CsvDigitalPoint"), CsvDefaults::DecimalPoint);
    return s;
}

namespace RecordExport {

namespace {

// Collects lines and hands them to the device in large blocks; a failed
// write is remembered and ends the export at the next check.
class Sink
{
public:
    explicit Sink(QIODevice &device) : m_device(device) {}

    TextBuffer &buffer() { return m_buffer; }
    void endLine() { m_buffer.append("\r\n", 2); }
    // After each line: passes the block on once it is large enough.
    bool lineDone() { return m_buffer.size() < kBlock || flush(); }
    // A short write sets m_failed. From then on every flush returns false, even when its own write
    // succeeds. The buffer is cleared either way.
    bool flush()
    {
        if (!m_buffer.isEmpty() && m_device.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    QIODevice &m_device;
    TextBuffer m_buffer;
    bool m_failed = false;
};

// The CSV values as bytes of the file's code page, and what the file's
// texts lose.
struct CsvBytes
{
    TextLosses &losses;
    QByteArray separator;
    // The first character of the decimal-point setting, as one byte of the code page. hasPoint
    // stays false when the setting is empty.
    char point = 0;
    bool hasPoint = false;

    // texts starts anew for the file.
    CsvBytes(const CsvSettings &csv, TextLosses &texts) : losses(texts)
    {
        // Cells made for the separator replace whatever texts held, so losses from an earlier file
        // are not carried into this one.
        losses = TextLosses::Cells(csv.separator);
        separator = losses.SeparatorBytes();
        if (!csv.decimalPoint.isEmpty()) {
            // Only the first character counts; a setting of ", " gives ','.
            point = losses.CodePageBytes(csv.decimalPoint.left(1)).at(0);
            hasPoint = true;
        }
    }

    // A cell the export writes itself (a heading, a date, a number), from
    // start to the end of out: one the separator would split is written as
    // the file's text losses hold it, and told. The separator can only
    // stand in a cell (or across its end) where its first byte does, so
    // most cells are passed at the cost of one search.
    void own(TextBuffer &out, std::size_t start)
    {
        const std::size_t n = out.size() - start;
        // An empty separator or an empty cell needs no check. A cell without the separator's first
        // byte cannot hold the separator either.
        if (separator.isEmpty() || n == 0 || !std::memchr(out.data() + start, separator.at(0), n))
            return;
        // The cell's bytes are read back as CP1250 text and converted again through the file's
        // losses. The result overwrites the cell in place, so the cell keeps its length.
        const QByteArray held = losses.Bytes(CodePage::fromCp1250(QByteArrayView(out.data() + start, qsizetype(n))));
        std::memcpy(out.data() + start, held.constData(), std::min(n, std::size_t(held.size())));
    }
};

// Appends a number written by fn, then puts the decimal point in.
template <typename Fn>
void number(TextBuffer &out, CsvBytes &csv, Fn &&fn)
{
    const std::size_t start = out.size();
    fn(out);
    // Only the bytes appended since start are searched, so separators written earlier are left
    // untouched.
    ReplaceDecimalPoint(out, start, csv.point, csv.hasPoint);
    csv.own(out, start);
}

// Appends a heading, a date or an integer written by fn.
template <typename Fn>
void ownCell(TextBuffer &out, CsvBytes &csv, Fn &&fn)
{
    const std::size_t start = out.size();
    fn(out);
    csv.own(out, start);
}

// Writes through write(device, losses) into a file that replaces the one at
// the name only once it is whole.
template <typename Write>
Status toFile(const QString &fileName, Details *details, Write &&write)
{
    // An empty name gives CannotCreate without opening anything. The file is committed only after
    // the writer returns Ok, and a failed commit gives WriteError.
    ReplacedFile file(fileName);
    TextLosses losses;
    Status status = Status::Ok;
    if (fileName.isEmpty() || !file.open())
        status = Status::CannotCreate;
    else if ((status = write(file, losses)) == Status::Ok && !file.commit())
        status = Status::WriteError;
    if (details) {
        // On failure the details get the file's failure text and empty losses. Only on success are
        // the writer's losses moved in.
        details->failure = status == Status::Ok ? QString() : FailureText(file);
        details->losses = status == Status::Ok ? std::move(losses) : TextLosses();
    }
    // A file not committed goes; the one at the name stays as it was.
    file.cancel();
    return status;
}

} // namespace

QString FileObjectName(const QString &objectName)
{
    // The name after the last backslash or colon, whichever comes later. For example,
    // "Fleet\Car:12" gives "12". With neither character, both searches give -1 and the whole name
    // is kept.
    const qsizetype cut = std::max(objectName.lastIndexOf(u'\\'), objectName.lastIndexOf(u':'));
    return objectName.mid(cut + 1);
}

Status WriteRecordsCsv(QIODevice &device, AlarmBasicDatabase &db, const QString &objectName, const CsvSettings &settings,
                       TextLosses *losses)
{
    Sink sink(device);
    TextBuffer &out = sink.buffer();
    TextLosses own;
    CsvBytes csv(settings, losses ? *losses : own);
    // The object name is converted once and repeated on every line.
    const QByteArray name = csv.losses.Bytes(FileObjectName(objectName));

    db.First();
    // Every heading, the last one too, is followed by the separator. Each record line below also
    // ends with one, so all lines carry nine cells and a trailing separator.
    for (const char *h : {"Name", "Date", "Longitude", "Latitude", "Speed [km/h]", "Direction [deg.]",
                          "Temperature [C]", "Fuel [l]", "Distance [km]"}) {
        ownCell(out, csv, [&](TextBuffer &o) { o.append(h); });
        out.append(csv.separator);
    }
    sink.endLine();
    // The heading is flushed at once, so a device that cannot be written fails before any record
    // is read.
    if (!sink.flush())
        return Status::WriteError;

    for (; !db.Eof(); db.Move(1)) {
        const MapPoint p = db.GetPositionCurrent();
        out.append(name);
        out.append(csv.separator);
        // At the whole second the trips CSV writes a trip at: a trip's start
        // and the record it starts at read the same.
        ownCell(out, csv, [&](TextBuffer &o) { AppendDateTime(o, TextUtil::WholeSecondTime(db.GetTimeCurrent())); });
        out.append(csv.separator);
        // Positions are held in millionths of a degree. For example, 21012345 is written as
        // 21.012345 before the decimal point is replaced.
        number(out, csv, [&](TextBuffer &o) { AppendFloat(o, p.x * 1e-6); });
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFloat(o, p.y * 1e-6); });
        out.append(csv.separator);
        ownCell(out, csv, [&](TextBuffer &o) { AppendInt(o, db.GetSpeedCurrent()); });
        out.append(csv.separator);
        ownCell(out, csv, [&](TextBuffer &o) { AppendInt(o, db.GetDirectionCurrent()); });
        out.append(csv.separator);
        ownCell(out, csv, [&](TextBuffer &o) { AppendInt(o, db.GetTemperatureCurrent()); });
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, db.GetFuelLevelCurrent(), 2); });
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, db.GetDistanceCurrent(), 2); });
        out.append(csv.separator);
        sink.endLine();
        if (!sink.lineDone())
            return Status::WriteError;
    }
    return sink.flush() ? Status::Ok : Status::WriteError;
}

Status WriteAutoroute(QIODevice &device, AlarmBasicDatabase &db, const QString &objectName, TextLosses *losses)
{
    Sink sink(device);
    TextBuffer &out = sink.buffer();
    // The name opens the note's cell: a comma in it would end that cell.
    TextLosses own;
    TextLosses &texts = losses ? *losses : own;
    // The note cells are separated by commas whatever the CSV settings say, so the losses are made
    // for a comma.
    texts = TextLosses::Cells(QStringLiteral(","));
    const QByteArray name = texts.Bytes(FileObjectName(objectName));

    // The first cell joins the name and the whole-second time. The numbers are written as a stream
    // writes them, with no decimal-point replacement, and speed, direction, temperature and fuel
    // fill the note cell.
    out.append("Name,Longitude,Latitude,Note");
    sink.endLine();
    db.First();
    if (!sink.flush())
        return Status::WriteError;
    for (; !db.Eof(); db.Move(1)) {
        const MapPoint p = db.GetPositionCurrent();
        out.append(name);
        out.append(' ');
        AppendDateTime(out, TextUtil::WholeSecondTime(db.GetTimeCurrent()));
        out.append(',');
        AppendStreamNumber(out, p.x * 1e-6);
        out.append(',');
        AppendStreamNumber(out, p.y * 1e-6);
        out.append(',');
        AppendInt(out, db.GetSpeedCurrent());
        out.append(" km/h, ");
        AppendInt(out, db.GetDirectionCurrent());
        out.append(" deg.");
        AppendInt(out, db.GetTemperatureCurrent());
        out.append(" C,  ");
        AppendStreamNumber(out, db.GetFuelLevelCurrent());
        out.append(" l  ");
        sink.endLine();
        if (!sink.lineDone())
            return Status::WriteError;
    }
    return sink.flush() ? Status::Ok : Status::WriteError;
}

Status WriteKml(QIODevice &device, AlarmBasicDatabase &db, MapPoint mapCentre)
{
    Sink sink(device);
    TextBuffer &out = sink.buffer();
    auto line = [&](const char *text) {
        out.append(text);
        sink.endLine();
    };
    // Degrees always with '.', whatever the CSV settings say.
    auto degrees = [&](int32_t millionths) { AppendFloat(out, millionths * 1e-6); };

    db.First();
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line("<kml xmlns=\"http://earth.google.com/kml/2.0\">");
    line("<Placemark>");
    line("<description>Transparent green wall with yellow outlines</description>");
    line("<name>Absolute Extruded</name>");
    line("<LookAt>");
    out.append("<longitude>");
    degrees(mapCentre.x);
    line("</longitude>");
    out.append("<latitude>");
    degrees(mapCentre.y);
    line("</latitude>");
    for (const char *text : {"<range>10000</range>", "<heading>0.0</heading>", "</LookAt>", "<visibility>1</visibility>",
                             "<open>0</open>", "<Style>", "<LineStyle>", "<color>ff00ffff</color>", "</LineStyle>",
                             "<PolyStyle><color>7f00ff00</color></PolyStyle>", "</Style>", "<LineString>",
                             "<extrude>1</extrude>", "<tessellate>1</tessellate>",
                             "<altitudeMode>absolute</altitudeMode>", "<coordinates>"})
        line(text);
    if (!sink.flush())
        return Status::WriteError;
    // Each record gives one coordinate line, "longitude,latitude,500", with the positions'
    // longitude first.
    for (; !db.Eof(); db.Move(1)) {
        const MapPoint p = db.GetPositionCurrent();
        degrees(p.x);
        out.append(',');
        degrees(p.y);
        line(",500");
        if (!sink.lineDone())
            return Status::WriteError;
    }
    for (const char *text : {"</coordinates>", "</LineString>", "</Placemark>", "</kml>"})
        line(text);
    return sink.flush() ? Status::Ok : Status::WriteError;
}

Status WriteTripsCsv(QIODevice &device, const TrackDatabase &trips, double correction, const CsvSettings &settings,
                     TextLosses *losses)
{
    Sink sink(device);
    TextBuffer &out = sink.buffer();
    TextLosses own;
    CsvBytes csv(settings, losses ? *losses : own);

    // Trip lines have ten cells and no trailing separator, unlike the records CSV.
    bool firstField = true;
    for (const char *h : {"Start", "Stop", "Driver", "Working time", "Distance", "Avg. speed", "Fillings", "Emptings",
                          "Start", "Stop"}) {
        if (!firstField)
            out.append(csv.separator);
        ownCell(out, csv, [&](TextBuffer &o) { o.append(h); });
        firstField = false;
    }
    sink.endLine();
    if (!sink.flush())
        return Status::WriteError;

    for (int i = 0; i < trips.GetTripCount(); ++i) {
        const IbTrackRecord &trip = trips.GetTrip(i);
        // The times to the whole second the working time is counted from.
        ownCell(out, csv, [&](TextBuffer &o) {
            AppendDateTime(o, TextUtil::WholeSecondTime(trips.GetTripStart(i, correction)));
        });
        out.append(csv.separator);
        ownCell(out, csv, [&](TextBuffer &o) {
            AppendDateTime(o, TextUtil::WholeSecondTime(trips.GetTripEnd(i, correction)));
        });
        out.append(csv.separator);
        // The driver name, the duration and the places go through the file's losses, not through
        // own.
        out.append(csv.losses.Bytes(DriverDictionary.GetNameById(trip.driverId)));
        out.append(csv.separator);
        out.append(csv.losses.Bytes(TextUtil::DurationText(trip.driveSeconds)));
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, trip.distance, 3); });
        out.append(csv.separator);
        // Distance per hour of driving: 90 over 5400 seconds gives 60. Under one second of
        // driving, the speed is 0 rather than a division by zero or a near-zero time.
        const double speed = trip.driveSeconds >= 1 ? trip.distance / (trip.driveSeconds / 3600.0) : 0.0;
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, speed, 1); });
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, trip.fuelFilled, 1); });
        out.append(csv.separator);
        number(out, csv, [&](TextBuffer &o) { AppendFixed(o, trip.fuelDrained, 1); });
        out.append(csv.separator);
        out.append(csv.losses.Bytes(trip.startPlace));
        out.append(csv.separator);
        out.append(csv.losses.Bytes(trip.endPlace));
        sink.endLine();
        if (!sink.lineDone())
            return Status::WriteError;
    }
    return sink.flush() ? Status::Ok : Status::WriteError;
}

Status SaveRecordsCsv(const QString &fileName, AlarmBasicDatabase &db, const QString &objectName, const CsvSettings &csv,
                      Details *details)
{
    // Each Save function hands its writer the device and losses that toFile owns, so the losses
    // reach the details only on success.
    return toFile(fileName, details,
                  [&](QIODevice &f, TextLosses &losses) { return WriteRecordsCsv(f, db, objectName, csv, &losses); });
}

Status SaveAutoroute(const QString &fileName, AlarmBasicDatabase &db, const QString &objectName, Details *details)
{
    return toFile(fileName, details,
                  [&](QIODevice &f, TextLosses &losses) { return WriteAutoroute(f, db, objectName, &losses); });
}

Status SaveKml(const QString &fileName, AlarmBasicDatabase &db, MapPoint mapCentre, Details *details)
{
    // The KML writer takes no losses, so its details always hold empty losses.
    return toFile(fileName, details, [&](QIODevice &f, TextLosses &) { return WriteKml(f, db, mapCentre); });
}

Status SaveTripsCsv(const QString &fileName, const TrackDatabase &trips, double correction, const CsvSettings &csv,
                    Details *details)
{
    return toFile(fileName, details, [&](QIODevice &f, TextLosses &losses) {
        return WriteTripsCsv(f, trips, correction, csv, &losses);
    });
}

} // namespace RecordExport
