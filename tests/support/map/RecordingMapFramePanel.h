#pragma once
// The map back-end on the client's own map engine, the first page of every
// map container. Until the engine is attached to it, the panel shows an empty
// grey surface, keeps the centre, scale and visible-point style it is given,
// and writes every operation it receives into Calls, one line per call
// ("SetCenterGps(19946110,52131942,1)"), so the owners' map set-up can be
// checked.

#include "libwin/MapDefs.h"
#include "mapui/VclMapFramePanel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The calls recorded by the double that stands in for `panel` (a failure
// when it is a real panel).
class TRecordingMapFramePanel;
QStringList &MapCalls(TMapFramePanel *panel);

class QMenuBar;

class TRecordingMapFramePanel : public TMapFramePanel
{
    Q_OBJECT

public:
    explicit TRecordingMapFramePanel(QWidget *owner = nullptr);
    ~TRecordingMapFramePanel() override;

    // One line per operation received, oldest first.
    QStringList Calls;

    // Set-up operations of the owners.
    void AddPopupMenuItem(const QString &caption, TPopupHandler handler, int tag) override;
    void SetButtonsAlign(Qt::Edge side) override;
    void SetVisibleBars(int bars) override;
    void SetGeodecodeServer(const QString &host, int port) override;
    void SetNavigationServer(const QString &host, int port) override;
    void SetMapPath(const MapText &folder) override;
    void SetMainMap(const MapText &file) override;
    void AddMenuItems(QMenuBar *mainMenu, int index) override;
    void Refresh() override;
    void SetIdHint(int id, const QString &hint) override;
    void GoToChildMap() override;
    void SetVisiblePointBgkColors(int index, unsigned colour, unsigned frameColour) override;

    // TMapFramePanelBase
    QString GetMapPanelName() override;
    bool Initialize(QWidget *parent, TInitializeFramePanelEvent onReady) override;
    bool SetGpsInScreen(MapPoint point) override;
    bool GetGpsInScreen(MapPoint point, double fraction) override;
    bool CheckInMapGps(MapPoint point) override;
    void SetCenterGps(MapPoint point, bool redraw) override;
    MapPoint GetCenterGps() override;
    void ZoomIn() override;
    void ZoomMax() override;
    void ZoomOut() override;
    void ZoomMin() override;
    void ViewArea(MapPoint a, MapPoint b) override;
    void SetScale(int zoomLevel) override;
    int GetScale() override;
    void SetVisiblePoint(MapPoint point) override;
    void SetVisiblePointEnabled(bool enabled) override;
    void SetIsVisiblePoint(bool visible) override;
    void SetVisiblePointText(const char *text) override;
    void SetVisiblePointHint(const char *text, bool enabled) override;
    void SetVisiblePointStyle(const char *picture, bool redraw) override;
    const char *GetVisiblePointStyle() override;
    void LogTrace(bool on) override;
    void DisplayTrace(bool on) override;
    void ClearTrace() override;
    void AddPointToTrace(MapPoint point, const MapText &text, int id) override;
    void SetTracePointType(int type) override;
    void SetTracePointPicture(int id, const MapText &picture) override;
    void AddPointToTraceList(const ViolateObjectList &list) override;
    void ClearViolateObjects() override;
    void AddViolateObject(MapPoint point, const MapText &text, int id) override;
    void DelViolateObject(int id) override;
    void SetViolateObjectType(int type) override;
    void SetViolateObjectPoint(int id, MapPoint point) override;
    void SetViolateObjectPicture(int id, const MapText &picture) override;
    void SetBestScale(MapPoint point) override;
    void DisableDisplay() override;
    void EnableDisplay() override;
    void MapRefresh() override;

private:
    template <typename... Args>
    void Record(const char *name, const Args &...args);

    MapPoint m_center{0, 0};
    int m_scale = 0;
    QByteArray m_visiblePointStyle;
};
