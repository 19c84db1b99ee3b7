#pragma once
// Record details window: the details panel of an object's current record
// and, for alarm records, the operator's description of the alarm.
// Created once at start-up; the main window's "Szczegóły" command fills and
// shows it through ShowObjectDetails.

#include "common/ui/LibDialog.h"
#include "connection/CSConnection.h"

#include <QPointer>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class TBrowseDetailsForm : public LibDialog
{
public:
    explicit TBrowseDetailsForm(QWidget *owner = nullptr);

    // The "Szczegóły" command for one object, once the first login is done:
    // nothing unless the store holds the object; loads its input texts and
    // data, takes its current record, applies that record's alarm
    // description, shows that record's details panel modally (a record that
    // arrives meanwhile changes neither), then tells the connection the
    // window closed and frees the panel.
    void ShowObjectDetails(int objectId);

    // What the connection decided for the info panel and its memo.
    void ApplyAlarmDescription(const CSConnection::AlarmDescriptionView &view);

    // Puts a details panel into the scroll box, aligned to the top; the form
    // owns it from now on. A panel given before is freed first.
    void SetDetailsPanel(QWidget *panel);
    // Frees the panel (if any).
    void ClearDetailsPanel();
    QWidget *DetailsPanelContent() const { return m_panel; }

    // Makes the description editable on a white background.
    void ChangeButtonClick();

    QPushButton *OkButton;
    QFrame *DetailsPanel;
    QScrollArea *DetailsScrollBox;
    QFrame *InfoPanel;
    QLabel *DescriptionLabel;
    QPlainTextEdit *DescMemo;
    QPushButton *ChangeButton;

private:
    void SetMemoReadOnly(bool readOnly);
    // Widens the window to show the panel's longest line whole.
    void WidenForPanel();

    QPointer<QWidget> m_panel;
};

extern TBrowseDetailsForm *BrowseDetailsForm;
