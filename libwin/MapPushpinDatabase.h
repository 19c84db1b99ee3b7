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
// Every text here is UTF-8 (MapText holding UTF-8 bytes): the records'
// texts and comments, the category names, the bitmap names and the file
// names, so they keep every character the user typed or the file system
// holds ("obiekty_北京.xml", "/home/muñoz/ikony/auto.bmp").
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
// The reader takes an element text of at most kMaxTextBytes bytes, counted
// as it reads them back: the text's UTF-8 bytes without its carriage
// returns (which the writer drops; "<" and "&" go into the file as "&#60;"
// and "&#38;" and come back as one byte each). Save refuses a database with
// a longer text, comment, category name or bitmap name (FitsFile), so every
// file it writes is read back whole.
//
// A damaged file (cut short, a stray "<", a text over the limit) loses only
// the records it damaged. The records are read one by one, each from its
// <pushpin> start tag: a fault ends the record it is in, and reading goes on
// at the next <pushpin>. A record is kept when its end tag closes it with
// every element in it whole, or when its <category> element, the last one
// the writer puts in a record, is whole with everything before it, whatever
// follows up to the next record (a file cut in its last </pushpin> keeps its
// last record). A record with any other fault is skipped whole.
//
// An empty file, or one without a single element, is damaged too: the
// writer always writes the frame, so such a file is one cut short (by a
// crash, a full disk) and not an empty list.
//
// Before Load tells its caller of the damage, the file is copied, byte for
// byte, beside itself: "<name>.damaged", or "<name>.damaged-N" for the
// first N from 2 on whose name is free, with the file's own permissions
// (the copy takes only a free name, so no earlier copy and no symbolic link
// at the name is written through; an earlier copy holding the very same
// bytes is named instead of a new one). The file itself is left as it was.
// A file that cannot be opened (none yet) reads as nothing: nothing added,
// nothing told.
//
// Save writes the new file beside the old one and puts it in place only
// once it is whole on disk (ReplacedFile): a full disk or a folder that
// cannot be written leave the file and its ".old" as they were. The file
// keeps its permissions; a new one is its owner's alone (0600). What stands
// at the name at that moment is kept as "<name>.old", replacing the one
// before, unless it is empty (it holds nothing worth the earlier one) or
// exactly the damaged file read: after a damaged read
// the next Save to that file keeps the existing ".old" (the last good file,
// or nothing), since the damaged bytes are in the copy, and a ".old" is
// never replaced by what a damaged read left; a file restored by hand or
// saved by another instance since then is kept. When no copy could be made,
// Save to that file is refused until it is read whole again (the names end
// at ".damaged-100").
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

#include "common/SXMLParcer.h"
#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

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
    // The longest element text the file's reader takes, in the bytes it
    // counts (see FileTextBytes).
    static constexpr int kMaxTextBytes = SXMLParcer::MaxTagText;

    // The bytes a UTF-8 text takes when read back from the file: its UTF-8
    // bytes without carriage returns (a byte that is no UTF-8 counts as the
    // replacement character it becomes).
    static int FileTextBytes(const MapText &text);
    // Whether the text, as a record's text or comment, a category name or a
    // bitmap name, is read back whole: FileTextBytes(text) <= kMaxTextBytes.
    static bool FitsFile(const MapText &text);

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
    // Index of a record that Add would take for the same as one at (lon, lat)
    // with this text, other than the record at `except`; -1 when there is
    // none. A form checks a renamed or moved record with it, passing the
    // record's own index as `except`.
    int FindRecord(int32_t lon, int32_t lat, const MapText &text, int except = -1) const;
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
    // opened adds nothing. A damaged file adds every record it holds whole,
    // is copied beside itself and then throws XMLParcerError with a message
    // for the user naming the file and its copy (see above). The loading
    // notice (see SetLoadingNotice) is shown while reading and always hidden
    // again.
    void Load(const MapText &fileName, bool remember);
    // Writes every record to the file, keeping the file it replaces as
    // fileName + ".old" (but see above for a file read damaged). Returns
    // false, the file and its ".old" as they were, when a text does not fit
    // the file (FitsFile), when a symbolic link stands at the name, and when
    // the file could not be written whole; an empty name writes nothing and
    // returns true. `modified` is not changed here.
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
    bool ReadRecords(const QByteArray &utf8);
    bool ReadRecord(const QByteArray &utf8, QList<QString> &outer);

    mutable std::mutex bitmaps_lock;
    // A file read damaged: the name of the copy kept of it (empty when none
    // could be made) and the bytes read.
    struct DamagedRead
    {
        QString copy;
        QByteArray bytes;
    };
    // Files read damaged, by absolute path. A file leaves the list when it
    // is saved or read whole.
    QHash<QString, DamagedRead> damaged_reads;
};

// The map engine's one push-pin database (null before the start-up creates it).
extern MapPushpinDatabase *MapGlobalPushpinDatabase;
