#pragma once
// Chooser of one vehicle group, used when the companion rules program is
// started for a group. Lists the groups of the global group dictionary in
// the server's order.

#include "common/ui/LibDialog.h"

class QListWidget;
class QPushButton;

class TChooseGroupForm : public LibDialog
{
public:
    explicit TChooseGroupForm(QWidget *owner = nullptr);

    // Shows the dialog modally; the chosen group's id, -1 for cancel or when
    // "Ok" is pressed with nothing selected.
    int ChooseGroup();

    // Fills the list from the group dictionary (run when the dialog shows).
    void FormShow();
    // Takes the selected item's group id; with no selection nothing changes.
    void OkButtonClick();

    int ChosenGroupId() const { return m_chosenGroupId; }

    QListWidget *GroupListBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_chosenGroupId = -1;
};

extern TChooseGroupForm *ChooseGroupForm;
