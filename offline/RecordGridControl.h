#pragma once
// The record list of a history window: one row per record that passes the
// window's record filter, coloured by the record's kind and flags, kept in
// step with the window's other views through the selection hub.
//
// Data flow: the data module applies the filter and calls Refresh, which
// walks the filtered records once to count them and once to fill two
// tables (record index and local time per row). The model reads every
// other cell value from the record database by record index when the view
// asks for it, so a long history costs two small arrays and no widgets or
// strings per row. Rows are numbered as the grid shows them: row 0 is the
// header, rows 1..n the records (model row = grid row - 1).
//
// Selection: a change of the current row (a click, a key, or the window's
// record navigation) runs the data module's ShowAlarmAction and, unless the
// change came from the hub (the re-entrancy counter is raised), sends the
// row's time and record index to the hub once.
//
// A refill keeps the current record: the model reset drops the view's
// current row without telling anyone, so Refresh makes the row of the same
// record current again (or of the nearest record that still passes the
// filter) without following it or telling the hub. The data module's build
// follows it and announces it (AnnounceCurrent) once everything is rebuilt.
// GUI thread only.

#include "offline/RecordTrackDatabase.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QObject>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

class AlarmInterbaseDatabase;
class QTableView;
class TItineraryModule;

namespace RecordGridColours {

// What the colour rules look at of one record.
struct Facts
{
    int kind = 0;              // record kind
    int category = 0;          // its category: 0 data, 1 sent, 2 service, 3 error
    bool deleted = false;
    bool ignitionOn = false;
    bool warning = false;
    bool alarm = false;
    bool input2 = false;       // digital inputs 2 and 3 (an alarm with either is a "soft" one)
    bool input3 = false;
    bool outOfOrder = false;   // RECSTATE bit 0x8
    bool positionValid = true; // valid position and a GPS status
    bool hasRecorder = false;  // of the object's device variant
};

// How one cell is drawn.
struct Style
{
    QColor brush{255, 255, 255};
    QColor font{0, 0, 0};
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    // False: the cell is filled blank.
    bool showText = true;
    // A break row's date cell: "..." centred.
    bool breakMark = false;
};

inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Blue{0, 0, 255};
inline const QColor SkyBlue{166, 202, 240};
inline const QColor Silver{192, 192, 192};
inline const QColor Purple{128, 0, 128};
inline const QColor Lime{0, 255, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor Aqua{0, 255, 255};
inline const QColor Gray{128, 128, 128};
inline const QColor ButtonFace{240, 240, 240};

// The style of a record cell (grid row >= 1) in a column; fillingsColumn is
// 5 or 6; fillingsValue is the integer value of the fillings cell's text
// (-3 for "-3.2", 0 for "-0.5").
Style CellStyle(const Facts &facts, int column, int fillingsColumn, bool selected, int fillingsValue);

} // namespace RecordGridColours

// The table model over the record database and the two row tables.
class RecordGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordGridModel(QObject *parent = nullptr);

    // Refills from the records that pass the database's present filter.
    void Fill(AlarmInterbaseDatabase *db, bool hasTemperature, bool hasRecorder);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Number of listed records (0 when only the placeholder row shows).
    int ListedCount() const { return int(m_index.empty() ? 0 : m_index.size() - 1); }
    // Record index and local time of a grid row (1..n); -1 and 0 outside.
    int RecordIndexOfRow(int gridRow) const;
    double TimeOfRow(int gridRow) const;
    // The grid row of a record index (first match), 0 when it is not listed.
    int RowOfRecordIndex(int64_t recordIndex) const;
    // The first grid row whose time is strictly later than t; 0 when none.
    int RowAfterTime(double t) const;
    // The row of the listed record nearest to a record index: the record
    // itself, else the first listed one after it, else the last listed one;
    // 0 when nothing is listed.
    int RowNearestRecordIndex(int64_t recordIndex) const;
    int FillingsColumn() const { return m_hasTemperature ? 6 : 5; }
    bool HasTemperature() const { return m_hasTemperature; }
    // The colour facts of a grid row's record; false when the row has no
    // record the database holds (the cell keeps the standard drawing).
    bool FactsOfRow(int gridRow, RecordGridColours::Facts &facts) const;
    // The text of a cell as the grid holds it.
    QString CellText(int gridRow, int column) const;
    const std::vector<int32_t> &RowIndexTable() const { return m_index; }
    const std::vector<double> &RowTimeTable() const { return m_time; }

private:
    AlarmInterbaseDatabase *m_db = nullptr;
    bool m_hasTemperature = false;
    bool m_hasRecorder = false;
    // Entry 0 belongs to the header row and is 0.
    std::vector<int32_t> m_index;
    std::vector<double> m_time;
};

// Paints the cells by the colour rules.
class RecordGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

namespace ColumnFit {
class UserWidths;
}

class RecordGridControl : public QObject, public IRecordTrackControl
{
    Q_OBJECT

public:
    // Puts its model and painter on the grid and binds the grid's current
    // row change and double click.
    explicit RecordGridControl(QTableView *grid);
    ~RecordGridControl() override;

    void SelectAt(double dateTime, int64_t recordIndex) override;
    void SetDatabase(IRecordTrackDatabase *hub) override;
    void Refresh() override;

    // The current row changed: follow it, and tell the hub unless the
    // change came from it.
    void GridClick();
    // Record details of the current row.
    void GridDblClick();

    // Grid rows: 0 the header, 1 .. RowCount() - 1 the records (or the one
    // placeholder row).
    int RowCount() const;
    int CurrentRow() const;
    // Makes the row current and scrolls it into view; a change fires
    // GridClick. Rows outside 1 .. RowCount() - 1 are ignored.
    void SetCurrentRow(int row);
    // Record index of the current row; -1 for the header or placeholder.
    int CurrentRecordIndex() const;
    // Tells the hub the current row's record (as a click does, without
    // following it); nothing for the header or the placeholder row.
    void AnnounceCurrent();

    RecordGridModel *Model() const { return m_model; }
    QTableView *Grid() const { return m_grid; }
    IRecordTrackDatabase *Hub() const { return m_hub; }

private:
    TItineraryModule *module() const;
    // Widens the columns to their headings and texts while the grid has
    // room; a column whose width the user set keeps it.
    void fitColumns();
    bool eventFilter(QObject *watched, QEvent *event) override;

    RecordGridModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    IRecordTrackDatabase *m_hub = nullptr;
    int m_reentry = 0;
    // Raised while Refresh puts the current row back: no following, no hub.
    bool m_refreshing = false;
    int m_fittedWidth = -1;   // the viewport width the columns were last fitted to
    // The widths the user gave the columns by dragging their borders, which
    // the fits keep (the header's child).
    ColumnFit::UserWidths *m_userWidths = nullptr;
};
