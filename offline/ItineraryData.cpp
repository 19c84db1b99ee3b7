#include "offline/ItineraryData.h"

#include "common/Exception.h"
#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QWidget>

TItineraryModule::TItineraryModule(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("ItineraryModule"));
}

TItineraryModule::~TItineraryModule() = default;

TItineraryModule *TItineraryModule::Of(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *module = window->findChild<TItineraryModule *>(QString(), Qt::FindDirectChildrenOnly))
        return module;
    return new TItineraryModule(window);
}

QWidget *TItineraryModule::window() const
{
    return qobject_cast<QWidget *>(parent());
}

void TItineraryModule::SetObjectId(int objectId)
{
    m_objectId = objectId;
}

void TItineraryModule::LoadData(const QString &objectName)
{
    m_objectName = objectName;
    m_dataLoaded = true;
    if (QWidget *w = window())
        w->setWindowTitle(Translate(QStringLiteral("OrvelClient*ItineraryData*CSOffline*History"), QStringLiteral("Historia"))
                          + QStringLiteral(" - ") + objectName);
}

void TItineraryModule::CloseDataFileActionExecute(QObject *)
{
    m_dataLoaded = false;
    if (QWidget *w = window())
        w->setWindowTitle(Translate(QStringLiteral("OrvelClient*ItineraryData*BaseStation"), QStringLiteral("Stacja bazowa "))
                          + QStringLiteral(" CS"));
}

bool TItineraryModule::DeleteRecord(int index)
{
    return changeRecord(index, true);
}

bool TItineraryModule::RestoreRecord(int index)
{
    return changeRecord(index, false);
}

bool TItineraryModule::changeRecord(int index, bool deleted)
{
    if (!AlarmDb.SetCursor(index))
        return false;
    try {
        if (deleted)
            AlarmDb.DeleteCurrent();
        else
            AlarmDb.RestoreCurrent();
    } catch (const Exception &e) {
        // The server could not be told (the link is down); the record keeps
        // its new mark locally, and the notice has been shown already. The
        // error ends here instead of unwinding through the window's event.
        Prompt::showException(e.Message());
    }
    return true;
}
