#pragma once
// Settings of the private-driving report: working hours, the rule about
// days off and the list of days off. One dialog serves the whole program; a
// report run copies its settings after OK.

#include "records/ReportPrivateTimeDesc.h"

#include <QDialog>

class TReportPrivateTimeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TReportPrivateTimeForm(QWidget *owner = nullptr);
    ~TReportPrivateTimeForm() override;

    // The settings the dialog edits.
    ReportPrivateTimeDesc PrivateTime;

    // Replaces the day list with the Saturdays and Sundays of the period.
    void SetPeriod(double firstDay, double end);
    // Sorts the day list and shows it.
    void ShowDays();
};

extern TReportPrivateTimeForm *ReportPrivateTimeForm;
