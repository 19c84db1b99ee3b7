/*
 * Builds the date dialog: a year field and a month list beside a calendar whose navigation bar is
 * hidden, so those two fields are the only way to turn its page. Both fields start from today.
 * Only after they are filled are their change signals connected to SetCalendar, which moves the
 * calendar's selection and page. SetDate sets all three, and GetDate converts the calendar's
 * selection back.
 */
#include "common/ui/ChooseDateForm.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/CSpinEdit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct MonthName
{
    const char *key;
    const char *polish;
};
// Index i holds month i + 1: the month list is filled in this order, and its index is read as the
// month minus one.
constexpr MonthName kMonths[12] = {
    {"Libdlg*January", "Styczeń"},  {"Libdlg*February", "Luty"},     {"Libdlg*March", "Marzec"},
    {"Libdlg*April", "Kwiecień"},   {"Libdlg*May", "Maj"},           {"Libdlg*June", "Czerwiec"},
    {"Libdlg*July", "Lipiec"},      {"Libdlg*August", "Sierpień"},   {"Libdlg*September", "Wrzesień"},
    {"Libdlg*October", "Październik"}, {"Libdlg*November", "Listopad"}, {"Libdlg*December", "Grudzień"},
};

// Every caption goes through Translate with its key and the Polish text decoded from UTF-8.
QString libText(const char *key, const char *polish)
{
    return Translate(QLatin1String(key), QString::fromUtf8(polish));
}

} // namespace

TChooseDateForm::TChooseDateForm(QWidget *owner)
    : LibDialog(owner, QSize(357, 247), QStringLiteral("MS Sans Serif"), Placement::MainWindowCenter)
{
    setWindowTitle(libText("Libdlg*ChooseDateForm*Caption", "Wybór daty"));
    GroupBox1 = new QGroupBox(libText("Libdlg*ChooseDateForm*GroupBox1*Caption", "Wybór daty"), this);
    Label1 = new QLabel(libText("Libdlg*ChooseDateForm*Label1*Caption", "Rok"), GroupBox1);
    CSpinEdit1 = new CSpinEdit(GroupBox1);
    CSpinEdit1->setMinimumWidth(84);
    // The two limits differ, so the year field clamps to 1999..2100 instead of running unlimited.
    CSpinEdit1->SetLimits(1999, 2100);
    CSpinEdit1->setSingleStep(1);
    Label2 = new QLabel(libText("Libdlg*ChooseDateForm*Label2*Caption", "Miesiąc"), GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setMinimumWidth(96);
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(12);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CCalendar1 = new QCalendarWidget(GroupBox1);
    CCalendar1->setMinimumSize(216, 168);
    CCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    CCalendar1->setNavigationBarVisible(false);
    CCalendar1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    CCalendar1->setSelectedDate(QDate::currentDate());

    // Year and month on the left, the calendar taking the rest of the box.
    auto *fields = new QVBoxLayout;
    fields->addWidget(Label1);
    fields->addWidget(CSpinEdit1);
    fields->addSpacing(8);
    fields->addWidget(Label2);
    fields->addWidget(ComboBox1);
    fields->addStretch(1);
    auto *box = new QHBoxLayout(GroupBox1);
    box->addLayout(fields);
    box->addWidget(CCalendar1, 1);

    Button1 = new QPushButton(libText("Libdlg*ChooseDateForm*Button1*Caption", "OK"), this);
    Button2 = new QPushButton(libText("Libdlg*ChooseDateForm*Button2*Caption", "Anuluj"), this);
    Button3 = new QPushButton(libText("Libdlg*ChooseDateForm*Button3*Caption", "Zeruj"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {Button1, Button2, Button3}) {
        b->setMinimumWidth(75);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 10);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    MakeResizable(QStringLiteral("ChooseDateForm"));
    // The dialog's result tells which button closed it: 1, 2 or 3.
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(3); });

    // The fields are filled before their signals are connected below, so filling them calls no
    // SetCalendar.
    const QDate shown = CCalendar1->selectedDate();
    CSpinEdit1->SetValue(shown.year());
    for (const MonthName &m : kMonths)
        ComboBox1->addItem(libText(m.key, m.polish));
    ComboBox1->setCurrentIndex(shown.month() - 1);

    connect(CSpinEdit1, &QSpinBox::valueChanged, this,
            [this](int year) { SetCalendar(year, CCalendar1->selectedDate().month()); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 (no item current) moves nothing.
        if (index >= 0)
            SetCalendar(CCalendar1->selectedDate().year(), index + 1);
    });
}

// Keeps the selected day where the new month has it, else takes the month's last day: 31 January
// moved to February 2024 becomes 29 February. The page is turned too, because the hidden
// navigation bar cannot turn it.
void TChooseDateForm::SetCalendar(int year, int month)
{
    const QDate current = CCalendar1->selectedDate();
    const int day = qMin(current.day(), QDate(year, month, 1).daysInMonth());
    CCalendar1->setSelectedDate(QDate(year, month, day));
    CCalendar1->setCurrentPage(year, month);
}

// The year field may clamp the year, and the final SetCalendar moves the calendar to the clamped
// year: a date in 1990 shows 1999 with the same month, and the day clipped to that month's length.
void TChooseDateForm::SetDate(double date)
{
    const QDate d = TextUtil::ToQDateTime(date).date();
    CCalendar1->setSelectedDate(d);
    CCalendar1->setCurrentPage(d.year(), d.month());
    ComboBox1->setCurrentIndex(d.month() - 1);
    CSpinEdit1->SetValue(d.year());
    // The year field passes its limited value back to the calendar, also
    // when its own value did not change.
    SetCalendar(CSpinEdit1->value(), CCalendar1->selectedDate().month());
}

// Hours, minutes, seconds and milliseconds are passed as zero, so the result is the selected day
// at midnight.
double TChooseDateForm::GetDate() const
{
    const QDate d = CCalendar1->selectedDate();
    return TextUtil::ToDateTime(uint16_t(d.year()), uint16_t(d.month()), uint16_t(d.day()), 0, 0, 0, 0);
}
