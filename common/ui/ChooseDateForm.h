#pragma once
// Date chooser: a year field, a month list and a month calendar. The year
// field and the month list steer the calendar (never the other way round);
// GetDate reads the calendar alone. Results: 1 OK, 2 cancel, 3 "Zeruj"
// (callers treat 3 like cancel).

#include "common/ui/LibDialog.h"

class CSpinEdit;
class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TChooseDateForm : public LibDialog
{
public:
    explicit TChooseDateForm(QWidget *owner = nullptr);

    // Shows the date (day-based date-time; the time of day is ignored). A
    // year outside the year field's range is moved to the nearer bound.
    void SetDate(double date);
    // The calendar's date at midnight.
    double GetDate() const;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    CSpinEdit *CSpinEdit1;
    QLabel *Label2;
    QComboBox *ComboBox1;
    QCalendarWidget *CCalendar1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;

private:
    void SetCalendar(int year, int month);
};
