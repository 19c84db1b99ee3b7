#pragma once
// The user's push-pins: points on the map with a text, a comment and a
// category, shared by every open map. One database exists for the whole run
// of the client; the start-up creates it empty and stores it in
// MapGlobalPushpinDatabase, and it lives until the process ends.
//
// Categories are indexed by their position in `categories`; entry 0 is the
// empty name given at construction. Each category index below 1000 has one
// bitmap name (the picture drawn for push-pins of that category), so category
// indices stay below 1000.

#include "libwin/MapDefs.h"

#include <array>

struct MapPushpinRecord
{
    int32_t lon = 0;      // longitude in millionths of a degree
    int32_t lat = 0;      // latitude in millionths of a degree
    int32_t category = 0; // index of the category name (0 = the empty name)
    MapText text;         // the object's name, shown on the map and searched
    MapText comment;      // free comment
};

class MapPushpinDatabase
{
public:
    static constexpr int kBitmapCount = 1000;

    // An empty database: no records, one category with the empty name, 1000
    // empty bitmap names, no file name, not modified.
    MapPushpinDatabase();
    MapPushpinDatabase(const MapPushpinDatabase &) = delete;
    MapPushpinDatabase &operator=(const MapPushpinDatabase &) = delete;

    // All user objects in order of addition; the position is the index.
    MapList<MapPushpinRecord> records;
    // Category names; the position is the category index.
    MapList<MapText> categories;
    // The push-pin file last loaded with remembering; empty until then.
    MapText file_name;
    // Bitmap name per category index.
    std::array<MapText, kBitmapCount> bitmaps;
    // Set by the user interface after each change it makes; cleared only
    // after a save that the user asked for.
    bool modified = false;
};

// The map engine's one push-pin database (null before the start-up creates it).
extern MapPushpinDatabase *MapGlobalPushpinDatabase;
