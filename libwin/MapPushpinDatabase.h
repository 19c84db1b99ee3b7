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
//
// The records' texts and comments and the category names are UTF-8 (MapText
// holding UTF-8 bytes), so they keep every character the user typed; bitmap
// names and file names are code page 1250 like the map engine's other paths.
// The push-pin file declares ISO 8859-2 and holds the texts in it; a
// character ISO 8859-2 lacks ("–", "€", "→", "ė", Cyrillic, ...) is written as
// a numeric character reference ("&#8211;"), and references of any code
// point, decimal or hexadecimal ("&#x20AC;"), are read back, so a save and a
// load give every text back. The file is flat XML, one element per field:
//
//   <?xml version="1.0" encoding ="iso8859-2"?>
//   <?xml-stylesheet type="text/xsl" href="pushpins.xsl"?>
//   <pushpins>
//   <pushpin>
//    <bitmap>…</bitmap>  <lat>…</lat>  <lon>…</lon>  <lat_num>…</lat_num>
//    <lon_num>…</lon_num>  <text>…</text>  <comment>…</comment>
//    <category>…</category>            (each on its own line)
//   </pushpin>
//   </pushpins>
//
// LAT and LON are texts for people (the coordinate format of the moment of
// saving); LAT_NUM and LON_NUM hold the exact micro-degrees and, coming
// later, decide when reading.
//
// Threads: the database belongs to the window's thread, with one exception.
// A map shows a record through a copy (a run-time object holding the text and
// the category number), which changes only while that map's drawing is
// stopped; but each map's drawing thread, drawing a push-pin, takes the
// bitmap name of its category from here, while the window's thread may be
// reading a file or applying the categories dialog. So the bitmap names are
// read and written only through GetCategoryBitmap and SetCategoryBitmap,
// under one lock, and a reader gets its own copy: nothing a drawing thread
// holds is changed or freed under it. Records and category names are not
// read by drawing threads.

#include "libwin/MapDefs.h"

#include <array>
#include <functional>
#include <mutex>

struct MapPushpinRecord
{
    int32_t lon = 0;      // longitude in millionths of a degree
    int32_t lat = 0;      // latitude in millionths of a degree
    int32_t category = 0; // index of the category name (0 = the empty name)
    MapText text;         // the object's name (UTF-8), shown on the map and searched
    MapText comment;      // free comment (UTF-8)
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

    // Appends a copy of the record; false (nothing added) when one with the
    // same position and a text equal ignoring the case of a-z exists already
    // (MapStrDiffNoCase: other letters, "Ł" and "ł" too, compare as they
    // are, so records that differ only by them all stay).
    // Leaves `modified` alone.
    bool Add(const MapPushpinRecord &record);
    // Removes the record at index (0 <= index < GetRecordCount()).
    void Delete(int index);
    // The record at index, to read or change in place.
    MapPushpinRecord &GetRecord(int index);
    MapList<MapPushpinRecord> &GetRecords() { return records; }
    int GetRecordCount() const { return int(records.size()); }
    // Removes every record and every category name, the empty name of entry
    // 0 included; bitmap names, the file name and `modified` stay.
    void Clear();
    // The global database rebuilds the push-pins of every registered map
    // (MapPushpinManager::RefreshAll) after Load and Clear, the changes that
    // do not go through a map; another database does nothing.
    void RebuildMaps();

    const char *GetCategoryName(int index) const;
    // Index of the first category named like `name` ignoring the case of
    // a-z only (MapStrDiffNoCase: "ŻABKA" and "żabka" are two categories);
    // an unknown name is appended and its new index returned.
    int GetCategoryIndex(const MapText &name);
    int GetCategoryCount() const { return int(categories.size()); }
    // Bitmap name of a category; categories from 1000 on have none (empty,
    // and setting one is ignored). Both may be called on any thread.
    MapText GetCategoryBitmap(int index) const;
    void SetCategoryBitmap(int index, const MapText &name);

    MapText GetFileName() const { return file_name; }
    bool IsModified() const { return modified; }
    void SetModified(bool on) { modified = on; }

    // Reads the push-pin file and adds its records to what the database
    // holds (duplicates are skipped); with `remember` the name is kept for
    // SaveIfModified. An empty name does nothing; a file that cannot be
    // opened adds nothing. A malformed file throws XMLParcerError after the
    // records before the fault have been added. The loading notice (see
    // SetLoadingNotice) is shown while reading and always hidden again.
    void Load(const MapText &fileName, bool remember);
    // Writes every record to the file, after moving the previous file to
    // fileName + ".old". Returns false when the file could not be created or
    // written completely; an empty name writes nothing and returns true.
    // `modified` is not changed here.
    bool Save(const MapText &fileName);
    // When modified and a file name is remembered: asks whether to save; on
    // Yes saves and clears `modified`. A save that fails is reported in an
    // error box and leaves `modified` set, so the changes are offered again.
    void SaveIfModified();

    // The window that tells the user the push-pins are being read lives in
    // the user interface; the client installs how to show and hide it.
    // Without handlers loading shows nothing.
    static void SetLoadingNotice(std::function<void()> show, std::function<void()> hide);

    // All user objects in order of addition; the position is the index.
    MapList<MapPushpinRecord> records;
    // Category names; the position is the category index.
    MapList<MapText> categories;
    // The push-pin file last loaded with remembering; empty until then.
    MapText file_name;
    // Bitmap name per category index; the maps' drawing threads read them,
    // so only GetCategoryBitmap and SetCategoryBitmap touch them (under
    // `bitmaps_lock`).
    std::array<MapText, kBitmapCount> bitmaps;
    // Set by the user interface after each change it makes; cleared only
    // after a save that the user asked for.
    bool modified = false;

private:
    mutable std::mutex bitmaps_lock;
};

// The map engine's one push-pin database (null before the start-up creates it).
extern MapPushpinDatabase *MapGlobalPushpinDatabase;
