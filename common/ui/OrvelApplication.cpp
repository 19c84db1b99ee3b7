#include "common/ui/OrvelApplication.h"

#include "common/Exception.h"
#include "platform/Prompt.h"

OrvelApplication::OrvelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    } catch (...) {
        Prompt::showException(QString());
    }
    return false;
}
