#include "client/ChooseObjectDlg.h"

#include "common/Translator.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TChooseObjectForm *ChooseObjectForm = nullptr;

namespace {

QString text(const char *key, const char *polish)
{
    return Translate(QStringLiteral("OrvelClient*ChooseObjectForm*") + QLatin1String(key), QString::fromUtf8(polish));
}

} // namespace

TChooseObjectForm::TChooseObjectForm(QWidget *owner)
    : LibDialog(owner, QSize(265, 105), QString(), Placement::MainWindowCenter)
{
    setObjectName(QStringLiteral("ChooseObjectForm"));
    setWindowTitle(text("Caption", "Wybierz obiekt"));

    Label1 = new QLabel(text("Label1*Caption", "Obiekt"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 249, 13);
    ObjectComboBox = new QComboBox(this);
    ObjectComboBox->setObjectName(QStringLiteral("ObjectComboBox"));
    ObjectComboBox->setGeometry(8, 26, 249, 21);
    ObjectComboBox->setEditable(false);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(48, 70, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(text("CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(140, 70, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}
