#pragma once
// The vehicle table of the main window as a model/view pair.
//
// The table keeps the shape of a string grid: row 0 is the header, rows 1..
// hold objects (a table without objects has one empty data row), and every
// cell is addressed by logical column (CSGroupColControl). The model stores
// the texts the window writes into the cells; what is drawn on top of them
// (icons, colours, bold and italic) is not stored but worked out at paint
// time from the object of the row, so an aging link icon only needs its
// cells repainted.
//
// Data flow: the window writes cells (SetCell) as records arrive; each write
// marks its row dirty. Flush() merges the dirty rows into ranges and
// announces each range with one dataChanged; it runs at the end of every
// notification batch and, for writes made elsewhere, once control returns
// to the event loop. Rows are only ever added or removed at the end.
//
// Column widths: the view's owner arms FitWatch() after each fit of the
// columns; every text written into a data cell that is not the text the
// cell holds (a shared copy of it) is then checked against its column, and
// a Flush after which a text has outgrown its column while the table has
// room emits TextsOutgrewColumns (once, until the watch is armed again) for
// the owner to fit the columns anew.
//
// VehicleCells holds the rules of texts, icons and colours as plain
// functions, so they can be checked without painting.
//
// GUI thread only.

#include "client/CSGroupColControl.h"
#include "common/ui/ColumnFit.h"
#include "records/CSObjectData.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DriverDatabase;
class GroupDatabase;

namespace VehicleCells {

using RowTexts = std::array<QString, CSGroupColControl::ColumnCount>;

// How the GPS-time column is written.
struct TimeFormat
{
    double correctionDays = 0;   // GpsTimeCorrection / 24
    double now = 0;              // present local date-time, day-based (short format reference)
    QString dateFormat = QStringLiteral("yyyy-mm-dd");
    QString timeFormat = QStringLiteral("hh:nn:ss");
    bool shortFormat = false;
};

// The texts of an object's row, logical columns 0..10; city and street (11,
// 12) come from the map and stay empty here. The group name is written in
// any case; a record without GPS time leaves only name, group and external
// identifier.
RowTexts ObjectRowTexts(const ObjectDesc &object, const TimeFormat &format, DriverDatabase &drivers,
                        GroupDatabase &groups);

// The fuel figure as the table shows it: up to 15 significant digits, no
// trailing zeros, '.' as the decimal point.
QString FuelText(double fuel);

// Image indexes of CSGroupImages::CheckImageListStd; -1: no icon.
constexpr int NoIcon = -1;
// Alarm column: pending alarm 10, pending message 11, else 2.
int AlarmIcon(const ObjectDesc &object);
// Link column: 13 while the client is not signed in; 14 for a unit that is
// neither SMS nor GPRS; 12 for an SMS unit; for a GPRS unit by the age of its
// live data (now in seconds since 1970 UTC): 2 under 16 s, 3..9 up to 119 s,
// then 11 with a GPRS connection and 10 without.
int LinkIcon(const ObjectDesc &object, bool signedIn, int64_t now);
// Inputs column: 14 when the record has a GPS time and one of the digital
// inputs 3, 2, 8 or 1 is on and supported by the unit.
int InputsIcon(const ObjectDesc &object);
// Icon of a data cell of a logical column for an object.
int CellIcon(int logical, const ObjectDesc &object, bool signedIn, int64_t now);
// Header icons: link 0, alarm 1, inputs 15.
int HeaderIcon(int logical);

struct CellStyle
{
    QColor text = Qt::black;
    QColor background = Qt::white;
    bool bold = false;
    bool italic = false;
};
// The look of a data cell; object is null for a row without object.
CellStyle DataCellStyle(int logical, const ObjectDesc *object, bool selected);

// Where an icon goes in a cell: a square, the cell shrunk by 2 pixels on
// every side, as large as fits, centred.
QRect IconRect(const QRect &cell);

} // namespace VehicleCells

class VehicleTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        ObjectIdRole = Qt::UserRole + 1, // int; -1 for a row without object
        IconRole,                        // int image index; -1: none
        LogicalColumnRole,               // int
    };

    explicit VehicleTableModel(const CSObjectData &store, QObject *parent = nullptr);

    // ---- what the model asks of its owner ----
    // The object id of a grid row (-1: none).
    void SetRowObjectLookup(std::function<int(int gridRow)> lookup);
    // Whether the client is signed in (link icons); false when not set.
    void SetSignedIn(std::function<bool()> signedIn);
    // Seconds since 1970 UTC, for the age of live data.
    void SetClock(std::function<int64_t()> clock);
    void SetImages(const QList<QPixmap> &images);

    // ---- the grid ----
    // Which logical columns are shown, in logical order. Columns that
    // disappear lose their texts.
    void SetColumns(const CSGroupColControl &columns);
    const CSGroupColControl &Columns() const { return m_columns; }
    // Grid rows, the header included.
    int GridRowCount() const { return int(m_rows.size()) + 1; }
    // Adds empty rows or removes rows at the end; at least the header and
    // one data row remain.
    void SetGridRowCount(int rows);
    // Cell of a logical column; row 0 is the header. Writes to hidden
    // columns and rows outside the grid are ignored.
    void SetCell(int logical, int gridRow, const QString &text);
    QString Cell(int logical, int gridRow) const;
    // Asks for the cells of one logical column to be drawn again in every
    // row (the aging link icons).
    void RepaintColumn(int logical);
    // Announces the dirty rows, one dataChanged per run of adjacent rows.
    void Flush();
    // Model row <-> grid row.
    static int GridRow(int modelRow) { return modelRow + 1; }

    // The style of a cell for its object (the delegate adds the selection).
    VehicleCells::CellStyle StyleAt(const QModelIndex &index, bool selected) const;

    // Watches the texts written for outgrowing their columns (by model
    // column); disarmed whenever the columns change.
    ColumnFit::GrowthWatch &FitWatch() { return m_fitWatch; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A changed text has outgrown its column and the table has room: the
    // columns want fitting again. At most once per Flush.
    void TextsOutgrewColumns();

private:
    int LogicalOf(int visibleColumn) const;
    int VisibleOf(int logical) const;
    const ObjectDesc *ObjectOfRow(int modelRow) const;
    void MarkDirty(int modelRow);
    void ScheduleFlush();

    const CSObjectData &m_store;
    std::function<int(int)> m_rowObject;
    std::function<bool()> m_signedIn;
    std::function<int64_t()> m_clock;
    QList<QPixmap> m_images;
    CSGroupColControl m_columns;
    VehicleCells::RowTexts m_header;
    std::vector<VehicleCells::RowTexts> m_rows; // grid rows 1..
    std::vector<char> m_dirtyFlag;              // per model row
    std::vector<int> m_dirtyRows;
    bool m_flushScheduled = false;
    ColumnFit::GrowthWatch m_fitWatch;
};

// Paints a cell as the table wants it: background and text colours, bold or
// italic, the text at the cell's top-left corner, the icon as a centred
// square.
class VehicleTableDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
