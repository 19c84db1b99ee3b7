// Driver trip window: the rows built from a driver's trips (vehicle, stop and
// drive rows), the totals, the stops marked on the map, what a click and a
// double click on a row do, and the map's info strip at the window's sizes.
#include "HistoryFixture.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "tests/support/map/SettleMapPanel.h"

#include "offline/DriverTrackDlg.h"
#include "offline/ExportText.h"
#include "offline/RecordExport.h"
#include "offline/TrackGridControl.h"

#include "common/TextUtil.h"
#include "libwin/MapGpsTrace.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "records/CSObjectData.h"

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

using HistoryFixture::tripBlock;
using HistoryFixture::records;

namespace {

using RecordBlock::kHour;

HistoryFixture::Seg trip(int object, double start, double hours, double km, const char *from, const char *to, float drained = 0)
{
    HistoryFixture::Seg s;
    s.objectId = object;
    s.start = start;
    s.end = start + hours * kHour;
    s.dist = km;
    s.drained = drained;
    s.startLon = object * 1000 + 1;
    s.startLat = int(start * 10);
    s.endLon = object * 1000 + 2;
    s.endLat = int(start * 10) + 1;
    s.from = QString::fromUtf8(from);
    s.to = QString::fromUtf8(to);
    return s;
}

struct DriverTrack : ::testing::Test
{
    void SetUp() override
    {
        ObjectDataStore.GetOrCreateObject(501).Name = QStringLiteral("Auto A");
        ObjectDataStore.GetOrCreateObject(502).Name = QStringLiteral("Auto B");
    }

    // Kind of each row below the header: V vehicle, S stop, D drive.
    static QString kinds(const TDriverTrackForm &w)
    {
        QString out;
        for (size_t r = 1; r < w.RowColours.size(); ++r)
            out += w.RowColours[r] == TDriverTrackForm::ColourVehicle ? u'V'
                : w.RowColours[r] == TDriverTrackForm::ColourDrive    ? u'D'
                                                                      : u'S';
        return out;
    }

    static int marks(const TDriverTrackForm &w)
    {
        return int(MapCalls(w.MapPanel).filter(QStringLiteral("AddPointToTrace")).size());
    }

    TestEnv::RegistrySandbox registry;
};

} // namespace

TEST_F(DriverTrack, OneVehicleTwoTrips)
{
    TDriverTrackForm w;
    const double t = HistoryFixture::kDay + 8 * kHour;
    w.Tracks.LoadBinary(tripBlock({trip(501, t, 1, 50, "Start", "Punkt 1"),
                                   trip(501, t + 3 * kHour, 0.5, 30, "Punkt 1", "Koniec", 12.5f)}));
    w.FillTrackGrid();
    EXPECT_EQ(kinds(w), QStringLiteral("VSDSDS"));
    EXPECT_EQ(w.Cell(2, 1), QStringLiteral("Auto A"));
    EXPECT_EQ(w.Cell(2, 2), TextUtil::DateTimeToStr(t));
    EXPECT_EQ(w.Cell(3, 2), QStringLiteral("Start"));
    EXPECT_EQ(w.Cell(3, 3), QStringLiteral("jazda"));
    EXPECT_EQ(w.Cell(4, 3), QStringLiteral("1 h "));
    EXPECT_EQ(w.Cell(5, 3), QStringLiteral("50.0 km."));
    EXPECT_EQ(w.Cell(6, 3), QStringLiteral("50.0 km/h"));
    EXPECT_EQ(w.Cell(3, 4), QStringLiteral("Punkt 1"));
    EXPECT_EQ(w.Cell(4, 4), QStringLiteral("2 h "));
    EXPECT_EQ(w.Cell(2, 4), QString());
    EXPECT_EQ(w.Cell(7, 4), QString()) << "nothing filled";
    EXPECT_EQ(w.Cell(8, 4), QStringLiteral("12.50 l."));
    EXPECT_EQ(w.Cell(3, 6), QStringLiteral("Koniec"));
    EXPECT_EQ(w.RowPoints[6], MapPoint(0, 0)) << "the final stop has no mark";
    EXPECT_EQ(w.RowObjects[6], 501);
    EXPECT_EQ(marks(w), 2);
    EXPECT_EQ(w.EDist->text(), QStringLiteral("80.0 km."));
    EXPECT_EQ(w.EWorking->text(), QStringLiteral("1 h 30 min "));
    EXPECT_EQ(w.Cell(2, 0), QStringLiteral("Do czas:"));
    EXPECT_EQ(w.Row(), 1);
}

// A trip the server sends twice, and one that ends before it starts: the
// driver's rows and totals count each hour of driving once and no drive time
// below nothing.
TEST_F(DriverTrack, ATripSentTwiceCountsOnce)
{
    TDriverTrackForm w;
    const double t = HistoryFixture::kDay + 8 * kHour;
    w.Tracks.LoadBinary(tripBlock({trip(501, t, 1, 50, "Start", "Punkt 1"), trip(501, t, 1, 50, "Start", "Punkt 1"),
                                   trip(501, t + 3 * kHour, 0.5, 30, "Punkt 1", "Koniec"),
                                   trip(501, t + 6 * kHour, -1, 5, "Koniec", "Dom")}));
    w.FillTrackGrid();
    EXPECT_EQ(kinds(w), QStringLiteral("VSDSDSDS"));
    EXPECT_EQ(w.Cell(4, 3), QStringLiteral("1 h "));
    EXPECT_EQ(w.Cell(5, 3), QStringLiteral("50.0 km."));
    EXPECT_EQ(w.Cell(6, 3), QStringLiteral("50.0 km/h"));
    EXPECT_EQ(w.Cell(2, 7), TextUtil::DateTimeToStr(t + 6 * kHour)) << "ends where it starts";
    EXPECT_EQ(w.Cell(4, 7), QStringLiteral("0 h"));
    EXPECT_EQ(w.EDist->text(), QStringLiteral("85.0 km."));
    EXPECT_EQ(w.EWorking->text(), QStringLiteral("1 h 30 min "));
}

TEST_F(DriverTrack, TwoVehiclesOneTripEach)
{
    TDriverTrackForm w;
    const double t = HistoryFixture::kDay + 8 * kHour;
    w.Tracks.LoadBinary(tripBlock({trip(501, t, 1, 50, "A0", "A1"), trip(502, t + 2 * kHour, 1, 0, "B0", "B1")}));
    w.FillTrackGrid();
    EXPECT_EQ(kinds(w), QStringLiteral("VSDSVSDS"));
    EXPECT_EQ(w.Cell(3, 4), QStringLiteral("A1"));
    EXPECT_EQ(w.RowPoints[4], w.Tracks.GetTripEndPosition(0)) << "closing stop of A, marked";
    EXPECT_EQ(w.RowObjects[4], 501);
    EXPECT_EQ(w.Cell(2, 5), QStringLiteral("Auto B"));
    EXPECT_EQ(w.Cell(3, 6), QStringLiteral("B0"));
    EXPECT_EQ(w.RowPoints[6], w.Tracks.GetTripStartPosition(1));
    EXPECT_EQ(marks(w), 3);
    EXPECT_TRUE(MapCalls(w.MapPanel).contains(QStringLiteral("SetTracePointPicture(4,PARKING)")))
        << MapCalls(w.MapPanel).join('\n').toStdString();
    // The map opens on the three marked stops, not on the default centre.
    const MapPoint s1 = w.Tracks.GetTripStartPosition(0);
    const MapPoint s2 = w.Tracks.GetTripEndPosition(0);
    const MapPoint s3 = w.Tracks.GetTripStartPosition(1);
    const QString fit = QStringLiteral("ViewArea(%1,%2,%3,%4)")
                            .arg(std::min({s1.x, s2.x, s3.x}))
                            .arg(std::min({s1.y, s2.y, s3.y}))
                            .arg(std::max({s1.x, s2.x, s3.x}))
                            .arg(std::max({s1.y, s2.y, s3.y}));
    EXPECT_TRUE(MapCalls(w.MapPanel).contains(fit)) << MapCalls(w.MapPanel).join('\n').toStdString();
}

// The stops are marked on the map as trace points drawn with their pictures
// ("PARKING"), as the history window draws its trace, not as plain boxes.
TEST_F(DriverTrack, StopsAreDrawnWithTheirPictures)
{
    TDriverTrackForm w;
    ASSERT_NE(w.MapPanel, nullptr);
    const MapGpsTrace *trace = w.MapPanel->GetMapManager()->PositionTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->ObjectType(), MAP_OBJECT_PICTURETRACE);
    EXPECT_EQ(trace->TraceMode(), 2);
}

// A driver's answer of several vehicles (each vehicle's segments after the
// one before's, whatever their times) in every view of trips: the driver
// window, the history window's trip grid and the trips CSV show each
// vehicle's trips as that vehicle drove them, none joined with another
// vehicle's, none ending before it starts.
TEST_F(DriverTrack, TripsOfSeveralVehiclesStayApartInEveryView)
{
    constexpr int A = 501, B = 502;
    const double day = HistoryFixture::kDay;
    // A trip as every view shows it.
    struct Shown
    {
        int object;
        double start, end;   // hours after midnight, UTC as the window shows them
        QString duration;
        double km;
    };
    struct Case
    {
        const char *legend;
        std::vector<HistoryFixture::Seg> answer;
        std::vector<Shown> trips;
        QString kinds;   // the driver window's rows: vehicle, stop, drive
    } cases[] = {
        {"the second vehicle earlier in the day",
         {trip(A, day + 16 * kHour, 2.0 / 3, 46.667, "Łódź", "Gdańsk, Długi Targ"),
          trip(B, day + 6 * kHour, 2.0 / 3, 20, "Poznań", "Poznań, Św. Marcin")},
         {{A, 16, 16 + 2.0 / 3, "40 min ", 46.667}, {B, 6, 6 + 2.0 / 3, "40 min ", 20}},
         "VSDSVSDS"},
        {"adjacent",
         {trip(A, day + 8 * kHour, 1, 50, "A0", "A1"), trip(B, day + 9 * kHour, 1, 20, "A1", "B1")},
         {{A, 8, 9, "1 h ", 50}, {B, 9, 10, "1 h ", 20}},
         "VSDSVSDS"},
        {"overlapping",
         {trip(A, day + 8 * kHour, 1, 50, "A0", "A1"), trip(B, day + 8.5 * kHour, 1, 20, "B0", "B1")},
         {{A, 8, 9, "1 h ", 50}, {B, 8.5, 9.5, "1 h ", 20}},
         "VSDSVSDS"},
        {"back to the first vehicle five minutes after the second",
         {trip(A, day + 8 * kHour, 0.5, 5, "A0", "A1"), trip(B, day + 8.55 * kHour, 0.25, 2, "B0", "B1"),
          trip(A, day + 8.9 * kHour, 0.5, 3, "A1", "A2")},
         {{A, 8, 8.5, "30 min ", 5}, {B, 8.55, 8.8, "15 min ", 2}, {A, 8.9, 9.4, "30 min ", 3}},
         "VSDSVSDSVSDS"},
    };
    const auto time = [&](double hours) { return day + hours * kHour; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        TDriverTrackForm w;
        w.Tracks.LoadBinary(tripBlock(c.answer));
        EXPECT_EQ(w.Tracks.GetTripCount(), int(c.trips.size()));

        // The driver window: one block per vehicle, a drive row per trip
        // with its end, drive time and distance.
        w.FillTrackGrid();
        EXPECT_EQ(kinds(w).toStdString(), c.kinds.toStdString());
        QStringList drives, expectedDrives;
        for (int r = 1; r < w.RowCount(); ++r)
            if (w.RowColours[size_t(r)] == TDriverTrackForm::ColourDrive)
                drives << QStringLiteral("%1 %2 %3 %4").arg(w.RowObjects[size_t(r)]).arg(w.Cell(2, r), w.Cell(4, r),
                                                                                      w.Cell(5, r));
        for (const Shown &t : c.trips)
            expectedDrives << QStringLiteral("%1 %2 %3 %4")
                                  .arg(t.object)
                                  .arg(TextUtil::DateTimeToStr(time(t.end)), t.duration,
                                       QString::asprintf("%.1f km.", t.km));
        EXPECT_EQ(drives.join(u'\n').toStdString(), expectedDrives.join(u'\n').toStdString());

        // The history window's trip grid: trip i's start on the stop row
        // above it, its end, drive time and distance on its own row.
        QTableWidget grid;
        TrackGridControl::DesignGrid(&grid);
        auto *control = new TrackGridControl(&grid);
        TrackGridControl::Source source;
        source.tracks = &w.Tracks;
        source.periodFrom = day;
        source.periodTo = day + 1;
        control->SetSource(source);
        control->Refresh();
        const auto text = [&](int row, int column) {
            const QTableWidgetItem *item = grid.item(row, column);
            return item ? item->text() : QString();
        };
        QStringList rows, expectedRows;
        for (int i = 0; i < int(c.trips.size()); ++i)
            rows << QStringLiteral("%1 - %2 %3 %4").arg(text(2 * i + 1, 3), text(2 * i + 2, 3), text(2 * i + 2, 5),
                                                        text(2 * i + 2, 6));
        for (const Shown &t : c.trips)
            expectedRows << QStringLiteral("%1 - %2 %3 %4")
                                .arg(TextUtil::DateTimeToStr(time(t.start)), TextUtil::DateTimeToStr(time(t.end)),
                                     t.duration, QString::asprintf("%.3f km", t.km));
        EXPECT_EQ(rows.join(u'\n').toStdString(), expectedRows.join(u'\n').toStdString());

        // The trips CSV: start, stop, working time and distance of each.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvSettings csv;
        csv.decimalPoint = QStringLiteral(".");
        ASSERT_EQ(RecordExport::WriteTripsCsv(out, w.Tracks, 0, csv), RecordExport::Status::Ok);
        QStringList lines, expectedLines;
        for (const QByteArray &line : out.data().split('\n').mid(1)) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() > 4)
                lines << QString::fromLatin1(f[0] + ' ' + f[1] + ' ' + f[3] + ' ' + f[4]);
        }
        for (const Shown &t : c.trips)
            expectedLines << ExportText::DateTimeText(time(t.start)) + u' ' + ExportText::DateTimeText(time(t.end))
                    + u' ' + t.duration + QString::asprintf(" %.3f", t.km);
        EXPECT_EQ(lines.join(u'\n').toStdString(), expectedLines.join(u'\n').toStdString());
    }
}

TEST_F(DriverTrack, NoTripsGiveAnEmptyTable)
{
    TDriverTrackForm w;
    w.EDist->setText(QStringLiteral("left alone"));
    w.FillTrackGrid();
    EXPECT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.RowObjects, (std::vector<int>{-1, -1}));
    EXPECT_EQ(w.EDist->text(), QStringLiteral("left alone"));
    int opened = 0;
    w.OnShowHistory = [&](int, double, double) { ++opened; };
    w.SetRow(1);
    w.TrackGridDblClick(nullptr);
    EXPECT_EQ(opened, 0);
}

TEST_F(DriverTrack, ClickShowsTheCarAtAStopAndDoubleClickOpensTheHistory)
{
    TDriverTrackForm w;
    const double t = HistoryFixture::kDay + 8 * kHour;
    w.Tracks.LoadBinary(tripBlock({trip(501, t, 1, 50, "A0", "A1"), trip(502, t + 2 * kHour, 1, 10, "B0", "B1")}));
    w.FillTrackGrid();
    w.From = HistoryFixture::kDay;
    w.To = HistoryFixture::kDay + 1;

    MapCalls(w.MapPanel).clear();
    w.SetRow(3);   // drive row
    w.TrackGridClick(nullptr);
    EXPECT_EQ(MapCalls(w.MapPanel).last(), QStringLiteral("SetIsVisiblePoint(0)"));
    w.SetRow(2);   // stop row
    w.TrackGridClick(nullptr);
    EXPECT_TRUE(MapCalls(w.MapPanel).contains(QStringLiteral("SetVisiblePointStyle(GREEN_CAR_00_S,0)")))
        << MapCalls(w.MapPanel).join('\n').toStdString();

    std::vector<std::tuple<int, double, double>> opened;
    w.OnShowHistory = [&](int id, double f, double to) { opened.emplace_back(id, f, to); };
    w.SetRow(w.RowCount() - 1);   // final stop row
    w.TrackGridDblClick(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_tuple(502, HistoryFixture::kDay, HistoryFixture::kDay + 1));
}

// The columns the user sized by dragging their borders keep their widths
// when the grid is filled anew, also with texts that would widen them, and
// when the window is resized, maximised and restored; a column the user
// never touched still widens to its texts.
TEST_F(DriverTrack, ColumnsTheUserSizedKeepTheirWidths)
{
    TDriverTrackForm w;
    const double t = HistoryFixture::kDay + 8 * kHour;
    const auto fill = [&](const char *place) {
        w.Tracks.LoadBinary(tripBlock({trip(501, t, 1, 50, "Start", place),
                                       trip(501, t + 3 * kHour, 0.5, 1234.5, place, "Koniec")}));
        w.FillTrackGrid();
    };
    fill("Punkt 1");
    w.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(1000, 700);
    QApplication::processEvents();
    QHeaderView *header = w.TrackGrid->horizontalHeader();
    // The place narrowed to half, the distance widened by 60 pixels.
    const struct
    {
        const char *legend;
        int column;
        int width;
    } sized[] = {
        {"the place", 3, w.TrackGrid->columnWidth(3) / 2},
        {"the distance", 5, w.TrackGrid->columnWidth(5) + 60},
    };
    for (const auto &c : sized) {
        HeaderDrag::DragSectionTo(header, c.column, c.width);
        ASSERT_EQ(w.TrackGrid->columnWidth(c.column), c.width) << c.legend;
    }

    const struct
    {
        const char *legend;
        std::function<void()> step;
    } steps[] = {
        {"filled anew with a longer place and vehicle name",
         [&] {
             ObjectDataStore.GetOrCreateObject(501).Name = QStringLiteral("Samochód dostawczy Auto A z Żyrardowa");
             fill("Warszawa, Aleje Jerozolimskie 123, przy stacji paliw");
         }},
        {"larger", [&] { w.resize(1600, 1000); }},
        {"maximised", [&] { w.showMaximized(); }},
        {"filled anew", [&] { fill("Punkt 1"); }},
        {"restored", [&] { w.showNormal(); }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.legend);
        s.step();
        QApplication::processEvents();
        for (const auto &c : sized)
            EXPECT_EQ(w.TrackGrid->columnWidth(c.column), c.width) << c.legend;
        // The vehicle's name, in a column the user left alone, shows whole.
        QFont italic = w.TrackGrid->font();
        italic.setItalic(true);
        EXPECT_GE(w.TrackGrid->columnWidth(2), QFontMetrics(italic).horizontalAdvance(w.Cell(2, 1)) + 3);
    }
}

// The window's map on the real panel: at the window's default size, larger
// (maximised) and back at the default size, the strip shows the centre's
// latitude and longitude and the scale whole; only at the default size,
// beside the table, may the place name give up room. So at every zoom down
// to the deepest (where a metre is longer than the strip's longest bar) and
// one past it, where a longer bar may take the place name's room: the least
// width the window gave the map side at its construction is what the strip
// asks at every zoom.
TEST(DriverTrackMap, CentreAndScaleWholeAtTheDefaultSizeAndAfterMaximising)
{
    HistoryTownMap map;
    TDriverTrackForm w;
    w.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.MapPanel, nullptr);
    SettleMapPanel(*w.MapPanel);
    ASSERT_TRUE(w.MapPanel->GetMapManager()->IsMapLoaded());
    const TMapInfoPanel &strip = *w.MapPanel->GetInfoPanel();
    const struct
    {
        QSize size;
        bool placeWhole;
    } sizes[] = {{QSize(1000, 700), false}, {QSize(1600, 1000), true}, {QSize(1000, 700), false}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(s.size.width()).arg(s.size.height()).toStdString());
        w.resize(s.size);
        QTest::qWait(50);
        SettleMapPanel(*w.MapPanel);
        EXPECT_EQ(w.size(), s.size);
        EXPECT_EQ(MapStripCuts(strip, s.placeWhole).join(u'\n').toStdString(), "");
        // The table keeps a share of the window.
        EXPECT_GE(w.TrackGrid->width(), s.size.width() / 4);
        MapInterface *view = w.MapPanel->GetMapManager()->GetMapInterface();
        const int first = w.MapPanel->GetScale();
        for (int level = view->GetMinZoom(); level <= view->GetMaxZoom() + 1; ++level) {
            SCOPED_TRACE(level);
            w.MapPanel->SetScale(level);
            SettleMapPanel(*w.MapPanel);
            // A longer bar may take the place name's room.
            EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "") << "map side " << strip.width();
            EXPECT_LE(strip.ScaleBar()->width(), TMapInfoPanel::LongestScaleBar);
            EXPECT_EQ(strip.minimumSizeHint().width(), w.Panel3->minimumWidth());
            EXPECT_EQ(w.size(), s.size);
        }
        w.MapPanel->SetScale(first);
        SettleMapPanel(*w.MapPanel);
    }
}
