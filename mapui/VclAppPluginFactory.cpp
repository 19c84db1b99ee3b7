/*
 * Builds the "Plugin" menu from the registry and starts the chosen program. ReadPlugins walks the
 * subkey names under the client's per-user Plugin\App\1 key. Each name whose Enabled value is true
 * gets a menu action and a PluginData entry filled from the machine-wide key of the same name.
 * PluginClick finds the entry by its action and starts its program, keeping the process id so that
 * clicks while it runs do nothing.
 */
#include "mapui/VclAppPluginFactory.h"

#include "common/SysUtil.h"
#include "common/WinRegistry.h"
#include "mapui/MapPluginProtocol.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QMenu>

namespace {

// The plug-in set number that ends both the per-user and the machine-wide key paths.
const QString kPluginSet = QString::number(1);

} // namespace

VclAppPluginFactory::VclAppPluginFactory(const QString &clientKey)
    : m_pluginItem(new QMenu(QStringLiteral("Plugin"))), m_clientKey(clientKey)
{
    ReadPlugins();
}

VclAppPluginFactory::~VclAppPluginFactory()
{
    // The items belong to the menu.
    delete m_pluginItem;
}

void VclAppPluginFactory::ReadPlugins()
{
    const QString userKey = m_clientKey + QStringLiteral("\\Plugin\\App\\") + kPluginSet;
    const QString machineKey = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\App\\") + kPluginSet;
    for (const QString &name : WinRegistry::GetKeyNames(userKey)) {
        // A missing Enabled value reads as false, so only names switched on explicitly get an
        // item.
        if (!WinRegistry::ReadBool(userKey + QLatin1Char('\\') + name, QStringLiteral("Enabled"), false))
            continue;
        const QString description = machineKey + QLatin1Char('\\') + name;
        PluginData data;
        data.MenuItem = m_pluginItem->addAction(name);
        // The action is the connection's context, so the connection ends with the item. The lambda
        // captures this, and the destructor deletes the menu and its items, so no click outlives
        // the factory.
        QObject::connect(data.MenuItem, &QAction::triggered, data.MenuItem,
                         [this, item = data.MenuItem] { PluginClick(item); });
        data.Name = name;
        data.Type = QStringLiteral("App");
        data.ExeName = WinRegistry::ReadString(description, QStringLiteral("ExeName"), QString());
        data.Property = WinRegistry::ReadString(description, QStringLiteral("Property"), QString());
        data.Option = WinRegistry::ReadString(description, QStringLiteral("Option"), QString());
        m_plugins.append(data);
    }
}

void VclAppPluginFactory::PluginClick(QObject *sender)
{
    for (PluginData &p : m_plugins) {
        if (p.MenuItem != sender)
            continue;
        // An id left from a run that has ended is cleared, so the same click starts the program
        // again.
        if (p.ProcessId != 0 && !SysUtil::IsProcessAlive(p.ProcessId))
            p.ProcessId = 0;
        if (p.ProcessId != 0)
            return; // still running
        // Host window handle 0: the program runs with no window to attach to. A result of 0 leaves
        // ProcessId at 0, so the next click tries again.
        p.ProcessId = SysUtil::StartProcess(MapPlugin::CommandLine(p.ExeName, 0));
        return;
    }
    // Reached only when the sender is no item of this menu.
    const auto *action = qobject_cast<QAction *>(sender);
    Prompt::message(Prompt::Icon::Warning, QStringLiteral("Error"),
                    QStringLiteral("Undefined plugin: ") + (action ? action->text() : QString()));
}
