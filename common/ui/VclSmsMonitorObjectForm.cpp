#include "common/ui/VclSmsMonitorObjectForm.h"

#include "common/Translator.h"
#include "common/ui/CSpinEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

TVclSmsMonitorObjectForm::TVclSmsMonitorObjectForm(QWidget *owner)
    : LibDialog(owner, QSize(313, 135), QString(), Placement::ScreenCenter)
{
    setWindowTitle(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*Caption"), QStringLiteral("Monitoruj obiekt")));
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 4, 297, 85);
    SmsNumLabel = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*SmsNumLabel*Caption"),
                                       QStringLiteral("Liczba wiadomości")),
                             GroupBox1);
    SmsNumLabel->setGeometry(12, 20, 130, 16);
    CSpinEdit1 = new CSpinEdit(GroupBox1);
    CSpinEdit1->setGeometry(150, 16, 70, 22);
    CSpinEdit1->SetLimits(0, 999);
    CSpinEdit1->setSingleStep(1);
    CSpinEdit1->SetValue(1);
    FrequencyLabel = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*FrequencyLabel*Caption"),
                                          QStringLiteral("Częstotliwość")),
                                GroupBox1);
    FrequencyLabel->setGeometry(12, 52, 130, 16);
    CSpinEdit2 = new CSpinEdit(GroupBox1);
    CSpinEdit2->setGeometry(150, 48, 70, 22);
    CSpinEdit2->SetLimits(1, 999);
    CSpinEdit2->setSingleStep(1);
    CSpinEdit2->SetValue(1);
    Label1 = new QLabel(Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*Label1*Caption"),
                                  QStringLiteral("*30 [sec]")),
                        GroupBox1);
    Label1->setGeometry(228, 52, 64, 16);

    OkButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*OkButton*Caption"), QStringLiteral("OK")), this);
    OkButton->setGeometry(72, 100, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*VclSmsMonitorObjectForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setGeometry(166, 100, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}

int32_t TVclSmsMonitorObjectForm::GetFrequency() const
{
    return CSpinEdit2->Value();
}

int32_t TVclSmsMonitorObjectForm::GetMessageCount() const
{
    return CSpinEdit1->Value();
}
