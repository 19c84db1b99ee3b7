/*
 * Builds the column chooser. Twelve column boxes sit in two columns of six. Below them are
 * editable date and time format lists, the short-format box, and Ok and Anuluj. Every caption is
 * looked up under this form's key prefix, with the design text as fallback. Ok ends the dialog
 * with 1 and Anuluj with 2, and that code is what the caller's exec returns. ColumnBoxes pairs
 * each box with its logical column for filling the boxes and reading them back.
 */
#include "client/CSGroupColumnsDlg.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCSGroupColumnsForm *CSGroupColumnsForm = nullptr;

namespace {

// A caption's key is this prefix, the component's name and "*Caption". The window title's key is
// this prefix and "Caption".
const QString kKeyPrefix = QStringLiteral("OrvelClient*CSGroupColumnsForm*");

// For example, caption("OkButton", "Ok") looks up the prefix plus "OkButton*Caption" and shows
// "Ok" when the key has no translation.
QString caption(const char *component, const char *design)
{
    return Translate(kKeyPrefix + QLatin1String(component) + QStringLiteral("*Caption"), QString::fromUtf8(design));
}

} // namespace

TCSGroupColumnsForm::TCSGroupColumnsForm(QWidget *owner)
    : LibDialog(owner, QSize(437, 248), QString(), Placement::MainWindowCenter)
{
    setObjectName(QStringLiteral("CSGroupColumnsForm"));
    setWindowTitle(Translate(kKeyPrefix + QStringLiteral("Caption"), QStringLiteral("Wyświetlane kolumny")));

    // The same name gives the box both its translation key and its object name.
    const auto box = [this](const char *name, const char *design) {
        auto *b = new QCheckBox(caption(name, design), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Left: the icons and the object's names; right: its readings.
    CheckBox1 = box("CheckBox1", "Alarm");
    CheckBox2 = box("CheckBox2", "GPRS");
    CheckBox3 = box("CheckBox3", "Wejścia dodatkowe");
    CheckBox4 = box("CheckBox4", "Nazwa");
    CheckBox9 = box("CheckBox9", "Kierowca");
    CheckBox10 = box("CheckBox10", "Grupa");
    CheckBox5 = box("CheckBox5", "Czas");
    CheckBox6 = box("CheckBox6", "Prędkość");
    CheckBox7 = box("CheckBox7", "Paliwo");
    CheckBox11 = box("CheckBox11", "Temperatura");
    ExtIdentCheckBox = box("ExtIdentCheckBox", "Nazwa zewnętrzna");
    CheckBox8 = box("CheckBox8", "Miasto");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(2);
    // Grid row i holds left[i] and right[i]. These two lists, not the box numbers, decide where
    // each box shows.
    QCheckBox *const left[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox9, CheckBox10};
    QCheckBox *const right[] = {CheckBox5, CheckBox6, CheckBox7, CheckBox11, ExtIdentCheckBox, CheckBox8};
    for (int row = 0; row < 6; ++row) {
        grid->addWidget(left[row], row, 0);
        grid->addWidget(right[row], row, 1);
    }
    // Equal stretch keeps both columns of boxes the same width as the dialog is resized.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    DateFormatLabel = new QLabel(caption("DateFormatLabel", "Format daty i godziny (yyyy-mm-dd hh:nn:ss):"), this);
    DateFormatLabel->setObjectName(QStringLiteral("DateFormatLabel"));
    // Any text may be typed: it is stored and used as a format as it is.
    DateFormatString = new QComboBox(this);
    DateFormatString->setObjectName(QStringLiteral("DateFormatString"));
    DateFormatString->setEditable(true);
    // With NoInsert, typed text stays in the edit line only and is never added to the list. The
    // lists therefore keep just their preset formats.
    DateFormatString->setInsertPolicy(QComboBox::NoInsert);
    DateFormatString->addItems({QStringLiteral("yyyy-mm-dd"), QStringLiteral("yy-mm-dd")});
    DateFormatString->setMinimumWidth(150);
    TimeFormatString = new QComboBox(this);
    TimeFormatString->setObjectName(QStringLiteral("TimeFormatString"));
    TimeFormatString->setEditable(true);
    TimeFormatString->setInsertPolicy(QComboBox::NoInsert);
    TimeFormatString->addItem(QStringLiteral("hh:nn:ss"));
    TimeFormatString->setMinimumWidth(110);
    auto *formats = new QHBoxLayout;
    formats->addWidget(DateFormatString);
    formats->addWidget(TimeFormatString);
    formats->addStretch(1);
    ShortFormatCheckBox = box("ShortFormatCheckBox", "Skrócony format daty i czasu");

    OkButton = new QPushButton(caption("OkButton", "Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setMinimumWidth(75);
    // As the default button, Ok is pressed by Enter anywhere in the dialog.
    OkButton->setDefault(true);
    CalcelButton = new QPushButton(caption("CalcelButton", "Anuluj"), this);
    CalcelButton->setObjectName(QStringLiteral("CalcelButton"));
    CalcelButton->setMinimumWidth(75);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CalcelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 9);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addWidget(DateFormatLabel);
    layout->addLayout(formats);
    layout->addWidget(ShortFormatCheckBox);
    layout->addStretch(1);
    layout->addLayout(buttons);
    MakeResizable(QStringLiteral("CSGroupColumnsForm"));
    // Ok and Anuluj close the dialog with different codes (1 and 2). The caller tells the two
    // apart by exec's return value.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CalcelButton, &QPushButton::clicked, this, [this] { done(2); });
    DialogFocus::ResetOnEveryShowing(this, CheckBox1, OkButton);
}

std::array<TCSGroupColumnsForm::ColumnBox, 12> TCSGroupColumnsForm::ColumnBoxes() const
{
    using C = CSGroupColControl;
    // The box numbers follow neither the grid's order nor the logical order. For example,
    // CheckBox8 pairs with City and CheckBox10 with Group. This table is the one place that links
    // a box to its column.
    return {{{C::AlarmIcon, CheckBox1},
             {C::LinkIcon, CheckBox2},
             {C::InputsIcon, CheckBox3},
             {C::Name, CheckBox4},
             {C::Driver, CheckBox9},
             {C::GpsTime, CheckBox5},
             {C::Speed, CheckBox6},
             {C::Fuel, CheckBox7},
             {C::City, CheckBox8},
             {C::Group, CheckBox10},
             {C::Temperature, CheckBox11},
             {C::ExtIdent, ExtIdentCheckBox}}};
}
