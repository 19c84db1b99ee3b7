#pragma once
// The main window's history requests and its list of open history windows.
//
// Road of a history request (ShowHistory):
//   period check (at most 75 days) -> signed in? -> the object's window
//   (found by object id among the listed ones, else a new one) -> the
//   object's inputs and data into the live store -> the window's data module
//   gets variant, description, privileges, object id -> OBJDATA (tank sizes)
//   -> RECDATA -> TRACKDATA -> record database: tank size, then records;
//   trip database: trips -> period (end no later than now) -> window shown,
//   loaded, laid out -> listed in the Window menu.
// Periods are local times; the server is asked for them shifted by
// GpsTimeCorrection / 24 days. Every request waits in the connection's
// blocking wait (a nested event loop), one at a time.
//
// The open-window list holds (window, object id, Window-menu item) entries in
// the order the windows were listed; a window is the window of its object
// id, so vehicles that share a name have a window each. A window leaves the
// list when it closes (RemoveHistoryWindow from its close handler) and,
// should it be destroyed some other way, when it is destroyed.
//
// The commands take the object (or driver) as the id of the row it was
// chosen on, and the chooser hands back the id of the entry chosen: no name
// is turned back into an id, which two vehicles or drivers may share.
//
// Deletion status: the record databases call SetRecordDelStatus before they
// change a record, and change it only when the server has answered; when the
// link is down it shows the notice and throws an Exception, which the history
// window's record command catches.
//
// Boxes go through platform/Prompt.h. GUI thread only.

#include "client/CSGroupMenuRules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CSConnection;
class QAction;
class QMenu;
class QWidget;
class TCSOfflineForm;
class TDriverTrackForm;
class TFileOpenForm;
class VclGpsEmulateThread;

class HistoryRequests : public QObject
{
    Q_OBJECT

public:
    // The longest period one request downloads (end minus start, days).
    static constexpr double MaxPeriodDays = 75.0;
    // Longer periods make the window's map leave out slow-drawing plug-ins.
    static constexpr double SlowTracePeriodDays = 1.01;

    // What the main window lends.
    struct Context
    {
        // Owner of the history and driver trip windows: the main window.
        QWidget *owner = nullptr;
        // "Okna": one item per listed history window; enabled while any is.
        QMenu *windowMenu = nullptr;
        // The main window's GPS emulator, handed to every new history window.
        VclGpsEmulateThread *gpsEmulation = nullptr;
        // The main window's privilege bytes, read at every request (they
        // change with every login). Null: no privileges.
        const PrivilegeBytes *privileges = nullptr;
        // The connection; null: CSConnection::Instance() at every request
        // (none yet counts as not signed in).
        CSConnection *connection = nullptr;
    };

    // Shows the object-and-period chooser modally and gives its result
    // (QDialog::Accepted for OK). Tests drive the chooser through it.
    using ChooserRunner = std::function<int(TFileOpenForm &)>;

    explicit HistoryRequests(const Context &context, QObject *parent = nullptr);
    ~HistoryRequests() override;

    void SetChooserRunner(ChooserRunner runner);

    // ---- object history ----
    // The "Historia" command for the object of the table's row it was
    // chosen on (the caller has checked that the work area is open): raises
    // that object's open window, or asks the chooser for object and period
    // (that object preselected) and runs ShowHistory for the object chosen.
    void HistoryCommand(int rowObjectId);
    // Downloads the object's history of the local period [from, to] into
    // its history window and shows it; see the file comment.
    void ShowHistory(int objectId, double from, double to);
    // The listed window of that object, or a new unlisted one whose record
    // database has the object's id.
    TCSOfflineForm *GetOrCreateHistoryWindow(int objectId);
    // The listed window of the object, or null.
    TCSOfflineForm *FindHistoryWindow(int objectId) const;

    // ---- the open-window list ----
    // An item of the Window menu was clicked: brings its window forward.
    void WindowMenuItemClick(QObject *Sender);
    // The window closes: its item goes; the menu is disabled when none is left.
    void RemoveHistoryWindow(TCSOfflineForm *window);
    // The listed windows, in menu order.
    QList<TCSOfflineForm *> Windows() const;
    QAction *MenuItemOf(TCSOfflineForm *window) const;

    // ---- deletion status ----
    // Tells the server the new CALCDELETED of a record (1 deleted, 2 valid);
    // true when it answered. No answer (Stop, a lost link): the communication
    // error, false. Not signed in: the notice, then
    // Exception("Brak połączenia z serwerem").
    bool SetRecordDelStatus(qint64 recordId, int status);

    // ---- driver history ----
    // The "Historia kierowcy" command for the driver of the table's row it
    // was chosen on: the chooser, relabelled for drivers (that driver
    // preselected), then ShowDriverHistory for the driver chosen.
    void DriverHistoryCommand(int rowDriverId);
    // Downloads the driver's trips of the local period into a new driver
    // trip window and shows it; null (and a box) when that failed.
    TDriverTrackForm *ShowDriverHistory(int driverId, double from, double to);

signals:
    // The number of listed windows changed (the main window's menu rules
    // follow it).
    void WindowCountChanged(int count);

private:
    struct Entry
    {
        QPointer<TCSOfflineForm> window;
        int objectId = -1;
        QPointer<QAction> item;
    };

    CSConnection *connection() const;
    PrivilegeBytes privileges() const;
    int runChooser(TFileOpenForm &chooser);
    TCSOfflineForm *createHistoryWindow(int objectId);
    void listWindow(TCSOfflineForm *window, int objectId, const QString &caption);
    void eraseEntry(qsizetype index);
    void windowDestroyed(QObject *window);
    void updateMenu();

    Context m_context;
    ChooserRunner m_runChooser;
    QList<Entry> m_entries;
};
