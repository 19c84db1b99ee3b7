// The trip view of a history window: the details of a trip of the trip grid,
// and that trip as the record filter's date limits.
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

// The setting holds the GPS time correction in hours; dividing by 24 gives the day fraction that
// the trip times take. For example, 2 hours gives about 0.0833 days. It is read anew on each call.
double correctionDays()
{
    return AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
}

} // namespace

// The grid row is mapped to a trip index through the grid's row count. A row with no trip, or an
// index outside the trip database, leaves the default ChosenTrip, which callers test with IsValid.
// The limits are the trip's start and end, shifted by the correction.
TItineraryModule::ChosenTrip TItineraryModule::ChooseTrip(int row) const
{
    ChosenTrip chosen;
    const QTableWidget *grid = m_window ? m_window->TrackGrid : nullptr;
    if (!grid)
        return chosen;
    const int trip = TrackGridControl::TripOfRow(row, grid->rowCount());
    if (trip < 0 || trip >= Tracks.GetTripCount())
        return chosen;
    chosen.trip = trip;
    chosen.from = Tracks.GetTripStart(trip, correctionDays());
    chosen.to = Tracks.GetTripEnd(trip, correctionDays());
    return chosen;
}

void TItineraryModule::ShowTripView()
{
    if (m_window && m_window->TrackGrid)
        ShowTripView(ChooseTrip(m_window->TrackGrid->currentRow()));
}

void TItineraryModule::ShowTripView(const ChosenTrip &trip)
{
    // The index must still lie below the trip count before the view reads the trip.
    if (!trip.IsValid() || trip.trip >= Tracks.GetTripCount())
        return;
    TTraceViewForm view;
    view.ShowTrip(Tracks, trip.trip, correctionDays());
    const int result = view.exec();
    // The replay goes on while the view is open and moves the grids: the
    // filter is the trip shown.
    if (result == TTraceViewForm::ResultRetry) {
        // Retry makes the shown trip the filter's date limits. Cancel drops both date limits, and
        // rebuilds the list only when one of them was set.
        SetTripFilter(trip);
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
    if (m_window && m_window->TrackGrid)
        SetTripFilter(ChooseTrip(m_window->TrackGrid->currentRow()));
}

void TItineraryModule::SetTripFilter(const ChosenTrip &trip)
{
    if (!trip.IsValid() || !m_window)
        return;
    FilterDialog->SetFrom(trip.from);
    FilterDialog->SetTo(trip.to);
    FilterDialog->DateFilterFrom->setChecked(true);
    FilterDialog->DateFilterTo->setChecked(true);
    // The record grid's current row is set before the list is rebuilt and shown.
    if (RecordGridControl *grid = m_window->RecordGridCtl())
        grid->SetCurrentRow(1);
    CreateAlarmListActionExecute(this);
    ShowAlarmActionExecute(this);
    m_window->update();
}
