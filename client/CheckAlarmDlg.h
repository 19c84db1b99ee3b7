#pragma once
// Confirmation of an object's alarms: the dispatcher writes what happened and
// picks one of five statuses, which travel to the server in CHECKALARM.
//
// One instance, CheckAlarmForm, opened by the alarm list's confirm button
// (client/ViewObjectAlarmsDlg.h). Modal results: 1 OK (only after the text
// and a status were given), 2 cancel or the close box.

#include "common/ui/LibDialog.h"

#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TCheckAlarmForm : public LibDialog
{
public:
    explicit TCheckAlarmForm(QWidget *owner = nullptr);

    // Clears the text and every status, then shows the form modally and
    // returns its modal result.
    int ShowModal();

    // OK only with a non-empty text and a status; otherwise the check
    // message, and the form stays open. With a saver set, OK closes the form
    // only once the saver has sent the confirmation: one that was not saved
    // (the saver has told why) keeps the form open with its text and status.
    void OkButtonClick(QObject *Sender);
    using Saver = std::function<bool(const QString &text, const QString &status)>;
    void SetSaver(Saver saver) { m_saver = std::move(saver); }

    // "REAL", "FALSE1", "FALSE2", "FALSE3", "OTHER"; "NONE" when no status is
    // checked.
    QString GetStatus() const;
    // The whole text, lines joined by CR LF.
    QString GetText() const;

    QLabel *AlarmTextLabel;
    QPlainTextEdit *Memo;
    QGroupBox *AlarmStatusGroupBox;
    QRadioButton *RealRadioButton;
    QRadioButton *FalseAlarm1RadioButton;
    QRadioButton *FalseAlarm2RadioButton;
    QRadioButton *FalseAlarm3RadioButton;
    QRadioButton *OtherRadioButton;
    QPushButton *OkButton;
    QPushButton *CancelButton;

private:
    Saver m_saver;
    bool m_saving = false;
};

// The one confirmation form; created on first use when the start-up has not
// created it, and kept until the process ends.
extern TCheckAlarmForm *CheckAlarmForm;
TCheckAlarmForm *CheckAlarmFormInstance();
