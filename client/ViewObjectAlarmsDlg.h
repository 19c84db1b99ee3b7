#pragma once
// The alarms and warnings of one object that nobody has confirmed yet, one
// line each with its time and a description, and the command that confirms
// them all at once.
//
// Flow of the "Alarmy" command (ObjectAlarms::AlarmsCommand): the object's
// input names are loaded, ALARMLIST is asked for, the answer fills this
// window, which is shown modally; its confirm button opens the confirmation
// form (client/CheckAlarmDlg.h), whose OK sends one CHECKALARM carrying the
// largest record id of the list and, once the server has taken it, closes
// the form and the list with OK (a confirmation not taken is told and keeps
// the form open with its text). The store's confirmed id changes only when
// the server's notification of confirmed alarms arrives.
//
// The grid mirrors a string grid with a fixed header row: row 0 is the
// header, data rows count from 1 (Cell and RowCount use that numbering).

#include "common/ui/LibDialog.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QTableWidget;

// What an ALARMLIST answer (UTF-8 XML, root ALARMLIST, ROW children) holds,
// read without any window: the rows in order up to the first ROW without a
// valid RECID, which ends the reading.
struct AlarmListRow
{
    int64_t recId = 0;
    double gpsTime = 0;     // 0 when missing or unreadable
    int sensorBin = 0;      // 0 when missing or unreadable
    int recordType = -1;    // -1 when missing or unreadable
    int recordState = 0;    // 0 when missing or unreadable
};
struct AlarmListAnswer
{
    std::vector<AlarmListRow> rows;
    // A ROW without a valid RECID ended the reading (the rows before it stay).
    bool cutShort = false;
    // The largest RECID of the rows; -1 when there is none.
    int64_t maxRecId = -1;
};
// Never throws; a malformed answer or another root element gives no rows.
AlarmListAnswer ReadAlarmList(const QByteArray &answer);

class TViewObjectAlarmsForm : public LibDialog
{
public:
    explicit TViewObjectAlarmsForm(QWidget *owner = nullptr);

    // Clears the window and fills it from an ALARMLIST answer (UTF-8 XML). The
    // object id names the object's inputs in the descriptions.
    void LoadAlarmList(const QByteArray &answer, int objectId);
    // The largest RECID of the last load; -1 when it had no row.
    int64_t GetMaxRecId() const { return m_maxRecId; }

    // Opens the confirmation form; after its OK keeps its text and status and
    // closes this window with OK (1).
    void ConfirmButtonClick(QObject *Sender);
    QString GetConfirmationText() const { return m_confirmationText; }
    QString GetConfirmationStatus() const { return m_confirmationStatus; }

    // How a cell is drawn.
    struct CellStyle
    {
        QColor background;
        QColor text;
        bool italic = false;
    };
    CellStyle GetCellStyle(int column, int row, bool selected) const;
    // Paints one cell (row numbering as Cell) into option.rect.
    void StringGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option, int column, int row) const;

    // Rows including the header row, and the text of a cell.
    int RowCount() const;
    QString Cell(int column, int row) const;
    // The warning flag of a data row (true: a warning, false: an alarm);
    // rows without a flag read as alarms.
    bool IsWarningRow(int row) const;

    // The description of one alarm row of the object.
    static QString DescribeRecord(int recordType, int recordState, uint32_t sensorBin, int objectId);

    QTableWidget *StringGrid;
    QPushButton *ConfirmButton;
    QPushButton *CancelButton;

private:
    void setCell(int column, int row, const QString &text);

    int64_t m_maxRecId = -1;
    std::vector<bool> m_warningFlags;
    QString m_confirmationText;
    QString m_confirmationStatus;
};

// The one alarm list window; created on first use when the start-up has not
// created it, and kept until the process ends.
extern TViewObjectAlarmsForm *ViewObjectAlarmsForm;
TViewObjectAlarmsForm *ViewObjectAlarmsFormInstance();

namespace ObjectAlarms {

// The main window's "Alarmy" command for an object (the current row's id):
// nothing before the first login or while nothing is unconfirmed for the
// object; otherwise list, confirm and send as described above.
void AlarmsCommand(bool signedInOnce, int objectId);

// Sends CHECKALARM and waits; shows the not-signed-in or the communication
// error itself, or the server's refusal. True when the server took it.
bool SendAlarmConfirmation(int objectId, int64_t recordId, const QString &text, const QString &status);

} // namespace ObjectAlarms
