// MapManager: run-time objects, the followed vehicle, traces, vehicle
// markers, the navigation trace, push-pins and hints.
#include "libwin/MapManager.h"

#include "libwin/MapData.h"
#include "libwin/MapDefs.h"
#include "libwin/MapInterface.h"
#include "libwin/MapObject.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"

#include <cstdint>
#include <cstdlib>

// ---------------------------------------------------------------- run-time objects

int32_t MapManager::AddObject(MapObjectStruct *record, const MapText &text)
{
    if (!map_interface || !map_module)
        return -1;
    // Pausing stops the drawing thread while the set of run-time objects changes; when the pause
    // ends, the build starts again and shows the new object. Without a view or a map, the call
    // returns -1 before it pauses anything.
    DrawingPause pause(this);
    return map_module->AddObject(record, text, true);
}

MapObjectStruct *MapManager::RemoveObject(int32_t id)
{
    DrawingPause pause(this);
    // A removed object that is highlighted has its highlight cleared first. This step is skipped
    // while this manager holds the build lock (m_buildLockDepth above 0).
    if (map_interface && m_buildLockDepth == 0 && map_interface->IsHighlighted(id))
        map_interface->HighlightText(MapText());
    // Unlike AddObject, there is no null check here, only an assertion that a map is open.
    MAP_ASSERT(map_module != NULL, "MapManager");
    // The record is read before RemoveObject, so the returned pointer is the one the object held.
    const MapRecordPtr r = map_module->GetObjectAt(id);
    auto *record = const_cast<MapObjectStruct *>(r.as<MapObjectStruct>());
    map_module->RemoveObject(id);
    return record;
}

int32_t MapManager::GetFirstObject()
{
    // Returns -1 when no map is open.
    return map_module ? map_module->GetFirstObject() : -1;
}

int MapManager::RegisterStyle(const MapPenStyle &pen, const MapBrushStyle &brush)
{
    // The palette is read by the build.
    BuildLock lock(this);
    // The palette index is cut to 16 bits. For example, an index of 70000 comes back as 4464.
    // Without a map the result is 0. The build lock covers the call because the build reads the
    // palette.
    return map_module ? uint16_t(map_module->AddPaletteStyle(pen, brush)) : 0;
}

int32_t MapManager::AddPushpinObject(const MapText &text, MapPoint g, int category)
{
    if (!map_interface || !map_module)
        return -1;
    DrawingPause pause(this);
    auto *r = new MapObjectPushPinStruct{};
    // The record is filled field by field. Its text stays -1 because the label is passed to
    // AddObject on its own.
    r->header.size = 28;
    r->header.type = MAP_OBJECT_PUSHPIN;
    r->header.text = -1;
    // The push-pin is stored in map units of the open file. The micro-degree point is converted
    // through the open map, so the same g lands elsewhere on another map.
    const MapPoint m = GpsToMap(g);
    r->x = m.x;
    r->y = m.y;
    // The category travels in the record's value field.
    r->value = category;
    const int32_t id = map_module->AddObject(&r->header, text, true);
    // Refresh repaints so the new pin shows. The id from AddObject is returned as it is.
    Refresh();
    return id;
}

int32_t MapManager::FindPushpinAtScreen(MapPoint s)
{
    if (!map_interface || !map_module)
        return -1;
    // The nearest run-time object in the finer of map units and pixels: at
    // a close scale, where a map unit covers many pixels, the objects of the
    // units around the mouse's lie at distances its unit does not tell. A
    // push-pin then counts within 20 pixels of the pixel it is drawn at, as
    // pixels: at a close scale 20 pixels come to no map unit at all.
    constexpr int64_t kTolerance = 20;
    const MapScreenInfo &view = map_interface->screen_info;
    // FrameAt gives the frame and position used to search at the finer of map units and pixels.
    const MapScreenInfo::PixelFrame frame = view.FrameAt(s);
    // The search looks at the nearest run-time object of any kind. When that object is not a
    // push-pin, -1 is returned even if a push-pin lies within the tolerance.
    const int32_t id = map_module->FindNearestObject(frame.frame, frame.at);
    if (id == -1)
        return -1;
    const MapRecordPtr r = map_module->GetObjectAt(id);
    if (!r || MapObjectTypeOf(r.data()) != MAP_OBJECT_PUSHPIN)
        return -1;
    // The pin's map point is read from the record and brought back to pixels. The test then
    // compares screen positions, which stay meaningful at any scale.
    const MapPoint at = view.MapToScreen(MapReadPoint(r.data(), 12));
    // The subtraction is done in 64 bits so that far-off pixels cannot overflow. Example: a pin
    // drawn at (100,100) is found from the mouse at (115,90), since 15 and 10 are both below 20.
    // It is not found from (120,100), since 20 is not below 20.
    if (std::abs(int64_t(at.x) - s.x) < kTolerance && std::abs(int64_t(at.y) - s.y) < kTolerance)
        return id;
    return -1;
}

// ---------------------------------------------------------------- followed vehicle

bool MapManager::SetVisiblePoint(MapPoint g)
{
    // The point is kept even without a view, so a later SetVisiblePointEnabled(true) can move to
    // it.
    visible_point = g;
    {
        // The view's copy is changed under the build lock because the drawing thread reads it.
        BuildLock lock(this);
        if (map_interface)
            map_interface->SetVisiblePoint(g);
    }
    // When following, CheckInMapGps may move the view or change the map, and its result is
    // returned. When not following, the result is false.
    if (follow_visible_point && map_interface)
        return CheckInMapGps(visible_point, true);
    return false;
}

MapPoint MapManager::GetVisiblePoint()
{
    // This reads the view's copy, not visible_point, and asserts that a view is attached.
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->GetVisiblePoint();
}

void MapManager::SetVisiblePointEnabled(bool on)
{
    follow_visible_point = on;
    // Enabling following brings the last stored point into view at once.
    if (on && map_interface)
        CheckInMapGps(visible_point, true);
}

void MapManager::SetVisiblePointStyle(const char *picture, bool repaint)
{
    {
        BuildLock lock(this);
        if (map_interface)
            map_interface->SetVisiblePointStyle(picture);
    }
    // The repaint happens after the block above has released the build lock.
    if (repaint)
        Refresh();
}

const char *MapManager::GetVisiblePointStyle()
{
    MAP_ASSERT(map_interface != 0, "MapManager");
    return map_interface->GetVisiblePointStyle();
}

void MapManager::SetVisiblePointText(const char *text)
{
    BuildLock lock(this);
    if (map_interface)
        map_interface->SetVisiblePointText(text);
}

void MapManager::SetIsVisiblePoint(bool on)
{
    BuildLock lock(this);
    if (map_interface)
        map_interface->SetIsVisiblePoint(on);
}

bool MapManager::GetIsVisiblePoint()
{
    // The flag is read straight from the view's screen settings. Without a view the result is
    // false.
    return map_interface && map_interface->screen_info.show_visible_point;
}

void MapManager::SetVisiblePointBgkColors(int32_t alpha, int32_t colour, int32_t frame)
{
    BuildLock lock(this);
    if (map_interface)
        map_interface->SetVisiblePointBgkColors(alpha, colour, frame);
}

int MapManager::GetVisiblePointDistance()
{
    // Returns 0 unless both a view and a map are present.
    return map_interface && map_module ? map_interface->GetVisiblePointDistance() : 0;
}

// ---------------------------------------------------------------- position trace

bool MapManager::IsTraceDisplayed()
{
    return position_trace && position_trace->IsShown();
}

void MapManager::DisplayTrace(bool on)
{
    // Each trace setter below does nothing without a position trace. Each takes the build lock
    // because the drawing thread reads the trace.
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->Show(on);
}

void MapManager::ClearTrace()
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->Clear();
}

bool MapManager::IsLogTrace()
{
    return position_trace && position_trace->IsLogging();
}

void MapManager::LogTrace(bool on)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->SetLogging(on);
}

void MapManager::AddPointToTrace(MapPoint g, const MapText &text, int value)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->AddPoint(g.x, g.y, text, value, true);
}

void MapManager::AddPointsToTrace(const std::vector<MapTracePoint> &list)
{
    if (!position_trace)
        return;
    // One lock is held for the whole list, so a layer boundary never falls between two of its
    // points.
    BuildLock lock(this);
    position_trace->AddPoints(list);
}

void MapManager::ReserveTracePoints(size_t n)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->Reserve(n);
}

void MapManager::SetTraceObjectType(int type)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->SetType(type);
}

void MapManager::SetTracePointPicture(int value, const MapText &picture)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->SetPointPicture(value, picture);
}

MapText MapManager::GetTracePointPicture(int value)
{
    return position_trace ? position_trace->GetPointPicture(value) : MapText();
}

void MapManager::SetTracePointBgkColors(int value, int alpha, uint32_t colour, uint32_t frame)
{
    if (!position_trace)
        return;
    BuildLock lock(this);
    position_trace->SetPointBgkColors(value, alpha, colour, frame);
}

void MapManager::ReadTraceFromFile(const MapText &fileName)
{
    // Loading and saving as NMEA go straight to the trace; no build lock is taken here.
    if (position_trace)
        position_trace->LoadNmea(fileName);
}

void MapManager::SaveTraceToFile(const MapText &fileName)
{
    if (position_trace)
        position_trace->SaveNmea(fileName);
}

int MapManager::GetNearestTracePoint(MapPoint s)
{
    // s is a screen point. The result is -1 without a trace, a view or a map.
    if (!position_trace || !map_interface || !map_module)
        return -1;
    return position_trace->FindNearestPoint(s);
}

// ---------------------------------------------------------------- vehicle markers

void MapManager::ClearViolateObjects()
{
    // Unlike the other marker calls, clearing also needs a view. It turns logging and display back
    // on so that markers added next are recorded and shown.
    if (!marker_trace || !map_interface)
        return;
    BuildLock lock(this);
    marker_trace->Clear();
    marker_trace->SetLogging(true);
    marker_trace->Show(true);
}

void MapManager::AddViolateObject(MapPoint g, const MapText &text, int id)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    // Any marker already under this id is deleted first, so the new one takes its place.
    marker_trace->DeletePoint(id);
    marker_trace->AddPoint(g.x, g.y, text, id, true);
}

void MapManager::DelViolateObject(int id)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    marker_trace->DeletePoint(id);
}

void MapManager::SetViolateObjectType(int type)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    marker_trace->SetType(type);
}

void MapManager::SetViolateObjectPoint(int id, MapPoint g)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    // Moving an unknown id adds a marker for it with empty text.
    if (!marker_trace->SetPointPosition(id, g.x, g.y))
        marker_trace->AddPoint(g.x, g.y, MapText(), id, true);
}

void MapManager::SetViolateObjectBgkColors(int id, int alpha, uint32_t colour, uint32_t frame)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    marker_trace->SetPointBgkColors(id, alpha, colour, frame);
}

void MapManager::SetViolateObjectPicture(int id, const MapText &picture)
{
    if (!marker_trace)
        return;
    BuildLock lock(this);
    marker_trace->SetPointPicture(id, picture);
}

MapText MapManager::GetViolateObjectPicture(int id)
{
    return marker_trace ? marker_trace->GetPointPicture(id) : MapText();
}

int MapManager::GetNearestViolateObject(MapPoint s)
{
    if (!marker_trace || !map_interface || !map_module)
        return -1;
    return marker_trace->FindNearestPoint(s);
}

// ---------------------------------------------------------------- navigation trace

int MapManager::AddTrace()
{
    // The manager keeps the trace pointer and returns its index. The shown code only appends, so
    // earlier indices stay valid.
    traces.push_back(new MapGpsTrace(this));
    return int(traces.size()) - 1;
}

void MapManager::InitNavTrace()
{
    // Each call appends a fresh trace and points nav_trace_index at it. A trace made by an earlier
    // call stays in traces.
    nav_trace_index = AddTrace();
    MapGpsTrace *t = traces[size_t(nav_trace_index)];
    t->SetLogging(true);
    t->Show(true);
    t->SetType(17);
}

MapGpsTrace *MapManager::NavTrace() const
{
    // Gives nullptr until InitNavTrace has run, so the two navigation calls below then do nothing.
    return nav_trace_index >= 0 && nav_trace_index < int(traces.size()) ? traces[size_t(nav_trace_index)] : nullptr;
}

void MapManager::AddPointToNavTrace(MapPoint g)
{
    if (MapGpsTrace *t = NavTrace()) {
        BuildLock lock(this);
        t->AddPoint(g.x, g.y, MapText(), 0, true);
    }
}

void MapManager::ClearNavTrace()
{
    if (MapGpsTrace *t = NavTrace()) {
        BuildLock lock(this);
        t->Clear();
    }
}

// ---------------------------------------------------------------- push-pins

MapPushpinRecord *MapManager::GetPushpinRecord(int32_t id)
{
    // The push-pin calls forward to the push-pin manager. Without one they do nothing or return
    // nullptr or false.
    return pushpin_manager ? pushpin_manager->GetRecord(id) : nullptr;
}

void MapManager::DeletePushpin(int32_t id)
{
    if (pushpin_manager)
        pushpin_manager->DeletePushpin(id);
}

void MapManager::UpdatePushpin(int32_t id)
{
    if (pushpin_manager)
        pushpin_manager->UpdatePushpin(id);
}

void MapManager::DeletePushpinRecord(int index)
{
    // This call and the next are static and work by database index, so they run even without a
    // push-pin manager.
    MapPushpinManager::DeleteRecordAt(index);
}

void MapManager::UpdatePushpinRecord(int index)
{
    MapPushpinManager::UpdateRecordAt(index);
}

bool MapManager::AddPushpin(const MapPushpinRecord &record)
{
    return pushpin_manager && pushpin_manager->AddPushpin(record);
}

void MapManager::SetPushpinCategoryVisible(int category, bool visible)
{
    if (pushpin_manager)
        pushpin_manager->SetCategoryVisible(category, visible);
}

bool MapManager::IsPushpinCategoryVisible(int category)
{
    return pushpin_manager && pushpin_manager->IsCategoryVisible(category);
}

void MapManager::HidePushpins()
{
    if (pushpin_manager)
        pushpin_manager->HideAll();
}

void MapManager::ShowPushpins()
{
    if (pushpin_manager)
        pushpin_manager->ShowAll();
}

void MapManager::ShowPushpinRecord(const MapPushpinRecord &record)
{
    if (pushpin_manager)
        pushpin_manager->ShowRecord(&record);
}

void MapManager::ReplacePushpinAt(int index, const MapPushpinRecord &record)
{
    if (pushpin_manager)
        pushpin_manager->ReplaceAt(index, &record);
}

void MapManager::RemovePushpinAt(int index)
{
    if (pushpin_manager)
        pushpin_manager->RemoveAt(index);
}

void MapManager::SetShowPushpins(bool on)
{
    // Only the view's flag is set here; nothing is repainted or locked.
    if (map_interface)
        map_interface->screen_info.show_pushpins = on;
}

bool MapManager::GetShowPushpins()
{
    return map_interface && map_interface->screen_info.show_pushpins;
}

// ---------------------------------------------------------------- hints

MapText MapManager::GetObjectHint(MapPoint s, QPainter *dc)
{
    if (!map_interface || !map_module)
        return MapText();
    // The lock covers both the search and the highlighting, so the map's objects cannot change
    // between them.
    BuildLock lock(this);
    // 15 pixels either side of the mouse, measured in the finer of map units
    // and pixels: at a close scale the span comes to no map unit at all.
    // Beside a plan at an edge of the 32-bit units the mouse may lie over
    // units beyond them, which the frame holds as they are.
    constexpr int kReach = 15;
    const MapScreenInfo::PixelFrame frame = map_interface->screen_info.FrameAt(s);
    // The span is the full width of the box, 2 × 15 = 30 pixels, clamped into 32 bits for
    // FindHintObject.
    const int32_t span = MapClamp32(frame.Pixels(2 * kReach));
    // A damaged part of the map file met on the way refuses the hint (no
    // hint), or ends the highlighting of its objects (the hint stands).
    MapText text;
    try {
        // A hint is looked up at the view's current zoom. When nothing is found, the result is an
        // empty text and nothing is highlighted.
        const int32_t id = map_module->FindHintObject(frame.frame, frame.at, span, span, map_interface->GetZoom());
        if (id == -1)
            return MapText();
        const MapRecordPtr r = map_module->GetObjectAt(id);
        if (!r)
            return MapText();
        text = map_module->GetText(r.as<MapObjectStruct>()->text);
    } catch (const MapException &) {
        return MapText();
    }
    try {
        // Every object carrying the hint's text is drawn. FindNextObject carries on the walk begun
        // by FindFirstObject until it yields -1. With a null dc, the text is returned and nothing
        // is drawn.
        const int32_t t = map_module->FindText(text);
        if (t != -1 && dc) {
            for (int32_t o = map_module->FindFirstObject(t, -1); o != -1; o = map_module->FindNextObject()) {
                const MapRecordPtr obj = map_module->GetObjectAt(o);
                if (obj)
                    map_interface->DrawObjectOn(dc, obj.as<MapObjectStruct>());
            }
        }
    } catch (const MapException &) {
    }
    return text;
}
