#pragma once
// Driver and vehicle-group dictionaries: records and objects refer to drivers
// and groups by number only, and these two process-wide dictionaries, filled
// from the server's driver-list and group-list answers after the first
// login, give the numbers their names. Used on the GUI thread only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>

struct DriverStruct
{
    QString name;
};

class DriverDatabase
{
public:
    using Map = std::map<int32_t, DriverStruct>;

    // Fills the dictionary from a driver list (root DRIVER, ROW children
    // with DRIVERID and DRIVERNAME). Entries already present stay; a row
    // replaces the name of its identifier only. Identifier 0 ("no driver")
    // is named "?". An error (bad XML, no DRIVER root, an identifier that
    // does not convert) is shown in an error box and ends the load; rows
    // read before it stay.
    void LoadXml(const QByteArray &answer);
    void LoadXml(const QString &answer) { LoadXml(answer.toUtf8()); }

    // The stored name, or "ID-" and the identifier when it is empty. An
    // identifier the dictionary does not hold is added with an empty name.
    QString GetNameById(int32_t id);

    // Identifier of the first entry (ascending identifiers) whose name is
    // exactly the text; -1 when none.
    int32_t GetIdByName(const QString &name) const;

    // Appends every name but that of identifier 0, then sorts the whole list
    // by the code page 1250 bytes of the names (shorter prefix first).
    void GetSortedNames(QStringList &names) const;
    // The same order as (id, name) pairs, so that equal names keep their own
    // identifiers (the lower one first).
    void GetSortedDrivers(QList<std::pair<int32_t, QString>> &drivers) const;

    const Map &GetMap() const { return m_drivers; }

private:
    Map m_drivers;
};

struct GroupStruct
{
    QString name;
};

class GroupDatabase
{
public:
    using Map = std::map<int32_t, GroupStruct>;

    // Empties the dictionary, then fills it from a group list (root GROUP,
    // ROW children with GROUPID and GROUPNAME). An answer without a GROUP
    // root leaves it empty, silently; other errors are shown in an error box
    // and end the load.
    void LoadXml(const QByteArray &answer);
    void LoadXml(const QString &answer) { LoadXml(answer.toUtf8()); }

    // The entry of the identifier, added with an empty name when not held.
    GroupStruct &operator[](int32_t id) { return m_groups[id]; }

    // Group identifiers in the order of the server's list (an identifier
    // listed twice is here twice); position i of a group list box is
    // position i of this list.
    const QList<int32_t> &GetIdList() const { return m_ids; }
    const Map &GetMap() const { return m_groups; }

private:
    Map m_groups;
    QList<int32_t> m_ids;
};

extern DriverDatabase DriverDictionary;
extern GroupDatabase GroupDictionary;
