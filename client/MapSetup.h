#pragma once
// The map set-up of the main window: run once by its constructor after the
// map page exists. It creates the map back-ends on the page (the own engine
// first, then the map control and the map plug-ins), applies the map values
// of the client's registry key to the own-engine panel, adds the window's
// item to the map's popup menu and the map's block to the main menu, loads
// the user's push-pins, centres the map and hands page and panel to the
// vehicle markers.
//
// Registry values (client key; a missing or unreadable value gives the
// default):
//   MapFile            string  "warszawa.map"  main map file of the own engine
//   MapDir             string  "maps"    map folder of the own engine (the
//                                        demo plan generated at build time)
//   MapControlAlign    integer 1         control bar: 2 left, 3 right,
//                                        4 bottom; anything else top
//   MapVisibleBars     integer 1         0 hides the map surface's bars
//   MapTracePointType  integer 0         point type of GPS traces
//   ServerGeocoder     boolean false     destination search and route
//                                        planning on the navigation server
//   PushpinFile        string  ""        push-pin file of the global database;
//                                        empty: DefaultPushpinFile(), so that
//                                        push-pins made without a file of
//                                        their own are offered for saving at
//                                        exit and come back at the next start
//   DefaultCenterX     integer 21012200  start centre, longitude (1e-6 deg)
//   DefaultCenterY     integer 52229700  start centre, latitude (1e-6 deg)
//   DefaultScale       integer 2         start scale

#include "libwin/MapDefs.h"
#include "mapui/NavigationServerSettings.h"

#include <QString>

#include <functional>

class MapPageControlPanelFactory;
class QMenuBar;
class TMapFramePanel;
class ViolateObjectManager;

namespace MapSetup {

// The navigation and geocoding server of this deployment.
inline const QString NavigationServerHost = NavigationServerSettings::DefaultHost;
inline constexpr int NavigationServerPort = NavigationServerSettings::DefaultPort;

struct Settings
{
    QString MapFile = QStringLiteral("warszawa.map");
    QString MapDir = QStringLiteral("maps");
    int MapControlAlign = 1;
    int MapVisibleBars = 1;
    int MapTracePointType = 0;
    bool ServerGeocoder = false;
    QString PushpinFile;
    MapPoint DefaultCenter{21012200, 52229700};
    int DefaultScale = 2;
    // Where the navigation server answers ("NavigationServerHost",
    // "NavigationServerPort"); the deployment's server unless set.
    QString NavigationHost = NavigationServerHost;
    int NavigationPort = NavigationServerPort;

    static Settings Read(const QString &clientKey);
};

struct Hooks
{
    // The handler of the popup item "Przejdź do obiektu" (the window's
    // GoToObject).
    std::function<void()> GoToObject;
    // The window's main menu; the map's block goes in after the File menu.
    QMenuBar *MainMenu = nullptr;
    // Whether the own-engine panel already has a map open; the set-up then
    // ends after creating the back-ends. None: no map is open (start-up).
    std::function<bool(TMapFramePanel *panel)> IsMapLoaded;
    // Loads the push-pin file into the global push-pin database and
    // remembers its name there (so closing the window can offer to save).
    // None: nothing is loaded.
    std::function<void(const QString &file)> LoadPushpins;
    QString NavigationHost = NavigationServerHost;
    int NavigationPort = NavigationServerPort;
};

// The push-pin file used while no PushpinFile is set: "pushpins.xml" in the
// program's folder of the user's data location (XDG_DATA_HOME, by default
// ~/.local/share/Dalvostrem).
QString DefaultPushpinFile();

// Loads a push-pin file into the global push-pin database and remembers its
// name there (the main window's LoadPushpins). A damaged file keeps the
// records read before the fault, and the user is told; a missing one loads
// nothing and is created by the first save.
void LoadPushpinFile(const QString &file);

// Runs the set-up on the page and returns the own-engine panel (the
// window's MapPanel), or null when the page could not create it.
TMapFramePanel *SetupMap(MapPageControlPanelFactory &page, ViolateObjectManager &markers, const Hooks &hooks,
                         const QString &clientKey);

} // namespace MapSetup
