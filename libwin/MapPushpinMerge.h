#pragma once
// The three-way merge of the push-pin file: what this database holds (ours),
// the file as this database last read or wrote it (the base) and the file
// another program left on disk since (theirs).
//
// One file may be shared: two dispatchers name the same file, the program
// runs twice, or the older client of the same fleet writes it too. So a
// save never writes over what another program saved meanwhile. When the
// file on disk is no longer the base, the save first takes in what the
// other program changed since: comparing whole records by the rule of Add
// (position and text ignoring the case of a-z), the records it added,
// removed or changed are added, removed or changed here too, unless this
// program changed the same record as well; then this program's record stays
// (a record deleted on one side and changed on the other stays changed),
// and for a record both changed the other program's file is kept beside the
// file (the database names the copy) before anything replaces it. A
// category's bitmap name is taken in the same way (a category new here
// comes with it; one both changed keeps this program's). A file found
// damaged gives only the records it holds whole (it removes nothing); one
// found empty or gone gives nothing.
//
// A record is known by its key (PinKey), and a record of this database read
// from the base file also by the element it was read from: moved or renamed
// here, it is still that record of the base, so that the other program's
// change to it meets this one's (both kept in one version, the other's in
// the copy beside the file) and its deletion there is told, instead of the
// record standing twice or its deletion passing unseen. The other program's
// own moves and renames have no such trace in its file: they read as a
// deletion and an addition.

#include "libwin/MapPushpinFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>
#include <memory>
#include <vector>

class MapPushpinDatabase;

namespace MapPushpinMerge {

// A record on one side of a save, with its category's name.
struct SidePin
{
    MapPushpinRecord record;
    QByteArray category; // Written
};

// The records and category bitmaps of one side of a save: this database,
// the file as last read or written, the file on disk now.
struct Side
{
    QList<SidePin> pins;
    QHash<QByteArray, qsizetype> byKey;    // the first record of each key (PinKey)
    QHash<QByteArray, QByteArray> bitmaps; // by category name folded: its bitmap name (Written)
    // The first record read from each element of a file: a record moved or
    // renamed since still stands for the element it was read from.
    QHash<const MapPushpinSource *, qsizetype> bySource;

    const SidePin *find(const QByteArray &key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.constEnd() ? nullptr : &pins.at(*it);
    }
    const SidePin *findSource(const MapPushpinSource *source) const
    {
        const auto it = source ? bySource.constFind(source) : bySource.constEnd();
        return it == bySource.constEnd() ? nullptr : &pins.at(*it);
    }
};

// Records Add takes for the same: the same position, texts equal ignoring
// the case of a-z as the file gives them back (Written). Add (FindRecord),
// the reading of a file and the merge all know a record by this key.
QByteArray PinKey(const MapPushpinRecord &r);
// The whole record alike: position, texts, category, the parts of other
// programs.
bool SameRecord(const SidePin *a, const SidePin *b);
// A category name as MapStrDiffNoCase compares it: up to its first NUL, a-z
// folded.
QByteArray CategoryKey(const char *name);

// The category names of a database by index and by name, so that a save or
// a read looks each up once instead of walking the list for every record
// (a file may hold thousands of records and of categories).
class CategoryTable
{
public:
    explicit CategoryTable(const MapPushpinDatabase &db);
    // The name at an index (Written); empty outside the list.
    QByteArray name(int category) const;
    // Index of the first category named so (GetCategoryIndex's rule); -1
    // when there is none.
    int find(const QByteArray &name) const { return m_byName.value(CategoryKey(name.constData()), -1); }
    // The same, appending an unknown name to the database as
    // GetCategoryIndex does.
    int findOrAdd(MapPushpinDatabase &db, const QByteArray &name);

private:
    std::vector<QByteArray> m_names; // as the file gives them back (Written)
    QHash<QByteArray, int> m_byName;
};

// The side of a database; without `indexed` only its pins, for a save that
// merges nothing (PlanSave without theirs looks nothing up).
Side SideOf(const MapPushpinDatabase &db, bool indexed = true);

// What a save writes and, once written, does to the database: each record
// to write, this database's own (by its index) or one another program
// saved; the category bitmap names taken in; what to tell.
struct SavePlan
{
    struct Item
    {
        int ours = -1;                   // this database's record at that index (-1: none)
        std::optional<SidePin> theirs;   // in its place, or after the list
        std::shared_ptr<const MapPushpinSource> source; // the element to write it from
    };
    QList<Item> items;
    QHash<QByteArray, QByteArray> bitmaps; // by category name folded
    bool listChanged = false;
    int added = 0, removed = 0, changed = 0, bitmapsTaken = 0;
    int keptChanged = 0; // changed here, deleted there: kept
    int keptTheirs = 0;  // deleted here, changed there: kept
    int conflicts = 0;   // changed on both sides: this program's kept
};

// Takes in what the other program changed in the file since the base
// (three-way, by whole record, see above). Without theirs, the list as it
// is. A damaged file (theirsWhole false) removes nothing: a record it lacks
// may be one the damage took.
SavePlan PlanSave(const MapPushpinDatabase &db, const Side &ours, const Side *base, const Side *theirs,
                  bool theirsWhole);

// The plan of a save that merges nothing: this database's records, in
// order, each from the element it was read from.
SavePlan PlanAsIs(const MapPushpinDatabase &db);

// Makes the list what was written: records the other program removed go,
// those it changed are replaced in place, those it added (with their
// categories) come last, and category pictures it changed are taken; the
// maps are rebuilt when anything of that changed.
void TakePlan(MapPushpinDatabase &db, const SavePlan &plan);

} // namespace MapPushpinMerge
