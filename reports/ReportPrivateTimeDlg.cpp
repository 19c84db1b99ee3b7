/*
 * Builds the private-driving settings dialog and keeps its day-off list in PrivateTime.D as whole
 * day numbers. SetPeriod fills that list with the weekend days of a report period. The two list
 * buttons add a day picked in a date chooser or remove the selected one. After each change,
 * ShowDays sorts the list and redraws the list box, so list row i shows PrivateTime.D[i]. The day
 * list changes in place even if the dialog is then cancelled, while the hours and the check box
 * reach PrivateTime only through OK.
 */
#include "reports/ReportPrivateTimeDlg.h"

#include "common/TextUtil.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "platform/Prompt.h"
#include "reports/ReportTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// ReportRunner uses this instance when its context holds no dialog of its own, and skips the
// private report while both are null.
TReportPrivateTimeForm *ReportPrivateTimeForm = nullptr;

namespace {
constexpr const char *kForm = "ReportPrivateTimeForm";
}

TReportPrivateTimeForm::TReportPrivateTimeForm(QWidget *owner)
    : QDialog(owner)
{
    using ReportTexts::Caption;
    setObjectName(QStringLiteral("ReportPrivateTimeForm"));
    setWindowTitle(ReportTexts::WindowCaption(kForm, QStringLiteral("Wyznaczanie prywatnych przebiegów")));

    GroupBox1 = new QGroupBox(Caption(kForm, "GroupBox1", QStringLiteral("Parametry obliczeń")), this);
    PrivateEndLabel = new QLabel(Caption(kForm, "PrivateEndLabel", QStringLiteral("Godziny prywatne kończą się (rano) o")),
                                 GroupBox1);
    MorningCSpinEdit = new CSpinEdit(GroupBox1);
    MorningCSpinEdit->setObjectName(QStringLiteral("MorningCSpinEdit"));
    // The morning limit stops at 23, while the evening limit reaches 24.
    MorningCSpinEdit->SetLimits(0, 23);
    MorningCSpinEdit->SetValue(6);
    PrivateStartLabel = new QLabel(
        Caption(kForm, "PrivateStartLabel", QStringLiteral("Godziny prywatne zaczynają się (po południu) o")), GroupBox1);
    EveningCSpinEdit = new CSpinEdit(GroupBox1);
    EveningCSpinEdit->setObjectName(QStringLiteral("EveningCSpinEdit"));
    EveningCSpinEdit->SetLimits(0, 24);
    EveningCSpinEdit->SetValue(18);
    BeforeAfterWeekDaysCheckBox = new QCheckBox(
        Caption(kForm, "BeforeAfterWeekDaysCheckBox",
                QStringLiteral("Uwzględniaj godziny prywatne tylko przed i po wolnym dniu")),
        GroupBox1);
    BeforeAfterWeekDaysCheckBox->setObjectName(QStringLiteral("BeforeAfterWeekDaysCheckBox"));
    BeforeAfterWeekDaysCheckBox->setToolTip(ReportTexts::Text(
        kForm, "BeforeAfterWeekDaysCheckBox*Hint",
        QStringLiteral("w przeciwnym wypadku godziny prywatne uwzględniane są codziennie")));
    DaysOffLabel = new QLabel(Caption(kForm, "DaysOffLabel", QStringLiteral("Dni wolne")), GroupBox1);
    DayListBox = new QListWidget(GroupBox1);
    DayListBox->setObjectName(QStringLiteral("DayListBox"));
    DayListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    DeleteButton = new QPushButton(Caption(kForm, "DeleteButton", QStringLiteral("Dodaj")), GroupBox1);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    AddButton = new QPushButton(Caption(kForm, "AddButton", QStringLiteral("Usuń")), GroupBox1);
    AddButton->setObjectName(QStringLiteral("AddButton"));

    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(PrivateEndLabel, 0, 0);
    grid->addWidget(MorningCSpinEdit, 0, 1);
    grid->addWidget(PrivateStartLabel, 1, 0);
    grid->addWidget(EveningCSpinEdit, 1, 1);
    grid->addWidget(BeforeAfterWeekDaysCheckBox, 2, 0, 1, 2);
    grid->addWidget(DaysOffLabel, 3, 0, 1, 2);
    auto *days = new QHBoxLayout;
    days->addWidget(DayListBox, 1);
    auto *dayButtons = new QVBoxLayout;
    dayButtons->addWidget(DeleteButton);
    dayButtons->addWidget(AddButton);
    dayButtons->addStretch(1);
    days->addLayout(dayButtons);
    grid->addLayout(days, 4, 0, 1, 2);

    OkButton = new QPushButton(Caption(kForm, "OkButton", QStringLiteral("OK")), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(Caption(kForm, "CancelButton", QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    resize(480, 420);

    // Rows are indexed by the result of DayOfWeek, 1..7 with Sunday first, and row 0 is never read
    // because the loop starts at 1. The first string of each row is the language-file key and the
    // second is the Polish default.
    static const char *const names[8][2] = {
        {nullptr, ""},
        {"Sunday", "Niedziela"},   {"Monday", "Poniedziałek"}, {"Tuesday", "Wtorek"},
        {"Wednesday", "Środa"},    {"Thursday", "Czwartek"},   {"Friday", "Piątek"},
        {"Saturday", "Sobota"},
    };
    for (int i = 1; i < 8; ++i)
        m_weekDays[size_t(i)] = ReportTexts::Text(kForm, names[i][0], QString::fromUtf8(names[i][1]));

    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    // "Usuń" (the button named AddButton) removes a day: a click does that,
    // never Enter.
    DialogFocus::ResetOnEveryShowing(this, MorningCSpinEdit, OkButton, {AddButton});
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

TReportPrivateTimeForm::~TReportPrivateTimeForm() = default;

// Adding 7 makes a negative remainder positive before the shift by 6. Day 0 gives (0+13)%7=6, so
// 7, Saturday. Day 1 gives 0, so 1, Sunday. Day -1 gives (-1+13)%7=5, so 6, Friday.
int TReportPrivateTimeForm::DayOfWeek(int day)
{
    // Day 0 (1899-12-30) was a Saturday.
    return ((day % 7 + 7 + 6) % 7) + 1;
}

void TReportPrivateTimeForm::SetPeriod(double firstDay, double end)
{
    PrivateTime.D.clear();
    // The loop starts at the whole day of firstDay and stops before end, so SetPeriod(d, d+1)
    // looks at day d alone. Only Sundays (1) and Saturdays (7) are listed.
    for (double day = std::trunc(firstDay); day < end; day += 1) {
        const int n = int(day);
        const int dow = DayOfWeek(n);
        if (dow == 1 || dow == 7)
            PrivateTime.D.append(n);
    }
    ShowDays();
}

void TReportPrivateTimeForm::ShowDays()
{
    // Sorting before filling keeps each row in the same order as PrivateTime.D, which
    // AddButtonClick relies on when it removes by the current row.
    std::sort(PrivateTime.D.begin(), PrivateTime.D.end());
    DayListBox->clear();
    for (int day : PrivateTime.D)
        DayListBox->addItem(TextUtil::ToQDateTime(day).date().toString(QStringLiteral("yyyy-MM-dd"))
                            + QStringLiteral(" - ") + m_weekDays[size_t(DayOfWeek(day))]);
}

void TReportPrivateTimeForm::DeleteButtonClick()
{
    // Only a chooser result of 1 adds a day. The date is cut to its whole day, and a day picked
    // twice is listed twice.
    auto chooser = std::make_unique<TChooseDateForm>(nullptr);
    if (chooser->exec() == 1) {
        PrivateTime.D.append(int(std::trunc(chooser->GetDate())));
        ShowDays();
    }
}

void TReportPrivateTimeForm::AddButtonClick()
{
    Prompt::Request question;
    question.icon = Prompt::Icon::Question;
    question.buttons = Prompt::Buttons::YesNo;
    question.defaultAnswer = Prompt::Answer::No;
    question.text = ReportTexts::Text(kForm, "QueryDeleteDay",
                                      QStringLiteral("Czy na pewno chcesz usunąć ten dzień z listy?"));
    // Any answer but Yes, including closing the box, keeps the list as it is.
    if (Prompt::show(question) != Prompt::Answer::Yes)
        return;
    const int row = DayListBox->currentRow();
    const QList<QListWidgetItem *> selected = DayListBox->selectedItems();
    // The row indexes PrivateTime.D directly because ShowDays keeps the two in the same order, so
    // a row outside the list, or no selection, removes nothing.
    if (selected.isEmpty() || row < 0 || row >= PrivateTime.D.size())
        return;
    PrivateTime.D.removeAt(row);
    ShowDays();
}

void TReportPrivateTimeForm::OkButtonClick()
{
    // Only here do the hours and the flag reach PrivateTime.
    PrivateTime.START = MorningCSpinEdit->Value();
    PrivateTime.STOP = EveningCSpinEdit->Value();
    PrivateTime.PDH = BeforeAfterWeekDaysCheckBox->isChecked();
    accept();
}
