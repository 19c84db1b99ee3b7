/*
 * Keeps the fleet's descriptions in a map keyed by id, along with a name-ordered id list and a
 * shared default returned for unknown ids. Each description's Row places it in the vehicle table.
 * SortByColumn builds one key per shown object through MakeSortKey, orders the keys with SortKeys
 * and renumbers the rows. RemoveGridRow closes the gap a removed row leaves. Text keys follow a
 * Polish case-insensitive collator, value keys plain integer order.
 */
#include "records/CSObjectData.h"

#include "common/TextUtil.h"
#include "platform/CodePage.h"
#include "records/DeviceInputs.h"
#include "records/DriverDatabase.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <cmath>

CSObjectData ObjectDataStore;

void ObjectDesc::AddTracePoint(const MapPoint &p)
{
    if (!Trace.empty() && Trace.back() == p)
        return;
    Trace.push_back(p);
}

ObjectDesc &CSObjectData::GetObject(int id)
{
    // The default is reset before every lookup, so whatever a caller wrote through an earlier
    // unknown-id reference is gone by the next call.
    m_sharedDefault = ObjectDesc();
    auto it = Objects.find(id);
    return it != Objects.end() ? it->second : m_sharedDefault;
}

ObjectDesc &CSObjectData::GetOrCreateObject(int id)
{
    // Setting Id also repairs an entry inserted by a bare operator[] elsewhere
    // (AddObjectIdsByName), which leaves Id at -1.
    ObjectDesc &o = Objects[id];
    o.Id = id;
    return o;
}

bool CSObjectData::HasObject(int id) const
{
    return Objects.count(id) != 0;
}

bool CSObjectData::CopyObject(int id, ObjectDesc &destination) const
{
    auto it = Objects.find(id);
    if (it == Objects.end())
        return false;
    destination = it->second;
    return true;
}

void CSObjectData::GetObjectIds(QList<int> &ids) const
{
    ids = IdsByName;
}

void CSObjectData::GetDisplayedIds(QList<int> &ids) const
{
    // Appends without clearing ids; ids come in ascending id order, not row order.
    for (const auto &[id, o] : Objects)
        if (o.Row != -1)
            ids.append(id);
}

void CSObjectData::GetObjectNames(std::vector<QString> &names) const
{
    // Names already in the vector are kept and sorted together with these; objects with an empty
    // name are left out.
    for (const auto &[id, o] : Objects)
        if (!o.Name.isEmpty())
            names.push_back(o.Name);
    // Plain byte order of the names' 8-bit (code page 1250) form, as the
    // names were always kept: upper-case letters before lower-case ones.
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(names.size());
    for (QString &n : names)
        keyed.emplace_back(CodePage::toCp1250(n), std::move(n));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    names.clear();
    for (auto &k : keyed)
        names.push_back(std::move(k.second));
}

int CSObjectData::GetObjectIdByName(const QString &name) const
{
    // Scans in ascending id order, so with duplicate names the smallest id wins; an empty name
    // matches the first unnamed object.
    for (const auto &[id, o] : Objects)
        if (o.Name == name)
            return id;
    return -1;
}

static const QCollator &nameCollator()
{
    // The dispatchers' names are Polish; a collator for that language orders
    // accented letters where a reader expects them (A, Ą, B, C, Ć, ... Ł, M).
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Polish, QLocale::Poland)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

int CSObjectData::CompareNames(const QString &a, const QString &b)
{
    return nameCollator().compare(a, b);
}

bool CSObjectData::KeyLess(const obj_comp_struct &a, const obj_comp_struct &b)
{
    // Only a's mode is looked at; both keys must come from the same column.
    if (a.mode == 2)
        return a.value < b.value;
    return CompareNames(a.text, b.text) < 0;
}

void CSObjectData::SortKeys(std::vector<obj_comp_struct> &keys) const
{
    if (keys.empty())
        return;
    // The first key's mode decides for all, which holds because MakeSortKey gives every key of one
    // column the same mode.
    if (keys.front().mode == 2) {
        // std::sort is not stable: keys that compare equal get rows in an unspecified order.
        std::sort(keys.begin(), keys.end(), KeyLess);
        return;
    }
    // Text keys: compare precomputed collation keys instead of collating each
    // pair again (a fleet can hold thousands of objects).
    const QCollator &c = nameCollator();
    std::vector<std::pair<QCollatorSortKey, size_t>> sortKeys;
    sortKeys.reserve(keys.size());
    // Indices travel with the sort keys, so each full key is moved only once, after sorting.
    for (size_t i = 0; i < keys.size(); ++i)
        sortKeys.emplace_back(c.sortKey(keys[i].text), i);
    std::sort(sortKeys.begin(), sortKeys.end(),
              [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    std::vector<obj_comp_struct> sorted;
    sorted.reserve(keys.size());
    for (const auto &k : sortKeys)
        sorted.push_back(std::move(keys[k.second]));
    keys = std::move(sorted);
}

void CSObjectData::AddObjectIdsByName(const QList<int> &ids)
{
    std::vector<obj_comp_struct> keys;
    keys.reserve(ids.size());
    for (int id : ids) {
        obj_comp_struct k;
        k.id = id;
        k.mode = 1;
        k.text = Objects[id].Name;  // an unknown id gets a default description
        keys.push_back(std::move(k));
    }
    SortKeys(keys);
    for (const auto &k : keys)
        IdsByName.append(k.id);
}

void CSObjectData::RemoveGridRow(int row)
{
    for (auto &[id, o] : Objects) {
        // Removing row 3 hides the object on row 3 (-1), moves rows 4 and 5 to 3 and 4, and leaves
        // rows 1 and 2 as they were.
        if (o.Row == row)
            o.Row = -1;
        else if (o.Row > row)
            --o.Row;
    }
}

// The GPS time as the table's default date-time text: the date alone at
// exactly midnight, the time alone for a value within the first day. An
// object without a record yet (time 0) thus sorts by "00:00:00" instead of
// among the dated objects by the date 30.12.1899.
static QString gpsTimeKey(double t)
{
    if (std::fabs(t) < 1.0)
        return TextUtil::TimeToStr(t);
    return TextUtil::DateTimeToStr(t);
}

CSObjectData::obj_comp_struct CSObjectData::MakeSortKey(const ObjectDesc &o, int column, int64_t now) const
{
    obj_comp_struct k;
    k.id = o.Id;
    k.mode = 1;
    switch (column) {
    case 0:
        k.mode = 2;
        // Ascending order puts pending alarms (1) first, then pending messages (2), then the rest
        // (3).
        k.value = o.IsAlarmPending() ? 1 : (o.IsMessagePending() ? 2 : 3);
        break;
    case 1:
        // Numeric collation is off, so the times compare digit by digit; this matches numeric
        // order only while they have the same number of digits.
        k.text = o.Gprs ? QString::number(o.LiveTime) : QStringLiteral(" ");
        break;
    case 2:
        k.mode = 2;
        // An object with any of inputs 1, 2, 3 or 8 on gets 0 and sorts ahead of the rest.
        k.value = (o.Rec.GetInput(3) || o.Rec.GetInput(2) || o.Rec.GetInput(8) || o.Rec.GetInput(1)) ? 0 : 1;
        break;
    case 3:
        k.text = o.Name;
        break;
    case 4:
        k.text = DriverDictionary.GetNameById(o.Rec.DRIVERID);
        break;
    case 5:
        // A group missing from the dictionary leaves the text empty.
        if (auto it = GroupDictionary.GetMap().find(o.GroupId); it != GroupDictionary.GetMap().end())
            k.text = it->second.name;
        break;
    case 6:
        k.text = gpsTimeKey(o.Rec.GPSTIME);
        break;
    case 7:
        k.mode = 2;
        // Live objects with a fix are scaled up: 5 km/h live gives 5000, which sorts after a stale
        // 120.
        k.value = (o.IsLive(now) && o.Rec.IsPositionValid()) ? o.Rec.GPSSPEED * 1000 : o.Rec.GPSSPEED;
        break;
    case 8:
        k.mode = 2;
        // The fraction is dropped: 12.9 litres gives 12.
        k.value = static_cast<int>(o.Rec.CALCFUEL);
        break;
    case 9:
        k.mode = 2;
        k.value = o.Rec.SENSORTEMP;
        break;
    case 10:
        k.text = o.ExtName;
        break;
    case 11:
        // Every object gets the same key, so this column leaves the order to the unstable sort.
        k.text = QStringLiteral("?");
        break;
    default:
        break;
    }
    return k;
}

void CSObjectData::SortByColumn(int column)
{
    SortByColumn(column, QDateTime::currentSecsSinceEpoch());
}

void CSObjectData::SortByColumn(int column, int64_t now)
{
    std::vector<obj_comp_struct> keys;
    for (const auto &[id, o] : Objects) {
        if (o.Row == -1)
            continue;
        obj_comp_struct k = MakeSortKey(o, column, now);
        // Uses the map key, not o.Id, which can still be -1 for entries inserted by operator[].
        k.id = id;
        keys.push_back(std::move(k));
    }
    SortKeys(keys);
    // Shown objects get rows 1, 2, ... without gaps; hidden ones keep -1.
    int row = 1;
    for (const auto &k : keys)
        Objects[k.id].Row = row++;
}
