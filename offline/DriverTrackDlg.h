#pragma once
// The trips of one driver over a period, in a grid and on a map. The main
// window creates one for each driver-history command, loads its trip
// database, sets its period and caption, fills it and shows it (not modal).

#include "records/TrackDatabase.h"

#include <QWidget>

class TDriverTrackForm : public QWidget
{
    Q_OBJECT

public:
    explicit TDriverTrackForm(QWidget *owner = nullptr);
    ~TDriverTrackForm() override;

    // The trips shown, loaded by the main window.
    TrackDatabase Tracks;
    // The period, local day-based date-times.
    double From = 0;
    double To = 0;

    // Fills the grid and totals from the trip database.
    void FillTrackGrid();
    // A double click on a trip asks the main window for that vehicle's history.
    void TrackGridDblClick(QObject *Sender);
};

extern TDriverTrackForm *DriverTrackForm;
