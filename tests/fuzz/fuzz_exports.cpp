// The history window's files written from a record answer and a trip answer
// of the server: records CSV, route-planner text, KML, trips CSV, the
// recorder image and the summary report body. The input has the layout of
// the historydb target (settings and filter header, the length of the record
// block, the record block, then the trip answer), so their seeds serve here.
// Checked: every records file has one line per record that passes the
// filter plus its opening (and closing) lines, and the trips CSV one line
// per trip of ten fields, whatever the places hold (a line break or the
// separator inside a place is replaced); the recorder image's header
// XORs to 0 and no image is longer than its header and records; the summary
// body is one STAT element.
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/ItineraryStat.h"
#include "offline/RecordExport.h"
#include "offline/Recorder.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"
#include "tests/fuzz/FuzzHistoryInput.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QBuffer>

namespace {

QByteArray written(const std::function<RecordExport::Status(QIODevice &)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FUZZ_CHECK(write(buffer) == RecordExport::Status::Ok);
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const FuzzHistoryInput input(in);
    const int tank = input.tank;
    const AlarmDatabaseSettings &settings = input.settings;
    const quint32 filters = input.filters;
    const int value = input.value;
    const double real = input.real;
    const double real2 = input.real2;
    const QByteArray &block = input.block;
    const QByteArray &tripAnswer = input.trips;
    AlarmDatabase::SetSettings(settings);

    AlarmInterbaseDatabase db;
    db.SetTankSize(tank);
    db.LoadBinary(block);
    TrackDatabase trips;
    trips.LoadBinary(tripAnswer);
    db.Prepare();
    db.ApplyFuelEvents(trips);

    RecordFilterSettings filter;
    filter.dateFrom = filters & 0x1;
    filter.from = real;
    filter.dateTo = filters & 0x2;
    filter.to = real2;
    filter.maxSpeed = filters & 0x8;
    filter.maxSpeedText = QString::number(value >> 8);
    filter.event = filters & 0x20;
    filter.eventIndex = value & 0x3f;
    filter.onlyValidPosition = filters & 0x800;
    filter.weekdays = filters & 0x1000;
    filter.days = {quint8(value & 1), quint8(value & 2), 1, 0, 1, 0, quint8(value & 64)};
    filter.hours = filters & 0x2000;
    filter.hoursFrom = 0.25;
    filter.hoursTo = 0.75;
    ApplyRecordFilter(db, filter);
    const int passing = db.CountFiltered();

    CsvSettings csv;
    if (filters & 0x4000) {
        csv.separator = QStringLiteral(";;");
        csv.decimalPoint = QString();
    }
    const QByteArray records = written([&](QIODevice &d) {
        return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("Obiekt:A"), csv);
    });
    FUZZ_CHECK(records.count('\n') == 1 + passing);
    const QByteArray route = written([&](QIODevice &d) { return RecordExport::WriteAutoroute(d, db, QStringLiteral("A")); });
    FUZZ_CHECK(route.count('\n') == 1 + passing);
    const QByteArray kml = written([&](QIODevice &d) { return RecordExport::WriteKml(d, db, MapPoint(value, value)); });
    FUZZ_CHECK(kml.count('\n') == 28 + passing);
    const QByteArray tripsCsv = written([&](QIODevice &d) {
        return RecordExport::WriteTripsCsv(d, trips, settings.gpsTimeCorrection / 24.0, csv);
    });
    FUZZ_CHECK(tripsCsv.count('\n') == 1 + trips.GetTripCount());
    const QByteArray separator = csv.separator.toLatin1();
    for (const QByteArray &line : tripsCsv.split('\n')) {
        if (line.isEmpty())
            continue;
        int fields = 1;
        for (qsizetype at = 0; (at = line.indexOf(separator, at)) >= 0; at += separator.size())
            ++fields;
        FUZZ_CHECK(fields == 10);
    }

    TRecorder recorder;
    RecorderExport::Build(recorder, db, QStringLiteral("A"), real);
    const QByteArray image = recorder.ImageBytes();
    FUZZ_CHECK(image.size() >= 5);
    const int header = uchar(image[4]) | uchar(image[5]) << 8;
    FUZZ_CHECK(header == 372 && image.size() <= header + recorder.GetRecordCount() * recorder.GetRecordSize());
    unsigned char x = 0;
    for (int i = 0; i < header && i < image.size(); ++i)
        x ^= uchar(image[i]);
    FUZZ_CHECK(x == 0);
    recorder.RemoveInvalidRecords();

    // A unit with every table of the report.
    DeviceVariant variant;
    for (int i = 0; i < PrvOrvelProperties::RowCount; ++i) {
        DeviceVariant v;
        v.index = i;
        if (PrvOrvelProperties::HasRecorder(v) && PrvOrvelProperties::HasDriverId(v)) {
            variant = v;
            break;
        }
    }
    ItineraryStat stat(&db, &trips, &filter, &variant, settings.gpsTimeCorrection / 24.0, real, real2);
    QString body;
    stat.WriteXml(QStringLiteral("A<&>"), body, {value, 0, -1});
    FUZZ_CHECK(body.startsWith(QLatin1String("<STAT><CAR>")) && body.endsWith(QLatin1String("</STAT>")));
    return 0;
}
