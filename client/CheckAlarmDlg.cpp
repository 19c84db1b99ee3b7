/*
 * Builds the alarm confirmation dialog and checks its input. ShowModal clears the note and the
 * status. OkButtonClick closes with result 1 only when both are given and the optional saver
 * accepts them, and Cancel closes with 2. GetStatus turns the checked radio button into its status
 * word, and GetText converts line breaks for sending. CheckAlarmFormInstance creates the single
 * form on first use.
 */
#include "client/CheckAlarmDlg.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/TypedText.h"
#include "platform/Prompt.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The form is created without an owner and is not deleted here.
TCheckAlarmForm *CheckAlarmForm = nullptr;

TCheckAlarmForm *CheckAlarmFormInstance()
{
    if (!CheckAlarmForm)
        CheckAlarmForm = new TCheckAlarmForm;
    return CheckAlarmForm;
}

namespace {

QString key(const char *component)
{
    return QStringLiteral("OrvelClient*CheckAlarmForm*") + QLatin1String(component) + QStringLiteral("*Caption");
}

} // namespace

TCheckAlarmForm::TCheckAlarmForm(QWidget *owner)
    : LibDialog(owner, QSize(377, 329), QString(), Placement::ScreenCenter)
{
    setObjectName(QStringLiteral("CheckAlarmForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*CheckAlarmForm*Caption"), QStringLiteral("Zatwierdzenie")));

    AlarmTextLabel = new QLabel(Translate(key("AlarmTextLabel"), QStringLiteral("Treść zatwierdzenia")), this);
    Memo = new QPlainTextEdit(this);
    // The text goes into the CHECKALARM document.
    TypedText::Guard(Memo);

    AlarmStatusGroupBox = new QGroupBox(
        Translate(key("AlarmStatusGroupBox"), QStringLiteral("Status zatwierdzenia alarmu")), this);
    auto *statusLayout = new QVBoxLayout(AlarmStatusGroupBox);
    // Each button gets its translated caption, its name as object name, and a place in the group's
    // own layout.
    auto radio = [this, statusLayout](const char *name, const QString &design) {
        auto *b = new QRadioButton(Translate(key(name), design), AlarmStatusGroupBox);
        b->setObjectName(QLatin1String(name));
        statusLayout->addWidget(b);
        return b;
    };
    RealRadioButton = radio("RealRadioButton", QStringLiteral("Rzeczywisty - próba kradzieży, wybita szyba, itp."));
    FalseAlarm1RadioButton =
        radio("FalseAlarm1RadioButton", QStringLiteral("Fałszywy - wysłano patrol lub wezwano policję."));
    FalseAlarm2RadioButton = radio("FalseAlarm2RadioButton", QStringLiteral("Fałszywy - telefon do klienta"));
    FalseAlarm3RadioButton = radio("FalseAlarm3RadioButton", QStringLiteral("Fałszywy - telefon od klienta"));
    OtherRadioButton = radio("OtherRadioButton", QStringLiteral("Inny"));

    OkButton = new QPushButton(Translate(key("OkButton"), QStringLiteral("Ok")), this);
    OkButton->setMinimumWidth(75);
    OkButton->setDefault(false);
    OkButton->setAutoDefault(false);
    CancelButton = new QPushButton(Translate(key("CancelButton"), QStringLiteral("Anuluj")), this);
    CancelButton->setMinimumWidth(75);
    CancelButton->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(AlarmTextLabel);
    layout->addWidget(Memo, 1);
    layout->addWidget(AlarmStatusGroupBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addSpacing(16);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    MakeResizable(QStringLiteral("CheckAlarmForm"));
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(OkButton); });
    // Result 2 marks cancel.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    // No button of this dialog takes Enter; each showing starts at the note.
    DialogFocus::ResetOnEveryShowing(this, Memo, nullptr);
}

int TCheckAlarmForm::ShowModal()
{
    Memo->clear();
    for (QRadioButton *b :
         {RealRadioButton, FalseAlarm1RadioButton, FalseAlarm2RadioButton, FalseAlarm3RadioButton, OtherRadioButton}) {
        // Radio buttons of one group refuse to be all unchecked while they
        // are exclusive.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    // The modal result is 1 from OkButtonClick or 2 from Cancel.
    return exec();
}

void TCheckAlarmForm::OkButtonClick(QObject *)
{
    // A second OK while the confirmation is on its way waits for it.
    if (m_saving)
        return;
    // Both a non-empty note and a checked status are required. If either is missing, the code
    // falls through to the warning below and the form stays open.
    if (!Memo->toPlainText().isEmpty() && GetStatus() != QLatin1String("NONE")) {
        if (m_saver) {
            m_saving = true;
            const bool saved = m_saver(GetText(), GetStatus());
            // The flag is cleared before the result is checked. After a failed save, a new OK is
            // therefore accepted, with the text and status still in place.
            m_saving = false;
            if (!saved)
                return;
        }
        // Without a saver, valid input closes the form at once.
        done(1);
        return;
    }
    Prompt::message(Prompt::Icon::Warning,
                    Translate(QStringLiteral("OrvelClient*CheckAlarmForm*Error"), QStringLiteral("Błąd")),
                    Translate(QStringLiteral("OrvelClient*CheckAlarmForm*CheckError"),
                              QStringLiteral("Należy podać treść zatwierdzenia i wybrać jedną z dostępnych opcji")));
}

QString TCheckAlarmForm::GetStatus() const
{
    if (RealRadioButton->isChecked())
        return QStringLiteral("REAL");
    if (FalseAlarm1RadioButton->isChecked())
        return QStringLiteral("FALSE1");
    if (FalseAlarm2RadioButton->isChecked())
        return QStringLiteral("FALSE2");
    if (FalseAlarm3RadioButton->isChecked())
        return QStringLiteral("FALSE3");
    if (OtherRadioButton->isChecked())
        return QStringLiteral("OTHER");
    // OkButtonClick refuses this value.
    return QStringLiteral("NONE");
}

QString TCheckAlarmForm::GetText() const
{
    QString text = Memo->toPlainText();
    // For example, "a\nb" becomes "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
