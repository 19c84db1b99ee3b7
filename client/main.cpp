// OrvelClient: the dispatcher's program. The start order lives in
// common/ClientStartup; this file supplies the parts that need the map
// engine and the widgets.
#include "client/ClientForms.h"
#include "common/ClientStartup.h"
#include "common/SysUtil.h"
#include "common/ui/CustomData.h"
#include "common/ui/ScreenFit.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapInformationForm.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "common/ui/OrvelApplication.h"
#include "pyxo/VclMapPyxoFramePanel.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Map pages get the map-control back-end when the registry switches it on.
    VclMapPyxoFramePanel::Register();

    ClientStartup::Steps steps;
    steps.createPushpinDatabase = [] {
        MapGlobalPushpinDatabase = new MapPushpinDatabase;
        MapPushpinDatabase::SetLoadingNotice(&TVclMapInformationForm::ShowWhileLoading,
                                             &TVclMapInformationForm::HideAfterLoading);
    };
    steps.createApplication = [](int &c, char **v) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<OrvelApplication>(c, v);
        // Each box centred on the window it speaks for, frame and all.
        MessageBoxPrompt::install(&ScreenFit::CentreOnOwnerAtEveryShowing);
        SysUtil::SetBeepHandler([] { QApplication::beep(); });
        return app;
    };
    steps.createBranding = [] { CreateCustomData(); };
    steps.applyBranding = [] {
        QApplication::setWindowIcon(GetCustomData()->GetClientIcon());
        QApplication::setApplicationDisplayName(GetCustomData()->GetClientName());
    };
    steps.showSplash = [] {
        QWidget *splash = GetCustomData()->GetSplashWindow();
        if (!splash)
            return false;
        splash->show();
        splash->repaint();
        // The message loop is not running yet: let the window reach the screen.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    steps.hideSplash = [] {
        if (QWidget *splash = GetCustomData()->GetSplashWindow())
            splash->hide();
    };
    steps.deleteBranding = [] { DeleteCustomData(); };
    steps.createForms = &ClientForms::CreateForms;
    steps.destroyForms = &ClientForms::DestroyForms;
    return ClientStartup::Run(argc, argv, steps);
}
