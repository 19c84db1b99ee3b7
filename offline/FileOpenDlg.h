#pragma once
// The object-and-period chooser: the dispatcher picks whose stored records to
// download and for which period. The main window creates one for each
// history or driver-history command, fills its name lists, shows it modally
// (Cancel gives the cancel result 2) and reads the chosen name and period.
// For the driver command it relabels the object labels and group boxes.

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;

class TFileOpenForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFileOpenForm(QWidget *owner = nullptr);
    ~TFileOpenForm() override;

    // Components the callers relabel.
    QLabel *ObjectDayLabel = nullptr;
    QLabel *ObjectDaysLabel = nullptr;
    QLabel *ObjectMonthLabel = nullptr;
    QGroupBox *DayGroupBox = nullptr;
    QGroupBox *DaysGroupBox = nullptr;
    QGroupBox *MonthGroupBox = nullptr;

    // Fills the name lists in the given order and selects the first name.
    void SetObjectList(const QStringList &names);
    // Selects the name (letter case ignored) when a list holds it.
    void SelectObject(const QString &name);
    // The name chosen on the active tab; empty when there is none.
    QString GetObjectName() const;
    // The period of the active tab as local day-based date-times; writes
    // neither output when no name is chosen.
    void GetPeriod(double &from, double &to) const;

private:
    QStringList m_names;
    int m_selected = -1;
};

// The chooser created at start-up.
extern TFileOpenForm *FileOpenForm;
