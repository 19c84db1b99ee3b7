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
//
// The push-pin file's format, its code page and how it is read and written
// back are told in MapPushpinFile.h; how a save takes in what another
// program saved meanwhile, in MapPushpinMerge.h.
//
// Before Load tells its caller that a file is damaged (which of its records
// are read: MapPushpinFile.h), the file is copied, byte for byte, beside
// itself: "<name>.damaged", or "<name>.damaged-N" for the
// first N from 2 on whose name is free, with the file's own permissions
// (the copy takes only a free name, so no earlier copy and no symbolic link
// at the name is written through; an earlier copy holding the very same
// bytes is named instead of a new one). The file itself is left as it was.
// A file that cannot be opened (none yet) reads as nothing: nothing added,
// nothing told.
//
// Save writes the new file beside the old one and puts it in place only
// once it is whole on disk (ReplacedFile): a full disk or a folder that
// cannot be written leave the file and its ".old" as they were, and the
// save tells why (LastSave). The file keeps its permissions; a new one is
// its owner's alone (0600). What stands at the name at that moment is kept
// as "<name>.old", replacing the one before, unless it is empty (it holds
// nothing worth the earlier one) or exactly the damaged file read: after a
// damaged read the next Save to that file keeps the existing ".old" (the
// last good file, or nothing), since the damaged bytes are in the copy, and
// a ".old" is never replaced by what a damaged read left; a file restored
// by hand or saved by another instance since then is kept. When no copy
// could be made, Save to that file is refused until it is read whole again
// (the names end at ".damaged-100").
//
// One file may be shared: two dispatchers name the same file, the program
// runs twice, or the older client of the same fleet writes it too. So a
// save never writes over what another program saved meanwhile. The
// database remembers, per file, what it last read from it or wrote to it
// (the base). When the file on disk is no longer the base, Save first takes
// in what the other program changed since (MapPushpinMerge.h); for a record
// both changed the other program's file is copied beside the file, as
// "<name>.conflict", before anything replaces it: one copy, which the next
// conflict's copy replaces, so copies never pile up and never stop a save.
// A file found damaged at the save is copied like a damaged read, and only
// the records it holds whole are taken in. The user learns what was taken
// in once, from that save's notice (LastSave). A file saved under a name
// this program neither read nor wrote is replaced whole (the user chose the
// name; ".old" keeps it).
//
// A save holds the file's lock (FileLock, "<name>.lock") from the look at
// what stands there to the new file taking its name: another program's
// save, which takes the same lock, waits for it and then takes in what it
// saved, so no save lands unseen between. A lock another program keeps
// longer than `lock_wait_ms` refuses the save, which writes nothing and
// names the holder; one whose holder is gone (a killed save) is taken. The
// older client takes no lock: what stands at the name is read again just
// before the new file takes its place, and the save begins anew when it
// changed.
//
// Reading a file this database read or wrote before (Load of the same
// name, as the map's "read push-pins from file" command may do) starts
// afresh from what the file holds now: what another program changed in it
// since is taken in by the same three-way merge a save makes, without
// writing, and what this database had not saved stays as its own change;
// so nothing another program deleted comes back unseen at the next save,
// and LastLoad() tells what was taken in. A record both changed keeps this
// database's version, the other one kept in the copy beside the file. After
// Clear, which drops every record read, a file is read as one never read
// (its records added).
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
#include "libwin/MapPushpinFile.h"
#include "platform/FileLock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class MapPushpinDatabase
{
public:
    static constexpr int kBitmapCount = 1000;
    // The longest element text the file's reader takes, in the bytes it
    // counts (see FileTextBytes).
    static constexpr int kMaxTextBytes = MapPushpinFile::MaxTextBytes;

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
    // are, so records that differ only by them all stay), the texts taken
    // as the file gives them back: a carriage return, which the writer
    // drops, makes no other text. The reading of a file and the save's
    // merge know a record by the same key.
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
    // holds (duplicates are skipped), or, for a file read or written before,
    // takes in what changed in it since (see above); with `remember` the
    // name is kept for SaveIfModified. An empty name does nothing; a file that cannot be
    // opened adds nothing. A damaged file adds every record it holds whole,
    // is copied beside itself and then throws XMLParcerError with a message
    // for the user naming the file and its copy (see above). The loading
    // notice (see SetLoadingNotice) is shown while reading and always hidden
    // again.
    void Load(const MapText &fileName, bool remember);
    // Writes every record to the file, keeping the file it replaces as
    // fileName + ".old" (but see above for a file read damaged), after
    // taking in what another program saved there meanwhile (see above).
    // Returns false, the file and its ".old" as they were and the records
    // as they were, when a text does not fit the file (FitsFile), when a
    // symbolic link stands at the name, when the file could not be written
    // whole, and when what stands there could not be kept; LastSave() says
    // why. An empty name writes nothing and returns true. `modified` is not
    // changed here.
    bool Save(const MapText &fileName);

    // What the last Save has to tell the user.
    struct SaveReport
    {
        // Why the file was not saved, its name and the system's reason on
        // a line of their own; empty after a save.
        QString error;
        // What the save took in from another program, or kept of it, and
        // the texts it wrote into the file first that hold characters code
        // page 1250 lacks (the older client reads them as others); empty
        // when there is nothing to tell.
        QString notice;
    };
    const SaveReport &LastSave() const { return last_save; }
    // What the last Load has to tell the user.
    struct LoadReport
    {
        // What a file read again took in from another program, or kept of
        // this program's changes against it; empty when it met nothing of
        // another program.
        QString notice;
    };
    const LoadReport &LastLoad() const { return last_load; }
    // The push-pin file's text as its reader takes it (the code page told
    // from its bytes, MapPushpinFile.h), as a document whose declaration says
    // UTF-8: for a program that reads the declaration, such as the report's
    // stylesheet.
    static QByteArray ReadableDocument(const QByteArray &fileBytes);

    // Save, with the user told: its failure in an error box with that
    // caption, its notice in an information box. True when saved.
    bool SaveAndTell(const MapText &fileName, const QString &errorCaption);

    // When modified and a file name is remembered: asks whether to save; on
    // Yes saves and clears `modified`. A save that fails is reported in an
    // error box with its reason and leaves `modified` set, so the changes
    // are offered again; false then (true otherwise).
    bool SaveIfModified();
    // The same when the program closes: a failed save asks whether to stay
    // in the program (the changes stay for another try). False when the
    // user chose to stay.
    bool SaveIfModifiedBeforeClose();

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
    // How long a save waits for another program that holds the file's lock.
    int lock_wait_ms = FileLock::DefaultWaitMs;

    // A push-pin file as read: its records and what stands around them.
    using FileImage = MapPushpinFile::Image;

private:
    enum class Asked { Anytime, AtClose };
    bool SaveIfModified(Asked asked);
    bool SaveFailed(const QString &path, const QString &reason);
    // Why the file's lock could not be had (held by another program past
    // the wait, or not to be made in the folder).
    bool LockFailed(const QString &path, const FileLock &lock);
    // Adds the records read, category names and bitmap names as the reader
    // does, one record after the other.
    void TakeRecords(const FileImage &image);

    mutable std::mutex bitmaps_lock;
    // What this database last read from a file or wrote to it: the base a
    // save compares the file on disk with.
    struct FileBase
    {
        bool exists = false;       // false: no file stood there
        QByteArray bytes;          // the file's bytes
        bool damaged = false;      // read damaged: copy holds its bytes
        QString copy;              // empty when no copy could be made
        std::shared_ptr<const FileImage> image;
        // The records were cleared since (Clear): a reading of the file
        // adds its records as to a database that never read it.
        bool cleared = false;
    };
    // Load of a file read before: takes in what another program changed
    // in it since `before` (the three-way merge of a save, without
    // writing), this database's own changes kept; false when `now` cannot
    // become the base (a record both changed whose other version could not
    // be kept beside the file).
    bool ReadAgain(const QString &path, const FileBase &before, const FileBase &now);
    // By the file, links followed (BaseKey).
    QHash<QString, FileBase> bases;
    SaveReport last_save;
    LoadReport last_load;
};

// The map engine's one push-pin database (null before the start-up creates it).
extern MapPushpinDatabase *MapGlobalPushpinDatabase;
