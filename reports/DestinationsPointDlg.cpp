#include "reports/DestinationsPointDlg.h"

#include "common/Translator.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TDestinationForm *DestinationForm = nullptr;

TDestinationForm::TDestinationForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DestinationForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*DestinationForm*Caption"), QStringLiteral("Alarmy i ostrzeżenia")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    (new QVBoxLayout(this))->addWidget(buttons);
}

TDestinationForm::~TDestinationForm() = default;

void TDestinationForm::LoadConfig(int, const QString &, const DeviceVariant &, MapPoint, int, const ObjectDesc &)
{
}

void TDestinationForm::LoadCompanyConfig(const QString &, MapPoint, int)
{
}

void TDestinationForm::GetConfig(QString &config) const
{
    config.clear();
}
