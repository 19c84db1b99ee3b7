#pragma once
// Single-object chooser: a drop-down list of object names. Created at
// start-up with its captions translated; the client has no command that
// shows it.

#include "common/ui/LibDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

class TChooseObjectForm : public LibDialog
{
public:
    explicit TChooseObjectForm(QWidget *owner = nullptr);

    QLabel *Label1;
    QComboBox *ObjectComboBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};

extern TChooseObjectForm *ChooseObjectForm;
