#pragma once
// The application plug-ins registered for the client, as a menu: one
// "Plugin" menu with one item per plug-in the user has enabled; choosing an
// item starts that plug-in's program unless it still runs. Plug-ins are
// described like map plug-ins, under Plugin\App\1: the per-user switch
// (client key\Plugin\App\1\<name>\Enabled) and the machine-wide description
// (ExeName, Property, Option). The program gets the map plug-in command line
// with no host window (" /plugin 0x00000000").
//
// The main window creates one in its constructor and shows the menu in its
// menu bar when it has any item (HasPlugins).

#include <QList>
#include <QString>

#include <cstdint>

class QAction;
class QMenu;
class QObject;

class VclAppPluginFactory
{
public:
    struct PluginData
    {
        QAction *MenuItem = nullptr;
        QString Name;
        QString Type;
        QString ExeName;
        QString Property;
        QString Option;
        int64_t ProcessId = 0;
    };

    explicit VclAppPluginFactory(const QString &clientKey);
    ~VclAppPluginFactory();
    VclAppPluginFactory(const VclAppPluginFactory &) = delete;
    VclAppPluginFactory &operator=(const VclAppPluginFactory &) = delete;

    void ReadPlugins();
    // The items' click handler; sender is the chosen item.
    void PluginClick(QObject *sender);

    // The "Plugin" menu; owned by this object.
    QMenu *PluginItem() const { return m_pluginItem; }
    bool HasPlugins() const { return !m_plugins.isEmpty(); }
    const QList<PluginData> &Plugins() const { return m_plugins; }

private:
    QList<PluginData> m_plugins;
    QMenu *m_pluginItem = nullptr;
    QString m_clientKey;
};
