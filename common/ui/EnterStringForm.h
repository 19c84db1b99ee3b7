#pragma once
// One-line entry: a description above a text field. No title unless the
// caller sets one; the caller reads StringEdit's text after a result of 1
// (an empty text included).

#include "common/ui/LibDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEnterStringForm : public LibDialog
{
public:
    explicit TEnterStringForm(QWidget *owner = nullptr);

    QGroupBox *GroupBox1;
    QLabel *DescriptionLabel;
    QLineEdit *StringEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};
