#pragma once
// The selection hub of one history window and the interface of the views
// registered with it. A selection made in one view reaches every other
// registered view; the hub itself keeps no selection. Each view guards
// against its own echo: moving its selection in SelectAt must not send a
// selection back through the hub.

#include <QString>

#include <cstdint>
#include <list>

class IRecordTrackDatabase;
class TItineraryModule;

class IRecordTrackControl
{
public:
    virtual ~IRecordTrackControl() = default;
    // Moves the view's selection to the record with that index when the
    // index is greater than 0, else to the given local time.
    virtual void SelectAt(double dateTime, int64_t recordIndex) = 0;
    // Stores the hub; called once, by RegisterControl.
    virtual void SetDatabase(IRecordTrackDatabase *hub) = 0;
    // Refills the view from the window's databases; never sends a selection.
    virtual void Refresh() = 0;
};

class IRecordTrackDatabase
{
public:
    virtual ~IRecordTrackDatabase() = default;
    // Reserved; nothing calls them.
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    // Adds the control and hands it the hub.
    virtual void RegisterControl(IRecordTrackControl *control) = 0;
    // Passes the selection to every registered control except the sender.
    virtual void Select(IRecordTrackControl *sender, double dateTime, int64_t recordIndex) = 0;
    // The window's trip-report file name.
    virtual QString GetTraceFileName() = 0;
};

// The hub of one history window. The window creates it for its data module,
// registers the record grid control first and the trip grid control second,
// and deletes it before the two controls, which it does not own.
class RecordTrackDatabase : public IRecordTrackDatabase
{
public:
    explicit RecordTrackDatabase(TItineraryModule *module);
    // Deletes the trip-report file (nothing happens when there is none).
    ~RecordTrackDatabase() override;

    // The window's data module, through which the views reach the
    // databases, the actions and the window.
    TItineraryModule *const Module;

    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    // A control registered twice is in the list twice.
    void RegisterControl(IRecordTrackControl *control) override;
    // Every registered control but the sender, in registration order.
    void Select(IRecordTrackControl *sender, double dateTime, int64_t recordIndex) override;
    // A new temporary name with the prefix "trace" at the first call; the
    // same name afterwards, as long as the private temporary folder it lies
    // in stands (a new name in the folder made anew when it has gone).
    // Empty (and tried again next time) when no free name was found. The
    // file itself is written by the trip grid.
    QString GetTraceFileName() override;

private:
    std::list<IRecordTrackControl *> m_controls;
    QString m_traceFileName;
};
