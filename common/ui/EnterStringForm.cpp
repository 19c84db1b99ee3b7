/*
 * Builds the one-line entry dialog: a fixed 255×125 client area centred on the screen, a group box
 * with a translated description above the text field, and OK and Cancel buttons below.
 */
#include "common/ui/EnterStringForm.h"

#include "common/Translator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEnterStringForm::TEnterStringForm(QWidget *owner)
    : LibDialog(owner, QSize(255, 125), QStringLiteral("MS Sans Serif"), Placement::ScreenCenter)
{
    setWindowTitle(QString());
    GroupBox1 = new QGroupBox(this);
    // Leaves 8 px either side of the 255 px area; inside it, 12 + 215 leaves 12 px either side of
    // 239.
    GroupBox1->setGeometry(8, 4, 239, 77);
    DescriptionLabel = new QLabel(
        Translate(QStringLiteral("Libdlg*EnterStringForm*DescriptionLabel*Caption"), QStringLiteral("Wprowadź dane")),
        GroupBox1);
    DescriptionLabel->setGeometry(12, 16, 215, 13);
    StringEdit = new QLineEdit(GroupBox1);
    StringEdit->setGeometry(12, 36, 215, 21);

    OkButton = new QPushButton(Translate(QStringLiteral("Libdlg*EnterStringForm*OkButton*Caption"), QStringLiteral("OK")),
                               this);
    OkButton->setGeometry(46, 90, 75, 25);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*EnterStringForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setGeometry(134, 90, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    // 2 matches what reject gives for Escape and the close box.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}
