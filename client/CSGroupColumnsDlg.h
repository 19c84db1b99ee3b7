#pragma once
// The column chooser of the vehicle table: which columns the table shows and
// the date and time format of its GPS-time column. One instance, the global
// CSGroupColumnsForm, is created at start-up and reused; the main window
// fills it, shows it modally and on OK applies and stores the choice
// (TCSGroupForm::SelectColumnsSBClick).
//
// The street column has no box here: only the full-width table command
// switches it.

#include "client/CSGroupColControl.h"
#include "common/ui/LibDialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TCSGroupColumnsForm : public LibDialog
{
public:
    explicit TCSGroupColumnsForm(QWidget *owner = nullptr);

    QCheckBox *CheckBox1;  // alarm icon
    QCheckBox *CheckBox2;  // link icon
    QCheckBox *CheckBox3;  // inputs icon
    QCheckBox *CheckBox4;  // name
    QCheckBox *CheckBox9;  // driver
    QCheckBox *CheckBox10; // group
    QCheckBox *CheckBox5;  // GPS time
    QCheckBox *CheckBox6;  // speed
    QCheckBox *CheckBox7;  // fuel
    QCheckBox *CheckBox11; // temperature
    QCheckBox *ExtIdentCheckBox;
    QCheckBox *CheckBox8;  // city
    QLabel *DateFormatLabel;
    QComboBox *DateFormatString;
    QComboBox *TimeFormatString;
    QCheckBox *ShortFormatCheckBox;
    QPushButton *OkButton;
    QPushButton *CalcelButton;

    // The box of each logical column, in the order the choice is applied
    // (alarm, link, inputs, name, driver, GPS time, speed, fuel, city, group,
    // temperature, external identifier).
    struct ColumnBox
    {
        int logical;
        QCheckBox *box;
    };
    std::array<ColumnBox, 12> ColumnBoxes() const;
};

// The one column chooser (null before the start-up creates it).
extern TCSGroupColumnsForm *CSGroupColumnsForm;
