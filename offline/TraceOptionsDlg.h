#pragma once
// The map trace options of the history windows: the caption written beside
// every trace point, automatic zoom while following the current record and
// the replay delay. One instance exists for the program; the trace and the
// following read its buttons directly every time they run.

#include <QDialog>

class QCheckBox;
class QRadioButton;

class TTraceOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTraceOptionsForm(QWidget *owner = nullptr);
    ~TTraceOptionsForm() override;

    QRadioButton *NoCaption = nullptr;
    QRadioButton *DateCaption = nullptr;
    QRadioButton *TimeCaption = nullptr;
    QRadioButton *Number = nullptr;
    QCheckBox *AutoScale = nullptr;

    // OK: stores the settings.
    void Button1Click(QObject *Sender);
};

extern TTraceOptionsForm *TraceOptionsForm;
