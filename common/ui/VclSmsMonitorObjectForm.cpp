/*
 * Asks for a message count and a sending frequency, each a CSpinEdit beside its label in a grid
 * inside a frame, with the unit label right of the frequency. The two getters read the spin boxes
 * directly rather than values kept at closing, so they give what the fields hold whenever called.
 * OK ends the dialog with 1 and Cancel with 2; nothing is read or stored by the dialog itself.
 */
#include "common/ui/VclSmsMonitorObjectForm.h"

#include "common/Translator.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/DesignSize.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVclSmsMonitorObjectForm::TVclSmsMonitorObjectForm(QWidget *owner)
    : LibDialog(owner, QSize(313, 135), QString(), Placement::ScreenCenter)
{
    setWindowTitle(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*Caption"), QStringLiteral("Monitoruj obiekt")));
    GroupBox1 = new QGroupBox(this);
    SmsNumLabel = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*SmsNumLabel*Caption"),
                                       QStringLiteral("Liczba wiadomości")),
                             GroupBox1);
    CSpinEdit1 = new CSpinEdit(GroupBox1);
    CSpinEdit1->setFixedWidth(70);
    // A count of 0 is accepted, unlike the frequency below; both fields start at 1.
    CSpinEdit1->SetLimits(0, 999);
    CSpinEdit1->setSingleStep(1);
    CSpinEdit1->SetValue(1);
    FrequencyLabel = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*FrequencyLabel*Caption"),
                                          QStringLiteral("Częstotliwość")),
                                GroupBox1);
    CSpinEdit2 = new CSpinEdit(GroupBox1);
    CSpinEdit2->setFixedWidth(70);
    // At least 1. With the default unit label, a value of 4 reads as 4 × 30 = 120 seconds.
    CSpinEdit2->SetLimits(1, 999);
    CSpinEdit2->setSingleStep(1);
    CSpinEdit2->SetValue(1);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*Label1*Caption"),
                                  QStringLiteral("*30 [sec]")),
                        GroupBox1);

    OkButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*OkButton*Caption"), QStringLiteral("OK")), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);

    // In the frame the labels in a column, the two fields beside them and
    // the unit (which a caller may change) right of the frequency; the two
    // buttons centred below.
    auto *fields = new QGridLayout(GroupBox1);
    fields->setContentsMargins(12, 12, 12, 12);
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(10);
    // Column 0 keeps the labels lined up at 130 pixels or more. Column 2, which holds the unit,
    // takes all spare width, so the spin boxes stay next to their labels.
    fields->setColumnMinimumWidth(0, 130);
    fields->setColumnMinimumWidth(2, 64);
    fields->setColumnStretch(2, 1);
    fields->addWidget(SmsNumLabel, 0, 0);
    fields->addWidget(CSpinEdit1, 0, 1);
    fields->addWidget(FrequencyLabel, 1, 0);
    fields->addWidget(CSpinEdit2, 1, 1);
    fields->addWidget(Label1, 1, 2);
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 19);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 10);
    layout->setSpacing(11);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    KeepDesignSize();
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}

int32_t TVclSmsMonitorObjectForm::GetFrequency() const
{
    // The second spin box, the one in the frequency row. The fields are numbered by their order in
    // the grid, not by their getters.
    return CSpinEdit2->Value();
}

int32_t TVclSmsMonitorObjectForm::GetMessageCount() const
{
    // The first spin box, the one in the message count row.
    return CSpinEdit1->Value();
}
