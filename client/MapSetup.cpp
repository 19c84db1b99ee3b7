/*
 * Builds the main window's map from the map values of the client's registry key. Settings::Read
 * gathers every value into one Settings, each falling back to the member's default. SetupMap first
 * creates all back-ends on the page, then configures only the own-engine panel: popup and
 * main-menu items, bar alignment, traces, geocoding, push-pins, map files, centre and scale. The
 * marker manager receives page and panel only at the end, once the panel is fully set up.
 */
#include "client/MapSetup.h"

#include "client/VehicleMarkers.h"
#include "common/Exception.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/VclMapFramePanel.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace MapSetup {

Settings Settings::Read(const QString &key)
{
    // Each read passes the member's initial value as its default, so a missing key keeps, say,
    // MapScale at 2 and MapDir at "maps".
    Settings s;
    s.MapFile = WinRegistry::ReadString(key, QStringLiteral("MapFile"), s.MapFile);
    s.MapDir = WinRegistry::ReadString(key, QStringLiteral("MapDir"), s.MapDir);
    s.MapControlAlign = WinRegistry::ReadInteger(key, QStringLiteral("MapControlAlign"), s.MapControlAlign);
    s.MapVisibleBars = WinRegistry::ReadInteger(key, QStringLiteral("MapVisibleBars"), s.MapVisibleBars);
    s.MapTracePointType = WinRegistry::ReadInteger(key, QStringLiteral("MapTracePointType"), s.MapTracePointType);
    s.ServerGeocoder = WinRegistry::ReadBool(key, QStringLiteral("ServerGeocoder"), s.ServerGeocoder);
    s.PushpinFile = WinRegistry::ReadString(key, QStringLiteral("PushpinFile"), s.PushpinFile);
    s.DefaultCenter.x = WinRegistry::ReadInteger(key, QStringLiteral("DefaultCenterX"), s.DefaultCenter.x);
    s.DefaultCenter.y = WinRegistry::ReadInteger(key, QStringLiteral("DefaultCenterY"), s.DefaultCenter.y);
    s.DefaultScale = WinRegistry::ReadInteger(key, QStringLiteral("DefaultScale"), s.DefaultScale);
    // Host and port come from NavigationServerSettings, which reads its own two values from the
    // same key.
    const NavigationServerSettings navigation = NavigationServerSettings::Read(key);
    s.NavigationHost = navigation.Host;
    s.NavigationPort = navigation.Port;
    return s;
}

QString DefaultPushpinFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Dalvostrem/pushpins.xml");
}

void LoadPushpinFile(const QString &file)
{
    LoadSharedPushpinFile(file);
}

TMapFramePanel *SetupMap(MapPageControlPanelFactory &page, ViolateObjectManager &markers, const Hooks &hooks,
                         const QString &clientKey)
{
    const Settings s = Settings::Read(clientKey);

    // The back-ends: the own engine first; plug-ins that declare "SlowTrace"
    // get no traces.
    page.CreateDefaultPanel();
    page.AddSkipTraceProperty(QStringLiteral("SlowTrace"));
    TMapFramePanel *panel = page.GetDefaultPanel();
    page.CreatePyxoPanel(clientKey);
    page.CreatePluginPanels(clientKey);

    // Returns before any configuration when the page made no panel or a map is already open; the
    // back-ends created above stay either way.
    if (!panel || (hooks.IsMapLoaded && hooks.IsMapLoaded(panel)))
        return panel;

    // The followed point starts with the red car.
    page.SetVisiblePointStyle("RED_CAR", false);

    panel->AddPopupMenuItem(QStringLiteral("-"), nullptr, 0);
    panel->AddPopupMenuItem(
        Translate(QStringLiteral("OrvelClient*CSGroupForm*GoToObject"), QStringLiteral("Przejdź do obiektu")),
        hooks.GoToObject, 1);

    // For example, 3 gives RightEdge, while 1, 0 or 7 leave the panel's default of top.
    switch (s.MapControlAlign) {
    case 2: panel->SetButtonsAlign(Qt::LeftEdge); break;
    case 3: panel->SetButtonsAlign(Qt::RightEdge); break;
    case 4: panel->SetButtonsAlign(Qt::BottomEdge); break;
    default: break; // the panel's own default: top
    }
    // Only exactly 0 hides the bars; any other value leaves them as the panel has them.
    if (s.MapVisibleBars == 0)
        panel->SetVisibleBars(0);
    panel->SetTracePointType(s.MapTracePointType);
    if (s.ServerGeocoder) {
        panel->SetGeodecodeServer(hooks.NavigationHost, hooks.NavigationPort);
        panel->SetNavigationServer(hooks.NavigationHost, hooks.NavigationPort);
    }

    if (hooks.LoadPushpins) {
        QString pushpins = s.PushpinFile;
        // An empty PushpinFile switches to the per-user default, and its parent folder is created
        // before the load.
        if (pushpins.isEmpty()) {
            // The folder is made now, so that saving at exit finds it.
            pushpins = DefaultPushpinFile();
            QDir().mkpath(QFileInfo(pushpins).absolutePath());
        }
        hooks.LoadPushpins(pushpins);
    }

    // The panel reads its own display settings from the client's key.
    panel->RegistryKey = VehicleMarkers::ToMapText(clientKey);
    // Display stays disabled until EnableDisplay below, so path, main map, traces, centre and
    // scale are all set before the panel shows them.
    panel->DisableDisplay();
    // File names go to the map library as its own names are (code page 1250).
    panel->SetMapPath(MapPathText(s.MapDir));
    panel->SetMainMap(MapPathText(s.MapFile));

    page.DisplayTrace(true);
    page.LogTrace(true);
    page.SetViolateObjectType(3);
    panel->AddMenuItems(hooks.MainMenu, 1);

    page.SetCenterGps(s.DefaultCenter, true);
    page.SetScale(s.DefaultScale);
    page.EnableDisplay();

    // The markers get page and panel only after the display is enabled, and only on the path that
    // configured the panel.
    markers.SetMapPage(&page);
    markers.SetMapPanel(panel);
    return panel;
}

} // namespace MapSetup
