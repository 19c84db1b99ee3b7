/*
 * Lets the user pick one of the system's printers and keeps that choice in one name shared by the
 * whole program. The constructor lists the printer names and preselects CurrentPrinterName().
 * After a result of 1 the caller calls SelectPrinter, and printing code later reads the name
 * through CurrentPrinterName or ApplyCurrentPrinter. Cancel gives 2 and stores nothing.
 */
#include "common/ui/VclPrinterSelectForm.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One name for every form and every caller. It stays empty until SelectPrinter first stores one.
QString &selectedPrinter()
{
    static QString name;
    return name;
}

} // namespace

TVclPrinterSelectForm::TVclPrinterSelectForm(QWidget *owner)
    : LibDialog(owner, QSize(308, 159), QStringLiteral("Tahoma"), Placement::ScreenCenter)
{
    setWindowTitle(Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*Caption"), QStringLiteral("Wybór drukarki")));
    GroupBox1 = new QGroupBox(this);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*Label1*Caption"),
                                  QStringLiteral("Wybierz drukarkę")),
                        GroupBox1);
    PrinterComboBox = new QComboBox(GroupBox1);
    PrinterComboBox->setMinimumWidth(260);
    // As wide as designed, whatever the longest printer name.
    PrinterComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PrinterComboBox->setEditable(false);
    PrinterComboBox->addItems(QPrinterInfo::availablePrinterNames());
    // findText gives -1 when the current name is not listed (a printer removed since, or no
    // printers at all). That leaves the list with nothing selected, so SelectPrinter then keeps
    // the stored name.
    PrinterComboBox->setCurrentIndex(PrinterComboBox->findText(CurrentPrinterName()));

    OkButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*OkButton*Caption"), QStringLiteral("OK")), this);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);

    // The label over the list inside the frame, the two buttons centred
    // below it.
    auto *printer = new QVBoxLayout(GroupBox1);
    printer->setContentsMargins(16, 16, 16, 16);
    printer->setSpacing(7);
    printer->addWidget(Label1);
    printer->addWidget(PrinterComboBox);
    printer->addStretch(1);
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 13);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 12);
    layout->setSpacing(13);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    KeepDesignSize();
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}

void TVclPrinterSelectForm::SelectPrinter()
{
    // With nothing selected, the stored name stays as it was rather than becoming empty.
    if (PrinterComboBox->currentIndex() >= 0)
        selectedPrinter() = PrinterComboBox->currentText();
}

QString TVclPrinterSelectForm::CurrentPrinterName()
{
    // With no choice made yet, the system default is asked for anew on each call, so a change of
    // default is seen.
    if (!selectedPrinter().isEmpty())
        return selectedPrinter();
    return QPrinterInfo::defaultPrinterName();
}

void TVclPrinterSelectForm::ApplyCurrentPrinter(QPrinter &printer)
{
    const QString name = CurrentPrinterName();
    // An empty name leaves the printer as the caller built it.
    if (!name.isEmpty())
        printer.setPrinterName(name);
}
