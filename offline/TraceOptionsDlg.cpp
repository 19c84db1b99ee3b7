/*
 * Builds the trace options dialog, loads its controls from the stored client settings and, on OK,
 * writes them back and changes the animation delay. The constructor reads each of the three values
 * once, sets the controls from that reading, and then registers each control's value with m_shown
 * against the same reading. storedValues is the single place where the controls become the three
 * setting values, and both the constructor and Button1Click use it through a callback. CaptionKind
 * reads the radio buttons directly, so the trace sees a choice without OK.
 */
#include "offline/TraceOptionsDlg.h"

#include "common/SettingText.h"
#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"
#include "offline/HistorySettings.h"
#include "platform/RegistryHive.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

// Starts null; nothing in this file sets it.
TTraceOptionsForm *TraceOptionsForm = nullptr;

namespace {

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Looks up "OrvelClient*TraceOptionsForm*<component>*Caption"; when no translation is found, the
// design text is used.
QString designText(const char *component, const char *design)
{
    return Translate(QStringLiteral("OrvelClient*TraceOptionsForm*") + QLatin1String(component)
                         + QStringLiteral("*Caption"),
                     QString::fromUtf8(design));
}

} // namespace

TTraceOptionsForm::TTraceOptionsForm(QWidget *owner, int *animationDelay)
    : QDialog(owner), m_animationDelay(animationDelay ? animationDelay : &HistorySettings::Get().animationDelay)
{
    setObjectName(QStringLiteral("TraceOptionsForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*TraceOptionsForm*Caption"), QStringLiteral("Opcje śladu")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    OproinsRadioGroup = new QGroupBox(designText("OproinsRadioGroup", " Podpis "), this);
    OproinsRadioGroup->setObjectName(QStringLiteral("OproinsRadioGroup"));
    auto *radios = new QVBoxLayout(OproinsRadioGroup);
    radios->setContentsMargins(10, 4, 8, 4);
    radios->setSpacing(1);
    const auto radio = [&](const char *name, const char *caption) {
        auto *r = new QRadioButton(designText(name, caption), OproinsRadioGroup);
        r->setObjectName(QString::fromLatin1(name));
        r->setMinimumHeight(19);
        radios->addWidget(r);
        return r;
    };
    NoCaption = radio("NoCaption", "brak podpisu");
    DateCaption = radio("DateCaption", "data i godzina");
    TimeCaption = radio("TimeCaption", "godzina");
    Number = radio("Number", "numer");
    // The design default; the switch below changes it only for a stored DWord from 0 to 3.
    Number->setChecked(true);

    AutoScale = new QCheckBox(designText("AutoScale", "automatyczna zmiana skali"), this);
    AutoScale->setObjectName(QStringLiteral("AutoScale"));

    AnimationDelay = new QLabel(designText("AnimationDelay", "Animacja"), this);
    AnimationDelay->setObjectName(QStringLiteral("AnimationDelay"));
    AnimEdit = new QLineEdit(this);
    AnimEdit->setObjectName(QStringLiteral("AnimEdit"));
    AnimEdit->setFixedWidth(70);
    MsLabel = new QLabel(designText("MsLabel", "ms."), this);
    MsLabel->setObjectName(QStringLiteral("MsLabel"));

    Button1 = new QPushButton(designText("Button1", "OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(75, 27);
    Button1->setDefault(true);

    // Top to bottom as designed: the caption frame, the zoom box, the delay
    // row and the button centred below; a longer text widens the dialog.
    auto *delay = new QHBoxLayout;
    delay->addWidget(AnimationDelay);
    delay->addWidget(AnimEdit);
    delay->addWidget(MsLabel);
    delay->addStretch(1);
    auto *button = new QHBoxLayout;
    button->addStretch(1);
    button->addWidget(Button1);
    button->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 10);
    layout->setSpacing(8);
    layout->addWidget(OproinsRadioGroup);
    layout->addWidget(AutoScale);
    layout->addLayout(delay);
    layout->addStretch(1);
    layout->addLayout(button);

    // Stores the settings before accept closes the dialog, so that they are written by the time
    // exec returns.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click(Button1);
        accept();
    });
    DialogFocus::ResetOnEveryShowing(this, NoCaption, Button1);

    // One reading of each value fills its box and is what the window took
    // as stored; a number is read as WinRegistry reads one (anything else
    // as 0).
    QHash<QString, std::optional<RegistryHive::Value>> stored;
    // Each name is read once. The same reading feeds the controls below and the registration with
    // m_shown, so both work from one view of the stored values.
    for (const QString &name : {QStringLiteral("TraceCaption"), QStringLiteral("TraceAutoZoom"),
                                QStringLiteral("AnimationDelay")})
        stored.insert(name, ShownSettings::Stored(kClientKey, name));
    const auto number = [&](const QString &name) {
        const std::optional<RegistryHive::Value> &v = stored[name];
        // A missing value, or one of another type such as a string, counts as 0. A stored text
        // caption therefore selects NoCaption and leaves auto zoom off.
        return v && v->type == RegistryHive::Value::Type::DWord ? int(v->dword) : 0;
    };
    switch (number(QStringLiteral("TraceCaption"))) {
    case 0: NoCaption->setChecked(true); break;
    case 1: DateCaption->setChecked(true); break;
    case 2: TimeCaption->setChecked(true); break;
    case 3: Number->setChecked(true); break;
    default: break;   // the design state: record numbers
    }
    if (number(QStringLiteral("TraceAutoZoom")) != 0)
        AutoScale->setChecked(true);
    // The box shows the in-memory delay, not the stored one; the stored AnimationDelay is read
    // only for the comparison in m_shown.
    AnimEdit->setText(QString::number(*m_animationDelay));
    // Runs after the controls are set, so each value registered is the one the dialog now shows.
    storedValues([&](const QString &name, const RegistryHive::Value &value) {
        // A stored caption number past the four reads as the record numbers
        // shown: OK writes it so. A stored text stays as it is.
        const auto at = stored.constFind(name);
        // The hash holds all three names, so each reading here is the single one taken above.
        const std::optional<RegistryHive::Value> was = at != stored.cend() ? *at : ShownSettings::Stored(kClientKey, name);
        // For example, a stored 7 shows as Number, and 3 is registered as shown in place of the
        // stored 7.
        if (name == QLatin1String("TraceCaption") && was && was->type == RegistryHive::Value::Type::DWord)
            m_shown.ShownInPlaceOf(kClientKey, name, value, was);
        else
            m_shown.Shown(kClientKey, name, value, was);
    });
    DesignSize::Keep(this, QSize(194, 215));
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

TTraceOptionsForm::~TTraceOptionsForm() = default;

void TTraceOptionsForm::storedValues(
    const std::function<void(const QString &, const RegistryHive::Value &)> &each) const
{
    // With no button checked the caption stays 0.
    int caption = 0;
    if (NoCaption->isChecked())
        caption = 0;
    else if (DateCaption->isChecked())
        caption = 1;
    else if (TimeCaption->isChecked())
        caption = 2;
    else if (Number->isChecked())
        caption = 3;
    each(QStringLiteral("TraceCaption"), RegistryHive::Value::fromDWord(quint32(caption)));
    each(QStringLiteral("TraceAutoZoom"), RegistryHive::Value::fromDWord(AutoScale->isChecked() ? 1 : 0));
    // The delay as the client reads the stored text at its next start.
    each(QStringLiteral("AnimationDelay"),
         RegistryHive::Value::fromString(QString::number(SettingText::LeadingInt(AnimEdit->text()))));
}

void TTraceOptionsForm::Button1Click(QObject *)
{
    // Each value goes through m_shown, which compares it with what was shown. The delay is then
    // parsed from the same text, so the stored value and the in-memory value agree.
    storedValues([this](const QString &name, const RegistryHive::Value &value) { m_shown.Write(kClientKey, name, value); });
    *m_animationDelay = SettingText::LeadingInt(AnimEdit->text());
}

HistoryTrace::CaptionKind TTraceOptionsForm::CaptionKind() const
{
    // The tests come in the same order as in storedValues; with no button checked the result is
    // NoCaption, like caption 0.
    if (NoCaption->isChecked())
        return HistoryTrace::NoCaption;
    if (DateCaption->isChecked())
        return HistoryTrace::DateCaption;
    if (TimeCaption->isChecked())
        return HistoryTrace::TimeCaption;
    if (Number->isChecked())
        return HistoryTrace::NumberCaption;
    return HistoryTrace::NoCaption;
}
