/*
 * Builds the login dialog: company, user and password fields with length limits, a
 * remember-password box and OK and Cancel buttons, in a window whose size follows its contents.
 * Captions come from the translator, with the Polish defaults when the language file lacks a key.
 * OK and Enter both go through accept, which asks the caller's AcceptCheck before the dialog may
 * close. The password field shows '#' for each character through its own proxy style.
 */
#include "connection/ui/OrvelLoginForm.h"

#include "common/Translator.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "common/ui/TypedText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

QString TranslatedText(const QString &key, const QString &defaultText)
{
    return Translate(key, defaultText);
}

namespace {

// Builds the key from the component name: "CompanyL" gives
// "OrvelClient*OrvelLoginForm*CompanyL*Caption". The default is decoded as UTF-8 because literals
// such as "Użytkownik" hold Polish letters.
QString caption(const char *component, const char *defaultText)
{
    return TranslatedText(QStringLiteral("OrvelClient*OrvelLoginForm*%1*Caption").arg(QLatin1String(component)),
                          QString::fromUtf8(defaultText));
}

// The password field shows '#' for every character.
class HashPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only the password character is replaced; every other hint is answered by the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TOrvelLoginForm::TOrvelLoginForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("OrvelLoginForm"));
    // CustomizeWindowHint with only the title hint asks for a title bar without the default
    // buttons, so Cancel is the way to leave the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(TranslatedText(QStringLiteral("OrvelClient*OrvelLoginForm*Caption"), QStringLiteral("Logowanie")));

    CompanyL = new QLabel(caption("CompanyL", "Firma:"), this);
    UserL = new QLabel(caption("UserL", "Użytkownik"), this);
    PasswdL = new QLabel(caption("PasswdL", "Hasło:"), this);
    ECompany = new QLineEdit(this);
    // The limits are 50 characters for the company and 20 each for the user and the password.
    ECompany->setMaxLength(50);
    EUser = new QLineEdit(this);
    EUser->setMaxLength(20);
    EPasswd = new QLineEdit(this);
    EPasswd->setMaxLength(20);
    EPasswd->setEchoMode(QLineEdit::Password);
    // The three go into the LOGIN document: a pasted control character,
    // which no XML document holds, would be dropped from it unseen and the
    // login refused; so would the end of a paste cut at the box's length.
    // Both are told.
    for (QLineEdit *edit : {ECompany, EUser, EPasswd})
        TypedText::Guard(edit);
    auto *hashStyle = new HashPasswordStyle;
    // setStyle does not take ownership of the style, so parenting it to the field deletes it
    // together with the field.
    hashStyle->setParent(EPasswd);
    EPasswd->setStyle(hashStyle);
    CSavePasswd = new QCheckBox(caption("CSavePasswd", "Zapamiętaj hasło"), this);
    OkButton = new QPushButton(caption("OkButton", "Ok"), this);
    // As the default button, OK is pressed by Enter in any field, which also runs the AcceptCheck
    // through accept.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(caption("CancelButton", "Anuluj"), this);

    // The buddies let a label's shortcut move the focus to its field.
    CompanyL->setBuddy(ECompany);
    UserL->setBuddy(EUser);
    PasswdL->setBuddy(EPasswd);

    auto *fields = new QGridLayout;
    fields->addWidget(CompanyL, 0, 0);
    fields->addWidget(ECompany, 0, 1);
    fields->addWidget(UserL, 1, 0);
    fields->addWidget(EUser, 1, 1);
    fields->addWidget(PasswdL, 2, 0);
    fields->addWidget(EPasswd, 2, 1);
    fields->addWidget(CSavePasswd, 3, 1);
    fields->setColumnMinimumWidth(1, 180);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // A fixed-size constraint makes the dialog take its size hint and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // accept is virtual, so the click reaches the override below and its check.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    TitleWidth::Keep(this);
    ScreenFit::CentreAtEveryShowing(this);
}

void TOrvelLoginForm::accept()
{
    // The dialog closes when no check is set or the check passes; on false it stays open with the
    // typed text.
    if (AcceptCheck && !AcceptCheck())
        return;
    QDialog::accept();
}

void TOrvelLoginForm::showEvent(QShowEvent *event)
{
    // The size is fitted once, at the first showing only; later showings keep it.
    if (!m_sized) {
        m_sized = true;
        adjustSize();
    }
    QDialog::showEvent(event);
}
