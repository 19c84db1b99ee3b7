#pragma once
// The map back-end on the client's own map engine, the first page of every
// map container. It holds a toolbar (TMapControlBar), an info strip
// (TMapInfoPanel) and the map surface (TMapPanel), owns one MapManager and
// carries out every back-end operation through it.
//
// Mouse modes: 1 normal, 2 zoom into a box, 3 measuring distances, 4
// dragging. The engine keeps its own copy of modes 1 to 3 (it repaints only
// in mode 1). Dragging moves the finished image by an offset and rebuilds
// once at the release; rubber bands are an overlay of the surface.
//
// Display settings live under RegistryKey: "MapConf" (six digits, see
// GetDisplaySettings), "MapTraceColor", "MapTraceBorderColor", "MapB&WColor".
//
// The set-up operations are virtual so that a recording double can stand in
// for the panel in tests of its owners.

#include "libwin/MapDefs.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanelBase.h"
#include "mapui/VclMapPanel.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MapModule;
class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class TMapPanelDialogs;

class TMapFramePanel : public TMapFramePanelBase
{
    Q_OBJECT

public:
    using TPopupHandler = std::function<void()>;

    explicit TMapFramePanel(QWidget *owner = nullptr);
    ~TMapFramePanel() override;

    // Every owner creates its panel here; tests of the owners install a
    // creator that makes a recording double instead.
    using Creator = std::function<TMapFramePanel *(QWidget *owner)>;
    static TMapFramePanel *Create(QWidget *owner);
    static Creator SetCreator(Creator creator);

    // Registry key of the panel's display settings; the owner writes the
    // client's key into it before SetMapPath.
    MapText RegistryKey;

    // ---- set-up by the owners
    virtual void AddPopupMenuItem(const QString &caption, TPopupHandler handler, int tag);
    virtual void SetButtonsAlign(Qt::Edge side);
    virtual void SetVisibleBars(int bars);
    virtual void SetGeodecodeServer(const QString &host, int port);
    virtual void SetNavigationServer(const QString &host, int port);
    virtual void SetMapPath(const MapText &folder);
    virtual void SetMapDynPath(const MapText &folder);
    virtual void SetMainMap(const MapText &file);
    virtual void AddMenuItems(QMenuBar *mainMenu, int index);
    virtual void Refresh();
    virtual void SetIdHint(int id, const QString &hint);
    virtual void GoToChildMap();
    virtual void GoToParentMap();
    // The map tree, modal; the panel is refreshed after it closed.
    void ShowMapTree();
    bool GetVisibleMapTree() const;
    virtual void SetVisiblePointBgkColors(int index, unsigned colour, unsigned frameColour);
    void DisableMenu();
    void EnableMenu();
    void SetVisibleInfo(bool on);
    bool GetVisibleInfo() const;
    void SetMapSize(int width, int height);

    // The six-character settings text: font size, centre cross, coordinate
    // style, signed coordinates, trace shown, label background.
    virtual void SetDisplaySettings(const MapText &text);
    virtual MapText GetDisplaySettings();
    // The display settings command: 1 confirmed, 2 cancelled.
    int DisplaySettings();

    void RefreshScale();
    void StartLengthCheck();
    void SearchDestination();
    void FindChooseObject(MapPoint pixel);
    bool HasChildMap();
    bool HasParentMap();

    // Toolbar forwarding.
    void Down(TMapControlBarBtn b, bool down) { m_bar->Down(b, down); }
    bool Down(TMapControlBarBtn b) const { return m_bar->Down(b); }
    void Enable(TMapControlBarBtn b, bool on) { m_bar->Enable(b, on); }
    bool Enable(TMapControlBarBtn b) const { return m_bar->Enable(b); }
    void SetVisibleButtons(const TMapControlBarBtns &set) { m_bar->SetVisibleButtons(set); }
    TMapControlBarBtns GetVisibleButtons() const { return m_bar->GetVisibleButtons(); }

    // The map image as shown (without the mouse overlay).
    QImage CopyBitmap();
    // Saves the map image; the format follows the extension (".jpg" JPEG,
    // ".bmp" bitmap, exactly so). The file is replaced whole; errors are
    // reported in a message box with their reason, the file at the name
    // left as it was.
    void SaveMapImg();
    bool SaveMapImgTo(const QString &fileName);

    // Companion object files (.DYN) of the main map and its child maps.
    void ImportOldPushPins();
    // The user-object file commands of the "Obiekty użytkownika" menu.
    void SavePushPinsToFile();
    void ReadPushPinsFromFile();
    void PushPinsRaport();
    // The push-pin file's text as a report file: in UTF-8, its texts as the
    // push-pins are read (MapPushpinDatabase::ReadableDocument), and its
    // stylesheet line naming the installed stylesheet (reference) instead
    // of one beside the file.
    static QByteArray PushpinReportText(const QByteArray &fileBytes, const QString &reference);
    // Shows a report file in the browser window; tests replace it.
    using ReportViewer = std::function<void(const QString &caption, const QString &fileName)>;
    static void SetReportViewer(ReportViewer viewer);
    // The file chooser of the two file commands: the chosen path, empty when
    // cancelled. Tests replace it.
    std::function<QString(bool save)> ChoosePushpinFile;
    void ImportOldPushPinsRR(const MapText &mapName);
    // Reads one companion file of a map into the push-pins; false when it
    // cannot be opened. A damaged file adds nothing and is reported in
    // `error`.
    bool ImportDynamicFromFile(const char *mapFile, const char *dynFile, QString *error = nullptr);

    // Further operations on the engine.
    void SetTracePointBgkColors(int id, int alpha, unsigned colour, unsigned frame);
    void SetViolateObjectBgkColors(int id, int alpha, unsigned colour, unsigned frame);
    void SetTraceObjectType(int type);
    void SetTracePoint(int id, MapPoint point);
    MapText GetTracePointPicture(int id);
    void AddPointToNavTrace(MapPoint point);
    void ClearNavTrace();

    MapManager *GetMapManager() const { return m_manager.get(); }
    TMapPanel *GetMapPanel() const { return m_surface; }
    TMapControlBar *GetControlBar() const { return m_bar; }
    TMapInfoPanel *GetInfoPanel() const { return m_info; }
    QMenu *PopupMenu() const { return m_popup; }
    int MouseMode() const { return m_mouseMode; }
    // The pixel of the place last picked on the map (a press, where the
    // popup opened); (-1, -1) when none is.
    MapPoint ClickPoint() const { return PickedPixel(); }
    int MeasuredDistance() const { return m_distance; }
    QString IdHint(int id) const;
    int HintState() const { return m_hintState; }

    // Events.
    std::function<void(QObject *sender, TMapControlBar *bar, TMapControlBarBtn button)> OnButtonClick;
    std::function<void(QObject *sender)> OnMapChanged;
    std::function<void(QObject *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMapClick;
    std::function<void(QObject *sender, Qt::KeyboardModifiers, int, int)> OnMapMove;
    std::function<void(QObject *sender)> OnMapRefresh;

    // The handlers of the surface, the toolbar and the timers.
    void DefaultOnMapClickEvent(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DefaultOnMapMouseUpEvent(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DefaultOnMapMoveEvent(QObject *sender, Qt::KeyboardModifiers shift, int x, int y);
    void DefaultOnMapScrollEvent(QObject *sender, int x, int y);
    void DefaultOnNavClickEvent(QObject *sender, TMapControlBarBtn button);
    void DefaultOnTimer();
    void DefaultOnHintTimer();
    // The mouse has left the map: the hint box goes.
    void DefaultOnMapLeaveEvent();
    void PopupZoomIn();
    void PopupZoomOut();
    void PopupZoomInArea();
    void PopupGetLength();
    void PopupOptimalScale();
    // Route planning, destination search and user objects (their dialogs).
    void PopupPushPin();
    void PopupAddNavigationPoint();
    void PutPushPin();
    void PushPinCategoryForm();
    void SearchRoute();
    void ShowNavigationForm();
    TMapPanelDialogs *GetDialogs() const { return m_dialogs.get(); }

    // ---- TMapFramePanelBase
    QString GetMapPanelName() override;
    bool Initialize(QWidget *parent, TInitializeFramePanelEvent onReady) override;
    bool SetGpsInScreen(MapPoint point) override;
    bool GetGpsInScreen(MapPoint point, double fraction) override;
    bool CheckInMapGps(MapPoint point) override;
    bool IsOnMap(MapPoint point) override;
    void SetCenterGps(MapPoint point, bool redraw) override;
    MapPoint GetCenterGps() override;
    MapPoint GetLeftTopGps() override;
    MapPoint GetRightBottomGps() override;
    void ZoomIn() override;
    void ZoomMax() override;
    void ZoomOut() override;
    void ZoomMin() override;
    void ViewArea(MapPoint a, MapPoint b) override;
    void SetScale(int zoomLevel) override;
    int GetScale() override;
    bool IsMaxZoom() override;
    bool IsMinZoom() override;
    void SearchMapText(MapText text) override;
    void SetVisiblePoint(MapPoint point) override;
    void SetVisiblePointEnabled(bool enabled) override;
    void SetIsVisiblePoint(bool visible) override;
    bool GetVisiblePointEnabled() override;
    bool GetIsVisiblePoint() override;
    void SetVisiblePointText(const char *text) override;
    void SetVisiblePointStyle(const char *picture, bool redraw) override;
    const char *GetVisiblePointStyle() override;
    bool LogTrace() override;
    void LogTrace(bool on) override;
    bool DisplayTrace() override;
    void DisplayTrace(bool on) override;
    void ClearTrace() override;
    using TMapFramePanelBase::ReadTraceFromFile;
    using TMapFramePanelBase::SaveTraceToFile;
    void SaveTraceToFile(const MapText &fileName) override;
    void ReadTraceFromFile(const MapText &fileName) override;
    void AddPointToTrace(MapPoint point, const MapText &text, int id) override;
    void SetTracePointType(int type) override;
    void SetTracePointText(int id, const MapText &text) override;
    void SetTracePointPicture(int id, const MapText &picture) override;
    int GetNearestTracePoint(MapPoint pixel) override;
    void AddPointToTraceList(const ViolateObjectList &list) override;
    void ReserveTrace(size_t n) override;
    void ClearViolateObjects() override;
    void AddViolateObject(MapPoint point, const MapText &text, int id) override;
    void DelViolateObject(int id) override;
    void SetViolateObjectType(int type) override;
    void SetViolateObjectText(int id, const MapText &text) override;
    void SetViolateObjectPoint(int id, MapPoint point) override;
    int GetNearestViolateObject(MapPoint pixel) override;
    void SetViolateObjectPicture(int id, const MapText &picture) override;
    MapText GetViolateObjectPicture(int id) override;
    void SetBestScale(MapPoint point) override;
    void SetTheSameScale(MapPoint point) override;
    MapPoint Gps2Screen(MapPoint point) override;
    MapText GetMapName() override;
    void DisableDisplay() override;
    void EnableDisplay() override;
    void MapRefresh() override;
    QString GetPointCity(MapPoint point) override;
    QString GetPointStreet(MapPoint point) override;
    QString GetPointRegion(MapPoint point) override;

protected:
    bool event(QEvent *event) override;

private:
    // The least size that keeps the bar and the strip whole (its layout's
    // but for the strip's width), taken again whenever the layout changes.
    void KeepLeastSize();
    void SetMode(int mode);
    // The mouse press on the map, with the view's drawing held meanwhile;
    // false when OnMapClick is not to be fired (a drag begins).
    bool HandleMapPress(Qt::MouseButton button, int x, int y);
    // The followed vehicle's trace colours and the colour factor given to
    // the view, with its drawing held meanwhile (a build reads both).
    void ApplyColours();
    void UpdateScrollAndInfo();
    // SearchMapText on an open map; a damaged record lets MapException out.
    void SearchMapTextOf(const MapText &text);
    void SetCursors(Qt::CursorShape shape);
    void MenuItemsClick(int tag);
    // A pixel the mouse picked on the map stands for the place under it
    // then: once the view has moved (a followed vehicle, a replay, another
    // scale or plan), its pixel is that place's pixel now. So the popup's
    // items, a measured leg and a zoom box keep to the places picked.
    void PickPixel(MapPoint pixel);
    void DropPick();
    bool HasPick() const { return m_pick.picked; }
    MapPoint PickedPixel() const;
    QAction *MenuAction(int slot) const;

    std::unique_ptr<MapManager> m_manager;
    std::unique_ptr<TMapPanelDialogs> m_dialogs;
    TMapControlBar *m_bar = nullptr;
    TMapInfoPanel *m_info = nullptr;
    TMapPanel *m_surface = nullptr;
    QMenu *m_popup = nullptr;
    std::vector<QAction *> m_menuTable; // 32 slots once AddMenuItems ran
    struct Pick
    {
        bool picked = false;
        MapPoint pixel{-1, -1};
        // The view the pixel was picked in, and the place under it then (in
        // the plan's units and in GPS units, for another plan).
        MapPoint center;
        int zoom = 0;
        int fitShift = 0;
        MapPoint size;
        const MapModule *plan = nullptr;
        MapPoint place;
        MapPoint gps;
    } m_pick;
    int m_mouseMode = 1;
    MapPoint m_lastPoint{-1, -1};
    int m_distance = 0;
    MapList<MapPoint> m_foundPoints;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_hintTimer = nullptr;
    bool m_follow = false;
    bool m_visiblePoint = false;
    QString m_visiblePointHint;
    bool m_displayDisabled = false;
    std::map<int, QString> m_markerHints;
    MapPoint m_hoverPoint{-1, -1};
    MapPoint m_prevHoverPoint{-1, -1};
    int m_hintState = 0;
    uint32_t m_traceColour = 0x8000;
    uint32_t m_traceBorderColour = 0x8000;
    double m_bwFactor = 1.0;
    QString m_geoHost;
    int m_geoPort = 0;
    QString m_navHost;
    int m_navPort = 0;
};
