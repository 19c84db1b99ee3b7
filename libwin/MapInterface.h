#pragma once
// The abstract map view: the geometry of one screen over one map module, the
// zoom level and the centre, the conversions between geographic micro-degrees,
// map units and screen pixels, the layers visible at the current zoom, the
// visible point (the followed vehicle), the marked point, the highlighted
// objects and the counter that suspends display. The drawing machinery
// (locks, drawing thread, image building, one drawing operation per object
// type) is declared here and implemented by MapInterfaceWindowsNT.
//
// Coordinate spaces (MapPoint):
//   geographic  micro-degrees, x longitude, y latitude;
//   map units   the map file's plane (area record of the module); a north-up
//               map has y growing southward, so no axis is ever flipped;
//   plane pixels map units shifted by the zoom: one pixel covers
//               2^(fit shift - zoom) map units; level 0 shows the whole map;
//   screen pixels plane pixels minus the origin (top-left screen corner).
//
// Threads: everything here runs on the thread that owns the window. Every
// operation that changes the geometry (zoom, centre, origin, screen size,
// module, visible layers, text display) first stops the drawing thread, so a
// build never sees the geometry change under it. The visible point, its
// style and the highlight list are read by the drawing code; their owners
// change them under the build lock.

#include "libwin/MapDefs.h"
#include "libwin/MapModule.h"

#include "common/Statistics.h"

class QPainter;

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Run-time objects carry ids with these bits set (the combined module).
constexpr uint32_t MAP_COMBINED_MODULE_MASK = 0xF0000000u;
inline bool MapIsRuntimeId(int32_t id)
{
    return (uint32_t(id) & MAP_COMBINED_MODULE_MASK) != 0;
}

// Shifts of 32-bit plane coordinates. A shift by 32 or more is what the
// fit shift of a huge map or a deep zoom can ask for; it must not be
// undefined: left shifts wrap like the 32-bit arithmetic they stand for.
inline int32_t MapShiftLeft(int32_t v, int s)
{
    if (s >= 32)
        return 0;
    return int32_t(uint32_t(v) << s);
}

inline int32_t MapShiftRight(int32_t v, int s)
{
    if (s >= 32)
        return v < 0 ? -1 : 0;
    return v >> s;
}

// v shifted left by s (a count of 0 or more) in 64 bits: exact while the
// result is within 2^60, held there beyond (far past any 32-bit value, and
// the difference of two such values still fits).
inline int64_t MapShiftLeft64(int64_t v, int s)
{
    constexpr int64_t far = int64_t(1) << 60;
    if (v == 0)
        return 0;
    if (s >= 60 || v >= (far >> s) || v <= -(far >> s))
        return v < 0 ? -far : far;
    return v * (int64_t(1) << s);
}

// A pixel past 2^30 (a far point at a deep zoom, or beside a plan at an
// edge of the map units) is held there: far off any screen, with room left
// in 32 bits for the offsets the drawing adds to a pixel (a picture's, a
// label's, the marked cross's).
constexpr int64_t MAP_FAR_PIXEL = int64_t(1) << 30;
inline int32_t MapHoldPixel(int64_t v)
{
    return int32_t(v < -MAP_FAR_PIXEL ? -MAP_FAR_PIXEL : v > MAP_FAR_PIXEL ? MAP_FAR_PIXEL : v);
}

// The screen geometry of a view and what its drawing code reads per layer.
struct MapScreenInfo
{
    int32_t width = 210;
    int32_t height = 190;
    MapPoint origin{0, 0};        // plane pixel of the top-left screen corner
    MapPoint center_pixels{0, 0}; // centre in plane pixels
    MapPoint map_min{0, 0};       // map box, map units (area record)
    MapPoint map_max{0, 0};
    MapPoint64 map_extent{0, 0};   // in 64 bits: an area may be wider than 2^31 units
    MapPoint cluster_size{0, 0};  // of the layer being drawn
    int32_t cluster_x = 0;
    int32_t cluster_y = 0;
    int32_t zoom = 0;
    int32_t fit_shift = 0;
    MapPoint center{0, 0};        // map units
    MapModule *map_module = nullptr;

    MapPoint visible_point{0, 0}; // geographic; (0,0) = none
    bool show_visible_point = false;
    char visible_point_style[128] = {};
    char visible_point_text[128] = {};
    MapPoint marked_point{0, 0};         // map units; (0,0) = none
    MapPoint marked_picture_point{0, 0}; // map units; set from a geographic position
    bool highlight_box = false;
    MapList<int> highlighted;            // object addresses, or run-time ids
    bool center_cross = false;
    // Layers visible at the current zoom, ascending; count -1 until the first
    // zoom computes it. The list grows with the module (no fixed 300 limit).
    std::vector<int> visible_layers;
    int32_t visible_layer_count = -1;
    bool show_pushpins = true;
    int32_t trace_point_style = 0; // line-trace marks: 0 squares, else circles

    // Style of the layer being drawn, filled per layer by the drawing code.
    MapPenStyle layer_pen;
    MapBrushStyle layer_brush;
    int32_t layer_add_width = 0;
    int32_t layer_text_color = 0;
    int32_t layer_text_bk = 0xFFFFFF;
    MapXMLLayer layer_style;

    double color_factor = 0.9; // grey blend of layer colours
    MapPoint drag_offset{0, 0}; // pixels the user is dragging the map by
    int32_t visible_point_colors[3] = {0, 0, 0};

    // Map units to screen pixels and back at the current zoom and origin.
    // The plane pixels of a deep zoom run past 32 bits (the origin holds
    // them wrapped round), so both are worked out from the centre, exactly,
    // in 64 bits: a pixel is (m - centre) shifted plus the centre's pixel
    // (centre pixels - origin), and back. Beside a plan at an edge of the
    // 32-bit units a pixel may stand for units beyond them, and a far point
    // for a pixel beyond 32 bits: ScreenToMapExact gives those units as they
    // are, ScreenToMap holds them at the edge of the 32-bit range and
    // MapToScreen its pixels at MAP_FAR_PIXEL, instead of wrapping round to
    // the far end of the range.
    MapPoint MapToScreen(MapPoint m) const;
    MapPoint ScreenToMap(MapPoint p) const;
    MapPoint64 ScreenToMapExact(MapPoint p) const;

    // Pixel p in the finer of the map units and the pixels, to measure
    // distances from it (MapObjectDistanceIn) with a tolerance in pixels that
    // never comes to nothing. Where a pixel covers 2^s map units: the map
    // units themselves, p at the units under it (ScreenToMapExact), a pixel
    // 2^s units long. Where a map unit covers 2^s pixels: the pixels, counted
    // from the one where the map unit under p starts, a pixel one unit long.
    struct PixelFrame
    {
        MapFrame frame;
        MapPoint64 at;
        int pixelShift = 0; // a pixel is 2^pixelShift units of the frame
        int64_t Pixels(int n) const { return MapShiftLeft64(n, pixelShift); }
    };
    PixelFrame FrameAt(MapPoint p) const;

    // MapToScreen for a long run of points (a trace's): the zoom's shift,
    // the centre and its pixel are taken once.
    class Projection
    {
    public:
        explicit Projection(const MapScreenInfo &s);
        MapPoint operator()(MapPoint m) const
        {
            return {MapHoldPixel(Offset(m.x, m_center.x) + m_centerPixel.x),
                    MapHoldPixel(Offset(m.y, m_center.y) + m_centerPixel.y)};
        }

    private:
        // Plane pixels from the centre's to v's.
        int64_t Offset(int32_t v, int32_t c) const
        {
            if (m_left)
                return MapShiftLeft64(int64_t(v) - c, m_shift);
            return (int64_t(v) >> m_shift) - (int64_t(c) >> m_shift);
        }
        bool m_left = true;
        int m_shift = 0;
        MapPoint m_center{0, 0};
        MapPoint64 m_centerPixel{0, 0};
    };
};

class MapInterface
{
public:
    MapInterface();
    virtual ~MapInterface();
    MapInterface(const MapInterface &) = delete;
    MapInterface &operator=(const MapInterface &) = delete;

    virtual int GetMinZoom();
    virtual int GetMaxZoom();
    virtual int SetZoom(int level, bool redraw = true);
    virtual int GetZoom();
    virtual int ZoomBy(double step, bool redraw = true);
    virtual int SetCenterGps(int x, int y, bool redraw = true);
    virtual int SetCenterMap(int x, int y, bool redraw = true);
    virtual MapPoint GetCenterGps();
    virtual MapPoint GetCenterMap();
    // Gives the view a module and shows the whole of it. All or nothing: a
    // module whose first build fails on the window's thread (a damaged
    // record of its first layer, of its zoom table) throws here with the
    // view as it was before.
    virtual void SetMapModule(MapModule *module);
    virtual MapModule *GetMapModule();
    virtual void SetScreenSize(int width, int height);
    virtual MapPoint GetScreenSize();
    virtual void ZoomToBox(int x1, int y1, int x2, int y2);
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void LockBuild() = 0;
    virtual void UnlockBuild() = 0;
    virtual void SetBaseFontHeight(int height) = 0;
    virtual int GetBaseFontHeight() = 0;
    virtual int Rebuild() = 0;
    virtual int Repaint() = 0;
    virtual void MakeImage() = 0;
    virtual void StartDrawThread() = 0;
    virtual void StopDrawThread() = 0;
    virtual int SetMarkedPointGps(int x, int y);
    virtual bool HighlightText(const MapText &text) = 0;
    // Places of the highlighted objects: a description and a geographic
    // point per place, and the place records (city, region, point).
    struct Place
    {
        MapText city;
        MapText region;
        MapPoint point;
    };
    virtual void GetHighlightPlaces(MapList<MapText> &texts, MapList<MapPoint> &points, MapList<Place> &places);
    virtual void DrawType2(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType7(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType4(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawBoxObject(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType3(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType22(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType1(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType12(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType14(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType13(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType15(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType11(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual void DrawType9(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) = 0;
    virtual int GetLayersDrawn() = 0;
    // Draws one object highlighted straight onto a painter (the hint of the
    // object under the mouse); the view's image is not touched.
    virtual void DrawObjectOn(QPainter *, const MapObjectStruct *) {}
    virtual void CreateFonts() = 0;
    virtual int GetFontCharSet();
    // Display suspension: StopDisplay counts one more nested pause and stops
    // the drawing thread; StartDisplay ends one, and at the end of the
    // outermost it starts the build that drawing the view still needs
    // (IsDrawingDue), whether it was running when the pause began, asked for
    // during it, or stopped half way by anything else. Both are no-ops on
    // the drawing thread itself. A StopDisplay that throws leaves the counter
    // as it was.
    virtual int StopDisplay();
    virtual bool StartDisplay();

    void ShowWholeMap(bool redraw = true);
    bool IsLayerVisible(int layer, int zoom);
    void DrawObject(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime);
    void SetVisiblePoint(MapPoint geographic) { screen_info.visible_point = geographic; }
    MapPoint GetVisiblePoint() const { return screen_info.visible_point; }
    void SetVisiblePointStyle(const char *name);
    const char *GetVisiblePointStyle() const { return screen_info.visible_point_style; }
    void SetVisiblePointText(const char *text);
    void SetIsVisiblePoint(bool on) { screen_info.show_visible_point = on; }
    void SetVisiblePointBgkColors(int32_t c1, int32_t c2, int32_t c3);
    int SetMarkedPoint(MapPoint mapPoint);
    int GetVisiblePointDistance();
    int GetDistanceMap(MapPoint a, MapPoint b);
    int GetScaleBarLength(int metres);
    // The length of a metre of the scale bar in pixels, unrounded: the
    // measure of GetScaleBarLength without its whole micro-degrees, map
    // units and pixels, which at the deepest zooms (a map unit of about a
    // metre drawn hundreds of pixels long) are as long as the bar. 0 without
    // a map.
    double GetScaleBarPixelsPerMetre();
    bool SetGpsInScreen(MapPoint geographic);
    bool GetGpsInScreen(MapPoint geographic, double fraction);
    // Whether any pixel lies inside the band GetGpsInScreen tests: a view
    // squeezed to a strip (its surface not laid out yet) has none.
    bool HasScreenBand(double fraction) const;
    int CountChildMapLinks();
    void GetChildMapsAt(MapList<MapText> &maps);
    void GetChildMapsAt(MapList<MapText> &maps, MapPoint mapPoint);
    void SetCenterCross(bool on);
    bool GetCenterCross() const { return screen_info.center_cross; }
    void SetDrawLayerLimit(bool on, int layer);
    bool GetDrawLayerLimit() const { return m_layerLimitOn; }
    int GetDrawLayerLimitLayer() const { return m_layerLimit; }
    void SetShowText(bool on);
    bool GetShowText() const { return m_showTexts; }
    bool IsHighlighted(int id) const;

    // Geographic micro-degrees and map units through the module's area
    // record (truncating toward zero); need an open module.
    MapPoint GpsToMap(MapPoint geographic) const;
    MapPoint MapToGps(MapPoint mapPoint) const;

    int StopDisplayCounter() const { return stop_display_counter; }
    bool IsDrawThreadRunning() const { return IsThread.load(); }
    // Whether the caller runs on the view's drawing thread (in a build).
    bool OnDrawThread() const;
    // Whether drawing the view was asked for is still to be done: true from
    // the moment a build is asked for (also while it waits for a suspended
    // display) until a build ends on its own (whole, or as far as a damaged
    // map let it). A build stopped half way leaves it true; a change of zoom
    // or centre made without redraw asks for no drawing and clears it (its
    // caller rebuilds when it is done).
    bool IsDrawingDue() const { return m_drawingDue.load(); }

    MapScreenInfo screen_info;

protected:
    // What the view shows of its module: the module, the position, zoom
    // and marks over it, and whether its picture is still to be drawn.
    // RestoreModule stops the drawing thread and puts it all back; the
    // picture is left as it is unless a build since KeepModule has touched
    // it, which makes drawing it due again. Kept and restored on the
    // window's thread.
    class KeptModule
    {
        friend class MapInterface;
        MapScreenInfo screen;
        int drawnBytes = 0;
        int maxZoom = -1;
        bool drawingDue = false;
        bool pendingRebuild = false;
        unsigned buildsStarted = 0;
    };
    KeptModule KeepModule();
    void RestoreModule(const KeptModule &kept);

    // The module's area record as the view holds it: its corners, and its
    // extent in 64 bits.
    void TakeArea(MapModule &module);
    void RecomputeOrigin();
    // The end of a change of zoom or centre: Rebuild when asked to redraw;
    // without redraw no drawing is due (IsDrawingDue).
    int Redraw(bool redraw);

    MapBitVector m_drawn;          // one bit per 4 bytes of the map file
    bool m_showTexts = false;
    bool m_layerLimitOn = false;
    int m_layerLimit = 0;
    std::atomic<bool> IsThread{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_drawingDue{false};
    // The drawing thread's id while it runs (set by the thread itself).
    std::atomic<std::thread::id> m_drawThread{};
    // Read by the drawing thread's closing repaint while the window's thread
    // may be suspending the display.
    std::atomic<int> stop_display_counter{0};
    std::atomic<bool> m_pendingRebuild{false};
    std::atomic<bool> m_pendingRepaint{false};
    // Builds that cleared the image to draw it anew (counted on the
    // window's thread, which starts them).
    unsigned m_buildsStarted = 0;
    Statistics m_statistics;

private:
    int m_maxZoom = -1; // cached highest zoom of the module, -1 = not known
};
