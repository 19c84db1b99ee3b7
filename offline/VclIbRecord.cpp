#include "offline/VclIbRecord.h"

#include "records/CSObjectData.h"

#include "records/DeviceInputs.h"

#include <QFrame>

namespace VclIbRecord {

QWidget *CreatePanel(const ObjectDesc &, const DbRecData &, QWidget *owner)
{
    auto *panel = new QFrame(owner);
    panel->setObjectName(QStringLiteral("IbRecordPanel"));
    return panel;
}

QString GetInputStateText(const ObjectDesc &object, int input, bool on)
{
    // The object's configured text for that state when it has one.
    const std::vector<QString> &texts = on ? object.InputOnTexts : object.InputOffTexts;
    if (input >= 0 && size_t(input) < texts.size())
        return texts[size_t(input)];
    return DeviceInputs::GetInputStateText(input, on ? 1 : 0);
}

} // namespace VclIbRecord
