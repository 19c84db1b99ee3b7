#pragma once
// Serial-port chooser: an editable list of the machine's serial ports; any
// other name may be typed. The caller writes the port name into
// PortComboBox's text before showing and reads it afterwards.

#include "common/ui/LibDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TComPortConfigForm : public LibDialog
{
public:
    explicit TComPortConfigForm(QWidget *owner = nullptr);

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QComboBox *PortComboBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};
