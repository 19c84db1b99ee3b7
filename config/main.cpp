// OrvelConfig: edits the client's settings under its registry key, which the
// client reads at its next start. Takes no arguments; always ends with 0.
#include "common/Exception.h"
#include "common/ProgramLanguage.h"
#include "common/ui/CustomData.h"
#include "common/ui/ScreenFit.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "common/ui/OrvelApplication.h"

#include <QLocale>

#include <clocale>
#include <memory>

namespace {

void SetDecimalPoint()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace

int main(int argc, char **argv)
{
    SetDecimalPoint();
    // What earlier runs left when they were killed; this run's folder goes
    // at its end (exit handler).
    PrivateTempFolder::Start();
    std::unique_ptr<OrvelApplication> app;
    try {
        app = std::make_unique<OrvelApplication>(argc, argv);
        // Each box centred on the window it speaks for, frame and all.
        MessageBoxPrompt::install(&ScreenFit::CentreOnOwnerAtEveryShowing);
        // The application object takes the environment's numeric locale.
        SetDecimalPoint();
        ProgramLanguage::Apply(ProgramLanguage::Code(ConfigKeys::ClientKey));

        CreateCustomData();
        QApplication::setWindowIcon(GetCustomData()->GetConfigIcon());
        QApplication::setApplicationDisplayName(GetCustomData()->GetConfigName());

        TAlarmConfigForm form;
        form.show();
        QCoreApplication::exec();
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    } catch (...) {
        Prompt::showException(QString());
    }
    DeleteCustomData();
    return 0;
}
