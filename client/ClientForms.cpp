/*
 * Creates the client's forms at start-up into their global pointers and deletes them at shutdown.
 * CreateForms must run before anything uses those globals, and DestroyForms after their last use.
 * Every form is made without a Qt parent, so none is deleted through a parent. DestroyForms
 * deletes them in exactly the reverse of the creation order and leaves each pointer null.
 */
#include "client/ClientForms.h"

#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/CheckAlarmDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/ChooseObjDlg.h"
#include "client/ChooseObjectDlg.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjDataDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"

#include <QTimer>

namespace ClientForms {

void CreateForms()
{
    // The login dialog is made afresh by every login, so it has no global form.
    CSGroupForm = new TCSGroupForm(nullptr);
    // CSGroupForm is created before this line because ConnProgressForm is given it as its main
    // window further down.
    ChooseObjectForm = new TChooseObjectForm(nullptr);
    BrowseDetailsForm = new TBrowseDetailsForm(nullptr);
    ChooseObjForm = new TChooseObjForm(nullptr);
    FileOpenForm = new TFileOpenForm(nullptr);
    FilterForm = new TFilterForm(nullptr);
    GenerProgressForm = new TGenerProgressForm(nullptr);
    TraceOptionsForm = new TTraceOptionsForm(nullptr);
    ReportPrivateTimeForm = new TReportPrivateTimeForm(nullptr);
    TraceViewForm = new TTraceViewForm(nullptr);
    RepChooseDriverForm = new TRepChooseDriverForm(nullptr);
    RepChooseObjectsForm = new TRepChooseObjectsForm(nullptr);
    ConnProgressForm = new TConnProgressForm(nullptr);
    // CSGroupForm already exists at this point, which the creation order guarantees.
    ConnProgressForm->SetMainWindow(CSGroupForm);
    DriverTrackForm = new TDriverTrackForm(nullptr);
    CheckAlarmForm = new TCheckAlarmForm(nullptr);
    CSGroupColumnsForm = new TCSGroupColumnsForm(nullptr);
    DestinationForm = new TDestinationForm(nullptr);
    LoginAnsForm = new TLoginAnsForm(nullptr);
    ViewObjDataForm = new TViewObjDataForm(nullptr);
    ViewObjectAlarmsForm = new TViewObjectAlarmsForm(nullptr);
    InputMapVisualizerForm = new TInputMapVisualizerForm(nullptr);
    ChooseGroupForm = new TChooseGroupForm(nullptr);

    // The main form appears when the message loop starts.
    QTimer::singleShot(0, CSGroupForm, [] { CSGroupForm->show(); });
}

template <typename T>
void Destroy(T *&form)
{
    // Deleting a null pointer does nothing, so a form destroyed twice or never created causes no
    // double delete; clearing the pointer leaves no stale address in the global.
    delete form;
    form = nullptr;
}

void DestroyForms()
{
    // Reverse of CreateForms, so CSGroupForm, which ConnProgressForm holds as its main window,
    // goes last.
    Destroy(ChooseGroupForm);
    Destroy(InputMapVisualizerForm);
    Destroy(ViewObjectAlarmsForm);
    Destroy(ViewObjDataForm);
    Destroy(LoginAnsForm);
    Destroy(DestinationForm);
    Destroy(CSGroupColumnsForm);
    Destroy(CheckAlarmForm);
    Destroy(DriverTrackForm);
    Destroy(ConnProgressForm);
    Destroy(RepChooseObjectsForm);
    Destroy(RepChooseDriverForm);
    Destroy(TraceViewForm);
    Destroy(ReportPrivateTimeForm);
    Destroy(TraceOptionsForm);
    Destroy(GenerProgressForm);
    Destroy(FilterForm);
    Destroy(FileOpenForm);
    Destroy(ChooseObjForm);
    Destroy(BrowseDetailsForm);
    Destroy(ChooseObjectForm);
    Destroy(CSGroupForm);
}

} // namespace ClientForms
