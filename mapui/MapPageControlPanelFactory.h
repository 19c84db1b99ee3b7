#pragma once
// The map page that the main window and each history window put on their
// form: a page container that also creates its map back-ends, owns them and
// frees them. The owner creates it, places it, sets its two events and then
// asks for the back-ends: the own engine first (CreateDefaultPanel), then the
// map-control back-end (CreatePyxoPanel) and the map plug-ins
// (CreatePluginPanels), all from the client's registry key.
//
// The map-control back-end lives in a library built on this one and is
// reached through the creator that its code installs (SetPyxoPanelCreator);
// without one the page never gets that back-end. Plug-in pages are
// VclMapAppFramePanel objects unless a test installs another creator
// (SetPluginPanelCreator).

#include "mapui/VclMapPageControlPanel.h"

#include <QString>
#include <QStringList>

#include <functional>

class TMapFramePanel;

class MapPageControlPanelFactory : public VclMapPageControlPanel
{
    Q_OBJECT

public:
    // One enabled map plug-in that passed the skip lists, in registry order.
    struct PluginChoice
    {
        QString Name;
        bool SkipTrace = false;
    };

    // The map-control back-end: Probe tries to create the control on the
    // given parent and frees it again; Create builds the back-end with its
    // map file (empty: none given) and picture folder.
    struct PyxoPanelCreator
    {
        std::function<bool(QWidget *parent)> Probe;
        std::function<TMapFramePanelBase *(const QString &mapFile, const QString &imgDir)> Create;
    };
    static void SetPyxoPanelCreator(PyxoPanelCreator creator);

    // Replaces the plug-in back-end for the plug-in of that registry name,
    // with trace sending switched off when skipTrace is set (tests only).
    using PluginPanelCreator = std::function<TMapFramePanelBase *(const QString &name, bool skipTrace)>;
    static void SetPluginPanelCreator(PluginPanelCreator creator);

    explicit MapPageControlPanelFactory(QWidget *owner = nullptr);
    ~MapPageControlPanelFactory() override;

    void CreateDefaultPanel();
    TMapFramePanel *GetDefaultPanel() const { return m_defaultPanel; }
    void CreatePyxoPanel(const QString &clientKey);
    void CreatePluginPanels(const QString &clientKey);
    void AddSkipPluginProperty(const QString &text);
    void AddSkipTraceProperty(const QString &text);

    // Which plug-ins CreatePluginPanels gives a page: the sub-keys of
    // clientKey\Plugin\Map\1 whose Enabled is true and whose machine-wide
    // Property contains no skip-plug-in text; SkipTrace when it contains a
    // skip-trace text. A text occurs when it is a non-empty, case-sensitive
    // substring of the property.
    static QList<PluginChoice> ChoosePlugins(const QString &clientKey, const QStringList &skipPlugin,
                                             const QStringList &skipTrace);

    TMapFramePanelBase *GetPyxoPanel() const { return m_pyxoPanel; }
    const QList<TMapFramePanelBase *> &GetPluginPanels() const { return m_pluginPanels; }

private:
    TMapFramePanel *m_defaultPanel = nullptr;
    TMapFramePanelBase *m_pyxoPanel = nullptr;
    QList<TMapFramePanelBase *> m_pluginPanels;
    QStringList m_skipPluginProperties;
    QStringList m_skipTraceProperties;
};
