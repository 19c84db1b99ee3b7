#include "libwin/MapManager.h"

#include "libwin/MapPath.h"
#include "libwin/MapXMLLayerControl.h"
#include "libwin/MapPushpinManager.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

MapManager::MapManager()
{
    position_trace = new MapGpsTrace(this);
    marker_trace = new MapGpsTrace(this);
    pushpin_manager = new MapPushpinManager(this);
    InitNavTrace();
}

MapManager::~MapManager()
{
    if (map_interface)
        map_interface->StopDrawThread();
    delete position_trace;
    position_trace = nullptr;
    delete marker_trace;
    marker_trace = nullptr;
    for (MapGpsTrace *t : traces)
        delete t;
    traces.clear();
    delete pushpin_manager;
    pushpin_manager = nullptr;
    if (map_module) {
        MAP_ASSERT(map_module->GetFirstObject() == -1, "MapManager");
        if (map_interface)
            map_interface->SetMapModule(nullptr);
        delete map_module;
    }
}

MapManager::BuildLock::BuildLock(MapManager *m) : manager(m)
{
    if (manager->map_interface)
        manager->map_interface->LockBuild();
    ++manager->m_buildLockDepth;
}

MapManager::BuildLock::~BuildLock()
{
    --manager->m_buildLockDepth;
    if (manager->map_interface)
        manager->map_interface->UnlockBuild();
}

MapManager::DrawingPause::DrawingPause(MapManager *m)
    : view(m->m_buildLockDepth == 0 ? m->map_interface : nullptr)
{
    if (view)
        view->StopDisplay();
}

MapManager::DrawingPause::~DrawingPause()
{
    if (view)
        view->StartDisplay();
}

void MapManager::SetMapInterface(MapInterface *view)
{
    map_interface = view;
    if (view && map_module)
        view->SetMapModule(map_module);
}

void MapManager::SetCallback(ChangeCallback callback, void *data)
{
    change_callback = std::move(callback);
    change_callback_data = data;
}

MapText MapManager::GetDynFileName(const MapText &mapFile) const
{
    std::string f(mapFile.c_str());
    const size_t slash = f.find_last_of("\\/");
    if (slash != std::string::npos)
        f = f.substr(slash + 1);
    if (f.size() > 199)
        f.resize(199);
    MAP_ASSERT(f.size() > 4, "MapManager");
    f.resize(f.size() - 4);
    return MapPathJoin(map_dyn_path, MapText(f.c_str())) + ".DYN";
}

// ---------------------------------------------------------------- maps

bool MapManager::TryOpen(const MapText &path)
{
    // A map refused leaves the view as it was, its build drawn to its end.
    DrawingPause pause(this);
    std::unique_ptr<MapDynamicModule> file;
    try {
        file = std::make_unique<MapDynamicModule>(path);
    } catch (const MapStyleFileError &e) {
        m_lastOpenError = QStringLiteral("%1: %2").arg(MapPathLocal(e.styleFile), QString::fromLatin1(e.message));
        return false;
    } catch (const MapException &e) {
        m_lastOpenError = QStringLiteral("%1: %2").arg(MapPathLocal(path), QString::fromLatin1(e.message));
        return false;
    }
    // The file opens; whether its first build can read it, the view says.
    return SetMapModule(new MapCombinedModule(file.release()));
}

bool MapManager::SetMainMap(const MapText &name)
{
    DrawingPause pause(this);
    const MapText oldMain = main_map, oldCurrent = current_map;
    main_map = current_map = name;
    if (!TryOpen(MapPathJoin(map_path, name))) {
        main_map = oldMain;
        current_map = oldCurrent;
        return false;
    }
    return true;
}

bool MapManager::OpenMap(const MapText &fullPath)
{
    return TryOpen(fullPath);
}

bool MapManager::SetMapModule(MapCombinedModule *m)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    {
        // The view builds the new map's image once its traces and push-pins
        // are on it: the build asked for by the new module waits for the end
        // of the change, so that no stop on the way leaves it half drawn.
        DrawingPause pause(this);
        // The view takes the new module first, all or nothing: a module
        // whose first build fails (a damaged record of its first layer)
        // leaves the view, the open map and its run-time objects as they
        // were, and is refused as a file is.
        try {
            map_interface->SetMapModule(m);
        } catch (const MapException &e) {
            m_lastOpenError = QStringLiteral("%1: %2").arg(MapPathLocal(m ? m->GetFileName() : MapText()),
                                                           QString::fromLatin1(e.message));
            delete m;
            return false;
        } catch (...) {
            delete m;
            throw;
        }
        m_lastOpenError.clear();
        pushpin_manager->HideAll();
        const bool positionShown = position_trace->IsShown();
        position_trace->Show(false);
        marker_trace->Show(false);
        for (MapGpsTrace *t : traces)
            t->Show(false);
        if (map_module)
            MAP_ASSERT(map_module->GetFirstObject() == -1, "MapManager");
        map_interface->CreateFonts();
        delete map_module;
        map_module = m;
        position_trace->Rebuild();
        position_trace->Show(positionShown);
        marker_trace->Rebuild();
        marker_trace->Show(true);
        for (MapGpsTrace *t : traces) {
            t->Rebuild();
            t->Show(true);
        }
        pushpin_manager->ShowAll();
    }
    Refresh();
    return true;
}

MapText MapManager::GetMapName()
{
    MAP_ASSERT(map_module != nullptr, "MapManager");
    return MapText(map_module->GetDescription());
}

MapText MapManager::GetMapTitle(const MapText &name)
{
    try {
        MapDynamicModule m(MapPathJoin(map_path, name));
        return MapText(m.GetDescription());
    } catch (const MapException &) {
        return MapText();
    }
}

void MapManager::GetMapTitles(const MapList<MapText> &names, MapList<MapText> &titles)
{
    titles.clear();
    for (const MapText &n : names)
        titles.push_back(GetMapTitle(n));
}

void MapManager::GetChildMapNames(MapList<MapText> &names, const MapText &name)
{
    names.clear();
    try {
        MapDynamicModule m(MapPathJoin(map_path, name));
        m.ForEachChildMapLink([&](const MapRecordPtr &r) {
            names.push_back(MapText(MapObjectChildMapName(r.as<MapObjectStruct>())));
        });
    } catch (const MapException &) {
        names.clear();
    }
}

bool MapManager::GoToChildMap(const MapText &name, bool redraw)
{
    if (!map_interface)
        return false;
    DrawingPause pause(this); // a refused map: the view's build goes on
    const MapPoint c = GetCenterGps();
    parent_maps.push_back(current_map);
    const MapText old = current_map;
    current_map = name;
    if (!TryOpen(MapPathJoin(map_path, name))) {
        // A refused map leaves the previous one open: the history too.
        parent_maps.pop_back();
        current_map = old;
        return false;
    }
    SetCenterGps(c, redraw);
    return true;
}

bool MapManager::GoToParentMap(bool)
{
    if (!map_interface || parent_maps.empty())
        return false;
    DrawingPause pause(this); // a refused map: the view's build goes on
    const MapPoint c = GetCenterGps();
    const MapText name = parent_maps.back();
    const MapText old = current_map;
    parent_maps.pop_back();
    current_map = name;
    if (!TryOpen(MapPathJoin(map_path, name))) {
        parent_maps.push_back(name);
        current_map = old;
        return false;
    }
    SetCenterGps(c, false);
    SetScale(4, true);
    return true;
}

void MapManager::OpenMapPath(const MapList<MapText> &names)
{
    if (!map_interface || names.empty())
        return;
    const MapList<MapText> oldParents = parent_maps;
    const MapText oldCurrent = current_map;
    parent_maps = names;
    current_map = parent_maps.back();
    parent_maps.pop_back();
    if (!TryOpen(MapPathJoin(map_path, current_map))) {
        parent_maps = oldParents;
        current_map = oldCurrent;
    }
}

bool MapManager::HasParentMap() const
{
    return map_interface && !parent_maps.empty();
}

bool MapManager::HasChildMap() const
{
    return map_interface && map_interface->CountChildMapLinks() != 0;
}

// ---------------------------------------------------------------- view geometry

int MapManager::ZoomMin()
{
    if (!map_interface || !map_module)
        return 0;
    DrawingPause pause(this);
    const MapPoint c = GetCenterMap();
    map_interface->ShowWholeMap(false);
    SetCenterMap(c, true);
    return 0;
}

int MapManager::ZoomMax()
{
    if (!map_interface || !map_module)
        return 0;
    DrawingPause pause(this);
    const MapPoint c = GetCenterMap();
    map_interface->SetZoom(map_interface->GetMaxZoom(), false);
    SetCenterMap(c, true);
    return 0;
}

int MapManager::ZoomOut()
{
    if (!map_interface || !map_module)
        return 0;
    {
        DrawingPause pause(this);
        const MapPoint c = GetCenterMap();
        map_interface->ZoomBy(-1.0, false);
        SetCenterMap(c, true);
    }
    Refresh();
    return 0;
}

int MapManager::ZoomIn()
{
    if (!map_interface || !map_module)
        return 0;
    {
        DrawingPause pause(this);
        const MapPoint c = GetCenterMap();
        map_interface->ZoomBy(1.0, false);
        SetCenterMap(c, true);
    }
    Refresh();
    return 0;
}

bool MapManager::IsMaxZoom()
{
    return map_interface && map_interface->GetZoom() >= map_interface->GetMaxZoom();
}

bool MapManager::IsMinZoom()
{
    return map_interface && map_interface->GetMinZoom() >= map_interface->GetZoom();
}

void MapManager::SetScale(int zoom, bool redraw)
{
    if (map_interface && map_module)
        map_interface->SetZoom(zoom, redraw);
}

int MapManager::GetScale()
{
    return map_interface ? map_interface->GetZoom() : 0;
}

void MapManager::SetCenterGps(MapPoint g, bool redraw)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    if (map_module)
        map_interface->SetCenterGps(g.x, g.y, redraw);
}

void MapManager::SetCenterMap(MapPoint m, bool redraw)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    if (map_module)
        map_interface->SetCenterMap(m.x, m.y, redraw);
}

MapPoint MapManager::GetCenterGps()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_module ? map_interface->GetCenterGps() : MapPoint(0, 0);
}

MapPoint MapManager::GetCenterMap()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->GetCenterMap();
}

MapPoint MapManager::GetLeftTopGps()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return MapToGps(ScreenToMap(MapPoint(0, 0)));
}

MapPoint MapManager::GetRightBottomGps()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return MapToGps(ScreenToMap(map_interface->GetScreenSize()));
}

MapPoint MapManager::GetScreenSize()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->GetScreenSize();
}

void MapManager::ViewArea(int x1, int y1, int x2, int y2)
{
    if (map_interface && map_module)
        map_interface->ZoomToBox(x1, y1, x2, y2);
}

MapPoint MapManager::GetViewRatio()
{
    if (!map_interface || !map_module)
        return MapPoint(10000000, 10000000);
    const MapAreaStruct *a = map_module->GetArea();
    const double ex = double(a->max_x) - a->min_x, ey = double(a->max_y) - a->min_y;
    if (ex <= 0 || ey <= 0)
        return MapPoint(10000000, 10000000);
    // The map minimum is subtracted, so that the ratio and ScrollToRatio
    // agree and the scroll bar follows the map. A centre more than about
    // 215 map widths off (a followed vehicle far from a small plan) gives a
    // ratio beyond an int: it is held at the end of the range, towards the
    // centre, truncated toward zero within it.
    const MapPoint c = GetCenterMap();
    return MapPoint(MapTruncToInt32((c.x - double(a->min_x)) / ex * 10000000.0),
                    MapTruncToInt32((c.y - double(a->min_y)) / ey * 10000000.0));
}

void MapManager::ScrollToRatio(int rx, int ry)
{
    if (!map_interface || !map_module)
        return;
    DrawingPause pause(this);
    const MapAreaStruct *a = map_module->GetArea();
    const double ex = double(a->max_x) - a->min_x, ey = double(a->max_y) - a->min_y;
    // The distance from the minimum and the point in 64 bits: on a map
    // wider than 2^31 units neither fits 32 (a ratio beyond the map's ends
    // is held at the edge of the units).
    auto along = [](double e, int r, int32_t min) {
        return MapClamp32(int64_t(min) + int64_t(std::trunc(e * r * 0.0000001 + 0.5)));
    };
    const MapPoint m(along(ex, rx, a->min_x), along(ey, ry, a->min_y));
    SetCenterGps(MapToGps(m), true);
}

bool MapManager::SetGpsInScreen(MapPoint g)
{
    return map_interface && map_module && map_interface->SetGpsInScreen(g);
}

bool MapManager::GetGpsInScreen(MapPoint g, double fraction)
{
    return map_interface && map_module && map_interface->GetGpsInScreen(g, fraction);
}

bool MapManager::CheckInMapGps(MapPoint g, bool redraw)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    if (!map_module)
        return false;
    bool changed = false;
    auto inside = [&] {
        BuildLock lock(this);
        const MapPoint m = GpsToMap(g);
        const MapAreaStruct *a = map_module->GetArea();
        return a->min_x < m.x && m.x < a->max_x && a->min_y < m.y && m.y < a->max_y;
    };
    while (!inside() && !parent_maps.empty()) {
        if (!GoToParentMap(false))
            break;
        changed = true;
    }
    // A view with no pixel inside the band (its surface not laid out yet)
    // cannot show the point however it is centred: the centre its owner
    // chose stays until the view gets its size.
    if (!map_interface->HasScreenBand(0.9) || map_interface->GetGpsInScreen(g, 0.9))
        return changed;
    map_interface->SetCenterGps(g.x, g.y, redraw);
    return true;
}

bool MapManager::IsOnMap(MapPoint g)
{
    MAP_ASSERT(map_module != nullptr, "MapManager");
    const MapPoint m = GpsToMap(g);
    const MapAreaStruct *a = map_module->GetArea();
    return a->min_x < m.x && m.x < a->max_x && a->min_y < m.y && m.y < a->max_y;
}

// The descent into child maps keeps the maps it has opened: a damaged map
// set whose links lead back to a map already visited stops there instead of
// going round for ever.
bool MapManager::DescendToChildMapsAt(MapPoint g)
{
    // Also when no map changes (and the scale stays, SetTheSameScale) the
    // view's build goes on to its end.
    DrawingPause pause(this);
    bool changed = CheckInMapGps(g, false);
    std::set<std::string> visited{std::string(current_map.c_str())};
    MapList<MapText> children;
    map_interface->GetChildMapsAt(children, GpsToMap(g));
    while (!children.empty()) {
        const MapText next = children.front();
        if (!visited.insert(std::string(next.c_str())).second || !GoToChildMap(next, false))
            break;
        changed = true;
        children.clear();
        map_interface->GetChildMapsAt(children, GpsToMap(g));
    }
    return changed;
}

void MapManager::SetBestScale(MapPoint g)
{
    if (!map_interface || !map_module)
        return;
    const bool changed = DescendToChildMapsAt(g);
    const int z = map_interface->GetMaxZoom() - 2;
    if (changed || GetScale() != z)
        SetScale(z, false);
    SetCenterGps(g, true);
}

void MapManager::SetTheSameScale(MapPoint g)
{
    if (!map_interface || !map_module)
        return;
    const bool changed = DescendToChildMapsAt(g);
    const int z = map_interface->GetMaxZoom() - 2;
    if (!changed && GetScale() >= z)
        return;
    SetScale(z, false);
    SetCenterGps(g, true);
}

// ---------------------------------------------------------------- coordinates

MapPoint MapManager::ScreenToMap(MapPoint s)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->screen_info.ScreenToMap(s);
}

MapPoint64 MapManager::ScreenToMapExact(MapPoint s)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->screen_info.ScreenToMapExact(s);
}

MapPoint MapManager::ScreenToGps(MapPoint s)
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return MapToGps(ScreenToMap(s));
}

MapPoint MapManager::MapToGps(MapPoint m)
{
    MAP_ASSERT(map_module != nullptr, "MapManager");
    return MapAreaToGps(*map_module->GetArea(), m);
}

MapPoint MapManager::GpsToMap(MapPoint g)
{
    MAP_ASSERT(map_module != nullptr, "MapManager");
    const MapAreaStruct *a = map_module->GetArea();
    if (a->scale_x == 0 || a->scale_y == 0)
        return MapPoint(0, 0);
    // The difference is formed in 32 bits, as the trace and push-pin
    // positions have always been projected; a result beyond 32 bits (a
    // damaged area record) is held at its edge.
    const long double x = (long double)int32_t(uint32_t(g.x) - uint32_t(a->offset_x)) * 100000.0L / a->scale_x;
    const long double y = (long double)int32_t(uint32_t(g.y) - uint32_t(a->offset_y)) * 100000.0L / a->scale_y;
    return MapPoint(MapTruncToInt32(x), MapTruncToInt32(y));
}

int MapManager::GetDistanceScreen(MapPoint a, MapPoint b)
{
    if (!map_interface || !map_module)
        return 0;
    return map_interface->GetDistanceMap(ScreenToMap(a), ScreenToMap(b));
}

int MapManager::GetDistanceGps(MapPoint a, MapPoint b)
{
    if (!map_interface || !map_module)
        return 0;
    return map_interface->GetDistanceMap(GpsToMap(a), GpsToMap(b));
}

MapPoint MapManager::GetNearestPoint(const MapList<MapPoint> &points, MapPoint g)
{
    if (points.empty())
        return g;
    MapPoint best = points.front();
    int bestDistance = GetDistanceGps(best, g);
    for (const MapPoint &p : points) {
        const int d = GetDistanceGps(p, g);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

int MapManager::GetScaleBarLength(int metres)
{
    return map_interface && map_module ? map_interface->GetScaleBarLength(metres) : 0;
}

double MapManager::GetScaleBarPixelsPerMetre()
{
    return map_interface && map_module ? map_interface->GetScaleBarPixelsPerMetre() : 0;
}

// ---------------------------------------------------------------- display settings

void MapManager::SetShowText(bool on)
{
    if (map_interface)
        map_interface->SetShowText(on);
}

bool MapManager::GetShowText()
{
    return map_interface && map_interface->GetShowText();
}

void MapManager::SetCenterCross(bool on)
{
    if (!map_interface)
        return;
    map_interface->SetCenterCross(on);
    map_interface->Repaint();
}

bool MapManager::GetCenterCross()
{
    return map_interface && map_interface->GetCenterCross();
}

bool MapManager::SelectText(const MapText &text)
{
    if (!map_interface || !map_module)
        return false;
    DrawingPause pause(this);
    return map_interface->HighlightText(text);
}

void MapManager::SetDrawLayerLimit(bool on, int layer)
{
    if (map_interface)
        map_interface->SetDrawLayerLimit(on, layer);
}

bool MapManager::GetDrawLayerLimit()
{
    return map_interface && map_interface->GetDrawLayerLimit();
}

int MapManager::GetFontSize()
{
    return map_interface ? map_interface->GetBaseFontHeight() : 0;
}

void MapManager::SetFontSize(int height)
{
    if (map_interface)
        map_interface->SetBaseFontHeight(height);
}

void MapManager::SetTextBackground(bool on)
{
    m_textBackground = on;
    Rebuild();
}

void MapManager::Refresh()
{
    if (map_interface && mouse_mode == 1 && map_module)
        map_interface->Repaint();
}

void MapManager::Rebuild()
{
    if (map_interface && map_module)
        map_interface->Rebuild();
}
