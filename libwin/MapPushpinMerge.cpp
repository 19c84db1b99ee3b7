#include "libwin/MapPushpinMerge.h"

#include "libwin/MapPushpinDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace MapPushpinMerge {

using MapPushpinFile::FoldAZ;
using MapPushpinFile::ToMapText;
using MapPushpinFile::Written;

// Records Add takes for the same: the same position, texts equal ignoring
// the case of a-z as the file gives them back (a carriage return, which the
// writer drops, or a byte that is no UTF-8 makes no other record). Add, the
// reading of a file and the merge know a record by this one key.
QByteArray PinKey(const MapPushpinRecord &r)
{
    const QByteArrayView text(r.text.c_str());
    const bool asItStands = !text.contains('\r') && text.isValidUtf8();
    const QByteArray given = asItStands ? QByteArray() : Written(r.text);
    const QByteArrayView shown = asItStands ? text : QByteArrayView(given);
    // Built in one piece: a save or a reading makes several keys for every
    // record of the file.
    QByteArray key;
    key.reserve(2 * 12 + shown.size());
    char digits[16];
    for (const int32_t n : {r.lon, r.lat}) {
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
        key.append(digits, end - digits).append(',');
    }
    const qsizetype at = key.size();
    key.append(shown);
    for (char *c = key.data() + at, *end = key.data() + key.size(); c != end; ++c)
        if (*c >= 'a' && *c <= 'z')
            *c = char(*c - 'a' + 'A');
    return key;
}

// The whole record alike: position, texts, category, the parts of other
// programs.
bool SameRecord(const SidePin *a, const SidePin *b)
{
    if (!a || !b)
        return a == b;
    const MapPushpinRecord &x = a->record, &y = b->record;
    const QByteArray none;
    return x.lon == y.lon && x.lat == y.lat && Written(x.text) == Written(y.text)
        && Written(x.comment) == Written(y.comment) && FoldAZ(a->category) == FoldAZ(b->category)
        && (x.source ? x.source->extras : none) == (y.source ? y.source->extras : none);
}

// A category name as MapStrDiffNoCase compares it: up to its first NUL, a-z
// folded.
QByteArray CategoryKey(const char *name)
{
    return FoldAZ(QByteArray(name));
}

CategoryTable::CategoryTable(const MapPushpinDatabase &db)
{
    for (const MapText &name : db.categories) {
        const int index = int(m_names.size());
        m_names.push_back(Written(name.c_str()));
        const QByteArray key = CategoryKey(name.c_str());
        if (!m_byName.contains(key))
            m_byName.insert(key, index);
    }
}

QByteArray CategoryTable::name(int category) const
{
    return category >= 0 && category < int(m_names.size()) ? m_names[size_t(category)] : QByteArray();
}

int CategoryTable::findOrAdd(MapPushpinDatabase &db, const QByteArray &name)
{
    const int found = find(name);
    if (found >= 0)
        return found;
    const int index = db.GetCategoryCount();
    db.categories.push_back(ToMapText(name));
    m_names.push_back(Written(db.categories.back().c_str()));
    m_byName.insert(CategoryKey(name.constData()), index);
    return index;
}

Side SideOf(const MapPushpinDatabase &db, bool indexed)
{
    Side side;
    const CategoryTable categories(db);
    side.pins.reserve(qsizetype(db.records.size()));
    for (const MapPushpinRecord &r : db.records)
        side.pins.append({r, categories.name(r.category)});
    if (!indexed)
        return side;
    // The first of each key: Add keeps no second, a file read gives none.
    for (qsizetype i = side.pins.size(); i-- > 0;) {
        side.byKey.insert(PinKey(side.pins.at(i).record), i);
        if (const MapPushpinSource *source = side.pins.at(i).record.source.get())
            side.bySource.insert(source, i);
    }
    int c = 0;
    for (const MapText &category : db.categories) {
        const QByteArray name = FoldAZ(Written(category.c_str()));
        if (!side.bitmaps.contains(name))
            side.bitmaps.insert(name, Written(db.GetCategoryBitmap(c)));
        ++c;
    }
    return side;
}

SavePlan PlanAsIs(const MapPushpinDatabase &db)
{
    SavePlan plan;
    plan.items.reserve(qsizetype(db.records.size()));
    int index = 0;
    for (const MapPushpinRecord &r : db.records) {
        SavePlan::Item item;
        item.ours = index++;
        item.source = r.source;
        plan.items.append(std::move(item));
    }
    return plan;
}

SavePlan PlanSave(const MapPushpinDatabase &db, const Side &ours, const Side *base, const Side *theirs, bool theirsWhole)
{
    SavePlan plan;
    // The keys of the other program's records that a record moved or
    // renamed here stands for.
    QSet<QByteArray> claimed;
    QSet<const SidePin *> claimedBase;
    for (qsizetype i = 0; i < ours.pins.size(); ++i) {
        const SidePin &m = ours.pins.at(i);
        SavePlan::Item item;
        item.ours = int(i);
        item.source = m.record.source;
        if (!theirs) {
            plan.items.append(item);
            continue;
        }
        const QByteArray key = PinKey(m.record);
        if (ours.byKey.value(key) != i) {
            plan.items.append(item);
            continue;
        }
        const SidePin *b = base->find(key);
        const SidePin *t = theirs->find(key);
        if (!b && !SameRecord(&m, t)) {
            // Read from the base file under another key, which no record
            // here holds any more: moved or renamed here.
            const SidePin *was = base->findSource(m.record.source.get());
            if (was && !claimedBase.contains(was) && !ours.find(PinKey(was->record))) {
                claimedBase.insert(was);
                const QByteArray wasKey = PinKey(was->record);
                const SidePin *there = theirs->find(wasKey);
                if (!there && !theirsWhole)
                    there = was; // nothing known of it
                const bool changedThere = there && !SameRecord(there, was);
                if (changedThere)
                    claimed.insert(wasKey); // this one stays, not both
                if (t || changedThere)
                    ++plan.conflicts; // changed there too, or made there at the new key
                else if (!there)
                    ++plan.keptChanged; // deleted there
                plan.items.append(item);
                continue;
            }
        }
        if (!t && !theirsWhole)
            t = b; // nothing known of it
        if (SameRecord(&m, t)) {
            if (t && t->record.source)
                item.source = t->record.source; // what follows it there stays after it
        } else if (SameRecord(t, b)) {
            // Changed here only (or made here).
        } else if (SameRecord(&m, b)) {
            plan.listChanged = true;
            if (!t) {
                ++plan.removed;
                continue;
            }
            ++plan.changed;
            item.theirs = *t;
            item.source = t->record.source;
        } else if (!t) {
            ++plan.keptChanged;
        } else {
            ++plan.conflicts;
        }
        plan.items.append(item);
    }
    if (!theirs)
        return plan;
    for (const SidePin &t : theirs->pins) {
        const QByteArray key = PinKey(t.record);
        if (ours.find(key) || theirs->find(key) != &t || claimed.contains(key))
            continue;
        const SidePin *b = base->find(key);
        if (SameRecord(&t, b))
            continue; // deleted here
        if (b)
            ++plan.keptTheirs;
        else
            ++plan.added;
        plan.listChanged = true;
        SavePlan::Item item;
        item.theirs = t;
        item.source = t.record.source;
        plan.items.append(item);
    }
    const CategoryTable categories(db);
    for (auto it = theirs->bitmaps.constBegin(); it != theirs->bitmaps.constEnd(); ++it) {
        const int here = categories.find(it.key());
        if (here < 0) {
            plan.bitmaps.insert(it.key(), it.value()); // a category new here comes with its picture
            continue;
        }
        const QByteArray before = base->bitmaps.value(it.key());
        const QByteArray mine = Written(db.GetCategoryBitmap(here));
        if (!theirsWhole || it.value() == before || it.value() == mine)
            continue;
        if (mine == before) {
            plan.bitmaps.insert(it.key(), it.value());
            ++plan.bitmapsTaken;
        } else {
            ++plan.conflicts; // changed on both sides: this program's stays
        }
    }
    return plan;
}

// Makes the list what was written: records the other program removed go,
// those it changed are replaced in place, those it added (with their
// categories) come last, and category pictures it changed are taken; the
// maps are rebuilt when anything of that changed.
void TakePlan(MapPushpinDatabase &db, const SavePlan &plan)
{
    std::vector<MapList<MapPushpinRecord>::iterator> at;
    for (auto it = db.records.begin(); it != db.records.end(); ++it)
        at.push_back(it);
    std::vector<bool> stays(at.size(), false);
    CategoryTable categories(db);
    const auto taken = [&db, &categories](const SidePin &pin) {
        MapPushpinRecord r = pin.record;
        r.category = categories.findOrAdd(db, pin.category);
        return r;
    };
    for (const SavePlan::Item &item : plan.items) {
        if (item.ours < 0)
            continue;
        stays[size_t(item.ours)] = true;
        if (item.theirs)
            *at[size_t(item.ours)] = taken(*item.theirs);
    }
    for (size_t i = 0; i < at.size(); ++i)
        if (!stays[i])
            db.records.erase(at[i]);
    for (const SavePlan::Item &item : plan.items)
        if (item.ours < 0 && item.theirs)
            db.records.push_back(taken(*item.theirs));
    for (auto it = plan.bitmaps.constBegin(); it != plan.bitmaps.constEnd(); ++it) {
        const int category = categories.find(it.key());
        if (category >= 0)
            db.SetCategoryBitmap(category, ToMapText(it.value()));
    }
    if (plan.listChanged || !plan.bitmaps.isEmpty())
        db.RebuildMaps();
}


} // namespace MapPushpinMerge
