#pragma once
// Answers the modal windows that the main window opens around the sign-in,
// for as long as it lives: the login dialog (cancelled, or accepted with a
// password typed in), the login answer window (OK) and the server's page
// window (closed). The main window runs the first two with exec() from its
// first show and shows the server's page from its notification timer, so a
// test that shows the window needs one of these, or the run would wait for
// a user.
//
// A request to end the program (the login dialog's Cancel) is recorded, not
// carried out.
#include "common/ui/WwwForm.h"
#include "connection/AppTerminate.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelLoginForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

class SignInWindows
{
public:
    enum class Login { Cancel, Accept };

    explicit SignInWindows(Login login = Login::Cancel, QString password = QString())
        : m_login(login), m_password(std::move(password))
    {
        m_previousTerminate = AppTerminate::setHandler([this] { ++terminateRequests; });
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    ~SignInWindows() { AppTerminate::setHandler(std::move(m_previousTerminate)); }

    SignInWindows(const SignInWindows &) = delete;
    SignInWindows &operator=(const SignInWindows &) = delete;

    // Only the login dialog is answered: the login answer window and the
    // server's page are left to the test.
    bool loginDialogOnly = false;

    int loginDialogs = 0;
    int terminateRequests = 0;
    // Status texts of the login answer windows, in order.
    QStringList answerTexts;
    // Files of the server pages shown, and whether each existed while shown.
    QStringList pageFiles;
    QList<bool> pageFileExisted;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<TOrvelLoginForm *>(modal)) {
            ++loginDialogs;
            if (m_login == Login::Cancel) {
                dialog->reject();
                return;
            }
            dialog->EPasswd->setText(m_password);
            dialog->CSavePasswd->setChecked(false);
            dialog->accept();
        } else if (loginDialogOnly) {
            return;
        } else if (auto *window = qobject_cast<TLoginAnsForm *>(modal)) {
            answerTexts << window->LoginStatusPanel->text();
            window->accept();
        } else if (auto *page = dynamic_cast<TWwwForm *>(modal)) {
            const QString file = page->windowFilePath();
            pageFiles << file;
            pageFileExisted << QFileInfo::exists(file);
            page->reject();
        }
    }

    Login m_login;
    QString m_password;
    QTimer m_timer;
    AppTerminate::Handler m_previousTerminate;
};
