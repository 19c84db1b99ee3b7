#pragma once
// SMS monitoring settings: how many messages the unit sends and how often,
// in units of 30 seconds (the caller may put another unit text into Label1
// before showing). Enter is OK (1), Escape cancel (2).

#include "common/ui/LibDialog.h"

#include <cstdint>

class CSpinEdit;
class QGroupBox;
class QLabel;
class QPushButton;

class TVclSmsMonitorObjectForm : public LibDialog
{
public:
    explicit TVclSmsMonitorObjectForm(QWidget *owner = nullptr);

    // Read after a result of 1.
    int32_t GetFrequency() const;
    int32_t GetMessageCount() const;

    QGroupBox *GroupBox1;
    QLabel *SmsNumLabel;
    CSpinEdit *CSpinEdit1;
    QLabel *FrequencyLabel;
    CSpinEdit *CSpinEdit2;
    QLabel *Label1;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};
