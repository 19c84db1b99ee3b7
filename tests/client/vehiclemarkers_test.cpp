// Vehicle markers: the picture name rule over unit kind, live state, heading,
// inputs and icon type (with the fallback for names the program has no
// picture for), and what the marker manager asks of the map page, checked on
// the recording own-engine back-end.
#include "client/GlobalSettings.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "client/VehicleMarkers.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMarkersNow = 1700000000;

// Restores the process-wide icon settings after each test.
class IconSettings : public ::testing::Test
{
protected:
    // Saves the three process-wide icon settings that the tests and the marker manager change, so
    // that each test starts from what the previous one found.
    void SetUp() override
    {
        // The order here is the order TearDown writes them back in: index 0 is the icon type, then
        // input 1, then input 2.
        m_saved = {MapIconType, MapVisualizeInput1, MapVisualizeInput2};
    }
    void TearDown() override
    {
        MapIconType = m_saved[0];
        MapVisualizeInput1 = m_saved[1];
        MapVisualizeInput2 = m_saved[2];
    }

private:
    std::array<int, 3> m_saved{};
};

// The defaults describe a live, fixed, moving GPRS unit heading 45 degrees, which with icon type 1
// gives "G_CAR_NE_3D". The cases below fill these fields by position, so reordering them changes
// every case.
struct Unit
{
    char kind = 'G';     // 'G' GPRS unit, 'S' SMS unit
    bool gprs = true;    // GPRS connection flag
    int age = 30;        // seconds since the last live position
    int gpsStatus = 2;   // 2 and more: fix
    int speed = 50;
    int dir = 45;
    // Bit n stands for input n: the cases turn input 6 on with 1u << 6.
    uint32_t inputs = 0; // SENSORBIN
};

// Builds an object whose last live position is u.age seconds before kMarkersNow. For example, age
// 30 gives LiveTime 1699999970.
ObjectDesc Make(int id, const Unit &u)
{
    ObjectDesc o;
    o.Id = id;
    PrvOrvelProperties::SetTypeLetter(o.Variant, u.kind);
    o.Gprs = u.gprs;
    // kMarkersNow minus any age used here stays below 2^31, so the cast to int keeps the value.
    o.LiveTime = int(kMarkersNow - u.age);
    o.Rec.GPSSTATUS = u.gpsStatus;
    o.Rec.GPSSPEED = u.speed;
    o.Rec.GPSDIR = u.dir;
    // Bit 31 makes the stored value negative. The "input -1 tests bit 31" case relies on that bit
    // still reaching the rule.
    o.Rec.SENSORBIN = int32_t(u.inputs);
    return o;
}

// The expected label is the Windows-1250 bytes of the text read back as Latin-1, one character per
// byte. The hint, by contrast, keeps the Unicode text.
QString Latin(const QString &text)
{
    // What the recording back-end writes for a Windows-1250 map text.
    return QString::fromLatin1(CodePage::toCp1250(text));
}

} // namespace

TEST_F(IconSettings, MarkerNamesFollowStateHeadingInputsAndIconType)
{
    struct Case
    {
        const char *legend;
        Unit unit;
        int iconType, input1, input2;
        const char *expected;
    };
    // The cases pin down the rule's edges. A heading needs the GPRS flag, an age under 120 s, a
    // status of at least 2 and a speed of at least 7. Sectors are 45 degrees wide, so 44 gives NN,
    // 45 gives NE and 359 gives NW, while 360 and -45 get none. The colour letter is G for live, Y
    // for stale with GPRS, R for stale without it and B for an SMS unit. Icon type 1 adds _3D. The
    // other types add S for input1 and P for input2.
    const Case cases[] = {
        {"moving NE, live, raised", {'G', true, 30, 2, 50, 45}, 1, -1, -1, "G_CAR_NE_3D"},
        {"parked", {'G', true, 30, 2, 0, 45}, 1, -1, -1, "G_CAR_3D"},
        {"6 km/h shows no heading", {'G', true, 30, 2, 6, 90}, 1, -1, -1, "G_CAR_3D"},
        {"7 km/h, 44 degrees", {'G', true, 30, 2, 7, 44}, 1, -1, -1, "G_CAR_NN_3D"},
        {"7 km/h, 45 degrees", {'G', true, 30, 2, 7, 45}, 1, -1, -1, "G_CAR_NE_3D"},
        {"359 degrees", {'G', true, 30, 2, 7, 359}, 1, -1, -1, "G_CAR_NW_3D"},
        {"360 degrees has no sector", {'G', true, 30, 2, 7, 360}, 1, -1, -1, "G_CAR_3D"},
        {"-44 truncates to north", {'G', true, 30, 2, 7, -44}, 1, -1, -1, "G_CAR_NN_3D"},
        {"-45 has no sector", {'G', true, 30, 2, 7, -45}, 1, -1, -1, "G_CAR_3D"},
        {"no fix, no heading", {'G', true, 30, 1, 50, 90}, 1, -1, -1, "G_CAR_3D"},
        {"live without GPRS flag, no heading", {'G', false, 30, 2, 50, 90}, 1, -1, -1, "G_CAR_3D"},
        {"119 s is still live", {'G', true, 119, 2, 50, 180}, 1, -1, -1, "G_CAR_SS_3D"},
        {"120 s with GPRS: stale, no heading", {'G', true, 120, 2, 50, 180}, 1, -1, -1, "Y_CAR_3D"},
        {"stale without GPRS", {'G', false, 500, 2, 50, 180}, 1, -1, -1, "R_CAR_3D"},
        {"stale without GPRS, input type", {'G', false, 500, 2, 50, 180}, 0, -1, -1, "R_CAR"},
        {"input 6 on only", {'G', true, 30, 2, 0, 0, 1u << 6}, 2, 5, 6, "G_CAR_P"},
        {"input 5 on only", {'G', true, 30, 2, 0, 0, 1u << 5}, 2, 5, 6, "G_CAR_S"},
        {"neither input on", {'G', true, 30, 2, 0, 0, 1u << 7}, 2, 5, 6, "G_CAR"},
        {"both inputs on, moving west", {'G', true, 30, 2, 60, 270, 3u << 5}, 2, 5, 6, "G_CAR_WW_SP"},
        {"input -1 tests bit 31", {'G', false, 500, 2, 0, 0, 1u << 31}, 0, -1, 3, "R_CAR_S"},
        {"yellow with inputs", {'G', true, 200, 2, 0, 0, 1u << 3}, 0, 4, 3, "Y_CAR_P"},
        {"SMS unit, input type: no letters", {'S', false, 500, 2, 0, 0, 3u << 5}, 2, 5, 6, "B_CAR"},
        {"SMS unit moving over GPRS", {'S', true, 10, 2, 30, 0}, 0, -1, -1, "B_CAR_NN"},
        // SMS units have no raised pictures: the plain one is drawn.
        {"SMS unit, raised type", {'S', false, 500, 2, 0, 0}, 1, -1, -1, "B_CAR"},
        {"SMS unit moving, raised type", {'S', true, 10, 2, 30, 135}, 1, -1, -1, "B_CAR_SE"},
    };
    for (const Case &c : cases) {
        const ObjectDesc o = Make(7, c.unit);
        // The same id 7 goes to Make and to IconName. Only a negative id, checked last, gives an
        // empty name.
        const QString name = VehicleMarkers::IconName(7, o, kMarkersNow, c.iconType, c.input1, c.input2);
        EXPECT_EQ(name, QLatin1String(c.expected)) << c.legend;
        // Each expected name must also be a picture the program has.
        EXPECT_TRUE(VehicleMarkers::PictureExists(name)) << c.legend << ": " << name.toStdString();
    }
    EXPECT_EQ(VehicleMarkers::IconName(-1, Make(-1, {}), kMarkersNow, 1, -1, -1), QString());
}

// Runs every combination of the loops, 3·2·4·2·34·3·4 = 19584 names (dir -90 to 405 in 15-degree
// steps is 34 values), including a unit of no kind letter. Input numbers 2 and 4 match the bits
// set in inputs.
TEST_F(IconSettings, EveryMarkerNameTheRuleCanBuildHasAPicture)
{
    int checked = 0;
    for (char kind : {'G', 'S', '\0'})
        for (bool gprs : {false, true})
            for (int age : {0, 119, 120, 5000})
                for (int speed : {0, 7})
                    for (int dir = -90; dir <= 405; dir += 15)
                        for (int iconType : {0, 1, 2})
                            for (uint32_t inputs : {0u, 1u << 2, 1u << 4, (1u << 2) | (1u << 4)}) {
                                const ObjectDesc o = Make(1, {kind, gprs, age, 2, speed, dir, inputs});
                                const QString name = VehicleMarkers::IconName(1, o, kMarkersNow, iconType, 2, 4);
                                // ASSERT stops at the first missing picture rather than reporting
                                // thousands.
                                ASSERT_TRUE(VehicleMarkers::PictureExists(name)) << name.toStdString();
                                ++checked;
                            }
    // Guards against the loops never running, which would make the test pass vacuously.
    EXPECT_GT(checked, 0);
    // There is no raised SMS picture, which is why SMS units fall back to the plain name.
    EXPECT_FALSE(VehicleMarkers::PictureExists(QStringLiteral("B_CAR_3D")));
    EXPECT_FALSE(VehicleMarkers::PictureExists(QString()));
}

class MarkerManager : public IconSettings
{
protected:
    // Icon type 1 makes the names carry _3D. The page's default panel must exist before it is
    // handed to the manager. The clock is fixed so ages come out as in Make.
    void SetUp() override
    {
        IconSettings::SetUp();
        MapIconType = 1;
        page.CreateDefaultPanel();
        panel = page.GetDefaultPanel();
        markers.SetClock([] { return kMarkersNow; });
        markers.SetMapPage(&page);
        markers.SetMapPanel(panel);
        // Drops the calls made while setting up, so each test sees only its own.
        MapCalls(panel).clear();
    }

    // GetOrCreateObject may return an existing entry. Make overwrites all of it before the name,
    // row and position are set. pos.x is the longitude and pos.y the latitude.
    ObjectDesc &Add(int id, const QString &name, int row, const Unit &u, MapPoint pos)
    {
        ObjectDesc &o = store.GetOrCreateObject(id);
        o = Make(id, u);
        o.Name = name;
        o.Row = row;
        o.Rec.GPSLONGITUDE = pos.x;
        o.Rec.GPSLATITUDE = pos.y;
        return o;
    }

    CSObjectData store;
    MapPageControlPanelFactory page;
    TMapFramePanel *panel = nullptr;
    // Declared after store because it is built on it, and members are constructed in declaration
    // order.
    ViolateObjectManager markers{store};
};

TEST_F(MarkerManager, RebuildDrawsEveryShownObjectButTheCurrentRow)
{
    Add(10, QStringLiteral("Bus"), 1, {'G', true, 30, 2, 0, 0}, {21000000, 52000000});
    // Current record without a fix: drawn at its last fixed position.
    ObjectDesc &van = Add(11, QStringLiteral("Van"), 2, {'G', false, 500, 0, 0, 0}, {0, 0});
    van.HasValidPos = true;
    van.ValidLon = 20500000;
    van.ValidLat = 52500000;
    Add(12, QStringLiteral("Selected"), 3, {}, {1, 1});
    Add(13, QStringLiteral("Not shown"), -1, {}, {2, 2});

    // Row 3 is the current row, so "Selected" is skipped, and row -1 is not shown. The expected
    // calls show the hints set first, then a marker and its picture per object, all inside
    // DisableDisplay and EnableDisplay, with empty labels since names are off. The van has no fix,
    // so it is drawn at its valid position with the stale no-GPRS picture R_CAR_3D.
    markers.Rebuild(3);
    EXPECT_EQ(MapCalls(panel), QStringList({
                                "DisableDisplay()",
                                "ClearViolateObjects()",
                                "SetIdHint(10,Bus)",
                                "SetIdHint(11,Van)",
                                "AddViolateObject(21000000,52000000,,10)",
                                "SetViolateObjectPicture(10,G_CAR_3D)",
                                "AddViolateObject(20500000,52500000,,11)",
                                "SetViolateObjectPicture(11,R_CAR_3D)",
                                "EnableDisplay()",
                            }));

    MapCalls(panel).clear();
    markers.ToggleNames();
    // With no current row and names on, the row-3 object is drawn too, and labels carry the names.
    markers.Rebuild(-1);
    EXPECT_TRUE(MapCalls(panel).contains("AddViolateObject(21000000,52000000,Bus,10)"));
    EXPECT_TRUE(MapCalls(panel).contains("AddViolateObject(1,1,Selected,12)"));
    EXPECT_FALSE(MapCalls(panel).join('|').contains("Not shown"));
}

TEST_F(MarkerManager, PlaceMoveAndRemoveOneMarker)
{
    // Placing draws at the record's position even when a fixed one is known.
    ObjectDesc &o = Add(5, QStringLiteral("Łódź 1"), 1, {'S', false, 500, 0, 0, 0}, {0, 0});
    o.HasValidPos = true;
    o.ValidLon = 19000000;
    o.ValidLat = 51000000;
    markers.ToggleNames();
    // PlaceObject adds the marker at the record's 0,0 position, sets the picture and then the
    // hint. MoveObject sets the point and the picture again. An SMS unit with icon type 1 gets the
    // plain B_CAR.
    markers.PlaceObject(o);
    markers.MoveObject(5, 19100000, 51100000);
    markers.RemoveObject(5);
    EXPECT_EQ(MapCalls(panel), QStringList({
                                QStringLiteral("AddViolateObject(0,0,%1,5)").arg(Latin(QStringLiteral("Łódź 1"))),
                                "SetViolateObjectPicture(5,B_CAR)",
                                QStringLiteral("SetIdHint(5,Łódź 1)"),
                                "SetViolateObjectPoint(5,19100000,51100000)",
                                "SetViolateObjectPicture(5,B_CAR)",
                                "DelViolateObject(5)",
                            }));
}

TEST_F(MarkerManager, NamesButtonTwiceRestoresTheLabelsAndRebuildsBothTimes)
{
    Add(1, QStringLiteral("Bus"), 1, {}, {5, 5});
    Add(2, QStringLiteral("Van"), 2, {}, {6, 6});

    // Turning names on rebuilds with labels. The final call then sets the visible point text to
    // "Van", the object in row 2.
    markers.ToggleNamesOnMap(2, 2);
    EXPECT_TRUE(markers.ShowNames());
    EXPECT_TRUE(MapCalls(panel).contains("AddViolateObject(5,5,Bus,1)"));
    EXPECT_EQ(MapCalls(panel).last(), "SetVisiblePointText(Van)");

    MapCalls(panel).clear();
    // Turning names off again clears the markers, rebuilds them with empty labels and empties the
    // visible point text.
    markers.ToggleNamesOnMap(2, 2);
    EXPECT_FALSE(markers.ShowNames());
    EXPECT_TRUE(MapCalls(panel).contains("ClearViolateObjects()"));
    EXPECT_TRUE(MapCalls(panel).contains("AddViolateObject(5,5,,1)"));
    EXPECT_EQ(MapCalls(panel).last(), "SetVisiblePointText()");

    // Names on but the current row has no object: no label.
    MapCalls(panel).clear();
    // With names on again but a row of -1, there is no object, so the visible text is empty.
    markers.ToggleNamesOnMap(1, -1);
    EXPECT_EQ(MapCalls(panel).last(), "SetVisiblePointText()");
}

TEST_F(MarkerManager, NothingReachesAMapBeforeTheSetUpGivesThePage)
{
    Add(1, QStringLiteral("Bus"), 1, {}, {5, 5});
    // This manager never gets a page or a panel, and none of its calls may reach the fixture's
    // panel.
    ViolateObjectManager bare(store);
    bare.Rebuild(-1);
    bare.PlaceObject(store.GetObject(1));
    bare.MoveObject(1, 1, 1);
    bare.RefreshIcon(1);
    bare.ToggleNamesOnMap(1, 1);
    EXPECT_TRUE(MapCalls(panel).isEmpty());
}
