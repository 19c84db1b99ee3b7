// The server's page of a sign-in ("Uwaga", notification 50, sent by the
// fake server right after the login) and the login answer window
// ("Udane logowanie"): the answer stays on top while it is up, the page
// opens once it has been closed, and Enter closes each in turn.
#include "common/ui/WwwForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/CutTexts.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

class SignInServerWindow : public SignedInWindow
{
};

QList<TWwwForm *> ShownPages()
{
    QList<TWwwForm *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *page = dynamic_cast<TWwwForm *>(w); page && page->isVisible())
            shown << page;
    return shown;
}

// Enter where the focus is in the window, the window made active first as
// a user's click on it does.
void PressEnter(QWidget *window)
{
    QApplication::setActiveWindow(window);
    TestEnv::waitFor([window] { return window->isActiveWindow(); }, 1000);
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

TEST_F(SignInServerWindow, TheLoginAnswerStaysOnTopAndEnterClosesEachWindow)
{
    // Pushes far apart: the one page comes with the login.
    ASSERT_TRUE(StartServerAndSettings(
        {QStringLiteral("--push-interval"), QStringLiteral("60"), QStringLiteral("--windows"), QStringLiteral("login")}));
    m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
    m_windows->loginDialogOnly = true;

    QString answerText;
    QStringList aboveTheAnswer;
    bool answerClosedByEnter = false;
    const auto answerShown = OnModal<TLoginAnsForm>(
        [&](TLoginAnsForm *answer) {
            answerText = answer->LoginStatusPanel->text();
            // Time for the page to come and the notification timer to take
            // it (the first signed-in tick comes within a second).
            QTest::qWait(1600);
            for (TWwwForm *page : ShownPages())
                aboveTheAnswer << page->windowTitle();
            CutTexts::SaveShot(*answer, QStringLiteral("login-answer"));
            if (QApplication::activeModalWidget() != answer)
                aboveTheAnswer << QStringLiteral("the modal window is not the answer");
            PressEnter(answer);
            answerClosedByEnter = !answer->isVisible();
            if (answer->isVisible())
                answer->accept();
        },
        10000);

    TCSGroupForm form;
    form.show();
    ASSERT_TRUE(CSConnection::Instance());
    FastLink(*CSConnection::Instance());
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone && !ShownPages().isEmpty(); }, 10000));
    EXPECT_TRUE(*answerShown);
    EXPECT_EQ(answerText, QStringLiteral("Udane logowanie"));
    EXPECT_EQ(aboveTheAnswer, QStringList()) << "over the login answer";
    EXPECT_TRUE(answerClosedByEnter);

    // The page, once the answer has been read: the window on top, and Enter
    // closes it.
    const QList<TWwwForm *> pages = ShownPages();
    ASSERT_EQ(pages.size(), 1);
    QPointer<TWwwForm> page = pages.first();
    EXPECT_EQ(QApplication::activeModalWidget(), page.data());
    CutTexts::SaveShot(*page, QStringLiteral("server-window"));
    PressEnter(page);
    EXPECT_TRUE(TestEnv::waitFor([&] { return !page || !page->isVisible(); }, 1000)) << "Enter left the page open";
    if (page && page->isVisible())
        page->CloseButton->click();
    EXPECT_TRUE(TestEnv::waitFor([&] { return !page; }, 1000));
    EXPECT_TRUE(m_exitCodes.isEmpty());
    form.close();
}
