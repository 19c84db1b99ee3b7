#include "common/ui/ComPortConfigForm.h"

#include "common/Translator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>

TComPortConfigForm::TComPortConfigForm(QWidget *owner)
    : LibDialog(owner, QSize(206, 124), QStringLiteral("MS Sans Serif"), Placement::ScreenCenter)
{
    setWindowTitle(Translate(QStringLiteral("Libdlg*ComPortConfigForm*Caption"), QStringLiteral("Wybór portu")));
    GroupBox1 = new QGroupBox(Translate(QStringLiteral("Libdlg*ComPortConfigForm*GroupBox1*Caption"),
                                        QStringLiteral("Połączenie")), this);
    GroupBox1->setGeometry(8, 4, 190, 73);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*ComPortConfigForm*Label1*Caption"), QStringLiteral("Port:")),
                        GroupBox1);
    Label1->setGeometry(12, 32, 40, 13);
    PortComboBox = new QComboBox(GroupBox1);
    PortComboBox->setGeometry(56, 28, 120, 22);
    PortComboBox->setEditable(true);
    PortComboBox->setInsertPolicy(QComboBox::NoInsert);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        PortComboBox->addItem(port.portName());
    PortComboBox->setCurrentIndex(-1);

    OkButton = new QPushButton(Translate(QStringLiteral("Libdlg*ComPortConfigForm*OkButton*Caption"), QStringLiteral("OK")),
                               this);
    OkButton->setGeometry(24, 88, 75, 25);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*ComPortConfigForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setGeometry(107, 88, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}
