#pragma once
// The map back-end whose map is drawn by a separate plug-in program. The
// factory creates one per enabled map plug-in; the panel is a tab of the map
// page. When its tab is first entered it starts the plug-in with its window
// handle on the command line and waits (bounded) until the plug-in attaches;
// from then on every map operation becomes a command or a data record sent to
// the plug-in window (mapui/MapPluginProtocol.h), and the plug-in reports its
// map centre back.
//
// Only the process this panel started (or a process it started in turn) may
// attach or send anything: the local socket's peer is checked, so no other
// program of the machine receives vehicle positions.

#include "mapui/VclMapFramePanelBase.h"
#include "platform/MessageWindow.h"

#include <QString>

#include <cstdint>

class VclMapAppFramePanel : public TMapFramePanelBase
{
    Q_OBJECT

public:
    // Reads Name and ExeName of the plug-in from its machine-wide key.
    VclMapAppFramePanel(QWidget *owner, const QString &pluginName);
    // Posts the detach message to an attached plug-in and waits (up to
    // DetachWaitMs) for its process to end; never kills it.
    ~VclMapAppFramePanel() override;

    void SetSkipTrace(bool skip) { m_skipTrace = skip; }

    QString GetMapPanelName() override { return m_name; }
    // Starts the plug-in once; true when a process was started (onReady is
    // then called by the attach), false when nothing was started. The wait
    // for the attach ends at once, with the user told, when the plug-in
    // sends a malformed frame or an attach naming no window of its own.
    bool Initialize(QWidget *parent, TInitializeFramePanelEvent onReady) override;

    bool SetGpsInScreen(MapPoint) override { return false; }
    bool GetGpsInScreen(MapPoint, double) override { return false; }
    bool CheckInMapGps(MapPoint) override { return false; }
    bool IsOnMap(MapPoint) override { return false; }
    void SetCenterGps(MapPoint point, bool redraw) override;
    MapPoint GetCenterGps() override { return m_pluginCenter; }
    void ZoomIn() override;
    void ZoomMax() override;
    void ZoomOut() override;
    void ZoomMin() override;
    bool IsMaxZoom() override { return false; }
    bool IsMinZoom() override { return false; }
    void SetVisiblePoint(MapPoint point) override;
    void SetVisiblePointEnabled(bool enabled) override;
    void SetIsVisiblePoint(bool visible) override;
    bool GetVisiblePointEnabled() override { return false; }
    bool GetIsVisiblePoint() override { return false; }
    void SetVisiblePointText(const char *text) override;
    void SetVisiblePointStyle(const char *picture, bool redraw) override;
    const char *GetVisiblePointStyle() override { return m_visiblePointStyle.constData(); }
    bool LogTrace() override { return false; }
    void LogTrace(bool on) override;
    bool DisplayTrace() override { return false; }
    void DisplayTrace(bool on) override;
    void ClearTrace() override;
    void AddPointToTrace(MapPoint point, const MapText &text, int id) override;
    void AddPointToTraceList(const ViolateObjectList &list) override;
    void ClearViolateObjects() override;
    void AddViolateObject(MapPoint point, const MapText &text, int id) override;
    void DelViolateObject(int id) override;
    void SetViolateObjectText(int id, const MapText &text) override;
    void SetViolateObjectPoint(int id, MapPoint point) override;
    int GetNearestViolateObject(MapPoint) override { return 0; }
    void SetViolateObjectPicture(int id, const MapText &picture) override;
    MapText GetViolateObjectPicture(int) override { return MapText(); }
    void AddViolateObjectList(const ViolateObjectList &list) override;
    QString GetPointCity(MapPoint) override { return QString(); }
    QString GetPointStreet(MapPoint) override { return QString(); }
    QString GetPointRegion(MapPoint) override { return QString(); }

    // The panel's window handle (the one on the plug-in's command line).
    uint32_t Handle() const { return m_window.Handle(); }
    // 0: not started; otherwise the started process.
    int64_t ProcessId() const { return m_processId; }
    // 0 while no plug-in window is known.
    uint32_t PluginWindow() const { return m_pluginWindow; }
    bool SkipTrace() const { return m_skipTrace; }
    const QString &ExeName() const { return m_exeName; }
    int RefusedPeers() const { return m_window.RefusedPeers(); }

    // Bounds of the two waits (tests shorten them).
    int AttachWaitMs = 15000;
    int DetachWaitMs = 20000;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    uint32_t WndProc(const WindowMessages::Message &m);
    // An attach that names no window of a connected plug-in is refused:
    // nothing sent there would reach it.
    void WMPluginAttach(uint32_t pluginWindow);
    void WMPluginDetach(uint32_t pluginWindow);
    void WMCopyData(const WindowMessages::Message &m);
    void PanelResize();
    void Command(uint32_t code);
    void Data(uint32_t code, const QByteArray &record);

    QString m_pluginName;
    QString m_name;
    QString m_exeName;
    QByteArray m_visiblePointStyle;
    bool m_skipTrace = false;
    TInitializeFramePanelEvent m_onReady;
    uint32_t m_pluginWindow = 0;
    // Set by an attach refused while Initialize waits.
    bool m_attachRefused = false;
    int64_t m_processId = 0;
    MapPoint m_pluginCenter{0, 0};
    WindowMessages::MessageWindow m_window;
};
