#pragma once
// The vehicle table together with the live state it shows, without any
// window: the table's rows and cells, the row refresh, the handlers of the
// server's notifications (status, new record, confirmed alarms, GPRS change,
// server window) with their dispatch, and the readers of the object list and
// the subscribe answer.
//
// The main window derives from it and adds the map, the sound and the
// dialogs through the virtual hooks at the end; without a window (tests,
// benchmarks) the hooks do nothing and the same code runs.
//
// Road of a pushed record:
//   link queue -> DrainNotifications -> DispatchNotification (by type)
//   -> OnNewRecord -> store (ObjectDesc) -> AddObjectRow when the object has
//   no row -> RefreshObject -> FillObjectRow (cells) + RefreshObjectMarker
//   (hook) -> model Flush (one dataChanged per run of changed rows).
//
// Handlers swallow every error of their payload: a notification that cannot
// be read changes what was handled before the error and nothing after it.
//
// GUI thread only.

#include "client/CSGroupColControl.h"
#include "client/VehicleTableModel.h"
#include "records/CSObjectData.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ClientDataConnection;
class QObject;
class QTemporaryFile;

class FleetTable
{
public:
    explicit FleetTable(CSObjectData &store = ObjectDataStore);
    virtual ~FleetTable();

    FleetTable(const FleetTable &) = delete;
    FleetTable &operator=(const FleetTable &) = delete;

    CSObjectData &Store() const { return m_store; }
    VehicleTableModel &Model() { return m_model; }

    // ---- state shared with the window ----
    QMap<int, int> RowObjectIds; // table row -> object id; -1 = row without object
    int ShownObjectCount = 0;
    CSGroupColControl Columns;   // apply changes with ApplyColumns
    bool GprsActive = false;     // bit 0 of the last STATUS
    bool ModemActive = false;    // bit 1 of the last STATUS
    int RecordsSinceRate = 0;    // records counted since the last rate update
    QString RaiseAlarmSound;
    bool AlarmSoundEnabled = true;
    QString TimeFormatString = QStringLiteral("hh:nn:ss");
    QString DateFormatString = QStringLiteral("yyyy-mm-dd");
    bool ShortFormatString = false;

    // ---- clocks (the system's unless a test sets others) ----
    struct Clock
    {
        std::function<int64_t()> seconds; // seconds since 1970 UTC
        std::function<double()> localNow; // local date-time, day-based
    };
    void SetClock(Clock clock);
    int64_t NowSeconds() const { return m_clock.seconds(); }

    // ---- rows and cells (row 0 is the header) ----
    void ApplyColumns();
    void SetCell(int logical, int row, const QString &text);
    QString GetCell(int logical, int row) const;
    int RowCount() const; // header included
    void SetRowCount(int rows);
    // The object id of a row; a row without an entry gets one with id 0.
    int GetRowObjectId(int row);
    // Gives a stored object without a row the table's next row.
    void AddObjectRow(int id, bool rebuildMarkers);
    // Writes the object's row from its description; appends the record's
    // position to its recent trace.
    void FillObjectRow(int id);
    // FillObjectRow, then the object's marker.
    void RefreshObject(int id);
    // Announces the rows changed since the last call to the view.
    void FlushTable() { m_model.Flush(); }

    // ---- notifications ----
    // Hands every queued notification of the link to its handler, oldest
    // first, until the queue is empty (also what arrives meanwhile); then
    // announces the changed rows. Returns the number handled.
    int DrainNotifications(ClientDataConnection &link);
    // One notification: header and payload. Unknown types are ignored.
    void DispatchNotification(const QByteArray &message);
    void OnNewRecord(const QByteArray &text);
    // What OnNewRecord does with the record it has read (store, row,
    // marker, trace); the record's fuel figure is filled in on the way.
    void TakeRecord(DbRecData &rec);
    void OnCheckedAlarm(const QByteArray &text);
    void OnObjChanged(const QByteArray &text);
    void OnStatus(const QByteArray &text);
    void OnWindow(const QByteArray &text);

    // ---- object list and subscribe answer ----
    // Reads an object list into objects (descriptions created as needed) and
    // appends every listed id, in document order. A read error is shown in
    // a box; rows read before it keep their effect.
    void ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QString &text);
    void ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QByteArray &utf8);
    // Decodes at most 24 hexadecimal digits into the 12 bytes; bytes not
    // decoded keep their values.
    static void ParseHardwareConfig(unsigned char (&destination)[12], const QString &text);
    // Applies a subscribe answer to the stored objects and gives objects
    // without a row one (filled).
    void OnSubscribeAnswer(const QString &text);
    void OnSubscribeAnswer(const QByteArray &utf8);

    // ---- the link dropped ----
    // Every object's live data is stale and its GPRS flag off.
    void ClearLiveState();

    // Whether a server window is being shown (further ones are dropped).
    bool ServerWindowOpen() const { return m_serverWindowOpen; }
    // The server window that ShowServerPage left open has been closed: its
    // file goes, and the next window notification is shown again.
    void ServerWindowClosed();

protected:
    // ---- what a window adds; nothing without one ----
    virtual void RebuildMarkers() {}
    virtual void RefreshObjectMarker(int id) { (void)id; }
    // City and street of a position, as the map knows them.
    virtual QString PointCity(const MapPoint &point) { (void)point; return QString(); }
    virtual QString PointStreet(const MapPoint &point) { (void)point; return QString(); }
    // The object count field changed (the row count minus 1).
    virtual void ShowObjectCount() {}
    // The alarm sound of a new alarm record.
    virtual void SoundAlarm();
    // Shows the server's page, stored in the file. The notification
    // timer must not wait for the user: a window that stays open after the
    // call returns true and reports its closing through ServerWindowClosed;
    // false means the page is closed already (or was never shown).
    virtual bool ShowServerPage(const QString &fileName) { (void)fileName; return false; }
    // Whether the link is signed in (the link icons).
    virtual bool LinkSignedIn() const { return false; }
    // The window the table's boxes speak for (they stand over it); none:
    // the active one.
    virtual QObject *BoxOwner() { return nullptr; }

private:
    CSObjectData &m_store;
    VehicleTableModel m_model;
    Clock m_clock;
    bool m_serverWindowOpen = false;
    std::unique_ptr<QTemporaryFile> m_serverPage; // the file of the open server window
};
