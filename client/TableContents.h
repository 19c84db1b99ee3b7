#pragma once
// The commands that decide which objects the vehicle table shows, and keep
// the server's subscription in step with it: the server pushes live records
// only for subscribed objects.
//
// Adding or refreshing sends SUBSCRIBE with the complete list of ids the
// table should follow (the store's shown objects, in id order), waits for the
// answer and hands it to the table; the answer decides which rows get data.
// Removing sends UNSUBSCRIBE with the ids dropped and does not look at the
// answer. "Add alarm objects" sends SUBSCRIBE without ids and lets the server
// choose. Every command that talks to the server checks the sign-in first.
//
// The commands work on the live store, the marker manager (and through it
// the map page and the own-engine panel), the server link and the vehicle
// table. The table belongs to the main window: it is reached through the
// small interface Table below, which the window implements with its own
// row operations.
//
// Each request waits in the connection's blocking wait (a nested event
// loop); the wait is a callable so that the main window passes the
// connection object's WaitForAnswer. GUI thread only.

#include "client/VehicleMarkers.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class ClientDataConnection;

class TableContents
{
public:
    // What the commands need of the main window's vehicle table. Rows are
    // grid rows: 0 is the header, 1.. hold objects.
    class Table
    {
    public:
        virtual ~Table() = default;

        // The window's members.
        virtual bool SignedInOnce() const = 0;
        virtual int ShownObjectCount() const = 0;
        virtual void SetShownObjectCount(int count) = 0;
        virtual void SetSelectedObjectId(int id) = 0;
        // Grid row -> object id; -1 for a row without object.
        virtual QMap<int, int> &RowObjectIds() = 0;

        // The grid.
        virtual int RowCount() const = 0; // header included
        virtual void SetRowCount(int rows) = 0;
        virtual int CurrentRow() const = 0;
        virtual void SetCurrentRow(int row) = 0;
        virtual void SetCell(int logicalColumn, int row, const QString &text) = 0;
        // The object-count field; the commands pass the number of shown
        // objects (0 for the table's one empty row).
        virtual void ShowObjectCount(int count) = 0;

        // The row operations of the window.
        virtual void AddObjectRow(int id, bool rebuildMarkers) = 0;
        virtual void FillObjectRow(int id) = 0;
        virtual void RefreshObject(int id) = 0;
        virtual void OnSubscribeAnswer(const QString &answer) = 0;
        // Parses an object-list answer into the map and appends its ids.
        virtual void ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QString &answer) = 0;
        // The grid's click: selects the object of the current row.
        virtual void ObjStringGridClick() = 0;
    };

    // What the object-and-group chooser gave.
    struct Choice
    {
        enum Kind { Nothing, Object, Group } kind = Nothing;
        int id = -1; // object id or group id
    };
    using Chooser = std::function<Choice()>;
    using Wait = std::function<void()>;

    // connection may be null (not created yet: not signed in). Without a
    // wait the commands poll the link until its answer is in. Of a
    // CSConnection they read the answer its last wait kept: the wait is
    // then CSConnection::WaitForAnswer.
    TableContents(Table &table, ViolateObjectManager &markers, ClientDataConnection *connection, Wait wait = {});

    void SetConnection(ClientDataConnection *connection) { m_connection = connection; }

    // "Dodaj obiekt": asks the chooser (the window shows the modal dialog),
    // adds the object or the group's objects and subscribes the shown ids.
    void AddSpeedButtonClick(const Chooser &choose);
    // "Dodaj wszystkie obiekty": every object of the company.
    void AddAllMenuClick();
    // "Dodaj obiekty w stanie alarmowym": the objects the server lists.
    void AddAlarmObjects();
    // "Odswież listę obiektów": subscribes the shown objects again.
    void ObjectListRefreshMenuClick();
    // "Usuń obiekt": removes the current row's object; the rows below move
    // up, and the last object leaves the table's one empty row.
    void DeleteSpeedButtonClick();
    // "Usuń wszystkie pojazdy": empties the table (also while offline).
    void DeleteAllSpeedButtonClick();
    // "Pokaż wszystkie obiekty": fits the map to every shown object with a
    // position.
    void ShowAllObjectsSpeedButtonClick();
    // "Wszystkie aktywne pojazdy GPRS": adds the objects with an open GPRS
    // connection and subscribes the shown ids.
    void GetAllGPRSCarsClick();

private:
    enum class Keys { Connection, Form };
    bool CheckSignedIn() const;
    // Waits for the answer of a request that was sent and takes it; shows
    // the communication error (under the given keys) and returns false
    // without one.
    bool TakeAnswer(bool sent, QString &answer, Keys keys);
    void WaitForAnswer();
    QList<int> DisplayedIds() const;
    void DisableDisplay();
    void EnableDisplay();

    Table &m_table;
    ViolateObjectManager &m_markers;
    ClientDataConnection *m_connection;
    Wait m_wait;
};
