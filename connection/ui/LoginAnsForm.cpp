#include "connection/ui/LoginAnsForm.h"

#include "common/Translator.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TLoginAnsForm *LoginAnsForm = nullptr;

namespace {

QString caption(const char *component, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelClient*LoginAnsForm*%1*Caption").arg(QLatin1String(component)),
                     QString::fromUtf8(defaultText));
}

} // namespace

TLoginAnsForm::TLoginAnsForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("LoginAnsForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Translate(QStringLiteral("OrvelClient*LoginAnsForm*Caption"), QStringLiteral("Login")));

    LoginStatusPanel = new QLabel(caption("LoginStatusPanel", "Login status"), this);
    LoginStatusPanel->setAlignment(Qt::AlignCenter);
    LoginStatusPanel->setFrameShape(QFrame::Panel);
    LoginStatusPanel->setFrameShadow(QFrame::Raised);
    LoginStatusPanel->setAutoFillBackground(true);
    QPalette grey = LoginStatusPanel->palette();
    grey.setColor(QPalette::Window, Qt::lightGray);
    LoginStatusPanel->setPalette(grey);
    LoginStatusPanel->setMinimumHeight(32);

    InfoLabel = new QLabel(caption("InfoLabel", "Informacje dodatkowe:"), this);
    ServerVersionLabel = new QLabel(caption("ServerVersionLabel", "?"), this);
    ServerVersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The server's message is read, not written: Enter reaches the OK
    // button and Tab moves the focus on instead of being typed.
    LoginMessageEdit = new QTextEdit(this);
    LoginMessageEdit->setReadOnly(true);
    LoginMessageEdit->setTabChangesFocus(true);
    OkButton = new QPushButton(caption("OkButton", "OK"), this);
    OkButton->setDefault(true);

    auto *info = new QHBoxLayout;
    info->addWidget(InfoLabel);
    info->addWidget(ServerVersionLabel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LoginStatusPanel);
    layout->addLayout(info);
    layout->addWidget(LoginMessageEdit, 1);
    layout->addWidget(OkButton, 0, Qt::AlignHCenter);
    resize(400, 260);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    TitleWidth::Keep(this);
    // Centred on the screen for every answer, wherever the last one was
    // moved to.
    ScreenFit::CentreAtEveryShowing(this);
}

void TLoginAnsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every answer starts on OK, wherever the last one left the focus.
    OkButton->setFocus();
}
