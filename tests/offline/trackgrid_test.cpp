// Trip grid: the rows for 0, 1 and 3 trips, selection to and from the hub
// without echo, the trip report file byte for byte (with escaped place and
// driver names), its stylesheet folder and picture copy, and the trip of a
// grid row.
#include "offline/TrackGridControl.h"

#include "common/SysUtil.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "platform/PrivateTempFolder.h"
#include "records/TrackDatabase.h"
#include "tests/offline/ChartFixture.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <vector>

#include <sys/stat.h>

using ChartFixture::kMinute;
using ChartFixture::kSecond;
using ChartFixture::kEngine;
using ChartFixture::tripAnswer;
using ChartFixture::at;

namespace {

// Formats at(h, m) with the same DateTimeToStr the grid's time cells are compared against.
QString dt(int h, int m) { return TextUtil::DateTimeToStr(at(h, m)); }

// An installation folder whose report folder of the language holds the
// trip report's "arrow.gif".
void PutArrowPicture(const QTemporaryDir &install, const QString &language)
{
    // mkpath creates both folder levels. The picture's bytes are "GIF89a", which the copy checks
    // compare exactly.
    QDir(install.path()).mkpath("Reports/" + language);
    QFile gif(install.filePath("Reports/" + language + "/arrow.gif"));
    // An ASSERT in a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write("GIF89a");
}

// Hub stands in for the hub the control talks to. RegisterControl hands the hub back through
// SetDatabase, Select records every call, and GetTraceFileName gives the path the control writes
// its report to.
struct Hub : IRecordTrackDatabase
{
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    void RegisterControl(IRecordTrackControl *c) override { c->SetDatabase(this); }
    void Select(IRecordTrackControl *sender, double t, int64_t index) override
    {
        selections.push_back({sender, t, index});
    }
    QString GetTraceFileName() override { return fileName; }

    struct Selection
    {
        IRecordTrackControl *sender;
        double time;
        int64_t index;
    };
    // Every Select call, in the order the control made them.
    std::vector<Selection> selections;
    QString fileName;
};

struct TripWindow
{
    TestEnv::RegistrySandbox sandbox;
    QTemporaryDir dir;
    TrackDatabase tracks;
    QTableWidget grid;
    Hub hub;
    TrackGridControl *control;

    // Builds the window in the order the control needs: settings, then grid design, control, data,
    // source, hub registration and the first Refresh.
    TripWindow(const std::vector<ChartFixture::Seg> &segs, double from, double to, const std::function<void()> &settings = {})
    {
        // Runs before the control exists, so values such as InstallDir and LanguageName are
        // already in the sandbox when the grid is built and refreshed.
        if (settings)
            settings();
        TrackGridControl::DesignGrid(&grid);
        control = new TrackGridControl(&grid);
        // Parented to the grid, so it lives as long as the model. In Warning mode it reports
        // broken model rules as warnings instead of aborting.
        new QAbstractItemModelTester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Warning, &grid);
        tracks.LoadBinary(tripAnswer(segs));
        TrackGridControl::Source source;
        source.tracks = &tracks;
        source.periodFrom = from;
        source.periodTo = to;
        // Driver 7 gets a name with an ampersand, so the report must escape it. Every other id
        // shows as "ID-" plus the number, for example 9 gives "ID-9".
        source.driverName = [](int id) {
            return id == 7 ? QStringLiteral("Jan & Co") : QStringLiteral("ID-") + QString::number(id);
        };
        control->SetSource(source);
        // The report goes into the temporary folder, and the copied picture lands beside it there.
        hub.fileName = dir.filePath("trace.xml");
        // Registering gives the control its database before Refresh, which writes the report under
        // GetTraceFileName.
        hub.RegisterControl(control);
        control->Refresh();
        // Cleared after the first fill, so each test sees only the selections its own actions
        // cause.
        hub.selections.clear();
    }

    // The texts of all columns, with an empty string for a cell that has no item, so a row
    // compares whole against a literal list.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 0; c < grid.columnCount(); ++c)
            out << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
        return out;
    }

    QByteArray report() const
    {
        QFile f(hub.fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

const QStringList kHeader = {"", "", "Kierowca", "Do czas:", "Do miejsce:", "Czas", "Dystans", "V. średnie",
                             "Tankowanie", "Ubytek paliwa"};

// Three trips separated by two stops. t0 fills 40 l and t2 drains 5 l. t1 carries the extra 0x800
// bit, driver 9, and an end place with & and < to be escaped. Stop s1's own place X never appears
// in the rows.
std::vector<ChartFixture::Seg> threeTrips()
{
    ChartFixture::Seg t0{8 * 60, 8 * 60 + 30, kEngine, 12.5, 40, 0, 7, "A", "B"};
    ChartFixture::Seg s0{8 * 60 + 30, 9 * 60, 0, 0, 0, 0, 7, "B", "B"};
    ChartFixture::Seg t1{9 * 60, 9 * 60 + 20, kEngine | 0x800, 13, 0, 0, 9, "B", "Bar & Grill <1>"};
    ChartFixture::Seg s1{9 * 60 + 20, 10 * 60, 0, 0, 0, 0, 9, "X", "X"};
    ChartFixture::Seg t2{10 * 60, 10 * 60 + 10, kEngine, 3, 0, 5, 7, "Bar & Grill <1>", "C"};
    return {t0, s0, t1, s1, t2};
}

TEST(TrackGrid, NoTripGivesTheHeaderAndOneRow)
{
    // With no trips the grid is the header plus one empty row, and the report still holds one ROW
    // with empty fields and DRIVE 0, followed by CRLF.
    TripWindow w({}, at(8, 0), at(12, 0));
    EXPECT_EQ(w.grid.rowCount(), 2);
    EXPECT_EQ(w.row(0), kHeader);
    EXPECT_EQ(w.grid.currentRow(), 1);
    EXPECT_TRUE(w.control->RowTimes().empty());
    const QByteArray doc = w.report();
    EXPECT_TRUE(doc.endsWith("<TRACE><ROW><DRIVER></DRIVER><TO_TIME></TO_TIME><PLACE></PLACE><TIME></TIME>"
                             "<DISTANCE></DISTANCE><V_AVG></V_AVG><FILLINGS></FILLINGS><EMPTINGS></EMPTINGS>"
                             "<DRIVE>0</DRIVE></ROW></TRACE>\r\n"))
        << doc.toStdString();
}

TEST(TrackGrid, OneTripWithoutDriveTime)
{
    // A trip that starts and ends at 10:00. The rows are header, start place, trip, end place,
    // total and stop total.
    ChartFixture::Seg t{10 * 60, 10 * 60, kEngine, 2, 0, 0, 7, "Kowalski & Syn", "<Magazyn>"};
    TripWindow w({t}, at(9, 0), at(12, 0));
    // The stop total "3 h " is the whole period from 9:00 to 12:00, since the trip has no drive
    // time.
    ASSERT_EQ(w.grid.rowCount(), 6);
    const QStringList rows[] = {
        kHeader,
        {"", "", "", dt(10, 0), "Kowalski & Syn", "", "", "", "", ""},
        {"", "", "Jan & Co", dt(10, 0), "jazda", "0 h", "2.000 km", "", "", ""},
        {"", "", "", "", "<Magazyn>", "", "", "", "", ""},
        {"", "", "", "", "Łącznie", "0 h", "2.000 km", "", "", ""},
        {"", "", "", "", "Łącznie czas postoju", "3 h ", "", "", "", ""},
    };
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(w.row(r), rows[r]) << r;
    // The current row after a fill is the first trip row.
    EXPECT_EQ(w.grid.currentRow(), 2);
}

TEST(TrackGrid, ThreeTripsAlternateStopsAndTrips)
{
    // Place and trip rows alternate. Speeds are distance over duration: 12.5 km in 30 min is 25.0
    // km/h, 13 km in 20 min is 39.0, 3 km in 10 min is 18.0. A stop row names the end place of the
    // trip before it and takes the fuel of the trip after it, as row 5's 5.0 l. shows.
    TripWindow w(threeTrips(), at(7, 0), at(12, 0));
    // The totals add 30+20+10 = 60 min ("1 h ") and 12.5+13+3 = 28.5 km. The stop total is 4 h,
    // which is the five-hour period minus one hour of driving.
    ASSERT_EQ(w.grid.rowCount(), 10);
    const QStringList rows[] = {
        kHeader,
        {"", "", "", dt(8, 0), "A", "", "", "", "40.0 l.", ""},
        {"", "", "Jan & Co", dt(8, 30), "jazda", "30 min ", "12.500 km", "25.0 km/h", "", ""},
        {"", "", "", dt(9, 0), "B", "30 min ", "", "", "", ""},
        {"", "", "ID-9", dt(9, 20), "jazda", "20 min ", "13.000 km", "39.0 km/h", "", ""},
        {"", "", "", dt(10, 0), "Bar & Grill <1>", "40 min ", "", "", "", "5.0 l."},
        {"", "", "Jan & Co", dt(10, 10), "jazda", "10 min ", "3.000 km", "18.0 km/h", "", ""},
        {"", "", "", "", "C", "", "", "", "", ""},
        {"", "", "", "", "Łącznie", "1 h ", "28.500 km", "", "40.0", "5.0"},
        {"", "", "", "", "Łącznie czas postoju", "4 h ", "", "", "", ""},
    };
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(w.row(r), rows[r]) << r;
    EXPECT_EQ(w.grid.currentRow(), 2);
    // Row 4 is trip 1, the segment flagged with 0x800.
    EXPECT_TRUE(w.control->IsPrivateDriveRow(4));
    EXPECT_FALSE(w.control->IsPrivateDriveRow(2));
    // Each entry is the time in the row's "Do czas:" column, or 0 where that column is empty: the
    // header, the last place row and both total rows.
    EXPECT_EQ(w.control->RowTimes(),
              (std::vector<double>{0, at(8, 0), at(8, 30), at(9, 0), at(9, 20), at(10, 0), at(10, 10), 0, 0, 0}));
}

TEST(TrackGrid, SelectionFromTheHubMovesTheRowWithoutEcho)
{
    TripWindow w(threeTrips(), at(7, 0), at(12, 0));
    // Every case fits this rule: the row chosen is the first one whose RowTimes entry is at or
    // after the time, and a time after all of them leaves the row as it was. The 11:00 case
    // therefore relies on the 10:10 case before it.
    struct Case
    {
        double time;
        int row;
    } cases[] = {
        {at(9, 0), 3},                 // the start of trip 1: its stop row
        {at(9, 0) + kSecond, 4},       // a second later: the trip row
        {at(7, 30), 1},
        {at(10, 10), 6},
        {at(11, 0), 6},                // after the last trip: nothing changes
    };
    for (const Case &c : cases) {
        w.control->SelectAt(c.time, 5);
        EXPECT_EQ(w.grid.currentRow(), c.row) << c.time;
    }
    // Selection that comes from the hub is not sent back to it.
    EXPECT_TRUE(w.hub.selections.empty());
}

TEST(TrackGrid, ClickSendsTheTimeOfTheRowAbove)
{
    TripWindow w(threeTrips(), at(7, 0), at(12, 0));
    // Each move sends the time of the row above: row 4 sends row 3's 9:00, row 3 sends row 2's
    // 8:30, and row 1 sends the header's 0.
    w.grid.setCurrentCell(4, 3);
    w.grid.setCurrentCell(3, 3);
    w.grid.setCurrentCell(1, 3);
    ASSERT_EQ(w.hub.selections.size(), 3u);
    EXPECT_EQ(w.hub.selections[0].time, at(9, 0));   // trip row 4: start of trip 1
    EXPECT_EQ(w.hub.selections[1].time, at(8, 30));  // stop row 3: end of trip 0
    EXPECT_EQ(w.hub.selections[2].time, 0);
    EXPECT_EQ(w.hub.selections[0].sender, w.control);
    // The control sends no record index, only a time.
    EXPECT_EQ(w.hub.selections[0].index, -1);
}

TEST(TrackGrid, TripReportIsWrittenByteForByteWithEscapedNames)
{
    QTemporaryDir install;
    // The picture folder is created as "EN" while the registry holds "en". The href keeps the
    // registry's spelling, and the picture is still copied.
    ASSERT_NO_FATAL_FAILURE(PutArrowPicture(install, "EN"));

    ChartFixture::Seg t{10 * 60, 10 * 60, kEngine, 2, 0, 0, 7, "Kowalski & Syn", "<Magazyn>"};
    TripWindow w({t}, at(9, 0), at(12, 0), [&] {
        WinRegistry::WriteString(ChartFixture::kClientKey, "InstallDir", install.path());
        WinRegistry::WriteString(ChartFixture::kClientKey, "LanguageName", "en");
    });
    const QString empty = QStringLiteral("<TIME></TIME><DISTANCE></DISTANCE><V_AVG></V_AVG><FILLINGS></FILLINGS>"
                                         "<EMPTINGS></EMPTINGS>");
    // The XML declaration ends in CRLF, and so does the closing TRACE tag, with nothing between
    // the rows. & becomes &#38; and < becomes &#60;, but > stays as it is. Only the trip row has
    // DRIVE 1.
    const QString expected =
        "<?xml version=\"1.0\" encoding =\"utf-8\"?>\r\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"" + install.path() + "\\Reports\\en\\\\report03.xsl\"?>"
        "<TRACE>"
        "<ROW><DRIVER></DRIVER><TO_TIME>" + dt(10, 0) + "</TO_TIME><PLACE>Kowalski &#38; Syn</PLACE>" + empty
        + "<DRIVE>0</DRIVE></ROW>"
        "<ROW><DRIVER>Jan &#38; Co</DRIVER><TO_TIME>" + dt(10, 0) + "</TO_TIME><PLACE>jazda</PLACE><TIME>0 h</TIME>"
        "<DISTANCE>2.000 km</DISTANCE><V_AVG></V_AVG><FILLINGS></FILLINGS><EMPTINGS></EMPTINGS>"
        "<DRIVE>1</DRIVE></ROW>"
        "<ROW><DRIVER></DRIVER><TO_TIME></TO_TIME><PLACE>&#60;Magazyn></PLACE>" + empty + "<DRIVE>0</DRIVE></ROW>"
        "<ROW><DRIVER></DRIVER><TO_TIME></TO_TIME><PLACE>Łącznie</PLACE><TIME>0 h</TIME>"
        "<DISTANCE>2.000 km</DISTANCE><V_AVG></V_AVG><FILLINGS></FILLINGS><EMPTINGS></EMPTINGS>"
        "<DRIVE>0</DRIVE></ROW>"
        "<ROW><DRIVER></DRIVER><TO_TIME></TO_TIME><PLACE>Łącznie czas postoju</PLACE><TIME>3 h </TIME>"
        "<DISTANCE></DISTANCE><V_AVG></V_AVG><FILLINGS></FILLINGS><EMPTINGS></EMPTINGS>"
        "<DRIVE>0</DRIVE></ROW>"
        "</TRACE>\r\n";
    EXPECT_EQ(w.report(), expected.toUtf8());

    // The picture is copied into the report's own folder, the test's temporary folder.
    QFile copied(w.dir.filePath("arrow.gif"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "GIF89a");
}

// The report under the temporary name the hub gets, and the picture beside
// it, are new files of the private folder, the user's alone; links planted
// at their names lead nothing anywhere.
TEST(TrackGrid, TheReportAndItsPictureAreNewFilesOfThePrivateFolder)
{
    QTemporaryDir install;
    ASSERT_NO_FATAL_FAILURE(PutArrowPicture(install, "PL"));
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("victim");
    v.close();

    // The name comes from the private folder. Any old picture there is removed, then symbolic
    // links to a file outside are placed at both names before the control writes.
    const QString name = SysUtil::NewTempFileName(QStringLiteral("trace"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(QFileInfo(name).absolutePath(), PrivateTempFolder::Path());
    const QString picture = QFileInfo(name).absolutePath() + "/arrow.gif";
    QFile::remove(picture);
    ASSERT_TRUE(QFile::link(victim, name));
    ASSERT_TRUE(QFile::link(victim, picture));

    TripWindow w(threeTrips(), at(7, 0), at(12, 0),
                 [&] { WinRegistry::WriteString(ChartFixture::kClientKey, "InstallDir", install.path()); });
    w.hub.fileName = name;
    ASSERT_TRUE(w.control->WriteTraceReport());
    QFile victimAfter(victim);
    ASSERT_TRUE(victimAfter.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimAfter.readAll(), "victim");
    // After writing, both names are regular files and the outside file keeps its content.
    for (const QString &path : {name, picture}) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The 07777 mask keeps every permission bit, including setuid, setgid and sticky. 0600 is
        // read and write for the owner only.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(w.report().startsWith("<?xml"));
    QFile copied(picture);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "GIF89a");
    // Removed by hand, because the private folder outlives the test.
    QFile::remove(name);
    QFile::remove(picture);
}

// A grid reloaded with another period's trips shows, and reports, exactly
// what a new window shows for them: no driver, time, speed or fuel of the
// trips before is left in a cell the reload does not write.
TEST(TrackGrid, AReloadLeavesNothingOfTheTripsBefore)
{
    // One trip with driver 0, shown as "ID-0", and then no trips at all. Each is compared with a
    // window first filled from threeTrips.
    const std::vector<std::vector<ChartFixture::Seg>> periods = {
        {ChartFixture::Seg{11 * 60, 11 * 60 + 5, kEngine, 1.5, 0, 0, 0, "D", "E"}},
        {},
    };
    for (const std::vector<ChartFixture::Seg> &period : periods) {
        SCOPED_TRACE(period.size());
        TripWindow fresh(period, at(7, 0), at(12, 0));
        TripWindow reused(threeTrips(), at(7, 0), at(12, 0));
        // New data and a Refresh on the same control, with no new window.
        reused.tracks.LoadBinary(tripAnswer(period));
        reused.control->Refresh();
        ASSERT_EQ(reused.grid.rowCount(), fresh.grid.rowCount());
        for (int r = 0; r < fresh.grid.rowCount(); ++r)
            EXPECT_EQ(reused.row(r), fresh.row(r)) << r;
        EXPECT_EQ(reused.report(), fresh.report());
        EXPECT_EQ(reused.control->RowTimes(), fresh.control->RowTimes());
        // A refill is no selection of the user's: nothing goes to the hub.
        EXPECT_TRUE(reused.hub.selections.empty());
    }
}

// Fillings and drains at one moment, or at a moment inside a stop without
// fuel: the fuel of the trip they count with (shown on the row of its start)
// holds each, and so do the totals; a filling sent twice counts once.
TEST(TrackGrid, FuelEventsAtOneMomentEachShow)
{
    const ChartFixture::Seg before{8 * 60, 8 * 60 + 30, kEngine, 12.5, 0, 0, 7, "A", "B"};
    const ChartFixture::Seg after{9 * 60 + 30, 9 * 60 + 50, kEngine, 10, 0, 0, 7, "C", "D"};
    const auto event = [](float filled, float drained) {
        return ChartFixture::Seg{9 * 60, 9 * 60, 0, 0, filled, drained, 7, "S", "S"};
    };
    const ChartFixture::Seg stop{8 * 60 + 30, 9 * 60 + 30, 0, 0, 0, 0, 7, "B", "C"};
    // The events are zero-length segments without the engine flag at 9:00, between the first
    // trip's 8:30 end and the second trip's 9:30 start.
    const struct Case
    {
        const char *legend;
        std::vector<ChartFixture::Seg> events;
        QString filled, drained;
    } cases[] = {
        {"a filling and a drain", {event(30, 0), event(0, 7)}, "30.0", "7.0"},
        {"two fillings", {event(30, 0), event(20, 0)}, "50.0", ""},
        {"a filling inside a stop without fuel", {stop, event(30, 0)}, "30.0", ""},
        {"a filling sent twice", {event(30, 0), event(30, 0)}, "30.0", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<ChartFixture::Seg> segs{before};
        segs.insert(segs.end(), c.events.begin(), c.events.end());
        segs.push_back(after);
        TripWindow w(segs, at(7, 0), at(12, 0));
        // The events add no rows: header, two rows per trip, the last place, then the two totals
        // make 8.
        ASSERT_EQ(w.grid.rowCount(), 8);
        // The first trip's fuel, and the totals.
        const QString trip = (c.filled.isEmpty() ? "" : c.filled + " l.") + '|'
            + (c.drained.isEmpty() ? "" : c.drained + " l.");
        // mid(8) keeps the two fuel columns, "Tankowanie" and "Ubytek paliwa".
        EXPECT_EQ(w.row(1).mid(8).join('|').toStdString(), trip.toStdString());
        EXPECT_EQ(w.row(6)[4].toStdString(), "Łącznie");
        EXPECT_EQ(w.row(6).mid(8).join('|').toStdString(), (c.filled + '|' + c.drained).toStdString());
    }
}

TEST(TrackGrid, StylesheetFolderDefaultsToPolish)
{
    // With no InstallDir or LanguageName in the registry, the folder is the current directory and
    // the language is PL. The result ends with a backslash.
    TestEnv::RegistrySandbox sandbox;
    // The installation folder made absolute, as the server reports make it.
    EXPECT_EQ(TrackGridControl::StylesheetFolder(), QDir::currentPath() + "\\Reports\\PL\\");
}

TEST(TrackGrid, AReportThatCannotBeCreatedIsReported)
{
    // The prompt collects messages instead of showing them. It is cleared after construction so
    // that only write failures are counted.
    ScriptedPrompt prompt;
    TripWindow w(threeTrips(), at(7, 0), at(12, 0));
    prompt.clear();
    // A folder that is not there, no free temporary name at all (no private
    // folder), and a full disk: the message, then the file (or the folder
    // the name would be in) and the system's reason.
    TightFolder full = TightFolder::Small(16 * 1024);
    // The full-disk case is only added when the small folder was made without error, has a path,
    // and could be filled.
    const bool fullDisk = full.error().isEmpty() && !full.path().isEmpty() && FileWriteSweep::fillUp(full.path());
    struct Case
    {
        QString name;
        QString told; // the file or folder named
        int error;
    };
    std::vector<Case> cases = {
        {w.dir.filePath("missing/folder/trace.xml"), w.dir.filePath("missing/folder/trace.xml"), ENOENT},
        {QString(), QDir::tempPath(), ENOENT},
    };
    if (fullDisk)
        cases.push_back({full.filePath(QStringLiteral("trace.xml")), full.filePath(QStringLiteral("trace.xml")), ENOSPC});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompt.clear();
        w.hub.fileName = c.name;
        EXPECT_FALSE(w.control->WriteTraceReport());
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text.toStdString(),
                  (QStringLiteral("Nie można utworzyć pliku!\n") + c.told + QStringLiteral(": ") + qt_error_string(c.error))
                      .toStdString());
    }
    // Comes after the loop, so the first two cases have run whatever this line does with the small
    // folder.
    TIGHT_FOLDER_OR_SKIP(full);
}

TEST(TrackGrid, TripOfARowForTheTripView)
{
    // Rows 0 and 1 (header and first place) and the last two (totals) have no trip. Other rows
    // give (r − 2) / 2, so rows 6 and 7 both give 2. A place row belongs to the trip above it.
    const int expected[] = {-1, -1, 0, 0, 1, 1, 2, 2, -1, -1};
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(TrackGridControl::TripOfRow(r, 10), expected[r]) << r;
    // Two rows means no trips, so even row 1 has none.
    EXPECT_EQ(TrackGridControl::TripOfRow(1, 2), -1);
}

} // namespace
