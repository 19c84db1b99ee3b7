#include "client/CSGroupColumnsDlg.h"

#include "common/Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TCSGroupColumnsForm *CSGroupColumnsForm = nullptr;

namespace {

const QString kKeyPrefix = QStringLiteral("OrvelClient*CSGroupColumnsForm*");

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

    const auto box = [this](const char *name, const char *design, int x, int y) {
        auto *b = new QCheckBox(caption(name, design), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, 200, 20);
        return b;
    };
    // Left: the icons and the object's names; right: its readings.
    CheckBox1 = box("CheckBox1", "Alarm", 16, 10);
    CheckBox2 = box("CheckBox2", "GPRS", 16, 30);
    CheckBox3 = box("CheckBox3", "Wejścia dodatkowe", 16, 50);
    CheckBox4 = box("CheckBox4", "Nazwa", 16, 70);
    CheckBox9 = box("CheckBox9", "Kierowca", 16, 90);
    CheckBox10 = box("CheckBox10", "Grupa", 16, 110);
    CheckBox5 = box("CheckBox5", "Czas", 224, 10);
    CheckBox6 = box("CheckBox6", "Prędkość", 224, 30);
    CheckBox7 = box("CheckBox7", "Paliwo", 224, 50);
    CheckBox11 = box("CheckBox11", "Temperatura", 224, 70);
    ExtIdentCheckBox = box("ExtIdentCheckBox", "Nazwa zewnętrzna", 224, 90);
    CheckBox8 = box("CheckBox8", "Miasto", 224, 110);

    DateFormatLabel = new QLabel(caption("DateFormatLabel", "Format daty i godziny (yyyy-mm-dd hh:nn:ss):"), this);
    DateFormatLabel->setObjectName(QStringLiteral("DateFormatLabel"));
    DateFormatLabel->setGeometry(16, 140, 405, 16);
    // Any text may be typed: it is stored and used as a format as it is.
    DateFormatString = new QComboBox(this);
    DateFormatString->setObjectName(QStringLiteral("DateFormatString"));
    DateFormatString->setEditable(true);
    DateFormatString->setInsertPolicy(QComboBox::NoInsert);
    DateFormatString->addItems({QStringLiteral("yyyy-mm-dd"), QStringLiteral("yy-mm-dd")});
    DateFormatString->setGeometry(16, 158, 150, 22);
    TimeFormatString = new QComboBox(this);
    TimeFormatString->setObjectName(QStringLiteral("TimeFormatString"));
    TimeFormatString->setEditable(true);
    TimeFormatString->setInsertPolicy(QComboBox::NoInsert);
    TimeFormatString->addItem(QStringLiteral("hh:nn:ss"));
    TimeFormatString->setGeometry(176, 158, 110, 22);
    ShortFormatCheckBox = box("ShortFormatCheckBox", "Skrócony format daty i czasu", 16, 186);
    ShortFormatCheckBox->setFixedWidth(405);

    OkButton = new QPushButton(caption("OkButton", "Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(262, 214, 75, 25);
    OkButton->setDefault(true);
    CalcelButton = new QPushButton(caption("CalcelButton", "Anuluj"), this);
    CalcelButton->setObjectName(QStringLiteral("CalcelButton"));
    CalcelButton->setGeometry(346, 214, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CalcelButton, &QPushButton::clicked, this, [this] { done(2); });
}

std::array<TCSGroupColumnsForm::ColumnBox, 12> TCSGroupColumnsForm::ColumnBoxes() const
{
    using C = CSGroupColControl;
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
