/*
 * Builds the map page's back-ends and keeps owning them: the default engine, the optional
 * map-control back-end and the plug-in pages, each handed to AddPanel. Installed creators live in
 * function-local statics that the static setters replace, and the skip lists gathered by
 * AddSkipPluginProperty and AddSkipTraceProperty filter the registry's plug-ins in ChoosePlugins.
 * The destructor frees every back-end the page made.
 */
#include "mapui/MapPageControlPanelFactory.h"

#include "common/WinRegistry.h"
#include "mapui/VclMapAppFramePanel.h"
#include "mapui/VclMapFramePanel.h"

namespace {

// A function-local static, so a creator installed from another library's start-up code finds it
// constructed whatever the order of static initialisation.
MapPageControlPanelFactory::PyxoPanelCreator &PyxoCreator()
{
    static MapPageControlPanelFactory::PyxoPanelCreator creator;
    return creator;
}

MapPageControlPanelFactory::PluginPanelCreator &PluginCreator()
{
    static MapPageControlPanelFactory::PluginPanelCreator creator;
    return creator;
}

// The plug-in set number in the key paths.
const QString kPluginSet = QString::number(1);

bool OccursIn(const QStringList &texts, const QString &property)
{
    // Empty texts are skipped, so an empty skip entry never matches, and an empty property matches
    // nothing.
    for (const QString &t : texts)
        if (!t.isEmpty() && property.contains(t, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

void MapPageControlPanelFactory::SetPyxoPanelCreator(PyxoPanelCreator creator)
{
    PyxoCreator() = std::move(creator);
}

void MapPageControlPanelFactory::SetPluginPanelCreator(PluginPanelCreator creator)
{
    PluginCreator() = std::move(creator);
}

MapPageControlPanelFactory::MapPageControlPanelFactory(QWidget *owner)
    : VclMapPageControlPanel(owner)
{
}

MapPageControlPanelFactory::~MapPageControlPanelFactory()
{
    // The back-ends go before the container frees its tab widget.
    delete m_pyxoPanel;
    m_pyxoPanel = nullptr;
    for (TMapFramePanelBase *p : std::as_const(m_pluginPanels))
        delete p;
    m_pluginPanels.clear();
    delete m_defaultPanel;
    m_defaultPanel = nullptr;
}

void MapPageControlPanelFactory::CreateDefaultPanel()
{
    // Made without a parent; the page keeps it in m_defaultPanel and deletes it in the destructor.
    m_defaultPanel = TMapFramePanel::Create(nullptr);
    AddPanel(m_defaultPanel);
}

void MapPageControlPanelFactory::CreatePyxoPanel(const QString &clientKey)
{
    if (!WinRegistry::ReadBool(clientKey, QStringLiteral("PyxoMapEnabled"), false))
        return;
    const PyxoPanelCreator &creator = PyxoCreator();
    // Both functions must be installed and Probe must succeed on this page; otherwise the page
    // gets no map-control back-end, as it also does when Create returns null.
    if (!creator.Probe || !creator.Create || !creator.Probe(this))
        return;
    const QString mapFile = WinRegistry::ReadString(clientKey, QStringLiteral("PyxoMapFile"), QString());
    const QString imgDir = WinRegistry::ReadString(clientKey, QStringLiteral("ImgDir"), QString());
    m_pyxoPanel = creator.Create(mapFile, imgDir);
    if (m_pyxoPanel)
        AddPanel(m_pyxoPanel);
}

QList<MapPageControlPanelFactory::PluginChoice> MapPageControlPanelFactory::ChoosePlugins(
    const QString &clientKey, const QStringList &skipPlugin, const QStringList &skipTrace)
{
    QList<PluginChoice> result;
    const QString userKey = clientKey + QStringLiteral("\\Plugin\\Map\\") + kPluginSet;
    // Enabled is read per user under the client key, but Property from the machine-wide key of the
    // same plug-in name; a missing Property reads as empty, so that plug-in is never skipped and
    // keeps tracing.
    const QString machineKey = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\Map\\") + kPluginSet;
    for (const QString &name : WinRegistry::GetKeyNames(userKey)) {
        if (!WinRegistry::ReadBool(userKey + QLatin1Char('\\') + name, QStringLiteral("Enabled"), false))
            continue;
        const QString property =
            WinRegistry::ReadString(machineKey + QLatin1Char('\\') + name, QStringLiteral("Property"), QString());
        if (OccursIn(skipPlugin, property))
            continue;
        result.append({name, OccursIn(skipTrace, property)});
    }
    return result;
}

void MapPageControlPanelFactory::CreatePluginPanels(const QString &clientKey)
{
    const PluginPanelCreator &creator = PluginCreator();
    // The skip lists are read now, so AddSkipPluginProperty and AddSkipTraceProperty must be
    // called before this.
    for (const PluginChoice &choice : ChoosePlugins(clientKey, m_skipPluginProperties, m_skipTraceProperties)) {
        TMapFramePanelBase *panel = nullptr;
        if (creator) {
            panel = creator(choice.Name, choice.SkipTrace);
        } else {
            auto *plugin = new VclMapAppFramePanel(nullptr, choice.Name);
            plugin->SetSkipTrace(choice.SkipTrace);
            panel = plugin;
        }
        // A creator returning null adds no page and nothing to m_pluginPanels.
        if (panel) {
            m_pluginPanels.append(panel);
            AddPanel(panel);
        }
    }
}

void MapPageControlPanelFactory::AddSkipPluginProperty(const QString &text)
{
    m_skipPluginProperties.append(text);
}

void MapPageControlPanelFactory::AddSkipTraceProperty(const QString &text)
{
    m_skipTraceProperties.append(text);
}
