#include "client/CheckAlarmDlg.h"

#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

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
    AlarmTextLabel->setGeometry(8, 8, 361, 16);
    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(8, 26, 361, 97);

    AlarmStatusGroupBox = new QGroupBox(
        Translate(key("AlarmStatusGroupBox"), QStringLiteral("Status zatwierdzenia alarmu")), this);
    AlarmStatusGroupBox->setGeometry(8, 130, 361, 153);
    auto radio = [this](const char *name, const QString &design, int top) {
        auto *b = new QRadioButton(Translate(key(name), design), AlarmStatusGroupBox);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(12, top, 337, 20);
        return b;
    };
    RealRadioButton = radio("RealRadioButton", QStringLiteral("Rzeczywisty - próba kradzieży, wybita szyba, itp."), 22);
    FalseAlarm1RadioButton =
        radio("FalseAlarm1RadioButton", QStringLiteral("Fałszywy - wysłano patrol lub wezwano policję."), 48);
    FalseAlarm2RadioButton = radio("FalseAlarm2RadioButton", QStringLiteral("Fałszywy - telefon do klienta"), 74);
    FalseAlarm3RadioButton = radio("FalseAlarm3RadioButton", QStringLiteral("Fałszywy - telefon od klienta"), 100);
    OtherRadioButton = radio("OtherRadioButton", QStringLiteral("Inny"), 126);

    OkButton = new QPushButton(Translate(key("OkButton"), QStringLiteral("Ok")), this);
    OkButton->setGeometry(104, 294, 75, 25);
    OkButton->setDefault(false);
    OkButton->setAutoDefault(false);
    CancelButton = new QPushButton(Translate(key("CancelButton"), QStringLiteral("Anuluj")), this);
    CancelButton->setGeometry(198, 294, 75, 25);
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(OkButton); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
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
    return exec();
}

void TCheckAlarmForm::OkButtonClick(QObject *)
{
    if (!Memo->toPlainText().isEmpty() && GetStatus() != QLatin1String("NONE")) {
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
    return QStringLiteral("NONE");
}

QString TCheckAlarmForm::GetText() const
{
    QString text = Memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
