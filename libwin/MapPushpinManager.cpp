/*
 * Keeps, for one map, a list of pushpin object ids that runs parallel to the global pushpin
 * database's records, with -1 for a record not shown on this map. A static list of registered maps
 * lets a database change reach every map at once. The constructor registers the map, and the
 * destructor hides its pins and unregisters it. AddPushpin, UpdateRecordAt and DeleteRecordAt
 * change the database first, then pass the same record index to each registered map. So every list
 * must keep the database's length and order, and IndexOf turns an object id back into that shared
 * index.
 */
#include "libwin/MapPushpinManager.h"

#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"

#include <algorithm>

namespace {
std::vector<MapManager *> &Managers()
{
    // A function-local static is built on first use, so it is ready whenever the first constructor
    // registers a map.
    static std::vector<MapManager *> list;
    return list;
}
} // namespace

MapPushpinManager::MapPushpinManager(MapManager *manager) : map_manager(manager)
{
    MAP_ASSERT(manager, "MapPushpinManager");
    Register(manager);
}

MapPushpinManager::~MapPushpinManager()
{
    HideAll();
    Unregister(map_manager);
}

void MapPushpinManager::Register(MapManager *manager)
{
    MAP_ASSERT(manager, "MapPushpinManager");
    Managers().push_back(manager);
}

void MapPushpinManager::Unregister(MapManager *manager)
{
    MAP_ASSERT(manager, "MapPushpinManager");
    auto &list = Managers();
    // Counting before the erase lets the assert catch a map registered twice or never; every copy
    // is removed either way.
    const auto num = std::count(list.begin(), list.end(), manager);
    list.erase(std::remove(list.begin(), list.end(), manager), list.end());
    MAP_ASSERT(num == 1, "MapPushpinManager");
}

const std::vector<MapManager *> &MapPushpinManager::Registered()
{
    return Managers();
}

void MapPushpinManager::RefreshAll()
{
    for (MapManager *m : Managers()) {
        // Every map is hidden, so its list is emptied even without a loaded map, but only loaded
        // maps rebuild and repaint.
        m->HidePushpins();
        if (m->IsMapLoaded()) {
            m->ShowPushpins();
            m->Refresh();
        }
    }
}

bool MapPushpinManager::Shows(const MapPushpinRecord &record) const
{
    return map_manager->IsMapLoaded() && IsCategoryVisible(record.category);
}

void MapPushpinManager::TakeOff(int32_t id)
{
    if (id == -1)
        return;
    MapObjectStruct *r = map_manager->RemoveObject(id);
    // shown_ids only ever gets ids from AddPushpinObject or -1, so the removed object is taken as
    // a push-pin and freed here.
    delete reinterpret_cast<MapObjectPushPinStruct *>(r);
}

void MapPushpinManager::ShowRecord(const MapPushpinRecord *record)
{
    MAP_ASSERT(record, "MapPushpinManager");
    int32_t id = -1;
    if (Shows(*record))
        id = map_manager->AddPushpinObject(record->text, MapPoint(record->lon, record->lat), record->category);
    // -1 is still appended so that position N keeps standing for database record N.
    shown_ids.push_back(id);
}

void MapPushpinManager::RemoveAt(int index)
{
    if (index < 0 || index >= int(shown_ids.size()))
        return;
    const int32_t e = shown_ids[size_t(index)];
    if (e != -1) {
        TakeOff(e);
        map_manager->Refresh();
    }
    // The erase shifts later ids down one place, matching the database's own removal of the record
    // at this index.
    shown_ids.erase(shown_ids.begin() + index);
}

void MapPushpinManager::ReplaceAt(int index, const MapPushpinRecord *record)
{
    if (index < 0 || index >= int(shown_ids.size()))
        return;
    TakeOff(shown_ids[size_t(index)]);
    shown_ids[size_t(index)] =
        Shows(*record) ? map_manager->AddPushpinObject(record->text, MapPoint(record->lon, record->lat), record->category)
                       : -1;
}

int MapPushpinManager::IndexOf(int32_t id) const
{
    const auto it = std::find(shown_ids.begin(), shown_ids.end(), id);
    // -1 is refused because every hidden record shares it, so it names no single record.
    MAP_ASSERT(it != shown_ids.end() && id != -1, "MapPushpinManager");
    return int(it - shown_ids.begin());
}

MapPushpinRecord *MapPushpinManager::GetRecord(int32_t id)
{
    return &MapGlobalPushpinDatabase->GetRecord(IndexOf(id));
}

bool MapPushpinManager::AddPushpin(const MapPushpinRecord &record)
{
    if (!MapGlobalPushpinDatabase->Add(record))
        return false;
    // The record Add just stored is read back as the last one, so each map appends at the same end
    // of its list.
    const MapPushpinRecord &stored = MapGlobalPushpinDatabase->GetRecord(MapGlobalPushpinDatabase->GetRecordCount() - 1);
    for (MapManager *m : Managers())
        m->ShowPushpinRecord(stored);
    return true;
}

void MapPushpinManager::UpdatePushpin(int32_t id)
{
    UpdateRecordAt(IndexOf(id));
}

void MapPushpinManager::DeletePushpin(int32_t id)
{
    DeleteRecordAt(IndexOf(id));
}

void MapPushpinManager::UpdateRecordAt(int i)
{
    const MapPushpinRecord &record = MapGlobalPushpinDatabase->GetRecord(i);
    for (MapManager *m : Managers())
        m->ReplacePushpinAt(i, record);
}

void MapPushpinManager::DeleteRecordAt(int i)
{
    // The database shrinks first; each map then drops its entry at i to stay aligned.
    MapGlobalPushpinDatabase->Delete(i);
    for (MapManager *m : Managers()) {
        MAP_ASSERT(m != NULL, "MapPushpinManager");
        m->RemovePushpinAt(i);
    }
}

void MapPushpinManager::ShowAll()
{
    HideAll();
    if (!map_manager->IsMapLoaded() || !MapGlobalPushpinDatabase)
        return;
    const MapAreaStruct *a = map_manager->GetMapModule()->GetArea();
    for (const MapPushpinRecord &r : MapGlobalPushpinDatabase->GetRecords()) {
        const MapPoint p = map_manager->GpsToMap(MapPoint(r.lon, r.lat));
        // The bounds are strict: with min_x 0, a pin mapped to x 0 counts as outside and gets -1.
        if (a->min_x < p.x && p.x < a->max_x && a->min_y < p.y && p.y < a->max_y)
            ShowRecord(&r);
        else
            shown_ids.push_back(-1);
    }
}

void MapPushpinManager::HideAll()
{
    // Without a loaded map, ids are dropped without removing any objects.
    for (int32_t id : shown_ids)
        if (id != -1 && map_manager->IsMapLoaded())
            TakeOff(id);
    shown_ids.clear();
}

bool MapPushpinManager::IsCategoryVisible(int category) const
{
    // An unknown category number cannot index the flags, so it is treated as visible.
    if (category < 0 || category >= kCategoryLimit)
        return true;
    return !hidden_categories[size_t(category)];
}

void MapPushpinManager::SetCategoryVisible(int category, bool visible)
{
    if (category < 0 || category >= kCategoryLimit)
        return;
    hidden_categories[size_t(category)] = !visible;
}
