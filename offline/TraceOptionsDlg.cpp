#include "offline/TraceOptionsDlg.h"

#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/TitleWidth.h"
#include "offline/HistorySettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TTraceOptionsForm *TraceOptionsForm = nullptr;

namespace {

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

QString designText(const char *component, const char *design)
{
    return Translate(QStringLiteral("OrvelClient*TraceOptionsForm*") + QLatin1String(component)
                         + QStringLiteral("*Caption"),
                     QString::fromUtf8(design));
}

// The number at the start of a text; 0 for a text that does not start with
// digits.
int leadingDigits(const QString &text)
{
    qint64 v = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            break;
        v = std::min<qint64>(v * 10 + c.digitValue(), INT32_MAX);
    }
    return int(v);
}

} // namespace

TTraceOptionsForm::TTraceOptionsForm(QWidget *owner, int *animationDelay)
    : QDialog(owner), m_animationDelay(animationDelay ? animationDelay : &HistorySettings::Get().animationDelay)
{
    setObjectName(QStringLiteral("TraceOptionsForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*TraceOptionsForm*Caption"), QStringLiteral("Opcje śladu")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(194, 215);

    OproinsRadioGroup = new QGroupBox(designText("OproinsRadioGroup", " Podpis "), this);
    OproinsRadioGroup->setObjectName(QStringLiteral("OproinsRadioGroup"));
    OproinsRadioGroup->setGeometry(8, 4, 178, 100);
    const auto radio = [&](const char *name, const char *caption, int top) {
        auto *r = new QRadioButton(designText(name, caption), OproinsRadioGroup);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(10, top, 160, 19);
        return r;
    };
    NoCaption = radio("NoCaption", "brak podpisu", 18);
    DateCaption = radio("DateCaption", "data i godzina", 38);
    TimeCaption = radio("TimeCaption", "godzina", 58);
    Number = radio("Number", "numer", 78);
    Number->setChecked(true);

    AutoScale = new QCheckBox(designText("AutoScale", "automatyczna zmiana skali"), this);
    AutoScale->setObjectName(QStringLiteral("AutoScale"));
    AutoScale->setGeometry(8, 112, 180, 19);

    AnimationDelay = new QLabel(designText("AnimationDelay", "Animacja"), this);
    AnimationDelay->setObjectName(QStringLiteral("AnimationDelay"));
    AnimationDelay->setGeometry(8, 142, 70, 21);
    AnimEdit = new QLineEdit(this);
    AnimEdit->setObjectName(QStringLiteral("AnimEdit"));
    AnimEdit->setGeometry(80, 140, 70, 23);
    MsLabel = new QLabel(designText("MsLabel", "ms."), this);
    MsLabel->setObjectName(QStringLiteral("MsLabel"));
    MsLabel->setGeometry(156, 142, 30, 21);

    Button1 = new QPushButton(designText("Button1", "OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(60, 178, 75, 27);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click(Button1);
        accept();
    });
    DialogFocus::ResetOnEveryShowing(this, NoCaption, Button1);

    switch (WinRegistry::ReadInteger(kClientKey, QStringLiteral("TraceCaption"), 0)) {
    case 0: NoCaption->setChecked(true); break;
    case 1: DateCaption->setChecked(true); break;
    case 2: TimeCaption->setChecked(true); break;
    case 3: Number->setChecked(true); break;
    default: break;   // the design state: record numbers
    }
    if (WinRegistry::ReadInteger(kClientKey, QStringLiteral("TraceAutoZoom"), 0) != 0)
        AutoScale->setChecked(true);
    AnimEdit->setText(QString::number(*m_animationDelay));
    TitleWidth::Keep(this);
}

TTraceOptionsForm::~TTraceOptionsForm() = default;

void TTraceOptionsForm::Button1Click(QObject *)
{
    int caption = 0;
    if (NoCaption->isChecked())
        caption = 0;
    else if (DateCaption->isChecked())
        caption = 1;
    else if (TimeCaption->isChecked())
        caption = 2;
    else if (Number->isChecked())
        caption = 3;
    WinRegistry::WriteInteger(kClientKey, QStringLiteral("TraceCaption"), caption);
    WinRegistry::WriteInteger(kClientKey, QStringLiteral("TraceAutoZoom"), AutoScale->isChecked() ? 1 : 0);
    *m_animationDelay = leadingDigits(AnimEdit->text());
    WinRegistry::WriteString(kClientKey, QStringLiteral("AnimationDelay"), QString::number(*m_animationDelay));
}

HistoryTrace::CaptionKind TTraceOptionsForm::CaptionKind() const
{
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
