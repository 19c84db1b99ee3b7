// Record exports and the recorder image of one small history (see
// HistoryFixture.h), compared with golden copies in tests/offline/golden.
// Regenerate those only on purpose: cmake --build build --target
// offline_golden_update, then review the diff.
#include "HistoryFixture.h"

#include "offline/RecordExport.h"
#include "offline/Recorder.h"

#include "common/WinRegistry.h"
#include "records/DriverDatabase.h"

#include <QBuffer>
#include <QTemporaryDir>

using HistoryFixture::kMinute;
using HistoryFixture::kSecond;
using HistoryFixture::records;
using HistoryFixture::load;
using HistoryFixture::readFile;
using HistoryFixture::matchesGolden;
using HistoryFixture::hexDump;

namespace {

class Exports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AlarmDatabaseSettings s;
        s.gpsTimeCorrection = 1.0;
        AlarmDatabase::SetSettings(s);
        load(db, trips);
    }
    void TearDown() override
    {
        AlarmDatabase::SetSettings(AlarmDatabaseSettings());
    }

    TestEnv::RegistrySandbox registry;
    AlarmInterbaseDatabase db;
    TrackDatabase trips;
    QTemporaryDir dir;
};

template <typename Write>
QByteArray written(Write &&write, RecordExport::Status expected = RecordExport::Status::Ok)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(write(buffer), expected);
    return buffer.data();
}

CsvSettings csv(const char *separator, const char *point)
{
    CsvSettings s;
    s.separator = QString::fromUtf8(separator);
    s.decimalPoint = QString::fromUtf8(point);
    return s;
}

} // namespace

TEST_F(Exports, RecordsCsvWithSeparatorsAndDecimalPoints)
{
    struct Case { const char *golden; CsvSettings settings; } cases[] = {
        {"records_tab_comma.csv", CsvSettings()},
        {"records_semicolon_point.csv", csv(";", ".")},
        {"records_long_separator_no_point.csv", csv(" | ", "")},
    };
    for (const Case &c : cases) {
        const QByteArray file = written([&](QIODevice &d) {
            return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("Flota\\Dostawcze:WX 123;A"), c.settings);
        });
        EXPECT_TRUE(matchesGolden(QString::fromLatin1(c.golden), file)) << c.golden;
        EXPECT_TRUE(db.Eof()) << "the cursor ends past the last record";
    }
}

TEST_F(Exports, RecordsCsvCellsOfTheDefaultSettings)
{
    const QByteArray file = written([&](QIODevice &d) {
        return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("WX 123"), CsvSettings());
    });
    const QList<QByteArray> lines = file.split('\n');
    // Name, date (local: +1 h), longitude 21,012346, ... every cell ends with
    // the separator, the last one too.
    EXPECT_EQ(lines[1], QByteArray("WX 123\t2026-03-02 09:00:00\t21,012346\t52,25\t57\t270\t18\t43,50\t0,00\t\r"));
}

TEST_F(Exports, RecordFilesHoldOnlyThePassingRecords)
{
    db.SetFilterFrom(HistoryFixture::kDay + 20);   // nothing passes
    const QByteArray csvFile = written([&](QIODevice &d) {
        return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("A"), CsvSettings());
    });
    EXPECT_EQ(csvFile.count('\n'), 1);
    const QByteArray kml = written([&](QIODevice &d) { return RecordExport::WriteKml(d, db, MapPoint(0, 0)); });
    EXPECT_TRUE(kml.contains("<coordinates>\r\n</coordinates>\r\n</LineString>\r\n</Placemark>\r\n</kml>\r\n"));

    db.ResetFilter();
    db.SetFilterRecordType(0);
    const QByteArray asc = written([&](QIODevice &d) { return RecordExport::WriteAutoroute(d, db, QStringLiteral("A")); });
    EXPECT_EQ(asc.count('\n'), 1 + 4) << "the four time records";
}

TEST_F(Exports, RouteKmlAndTrips)
{
    EXPECT_TRUE(matchesGolden("route.asc", written([&](QIODevice &d) {
        return RecordExport::WriteAutoroute(d, db, QStringLiteral("Flota\\Dostawcze:WX 123;A"));
    })));
    EXPECT_TRUE(matchesGolden("track.kml", written([&](QIODevice &d) {
        return RecordExport::WriteKml(d, db, MapPoint(21012345, 52250000));
    })));
    struct Case { const char *golden; CsvSettings settings; } cases[] = {
        {"trips_tab_comma.csv", CsvSettings()},
        {"trips_semicolon_point.csv", csv(";", ".")},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(matchesGolden(QString::fromLatin1(c.golden), written([&](QIODevice &d) {
            return RecordExport::WriteTripsCsv(d, trips, 1.0 / 24, c.settings);
        }))) << c.golden;
}

TEST_F(Exports, ObjectNameIsThePartAfterTheLastBackslashOrColon)
{
    struct Case { const char *name; const char *file; } cases[] = {
        {"WX 123", "WX 123"}, {"a\\b\\c", "c"}, {"a:b\\c: d", " d"}, {"koniec\\", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordExport::FileObjectName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
}

TEST_F(Exports, SettingsComeFromTheClientKeyAtEachExport)
{
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
    CsvSettings s = CsvSettings::Read();
    EXPECT_EQ(s.separator, QStringLiteral("\t"));
    EXPECT_EQ(s.decimalPoint, QStringLiteral(","));
    WinRegistry::WriteString(key, QStringLiteral("CsvSeparator"), QStringLiteral(";;"));
    WinRegistry::WriteString(key, QStringLiteral("CsvDigitalPoint"), QString());
    s = CsvSettings::Read();
    EXPECT_EQ(s.separator, QStringLiteral(";;"));
    EXPECT_EQ(s.decimalPoint, QString());
}

TEST_F(Exports, FileFailuresAreTold)
{
    using RecordExport::Status;
    const QString missing = dir.path() + QStringLiteral("/no/such/folder/x.csv");
    EXPECT_EQ(RecordExport::SaveRecordsCsv(missing, db, "A", CsvSettings()), Status::CannotCreate);
    EXPECT_EQ(RecordExport::SaveKml(QString(), db, MapPoint()), Status::CannotCreate);
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        EXPECT_EQ(RecordExport::SaveRecordsCsv(QStringLiteral("/dev/full"), db, "A", CsvSettings()), Status::WriteError);
        EXPECT_EQ(RecordExport::SaveTripsCsv(QStringLiteral("/dev/full"), trips, 0, CsvSettings()), Status::WriteError);
    }
    const QString ok = dir.path() + QStringLiteral("/trips.csv");
    EXPECT_EQ(RecordExport::SaveTripsCsv(ok, trips, 1.0 / 24, CsvSettings()), Status::Ok);
    EXPECT_TRUE(matchesGolden("trips_tab_comma.csv", readFile(ok)));
}

// ------------------------------------------------------------ recorder image

TEST_F(Exports, RecorderImageOfTheFixture)
{
    TRecorder recorder;
    const double now = HistoryFixture::kDay + 14.0 / 24 + 7 * kMinute + 59 * kSecond;
    RecorderExport::Build(recorder, db, QStringLiteral("Ciężarówka numer 12345678"), now);
    EXPECT_EQ(recorder.GetRecordCount(), 5) << "four time records and one event";
    const QByteArray image = recorder.ImageBytes();
    EXPECT_TRUE(matchesGolden("recorder.rec.hex", hexDump(image)));

    // The header XORs to 0, and its fixed layout.
    const int h = qFromLittleEndian<quint16>(image.constData() + 4);
    EXPECT_EQ(h, 372);
    unsigned char x = 0;
    for (int i = 0; i < h; ++i)
        x ^= uchar(image[i]);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(image.left(4), QByteArray("\x01\x00\x01\x00", 4));
    EXPECT_EQ(image.size(), h + 5 * 18);

    // Written to a file in a folder that does not exist yet: the same bytes.
    const QString file = dir.path() + QStringLiteral("/a/b/image.rec");
    ASSERT_TRUE(recorder.SaveToFile(file));
    EXPECT_EQ(readFile(file), image);
}

TEST_F(Exports, RecorderSaveCountsValidTimesAndFailsOnAFolderItCannotMake)
{
    const QString file = dir.path() + QStringLiteral("/x.rec");
    RecorderExport::Result r = RecorderExport::Save(db, QStringLiteral("A"), file, HistoryFixture::kDay);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.validRecords, 5);
    EXPECT_EQ(RecorderExport::SavedMessage(r.validRecords), QStringLiteral("Zapisano 5 poprawnych rekordow."));

    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r = RecorderExport::Save(db, QStringLiteral("A"), blocker.fileName() + QStringLiteral("/x.rec"), HistoryFixture::kDay);
    EXPECT_FALSE(r.saved);
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        TRecorder recorder;
        RecorderExport::Build(recorder, db, QStringLiteral("A"), HistoryFixture::kDay);
        EXPECT_FALSE(recorder.SaveToFile(QStringLiteral("/dev/full")));
        EXPECT_EQ(recorder.ErrorFlag(), 1);
    }
}
