#pragma once
// Printer chooser: a fixed list of the system's printers with the current
// printer selected. SelectPrinter makes the chosen one the program's current
// printer, which printing code reads through CurrentPrinterName().

#include "common/ui/LibDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;

class TVclPrinterSelectForm : public LibDialog
{
public:
    explicit TVclPrinterSelectForm(QWidget *owner = nullptr);

    // Called by the caller after a result of 1.
    void SelectPrinter();

    // The program's current printer: the one last selected, else the
    // system's default printer (empty when there is none).
    static QString CurrentPrinterName();
    // Points printer at the current printer (nothing when there is none).
    static void ApplyCurrentPrinter(QPrinter &printer);

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QComboBox *PrinterComboBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};
