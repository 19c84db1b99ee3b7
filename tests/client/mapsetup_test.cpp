// The main window's map set-up from the client's registry values, checked
// through what the recording own-engine back-end was asked.
#include "client/GlobalSettings.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "client/MapSetup.h"
#include "client/VehicleMarkers.h"
#include "common/WinRegistry.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "libwin/MapManager.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/RealMapPanels.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// One registry value for a case to write before the set-up runs: its name and a typed value whose
// type picks the writer.
struct Value
{
    const char *name;
    QVariant value; // QString, int or bool
};

// Writes each value under ClientRegistryKey. A failed ASSERT inside this void helper only leaves
// the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too.
void Write(const QList<Value> &values)
{
    for (const Value &v : values) {
        const QString name = QString::fromLatin1(v.name);
        // A QString is written as a string and a bool as a bool. Any other type goes through toInt
        // and is written as an integer, so {"DefaultScale", 7} is stored as the integer 7.
        if (v.value.typeId() == QMetaType::QString)
            ASSERT_TRUE(WinRegistry::WriteString(ClientRegistryKey, name, v.value.toString()));
        else if (v.value.typeId() == QMetaType::Bool)
            ASSERT_TRUE(WinRegistry::WriteBool(ClientRegistryKey, name, v.value.toBool()));
        else
            ASSERT_TRUE(WinRegistry::WriteInteger(ClientRegistryKey, name, v.value.toInt()));
    }
}

// Runs the set-up on a fresh page and gives the panel's calls.
struct SetUpRun
{
    // Runs the whole set-up in the constructor, so every member the set-up is given must already
    // be built when the body starts.
    explicit SetUpRun(MapSetup::Hooks hooks = {})
    {
        // A GoToObject hook the test leaves empty is filled with one that does nothing. The other
        // hooks are passed exactly as the test gave them.
        if (!hooks.GoToObject)
            hooks.GoToObject = [] {};
        // Points at this object's own menu bar. It is declared before the page and the panel, so
        // it outlives neither of them.
        hooks.MainMenu = &menu;
        // The panel may come back null; calls() and the tests check for that before using it.
        panel = MapSetup::SetupMap(page, markers, hooks, ClientRegistryKey);
    }
    // Gives an empty list when no panel was made, so comparing call lists never dereferences null.
    QStringList calls() const { return panel ? MapCalls(panel) : QStringList(); }

    QMenuBar menu;
    CSObjectData store;
    // Built from store, which is declared just above it. Members are constructed in declaration
    // order, so swapping these two would hand the markers an unbuilt store.
    ViolateObjectManager markers{store};
    MapPageControlPanelFactory page;
    TMapFramePanel *panel = nullptr;
};

} // namespace

TEST(MapSetup, WithoutRegistryValuesTheDefaultsApply)
{
    TestEnv::RegistrySandbox registry;
    QStringList pushpins;
    MapSetup::Hooks hooks;
    hooks.LoadPushpins = [&](const QString &file) { pushpins.append(file); };
    SetUpRun run(hooks);
    ASSERT_NE(run.panel, nullptr);
    // The set-up configures the page's default panel rather than a new one.
    EXPECT_EQ(run.panel, run.page.GetDefaultPanel());
    // The full list in call order. Display is disabled before the map path is set and enabled
    // again as the very last call.
    EXPECT_EQ(run.calls(), QStringList({
                               "SetVisiblePointStyle(RED_CAR,0)",
                               "AddPopupMenuItem(-,0,0)",
                               QStringLiteral("AddPopupMenuItem(Przejdź do obiektu,1,1)"),
                               "SetTracePointType(0)",
                               "DisableDisplay()",
                               "SetMapPath(maps)",
                               "SetMainMap(warszawa.map)",
                               "DisplayTrace(1)",
                               "LogTrace(1)",
                               "SetViolateObjectType(3)",
                               "AddMenuItems(1)",
                               "SetCenterGps(21012200,52229700,1)",
                               "SetScale(2)",
                               "EnableDisplay()",
                           }));
    // The panel keeps the key it was set up from, held as a narrow string and compared here after
    // Latin-1 conversion.
    EXPECT_EQ(QString::fromLatin1(run.panel->RegistryKey.c_str()), ClientRegistryKey);
    // No push-pin file set: the default one in the user's data folder,
    // whose folder exists so that a save at exit can create the file.
    EXPECT_EQ(pushpins, QStringList({MapSetup::DefaultPushpinFile()}));
    // The default file lies inside the sandboxed registry's folder, so a run never touches the
    // real user data.
    EXPECT_TRUE(MapSetup::DefaultPushpinFile().startsWith(registry.path()));
    // Only the folder is checked: the file itself need not exist yet.
    EXPECT_TRUE(QFileInfo(QFileInfo(MapSetup::DefaultPushpinFile()).absolutePath()).isDir());
    // The markers now reach the map.
    EXPECT_EQ(run.markers.MapPage(), &run.page);
    EXPECT_EQ(run.markers.MapPanel(), run.panel);
    EXPECT_EQ(run.page.GetScale(), 2);
    EXPECT_EQ(run.page.GetVisiblePointStyle(), "RED_CAR");
}

TEST(MapSetup, RegistryValuesReachTheOwnEnginePanel)
{
    struct Case
    {
        const char *legend;
        QList<Value> values;
        QStringList present; // calls that must be there
        QStringList absent;  // call names that must not
    };
    const QString nav = MapSetup::NavigationServerHost;
    // Align values 0 and 5 make no SetButtonsAlign call, the same as the default. MapVisibleBars 2
    // makes no SetVisibleBars call, while 0 does.
    const Case cases[] = {
        {"bar left", {{"MapControlAlign", 2}}, {"SetButtonsAlign(left)"}, {}},
        {"bar right", {{"MapControlAlign", 3}}, {"SetButtonsAlign(right)"}, {}},
        {"bar bottom", {{"MapControlAlign", 4}}, {"SetButtonsAlign(bottom)"}, {}},
        {"5 behaves as 1", {{"MapControlAlign", 5}}, {}, {"SetButtonsAlign"}},
        {"0 behaves as 1", {{"MapControlAlign", 0}}, {}, {"SetButtonsAlign"}},
        {"bars hidden", {{"MapVisibleBars", 0}}, {"SetVisibleBars(0)"}, {}},
        {"bars 2 left alone", {{"MapVisibleBars", 2}}, {}, {"SetVisibleBars"}},
        {"trace point type", {{"MapTracePointType", 2}}, {"SetTracePointType(2)"}, {}},
        {"navigation server",
         {{"ServerGeocoder", true}},
         {QStringLiteral("SetGeodecodeServer(%1,9498)").arg(nav), QStringLiteral("SetNavigationServer(%1,9498)").arg(nav)},
         {}},
        {"no navigation server", {{"ServerGeocoder", false}}, {}, {"SetGeodecodeServer", "SetNavigationServer"}},
        {"map folder and file",
         {{"MapDir", QStringLiteral("/maps/pl")}, {"MapFile", QStringLiteral("/maps/pl/polska.map")}},
         {"SetMapPath(/maps/pl)", "SetMainMap(/maps/pl/polska.map)"},
         {}},
        {"start centre and scale",
         {{"DefaultCenterX", 21012345}, {"DefaultCenterY", 52229876}, {"DefaultScale", 7}},
         {"SetCenterGps(21012345,52229876,1)", "SetScale(7)"},
         {}},
        // A value of another type reads as missing.
        {"scale stored as text", {{"DefaultScale", QStringLiteral("7")}}, {"SetScale(2)"}, {}},
    };
    for (const Case &c : cases) {
        // A new sandbox for every case, so values written by one case never reach the next.
        TestEnv::RegistrySandbox registry;
        ASSERT_NO_FATAL_FAILURE(Write(c.values));
        SetUpRun run;
        const QStringList calls = run.calls();
        for (const QString &call : c.present)
            EXPECT_TRUE(calls.contains(call)) << c.legend << ": " << call.toStdString();
        for (const QString &name : c.absent)
            EXPECT_TRUE(calls.filter(name + QLatin1Char('(')).isEmpty()) << c.legend << ": " << name.toStdString();
        // Whatever the values, the batch opens before the map and closes last.
        EXPECT_LT(calls.indexOf("DisableDisplay()"), calls.indexOf(calls.filter("SetMapPath(").value(0))) << c.legend;
        EXPECT_EQ(calls.last(), "EnableDisplay()") << c.legend;
    }
}

TEST(MapSetup, PushpinFileIsLoadedBeforeTheMapAndAnOpenMapEndsTheSetUpEarly)
{
    TestEnv::RegistrySandbox registry;
    ASSERT_NO_FATAL_FAILURE(Write({{"PushpinFile", QStringLiteral("/home/u/pinezki.pin")}}));
    QStringList order;
    MapSetup::Hooks hooks;
    TMapFramePanel *seen = nullptr;
    hooks.LoadPushpins = [&](const QString &file) {
        order.append(file);
        // Gives -1 while IsMapLoaded has not yet been called, otherwise the number of SetMapPath
        // calls made so far. The expected "0" therefore shows that IsMapLoaded ran first and that
        // the pins load before the map path is set.
        order.append(QString::number(seen ? MapCalls(seen).filter("SetMapPath").size() : -1));
    };
    hooks.IsMapLoaded = [&](TMapFramePanel *panel) {
        seen = panel;
        // Answering "not loaded" lets the set-up go on to the map and the rest.
        return false;
    };
    SetUpRun run(hooks);
    EXPECT_EQ(order, QStringList({"/home/u/pinezki.pin", "0"}));

    // A map already open: the back-ends exist, nothing else is applied.
    MapSetup::Hooks loaded;
    bool loadedPushpins = false;
    loaded.LoadPushpins = [&](const QString &) { loadedPushpins = true; };
    // With a map already open, the set-up returns a panel but makes no panel calls, loads no pins
    // and leaves the markers unattached.
    loaded.IsMapLoaded = [](TMapFramePanel *) { return true; };
    SetUpRun again(loaded);
    ASSERT_NE(again.panel, nullptr);
    EXPECT_TRUE(again.calls().isEmpty());
    EXPECT_FALSE(loadedPushpins);
    EXPECT_EQ(again.markers.MapPage(), nullptr);
}

TEST(MapSetup, NavigationServerIsASettingWithTheDeploymentsServerAsDefault)
{
    TestEnv::RegistrySandbox registry;
    // Read from an empty sandbox, so both fields show their defaults.
    MapSetup::Settings s = MapSetup::Settings::Read(ClientRegistryKey);
    EXPECT_EQ(s.NavigationHost, MapSetup::NavigationServerHost);
    EXPECT_EQ(s.NavigationPort, 9498);
    // The registry values replace both defaults, the host as a string and the port as an integer.
    ASSERT_NO_FATAL_FAILURE(
        Write({{"NavigationServerHost", QStringLiteral("127.0.0.1")}, {"NavigationServerPort", 9598}}));
    s = MapSetup::Settings::Read(ClientRegistryKey);
    EXPECT_EQ(s.NavigationHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.NavigationPort, 9598);
}

// The map folder and file are texts of this system: the main window opens
// its plan from a folder named with Polish letters, the file named on its
// own in the folder or by its full path.
TEST(MapSetup, ThePlanOpensFromAFolderNamedWithPolishLetters)
{
    // Each pass gets its own sandbox and temporary folder, so the second pass cannot find the map
    // the first one wrote.
    for (const bool fullPath : {false, true}) {
        SCOPED_TRACE(fullPath ? "full path" : "name in the folder");
        TestEnv::RegistrySandbox registry;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Mapy Łódź ŻÓŁW"));
        ASSERT_TRUE(QDir().mkpath(folder));
        MapGen::SceneOptions town;
        town.widthMetres = 3000;
        town.heightMetres = 2000;
        MapGen::WriteDemoTown((folder + QStringLiteral("/miasto.map")).toStdString(), town);
        // In the full-path pass, MapDir names a folder that does not exist, so the map can only
        // open through the full path given in MapFile.
        ASSERT_NO_FATAL_FAILURE(Write({{"MapDir", fullPath ? QStringLiteral("/no/such/folder") : folder},
                                       {"MapFile", fullPath ? folder + QStringLiteral("/miasto.map")
                                                            : QStringLiteral("miasto.map")}}));
        const RealMapPanels real;
        SetUpRun run;
        ASSERT_NE(run.panel, nullptr);
        // On failure the manager's last open error is printed beside the check.
        EXPECT_TRUE(run.panel->GetMapManager()->IsMapLoaded())
            << run.panel->GetMapManager()->LastOpenError().toStdString();
        SettleMapPanel(*run.panel);
    }
}
