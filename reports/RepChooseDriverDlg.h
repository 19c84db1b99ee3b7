#pragma once
// Parameters of the drivers report: the drivers, the period and an optional
// CSV file. A new dialog serves each run. Row r of DriversListBox is the
// driver at position r of the dictionary's sorted list, and the dialog keeps
// each row's driver id, so two drivers of the same name stay two drivers.

#include "reports/ReportParamsForm.h"

class QLabel;
class QListWidget;
class QWidget;

class TRepChooseDriverForm : public TReportParamsForm
{
    Q_OBJECT

public:
    explicit TRepChooseDriverForm(QWidget *owner = nullptr);
    ~TRepChooseDriverForm() override;

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *DriversListBox = nullptr;

    // Fills the driver list (sorted names of the drivers with a non-zero id)
    // and presets the period (today's date unless a test sets Today).
    void FillList();
    // Appends the chosen drivers' ids, top row first.
    void GetSelectedIds(QList<int> &ids) const;

private:
    QList<int> m_ids;   // driver id of each row
};

extern TRepChooseDriverForm *RepChooseDriverForm;
