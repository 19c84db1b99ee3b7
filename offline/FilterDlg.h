#pragma once
// The record filter dialog of a history window, and the display name of an
// object's input, which the history window, the main window and the
// alarm-rules editor share.
//
// Each history window's data module makes its own dialog (owned by the
// window) and tells it the object. The settings are the states of the
// dialog's controls: every filter is switched on by its own check box, the
// controls beside it hold the value, and nothing else stores them. There is
// no cancel: what the user changed stays, and the window rebuilds its views
// after OK and after the close box alike. ApplyFilter hands the ticked
// settings to a record database. The components are public: the data
// module, the charts and the trip view read and set them by name.

#include "offline/RecordFilterSettings.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <vector>

class AlarmBasicDatabase;
class ObjectDesc;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TFilterForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFilterForm(QWidget *owner = nullptr);
    ~TFilterForm() override;

    // The object whose inputs the Inputs list names (its own names where it
    // has them, else the default names); selects the first input.
    void SetObject(int objectId);
    int GetObjectId() const { return m_objectId; }
    // The drivers the driver filter offers, by id, named from the driver
    // dictionary; nothing selected.
    void SetDrivers(const QList<int> &driverIds);

    // Date limits: the whole day of the date picker plus the time of day of
    // the time picker. The setters set both pickers and tick nothing.
    double GetFrom() const;
    double GetTo() const;
    void SetFrom(double dateTime);
    void SetTo(double dateTime);
    // Times of day of the hours pickers, fractions of a day.
    double GetHoursFrom() const;
    double GetHoursTo() const;
    // Seven flags, Sunday first; 1 where the day is ticked.
    std::array<unsigned char, 7> GetWeekdays() const;
    // The selected record kind, input number and driver; -1 when none (the
    // driver id only while a driver is selected).
    int GetEventIndex() const;
    int GetInputIndex() const;
    int GetDriverId() const;

    // The ticked settings and their values, as plain values for the exports
    // and the summary report.
    RecordFilterSettings GetSettings() const;
    // Switches every filter of the database off, then on for each ticked
    // setting, in the dialog's order (ApplyRecordFilter).
    void ApplyFilter(AlarmBasicDatabase &db) const;

    // Handlers.
    void OkButtonClick();
    void ClearButtonClick();
    void SpeedEditChange(QLineEdit *edit);
    void DayOfWeekCheckBoxClick();
    void EventsCheckBoxClick();
    void InputsCheckBoxClick();

    QCheckBox *DateFilterFrom = nullptr;
    QDateEdit *FromDate = nullptr;
    QTimeEdit *FromTime = nullptr;
    QCheckBox *DateFilterTo = nullptr;
    QDateEdit *ToDate = nullptr;
    QTimeEdit *ToTime = nullptr;
    QCheckBox *SpeedFilter = nullptr;
    QLabel *SpeedSignLabel = nullptr;
    QLineEdit *SpeedEdit = nullptr;
    QLabel *SpeedUnitLabel = nullptr;
    QCheckBox *BreakCheckBox = nullptr;
    QLabel *BreakSignLabel = nullptr;
    QLineEdit *BreakEdit = nullptr;
    QLabel *TimeUnitLabel = nullptr;
    QCheckBox *FillingsCheckBox = nullptr;
    QCheckBox *AlarmsCheckBox = nullptr;
    QCheckBox *WarningCheckBox = nullptr;
    QCheckBox *OutOfTraceCheckBox = nullptr;
    QCheckBox *InputsCheckBox = nullptr;
    QComboBox *Inputs = nullptr;
    QCheckBox *NotInputCB = nullptr;
    QCheckBox *EventsCheckBox = nullptr;
    QComboBox *Events = nullptr;
    QCheckBox *HoursOfDayCheckBox = nullptr;
    QLabel *FromLabel = nullptr;
    QTimeEdit *HoursOfDayFromP = nullptr;
    QLabel *ToLabel = nullptr;
    QTimeEdit *HoursOfDayToP = nullptr;
    QFrame *Panel12 = nullptr; // the drivers panel, never shown
    QCheckBox *DriversCheckBox = nullptr;
    QComboBox *Drivers = nullptr;
    QCheckBox *DayOfWeekCheckBox = nullptr;
    QCheckBox *D1C = nullptr; // Monday ... D7C Sunday
    QCheckBox *D2C = nullptr;
    QCheckBox *D3C = nullptr;
    QCheckBox *D4C = nullptr;
    QCheckBox *D5C = nullptr;
    QCheckBox *D6C = nullptr;
    QCheckBox *D7C = nullptr;
    QCheckBox *MaxSpeedFilter = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *MaxSpeedEdit = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *OnlyNotDeletedCheckBox = nullptr;
    QCheckBox *OnlyValidPositionCheckBox = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *ClearButton = nullptr;

    // Every showing lays the panels out for the screen it opens on.
    void setVisible(bool visible) override;

private:
    // The panels in two columns, or in one when two are wider than the
    // screen has room for.
    void ArrangePanels();

    struct PanelCell
    {
        QFrame *frame;
        int row;
        int column;
    };
    int m_objectId = -1;
    QList<int> m_driverIds;
    QWidget *m_panels = nullptr;
    std::vector<PanelCell> m_panelCells;
};

namespace FilterDlg {

// The object's own name of input i when its list of input names has an
// entry i (even an empty one), else the default name of the inputs table.
QString GetInputName(const ObjectDesc &object, unsigned input);
// The name input i is shown by wherever the object's inputs are named (the
// editor of the object's own names aside): its own name, or the default name
// of the inputs table where that is empty or only blanks.
QString ShownInputName(const ObjectDesc &object, unsigned input);

// A numeric edit's text read as a whole number: its leading digits; none
// gives 0.
int LeadingNumber(const QString &text);
// A numeric edit's text read as a decimal number: its leading digits, and
// after the first '.' or ',' (the edit keeps both, and a Polish user types
// the comma) the digits of the fraction; "1,5" and "1.5" are both 1.5, the
// next point or comma ends the number, none gives 0. Read alike whatever the
// program's language.
double LeadingDecimal(const QString &text);

} // namespace FilterDlg

// The filter dialog created at start-up.
extern TFilterForm *FilterForm;
