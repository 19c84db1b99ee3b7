#pragma once
// The map trace options of the history windows: the caption written beside
// every trace point, automatic zoom while following the current record and
// the replay delay. One instance exists for the program; the trace and the
// following read its buttons directly every time they run, so a choice takes
// effect at the next trace even when the dialog is closed without OK. Only
// OK stores the settings (client key values "TraceCaption", "TraceAutoZoom",
// "AnimationDelay") and changes the process-wide animation delay; a value
// another program stored since the dialog read it (or last stored it)
// stays when its control is as it was then (ShownSettings).

#include "common/ShownSettings.h"
#include "offline/HistoryTrace.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TTraceOptionsForm : public QDialog
{
    Q_OBJECT

public:
    // animationDelay: the replay delay in milliseconds that the dialog shows
    // and OK changes; the history windows' process-wide one by default.
    explicit TTraceOptionsForm(QWidget *owner = nullptr, int *animationDelay = nullptr);
    ~TTraceOptionsForm() override;

    QGroupBox *OproinsRadioGroup = nullptr;
    QRadioButton *NoCaption = nullptr;
    QRadioButton *DateCaption = nullptr;
    QRadioButton *TimeCaption = nullptr;
    QRadioButton *Number = nullptr;
    QCheckBox *AutoScale = nullptr;
    QLabel *AnimationDelay = nullptr;
    QLineEdit *AnimEdit = nullptr;
    QLabel *MsLabel = nullptr;
    QPushButton *Button1 = nullptr;

    // OK: stores the settings.
    void Button1Click(QObject *Sender);

    // The caption kind the buttons choose now, in the trace's order of tests.
    HistoryTrace::CaptionKind CaptionKind() const;

private:
    // The three values as the controls give them.
    void storedValues(const std::function<void(const QString &, const RegistryHive::Value &)> &each) const;

    int *m_animationDelay = nullptr;
    ShownSettings m_shown;
};

extern TTraceOptionsForm *TraceOptionsForm;
