#pragma once
// Parameters of a server report about vehicles: the vehicles and vehicle
// groups, the period and an optional CSV file. A new dialog serves each run:
// the runner fills it (FillLists), shows it modally and, after OK, reads the
// chosen ids, the two dates and the CSV file name.
//
// Rows of CarListBox are the live store's objects in name order, and the
// dialog keeps their ids by row; rows of GroupListBox are the group
// dictionary's groups in the server's order, whose ids are read by row from
// that dictionary's id list.

#include "reports/ReportParamsForm.h"

class QLabel;
class QListWidget;
class QWidget;

class TRepChooseObjectsForm : public TReportParamsForm
{
    Q_OBJECT

public:
    explicit TRepChooseObjectsForm(QWidget *owner = nullptr);
    ~TRepChooseObjectsForm() override;

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *CarListBox = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *GroupListBox = nullptr;

    // Fills the vehicle and group lists and presets the period (today's
    // date unless a test sets Today).
    void FillLists();
    // Appends the chosen vehicles' ids: the selected vehicles and every
    // member of the selected groups, ascending, each once.
    void GetSelectedIds(QList<int> &ids) const;

private:
    QList<int> m_ids;   // object id of each CarListBox row
};

extern TRepChooseObjectsForm *RepChooseObjectsForm;
