#pragma once
// The map back-end that shows the map through the outside map control
// (TPyxoMapView, pyxo/PyxoMapView.h) instead of our own engine. Markers,
// trace points and the followed vehicle become point and text objects in
// four layers of the control; place names are asked of the control's named
// layers. Created by the map page's factory only when the client's key has
// PyxoMapEnabled set and the control can be created (PyxoMapControlAvailable);
// VclMapPyxoFramePanel::Register installs that creator.
//
// Positions cross as millionths of a degree; the control works in degrees.

#include "mapui/VclMapFramePanelBase.h"
#include "pyxo/PyxoMapView.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class QVBoxLayout;
class TVclMapPyxoControlBar;

// Creates the control on the parent and frees it again; false when that fails.
bool PyxoMapControlAvailable(QWidget *parent);

class VclMapPyxoFramePanel : public TMapFramePanelBase
{
    Q_OBJECT

public:
    struct DispStruct
    {
        PyxoRef MarkerSymbol; // never set
        std::shared_ptr<PyxoPointObject> PointObject;
        std::shared_ptr<PyxoSimpleMarkerSymbol> SimpleMarkerSymbol;
        std::shared_ptr<PyxoRasterMarkerSymbol> RasterMarkerSymbol;
        std::shared_ptr<PyxoTextObject> TextObject;
        std::shared_ptr<PyxoTextMarkerSymbol> TextMarkerSymbol;
        int ObjectId = -1;
        QString PictureName;
        QString Text;
        MapPoint Position{0, 0};
    };

    explicit VclMapPyxoFramePanel(QWidget *owner = nullptr);
    ~VclMapPyxoFramePanel() override;

    // Installs the factory's creator of this back-end.
    static void Register();

    void SetMapFile(const QString &file) { m_mapFile = file; }
    void SetImgDir(const QString &dir) { m_imgDir = dir; }

    QString GetMapPanelName() override { return QStringLiteral("Pyxo"); }
    bool Initialize(QWidget *parent, TInitializeFramePanelEvent onReady) override;
    bool SetGpsInScreen(MapPoint point) override;
    bool GetGpsInScreen(MapPoint point, double ratio) override;
    bool CheckInMapGps(MapPoint point) override { return SetGpsInScreen(point); }
    bool IsOnMap(MapPoint) override { return true; }
    void SetCenterGps(MapPoint point, bool redraw) override;
    MapPoint GetCenterGps() override;
    void ZoomIn() override;
    void ZoomMax() override;
    void ZoomOut() override;
    void ZoomMin() override;
    bool IsMaxZoom() override { return false; }
    bool IsMinZoom() override { return false; }
    void SetVisiblePoint(MapPoint point) override;
    void SetVisiblePointEnabled(bool enabled) override;
    void SetIsVisiblePoint(bool visible) override;
    bool GetVisiblePointEnabled() override { return m_follow; }
    bool GetIsVisiblePoint() override { return m_isVisiblePoint; }
    void SetVisiblePointText(const char *text) override;
    void SetVisiblePointStyle(const char *style, bool redraw) override;
    const char *GetVisiblePointStyle() override { return ""; }
    bool LogTrace() override { return m_logTrace; }
    void LogTrace(bool on) override { m_logTrace = on; }
    bool DisplayTrace() override { return m_displayTrace; }
    void DisplayTrace(bool on) override;
    void ClearTrace() override;
    void SaveTraceToFile() override {}
    void ReadTraceFromFile() override {}
    void SaveTraceToFile(const MapText &) override {}
    void ReadTraceFromFile(const MapText &) override {}
    void AddPointToTrace(MapPoint point, const MapText &text, int id) override;
    void SetTracePointType(int) override {}
    void SetTracePointText(int, const MapText &) override {}
    void SetTracePointPosition(int, MapPoint) override {}
    void SetTracePointPicture(int, const MapText &) override {}
    int GetNearestTracePoint(MapPoint) override { return -1; }
    MapText GetTraceObjectPicture(int) override { return MapText(); }
    void AddPointToTraceList(const ViolateObjectList &list) override;
    void ClearViolateObjects() override;
    void AddViolateObject(MapPoint point, const MapText &text, int id) override;
    void DelViolateObject(int id) override;
    void SetViolateObjectType(int) override {}
    void SetViolateObjectText(int id, const MapText &text) override;
    void SetViolateObjectPoint(int id, MapPoint point) override;
    int GetNearestViolateObject(MapPoint) override { return -1; }
    void SetViolateObjectPicture(int id, const MapText &picture) override;
    MapText GetViolateObjectPicture(int id) override;
    void DisableDisplay() override { m_displayEnabled = false; }
    void EnableDisplay() override;
    void MapRefresh() override;
    QString GetPointCity(MapPoint point) override;
    QString GetPointStreet(MapPoint point) override;
    QString GetPointRegion(MapPoint point) override;

    // For owners and tests.
    TPyxoMapView *View() const { return m_view; }
    TVclMapPyxoControlBar *ToolBar() const { return m_toolBar; }
    const std::map<int, DispStruct> &Markers() const { return m_markers; }
    const std::vector<DispStruct> &Trace() const { return m_trace; }
    std::shared_ptr<PyxoLayer> TraceLayer() const { return m_traceLayer; }
    std::shared_ptr<PyxoLayer> MarkerLayer() const { return m_markerLayer; }
    std::shared_ptr<PyxoLayer> VisiblePointLayer() const { return m_visiblePointLayer; }
    std::shared_ptr<PyxoLayer> LabelLayer() const { return m_labelLayer; }
    std::shared_ptr<PyxoRasterMarkerSymbol> VisiblePointSymbol() const { return m_vpRaster; }
    std::shared_ptr<PyxoPointObject> VisiblePointObject() const { return m_vpPoint; }

    // The picture files chosen for a followed-vehicle style and a marker
    // picture name.
    static QString StyleFile(const QByteArray &style);
    static QString PictureFile(const QByteArray &picture);

private:
    void RedrawDynamic();
    void ZoomDone();
    std::shared_ptr<PyxoTextMarkerSymbol> NewLabelSymbol() const;
    QString QueryLayerText(const QString &layer, const QString &field, MapPoint point, double distance, int most);

    QString m_mapFile;
    QString m_imgDir;
    TVclMapPyxoControlBar *m_toolBar = nullptr;
    TPyxoMapView *m_view = nullptr;
    std::shared_ptr<PyxoMap> m_map;
    std::shared_ptr<PyxoLayerCollection> m_layers;
    std::shared_ptr<PyxoLayer> m_visiblePointLayer, m_markerLayer, m_traceLayer, m_labelLayer;
    std::shared_ptr<PyxoPointObject> m_vpPoint;
    std::shared_ptr<PyxoTextObject> m_vpText;
    std::shared_ptr<PyxoTextMarkerSymbol> m_vpTextSymbol;
    std::shared_ptr<PyxoRasterMarkerSymbol> m_vpRaster;
    MapPoint m_visiblePoint{0, 0};
    bool m_isVisiblePoint = true;
    bool m_follow = true;
    std::map<int, DispStruct> m_markers;
    std::vector<DispStruct> m_trace;
    bool m_logTrace = true;
    bool m_displayTrace = true;
    bool m_displayEnabled = true;
};
