#pragma once
// The dialog that chooses how vehicle markers show inputs: two digital
// inputs marked on large icons, or plain three-dimensional car icons. It
// edits the process-wide MapVisualizeInput1, MapVisualizeInput2 and
// MapIconType (client/GlobalSettings.h); OK stores them in the registry,
// Cancel changes nothing. Every showing reloads the controls from the three
// values in use, so the dialog always shows what the markers use. A value
// another program stored while the dialog was open stays when the user
// left its control as shown (ShownSettings).
//
// One instance, the global InputMapVisualizerForm, is created at start-up.

#include "common/ShownSettings.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TInputMapVisualizerForm : public QDialog
{
public:
    explicit TInputMapVisualizerForm(QWidget *owner = nullptr);

    QCheckBox *CheckBoxIconsType;
    QLabel *InputDescriptionLabel;
    QLabel *Input1Label;
    QComboBox *Input1ComboBox;
    QLabel *Input2Label;
    QComboBox *Input2ComboBox;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // Lists, selections and check box from the three values.
    void FormActivate(QObject *Sender);
    // The lists and labels are usable only while large icons are chosen.
    void CheckBoxIconsTypeClick(QObject *Sender);
    // Takes the choice into the three values, stores them, closes with OK.
    void OKButtonClick(QObject *Sender);

    // The number of inputs offered (0..31).
    static constexpr int ListedInputs = 32;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The three values as the controls hold them.
    void storedValues(const std::function<void(const QString &, int)> &each) const;

    ShownSettings m_shown;
};

// The one input-visualisation dialog (null before the start-up creates it).
extern TInputMapVisualizerForm *InputMapVisualizerForm;
