#pragma once
// The facade of the map engine. A map panel owns one MapManager and does
// everything through it: it opens maps and moves between a map and the more
// detailed maps linked from it, zooms and scrolls, converts between screen
// pixels, map units and geographic micro-degrees, follows a vehicle, and
// shows push-pins, vehicle markers and traces.
//
// The manager owns the open map (a MapCombinedModule over the file's
// MapDynamicModule), its traces and its push-pin display; the view belongs to
// the panel and is attached with SetMapInterface.
//
// Coordinates: geographic points are micro-degrees (x longitude, y latitude);
// map points are map units of the open file; screen points are pixels of the
// view.
//
// Threads: everything runs on the thread that owns the panel's window. Every
// change of the module, the zoom, the centre or the set of run-time objects
// first stops the drawing thread; changes of what the drawing thread reads
// while it runs (the followed point, traces, markers) are made under the
// view's build lock.

#include "libwin/MapCombinedModule.h"
#include "libwin/MapDefs.h"
#include "libwin/MapGpsTrace.h"
#include "libwin/MapInterface.h"

#include <functional>
#include <memory>
#include <vector>

class MapPushpinManager;
struct MapPushpinRecord;
class QPainter;

class MapManager
{
public:
    using ChangeCallback = std::function<void(void *data)>;

    MapManager();
    ~MapManager();
    MapManager(const MapManager &) = delete;
    MapManager &operator=(const MapManager &) = delete;

    // ---- life cycle and attachments
    void SetMapInterface(MapInterface *view);
    MapInterface *GetMapInterface() const { return map_interface; }
    void SetCallback(ChangeCallback callback, void *data);
    void SetMapPath(const MapText &path) { map_path = path; }
    MapText GetMapPath() const { return map_path; }
    void SetMapDynPath(const MapText &path) { map_dyn_path = path; }
    MapText GetMapDynPath() const { return map_dyn_path; }
    MapText GetDynFileName(const MapText &mapFile) const;

    // ---- maps. The opening operations return false when the map file is
    // refused (it does not open, or the view's first build of it fails);
    // the previous map then stays open and drawn as it was, with its traces
    // and push-pins, and the history unchanged; LastOpenError says why.
    bool SetMainMap(const MapText &name);
    bool OpenMap(const MapText &fullPath);
    // The module is the manager's from now on: deleted when refused.
    bool SetMapModule(MapCombinedModule *module);
    bool IsMapLoaded() const { return map_module != nullptr; }
    MapCombinedModule *GetMapModule() const { return map_module; }
    MapText GetMainMap() const { return main_map; }
    MapText GetCurrentMap() const { return current_map; }
    const MapList<MapText> &GetParentMaps() const { return parent_maps; }
    MapText GetMapName();
    MapText GetMapTitle(const MapText &name);
    void GetMapTitles(const MapList<MapText> &names, MapList<MapText> &titles);
    void GetChildMapNames(MapList<MapText> &names, const MapText &name);
    bool GoToChildMap(const MapText &name, bool redraw);
    bool GoToParentMap(bool redraw = true);
    void OpenMapPath(const MapList<MapText> &names);
    bool HasParentMap() const;
    bool HasChildMap() const;
    // Why the last opening failed (empty after a success).
    const QString &LastOpenError() const { return m_lastOpenError; }

    // ---- view geometry
    int ZoomMin();
    int ZoomMax();
    int ZoomOut();
    int ZoomIn();
    bool IsMaxZoom();
    bool IsMinZoom();
    void SetScale(int zoom, bool redraw = true);
    int GetScale();
    void SetCenterGps(MapPoint g, bool redraw = true);
    void SetCenterMap(MapPoint m, bool redraw = true);
    MapPoint GetCenterGps();
    MapPoint GetCenterMap();
    MapPoint GetLeftTopGps();
    MapPoint GetRightBottomGps();
    MapPoint GetScreenSize();
    void ViewArea(int x1, int y1, int x2, int y2);
    // Where the view's centre stands along the map's extent, in
    // 1/10,000,000 of it from the map's minimum (the scroll bars'
    // positions); a centre far off the map is held at the ends of an int.
    // ScrollToRatio centres at a ratio again, as far as the map units go.
    MapPoint GetViewRatio();
    void ScrollToRatio(int rx, int ry);
    bool SetGpsInScreen(MapPoint g);
    bool GetGpsInScreen(MapPoint g, double fraction);
    bool CheckInMapGps(MapPoint g, bool redraw);
    bool IsOnMap(MapPoint g);
    void SetBestScale(MapPoint g);
    void SetTheSameScale(MapPoint g);

    // ---- coordinates and distances
    MapPoint ScreenToMap(MapPoint s);
    // The map units under a pixel as they are, also beyond the 32-bit range
    // (MapScreenInfo::ScreenToMapExact): a tolerance in pixels and the
    // distance of a mouse left of a plan at the range's edge.
    MapPoint64 ScreenToMapExact(MapPoint s);
    MapPoint ScreenToGps(MapPoint s);
    MapPoint MapToGps(MapPoint m);
    MapPoint GpsToMap(MapPoint g);
    int GetDistanceScreen(MapPoint a, MapPoint b);
    int GetDistanceGps(MapPoint a, MapPoint b);
    MapPoint GetNearestPoint(const MapList<MapPoint> &points, MapPoint g);
    int GetScaleBarLength(int metres);
    // A metre of the scale bar in pixels, unrounded (0 without a map).
    double GetScaleBarPixelsPerMetre();

    // ---- display settings
    void SetShowText(bool on);
    bool GetShowText();
    void SetCenterCross(bool on);
    bool GetCenterCross();
    bool SelectText(const MapText &text);
    void SetDrawLayerLimit(bool on, int layer);
    bool GetDrawLayerLimit();
    int GetFontSize();
    void SetFontSize(int height);
    void SetTextBackground(bool on);
    bool GetTextBackground() const { return m_textBackground; }
    void Refresh();
    void Rebuild();

    // ---- run-time objects
    int32_t AddObject(MapObjectStruct *record, const MapText &text);
    MapObjectStruct *RemoveObject(int32_t id);
    int32_t GetFirstObject();
    int RegisterStyle(const MapPenStyle &pen, const MapBrushStyle &brush);
    int32_t AddPushpinObject(const MapText &text, MapPoint g, int category);
    int32_t FindPushpinAtScreen(MapPoint s);

    // ---- followed vehicle
    bool SetVisiblePoint(MapPoint g);
    MapPoint GetVisiblePoint();
    void SetVisiblePointEnabled(bool on);
    bool GetVisiblePointEnabled() const { return follow_visible_point; }
    void SetVisiblePointStyle(const char *picture, bool repaint);
    const char *GetVisiblePointStyle();
    void SetVisiblePointText(const char *text);
    void SetIsVisiblePoint(bool on);
    bool GetIsVisiblePoint();
    void SetVisiblePointBgkColors(int32_t alpha, int32_t colour, int32_t frame);
    int GetVisiblePointDistance();

    // ---- position trace
    bool IsTraceDisplayed();
    void DisplayTrace(bool on);
    void ClearTrace();
    bool IsLogTrace();
    void LogTrace(bool on);
    void AddPointToTrace(MapPoint g, const MapText &text, int value);
    // A whole list at once, under one build lock (history traces).
    void AddPointsToTrace(const std::vector<MapTracePoint> &list);
    void ReserveTracePoints(size_t n);
    void SetTraceObjectType(int type);
    void SetTracePointPicture(int value, const MapText &picture);
    MapText GetTracePointPicture(int value);
    void SetTracePointBgkColors(int value, int alpha, uint32_t colour, uint32_t frame);
    void ReadTraceFromFile(const MapText &fileName);
    void SaveTraceToFile(const MapText &fileName);
    int GetNearestTracePoint(MapPoint s);

    // ---- vehicle markers
    void ClearViolateObjects();
    void AddViolateObject(MapPoint g, const MapText &text, int id);
    void DelViolateObject(int id);
    void SetViolateObjectType(int type);
    void SetViolateObjectPoint(int id, MapPoint g);
    void SetViolateObjectBgkColors(int id, int alpha, uint32_t colour, uint32_t frame);
    void SetViolateObjectPicture(int id, const MapText &picture);
    MapText GetViolateObjectPicture(int id);
    int GetNearestViolateObject(MapPoint s);

    // ---- navigation trace
    int AddTrace();
    void InitNavTrace();
    void AddPointToNavTrace(MapPoint g);
    void ClearNavTrace();

    // ---- push-pins
    MapPushpinRecord *GetPushpinRecord(int32_t id);
    void DeletePushpin(int32_t id);
    void UpdatePushpin(int32_t id);
    // By the record's database index (see MapPushpinManager::DeleteRecordAt).
    void DeletePushpinRecord(int index);
    void UpdatePushpinRecord(int index);
    bool AddPushpin(const MapPushpinRecord &record);
    void SetPushpinCategoryVisible(int category, bool visible);
    bool IsPushpinCategoryVisible(int category);
    void HidePushpins();
    void ShowPushpins();
    void ShowPushpinRecord(const MapPushpinRecord &record);
    void ReplacePushpinAt(int index, const MapPushpinRecord &record);
    void RemovePushpinAt(int index);
    void SetShowPushpins(bool on);
    bool GetShowPushpins();
    MapPushpinManager *GetPushpinManager() const { return pushpin_manager; }

    // ---- hints: the map text under a screen point; the objects of that
    // text are drawn highlighted onto dc (not into the view's image).
    MapText GetObjectHint(MapPoint s, QPainter *dc);

    MapGpsTrace *PositionTrace() const { return position_trace; }
    MapGpsTrace *MarkerTrace() const { return marker_trace; }
    MapGpsTrace *NavTrace() const;

    int mouse_mode = 1; // 1 normal, 2 zoom box, 3 measuring (written by the owner)

private:
    // Opens the map of g and then, as deep as they go, the child maps under g;
    // true when the open map changed.
    bool DescendToChildMapsAt(MapPoint g);
    // Takes the view's build lock for a change the drawing thread reads.
    // While it is held the drawing thread waits between two layers, so the
    // run-time lists may change without stopping it (stopping it would wait
    // for the lock this thread holds).
    class BuildLock
    {
    public:
        explicit BuildLock(MapManager *m);
        ~BuildLock();

    private:
        MapManager *manager;
    };
    friend class BuildLock;

public:
    // The one door through which anything outside the view stops its
    // drawing: for a change of what the build reads (the map, the zoom and
    // centre, run-time objects, styles) or for a moment the panel needs the
    // view still. It stops the drawing thread, and the end of the outermost
    // pause starts the build that drawing the view still needs (the one it
    // stopped, one asked for meanwhile, one stopped half way before), so the
    // view is never left with part of its image, however the pause's owner
    // leaves, and builds once. Under the build lock, and on the drawing
    // thread itself, nothing is stopped.
    class DrawingPause
    {
    public:
        explicit DrawingPause(MapManager *m);
        ~DrawingPause();
        DrawingPause(const DrawingPause &) = delete;
        DrawingPause &operator=(const DrawingPause &) = delete;

    private:
        MapInterface *view;
    };

private:
    // Opens `path` as the new module; false (nothing changed) when refused.
    bool TryOpen(const MapText &path);

    MapInterface *map_interface = nullptr;
    MapCombinedModule *map_module = nullptr;
    ChangeCallback change_callback;
    void *change_callback_data = nullptr;
    MapText map_path;
    MapText map_dyn_path;
    MapText current_map;
    MapText main_map;
    MapList<MapText> parent_maps;
    MapPoint visible_point{0, 0};
    bool follow_visible_point = false;
    MapPushpinManager *pushpin_manager = nullptr;
    std::vector<MapGpsTrace *> traces;
    int nav_trace_index = -1;
    MapGpsTrace *position_trace = nullptr;
    MapGpsTrace *marker_trace = nullptr;
    bool m_textBackground = false;
    int m_buildLockDepth = 0;
    QString m_lastOpenError;
};
