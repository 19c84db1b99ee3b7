/*
 * Works out the texts, icons and styles of the vehicle table and serves them through a Qt table
 * model and its delegate. VehicleCells turns an object and its record into row texts, icon indexes
 * and cell styles. The model stores only texts: the header in m_header and data rows in m_rows,
 * where grid row equals model row plus one. Icons and styles are asked of VehicleCells in data()
 * and in the delegate. SetCell marks rows dirty and queues a single Flush, which announces runs of
 * dirty rows and then reports outgrown columns. Icons need the owner's row lookup, signed-in test,
 * clock and images.
 */
#include "client/VehicleTableModel.h"

#include "common/TextUtil.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace VehicleCells {

namespace {

// A record holding this temperature leaves the temperature cell empty.
constexpr int kNoTemperature = -128;
// Ignition input for the driver colour. With ignition off the driver is grey; with ignition on and
// the private-drive input set, it is red.
constexpr int kIgnitionInput = 5;
constexpr int kPrivateDriveInput = 11;

// Live-age limits of the link icons 2..9, in seconds.
constexpr int kAgeSteps[] = {16, 30, 46, 60, 86, 90, 106, 120};

} // namespace

QString FuelText(double fuel)
{
    // 'g' with 15 digits drops trailing zeros: 12.50 gives "12.5" and 3.0 gives "3".
    return QString::number(fuel, 'g', 15);
}

RowTexts ObjectRowTexts(const ObjectDesc &object, const TimeFormat &format, DriverDatabase &drivers,
                        GroupDatabase &groups)
{
    using C = CSGroupColControl;
    RowTexts t;
    const DbRecData &rec = object.Rec;
    t[C::Group] = groups[object.GroupId].name;
    t[C::Name] = object.Name;
    t[C::ExtIdent] = object.ExtName;
    // Without a GPS time the row keeps only group, name and external identifier. Driver, time,
    // speed, fuel and temperature stay empty.
    if (!rec.HasGpsTime())
        return t;
    t[C::Driver] = drivers.GetNameById(rec.DRIVERID);
    // The correction in days shifts the GPS time before formatting. format.now is the reference
    // the short format is judged against.
    t[C::GpsTime] = TextUtil::FormatTimeStamp(rec.GetGpsTime(format.correctionDays), format.now, format.dateFormat,
                                              format.timeFormat, format.shortFormat);
    t[C::Speed] = QString::number(rec.GPSSPEED);
    t[C::Fuel] = FuelText(rec.CALCFUEL);
    if (rec.SENSORTEMP != kNoTemperature)
        t[C::Temperature] = QString::number(rec.SENSORTEMP);
    return t;
}

int AlarmIcon(const ObjectDesc &object)
{
    // An alarm outranks a message, so an object with both shows 10.
    if (object.IsAlarmPending())
        return 10;
    if (object.IsMessagePending())
        return 11;
    return 2;
}

int LinkIcon(const ObjectDesc &object, bool signedIn, int64_t now)
{
    // Order matters. Not signed in wins over every unit type, and a variant that is both SMS and
    // GPRS counts as SMS.
    if (!signedIn)
        return 13;
    const bool sms = PrvOrvelProperties::IsSms(object.Variant);
    const bool gprs = PrvOrvelProperties::IsGprs(object.Variant);
    if (!sms && !gprs)
        return 14;
    if (sms)
        return 12;
    const int64_t age = object.LiveAge(now);
    // The first step the age is below picks the icon. Age 20 fails 16 and passes 30, so i is 1 and
    // the icon is 3. Age 119 gives 9, and ages under 16 give 2.
    for (int i = 0; i < int(std::size(kAgeSteps)); ++i)
        if (age < kAgeSteps[i])
            return 2 + i;
    // At 120 s or older, the icon shows only whether a GPRS connection is up.
    return object.Gprs ? 11 : 10;
}

int InputsIcon(const ObjectDesc &object)
{
    if (!object.Rec.HasGpsTime())
        return NoIcon;
    // Inputs are tried in the order 3, 2, 8, 1. Any input that is supported (its bit in the mask)
    // and on gives the same icon.
    for (int input : {3, 2, 8, 1})
        if (PrvOrvelProperties::SupportsInputs(object.Variant, 1u << input) && object.Rec.GetInput(input))
            return 14;
    return NoIcon;
}

int CellIcon(int logical, const ObjectDesc &object, bool signedIn, int64_t now)
{
    switch (logical) {
    case CSGroupColControl::AlarmIcon:
        return AlarmIcon(object);
    case CSGroupColControl::LinkIcon:
        return LinkIcon(object, signedIn, now);
    case CSGroupColControl::InputsIcon:
        return InputsIcon(object);
    default:
        return NoIcon;
    }
}

int HeaderIcon(int logical)
{
    switch (logical) {
    case CSGroupColControl::AlarmIcon:
        return 1;
    case CSGroupColControl::LinkIcon:
        return 0;
    case CSGroupColControl::InputsIcon:
        return 15;
    default:
        return NoIcon;
    }
}

CellStyle DataCellStyle(int logical, const ObjectDesc *object, bool selected)
{
    using C = CSGroupColControl;
    CellStyle s;
    // Selection sets white on blue before the column rules run. A column colour below (red name,
    // grey driver) then replaces the white text, while the blue background stays.
    if (selected) {
        s.text = Qt::white;
        s.background = QColor(0, 0, 255);
    }
    // rec stays null for a row without object. Every colour rule below tests it, so such rows get
    // only the selection colours and their column's bold or italic.
    const DbRecData *rec = object ? &object->Rec : nullptr;
    switch (logical) {
    case C::Speed:
    case C::Fuel:
    case C::Temperature:
        s.italic = true;
        break;
    case C::Name:
        s.bold = true;
        // The name is red when the record has a GPS time but is not in trace.
        if (rec && rec->HasGpsTime() && !rec->IsInTrace())
            s.text = QColor(255, 0, 0);
        break;
    case C::GpsTime:
        // Only position validity is tested here, not whether the record has a GPS time.
        if (rec && !rec->IsPositionValid())
            s.text = QColor(255, 0, 0);
        break;
    case C::Driver:
        if (rec && rec->HasGpsTime()) {
            // Ignition off wins: the private-drive input turns the driver red only while ignition
            // is on.
            if (!rec->GetInput(kIgnitionInput))
                s.text = QColor(0xC0, 0xC0, 0xC0);
            else if (rec->GetInput(kPrivateDriveInput))
                s.text = QColor(255, 0, 0);
        }
        break;
    default:
        break;
    }
    return s;
}

QRect IconRect(const QRect &cell)
{
    // The side is the smaller of width and height minus 4, and never negative. A 40x20 cell gives
    // side 16 at offset (12, 2).
    const int side = std::max(0, std::min(cell.width() - 4, cell.height() - 4));
    return QRect(cell.left() + (cell.width() - side) / 2, cell.top() + (cell.height() - side) / 2, side, side);
}

} // namespace VehicleCells

// ---------------------------------------------------------------- model

VehicleTableModel::VehicleTableModel(const CSObjectData &store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store), m_rows(1), m_dirtyFlag(1, 0)
{
    // The initialiser list gave m_rows one empty data row and m_dirtyFlag its matching flag, the
    // header-plus-one-row minimum. The default clock is the system time.
    m_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
}

void VehicleTableModel::SetRowObjectLookup(std::function<int(int)> lookup)
{
    m_rowObject = std::move(lookup);
}

void VehicleTableModel::SetSignedIn(std::function<bool()> signedIn)
{
    m_signedIn = std::move(signedIn);
}

void VehicleTableModel::SetClock(std::function<int64_t()> clock)
{
    // Unlike the signed-in test, data() calls the clock without checking for emptiness, so the
    // function given must be callable.
    m_clock = std::move(clock);
}

void VehicleTableModel::SetImages(const QList<QPixmap> &images)
{
    m_images = images;
}

int VehicleTableModel::LogicalOf(int visibleColumn) const
{
    // Out-of-range visible columns map to -1, which data() and headerData() turn into an empty
    // QVariant.
    if (visibleColumn < 0 || visibleColumn >= CSGroupColControl::VisibleCount(m_columns))
        return -1;
    return m_columns.VisibleToLogicalIndex[visibleColumn];
}

int VehicleTableModel::VisibleOf(int logical) const
{
    if (logical < 0 || logical >= CSGroupColControl::ColumnCount)
        return -1;
    return m_columns.LogicalToVisibleIndex[logical];
}

void VehicleTableModel::SetColumns(const CSGroupColControl &columns)
{
    // Column by column, so the view keeps the widths of the columns that stay.
    for (int logical = CSGroupColControl::ColumnCount - 1; logical >= 0; --logical) {
        // Removal runs from the highest logical column down, so each removal leaves the visible
        // indexes of the lower columns still to go unchanged. Only columns visible now and hidden
        // in the new set are touched.
        if (!m_columns.Visible[logical] || columns.Visible[logical])
            continue;
        // Read before SetVisible changes the mapping, since beginRemoveColumns must name the
        // column as the view still knows it.
        const int at = m_columns.LogicalToVisibleIndex[logical];
        beginRemoveColumns(QModelIndex(), at, at);
        CSGroupColControl::SetVisible(m_columns, logical, false);
        // The texts of a hidden column are dropped, so showing it again starts blank.
        m_header[logical].clear();
        for (auto &row : m_rows)
            row[logical].clear();
        endRemoveColumns();
    }
    for (int logical = 0; logical < CSGroupColControl::ColumnCount; ++logical) {
        if (m_columns.Visible[logical] || !columns.Visible[logical])
            continue;
        // Columns left of it are already in their new state.
        int at = 0;
        for (int c = 0; c < logical; ++c)
            at += m_columns.Visible[c] ? 1 : 0;
        // With logicals 0 and 2 visible, showing 3 inserts at model column 2.
        beginInsertColumns(QModelIndex(), at, at);
        CSGroupColControl::SetVisible(m_columns, logical, true);
        endInsertColumns();
    }
    // The watched columns are no longer those of the last fit.
    m_fitWatch.Disarm();
}

void VehicleTableModel::SetGridRowCount(int rows)
{
    // Grid rows include the header, so there are rows - 1 model rows, with a floor of one. Passing
    // 0 or 1 keeps one data row, and 5 gives four.
    const int wanted = std::max(rows, 2) - 1;
    const int have = int(m_rows.size());
    if (wanted > have) {
        beginInsertRows(QModelIndex(), have, wanted - 1);
        m_rows.resize(size_t(wanted));
        // New rows start with a clear dirty flag.
        m_dirtyFlag.resize(size_t(wanted), 0);
        endInsertRows();
    } else if (wanted < have) {
        beginRemoveRows(QModelIndex(), wanted, have - 1);
        m_rows.resize(size_t(wanted));
        m_dirtyFlag.resize(size_t(wanted));
        // Queued entries for removed rows are dropped, so Flush never indexes past the end.
        m_dirtyRows.erase(std::remove_if(m_dirtyRows.begin(), m_dirtyRows.end(), [wanted](int r) { return r >= wanted; }),
                          m_dirtyRows.end());
        endRemoveRows();
    }
}

void VehicleTableModel::SetCell(int logical, int gridRow, const QString &text)
{
    const int column = VisibleOf(logical);
    if (column < 0 || gridRow < 0 || gridRow >= GridRowCount())
        return;
    // Row 0 is the header. An unchanged header emits nothing, and header writes never mark a row
    // dirty.
    if (gridRow == 0) {
        if (m_header[logical] != text) {
            m_header[logical] = text;
            emit headerDataChanged(Qt::Horizontal, column, column);
        }
        return;
    }
    const int modelRow = gridRow - 1;
    QString &cell = m_rows[size_t(modelRow)][logical];
    // A text that is not the one the cell holds (a shared copy of it) is
    // checked; its characters are read, not the old text's: a fleet's cells
    // are long out of the cache by the time the next record rewrites them.
    if (m_fitWatch.Watching() && cell.constData() != text.constData())
        m_fitWatch.Check(column, text);
    // Assignment shares the QString's data. That is what lets the pointer test above tell a
    // rewrite of the held text from a new one.
    cell = text;
    // Also an unchanged text: writing a cell is how the window asks for it
    // to be drawn again.
    MarkDirty(modelRow);
}

QString VehicleTableModel::Cell(int logical, int gridRow) const
{
    if (VisibleOf(logical) < 0 || gridRow < 0 || gridRow >= GridRowCount())
        return QString();
    return gridRow == 0 ? m_header[logical] : m_rows[size_t(gridRow - 1)][logical];
}

void VehicleTableModel::RepaintColumn(int logical)
{
    const int column = VisibleOf(logical);
    if (column < 0 || m_rows.empty())
        return;
    // One dataChanged spans every data row of the column. The header is not part of it.
    emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column));
}

void VehicleTableModel::MarkDirty(int modelRow)
{
    // The flag keeps each row at most once in m_dirtyRows between flushes.
    if (m_dirtyFlag[size_t(modelRow)])
        return;
    m_dirtyFlag[size_t(modelRow)] = 1;
    m_dirtyRows.push_back(modelRow);
    ScheduleFlush();
}

void VehicleTableModel::ScheduleFlush()
{
    // One queued Flush per batch: the flag stays set until Flush runs, so any number of writes
    // before the event loop returns cause a single call.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &VehicleTableModel::Flush, Qt::QueuedConnection);
}

void VehicleTableModel::Flush()
{
    // Cleared first, so writes made while the signals below are handled schedule a new flush.
    m_flushScheduled = false;
    if (m_dirtyRows.empty())
        return;
    std::vector<int> rows;
    // Swapped out before emitting, so rows marked during the signals collect in a fresh list.
    rows.swap(m_dirtyRows);
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        m_dirtyFlag[size_t(r)] = 0;
    const int lastColumn = columnCount() - 1;
    // With no visible column nothing is emitted, and the growth check is skipped too.
    if (lastColumn < 0)
        return;
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        // Adjacent rows merge. Dirty rows 2, 3, 4 and 7 give two signals, for rows 2..4 and 7..7.
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], lastColumn));
        i = j + 1;
    }
    // Checked after the rows are announced, so the owner refits with the new texts already in the
    // view.
    if (m_fitWatch.Outgrown())
        emit TextsOutgrewColumns();
}

const ObjectDesc *VehicleTableModel::ObjectOfRow(int modelRow) const
{
    // Without a lookup, every row reads as having no object.
    if (!m_rowObject)
        return nullptr;
    // The lookup takes grid rows, so the model row is shifted by one.
    const int id = m_rowObject(GridRow(modelRow));
    if (id < 0)
        return nullptr;
    const auto &objects = m_store.GetObjects();
    const auto it = objects.find(id);
    // An id the store does not hold gives null, the same as a row without object.
    return it == objects.end() ? nullptr : &it->second;
}

VehicleCells::CellStyle VehicleTableModel::StyleAt(const QModelIndex &index, bool selected) const
{
    return VehicleCells::DataCellStyle(LogicalOf(index.column()), ObjectOfRow(index.row()), selected);
}

int VehicleTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VehicleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CSGroupColControl::VisibleCount(m_columns);
}

QVariant VehicleTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int logical = LogicalOf(index.column());
    if (logical < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_rows[size_t(index.row())][logical];
    case LogicalColumnRole:
        return logical;
    case ObjectIdRole: {
        const ObjectDesc *o = ObjectOfRow(index.row());
        // The id is asked of the lookup again. -1 also covers ids the store does not hold.
        return o ? m_rowObject(GridRow(index.row())) : -1;
    }
    case IconRole:
    case Qt::DecorationRole: {
        const ObjectDesc *o = ObjectOfRow(index.row());
        // An unset signed-in test counts as false. Icons are worked out only for rows with an
        // object.
        const int icon = o ? VehicleCells::CellIcon(logical, *o, m_signedIn && m_signedIn(), m_clock()) : -1;
        if (role == IconRole)
            return icon;
        // An index outside the image list, including before SetImages, gives no decoration, while
        // IconRole still reports the index.
        return icon >= 0 && icon < m_images.size() ? QVariant(m_images[icon]) : QVariant();
    }
    case Qt::ForegroundRole:
        // These roles pass selected as false; selection colours come only from the delegate.
        return VehicleCells::DataCellStyle(logical, ObjectOfRow(index.row()), false).text;
    case Qt::FontRole: {
        const VehicleCells::CellStyle s = VehicleCells::DataCellStyle(logical, ObjectOfRow(index.row()), false);
        // No FontRole value when the cell is neither bold nor italic, so the view's font applies.
        if (!s.bold && !s.italic)
            return QVariant();
        QFont f;
        f.setBold(s.bold);
        f.setItalic(s.italic);
        return f;
    }
    default:
        return QVariant();
    }
}

QVariant VehicleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int logical = LogicalOf(section);
    if (logical < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_header[logical];
    case Qt::DecorationRole: {
        const int icon = VehicleCells::HeaderIcon(logical);
        return icon >= 0 && icon < m_images.size() ? QVariant(m_images[icon]) : QVariant();
    }
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        // Like every cell of the table: text from the top-left corner,
        // clipped on the right when the column is narrow.
        return int(Qt::AlignLeft | Qt::AlignTop);
    case LogicalColumnRole:
        return logical;
    default:
        return QVariant();
    }
}

bool VehicleTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const int logical = LogicalOf(section);
    if (orientation != Qt::Horizontal || logical < 0 || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Goes through SetCell row 0, so an unchanged header emits nothing, yet true is still
    // returned.
    SetCell(logical, 0, value.toString());
    return true;
}

Qt::ItemFlags VehicleTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- delegate

void VehicleTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const VehicleTableModel *>(index.model());
    // Another model gets the default painting.
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const VehicleCells::CellStyle style = model->StyleAt(index, selected);
    painter->save();
    // The style's background is filled even when the cell is not selected (white by default), so
    // the style's colours replace the default selection look.
    painter->fillRect(option.rect, style.background);
    QFont font = option.font;
    font.setBold(style.bold);
    font.setItalic(style.italic);
    painter->setFont(font);
    painter->setPen(style.text);
    // The clip cuts a long text at the cell's right edge instead of letting it run into the next
    // column.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    const QVariant icon = index.data(Qt::DecorationRole);
    // The icon is drawn after the text, on top of it.
    if (icon.canConvert<QPixmap>()) {
        const QPixmap pixmap = icon.value<QPixmap>();
        if (!pixmap.isNull())
            painter->drawPixmap(VehicleCells::IconRect(option.rect), pixmap);
    }
    painter->restore();
}
