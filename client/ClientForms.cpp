#include "client/ClientForms.h"

#include "client/CSGroupDlg.h"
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
    CSGroupForm = new TCSGroupForm(nullptr);
    FileOpenForm = new TFileOpenForm(nullptr);
    FilterForm = new TFilterForm(nullptr);
    GenerProgressForm = new TGenerProgressForm(nullptr);
    TraceOptionsForm = new TTraceOptionsForm(nullptr);
    ReportPrivateTimeForm = new TReportPrivateTimeForm(nullptr);
    TraceViewForm = new TTraceViewForm(nullptr);
    RepChooseDriverForm = new TRepChooseDriverForm(nullptr);
    RepChooseObjectsForm = new TRepChooseObjectsForm(nullptr);
    DriverTrackForm = new TDriverTrackForm(nullptr);
    DestinationForm = new TDestinationForm(nullptr);

    // The main form appears when the message loop starts.
    QTimer::singleShot(0, CSGroupForm, [] { CSGroupForm->show(); });
}

template <typename T>
void Destroy(T *&form)
{
    delete form;
    form = nullptr;
}

void DestroyForms()
{
    Destroy(DestinationForm);
    Destroy(DriverTrackForm);
    Destroy(RepChooseObjectsForm);
    Destroy(RepChooseDriverForm);
    Destroy(TraceViewForm);
    Destroy(ReportPrivateTimeForm);
    Destroy(TraceOptionsForm);
    Destroy(GenerProgressForm);
    Destroy(FilterForm);
    Destroy(FileOpenForm);
    Destroy(CSGroupForm);
}

} // namespace ClientForms
