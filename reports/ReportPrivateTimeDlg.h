#pragma once
// Settings of the private-driving report: the morning hour at which private
// time ends, the evening hour from which it begins, whether only the
// evenings before and mornings after days off count, and the list of days
// off. One dialog serves the whole program: its hours and check box keep
// what the user last set; every report run replaces the day list
// (SetPeriod) and, after OK, copies PrivateTime.

#include "records/ReportPrivateTimeDesc.h"

#include <QDialog>
#include <QString>

#include <array>

class CSpinEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TReportPrivateTimeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TReportPrivateTimeForm(QWidget *owner = nullptr);
    ~TReportPrivateTimeForm() override;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *PrivateEndLabel = nullptr;
    CSpinEdit *MorningCSpinEdit = nullptr;
    QLabel *PrivateStartLabel = nullptr;
    CSpinEdit *EveningCSpinEdit = nullptr;
    QCheckBox *BeforeAfterWeekDaysCheckBox = nullptr;
    QLabel *DaysOffLabel = nullptr;
    QListWidget *DayListBox = nullptr;
    QPushButton *DeleteButton = nullptr;   // "Dodaj": adds a day
    QPushButton *AddButton = nullptr;      // "Usuń": removes the selected day
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // The settings the dialog edits.
    ReportPrivateTimeDesc PrivateTime;

    // Replaces the day list with the Saturdays and Sundays from the whole day
    // of firstDay up to (not including) end.
    void SetPeriod(double firstDay, double end);
    // Sorts the day list and shows it, one "yyyy-mm-dd - weekday" row a day.
    void ShowDays();

    void DeleteButtonClick();
    void AddButtonClick();
    void OkButtonClick();

    // Day of the week of a day number: 1 Sunday .. 7 Saturday.
    static int DayOfWeek(int day);

private:
    std::array<QString, 8> m_weekDays;
};

extern TReportPrivateTimeForm *ReportPrivateTimeForm;
