#include "offline/CSOfflineDlg.h"

TCSOfflineForm::TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation)
    : QWidget(owner, Qt::Window), m_gpsEmulation(gpsEmulation)
{
    setObjectName(QStringLiteral("CSOfflineForm"));
}

TCSOfflineForm::~TCSOfflineForm() = default;

QString TCSOfflineForm::GetObjectName() const
{
    return m_objectName;
}

void TCSOfflineForm::AddMapProperty(const QString &text)
{
    m_mapProperties.append(text);
}

void TCSOfflineForm::SetPanelsVisible(bool, bool, bool, bool, bool)
{
}
