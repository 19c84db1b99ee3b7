// Record exports and the recorder image of one small history (see
// HistoryFixture.h), compared with golden copies in tests/offline/golden.
// Regenerate those only on purpose: cmake --build build --target
// offline_golden_update, then review the diff.
#include "HistoryFixture.h"

#include "offline/RecordExport.h"
#include "offline/Recorder.h"

#include "common/WinRegistry.h"
#include "records/DriverDatabase.h"
#include "tests/support/CsvReadBack.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/FileWriteSweep.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <utility>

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
    // A full disk: see EveryExportReplacesItsFileWholeOrKeepsIt.
    const QString ok = dir.path() + QStringLiteral("/trips.csv");
    EXPECT_EQ(RecordExport::SaveTripsCsv(ok, trips, 1.0 / 24, CsvSettings()), Status::Ok);
    EXPECT_TRUE(matchesGolden("trips_tab_comma.csv", readFile(ok)));
}

namespace {

// A device that takes only its first `room` bytes, as a disk that fills up
// while the file is written.
class CutShort : public QIODevice
{
public:
    explicit CutShort(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > m_room)
            return -1;
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

} // namespace

// A write that fails anywhere, up to the file's last byte, ends every
// writer with an error, never with success.
TEST_F(Exports, AWriteCutShortIsAnErrorToTheLastByte)
{
    using RecordExport::Status;
    HistoryFixture::loadMany(db, trips);
    const std::function<Status(QIODevice &)> writers[] = {
        [&](QIODevice &d) { return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("WX 123"), CsvSettings()); },
        [&](QIODevice &d) { return RecordExport::WriteAutoroute(d, db, QStringLiteral("WX 123")); },
        [&](QIODevice &d) { return RecordExport::WriteKml(d, db, MapPoint(21000000, 52000000)); },
        [&](QIODevice &d) { return RecordExport::WriteTripsCsv(d, trips, 1.0 / 24, CsvSettings()); },
    };
    for (const auto &write : writers) {
        const qint64 size = written(write).size();
        ASSERT_GT(size, 4096);
        for (const qint64 room : {qint64(0), size / 2, size - 1}) {
            SCOPED_TRACE(room);
            CutShort device(room);
            EXPECT_EQ(write(device), Status::WriteError);
        }
        CutShort whole(size);
        EXPECT_EQ(write(whole), Status::Ok);
    }
}

// Every export of a history larger than a page against a full disk, a
// read-only folder, a private file and a link at its name: the file is
// replaced whole or stays as it was, and a failure is reported.
TEST_F(Exports, EveryExportReplacesItsFileWholeOrKeepsIt)
{
    using RecordExport::Status;
    HistoryFixture::loadMany(db, trips);
    ASSERT_GT(trips.GetTripCount(), 40);
    struct Writer {
        const char *name;
        std::function<bool(const QString &)> save;
    };
    const Writer writers[] = {
        {"records.csv", [&](const QString &path) {
             return RecordExport::SaveRecordsCsv(path, db, QStringLiteral("WX 123"), CsvSettings()) == Status::Ok;
         }},
        {"route.asc", [&](const QString &path) {
             return RecordExport::SaveAutoroute(path, db, QStringLiteral("WX 123")) == Status::Ok;
         }},
        {"track.kml", [&](const QString &path) {
             return RecordExport::SaveKml(path, db, MapPoint(21000000, 52000000)) == Status::Ok;
         }},
        {"trips.csv", [&](const QString &path) {
             return RecordExport::SaveTripsCsv(path, trips, 1.0 / 24, CsvSettings()) == Status::Ok;
         }},
        {"image.rec", [&](const QString &path) {
             return RecorderExport::Save(db, QStringLiteral("WX 123"), path, HistoryFixture::kDay).saved;
         }},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        FileWriteSweep::Sweep(QString::fromLatin1(w.name), w.save);
    }
}

// ------------------------------------------------------------ entered texts

namespace {

// What was told of a text, if anything.
std::optional<ExportText::TextLosses::Change> toldOf(const ExportText::TextLosses &losses, const QString &text)
{
    for (const ExportText::TextLosses::Change &c : losses.Changes())
        if (c.text == text)
            return c;
    return std::nullopt;
}

// A text read back from the file is the text given, or its loss was told
// with what the file holds; and the user's message names every character
// the code page took.
void expectKeptOrTold(const char *file, const QString &given, const QString &readBack,
                      const ExportText::TextLosses &losses)
{
    SCOPED_TRACE(file);
    const auto told = toldOf(losses, given);
    if (readBack == given) {
        EXPECT_FALSE(told) << "a loss told of a text kept whole";
        return;
    }
    ASSERT_TRUE(told) << "lost untold: " << given.toStdString() << " -> " << readBack.toStdString();
    EXPECT_EQ(told->written, readBack) << "the message names other than what the file holds";
    const QString message = losses.Message();
    for (const QChar c : told->unheld)
        if (!c.isSurrogate())
            EXPECT_TRUE(message.contains(c)) << "the message does not name " << QString(c).toStdString();
}

// The object name the files give: the part after the last '\' or ':'.
QString afterLastBackslashOrColon(const QString &name)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name.at(i) == u'\\' || name.at(i) == u':')
            cut = i;
    return name.mid(cut + 1);
}

} // namespace

// Every kind of entered text as the object name (records CSV, route text,
// recorder image) and as the driver and the places of a trip (trips CSV),
// with a separator of one character, of three and the route text's comma:
// read back from the bytes by the C library's converter, each text is as
// given or its loss is told with what the file holds, once per file.
TEST_F(Exports, EnteredTextsAreKeptOrTheirLossTold)
{
    const QString date = QStringLiteral("2026-03-02 09:00:00");
    int told = 0;
    for (const EnteredTexts::Text &t : textsWithSeparators()) {
        SCOPED_TRACE(t.what);
        const QString name = afterLastBackslashOrColon(t.text);
        for (const char *separator : {"\t", ";", " | "}) {
            SCOPED_TRACE(separator);
            const CsvSettings settings = csv(separator, ",");
            ExportText::TextLosses losses;
            const QByteArray records = written([&](QIODevice &d) {
                return RecordExport::WriteRecordsCsv(d, db, t.text, settings, &losses);
            });
            const QVector<QStringList> rows = CsvReadBack::cells(records, settings.separator);
            ASSERT_GT(rows.size(), 1);
            expectKeptOrTold("records", name, rows[1].value(0), losses);
            EXPECT_EQ(rows[1].size(), 10) << "cells split";
            told += losses.IsEmpty() ? 0 : 1;
            EXPECT_EQ(losses.Changes().size(), name == rows[1].value(0) ? 0 : 1) << "told once per file";

            // The driver and both places of every trip.
            DriverDictionary.LoadXml(QStringLiteral("<DRIVER><ROW><DRIVERID>5</DRIVERID><DRIVERNAME>%1</DRIVERNAME>"
                                                    "</ROW></DRIVER>")
                                         .arg(t.text.toHtmlEscaped()));
            std::vector<HistoryFixture::Seg> segs = HistoryFixture::segments();
            for (HistoryFixture::Seg &s : segs)
                s.from = s.to = t.text;
            TrackDatabase named;
            named.LoadBinary(HistoryFixture::tripBlock(segs));
            ASSERT_GT(named.GetTripCount(), 0);
            const QByteArray tripsFile = written([&](QIODevice &d) {
                return RecordExport::WriteTripsCsv(d, named, 1.0 / 24, settings, &losses);
            });
            const QVector<QStringList> tripRows = CsvReadBack::cells(tripsFile, settings.separator);
            ASSERT_GT(tripRows.size(), 1);
            EXPECT_EQ(tripRows[1].size(), 10) << "cells split";
            expectKeptOrTold("trips, driver", DriverDictionary.GetNameById(5), tripRows[1].value(2), losses);
            expectKeptOrTold("trips, start", named.GetTrip(0).startPlace, tripRows[1].value(8), losses);
            expectKeptOrTold("trips, stop", named.GetTrip(0).endPlace, tripRows[1].value(9), losses);
        }

        ExportText::TextLosses losses;
        const QByteArray route = written([&](QIODevice &d) {
            return RecordExport::WriteAutoroute(d, db, t.text, &losses);
        });
        const QVector<QStringList> routeRows = CsvReadBack::cells(route, QStringLiteral(","));
        ASSERT_GT(routeRows.size(), 1);
        EXPECT_EQ(routeRows[1].size(), 6) << "cells split";
        const QString note = routeRows[1].value(0);
        const bool dated = note.endsWith(QLatin1Char(' ') + date);
        EXPECT_TRUE(dated) << "the line split: " << note.toStdString();
        expectKeptOrTold("route", name, dated ? note.chopped(date.size() + 1) : note, losses);

        TRecorder recorder;
        RecorderExport::Build(recorder, db, t.text, HistoryFixture::kDay, &losses);
        const QByteArray image = recorder.ImageBytes();
        const int c = qFromLittleEndian<quint16>(image.constData() + 10);
        QByteArray field = image.mid(c + 15, 20);
        while (field.endsWith('\0'))
            field.chop(1);
        // The field holds 20 characters: the rest of a longer name is told.
        expectKeptOrTold("recorder", t.text, CsvReadBack::fromCp1250(field), losses);
    }
    EXPECT_GT(told, 0);
}

// The exports' own cells (headings, dates, times, whole and decimal
// numbers) with every separator a registry can hold, however unfit: read
// back cell by cell beside the same file with a TAB, each cell is whole or
// its change told, and each change told is one the file holds. Without a
// separator the cells run together, and that is told.
TEST_F(Exports, EveryCellReadsWholeWithAnySeparatorOrItsChangeIsTold)
{
    HistoryFixture::loadMany(db, trips, 40);
    using Writer = std::function<RecordExport::Status(QIODevice &, const CsvSettings &, ExportText::TextLosses *)>;
    const std::pair<const char *, Writer> writers[] = {
        {"records", [&](QIODevice &d, const CsvSettings &s, ExportText::TextLosses *l) {
             return RecordExport::WriteRecordsCsv(d, db, QStringLiteral("WX 1"), s, l);
         }},
        {"trips", [&](QIODevice &d, const CsvSettings &s, ExportText::TextLosses *l) {
             return RecordExport::WriteTripsCsv(d, trips, 1.0 / 24, s, l);
         }},
    };
    for (const auto &writer : writers) {
        const char *what = writer.first;
        const Writer &write = writer.second;
        for (const char *point : {",", ""}) {
            const QByteArray tabFile =
                written([&](QIODevice &d) { return write(d, csv("\t", point), nullptr); });
            for (const char *separator : {"a", "o", "1", "0.", " ", "-", ":", ".", ",", "E", "\"", "]", "==", "; "}) {
                SCOPED_TRACE(testing::Message() << what << " [" << separator << "] [" << point << "]");
                ExportText::TextLosses losses;
                const QByteArray file = written([&](QIODevice &d) { return write(d, csv(separator, point), &losses); });
                const QString sep = QString::fromLatin1(separator);
                EXPECT_EQ(CsvReadBack::untoldChanges(file, sep, tabFile, losses.Changes()), QStringList());
                QStringList read;
                for (const QStringList &line : CsvReadBack::cells(file, sep))
                    read += line;
                for (const ExportText::TextLosses::Change &c : losses.Changes())
                    EXPECT_TRUE(read.contains(c.written)) << "told, not in the file: " << c.written.toStdString();
            }
        }
        ExportText::TextLosses losses;
        written([&](QIODevice &d) { return write(d, csv("", ","), &losses); });
        EXPECT_FALSE(losses.IsEmpty()) << what << ": cells run together untold";
        EXPECT_TRUE(losses.Message().contains(QStringLiteral("Separator pól jest pusty")))
            << losses.Message().toStdString();
    }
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

    // A full disk sets the error flag (and keeps the file at the name).
    TightFolder small = TightFolder::Small(16 * 1024);
    TIGHT_FOLDER_OR_SKIP(small);
    ASSERT_TRUE(FileWriteSweep::fillUp(small.path()));
    TRecorder recorder;
    RecorderExport::Build(recorder, db, QStringLiteral("A"), HistoryFixture::kDay);
    EXPECT_FALSE(recorder.SaveToFile(small.filePath(QStringLiteral("x.rec"))));
    EXPECT_EQ(recorder.ErrorFlag(), 1);
    EXPECT_FALSE(recorder.ErrorString().isEmpty());
}
