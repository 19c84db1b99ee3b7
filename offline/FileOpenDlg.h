#pragma once
// The object-and-period chooser: the dispatcher picks whose stored records to
// download and for which period. The main window creates one for each
// history or driver-history command, fills its lists with the objects (or
// drivers) and their ids, shows it modally (OK gives 1, Cancel 2) and reads
// the chosen id and period. Each entry keeps its id: two objects of one
// name are two entries, and the one chosen is the one whose id comes back.
// For the driver command it relabels the object labels and group boxes.
//
// Three tabs: one day, the last N days (1 to 360), one month (optionally
// with the month before). The object lists of the three tabs are sorted;
// choosing on the one-day or last-days tab moves the other two lists along.
// Periods are local day-based date-times; the caller converts them for the
// server.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CSpinEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TFileOpenForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFileOpenForm(QWidget *owner = nullptr);
    ~TFileOpenForm() override;

    // Fills the three object lists (kept sorted) and selects the first name
    // (nothing when the list is empty). The entries of a name list have no
    // ids (GetObjectId gives -1).
    void SetObjectList(const QStringList &names);
    // The same with each entry's id: (id, name) pairs. Entries of one name
    // keep the order they are given in.
    void SetObjects(const QList<std::pair<int, QString>> &objects);
    // Selects the name (letter case ignored) in all three lists when the
    // one-month list holds it; otherwise nothing changes.
    void SelectObject(const QString &name);
    // Selects the entry of the id in all three lists when they hold it;
    // otherwise nothing changes.
    void SelectObjectId(int id);
    // The name chosen on the active tab; empty when there is none.
    QString GetObjectName() const;
    // The id of the entry chosen on the active tab; -1 when there is none
    // or it has no id.
    int GetObjectId() const;
    // The period of the active tab. Writes neither output when the active
    // tab's list has no name. A year or month typed on the one-month tab
    // that makes no calendar date throws EConvertError.
    void GetPeriod(double &from, double &to) const;

    // Handlers.
    void OkButtonClick();
    void DateButtonClick();

    QTabWidget *OpenTypePageControl = nullptr;
    QWidget *DayTabSheet = nullptr;
    QWidget *NumDaysTabSheet = nullptr;
    QWidget *TwoMonthTabSheet = nullptr;
    QGroupBox *DayGroupBox = nullptr;
    QLabel *ObjectDayLabel = nullptr;
    QComboBox *DayObjectList = nullptr;
    QLabel *DateLabel = nullptr;
    QLineEdit *DateEdit = nullptr;
    QPushButton *DateButton = nullptr;
    QGroupBox *DaysGroupBox = nullptr;
    QLabel *ObjectDaysLabel = nullptr;
    QComboBox *DaysObjectList = nullptr;
    QLabel *LengthLabel = nullptr;
    CSpinEdit *DayNumSpinBox = nullptr;
    QLabel *DayLabel = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *TwoMonthObjectList = nullptr;
    QComboBox *TwoMonthFromYear = nullptr;
    QComboBox *TwoMonthFromMonth = nullptr;
    QCheckBox *ExtraMonthCheckBox = nullptr;
    // The month-range tab's group box and label: callers relabel them with
    // the others, but that tab is never shown.
    QGroupBox *MonthGroupBox = nullptr;
    QLabel *ObjectMonthLabel = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QComboBox *> lists() const;
    QComboBox *activeList() const;
};

// The chooser created at start-up.
extern TFileOpenForm *FileOpenForm;
