/*
 * Shows the unconfirmed alarms and warnings of one object and sends their confirmation.
 * ReadAlarmList parses an ALARMLIST answer into rows. LoadAlarmList turns each row into a time
 * cell, a description from DescribeRecord and a warning flag, and the grid's delegate paints every
 * data cell through StringGridDrawCell and GetCellStyle, which reads those flags. AlarmsCommand
 * runs the whole flow in a fixed order: it checks, loads the object's inputs, asks for the list,
 * fills the window and installs a saver on the confirmation form for as long as the list is shown
 * modally. SendAlarmConfirmation is what that saver calls.
 */
#include "client/ViewObjectAlarmsDlg.h"

#include "client/CheckAlarmDlg.h"
#include "client/GlobalSettings.h"
#include "client/ServerWrites.h"
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "connection/CSConnection.h"
#include "offline/FilterDlg.h"
#include "records/CSObjectData.h"
#include "records/RecordType.h"
#include "records/ServerXml.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TViewObjectAlarmsForm *ViewObjectAlarmsForm = nullptr;

// The window is created without an owner the first time it is needed and reused afterwards.
TViewObjectAlarmsForm *ViewObjectAlarmsFormInstance()
{
    if (!ViewObjectAlarmsForm)
        ViewObjectAlarmsForm = new TViewObjectAlarmsForm;
    return ViewObjectAlarmsForm;
}

namespace {

const QString kKeyPrefix = QStringLiteral("OrvelClient*ViewObjectAlarmsForm*");

// Record state bits that name what caused the record.
constexpr int StateAlarm = 0x1;
constexpr int StateInputs = 0x100;
constexpr int StateSpeed = 0x200;
// Either of these two bits counts as out of route.
constexpr int StateOutOfRoute = 0x400 | 0x800;
constexpr int StateLeftCorridor = 0x8000;
constexpr int StateEnteredCorridor = 0x4000;

class CellDelegate : public QStyledItemDelegate
{
public:
    // The delegate only holds the form and never owns it; the grid becomes its parent and owns it.
    CellDelegate(const TViewObjectAlarmsForm *form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Grid rows of the widget are the data rows 1, 2, ...
        m_form->StringGridDrawCell(painter, option, index.column(), index.row() + 1);
    }

private:
    const TViewObjectAlarmsForm *m_form;
};

// present tells a missing element apart from one with empty text; a missing element still gives an
// empty string.
QString childText(const QDomElement &row, const char *name, bool &present)
{
    const QDomElement e = row.firstChildElement(QLatin1String(name));
    present = !e.isNull();
    return e.text();
}

// A missing element gives the fallback without calling convert, and so does a convert that throws
// an Exception. For example, a SENSORBIN that ToInt rejects reads as 0.
template <typename T, typename Convert>
T readOr(const QDomElement &row, const char *name, T fallback, Convert convert)
{
    bool present = false;
    const QString text = childText(row, name, present);
    if (!present)
        return fallback;
    try {
        return convert(text);
    } catch (const Exception &) {
        return fallback;
    }
}

} // namespace

TViewObjectAlarmsForm::TViewObjectAlarmsForm(QWidget *owner)
    : LibDialog(owner, QSize(481, 305), QString(), Placement::ScreenCenter)
{
    setObjectName(QStringLiteral("ViewObjectAlarmsForm"));
    setWindowTitle(Translate(kKeyPrefix + QStringLiteral("Caption"), QStringLiteral("Alarmy")));

    StringGrid = new QTableWidget(1, 2, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    // The time column fits its longest text in the program's font; the
    // alarm texts take the rest of the width.
    StringGrid->setColumnWidth(
        0, std::max(129, StringGrid->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16));
    StringGrid->horizontalHeader()->setStretchLastSection(true);
    StringGrid->verticalHeader()->hide();
    // Rows keep a fixed height of 20 pixels, matching the header's fixed height.
    StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->verticalHeader()->setDefaultSectionSize(20);
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid->horizontalHeader()->setFixedHeight(20);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setItemDelegate(new CellDelegate(this, StringGrid));
    StringGrid->setHorizontalHeaderLabels({Translate(kKeyPrefix + QStringLiteral("Time"), QStringLiteral("Czas")),
                                           Translate(kKeyPrefix + QStringLiteral("Alarms"), QStringLiteral("Alarmy"))});

    ConfirmButton = new QPushButton(
        Translate(kKeyPrefix + QStringLiteral("ConfirmButton*Caption"), QStringLiteral("Zatwierdź")), this);
    ConfirmButton->setObjectName(QStringLiteral("ConfirmButton"));
    ConfirmButton->setMinimumWidth(85);
    // With auto-default off, Enter in the grid presses neither button.
    ConfirmButton->setAutoDefault(false);
    CancelButton = new QPushButton(
        Translate(kKeyPrefix + QStringLiteral("CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setMinimumWidth(85);
    CancelButton->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(StringGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ConfirmButton);
    buttons->addSpacing(8);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    MakeResizable(QStringLiteral("ViewObjectAlarmsForm"));
    connect(ConfirmButton, &QPushButton::clicked, this, [this] { ConfirmButtonClick(ConfirmButton); });
    // Cancel closes with 2, which is distinct from the 1 that a confirmation gives.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    // No button of this list takes Enter; each showing starts at the list.
    DialogFocus::ResetOnEveryShowing(this, StringGrid, nullptr);
}

// Adds one for the header row, so a grid holding three data rows reports 4.
int TViewObjectAlarmsForm::RowCount() const
{
    return StringGrid->rowCount() + 1;
}

// Row 0 reads the header item of the column. Data row r reads widget row r-1, and a column out of
// range or a cell without an item gives an empty text.
QString TViewObjectAlarmsForm::Cell(int column, int row) const
{
    if (column < 0 || column >= StringGrid->columnCount())
        return QString();
    if (row == 0) {
        const QTableWidgetItem *h = StringGrid->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem *item = StringGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

// The item is created when missing because clearContents deletes every item, and so does a fresh
// row; row must be at least 1.
void TViewObjectAlarmsForm::setCell(int column, int row, const QString &text)
{
    QTableWidgetItem *item = StringGrid->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid->setItem(row - 1, column, item);
    }
    item->setText(text);
}

// Data row 1 reads flag 0. A row beyond the flags, or the header, reads false, which means alarm.
bool TViewObjectAlarmsForm::IsWarningRow(int row) const
{
    const int i = row - 1;
    return i >= 0 && size_t(i) < m_warningFlags.size() && m_warningFlags[size_t(i)];
}

// Types outside the table give the unrecognised text with the number. Types other than 0, 1 and 4
// give their table text, translated under AlarmType*N. Only 0, 1 and 4 are described from the
// state bits, and the result can be empty, for example type 0 with state 0.
QString TViewObjectAlarmsForm::DescribeRecord(int recordType, int recordState, uint32_t sensorBin, int objectId)
{
    if (recordType < 0 || recordType >= RecordType::KindCount)
        return Translate(kKeyPrefix + QStringLiteral("AlarmType*Illegal"), QStringLiteral("Nierozpoznany typ rekordu:"))
               + QLatin1Char(' ') + QString::number(recordType);
    if (recordType != 0 && recordType != 1 && recordType != 4)
        return Translate(kKeyPrefix + QStringLiteral("AlarmType*") + QString::number(recordType),
                         RecordTypeTable[recordType].text);

    QString text;
    if (recordType == 4)
        text = QStringLiteral("SMS ");
    if (recordState & StateInputs) {
        const ObjectDesc object = ObjectDataStore.GetObject(objectId);
        // Each set bit adds the shown name of that input, joined with ", ". For example, sensorBin
        // 0x5 names inputs 0 and 2.
        for (unsigned n = 0; n < 32; ++n) {
            if (!(sensorBin & (1u << n)))
                continue;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += FilterDlg::ShownInputName(object, n);
        }
        // The generic inputs text is used only when no set bit added a name and nothing came
        // before it.
        if (text.isEmpty())
            text += QLatin1Char(' ') + Translate(kKeyPrefix + QStringLiteral("Sensors"), QStringLiteral("Wejścia cyfrowe"));
    }
    if (recordState & StateSpeed)
        text += QLatin1Char(' ') + Translate(kKeyPrefix + QStringLiteral("Speed"), QStringLiteral("Prędkość"));
    if (recordState & StateOutOfRoute)
        text += QLatin1Char(' ') + Translate(kKeyPrefix + QStringLiteral("OutOfTrace"), QStringLiteral("Po za trasą"));
    if (recordState & StateLeftCorridor)
        text += QLatin1Char(' ')
                + Translate(kKeyPrefix + QStringLiteral("OutOfCorrdior"), QStringLiteral("Wyjazd z korytarza"));
    if (recordState & StateEnteredCorridor)
        text += QLatin1Char(' ')
                + Translate(kKeyPrefix + QStringLiteral("InCorrdior"), QStringLiteral("Wjazd do korytarza"));
    return text;
}

// A load error or a wrong root, when either throws an Exception, gives the empty default: no rows,
// not cut short, and maxRecId -1.
AlarmListAnswer ReadAlarmList(const QByteArray &answer)
{
    AlarmListAnswer out;
    QDomElement root;
    try {
        root = ServerXml::RequireRoot(ServerXml::Load(answer), QStringLiteral("ALARMLIST"));
    } catch (const Exception &) {
        return out;
    }
    // Only ROW elements count; other children neither end the reading nor add a row.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("ROW"))
            continue;
        AlarmListRow row;
        bool present = false;
        const QString recIdText = childText(e, "RECID", present);
        try {
            if (!present) {
                // The rows read so far are kept, and the cut is reported so the loader can leave a
                // trailing empty row.
                out.cutShort = true;
                return out;
            }
            row.recId = TextUtil::ToLongInt(recIdText);
        } catch (const Exception &) {
            out.cutShort = true;
            return out;
        }
        // Starts from -1, so any RECID of 0 or more becomes the largest one.
        out.maxRecId = std::max(out.maxRecId, row.recId);
        bool timePresent = false;
        row.gpsTime = TextUtil::ParseDateTime(childText(e, "GPSTIME", timePresent));
        row.sensorBin = readOr(e, "SENSORBIN", 0, TextUtil::ToInt);
        row.recordType = readOr(e, "RECTYPE", -1, TextUtil::ToInt);
        row.recordState = readOr(e, "RECSTATE", 0, TextUtil::ToInt);
        out.rows.push_back(row);
    }
    return out;
}

void TViewObjectAlarmsForm::LoadAlarmList(const QByteArray &answer, int objectId)
{
    // The header survives clearContents, and the count is reset to one empty data row, which is
    // also what an empty list shows.
    StringGrid->clearContents();
    StringGrid->setRowCount(1);
    m_maxRecId = -1;
    m_warningFlags.clear();

    const AlarmListAnswer list = ReadAlarmList(answer);
    m_maxRecId = list.maxRecId;
    // Counts in data-row numbering. Each filled row grows the grid by one, so an empty row is
    // always ready for the next; two rows, for example, end with a count of 3, which the trim
    // below brings to 2.
    int row = 1;
    for (const AlarmListRow &r : list.rows) {
        QString description = DescribeRecord(r.recordType, r.recordState, uint32_t(r.sensorBin), objectId);
        if (description.isEmpty())
            description = QStringLiteral("ERROR");

        setCell(0, row, QString());
        // A record without the alarm bit is a warning, and GetCellStyle paints it yellow instead
        // of red.
        m_warningFlags.push_back(!(r.recordState & StateAlarm));
        // A missing or unreadable time was read as 0, so this test leaves the time cell empty for
        // those rows.
        if (r.gpsTime > 1)
            setCell(0, row, TextUtil::DateTimeToStr(r.gpsTime + GpsTimeCorrection / 24.0));
        setCell(1, row, description);
        ++row;
        StringGrid->setRowCount(row);
    }
    // A list read to its end keeps no empty row after its last one; a list
    // cut short by a row without its id does.
    if (!list.rows.empty() && !list.cutShort)
        StringGrid->setRowCount(row - 1);
}

void TViewObjectAlarmsForm::ConfirmButtonClick(QObject *)
{
    TCheckAlarmForm *form = CheckAlarmFormInstance();
    // Anything but OK leaves the list open and keeps the previous text and status.
    if (form->ShowModal() != 1)
        return;
    m_confirmationText = form->GetText();
    m_confirmationStatus = form->GetStatus();
    done(1);
}

TViewObjectAlarmsForm::CellStyle TViewObjectAlarmsForm::GetCellStyle(int column, int row, bool selected) const
{
    // The default is white with black text, which column 0 of data rows keeps.
    CellStyle s{Qt::white, Qt::black, false};
    if (row == 0) {
        s.background = QApplication::palette().color(QPalette::Button);
    } else {
        // Every data cell is italic. Only the description column is coloured: yellow with black
        // text for a warning, red with white text for an alarm.
        s.italic = true;
        if (column == 1) {
            if (IsWarningRow(row)) {
                s.background = Qt::yellow;
                s.text = Qt::black;
            } else {
                s.background = Qt::red;
                s.text = Qt::white;
            }
        }
    }
    // A selected cell is always blue with white text, whatever the row type.
    if (selected) {
        s.background = Qt::blue;
        s.text = Qt::white;
    }
    return s;
}

void TViewObjectAlarmsForm::StringGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option, int column,
                                               int row) const
{
    // save and restore stop this cell's clip, font and pen from reaching the next cell; the clip
    // keeps long text inside the cell.
    const CellStyle s = GetCellStyle(column, row, option.state & QStyle::State_Selected);
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, s.background);
    QFont font = option.font;
    font.setItalic(s.italic);
    painter->setFont(font);
    painter->setPen(s.text);
    painter->drawText(option.rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, Cell(column, row));
    painter->restore();
}

namespace ObjectAlarms {

// The order matters. The object is copied and checked before any server call, the inputs are
// loaded before the list so DescribeRecord can name them, and the saver exists only while the list
// is shown.
void AlarmsCommand(bool signedInOnce, int objectId)
{
    if (!signedInOnce)
        return;
    ObjectDesc object;
    if (objectId < 0 || !ObjectDataStore.CopyObject(objectId, object))
        return;
    // Nothing happens when the object has nothing unconfirmed.
    if (!object.IsUnconfirmed())
        return;
    // Used when the list names no record; the SMS id does not take part.
    const int64_t fallbackRecId = std::max(object.LastAlarmRec, object.LastWarningRec);

    CSConnection *connection = CSConnection::Instance();
    if (!connection || !connection->IsSignedIn()) {
        CSConnection::ShowNotSignedIn();
        return;
    }
    // The list names the object's inputs.
    connection->LoadObjectInputs(objectId);
    QByteArray answer;
    // When the request fails, the list is not shown.
    if (!connection->AskData([&] { return connection->RequestAlarmList(objectId); }, answer))
        return;
    // The answer is text up to its first NUL.
    answer = CSConnection::TextPart(std::move(answer));

    TViewObjectAlarmsForm *list = ViewObjectAlarmsFormInstance();
    list->LoadAlarmList(answer, objectId);
    int64_t recordId = list->GetMaxRecId();
    // Used when the list had no RECID at all.
    if (recordId < 0)
        recordId = fallbackRecId;
    // The confirmation is sent by the confirmation form's OK: one the server
    // did not take keeps the form open with the dispatcher's text.
    TCheckAlarmForm *form = CheckAlarmFormInstance();
    // The object and record ids are captured by value, so the confirmation names the list that was
    // shown.
    form->SetSaver([objectId, recordId](const QString &text, const QString &status) {
        return SendAlarmConfirmation(objectId, recordId, text, status);
    });
    list->exec();
    // Cleared after the modal run so a later use of the form sends nothing for this object.
    form->SetSaver(nullptr);
}

bool SendAlarmConfirmation(int objectId, int64_t recordId, const QString &text, const QString &status)
{
    CSConnection *connection = CSConnection::Instance();
    // Without a connection the user is told and nothing is sent.
    if (!connection) {
        CSConnection::ShowNotSignedIn();
        return false;
    }
    // The store's confirmed id moves only with the server's notification;
    // the answer tells only whether the server took the confirmation.
    QByteArray answer;
    if (!connection->AskData([&] { return connection->CheckAlarm(objectId, recordId, text, status); }, answer))
        return false;
    // The outcome depends only on whether ServerWrites::Taken accepts the answer.
    return ServerWrites::Taken(answer);
}

} // namespace ObjectAlarms
