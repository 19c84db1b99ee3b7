// The map-control back-end over our stand-in control: layers and objects it
// builds, keeping the followed vehicle in view, picture choice, markers,
// trace flags, place names, and its page from the factory.
#include "common/WinRegistry.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "platform/CodePage.h"
#include "pyxo/VclMapPyxoControlBar.h"
#include "pyxo/VclMapPyxoFramePanel.h"
#include "tests/support/TestEnv.h"

#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// An initialised panel of a fixed size: 400 x 300 pixels at zoom 2 (100
// pixels a degree) show 4 x 3 degrees around the centre.
class PyxoPanelTest : public ::testing::Test
{
protected:
    // The image directory is set before Initialize, and the tests expect the default vehicle
    // picture to sit under it (C:\img\car_rr.gif). The zoom is set after the view has its size.
    // The centre is set only after both, so the view starts at 4 x 3 degrees around 24, 55.
    void SetUp() override
    {
        panel.SetImgDir(QStringLiteral("C:\\img"));
        panel.resize(400, 300);
        // The ready callback only counts its calls, so a test can check that it fires exactly
        // once. ASSERT_TRUE ends the fixture if Initialize fails, so no test runs on a panel that
        // has no layers.
        ASSERT_TRUE(panel.Initialize(&panel, [this](QObject *, TMapFramePanelBase *) { ++ready; }));
        panel.View()->resize(400, 300);
        panel.View()->get_Map()->ZoomLevel = 2;
        // Points are in millionths of a degree: 24000000 is 24.0 degrees of longitude and 55000000
        // is 55.0 degrees of latitude. SetVisiblePoint(25790000) shows up later as a Longitude of
        // 25.79.
        panel.SetCenterGps(MapPoint(24000000, 55000000), true);
    }

    // Gathers the label layer's texts in the layer's own iteration order. The static_cast relies
    // on every object in that layer being a PyxoTextObject.
    QStringList Labels()
    {
        QStringList out;
        for (const auto &[id, object] : panel.LabelLayer()->Objects)
            out << static_cast<PyxoTextObject *>(object.get())->Text;
        return out;
    }

    VclMapPyxoFramePanel panel;
    // Counts the calls the Initialize callback makes.
    int ready = 0;
};

} // namespace

// With no Initialize call there is no view. The queries still return defaults: centre (0, 0),
// every point on the map, no point on screen, and empty place names. The trace flag can still be
// set and read back. Adding a marker stores nothing.
TEST(PyxoPanel, BeforeInitializeOnlyTheFlagsWork)
{
    VclMapPyxoFramePanel panel;
    EXPECT_EQ(panel.GetMapPanelName(), "Pyxo");
    EXPECT_EQ(panel.GetCenterGps(), MapPoint(0, 0));
    EXPECT_TRUE(panel.IsOnMap(MapPoint(1, 1)));
    EXPECT_FALSE(panel.GetGpsInScreen(MapPoint(1, 1), 0.9));
    panel.LogTrace(false);
    EXPECT_FALSE(panel.LogTrace());
    panel.AddViolateObject(MapPoint(1, 1), "x", 1);
    EXPECT_TRUE(panel.Markers().empty());
    EXPECT_EQ(panel.GetPointCity(MapPoint(1, 1)), QString());
}

// The layers come in a fixed drawing order: trace, markers, the followed vehicle, then labels. The
// vehicle layer holds two objects, its symbol and its text label, as the later label test shows.
TEST_F(PyxoPanelTest, InitializeBuildsTheLayersOnceAndLoadsTheDefaultMap)
{
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(panel.View()->MapName, "Lietuva");
    EXPECT_EQ(panel.View()->CurrentTool, 4);
    const auto layers = panel.View()->get_Map()->Layers()->Layers;
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0], panel.TraceLayer());
    EXPECT_EQ(layers[1], panel.MarkerLayer());
    EXPECT_EQ(layers[2], panel.VisiblePointLayer());
    EXPECT_EQ(layers[3], panel.LabelLayer());
    EXPECT_EQ(panel.VisiblePointLayer()->Objects.size(), 2u);
    EXPECT_EQ(panel.VisiblePointSymbol()->PictureFile, "C:\\img\\car_rr.gif");
    // A second Initialize returns false and does not run its callback, so ready stays at 1.
    EXPECT_FALSE(panel.Initialize(&panel, {}));
    EXPECT_EQ(ready, 1);
}

TEST_F(PyxoPanelTest, FollowedVehicleMovesTheMapOnlyBeyondTheCentralPart)
{
    EXPECT_EQ(panel.GetCenterGps(), MapPoint(24000000, 55000000));
    // 4 degrees across: the central 90% ends 1.8 degrees from the centre.
    panel.SetVisiblePoint(MapPoint(25790000, 55000000));
    EXPECT_EQ(panel.GetCenterGps(), MapPoint(24000000, 55000000));
    EXPECT_DOUBLE_EQ(panel.VisiblePointObject()->Longitude, 25.79);
    // 25.81 is 1.81 degrees from the centre, past the 1.8 edge, so the map moves. The new centre
    // is the vehicle's own point, not the old centre shifted by the 0.01 overrun.
    panel.SetVisiblePoint(MapPoint(25810000, 55000000));
    EXPECT_EQ(panel.GetCenterGps(), MapPoint(25810000, 55000000));

    // Following off: the vehicle moves, the map stays.
    panel.SetVisiblePointEnabled(false);
    // At 30 degrees the vehicle is far off screen, yet the centre stays at 25.81 because following
    // is off. Its object still gets the new longitude.
    panel.SetVisiblePoint(MapPoint(30000000, 55000000));
    EXPECT_EQ(panel.GetCenterGps(), MapPoint(25810000, 55000000));
    EXPECT_DOUBLE_EQ(panel.VisiblePointObject()->Longitude, 30.0);
}

TEST_F(PyxoPanelTest, PicturesFollowTheStyleAndPictureNames)
{
    // The style names match case-sensitively: "green_car_ne" gets the default car_rr.gif, and so
    // does an unknown colour. A GREEN style keeps its direction part (NE, 00) in the file name. A
    // trailing _MOVING after the direction, and a trailing _X after a YELLOW style, are dropped.
    const struct
    {
        const char *style;
        const char *file;
    } styles[] = {{"RED_CAR", "car_rr.gif"},          {"YELLOW_CAR_X", "car_yy.gif"},
                  {"GREEN_CAR_NE_MOVING", "car_ne.gif"}, {"green_car_ne", "car_rr.gif"},
                  {"GREEN_CAR_00", "car_00.gif"},       {"BLUE", "car_rr.gif"}};
    for (const auto &c : styles) {
        panel.SetVisiblePointStyle(c.style, false);
        EXPECT_EQ(panel.VisiblePointSymbol()->PictureFile, QStringLiteral("C:\\img\\") + c.file) << c.style;
    }
    // A picture name maps to its lower-case .gif file. An unknown direction (G_CAR_NEX) and an
    // empty name both fall back to r_car.gif. GetViolateObjectPicture returns the name exactly as
    // it was given, not the file.
    const struct
    {
        const char *name;
        const char *file;
    } pictures[] = {{"R_CAR", "r_car.gif"},     {"Y_CAR", "y_car.gif"},       {"G_CAR_SW", "g_car_sw.gif"},
                    {"G_CAR", "g_car.gif"},     {"G_CAR_NEX", "r_car.gif"},   {"", "r_car.gif"}};
    for (const auto &c : pictures) {
        // Id 9 has no marker on the first call, so the call makes one. Each later call reuses it,
        // which is why Labels holds a single entry.
        panel.SetViolateObjectPicture(9, c.name);
        EXPECT_EQ(panel.Markers().at(9).RasterMarkerSymbol->PictureFile, QStringLiteral("C:\\img\\") + c.file) << c.name;
        EXPECT_EQ(QByteArray(panel.GetViolateObjectPicture(9).c_str()), QByteArray(c.name));
    }
    // The marker made by the picture call has an empty label.
    EXPECT_EQ(Labels(), QStringList({""}));
    // An id with no marker gives an empty picture name.
    EXPECT_EQ(QByteArray(panel.GetViolateObjectPicture(10).c_str()), "");
}

TEST_F(PyxoPanelTest, DeletingOneOfThreeMarkersKeepsTheOthersWithTheirLabels)
{
    panel.AddViolateObject(MapPoint(24100000, 55000000), "one", 1);
    panel.AddViolateObject(MapPoint(24200000, 55000000), "two", 2);
    panel.AddViolateObject(MapPoint(24300000, 55000000), "three", 3);
    panel.AddViolateObject(MapPoint(24400000, 55000000), "two moved", 2); // same marker
    // Four adds across three ids leave three markers: the repeated id 2 moved its marker and
    // relabelled it rather than adding a second one.
    EXPECT_EQ(panel.MarkerLayer()->Objects.size(), 3u);
    panel.DelViolateObject(2);
    // Deleting an id that has no marker changes nothing; the count below still drops by exactly
    // one.
    panel.DelViolateObject(42); // nothing
    EXPECT_EQ(panel.MarkerLayer()->Objects.size(), 2u);
    // Deleting a marker also removes its label from the label layer, and the other two labels
    // stay.
    EXPECT_EQ(Labels(), QStringList({"one", "three"}));
    EXPECT_EQ(panel.Markers().count(2), 0u);
    panel.SetViolateObjectPoint(3, MapPoint(25000000, 56000000));
    // SetViolateObjectPoint moves the existing marker: 56000000 lands as a Latitude of 56.0.
    EXPECT_DOUBLE_EQ(panel.Markers().at(3).PointObject->Latitude, 56.0);
    panel.ClearViolateObjects();
    EXPECT_TRUE(panel.Markers().empty());
    EXPECT_TRUE(panel.LabelLayer()->Objects.empty());
}

// The markers' names and the followed vehicle's label come as the program's
// 8-bit texts (code page 1250): the control shows the letters they stand for.
TEST_F(PyxoPanelTest, LabelsShowTheNamesPolishLettersIncluded)
{
    const QString name = QStringLiteral("Łódź Żółw 1 – ąę");
    const QByteArray bytes = CodePage::toCp1250(name);
    panel.AddViolateObject(MapPoint(24100000, 55000000), MapText(bytes.constData()), 1);
    // Setting the text of marker 1 replaces its label rather than adding one, so exactly one label
    // is left.
    panel.SetViolateObjectText(1, MapText(bytes.constData()));
    EXPECT_EQ(Labels(), QStringList({name}));
    panel.SetVisiblePointText(bytes.constData());
    QStringList followed;
    // The vehicle layer also holds its picture symbol. The dynamic_cast skips it and collects only
    // text objects.
    for (const auto &[id, object] : panel.VisiblePointLayer()->Objects)
        if (auto *text = dynamic_cast<PyxoTextObject *>(object.get()))
            followed << text->Text;
    EXPECT_EQ(followed, QStringList({name}));
}

TEST_F(PyxoPanelTest, TraceKeepsOnlyLoggedPointsAndShowsThemWhenDisplayed)
{
    // Logging is on at first, so "a" is stored. With LogTrace(false), "b" is dropped, and the
    // trace holds one point.
    panel.AddPointToTrace(MapPoint(24000000, 55000000), "a", 1);
    panel.LogTrace(false);
    panel.AddPointToTrace(MapPoint(24100000, 55000000), "b", 2);
    EXPECT_EQ(panel.Trace().size(), 1u);
    panel.DisplayTrace(false);
    EXPECT_TRUE(panel.TraceLayer()->Objects.empty());
    panel.LogTrace(true);
    // Only the id, the point and the name are filled in; the last two fields are left empty.
    panel.AddPointToTraceList({ViolateObjectStruct{3, MapPoint(24200000, 55000000), "c", "", ""}});
    EXPECT_EQ(panel.Trace().size(), 2u);
    EXPECT_TRUE(panel.TraceLayer()->Objects.empty()); // stored, not shown
    panel.DisplayTrace(true);
    // DisplayTrace(true) draws both stored points at once, including "c", which was stored while
    // display was off.
    EXPECT_EQ(panel.TraceLayer()->Objects.size(), 2u);
    // Between DisableDisplay and EnableDisplay nothing is redrawn, then once.
    const int before = panel.View()->DynamicRedraws;
    panel.DisableDisplay();
    panel.AddPointToTrace(MapPoint(24300000, 55000000), "d", 4);
    panel.AddViolateObject(MapPoint(24300000, 55000000), "e", 5);
    EXPECT_EQ(panel.View()->DynamicRedraws, before);
    panel.EnableDisplay();
    EXPECT_EQ(panel.View()->DynamicRedraws, before + 1);
    // ClearTrace empties the stored points themselves, not only what is shown.
    panel.ClearTrace();
    EXPECT_TRUE(panel.Trace().empty());
}

TEST_F(PyxoPanelTest, CityComesFromTheNearestLayerThatKnowsIt)
{
    // Vilnius about 6 km away: too far for "Small cities" (5000), near enough
    // for "Cities" (10000).
    panel.View()->AddPlaceLayer(QStringLiteral("Small cities"), QStringLiteral("Pavadinim"), {{"Far", {26.0, 55.0}}});
    // Vilnius lies 0.053 degrees of latitude from the query point, about 5.9 km. That is beyond
    // the 5000 of "Small cities" and within the 10000 of "Cities".
    panel.View()->AddPlaceLayer(QStringLiteral("Cities"), QStringLiteral("Pavadinim"), {{"Vilnius", {25.28, 54.74}}});
    panel.View()->AddPlaceLayer(QStringLiteral("Streets"), QStringLiteral("Pavadinim"),
                                {{"Gedimino", {25.2800, 54.6874}}, {"Pilies", {25.2805, 54.6875}}});
    const MapPoint point(25280000, 54687000);
    EXPECT_EQ(panel.GetPointCity(point), "Vilnius");
    // Two street names in range are joined with ", " in the layer's order.
    EXPECT_EQ(panel.GetPointStreet(point), "Gedimino, Pilies");
    // No layer holds regions, so the region is empty.
    EXPECT_EQ(panel.GetPointRegion(point), QString());
    panel.View()->AddPlaceLayer(QStringLiteral("Small cities"), QStringLiteral("Pavadinim"), {});
    // Adding an empty layer under the same name does not hide Far: at Far's own point the city is
    // still found.
    EXPECT_EQ(panel.GetPointCity(MapPoint(26000000, 55000000)), "Far");
}

TEST(PyxoPanel, FactoryGivesThePageOnlyWhenSwitchedOn)
{
    // The sandbox keeps the registry writes below inside this test.
    TestEnv::RegistrySandbox sandbox;
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
    VclMapPyxoFramePanel::Register();
    {
        MapPageControlPanelFactory page;
        // The default panel comes first, so the Pyxo page is expected at tab index 1.
        page.CreateDefaultPanel();
        page.CreatePyxoPanel(key);
        // PyxoMapEnabled has not been written yet, so no Pyxo panel is made even though its
        // creator is registered.
        EXPECT_EQ(page.GetPyxoPanel(), nullptr);
    }
    ASSERT_TRUE(WinRegistry::WriteBool(key, QStringLiteral("PyxoMapEnabled"), true));
    ASSERT_TRUE(WinRegistry::WriteString(key, QStringLiteral("PyxoMapFile"), QStringLiteral("lt.map")));
    {
        MapPageControlPanelFactory page;
        page.CreateDefaultPanel();
        page.CreatePyxoPanel(key);
        ASSERT_NE(page.GetPyxoPanel(), nullptr);
        ASSERT_NE(page.PageControl(), nullptr);
        EXPECT_EQ(page.PageControl()->tabText(1), "Pyxo");
        // The tab is selected before its view and map name are checked.
        page.PageControl()->setCurrentIndex(1);
        auto *pyxo = static_cast<VclMapPyxoFramePanel *>(page.GetPyxoPanel());
        ASSERT_NE(pyxo->View(), nullptr);
        EXPECT_EQ(pyxo->View()->MapName, "lt.map");
    }
    // Clears the creator that Register installed, so later tests start without it.
    MapPageControlPanelFactory::SetPyxoPanelCreator({});
}

TEST_F(PyxoPanelTest, ToolbarDrivesZoomFollowingAndTrace)
{
    TVclMapPyxoControlBar *bar = panel.ToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->ButtonNum(), 6);
    // Following and trace display both start on, so their buttons start down.
    EXPECT_TRUE(bar->Down(mcbFollowObject));
    EXPECT_TRUE(bar->Down(mcbShowTrace));
    const int zoom = panel.View()->get_Map()->ZoomLevel;
    bar->Button(0)->click(); // zoom in
    EXPECT_EQ(panel.View()->get_Map()->ZoomLevel, zoom + 1);
    // Zoom-in acts once and does not stay down.
    EXPECT_FALSE(bar->Down(mcbZoomIn));
    bar->Button(2)->click(); // whole map
    // The whole-map button sets the zoom to 0, whatever it was before.
    EXPECT_EQ(panel.View()->get_Map()->ZoomLevel, 0);
    bar->Button(4)->click(); // follow off
    EXPECT_FALSE(panel.GetVisiblePointEnabled());
    bar->Button(5)->click(); // trace off
    EXPECT_FALSE(panel.DisplayTrace());
}
