#pragma once
// The data module behind one history window. It owns the window's record
// database and trip database, keeps a copy of the object's description, the
// object's device variant, the login privileges and the period, and drives
// what the window shows from them.
//
// The window creates it with itself as owner (a QObject child), so the
// module, and both databases with it, go when the window goes. The main
// window fills it for every history request, in this order: device variant,
// description, privileges and object id; then the record database (tank
// size first, then the record block) and the trip database; the period; and
// last LoadData, which starts the window on the new data. A window reused
// for the same object with a new period goes through the same steps again.
//
// GUI thread only.

#include "offline/AlarmInterbaseDatabase.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class QWidget;
class VclGpsEmulateThread;

class TItineraryModule : public QObject
{
    Q_OBJECT

public:
    // owner: the history window.
    explicit TItineraryModule(QObject *owner);
    // The trip database goes first, then the record database with its records.
    ~TItineraryModule() override;

    // The module of a history window: the one the window owns, created with
    // the window as owner when it has none yet.
    static TItineraryModule *Of(QWidget *window);

    // The records of the period. Declared before the trips so that the trips
    // are destroyed first.
    AlarmInterbaseDatabase AlarmDb;
    // The trips and stops of the period.
    TrackDatabase Tracks;
    // The object's row of the firmware-variant table (the terminator row
    // until the main window sets it).
    DeviceVariant Variant;
    // Copy of the object's live description: name, input texts, tank sizes.
    ObjectDesc Object;
    // The login answer's privilege bytes.
    std::array<uint8_t, 4> Privileges{};
    // The period shown, local day-based date-times; the end is never later
    // than the moment of the download.
    double PeriodFrom = 0;
    double PeriodTo = 0;

    // Stores the object id (the record filter reloads its input names from it).
    void SetObjectId(int objectId);
    int GetObjectId() const { return m_objectId; }

    // The main window's GPS emulator, fed while the window follows a record.
    void SetGpsEmulateThread(VclGpsEmulateThread *thread) { m_gpsEmulation = thread; }
    VclGpsEmulateThread *GetGpsEmulateThread() const { return m_gpsEmulation; }

    // Starts the window on freshly loaded databases: stores the object name,
    // sets the data-loaded flag and the window caption "Historia - <name>".
    void LoadData(const QString &objectName);
    // The name given to the last LoadData; what the window reports as its
    // object name.
    QString GetObjectName() const { return m_objectName; }
    bool IsDataLoaded() const { return m_dataLoaded; }

    // The window's close: clears the data-loaded flag and resets the caption.
    void CloseDataFileActionExecute(QObject *Sender);

    // Mark the record at index deleted, or valid again, and tell the server
    // (through the record database's deletion hook). The local mark stays
    // whatever the server hears; when it cannot be told (the link is down)
    // the failure is shown here and goes no further. False when the database
    // holds no record at that index.
    bool DeleteRecord(int index);
    bool RestoreRecord(int index);

private:
    QWidget *window() const;
    bool changeRecord(int index, bool deleted);

    int m_objectId = 0;
    QString m_objectName;
    bool m_dataLoaded = false;
    VclGpsEmulateThread *m_gpsEmulation = nullptr;
};
