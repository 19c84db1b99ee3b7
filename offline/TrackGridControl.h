#pragma once
// The trip list of a history window: the string grid TrackGrid, driven as
// one of the views of the window's selection hub.
//
// The grid shows the merged trips of the trip database as alternating stop
// and trip rows (row 0 is the header row of the grid itself):
//     row 2i + 1   the stop before trip i (row 2n + 1: after the last trip)
//     row 2i + 2   trip i
//     row 2n + 2   totals of the trip database
//     row 2n + 3   total stop time of the period
// and every refresh writes the same table as the trip report, an XML file
// for the stylesheet "report03.xsl" that the window's browser shows.
//
// Selection: each row has a boundary time (row time table). A click sends
// the time of the row above to the hub; a selection from the hub makes the
// first row whose boundary is not earlier than the time current. A counter
// keeps the click that SelectAt itself causes from being sent back.
//
// GUI thread only.

#include "offline/RecordTrackDatabase.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTableWidget;
class TrackDatabase;
namespace ColumnFit {
class UserWidths;
}

class TrackGridControl : public QObject, public IRecordTrackControl
{
    Q_OBJECT

public:
    // What the control reads of the window besides the grid.
    struct Source
    {
        const TrackDatabase *tracks = nullptr;
        double periodFrom = 0;        // the history period, local times
        double periodTo = 0;
        double correctionDays = 0;    // GpsTimeCorrection / 24
        std::function<QString(int)> driverName;   // DriverDatabase::GetNameById
        std::function<void()> showTripView;       // the data module's ShowTripView
    };

    // Binds the grid's click, double click and cell drawing to the control.
    explicit TrackGridControl(QTableWidget *grid);
    ~TrackGridControl() override;

    // The history window's design of TrackGrid: 10 columns, row 0 the header
    // row, rows 18 pixels high, whole-row selection, design column widths.
    static void DesignGrid(QTableWidget *grid);

    void SetSource(const Source &source) { m_source = source; }
    // A source read anew at every refresh (the window's databases and period
    // change with every load).
    void SetSourceProvider(std::function<Source()> provider) { m_provider = std::move(provider); }
    const Source &GetSource() const { return m_source; }

    void SelectAt(double dateTime, int64_t recordIndex) override;
    void SetDatabase(IRecordTrackDatabase *hub) override { m_hub = hub; }
    void Refresh() override;

    // Writes the trip report from the grid's texts to the hub's trace file
    // (CR LF line breaks, as the summary report). False (after the message
    // box) when the file cannot be created or written in full.
    bool WriteTraceReport();
    // The report's bytes for the grid's texts and a stylesheet folder.
    QByteArray TraceReportText(const QString &stylesheetFolder) const;
    // InstallDir (absolute) + "\Reports\" + LanguageName (default "PL") +
    // "\" (ReportStylesheets).
    static QString StylesheetFolder();

    // Click and double click of the grid.
    void GridClick();
    void GridDblClick();

    const std::vector<double> &RowTimes() const { return m_rowTimes; }
    const std::vector<int> &RowTrips() const { return m_rowTrips; }
    QTableWidget *Grid() const { return m_grid; }
    bool HasTrips() const;
    // Row kind helpers for the painter.
    bool IsPrivateDriveRow(int row) const;

    // Trip index of a current row of the grid: (row - 2) / 2 for the rows
    // that stand for a trip (2 .. rowCount - 3); -1 for the header, the first
    // stop row and the totals rows.
    static int TripOfRow(int row, int rowCount);

    // Columns as wide as their titles and widest texts while the grid has
    // room, never narrower than the design widths and the sample widths of
    // the last fill; the place column (4) takes what the others leave. Runs
    // after every fill and whenever the grid's width changes.
    void FitColumns();

protected:
    // The grid's resize fits the columns to the room it has now.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setText(int row, int column, const QString &text);
    QString text(int row, int column) const;
    void makeCurrent(int row);

    QTableWidget *m_grid = nullptr;
    IRecordTrackDatabase *m_hub = nullptr;
    int m_counter = 0;
    std::vector<double> m_rowTimes;
    std::vector<int> m_rowTrips;
    Source m_source;
    std::function<Source()> m_provider;
    int m_lastRow = -1;
    bool m_rowJustChanged = false;
    std::vector<int> m_baseWidths;
    // The widths the user gave the columns by dragging their borders, which
    // the fits keep (the header's child).
    ColumnFit::UserWidths *m_userWidths = nullptr;
    int m_fittedWidth = -1;   // the viewport width the columns were last fitted to
};
