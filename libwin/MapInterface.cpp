#include "libwin/MapInterface.h"

#include "records/GeoCoord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

void CopyCut(char *target, const char *text)
{
    std::strncpy(target, text ? text : "", 127);
    target[127] = '\0';
}

// The band of the view a fraction keeps: the pixels strictly between its
// first corner (x0, y0) and its last (x1, y1).
struct ScreenBand
{
    int x0, y0, x1, y1;
    ScreenBand(int width, int height, double f)
        : x0(int(std::trunc(width * (1 - f)))), y0(int(std::trunc(height * (1 - f)))), x1(int(std::trunc(width * f))),
          y1(int(std::trunc(height * f)))
    {
    }
};

} // namespace

namespace {

// Degrees of longitude in a metre along the scale bar, as the scale bar
// has always been measured.
constexpr long double kScaleBarDegreesPerMetre = 1.42749061424921e-05L;

// The pixel of the view's centre: the origin is the centre's plane pixel
// less it, both wrapped round alike where a deep zoom's plane runs past 32
// bits, so their difference modulo 2^32 is the pixel itself.
MapPoint64 CenterPixel(const MapScreenInfo &s)
{
    return {int32_t(uint32_t(s.center_pixels.x) - uint32_t(s.origin.x)),
            int32_t(uint32_t(s.center_pixels.y) - uint32_t(s.origin.y))};
}

} // namespace

MapScreenInfo::Projection::Projection(const MapScreenInfo &s)
    : m_center(s.center), m_centerPixel(CenterPixel(s))
{
    MAP_ASSERT(s.map_module != 0, "MapInterface");
    m_left = s.zoom >= s.fit_shift;
    m_shift = std::min(m_left ? s.zoom - s.fit_shift : s.fit_shift - s.zoom, 63);
}

MapPoint MapScreenInfo::MapToScreen(MapPoint m) const
{
    return Projection(*this)(m); // asserts a module
}

MapPoint64 MapScreenInfo::ScreenToMapExact(MapPoint p) const
{
    MAP_ASSERT(map_module != 0, "MapInterface");
    const MapPoint64 k = CenterPixel(*this);
    const int64_t dx = int64_t(p.x) - k.x, dy = int64_t(p.y) - k.y;
    const int z = zoom, f = fit_shift;
    if (z >= f) {
        // A unit covers 2^s pixels, and the centre's plane pixel starts a
        // unit: the pixels from it, shifted down, are the units from it.
        const int s = std::min(z - f, 63);
        return {center.x + (dx >> s), center.y + (dy >> s)};
    }
    // A pixel covers 2^s units: the centre's plane pixel moved by the
    // pixels, shifted up.
    const int s = std::min(f - z, 63);
    return {MapShiftLeft64((int64_t(center.x) >> s) + dx, s), MapShiftLeft64((int64_t(center.y) >> s) + dy, s)};
}

MapPoint MapScreenInfo::ScreenToMap(MapPoint p) const
{
    return MapClamp32(ScreenToMapExact(p));
}

MapScreenInfo::PixelFrame MapScreenInfo::FrameAt(MapPoint p) const
{
    MAP_ASSERT(map_module != 0, "MapInterface");
    const int z = zoom, f = fit_shift;
    if (z <= f)
        return {MapFrame{}, ScreenToMapExact(p), std::min(f - z, 63)};
    // The pixels from the centre's, less the whole units' pixels from the
    // centre to the unit under p (held within the 32-bit units; beside a
    // plan at their edge p may lie beyond that unit by as many pixels). The
    // units' pixels are never more than the pixels themselves: no overflow.
    const MapPoint64 k = CenterPixel(*this);
    const int64_t dx = int64_t(p.x) - k.x, dy = int64_t(p.y) - k.y;
    const int s = std::min(z - f, 63);
    const MapPoint unit = MapClamp32(MapPoint64{center.x + (dx >> s), center.y + (dy >> s)});
    return {MapFrame{unit, s},
            MapPoint64{dx - MapShiftLeft64(int64_t(unit.x) - center.x, s),
                       dy - MapShiftLeft64(int64_t(unit.y) - center.y, s)},
            0};
}

MapInterface::MapInterface() = default;

MapInterface::~MapInterface() = default;

int MapInterface::GetMinZoom()
{
    return 0;
}

int MapInterface::GetMaxZoom()
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return 0;
    if (m_maxZoom >= 0)
        return m_maxZoom;
    // The module's answers never change, so the level is found once per map.
    // A map whose layers show at no level answers 0.
    m_maxZoom = 0;
    const int layers = module->LayerNum();
    for (int n = 31; n >= 0 && m_maxZoom == 0; --n)
        for (int i = 0; i < layers; ++i)
            if (module->IsLayerVisible(i, n)) {
                m_maxZoom = n;
                break;
            }
    return m_maxZoom;
}

void MapInterface::RecomputeOrigin()
{
    // Plane pixels in 32 bits, wrapped round where a deep zoom runs past
    // them; the conversions read the centre's pixel from their difference.
    MapScreenInfo &s = screen_info;
    const int z = s.zoom, f = s.fit_shift;
    auto plane = [&](int32_t v) { return z >= f ? MapShiftLeft(v, z - f) : MapShiftRight(v, f - z); };
    s.center_pixels = MapPoint(plane(s.center.x), plane(s.center.y));
    s.origin = MapPoint(int32_t(uint32_t(s.center_pixels.x) - uint32_t(s.width / 2)),
                        int32_t(uint32_t(s.center_pixels.y) - uint32_t(s.height / 2)));
}

int MapInterface::SetZoom(int level, bool redraw)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return 0;
    StopDrawThread();
    int zoom = level;
    if (zoom < GetMinZoom())
        zoom = GetMinZoom();
    if (zoom > GetMaxZoom())
        zoom = GetMaxZoom();
    screen_info.zoom = zoom;

    const MapAreaStruct *area = module->GetArea();
    const int64_t ex = int64_t(area->max_x) - area->min_x, ey = int64_t(area->max_y) - area->min_y;
    int shift = 33;
    for (int s = 0; s <= 32; ++s)
        if ((ex >> s) < screen_info.width && (ey >> s) < screen_info.height) {
            shift = s;
            break;
        }
    screen_info.fit_shift = shift;

    screen_info.visible_layers.clear();
    const int layers = module->LayerNum();
    for (int i = 0; i < layers; ++i)
        if (IsLayerVisible(i, zoom))
            screen_info.visible_layers.push_back(i);
    screen_info.visible_layer_count = int(screen_info.visible_layers.size());

    RecomputeOrigin();
    return Redraw(redraw);
}

int MapInterface::GetZoom()
{
    return screen_info.zoom;
}

int MapInterface::Redraw(bool redraw)
{
    if (redraw)
        return Rebuild();
    m_drawingDue = false;
    return 0;
}

int MapInterface::ZoomBy(double step, bool redraw)
{
    return SetZoom(int(std::trunc(screen_info.zoom + step)), redraw);
}

int MapInterface::SetCenterGps(int x, int y, bool redraw)
{
    if (!screen_info.map_module)
        return 0;
    StopDrawThread();
    screen_info.center = GpsToMap(MapPoint(x, y));
    RecomputeOrigin();
    return Redraw(redraw);
}

int MapInterface::SetCenterMap(int x, int y, bool redraw)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return 0;
    StopDrawThread();
    const MapAreaStruct *area = module->GetArea();
    x = std::min(std::max(x, area->min_x), area->max_x);
    y = std::min(std::max(y, area->min_y), area->max_y);
    screen_info.center = MapPoint(x, y);
    RecomputeOrigin();
    return Redraw(redraw);
}

MapPoint MapInterface::GetCenterGps()
{
    return MapToGps(screen_info.center);
}

MapPoint MapInterface::GetCenterMap()
{
    return screen_info.center;
}

void MapInterface::SetMapModule(MapModule *module)
{
    StopDrawThread();
    // The first build reads the module on this thread (its highest zoom,
    // the layers visible, the first layer's clusters) before the drawing
    // thread starts: a damaged record there leaves the view on the module
    // it had.
    const KeptModule kept = KeepModule();
    try {
        screen_info.highlighted.clear();
        screen_info.highlight_box = false;
        screen_info.marked_point = MapPoint(0, 0);
        screen_info.marked_picture_point = MapPoint(0, 0);
        screen_info.map_module = module;
        m_maxZoom = -1;
        if (!module)
            return;
        const int32_t fileSize = module->GetFileSize();
        if (fileSize >= 4)
            m_drawn.Resize((fileSize / 4) / 8 + 1);
        else
            m_drawn.Resize(0);
        TakeArea(*module);
        ShowWholeMap(true);
    } catch (...) {
        RestoreModule(kept);
        throw;
    }
}

void MapInterface::TakeArea(MapModule &module)
{
    const MapAreaStruct *area = module.GetArea();
    screen_info.map_min = MapPoint(area->min_x, area->min_y);
    screen_info.map_max = MapPoint(area->max_x, area->max_y);
    screen_info.map_extent = MapExtent(screen_info.map_min, screen_info.map_max);
}

MapInterface::KeptModule MapInterface::KeepModule()
{
    // The drawing thread writes the layer it draws into the screen info.
    StopDrawThread();
    KeptModule k;
    k.screen = screen_info;
    k.drawnBytes = m_drawn.Size();
    k.maxZoom = m_maxZoom;
    k.drawingDue = m_drawingDue.load();
    k.pendingRebuild = m_pendingRebuild.load();
    k.buildsStarted = m_buildsStarted;
    return k;
}

void MapInterface::RestoreModule(const KeptModule &k)
{
    StopDrawThread();
    screen_info = k.screen;
    m_drawn.Resize(k.drawnBytes);
    m_maxZoom = k.maxZoom;
    m_pendingRebuild = k.pendingRebuild;
    // A build started meanwhile has cleared the picture (and drawn another
    // map into it): it is drawn again, now or at the end of a suspended
    // display.
    m_drawingDue = k.drawingDue || m_buildsStarted != k.buildsStarted;
    if (stop_display_counter.load() == 0 && (m_drawingDue.load() || m_pendingRebuild.load())) {
        m_pendingRebuild = false;
        StartDrawThread();
    }
}

MapModule *MapInterface::GetMapModule()
{
    return screen_info.map_module;
}

void MapInterface::SetScreenSize(int width, int height)
{
    StopDrawThread();
    screen_info.width = width;
    screen_info.height = height;
}

MapPoint MapInterface::GetScreenSize()
{
    return MapPoint(screen_info.width, screen_info.height);
}

void MapInterface::ZoomToBox(int, int, int, int) {}

int MapInterface::SetMarkedPointGps(int x, int y)
{
    if (x == 0 && y == 0) {
        screen_info.marked_point = MapPoint(0, 0);
        screen_info.marked_picture_point = MapPoint(0, 0);
        return 0;
    }
    if (!screen_info.map_module)
        return 0;
    const MapPoint m = GpsToMap(MapPoint(x, y));
    screen_info.marked_point = m;
    screen_info.marked_picture_point = m;
    return SetCenterMap(m.x, m.y, true);
}

void MapInterface::GetHighlightPlaces(MapList<MapText> &, MapList<MapPoint> &, MapList<Place> &) {}

int MapInterface::GetFontCharSet()
{
    return screen_info.map_module ? screen_info.map_module->GetFontCharSet() : 1;
}

bool MapInterface::OnDrawThread() const
{
    return m_drawThread.load() == std::this_thread::get_id();
}

int MapInterface::StopDisplay()
{
    // The drawing thread is the build: it cannot wait for itself, and what
    // it changes is drawn by the paints or by the build it is part of.
    if (OnDrawThread())
        return stop_display_counter;
    ++stop_display_counter;
    if (IsThread.load())
        m_pendingRebuild = true;
    try {
        StopDrawThread();
    } catch (...) {
        // No pause was taken: no StartDisplay will follow to lower the
        // counter.
        --stop_display_counter;
        throw;
    }
    return stop_display_counter;
}

bool MapInterface::StartDisplay()
{
    if (OnDrawThread())
        return stop_display_counter == 0;
    --stop_display_counter;
    MAP_ASSERT(stop_display_counter >= 0, "MapInterface");
    if (stop_display_counter > 0)
        return false;
    // A build that was running when the display stopped, one asked for
    // meanwhile, and one stopped half way by anything else before or during
    // the suspension all start again here: the view never keeps an
    // unfinished image once its display is back.
    if (m_pendingRebuild || (m_drawingDue.load() && !IsThread.load())) {
        m_pendingRebuild = false;
        StartDrawThread();
    } else if (m_pendingRepaint) {
        // A repaint asked for while suspended is done now.
        Repaint();
    }
    return true;
}

void MapInterface::ShowWholeMap(bool redraw)
{
    StopDrawThread();
    MapModule *module = screen_info.map_module;
    if (!module)
        return;
    const MapAreaStruct *area = module->GetArea();
    SetCenterMap(int((int64_t(area->min_x) + area->max_x) / 2), int((int64_t(area->min_y) + area->max_y) / 2), false);
    SetZoom(0, redraw);
}

bool MapInterface::IsLayerVisible(int layer, int zoom)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return false;
    const int s = std::min(screen_info.height, screen_info.width);
    if (s == 0)
        return false;
    int d = 0;
    const double l = std::log2(std::fabs(double(s) / 600.0));
    if (std::isfinite(l))
        d = int(std::trunc(l));
    const int level = std::min(GetMaxZoom(), std::max(0, zoom + d));
    return module->IsLayerVisible(layer, level);
}

void MapInterface::DrawObject(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    MAP_ASSERT(obj != NULL, "MapInterface");
    switch (MapObjectTypeOf(obj)) {
    case 1: DrawType1(cluster, obj, highlighted, runtime); break;
    case 2: DrawType2(cluster, obj, highlighted, runtime); break;
    case 3: DrawType3(cluster, obj, highlighted, runtime); break;
    case 4: DrawType4(cluster, obj, highlighted, runtime); break;
    case 7: DrawType7(cluster, obj, highlighted, runtime); break;
    case 9: DrawType9(cluster, obj, highlighted, runtime); break;
    case 11: DrawType11(cluster, obj, highlighted, runtime); break;
    case 12: DrawType12(cluster, obj, highlighted, runtime); break;
    case 13: DrawType13(cluster, obj, highlighted, runtime); break;
    case 14: DrawType14(cluster, obj, highlighted, runtime); break;
    case 15: DrawType15(cluster, obj, highlighted, runtime); break;
    case 22: DrawType22(cluster, obj, highlighted, runtime); break;
    default: break;
    }
}

void MapInterface::SetVisiblePointStyle(const char *name)
{
    CopyCut(screen_info.visible_point_style, name);
}

void MapInterface::SetVisiblePointText(const char *text)
{
    CopyCut(screen_info.visible_point_text, text);
}

void MapInterface::SetVisiblePointBgkColors(int32_t c1, int32_t c2, int32_t c3)
{
    screen_info.visible_point_colors[0] = c1;
    screen_info.visible_point_colors[1] = c2;
    screen_info.visible_point_colors[2] = c3;
}

int MapInterface::SetMarkedPoint(MapPoint mapPoint)
{
    screen_info.marked_point = mapPoint;
    return SetCenterMap(mapPoint.x, mapPoint.y, true);
}

int MapInterface::GetVisiblePointDistance()
{
    if (screen_info.marked_point == MapPoint(0, 0) || screen_info.visible_point == MapPoint(0, 0)
        || !screen_info.map_module)
        return 0;
    return GetDistanceMap(screen_info.marked_point, GpsToMap(screen_info.visible_point));
}

int MapInterface::GetDistanceMap(MapPoint a, MapPoint b)
{
    return GeoCoord::Distance(MapToGps(a), MapToGps(b));
}

int MapInterface::GetScaleBarLength(int metres)
{
    if (!screen_info.map_module)
        return 0;
    // A centre at the edge of the geographic range (a damaged area record)
    // holds the bar's far end at that edge, and a bar longer than the
    // pixels of an int is held at their end.
    const MapPoint c = MapToGps(screen_info.center);
    const MapPoint e(MapTruncToInt32(c.x + metres * kScaleBarDegreesPerMetre * 1000000.0L), c.y);
    const MapPoint a = screen_info.MapToScreen(GpsToMap(c));
    const MapPoint b = screen_info.MapToScreen(GpsToMap(e));
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return int(std::min(std::trunc(std::sqrt(dx * dx + dy * dy)), double(INT_MAX)));
}

double MapInterface::GetScaleBarPixelsPerMetre()
{
    if (!screen_info.map_module)
        return 0;
    // The bar runs east along the centre's latitude: micro-degrees of
    // longitude to map units by the area's x scale, map units to pixels by
    // the zoom's shift.
    const MapAreaStruct *area = screen_info.map_module->GetArea();
    if (area->scale_x == 0)
        return 0;
    const long double units = kScaleBarDegreesPerMetre * 1000000.0L * 100000.0L / std::abs((long double)area->scale_x);
    return double(std::ldexp(units, screen_info.zoom - screen_info.fit_shift));
}

bool MapInterface::SetGpsInScreen(MapPoint geographic)
{
    if (!screen_info.map_module)
        return false;
    const int x0 = int(std::trunc(screen_info.width * 0.1)), y0 = int(std::trunc(screen_info.height * 0.1));
    const int x1 = int(std::trunc(screen_info.width * 0.9)), y1 = int(std::trunc(screen_info.height * 0.9));
    const MapPoint m = GpsToMap(geographic);
    const MapPoint p = screen_info.MapToScreen(m);
    if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1) {
        Repaint();
        return false;
    }
    SetCenterMap(m.x, m.y, true);
    return true;
}

bool MapInterface::GetGpsInScreen(MapPoint geographic, double f)
{
    const ScreenBand band(screen_info.width, screen_info.height, f);
    const MapPoint p = screen_info.MapToScreen(GpsToMap(geographic));
    return p.x > band.x0 && p.x < band.x1 && p.y > band.y0 && p.y < band.y1;
}

bool MapInterface::HasScreenBand(double f) const
{
    const ScreenBand band(screen_info.width, screen_info.height, f);
    return band.x1 - band.x0 > 1 && band.y1 - band.y0 > 1;
}

// The links are read on the window's thread (the toolbar asks after every
// change): a damaged record met on the way ends the walk, as it ends a
// build, and the links before it stand.
int MapInterface::CountChildMapLinks()
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return 0;
    int count = 0;
    try {
        module->ForEachChildMapLink([&](const MapRecordPtr &) { ++count; });
    } catch (const MapException &) {
    }
    return count;
}

void MapInterface::GetChildMapsAt(MapList<MapText> &maps)
{
    if (!screen_info.map_module)
        return;
    GetChildMapsAt(maps, screen_info.ScreenToMap(MapPoint(screen_info.width / 2, screen_info.height / 2)));
}

void MapInterface::GetChildMapsAt(MapList<MapText> &maps, MapPoint p)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return;
    maps.clear();
    try {
        module->ForEachChildMapLink([&](const MapRecordPtr &rec) {
            // Link boxes are compared by their normalised corners: maps
            // store them either way round.
            const MapPoint a = MapReadPoint(rec.data(), 12), b = MapReadPoint(rec.data(), 20);
            const int x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
            const int y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
            if (x1 < p.x && p.x < x2 && y1 < p.y && p.y < y2)
                maps.push_back(MapText(MapObjectChildMapName(rec.as<MapObjectStruct>())));
        });
    } catch (const MapException &) {
        // As CountChildMapLinks: the links before a damaged record stand.
    }
}

void MapInterface::SetCenterCross(bool on)
{
    screen_info.center_cross = on;
    Repaint();
}

void MapInterface::SetDrawLayerLimit(bool on, int layer)
{
    // The drawing thread reads the limit: stop it before changing it.
    StopDrawThread();
    m_layerLimitOn = on;
    m_layerLimit = layer;
    ShowWholeMap(true);
}

void MapInterface::SetShowText(bool on)
{
    if (on == m_showTexts)
        return;
    StopDrawThread();
    m_showTexts = on;
    Rebuild();
}

bool MapInterface::IsHighlighted(int id) const
{
    for (int h : screen_info.highlighted)
        if (h == id)
            return true;
    return false;
}

MapPoint MapInterface::GpsToMap(MapPoint geographic) const
{
    MAP_ASSERT(screen_info.map_module != 0, "MapInterface");
    return MapAreaFromGps(*screen_info.map_module->GetArea(), geographic);
}

MapPoint MapInterface::MapToGps(MapPoint mapPoint) const
{
    MAP_ASSERT(screen_info.map_module != 0, "MapInterface");
    return MapAreaToGps(*screen_info.map_module->GetArea(), mapPoint);
}
