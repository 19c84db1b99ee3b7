// Every window with a map that names places asks the navigation server the
// main window uses (NavigationServerHost, NavigationServerPort), not the
// deployment's default: the main window's map, a history window, the driver
// trip window and the alarm-rules editor.
#include "client/MapSetup.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/NavigationServerSettings.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/ItineraryData.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/RecordingMapFramePanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Writes the navigation server's host and port to the client key, checks that both settings
// readers return them, then opens each map window and expects its map panel to have recorded a
// geocoder call naming that host and port.
TEST(NavigationServer, EveryMapWindowUsesTheConfiguredServer)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompts;
    const QString &key = ClientStartup::ClientKey;
    WinRegistry::WriteBool(key, QStringLiteral("ServerGeocoder"), true);
    WinRegistry::WriteString(key, QStringLiteral("NavigationServerHost"), QStringLiteral("127.0.0.1"));
    WinRegistry::WriteInteger(key, QStringLiteral("NavigationServerPort"), 9598);
    // NavigationServerSettings and MapSetup::Settings must read the same host and port from the
    // same key.
    const NavigationServerSettings read = NavigationServerSettings::Read(key);
    EXPECT_EQ(read.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(read.Port, 9598);
    EXPECT_EQ(MapSetup::Settings::Read(key).NavigationHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(MapSetup::Settings::Read(key).NavigationPort, 9598);

    // The exact call text looked for among a panel's recorded map calls: host and port as written
    // above, joined by a comma with no space.
    const QString geocoder = QStringLiteral("SetGeodecodeServer(127.0.0.1,9598)");
    const struct
    {
        // Passed to SCOPED_TRACE, so a failure names the window it came from.
        const char *window;
        // Opens the window (kept alive by the returned owner) and gives its
        // own-engine map panel.
        std::function<TMapFramePanel *(std::shared_ptr<QWidget> &)> open;
    } cases[] = {
        {"history window",
         [](std::shared_ptr<QWidget> &owner) {
             auto window = std::make_shared<TCSOfflineForm>(nullptr, nullptr);
             // With WA_DeleteOnClose off, Qt does not delete the form on close while the
             // shared_ptr still owns it.
             window->setAttribute(Qt::WA_DeleteOnClose, false);
             window->SetupMapPanel();
             // The owner keeps the window alive, so the returned panel pointer stays valid while
             // the loop checks it.
             owner = window;
             return window->MapPanel;
         }},
        {"driver trip window",
         [](std::shared_ptr<QWidget> &owner) {
             auto window = std::make_shared<TDriverTrackForm>();
             owner = window;
             return window->MapPanel;
         }},
        {"alarm-rules editor",
         [](std::shared_ptr<QWidget> &owner) {
             auto form = std::make_shared<TDestinationForm>();
             DeviceVariant variant;
             PrvOrvelProperties::FindByCode(variant, 1200200);
             form->LoadConfig(104, QByteArray("<CONFIG><ITEMS><CHECK/></ITEMS></CONFIG>"), variant,
                              MapPoint(21000000, 52200000), 5, ObjectDesc());
             owner = form;
             // dynamic_cast gives nullptr if the editor's panel is not a TMapFramePanel, and the
             // check below then fails for this window.
             return dynamic_cast<TMapFramePanel *>(form->MapPanel());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // Declared inside the loop, so each window is destroyed before the next one opens.
        std::shared_ptr<QWidget> owner;
        TMapFramePanel *panel = c.open(owner);
        ASSERT_NE(panel, nullptr);
        // On failure, every recorded call is printed, one per line.
        EXPECT_TRUE(MapCalls(panel).contains(geocoder)) << MapCalls(panel).join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
