#pragma once
// The trips of one driver over a period, in a grid and on a map. The main
// window creates one for each driver-history command, loads its trip
// database, fills it, sets its period and caption and shows it (not modal).
//
// The grid lists, per vehicle the driver used, a vehicle row, then stop and
// drive rows in time order, and a closing stop row. Grid rows are numbered as
// the row lists are: row 0 is the header (the grid's own header line), row
// r >= 1 is the grid's line r - 1. A stop row with a position is marked on
// the map with the trace point id r; clicking it shows the car there, and a
// double click on any row opens the history window of that row's vehicle
// for the window's period (through OnShowHistory, which the main window
// sets).

#include "libwin/MapDefs.h"
#include "records/TrackDatabase.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;
class TMapFramePanel;
namespace ColumnFit {
class UserWidths;
}

class TDriverTrackForm : public QWidget
{
    Q_OBJECT

public:
    // Row colours, the class library's values (blue, green, red from high
    // to low byte).
    static constexpr unsigned ColourVehicle = 15780518;   // sky blue
    static constexpr unsigned ColourDrive = 12632256;     // silver
    static constexpr unsigned ColourStop = 16777215;      // white
    static constexpr unsigned ColourHeader = 12632256;    // silver
    static constexpr int ColumnCount = 9;

    explicit TDriverTrackForm(QWidget *owner = nullptr);
    ~TDriverTrackForm() override;

    // The trips shown, loaded by the main window.
    TrackDatabase Tracks;
    // The period, local day-based date-times.
    double From = 0;
    double To = 0;
    // Opens the history of object id for [from, to]: the main window's
    // ShowHistory.
    std::function<void(int objectId, double from, double to)> OnShowHistory;

    // Fills the grid, the row lists, the map marks and the two totals from
    // the trip database. Called once, after the trips are loaded.
    void FillTrackGrid();

    // The grid's events. The current row is that of the grid.
    void TrackGridClick(QObject *Sender);
    void TrackGridDblClick(QObject *Sender);

    // Rows including the header row 0; cell text of column c, row r.
    int RowCount() const;
    QString Cell(int column, int row) const;
    // The current row (1 = the first line below the header); SetRow moves
    // it as the user would.
    int Row() const;
    void SetRow(int row);

    // Per row (index 0 the header row): background colour, map position
    // ((0, 0): none) and vehicle.
    std::vector<unsigned> RowColours;
    std::vector<MapPoint> RowPoints;
    std::vector<int> RowObjects;

    TMapFramePanel *MapPanel = nullptr;
    QFrame *Panel1;
    QFrame *Panel2;
    QFrame *Panel3;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *EWorking;
    QLineEdit *EDist;
    QSplitter *Splitter1;
    QTableWidget *TrackGrid;

private:
    void SetupMapPanel();
    void setCell(int column, int row, const QString &text);
    // Appends a row to the grid and the row lists.
    void addRow(unsigned colour, MapPoint point, int object);
    void markStop(int row);
    // Widens the text columns to their headings and cells; a column the
    // user sized keeps the user's width.
    void FitColumns();
    // Fits the map to the marked stops.
    void showMarkedStops();
    QString timeText(double dateTime) const;

    // The widths the user gave the grid's columns by dragging their borders.
    ColumnFit::UserWidths *m_userWidths = nullptr;
};

extern TDriverTrackForm *DriverTrackForm;
