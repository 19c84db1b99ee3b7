#include "offline/TraceOptionsDlg.h"

#include "common/Translator.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTraceOptionsForm *TraceOptionsForm = nullptr;

TTraceOptionsForm::TTraceOptionsForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TraceOptionsForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*TraceOptionsForm*Caption"), QStringLiteral("Opcje śladu")));
    auto *layout = new QVBoxLayout(this);
    const auto radio = [&](const char *name, const char *caption) {
        auto *r = new QRadioButton(QString::fromUtf8(caption), this);
        r->setObjectName(QString::fromLatin1(name));
        layout->addWidget(r);
        return r;
    };
    NoCaption = radio("NoCaption", "brak podpisu");
    DateCaption = radio("DateCaption", "data i godzina");
    TimeCaption = radio("TimeCaption", "godzina");
    Number = radio("Number", "numer");
    Number->setChecked(true);
    AutoScale = new QCheckBox(QStringLiteral("automatyczna zmiana skali"), this);
    AutoScale->setObjectName(QStringLiteral("AutoScale"));
    layout->addWidget(AutoScale);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    connect(ok, &QPushButton::clicked, this, [this, ok] {
        Button1Click(ok);
        accept();
    });
    layout->addWidget(ok);
}

TTraceOptionsForm::~TTraceOptionsForm() = default;

void TTraceOptionsForm::Button1Click(QObject *)
{
}
