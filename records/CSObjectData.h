#pragma once
// The live state of the company's fleet: one ObjectDesc per object (name and
// static data from the object list, the newest alarm, message and warning
// record ids, GPRS state, current record, last position with a fix, the time
// the last live position arrived, the recent trace and the table row), all
// held by the one global store ObjectDataStore.
//
// The recent trace keeps the newest TraceLimit positions of an object (8
// bytes each, see ObjectTrace.h): a client that runs for days at a large
// fleet stays within that bound instead of growing without end.
//
// Only the GUI thread touches the store; nothing is locked. Descriptions are
// never erased while the program runs, so references stay valid (except the
// shared default that GetObject hands out for unknown ids).

#include "libwin/MapDefs.h"
#include "records/DbRecData.h"
#include "records/ObjectTrace.h"
#include "records/PrvOrvelProperties.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class ObjectDesc
{
public:
    ObjectDesc() = default;

    QString Name;
    int Id = -1;
    int Tank = 100;
    int SuppTank = 0;
    int Row = -1;               // vehicle-table row; -1: not shown
    int Period = 0;
    int GroupId = 0;
    int Hardware = -1;          // firmware version x 10000 + unit kind
    QString Version;
    DeviceVariant Variant;
    int64_t LastCheckedRec = 0;
    int64_t LastAlarmRec = 0;
    int64_t LastSmsRec = 0;
    int64_t LastWarningRec = 0;
    bool Gprs = false;
    QString City;
    DbRecData Rec;
    bool HasValidPos = false;
    int ValidLon = 0;
    int ValidLat = 0;
    int LiveTime = 0;           // seconds since 1970 UTC of the last live position; 0: none
    ObjectTrace Trace{TraceLimit}; // the newest positions, oldest first
    QString ExtName;
    unsigned char HardwareConfig[12] = {};
    QString HardwareConfigText;
    std::vector<QString> InputNames;
    std::vector<QString> InputOffTexts;
    std::vector<QString> InputOnTexts;
    bool InputsLoaded = false;

    // An object counts as live while its last live position is younger than this.
    static constexpr int LiveAgeLimit = 120;
    // Positions the recent trace keeps at most (about 28 hours at a record a
    // second); the oldest go first.
    static constexpr size_t TraceLimit = 100000;

    bool IsAlarmPending() const { return LastCheckedRec < LastAlarmRec; }
    bool IsMessagePending() const { return LastCheckedRec < LastSmsRec || LastCheckedRec < LastWarningRec; }
    bool IsUnconfirmed() const { return IsAlarmPending() || IsMessagePending(); }

    // Seconds since the last live position, against the given clock
    // (seconds since 1970 UTC).
    int64_t LiveAge(int64_t now) const { return now - LiveTime; }
    bool IsLive(int64_t now) const { return LiveAge(now) < LiveAgeLimit; }

    // Appends a position to the recent trace unless it repeats the last one;
    // a full trace drops its oldest positions (ObjectTrace::push_back).
    void AddTracePoint(const MapPoint &p);

    // A record with a fix becomes the last fixed position; one without
    // leaves it as it was.
    void TakeValidPosition(const DbRecData &rec)
    {
        if (!rec.IsPositionValid())
            return;
        HasValidPos = true;
        ValidLon = rec.GPSLONGITUDE;
        ValidLat = rec.GPSLATITUDE;
    }
    // Where the map shows the object: its last fixed position, else the
    // current record's position.
    MapPoint MapPosition() const { return HasValidPos ? MapPoint(ValidLon, ValidLat) : Rec.GetPosition(); }
};

class CSObjectData
{
public:
    // Sort key of one object (AddObjectIdsByName, SortByColumn).
    struct obj_comp_struct
    {
        int id = 0;
        int mode = 1;           // 1: compare text, 2: compare value
        QString text;
        int value = 0;
    };

    using ObjectMap = std::map<int, ObjectDesc>;

    // The description of id; for an id not in the store a shared default,
    // reset to defaults on every call (whatever the id).
    ObjectDesc &GetObject(int id);
    ObjectDesc &GetOrCreateObject(int id);
    bool HasObject(int id) const;
    bool CopyObject(int id, ObjectDesc &destination) const;
    ObjectMap &GetObjects() { return Objects; }
    const ObjectMap &GetObjects() const { return Objects; }
    void GetObjectIds(QList<int> &ids) const;
    void GetDisplayedIds(QList<int> &ids) const;
    void GetObjectNames(std::vector<QString> &names) const;
    int GetObjectIdByName(const QString &name) const;
    void AddObjectIdsByName(const QList<int> &ids);
    void RemoveGridRow(int row);
    // Gives the shown objects rows 1, 2, ... ordered by a logical table column.
    // `now` is the clock (seconds since 1970 UTC) used for the live age.
    void SortByColumn(int column);
    void SortByColumn(int column, int64_t now);

    // Key order: by value for mode 2, else the case-insensitive, locale-aware
    // text order (Polish collation, so that "Łódź" comes after "Lublin").
    static bool KeyLess(const obj_comp_struct &a, const obj_comp_struct &b);
    static int CompareNames(const QString &a, const QString &b);

    // Builds the sort key of an object for a logical column.
    obj_comp_struct MakeSortKey(const ObjectDesc &object, int column, int64_t now) const;

private:
    void SortKeys(std::vector<obj_comp_struct> &keys) const;

    ObjectMap Objects;
    QList<int> IdsByName;
    ObjectDesc m_sharedDefault;
};

extern CSObjectData ObjectDataStore;
