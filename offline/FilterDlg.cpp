#include "offline/FilterDlg.h"

#include "records/CSObjectData.h"

#include "common/Translator.h"
#include "records/DeviceInputs.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TFilterForm *FilterForm = nullptr;

TFilterForm::TFilterForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*FilterForm*Caption"), QStringLiteral("Filtr")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    (new QVBoxLayout(this))->addWidget(buttons);
}

TFilterForm::~TFilterForm() = default;

void TFilterForm::SetObject(int objectId)
{
    m_objectId = objectId;
}

void TFilterForm::SetDrivers(const QList<int> &driverIds)
{
    m_driverIds = driverIds;
}

namespace FilterDlg {

QString GetInputName(const ObjectDesc &object, unsigned input)
{
    // The object's own name when its configuration lists one at that index.
    if (input < object.InputNames.size())
        return object.InputNames[input];
    return DeviceInputs::GetInputName(int(input));
}

} // namespace FilterDlg
