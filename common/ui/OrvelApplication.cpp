#include "common/ui/OrvelApplication.h"

#include "common/Exception.h"
#include "common/ui/FileDialogs.h"
#include "platform/Prompt.h"

#include <QFileDialog>

#include <exception>

OrvelApplication::OrvelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // Every Qt file dialog, the programs' own and Qt's, in the program's
        // language (FileDialogs).
        if (event->type() == QEvent::Show)
            if (auto *files = qobject_cast<QFileDialog *>(receiver))
                FileDialogs::Prepare(files);
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    } catch (const std::exception &e) {
        // The map library's exceptions among them: their text is their
        // message.
        Prompt::showException(QString::fromUtf8(e.what()));
    } catch (...) {
        Prompt::showException(QString());
    }
    return false;
}
