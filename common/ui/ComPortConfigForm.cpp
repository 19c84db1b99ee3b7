/*
 * Builds the serial-port chooser dialog: a frame holding a label and an editable list filled with
 * the names of the serial ports found when the dialog is made, with OK and Cancel centred below.
 * The dialog ends with result 1 for OK and 2 for Cancel, and the caller reads the chosen name from
 * the list's text.
 */
#include "common/ui/ComPortConfigForm.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

TComPortConfigForm::TComPortConfigForm(QWidget *owner)
    : LibDialog(owner, QSize(206, 124), QStringLiteral("MS Sans Serif"), Placement::ScreenCenter)
{
    setWindowTitle(Translate(QStringLiteral("Libdlg*ComPortConfigForm*Caption"), QStringLiteral("Wybór portu")));
    GroupBox1 = new QGroupBox(Translate(QStringLiteral("Libdlg*ComPortConfigForm*GroupBox1*Caption"),
                                        QStringLiteral("Połączenie")), this);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*ComPortConfigForm*Label1*Caption"), QStringLiteral("Port:")),
                        GroupBox1);
    PortComboBox = new QComboBox(GroupBox1);
    PortComboBox->setMinimumWidth(120);
    // As wide as designed, whatever the longest port name.
    PortComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Editable so that a port missing from the list can be typed; NoInsert keeps a typed name out
    // of the list.
    PortComboBox->setEditable(true);
    PortComboBox->setInsertPolicy(QComboBox::NoInsert);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        PortComboBox->addItem(port.portName());
    // No port is preselected, so the list shows whatever text the caller sets rather than the
    // first port found.
    PortComboBox->setCurrentIndex(-1);

    OkButton = new QPushButton(Translate(QStringLiteral("Libdlg*ComPortConfigForm*OkButton*Caption"), QStringLiteral("OK")),
                               this);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*ComPortConfigForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);

    // The label beside the list inside the frame, the two buttons centred
    // below it.
    auto *port = new QHBoxLayout(GroupBox1);
    port->setContentsMargins(12, 8, 12, 12);
    port->addWidget(Label1);
    port->addWidget(PortComboBox, 1);
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 8);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 11);
    layout->setSpacing(11);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    KeepDesignSize();

    // The distinct codes 1 and 2 let the caller tell OK from Cancel by the dialog's result.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}
