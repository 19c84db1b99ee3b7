#pragma once
// The details of one trip of a history window's trip grid: places, times,
// distance and average speed, with buttons that set or clear the record
// filter's date limits.

#include <QDialog>

class TTraceViewForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTraceViewForm(QWidget *owner = nullptr);
    ~TTraceViewForm() override;
};

extern TTraceViewForm *TraceViewForm;
