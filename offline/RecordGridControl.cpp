#include "offline/RecordGridControl.h"

#include "common/TextUtil.h"
#include "common/ui/ColumnFit.h"
#include "common/Translator.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/ItineraryData.h"
#include "platform/LargeBuffer.h"
#include "records/RecordType.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BreakKind = 27;

QString headerText(int column, int fillingsColumn)
{
    if (column == fillingsColumn)
        return Translate(QStringLiteral("OrvelClient*RecordGridControl*ShortFuelFillings"), QStringLiteral("Tankowanie"));
    switch (column) {
    case 1:
        return Translate(QStringLiteral("OrvelClient*RecordGridControl*Date"), QStringLiteral("Data"));
    case 2:
        return QStringLiteral("V");
    case 3:
        return Translate(QStringLiteral("OrvelClient*RecordGridControl*Distance"), QStringLiteral("Odl."));
    case 4:
        return Translate(QStringLiteral("OrvelClient*RecordGridControl*Fuel"), QStringLiteral("Paliwo"));
    case 5:
        return Translate(QStringLiteral("OrvelClient*RecordGridControl*ShortTemperature"), QStringLiteral("Temp."));
    default:
        return QString();
    }
}

// The integer value of a cell text the way the fillings rule reads it: its
// leading sign and digits ("-3.2" gives -3, "-0.5" gives 0).
int leadingInt(const QString &text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    int value = 0;
    for (; i < text.size() && text.at(i).isDigit() && value < 100000000; ++i)
        value = value * 10 + text.at(i).digitValue();
    return negative ? -value : value;
}

} // namespace

// ---------------------------------------------------------------- colour rules

namespace RecordGridColours {

Style CellStyle(const Facts &f, int column, int fillingsColumn, bool selected, int fillingsValue)
{
    Style s;
    if (f.kind == BreakKind) {
        // A break between two silent periods: one mark, nothing else.
        s.brush = selected ? Blue : ButtonFace;
        s.font = selected ? White : Black;
        s.showText = false;
        s.breakMark = column == 1;
        return s;
    }
    if (f.deleted)
        s.strikeOut = true;
    if (column >= 1) {
        if (f.kind == 0 && !f.ignitionOn)
            s.brush = SkyBlue;
        if (f.kind == 1) {
            s.font = Black;
            s.brush = Silver;
        }
        if (f.category == RecordType::CategoryService) {
            s.font = White;
            s.brush = Purple;
        }
        if (f.category == RecordType::CategoryMessage) {
            s.font = White;
            s.brush = Lime;
        }
        if (f.kind == 4) {
            s.font = Black;
            s.brush = f.hasRecorder ? Yellow : White;
        }
        if (f.warning || f.kind == 14) {
            s.font = Black;
            s.brush = Yellow;
        }
        if (f.kind == 16 || f.kind == 17 || f.kind == 18) {
            s.font = White;
            s.brush = Purple;
        }
        if (f.kind == 17) {
            s.font = Red;
            s.brush = White;
            s.strikeOut = true;
        }
        if (f.alarm) {
            const bool soft = f.input3 || f.input2;
            s.font = soft ? Black : White;
            s.brush = soft ? Aqua : Red;
        }
    }
    if (f.outOfOrder && s.brush == White && s.font == Black && f.hasRecorder)
        s.font = Gray;
    if (column >= 1 && !f.positionValid && s.brush != Red)
        s.font = Red;
    // The index column is the row's heading: button face and bold, and a
    // selection does not colour it (white on button face could not be read).
    if (selected && column != 0) {
        s.font = White;
        s.brush = Blue;
    }
    if (column == 0) {
        s.brush = ButtonFace;
        s.bold = true;
    } else {
        if (column == 3)
            s.italic = true;
        if (column == 2 || column == fillingsColumn)
            s.bold = true;
        if (column == fillingsColumn && f.category == 0 && fillingsValue < 0) {
            s.font = White;
            s.brush = Red;
        }
    }
    // Only data records show their values; the others their index and time.
    s.showText = f.category == 0 || column <= 1;
    return s;
}

} // namespace RecordGridColours

// ---------------------------------------------------------------- model

RecordGridModel::RecordGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RecordGridModel::Fill(AlarmInterbaseDatabase *db, bool hasTemperature, bool hasRecorder)
{
    beginResetModel();
    m_db = db;
    m_hasTemperature = hasTemperature;
    m_hasRecorder = hasRecorder;
    // One pass over the records, which are large: the tables get room for
    // every record once, and give back what a narrow filter left unused.
    // Row 0 is the header row.
    m_index.assign(1, 0);
    m_time.assign(1, 0.0);
    if (db) {
        const void *index = m_index.data();
        const void *time = m_time.data();
        m_index.reserve(size_t(db->GetMaxId()) + 1);
        m_time.reserve(size_t(db->GetMaxId()) + 1);
        LargeBuffer::TakePagesAfterReserve(m_index, index);
        LargeBuffer::TakePagesAfterReserve(m_time, time);
        for (db->First(); !db->Eof(); db->Move(1)) {
            m_index.push_back(db->GetCursor());
            m_time.push_back(db->GetTimeCurrent());
        }
    }
    if (m_index.capacity() > 2 * m_index.size() + 1024) {
        m_index.shrink_to_fit();
        m_time.shrink_to_fit();
    }
    endResetModel();
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The placeholder row shows when nothing passes the filter.
    return std::max(ListedCount(), 1);
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_hasTemperature ? 7 : 6);
}

int RecordGridModel::RecordIndexOfRow(int gridRow) const
{
    if (gridRow < 1 || gridRow > ListedCount())
        return -1;
    return m_index[size_t(gridRow)];
}

double RecordGridModel::TimeOfRow(int gridRow) const
{
    if (gridRow < 1 || gridRow > ListedCount())
        return 0;
    return m_time[size_t(gridRow)];
}

int RecordGridModel::RowOfRecordIndex(int64_t recordIndex) const
{
    // From row 1: the header's entry 0 is no record, and record index 0 is
    // the first record of the database.
    for (size_t k = 1; k < m_index.size(); ++k)
        if (m_index[k] == recordIndex)
            return int(k);
    return 0;
}

int RecordGridModel::RowAfterTime(double t) const
{
    for (size_t k = 1; k < m_time.size(); ++k)
        if (m_time[k] > t)
            return int(k);
    return 0;
}

int RecordGridModel::RowNearestRecordIndex(int64_t recordIndex) const
{
    // Rows list the records in database order, so the table is sorted.
    if (ListedCount() == 0)
        return 0;
    const auto first = m_index.begin() + 1;
    const auto at = std::lower_bound(first, m_index.end(), recordIndex);
    return at == m_index.end() ? ListedCount() : int(at - m_index.begin());
}

bool RecordGridModel::FactsOfRow(int gridRow, RecordGridColours::Facts &f) const
{
    const int i = RecordIndexOfRow(gridRow);
    if (!m_db || i < 0 || i >= m_db->GetMaxId())
        return false;
    f.kind = m_db->GetRecordType(i);
    f.category = RecordType::CategoryOf(f.kind);
    f.deleted = m_db->IsDeleted(i);
    f.ignitionOn = m_db->IsIgnitionOn(i);
    f.warning = m_db->IsWarning(i);
    f.alarm = m_db->IsAlarm(i);
    f.input2 = m_db->GetInput(i, 2);
    f.input3 = m_db->GetInput(i, 3);
    f.outOfOrder = (m_db->GetRecord(i).RECSTATE & 0x8) != 0;
    f.positionValid = m_db->IsPositionValid(i) && m_db->HasGpsStatus(i);
    f.hasRecorder = m_hasRecorder;
    return true;
}

QString RecordGridModel::CellText(int gridRow, int column) const
{
    const int i = RecordIndexOfRow(gridRow);
    if (!m_db || i < 0 || i >= m_db->GetMaxId())
        return QString();
    if (column == FillingsColumn()) {
        const double change = m_db->GetFuelChange(i);
        return std::fabs(change) > 0 ? QString::number(change, 'f', 1) : QString();
    }
    switch (column) {
    case 0:
        return QString::number(i);
    case 1:
        // At the whole second the trip grid shows a trip at
        // (TextUtil::WholeSecondTime): a trip's start and the record it
        // starts at read the same.
        return TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(m_time[size_t(gridRow)]));
    case 2:
        return QString::number(m_db->GetSpeed(i));
    case 3:
        return QString::asprintf("%.3f", m_db->GetDistance(i));
    case 4:
        return QString::number(m_db->GetFuelLevel(i), 'f', 1);
    case 5: {
        const int t = m_db->GetRecord(i).SENSORTEMP;
        return QString::number(t == -128 ? 0 : t);
    }
    default:
        return QString();
    }
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return CellText(index.row() + 1, index.column());
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return headerText(section, FillingsColumn());
}

// ---------------------------------------------------------------- painting

void RecordGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const RecordGridModel *>(index.model());
    const int row = index.row() + 1;
    RecordGridColours::Facts facts;
    if (!model || !model->FactsOfRow(row, facts)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int column = index.column();
    const QString text = model->CellText(row, column);
    const bool selected = option.state & QStyle::State_Selected;
    const int fillings = column == model->FillingsColumn() ? leadingInt(text) : 0;
    const RecordGridColours::Style s =
        RecordGridColours::CellStyle(facts, column, model->FillingsColumn(), selected, fillings);

    painter->save();
    painter->fillRect(option.rect, s.brush);
    QFont font = option.font;
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setStrikeOut(s.strikeOut);
    painter->setFont(font);
    painter->setPen(s.font);
    const QRect r = option.rect.adjusted(2, 0, -1, 0);
    if (s.breakMark)
        painter->drawText(r, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("..."));
    else if (s.showText)
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

// ---------------------------------------------------------------- control

RecordGridControl::RecordGridControl(QTableView *grid)
    : QObject(grid), m_model(new RecordGridModel(this)), m_grid(grid)
{
    grid->setModel(m_model);
    grid->setItemDelegate(new RecordGridDelegate(this));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(16);
    grid->verticalHeader()->setMinimumSectionSize(12);
    grid->horizontalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    const int widths[] = {20, 107, 33, 50, 42};
    for (int c = 0; c < 5; ++c)
        grid->setColumnWidth(c, widths[c]);
    // The columns are fitted again whenever the grid's width changes; those
    // the user sizes keep their widths.
    grid->viewport()->installEventFilter(this);
    m_userWidths = new ColumnFit::UserWidths(grid->horizontalHeader());
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { GridClick(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });
    // The view does not scroll the row a click makes current: one half hidden
    // at the grid's edge is brought wholly into view, once a second click of
    // a double click can no longer land on another row.
    connect(grid, &QAbstractItemView::clicked, this, [this] {
        QTimer::singleShot(QApplication::doubleClickInterval(), this, [this] { m_grid->scrollTo(m_grid->currentIndex()); });
    });
}

RecordGridControl::~RecordGridControl() = default;

TItineraryModule *RecordGridControl::module() const
{
    auto *hub = dynamic_cast<RecordTrackDatabase *>(m_hub);
    return hub ? hub->Module : nullptr;
}

void RecordGridControl::SetDatabase(IRecordTrackDatabase *hub)
{
    m_hub = hub;
}

void RecordGridControl::Refresh()
{
    TItineraryModule *m = module();
    if (!m)
        return;
    // The model reset drops the current row without a signal: the row of
    // the same record (or the nearest one still listed) becomes current
    // again. The build follows it and tells the other views afterwards.
    const int previous = CurrentRecordIndex();
    ++m_reentry;
    m_refreshing = true;
    m_model->Fill(&m->AlarmDb, PrvOrvelProperties::HasTemperature(m->Variant),
                  PrvOrvelProperties::HasRecorder(m->Variant));
    if (previous >= 0)
        SetCurrentRow(m_model->RowNearestRecordIndex(previous));
    m_refreshing = false;
    --m_reentry;
    fitColumns();
}

void RecordGridControl::fitColumns()
{
    // The base widths hold the widest text each column can show in the
    // font it is drawn with (numbers, the index and the fillings bold): a
    // date with a two-digit day and month, the last record's index. The
    // columns then widen to their headings and the texts of the first rows
    // while the grid has room.
    const QFontMetrics fm(m_grid->font());
    QFont boldFont = m_grid->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const double sampleDate = QDate(1899, 12, 30).daysTo(QDate(2009, 12, 28)) + 0.9999;
    std::vector<int> bases(size_t(m_model->columnCount()), 0);
    bases[0] = bold.horizontalAdvance(m_model->ListedCount() > 0 ? m_model->CellText(RowCount() - 1, 0)
                                                                 : QStringLiteral("9"))
        + 2 + 6;
    bases[1] = std::max(107, fm.horizontalAdvance(TextUtil::DateTimeToStr(sampleDate)) + 8);
    bases[2] = bold.horizontalAdvance(QStringLiteral("333")) + 5 + 6;
    bases[3] = fm.horizontalAdvance(QStringLiteral("33333.333")) + 5 + 6;
    bases[4] = fm.horizontalAdvance(QStringLiteral("999.9")) + 5 + 6;
    if (m_model->HasTemperature())
        bases[5] = fm.horizontalAdvance(headerText(5, 6)) + 5 + 6;
    bases[size_t(m_model->FillingsColumn())] =
        bold.horizontalAdvance(
            Translate(QStringLiteral("OrvelClient*RecordGridControl*FuelFillings"), QStringLiteral("Tankowanie")))
        + 5 + 6;
    ColumnFit::Options options;
    // The painter draws a text 2 pixels in and clips it 1 pixel before the
    // cell's right edge; the bases cover the rows below the head.
    options.padding = 2 + 1 + 4;
    options.maxRows = 200;
    m_userWidths->Fit(m_grid, bases, options);
    m_fittedWidth = m_grid->viewport()->width();
}

bool RecordGridControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize && m_grid->viewport()->width() != m_fittedWidth)
        fitColumns();
    return QObject::eventFilter(watched, event);
}

int RecordGridControl::RowCount() const
{
    return m_model->rowCount() + 1;
}

int RecordGridControl::CurrentRow() const
{
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int RecordGridControl::CurrentRecordIndex() const
{
    return m_model->RecordIndexOfRow(CurrentRow());
}

void RecordGridControl::SetCurrentRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    const QModelIndex index = m_model->index(row - 1, std::max(0, m_grid->currentIndex().column()));
    m_grid->scrollTo(index);
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RecordGridControl::GridClick()
{
    if (m_refreshing)
        return;
    if (TItineraryModule *m = module())
        m->ShowAlarmActionExecute(this);
    if (m_reentry > 0)
        return;
    AnnounceCurrent();
}

void RecordGridControl::AnnounceCurrent()
{
    const int row = CurrentRow();
    // The placeholder row lists no record: nothing to tell the others.
    if (!m_hub || m_model->RecordIndexOfRow(row) < 0)
        return;
    ++m_reentry;
    m_hub->Select(this, m_model->TimeOfRow(row), int64_t(m_model->RecordIndexOfRow(row)));
    --m_reentry;
}

void RecordGridControl::GridDblClick()
{
    if (TItineraryModule *m = module())
        m->ShowAlarmDetailsActionExecute(this);
}

void RecordGridControl::SelectAt(double dateTime, int64_t recordIndex)
{
    ++m_reentry;
    const int row = recordIndex > 0 ? m_model->RowOfRecordIndex(recordIndex) : m_model->RowAfterTime(dateTime);
    if (row > 0)
        SetCurrentRow(row);
    --m_reentry;
}
