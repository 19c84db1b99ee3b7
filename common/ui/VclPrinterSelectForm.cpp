#include "common/ui/VclPrinterSelectForm.h"

#include "common/Translator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace {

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
    GroupBox1->setGeometry(8, 4, 292, 105);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*Label1*Caption"),
                                  QStringLiteral("Wybierz drukarkę")),
                        GroupBox1);
    Label1->setGeometry(16, 24, 260, 13);
    PrinterComboBox = new QComboBox(GroupBox1);
    PrinterComboBox->setGeometry(16, 44, 260, 22);
    PrinterComboBox->setEditable(false);
    PrinterComboBox->addItems(QPrinterInfo::availablePrinterNames());
    PrinterComboBox->setCurrentIndex(PrinterComboBox->findText(CurrentPrinterName()));

    OkButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*OkButton*Caption"), QStringLiteral("OK")), this);
    OkButton->setGeometry(72, 122, 75, 25);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclPrinterSelectForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setGeometry(160, 122, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}

void TVclPrinterSelectForm::SelectPrinter()
{
    if (PrinterComboBox->currentIndex() >= 0)
        selectedPrinter() = PrinterComboBox->currentText();
}

QString TVclPrinterSelectForm::CurrentPrinterName()
{
    if (!selectedPrinter().isEmpty())
        return selectedPrinter();
    return QPrinterInfo::defaultPrinterName();
}

void TVclPrinterSelectForm::ApplyCurrentPrinter(QPrinter &printer)
{
    const QString name = CurrentPrinterName();
    if (!name.isEmpty())
        printer.setPrinterName(name);
}
