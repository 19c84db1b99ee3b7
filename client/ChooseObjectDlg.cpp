/*
 * Small dialog with a label, a non-editable object drop-down, and OK and Cancel buttons. OK ends
 * it with result 1 and Cancel with result 2, and nothing in this file fills the drop-down.
 */
#include "client/ChooseObjectDlg.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TChooseObjectForm *ChooseObjectForm = nullptr;

namespace {

QString text(const char *key, const char *polish)
{
    // The translation key is the form's prefix plus the given key; the built-in text is passed
    // alongside it.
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
    ObjectComboBox = new QComboBox(this);
    ObjectComboBox->setObjectName(QStringLiteral("ObjectComboBox"));
    ObjectComboBox->setEditable(false);
    // As wide as designed, whatever the longest object name.
    ObjectComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ObjectComboBox->setMinimumWidth(249);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(text("CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    // The label over the list, the two buttons centred below them.
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 17);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 10);
    layout->setSpacing(5);
    layout->addWidget(Label1);
    layout->addWidget(ObjectComboBox);
    // The stretch takes any extra height, keeping the label and drop-down at the top and the
    // buttons at the bottom.
    layout->addStretch(1);
    layout->addLayout(buttons);
    KeepDesignSize();
    // Ending with 1 or 2 lets the return value of exec() tell which button closed the dialog.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}
