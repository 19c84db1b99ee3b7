#include "offline/CSOfflineDlg.h"

#include "offline/ItineraryData.h"

#include <QCloseEvent>

TCSOfflineForm::TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("CSOfflineForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    TItineraryModule::Of(this)->SetGpsEmulateThread(gpsEmulation);
}

TCSOfflineForm::~TCSOfflineForm() = default;

QString TCSOfflineForm::GetObjectName() const
{
    return TItineraryModule::Of(const_cast<TCSOfflineForm *>(this))->GetObjectName();
}

void TCSOfflineForm::AddMapProperty(const QString &text)
{
    m_mapProperties.append(text);
}

void TCSOfflineForm::SetPanelsVisible(bool, bool, bool, bool, bool)
{
}

void TCSOfflineForm::FormClose(QObject *)
{
    TItineraryModule::Of(this)->CloseDataFileActionExecute(this);
    emit Closing(this);
}

void TCSOfflineForm::closeEvent(QCloseEvent *event)
{
    FormClose(this);
    event->accept();
}
