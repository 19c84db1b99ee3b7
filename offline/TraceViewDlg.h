#pragma once
// The details of one trip of a history window's trip grid: places, times,
// drive and total time, distance and average speed, with buttons that set
// the record filter's date limits to the trip or clear them.
//
// The data module makes one for each use (ShowTripView); which trip a grid
// row stands for is TrackGridControl::TripOfRow's.

#include <QDialog>

class QLabel;
class QLineEdit;
class QFrame;
class QPushButton;
class TrackDatabase;

class TTraceViewForm : public QDialog
{
    Q_OBJECT

public:
    // Results of the three buttons (the close box gives ResultCancel).
    enum Result { ResultOk = 1, ResultCancel = 2, ResultRetry = 4 };

    explicit TTraceViewForm(QWidget *owner = nullptr);
    ~TTraceViewForm() override;

    // Shows trip i of the trip database; correctionDays turns its GPS times
    // into local times.
    void ShowTrip(const TrackDatabase &tracks, int trip, double correctionDays);

    QFrame *Panel1 = nullptr;
    QLabel *FromNameLabel = nullptr;
    QLineEdit *EFromName = nullptr;
    QLineEdit *EFromTime = nullptr;
    QLabel *ToNameLabel = nullptr;
    QLineEdit *EToName = nullptr;
    QLineEdit *EToTime = nullptr;
    QLabel *WorkingTimeLabel = nullptr;
    QLineEdit *EWorkingTime = nullptr;
    QLabel *TimeTotalLabel = nullptr;
    QLineEdit *ETotalTime = nullptr;
    QLabel *DistanceLabel = nullptr;
    QLineEdit *EDistance = nullptr;
    QLabel *AvgSpeedLabel = nullptr;
    QLineEdit *ESpeed = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *SetFilterButton = nullptr;
    QPushButton *ClearFilterButton = nullptr;

    // The close box and Escape close like "Kasuj filtr daty".
    void reject() override { done(ResultCancel); }

protected:
    void showEvent(QShowEvent *event) override;
};

extern TTraceViewForm *TraceViewForm;
