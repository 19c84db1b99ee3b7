// The trip view of a history window: the details of the trip grid's current
// trip, and that trip as the record filter's date limits.
#include "offline/ItineraryData.h"

#include "offline/AlarmDatabase.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceViewDlg.h"
#include "offline/TrackGridControl.h"

#include <QCheckBox>
#include <QTableWidget>

namespace {

// The trip of the trip grid's current row, -1 for the header, the first stop
// row and the totals rows.
int currentTrip(const TCSOfflineForm *window, const TrackDatabase &tracks)
{
    const QTableWidget *grid = window ? window->TrackGrid : nullptr;
    if (!grid)
        return -1;
    const int trip = TrackGridControl::TripOfRow(grid->currentRow(), grid->rowCount());
    return trip < tracks.GetTripCount() ? trip : -1;
}

double correctionDays()
{
    return AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
}

} // namespace

void TItineraryModule::ShowTripView()
{
    const int trip = currentTrip(m_window, Tracks);
    if (trip < 0)
        return;
    TTraceViewForm view;
    view.ShowTrip(Tracks, trip, correctionDays());
    const int result = view.exec();
    if (result == TTraceViewForm::ResultRetry) {
        SetTripFilter();
    } else if (result == TTraceViewForm::ResultCancel) {
        TFilterForm *f = FilterDialog;
        if (f->DateFilterFrom->isChecked() || f->DateFilterTo->isChecked()) {
            f->DateFilterFrom->setChecked(false);
            f->DateFilterTo->setChecked(false);
            CreateAlarmListActionExecute(this);
        }
    }
}

void TItineraryModule::SetTripFilter()
{
    const int trip = currentTrip(m_window, Tracks);
    if (trip < 0)
        return;
    FilterDialog->SetFrom(Tracks.GetTripStart(trip, correctionDays()));
    FilterDialog->SetTo(Tracks.GetTripEnd(trip, correctionDays()));
    FilterDialog->DateFilterFrom->setChecked(true);
    FilterDialog->DateFilterTo->setChecked(true);
    if (RecordGridControl *grid = m_window->RecordGridCtl())
        grid->SetCurrentRow(1);
    CreateAlarmListActionExecute(this);
    ShowAlarmActionExecute(this);
    m_window->update();
}
