#include "offline/VclIbRecord.h"

#include "records/DeviceInputs.h"

#include <QFrame>

namespace VclIbRecord {

QWidget *CreatePanel(const ObjectDesc &, const DbRecData &, QWidget *owner)
{
    auto *panel = new QFrame(owner);
    panel->setObjectName(QStringLiteral("IbRecordPanel"));
    return panel;
}

QString GetInputStateText(const ObjectDesc &, int input, bool on)
{
    // Objects carry no texts of their own yet: the table's default.
    return DeviceInputs::GetInputStateText(input, on ? 1 : 0);
}

} // namespace VclIbRecord
