#pragma once
// Shows the one push-pin database on one map. Each MapManager owns one
// MapPushpinManager, which keeps for every database record the run-time
// object id of its push-pin on that map (-1 when not shown) and the set of
// categories the map hides. All of them are registered in one list, so that
// adding, changing or deleting a user object through any map updates every
// map at once.
//
// A change of the database by other means (loading a file, clearing it) is
// followed by RefreshAll, which rebuilds the lists of every registered map,
// so no map acts on a stale index; the global database's Load and Clear run
// it themselves.

#include "libwin/MapDefs.h"

#include <vector>

class MapManager;
struct MapPushpinRecord;

class MapPushpinManager
{
public:
    // Categories 0..kCategoryLimit-1 can be hidden per map.
    static constexpr int kCategoryLimit = 1008;

    explicit MapPushpinManager(MapManager *manager);
    ~MapPushpinManager();
    MapPushpinManager(const MapPushpinManager &) = delete;
    MapPushpinManager &operator=(const MapPushpinManager &) = delete;

    static void Register(MapManager *manager);
    static void Unregister(MapManager *manager);
    static const std::vector<MapManager *> &Registered();
    // HideAll and ShowAll on every registered map with an open map, and a
    // repaint of each; after a bulk change of the database (a file read,
    // the database cleared).
    static void RefreshAll();

    void ShowRecord(const MapPushpinRecord *record);
    void RemoveAt(int index);
    void ReplaceAt(int index, const MapPushpinRecord *record);
    int IndexOf(int32_t id) const;
    MapPushpinRecord *GetRecord(int32_t id);
    bool AddPushpin(const MapPushpinRecord &record);
    void UpdatePushpin(int32_t id);
    void DeletePushpin(int32_t id);
    // The same for the record at a database index, on every registered map
    // whatever ids they show it by (a map that changed to another plan
    // shows every record under a new id).
    static void UpdateRecordAt(int index);
    static void DeleteRecordAt(int index);
    void ShowAll();
    void HideAll();
    // Categories outside 0..kCategoryLimit-1 (a number read from a file)
    // are always visible and cannot be hidden.
    bool IsCategoryVisible(int category) const;
    void SetCategoryVisible(int category, bool visible);

    const std::vector<int32_t> &ShownIds() const { return shown_ids; }

private:
    void TakeOff(int32_t id);
    bool Shows(const MapPushpinRecord &record) const;

    MapManager *map_manager;
    std::vector<int32_t> shown_ids;
    std::vector<bool> hidden_categories = std::vector<bool>(kCategoryLimit, false);
};
