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
// A build (CreateAlarmListActionExecute) redraws every view from the
// databases and the filter dialog: charts (through ItineraryChartHooks),
// record grid, map trace, trip grid. The record grid keeps its current
// record through the build (or the nearest one the new filter keeps); the
// build follows it and then tells the other views through the hub. The charts see the records inside the
// date limits; the grid and the trace see the records that pass the whole
// filter; afterwards the database keeps the date limits alone. Following
// (ShowAlarmActionExecute) moves the map marker, the GPS emulator and the
// charts to the record grid's current record.
//
// Extension points: Charts (the chart pages), the window's trip grid
// control (registered with the hub second), DetailsWindowRunner (the
// record details window the main window lends). GUI thread only.

#include "offline/AlarmInterbaseDatabase.h"
#include "offline/ItineraryChartHooks.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TCSOfflineForm;
class TFilterForm;
class VclGpsEmulateThread;

class TItineraryModule : public QObject
{
    Q_OBJECT

public:
    // Chart pages, in page order; a page's Tag is its index.
    enum ChartIndex {
        SpeedChart = 0,
        DistanceChart,
        FuelChart,
        TemperatureChart,
        EngineChart,
        WorkingTimeChart,
        DigitalChart,
        DriverChart,
        RotaChart,
        OdometerChart,
        ChartCount
    };

    // owner: the history window. Creates the filter dialog, which the
    // window owns.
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

    // The record filter of the window (owned by the window).
    TFilterForm *FilterDialog = nullptr;
    // The chart set; none until one is installed (the build then skips the
    // charts).
    std::unique_ptr<ItineraryChartHooks> Charts;
    // True: chart x values are record indexes instead of times.
    bool SamplesMode = false;
    // Working-time day grid: the end of each row's day, and the two guards
    // that keep the day grid and the record grid from moving each other in
    // a circle.
    std::vector<double> DayEnds;
    bool DayGridGuard = false;
    bool RecordGridGuard = false;
    // The drivers met in the records (filled by the driver chart).
    std::vector<int32_t> DriverIds;

    // The record details window: shows the panel (built for the record) and
    // the record's alarm description modally, and frees the panel. The main
    // window installs its own; without one a plain dialog shows the panel.
    using DetailsRunner = std::function<void(QWidget *panel, const DbRecData &record)>;
    static void SetDetailsWindowRunner(DetailsRunner runner);

    // A record as the user chose it in one of the window's views (a row of
    // the record grid, a trace point on the map): its index in the record
    // database at the choice, and what tells it from every other record once
    // the records have been filtered, followed or loaded anew since: its id,
    // whether it is a break record (which carries the id of the record after
    // it) and its time.
    struct ChosenRecord
    {
        int index = -1;
        int64_t id = 0;
        bool isBreak = false;
        double utcTime = 0;
        bool IsValid() const { return index >= 0; }
    };
    // A trip as the user chose it in the trip grid: its index then, and its
    // start and end (local times, as the grid shows them).
    struct ChosenTrip
    {
        int trip = -1;
        double from = 0;
        double to = 0;
        bool IsValid() const { return trip >= 0; }
    };

    // Stores the object id (the record filter reloads its input names from it).
    void SetObjectId(int objectId);
    int GetObjectId() const { return m_objectId; }

    // The main window's GPS emulator, fed while the window follows a record.
    void SetGpsEmulateThread(VclGpsEmulateThread *thread) { m_gpsEmulation = thread; }
    VclGpsEmulateThread *GetGpsEmulateThread() const { return m_gpsEmulation; }

    // The window served; set at every show of the window.
    void SetWindow(TCSOfflineForm *window) { m_window = window; }
    TCSOfflineForm *Window() const { return m_window; }

    // Starts the window on freshly loaded databases: takes out the chart
    // pages the object cannot have, clears the filters that belong to one
    // period, sets the caption "Historia - <name>", builds and selects the
    // first record.
    void LoadData(const QString &objectName);
    // The name given to the last LoadData; what the window reports as its
    // object name.
    QString GetObjectName() const { return m_objectName; }
    bool IsDataLoaded() const { return m_dataLoaded; }

    // The build: charts, record grid, trace, trip grid, following.
    void CreateAlarmListActionExecute(QObject *Sender);
    // Follows the record grid's current record on the map, then
    // FollowCurrentRecord.
    void ShowAlarmActionExecute(QObject *Sender);
    // The non-map half of following: GPS emulator, charts.
    void FollowCurrentRecord();
    // The window's close: clears the data-loaded flag and resets the caption.
    void CloseDataFileActionExecute(QObject *Sender);
    // Record details of the record grid's current record.
    void ShowAlarmDetailsActionExecute(QObject *Sender);
    void RecordingDetailsActionExecute(QObject *) {}

    // The record database takes the whole filter of the filter dialog.
    void ApplyFilter();

    // Exports into a file the window's save dialog chose: the records that
    // pass the filter as CSV, route-planner text or a KML line (looking at
    // the window's map centre), or every trip as CSV. Failures, and texts
    // the file could not take as they are, are told in message boxes; the
    // KML export says whether the file was saved (for the viewer).
    void SaveCsvFile(const QString &fileName);
    void SaveAutorouteFile(const QString &fileName);
    bool SaveKmlFile(const QString &fileName);
    void SaveTripsCsvFile(const QString &fileName);
    // The summary report's body (the STAT document) over the filter's
    // date range.
    void BuildSummaryReport(QString &document);
    // A click in the working-time page's day grid: that day's point turns
    // red, the chart's time axis brings the day into view, and the record
    // grid goes to its first record when its current record lies outside
    // the day (guarded against the click that move causes in return).
    void SelectDay();
    // The filter dialog's date limits alone.
    void ApplyDateFilter();
    // Chart read-out of the active page.
    void UpdateChartValue();

    // The inputs-on-the-map settings (HistorySettings: the icon type, the
    // two inputs of the "Linie" trace) changed: the trace and the followed
    // record's marker are drawn again with them. Nothing before a load.
    void MapInputSettingsChanged();

    // The map items of the window's own-engine map panel (first show).
    void LoadMap();
    // Builds and shows the trace of the records that pass the whole filter;
    // centre: also centres and fits the map to it.
    void CreateTrace(bool centre);
    // The map popup's history items (Tag 1 go to, 2 filter from, 3 filter to)
    // on the trace point chosen when the popup opened (ChooseTracePoint); a
    // record the list holds no more is not acted on, the user is told so.
    void MapPopupMenuClick(int tag);
    // The popup of the own-engine map opens: the trace point nearest to where
    // it opened is taken now, before the replay or a rebuild moves the map
    // under it; the history items are offered only where there is one.
    void ChooseTracePoint();
    // A button of the own-engine map panel's control bar (sender: the bar):
    // the map-only switch (mcbShowScale) shows the map alone while pressed
    // and the whole window again when released; other buttons are the
    // panel's own.
    void MapButtonClick(QObject *Sender, int button);
    // Makes the record grid's row of that record current (the grid then
    // follows it and tells the other views); false when the grid does not
    // list it.
    bool SelectRecord(int recordIndex);

    // The trip a row of the trip grid stands for (TrackGridControl::TripOfRow:
    // a trip row its trip, a stop row the trip that ended there), with its
    // start and end as the grid shows them; none for the header, the first
    // stop row, the totals rows and a grid without trips.
    ChosenTrip ChooseTrip(int row) const;
    // The trip of the trip grid's current row, or of a chosen row: its
    // details, and the trip as the date filter (SetFilterButton) or no date
    // filter (ClearFilterButton).
    void ShowTripView();
    void ShowTripView(const ChosenTrip &trip);
    // The trip as the date filter, a build from the first row.
    void SetTripFilter();
    void SetTripFilter(const ChosenTrip &trip);

    // The record popup's commands, on the record the popup was opened on
    // (ChooseRecord), wherever the list holds it when they run. A record the
    // list holds no more (a new load or a filter took it out) is not acted
    // on: the user is told so. A break record is neither deleted nor
    // restored: it is no record of the server's, and carries the id of the
    // record after it.
    // Deleted or restored, telling the server; true when a record was marked
    // (the caller then rebuilds).
    bool DeleteCurrentRecord(const ChosenRecord &chosen);
    bool RestoreCurrentRecord(const ChosenRecord &chosen);
    // The date filter's start (end) from the record, its end (start) from
    // the last (first) record inside the present date limits, both ticked,
    // then a build from the first row.
    void SetFilterFromCurrent(const ChosenRecord &chosen);
    void SetFilterToCurrent(const ChosenRecord &chosen);

    // The record at index as chosen now (empty when the database holds no
    // record there), and where it stands in the records held now: its
    // index, -1 when they hold it no more.
    ChosenRecord ChooseRecord(int index);
    int FindChosen(const ChosenRecord &chosen);

    // The start of the day a row of the working-time day grid stands for;
    // none for a row that stands for no day.
    std::optional<double> DayOfRow(int row) const;
    // The date filter from the start of a day to its last moment, and a build.
    void SetFilterToDay(double dayStart);

    // Mark the record at index deleted, or valid again, and tell the server
    // (through the record database's deletion hook). The local mark stays
    // whatever the server hears; when it cannot be told (the link is down)
    // the failure is shown here and goes no further. False when the database
    // holds no record at that index, or a break record.
    bool DeleteRecord(int index);
    bool RestoreRecord(int index);

    // The vehicle picture of a followed record: "RED_CAR_00" without a valid
    // position, else by direction in eighths ("GREEN_CAR_NN" ...) or
    // "GREEN_CAR_00" below 7 km/h; "_3D" appended for icon type 1.
    static QString MarkerPicture(bool positionValid, int direction, int speed, int iconType);

private:
    QWidget *window() const;
    bool changeRecord(int index, bool deleted);
    // The chosen record's index while the record grid lists it; else -1,
    // and the user is told that it is gone (nothing chosen: -1 only).
    int listedChosen(const ChosenRecord &chosen);
    void progress(int position);
    void setFilterLimit(int index, bool start);
    void takeOutPages();

    int m_objectId = 0;
    QString m_objectName;
    bool m_dataLoaded = false;
    bool m_chartsCreated = false;
    VclGpsEmulateThread *m_gpsEmulation = nullptr;
    TCSOfflineForm *m_window = nullptr;
    // The trace point the map's popup was last opened on.
    ChosenRecord m_tracePointChoice;
};
