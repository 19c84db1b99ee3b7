// The selected object on the map: the big icon's name, what placing it and
// ageing it ask of the map page, the trace and marker calls of a row
// selection and a row refresh (checked on the recording own-engine
// back-end), and the small table helpers.
#include "client/GlobalSettings.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "client/SelectedObject.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSelectedNow = 1700000000;

struct State
{
    char kind = 'G';
    bool gprs = true;
    int age = 10;
    int gpsStatus = 2;
    int speed = 0;
    int dir = 0;
};

void Apply(ObjectDesc &o, const State &s)
{
    PrvOrvelProperties::SetTypeLetter(o.Variant, s.kind);
    o.Gprs = s.gprs;
    o.LiveTime = int(kSelectedNow - s.age);
    o.Rec.GPSSTATUS = s.gpsStatus;
    o.Rec.GPSSPEED = s.speed;
    o.Rec.GPSDIR = s.dir;
}

class SelectedOnMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {MapIconType, MapVisualizeInput1, MapVisualizeInput2};
        MapIconType = 1;
        page.CreateDefaultPanel();
        panel = page.GetDefaultPanel();
        markers.SetClock([] { return kSelectedNow; });
        markers.SetMapPage(&page);
        markers.SetMapPanel(panel);
        MapCalls(panel).clear();
    }
    void TearDown() override
    {
        MapIconType = m_saved[0];
        MapVisualizeInput1 = m_saved[1];
        MapVisualizeInput2 = m_saved[2];
    }

    ObjectDesc &Add(int id, const char *name, int row, const State &s, MapPoint pos, double gpsTime = 45000.5)
    {
        ObjectDesc &o = store.GetOrCreateObject(id);
        Apply(o, s);
        o.Name = QString::fromLatin1(name);
        o.Row = row;
        o.Rec.GPSLONGITUDE = pos.x;
        o.Rec.GPSLATITUDE = pos.y;
        o.Rec.GPSTIME = gpsTime;
        return o;
    }

    CSObjectData store;
    MapPageControlPanelFactory page;
    TMapFramePanel *panel = nullptr;
    ViolateObjectManager markers{store};
    SelectedObjectView view{markers};

private:
    std::array<int, 3> m_saved{};
};

} // namespace

TEST(SelectedIcon, ChosenBySilenceFixSpeedAndHeading)
{
    struct Case
    {
        const char *legend;
        State state;
        const char *expected;
    };
    const Case cases[] = {
        {"GPRS unit silent exactly 120 s, connected", {'G', true, 120, 2, 50, 90}, "YELLOW_CAR_00"},
        {"GPRS unit silent, not connected", {'G', false, 121, 2, 50, 90}, "RED_CAR_00"},
        {"119 s is still live", {'G', true, 119, 2, 50, 90}, "GREEN_CAR_EE"},
        {"6 km/h", {'G', true, 10, 2, 6, 90}, "GREEN_CAR_00"},
        {"7 km/h heading 100", {'G', true, 10, 2, 7, 100}, "GREEN_CAR_EE"},
        {"heading 360", {'G', true, 10, 2, 7, 360}, "GREEN_CAR_00"},
        {"heading 315", {'G', true, 10, 2, 7, 315}, "GREEN_CAR_NW"},
        {"no fix", {'G', true, 10, 1, 50, 90}, "GREEN_CAR_00"},
        // An SMS unit never turns yellow or red.
        {"SMS unit silent", {'S', false, 9000, 2, 30, 180}, "GREEN_CAR_SS"},
    };
    for (const Case &c : cases) {
        ObjectDesc o;
        Apply(o, c.state);
        EXPECT_EQ(SelectedObject::IconBase(o, kSelectedNow), QLatin1String(c.expected)) << c.legend;
    }
}

TEST_F(SelectedOnMap, EveryBigIconNameHasAPicture)
{
    for (int iconType : {0, 1})
        for (int inputs : {0, 1, 2, 3})
            for (const State &s : {State{'G', true, 300}, State{'G', false, 300}, State{'G', true, 5, 2, 9, 200},
                                   State{'G', true, 5, 2, 9, 0}, State{'S', false, 5}}) {
                MapIconType = iconType;
                MapVisualizeInput1 = 0;
                MapVisualizeInput2 = 1;
                ObjectDesc o;
                Apply(o, s);
                o.Rec.SENSORBIN = inputs;
                const QString name = SelectedObject::IconName(o, kSelectedNow);
                EXPECT_TRUE(VehicleMarkers::PictureExists(name)) << name.toStdString();
            }
    EXPECT_TRUE(VehicleMarkers::PictureExists(QStringLiteral("RED_CAR"))); // the start picture
}

TEST_F(SelectedOnMap, ShowPlacesTheBigIconCentredWithHintAndLabel)
{
    Add(7, "Bus", 1, {'G', true, 10, 2, 30, 100}, {21000000, 52000000});
    markers.ToggleNames();
    EXPECT_EQ(view.ShowSelectedObject(7), "GREEN_CAR_EE_3D");
    EXPECT_EQ(MapCalls(panel), QStringList({
                                "SetVisiblePointHint(Bus,1)",
                                "SetCenterGps(21000000,52000000,1)",
                                "SetVisiblePointText(Bus)",
                                "DisableDisplay()",
                                "SetVisiblePointBgkColors(100,16711422,16711680)",
                                "SetVisiblePointStyle(GREEN_CAR_EE_3D,0)",
                                "SetVisiblePoint(21000000,52000000)",
                                "SetIsVisiblePoint(1)",
                                "EnableDisplay()",
                            }));
}

TEST_F(SelectedOnMap, ShowUsesTheLastFixedPositionOrHidesThePoint)
{
    // No GPS status, but a fixed position is known: shown there, no label
    // while names are off.
    ObjectDesc &o = Add(8, "Van", 2, {'G', true, 10, 0, 0, 0}, {0, 0});
    o.HasValidPos = true;
    o.ValidLon = 20000000;
    o.ValidLat = 50000000;
    MapIconType = 0;
    EXPECT_EQ(view.ShowSelectedObject(8), "GREEN_CAR_00");
    EXPECT_TRUE(MapCalls(panel).contains("SetVisiblePoint(20000000,50000000)"));
    EXPECT_FALSE(MapCalls(panel).join('|').contains("SetVisiblePointText"));

    // Neither: the point goes off and nothing else happens.
    Add(9, "Lost", 3, {'G', true, 10, 0, 0, 0}, {0, 0});
    for (int id : {9, -1}) {
        MapCalls(panel).clear();
        EXPECT_EQ(view.ShowSelectedObject(id), QString());
        EXPECT_EQ(MapCalls(panel), QStringList({"SetIsVisiblePoint(0)"})) << id;
    }
}

TEST_F(SelectedOnMap, TimerTurnsTheIconFromTheSecondAfterTheChoiceSwitches)
{
    ObjectDesc &o = Add(3, "Bus", 1, {'G', true, 120, 2, 0, 0}, {1, 1});
    page.SetVisiblePointStyle("GREEN_CAR_00_3D", false);
    MapCalls(panel).clear();

    view.RefreshSelectedIcon(3); // 120 s: not yet
    EXPECT_TRUE(MapCalls(panel).isEmpty());

    o.LiveTime -= 1; // 121 s
    view.RefreshSelectedIcon(3);
    EXPECT_EQ(MapCalls(panel), QStringList({"SetVisiblePointStyle(YELLOW_CAR_00_3D,0)"}));
    view.RefreshSelectedIcon(3); // already yellow
    EXPECT_EQ(MapCalls(panel).size(), 1);

    o.Gprs = false;
    view.RefreshSelectedIcon(3);
    EXPECT_EQ(MapCalls(panel).last(), "SetVisiblePointStyle(RED_CAR_00_3D,0)");

    // Not a GPRS unit, or no object on the row: nothing.
    MapCalls(panel).clear();
    Add(4, "Sms", 2, {'S', false, 9000, 2, 0, 0}, {1, 1});
    view.RefreshSelectedIcon(4);
    view.RefreshSelectedIcon(-1);
    EXPECT_TRUE(MapCalls(panel).isEmpty());
}

TEST_F(SelectedOnMap, SelectingARowDrawsItsTraceAndGivesThePreviousOneItsMarkerBack)
{
    MapIconType = 0;
    ObjectDesc &bus = Add(1, "Bus", 1, {'G', true, 10, 2, 0, 0}, {30, 40});
    bus.AddTracePoint({10, 20});
    bus.AddTracePoint({30, 40});
    Add(2, "Van", 2, {'G', false, 500, 2, 0, 0}, {50, 60});

    int selected = 2;
    view.SelectObject(1, selected);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(MapCalls(panel), QStringList({
                                "DisableDisplay()",
                                "DelViolateObject(1)",
                                "AddViolateObject(50,60,,2)",
                                "SetViolateObjectPicture(2,R_CAR)",
                                "SetIdHint(2,Van)",
                                "ClearTrace()",
                                "AddPointToTrace(10,20,,-1)",
                                "AddPointToTrace(30,40,,-1)",
                                "SetVisiblePointHint(Bus,1)",
                                "SetCenterGps(30,40,1)",
                                "DisableDisplay()",
                                "SetVisiblePointBgkColors(100,16711422,16711680)",
                                "SetVisiblePointStyle(GREEN_CAR_00,0)",
                                "SetVisiblePoint(30,40)",
                                "SetIsVisiblePoint(1)",
                                "EnableDisplay()",
                                "EnableDisplay()",
                            }));

    // A record without GPS time: the trace goes and the point is hidden; the
    // same object again puts no marker back.
    Add(3, "Idle", 3, {}, {0, 0}, 0.0);
    MapCalls(panel).clear();
    view.SelectObject(3, selected);
    view.SelectObject(3, selected);
    EXPECT_EQ(MapCalls(panel).mid(0, 8), QStringList({
                                          "DisableDisplay()",
                                          "DelViolateObject(3)",
                                          "AddViolateObject(30,40,,1)",
                                          "SetViolateObjectPicture(1,G_CAR)",
                                          "SetIdHint(1,Bus)",
                                          "DisableDisplay()",
                                          "ClearTrace()",
                                          "SetIsVisiblePoint(0)",
                                      }));
    EXPECT_EQ(MapCalls(panel).filter("AddViolateObject").size(), 1);

    // A negative id only forgets the selection.
    MapCalls(panel).clear();
    view.SelectObject(-1, selected);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(MapCalls(panel).isEmpty());
}

TEST_F(SelectedOnMap, RowRefreshMovesAMarkerOrExtendsTheFollowedTrace)
{
    MapIconType = 0;
    Add(1, "Bus", 1, {'G', true, 10, 2, 0, 0}, {30, 40});
    Add(2, "Van", 2, {'G', true, 10, 2, 0, 0}, {50, 60});
    Add(3, "Gone", -1, {}, {1, 1});

    EXPECT_TRUE(view.RefreshObjectMarker(2, 1)); // inside the view: repaint wanted
    EXPECT_EQ(MapCalls(panel), QStringList({"SetViolateObjectPoint(2,50,60)", "SetViolateObjectPicture(2,G_CAR)"}));

    MapCalls(panel).clear();
    EXPECT_FALSE(view.RefreshObjectMarker(1, 1));
    EXPECT_EQ(MapCalls(panel).first(), "DisableDisplay()");
    EXPECT_EQ(MapCalls(panel).at(1), "AddPointToTrace(30,40,,-1)");
    EXPECT_TRUE(MapCalls(panel).contains("SetVisiblePointStyle(GREEN_CAR_00,0)"));
    EXPECT_EQ(MapCalls(panel).last(), "EnableDisplay()");

    MapCalls(panel).clear();
    EXPECT_FALSE(view.RefreshObjectMarker(3, 1));
    EXPECT_FALSE(view.RefreshObjectMarker(99, 1));
    EXPECT_TRUE(MapCalls(panel).isEmpty());
}

// The map's trace is one object's. The selection keeps the previous
// object's trace for an object whose record has a GPS time but no position
// yet, and a table sorted under the selection puts another object on the
// current row; either way that object's next record must begin a trace of
// its own, never draw one line from the other object's points to its own.
TEST_F(SelectedOnMap, TheMapsTraceNeverJoinsTwoObjects)
{
    MapIconType = 0;
    const struct
    {
        const char *legend;
        bool selectTheOther; // else the other only takes the current row
    } cases[] = {
        {"the next selected without a position yet", true},
        {"another object on the current row", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        store.GetObjects().clear();
        ObjectDesc &bus = Add(1, "Bus", 1, {'G', true, 10, 2, 0, 0}, {30, 40});
        bus.AddTracePoint({10, 20});
        bus.AddTracePoint({30, 40});
        ObjectDesc &van = Add(2, "Van", 2, {'G', true, 10, 2, 0, 0}, {0, 0});
        int selected = -1;
        view.SelectObject(1, selected);
        if (c.selectTheOther) {
            view.SelectObject(2, selected);
        } else {
            bus.Row = 2;
            van.Row = 1;
        }
        MapCalls(panel).clear();

        // The other object's record, as the live feed hands it on.
        van.Rec.GPSLONGITUDE = 50;
        van.Rec.GPSLATITUDE = 60;
        van.AddTracePoint({50, 60});
        view.RefreshObjectMarker(2, c.selectTheOther ? 2 : 1);

        QStringList mapTrace{"AddPointToTrace(10,20,,-1)", "AddPointToTrace(30,40,,-1)"};
        for (const QString &call : std::as_const(MapCalls(panel))) {
            if (call == "ClearTrace()")
                mapTrace.clear();
            else if (call.startsWith("AddPointToTrace("))
                mapTrace << call;
        }
        EXPECT_EQ(mapTrace, QStringList({"AddPointToTrace(50,60,,-1)"}));
    }
}

// The followed vehicle's trace on the map shows the points of its recent
// trace also once that trace is full and drops its oldest points: then the
// map's trace is drawn again, otherwise a refresh only appends the point.
TEST_F(SelectedOnMap, FollowedTraceIsDrawnAgainWhenTheRecentTraceDropsPoints)
{
    MapIconType = 0;
    ObjectDesc &bus = Add(1, "Bus", 1, {'G', true, 10, 2, 0, 0}, {30, 40});
    int x = 0;
    while (bus.Trace.size() < ObjectDesc::TraceLimit)
        bus.AddTracePoint({++x, 7});
    int selected = -1;
    view.SelectObject(1, selected);

    // Points of the map's trace since its last ClearTrace.
    auto mapTrace = [&] {
        const QStringList calls = MapCalls(panel);
        QStringList points;
        for (const QString &c : calls) {
            if (c == "ClearTrace()")
                points.clear();
            else if (c.startsWith("AddPointToTrace("))
                points << c;
        }
        return points;
    };
    auto storeTrace = [&] {
        QStringList points;
        for (const MapPoint &p : bus.Trace)
            points << QString("AddPointToTrace(%1,%2,,-1)").arg(p.x).arg(p.y);
        return points;
    };
    EXPECT_EQ(mapTrace(), storeTrace());

    // As the live feed does: the record's point joins the recent trace, then
    // the map side of the refresh runs.
    int redrawn = 0;
    for (int step = 0; step < 600; ++step) {
        ++x;
        bus.Rec.GPSLONGITUDE = x;
        bus.Rec.GPSLATITUDE = 7;
        const uint64_t dropped = bus.Trace.Dropped();
        bus.AddTracePoint({x, 7});
        MapCalls(panel).clear();
        view.RefreshObjectMarker(1, 1);
        const int cleared = int(MapCalls(panel).count("ClearTrace()"));
        EXPECT_EQ(cleared, bus.Trace.Dropped() != dropped ? 1 : 0) << step;
        if (cleared) {
            ++redrawn;
            EXPECT_EQ(mapTrace(), storeTrace()) << step;
        } else {
            EXPECT_EQ(MapCalls(panel).filter("AddPointToTrace"),
                      QStringList({QString("AddPointToTrace(%1,7,,-1)").arg(x)})) << step;
        }
    }
    EXPECT_GE(redrawn, 2);
    EXPECT_LE(bus.Trace.size(), ObjectDesc::TraceLimit);
}

// A followed vehicle that stands still sends its position record after
// record. Its recent trace does not take the repeats, and the map's trace
// must not either: it holds the recent trace's points and so stays within
// that trace's limit, one point for a vehicle that never moved, while one
// that moves is still trimmed to the limit.
TEST_F(SelectedOnMap, FollowedTraceTakesNoRepeatsAndStaysWithinTheRecentTraceLimit)
{
    MapIconType = 0;
    constexpr int Records = int(ObjectDesc::TraceLimit) + 1000;
    const struct
    {
        const char *legend;
        int moving;   // records at a new position each
        int standing; // then records at the last position
    } rows[] = {
        {"standing from the start", 0, Records},
        {"moving", Records, 0},
        {"moving, then standing", Records, Records},
    };
    for (const auto &r : rows) {
        store.GetObjects().erase(1);
        ObjectDesc &bus = Add(1, "Bus", 1, {'G', true, 10, 2, 0, 0}, {1, 7});
        bus.AddTracePoint({1, 7});
        int selected = -1;
        view.SelectObject(1, selected);

        // The map's trace as the calls leave it.
        QStringList mapTrace;
        qsizetype largest = 0;
        auto follow = [&] {
            for (const QString &c : std::as_const(MapCalls(panel))) {
                if (c == "ClearTrace()")
                    mapTrace.clear();
                else if (c.startsWith("AddPointToTrace("))
                    mapTrace << c;
            }
            MapCalls(panel).clear();
            largest = std::max(largest, mapTrace.size());
        };
        follow();
        // As the live feed does: the record's point joins the recent trace,
        // then the map side of the refresh runs.
        int x = 1;
        for (int k = 0; k < r.moving + r.standing; ++k) {
            if (k < r.moving)
                ++x;
            bus.Rec.GPSLONGITUDE = x;
            bus.AddTracePoint({x, 7});
            view.RefreshObjectMarker(1, 1);
            follow();
        }
        QStringList recent;
        for (const MapPoint &p : bus.Trace)
            recent << QString("AddPointToTrace(%1,%2,,-1)").arg(p.x).arg(p.y);
        EXPECT_EQ(mapTrace, recent) << r.legend;
        EXPECT_LE(largest, qsizetype(ObjectDesc::TraceLimit)) << r.legend;
        if (r.moving == 0) {
            EXPECT_EQ(mapTrace, QStringList({"AddPointToTrace(1,7,,-1)"})) << r.legend;
        }
    }
}

TEST(TableHelpers, RowMapLookupAndRebuild)
{
    QMap<int, int> rows{{0, -1}, {1, -1}};
    EXPECT_EQ(TableHelpers::GetRowObjectId(rows, 1), -1);
    // A row beyond the table: recorded with 0.
    EXPECT_EQ(TableHelpers::GetRowObjectId(rows, 5), 0);
    EXPECT_TRUE(rows.contains(5));

    CSObjectData store;
    store.GetOrCreateObject(30).Row = 1;
    store.GetOrCreateObject(10).Row = 2;
    store.GetOrCreateObject(20).Row = -1;
    QList<int> refreshed;
    TableHelpers::RebuildRowMap(rows, store, 4, [&](int id) { refreshed.append(id); });
    EXPECT_EQ(rows.value(0), -1);
    EXPECT_EQ(rows.value(1), 30);
    EXPECT_EQ(rows.value(2), 10);
    EXPECT_EQ(rows.value(-1), 20); // objects without a row land under -1
    EXPECT_FALSE(rows.contains(5));
    EXPECT_EQ(refreshed, QList<int>({-1, 30, 10, 0}));
}

TEST(TableHelpers, DoubleClickSortsInTheHeaderAndOpensDetailsElsewhere)
{
    CSGroupColControl columns;
    for (int c : {0, 1, 3, 6, 7})
        CSGroupColControl::SetVisible(columns, c, true);
    struct Case
    {
        int row, visibleColumn;
        TableHelpers::DoubleClick::Action action;
        int logical;
    };
    const Case cases[] = {
        {0, 2, TableHelpers::DoubleClick::Sort, 3},
        {0, 4, TableHelpers::DoubleClick::Sort, 7},
        {0, 5, TableHelpers::DoubleClick::Nothing, -1},  // right of the last column
        {0, -1, TableHelpers::DoubleClick::Nothing, -1}, // outside every column
        {3, 1, TableHelpers::DoubleClick::Details, -1},
        {-1, -1, TableHelpers::DoubleClick::Details, -1}, // below the rows
    };
    for (const Case &c : cases) {
        const auto r = TableHelpers::DoubleClickAction(columns, c.row, c.visibleColumn);
        EXPECT_EQ(r.action, c.action) << c.row << "," << c.visibleColumn;
        EXPECT_EQ(r.logicalColumn, c.logical) << c.row << "," << c.visibleColumn;
    }
}

namespace {

// A back-end whose nearest marker is fixed: the own engine's stand-in
// answers -1 to every point.
class NearestBackEnd : public TMapFramePanelBase
{
public:
    explicit NearestBackEnd(int nearest) : m_nearest(nearest) {}
    QString GetMapPanelName() override { return QStringLiteral("nearest"); }
    bool Initialize(QWidget *, TInitializeFramePanelEvent) override { return false; }
    void SetCenterGps(MapPoint, bool) override {}
    int GetNearestViolateObject(MapPoint) override { return m_nearest; }

private:
    int m_nearest;
};

} // namespace

TEST(TableHelpers, GoToObjectFindsTheRowOfTheNearestMarker)
{
    CSObjectData store;
    store.GetOrCreateObject(5).Row = 4;
    store.GetOrCreateObject(6).Row = -1;
    struct Case
    {
        int nearest, row;
    };
    for (const Case &c : {Case{5, 4}, Case{6, -1}, Case{7, -1}, Case{-1, -1}}) {
        VclMapPageControlPanel page;
        NearestBackEnd back(c.nearest);
        page.AddPanel(&back);
        EXPECT_EQ(TableHelpers::NearestObjectRow(&page, {10, 10}, store), c.row) << c.nearest;
    }
    EXPECT_EQ(TableHelpers::NearestObjectRow(nullptr, {10, 10}, store), -1);
}
