#include "reports/ReportPrivateTimeDlg.h"

#include "common/Translator.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TReportPrivateTimeForm *ReportPrivateTimeForm = nullptr;

TReportPrivateTimeForm::TReportPrivateTimeForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ReportPrivateTimeForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*ReportPrivateTimeForm*Caption"),
                             QStringLiteral("Wyznaczanie prywatnych przebiegów")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    (new QVBoxLayout(this))->addWidget(buttons);
}

TReportPrivateTimeForm::~TReportPrivateTimeForm() = default;

void TReportPrivateTimeForm::SetPeriod(double, double)
{
}

void TReportPrivateTimeForm::ShowDays()
{
}
