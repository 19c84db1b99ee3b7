// The server's page of a sign-in ("Uwaga", notification 50, sent by the
// fake server right after the login) and the login answer window
// ("Udane logowanie"): the answer stays on top while it is up, the page
// opens once it has been closed, and Enter closes each in turn. The link
// goes on while the answer is read: a drop and a new login meanwhile show no
// second answer, and the company's lists are loaded once, after the answer
// has been closed, on the link as it then is (or by the next login when the
// link is down at that moment); a refusal meanwhile is shown in the same
// window.
#include "common/ui/WwwForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/CutTexts.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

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

// What the user saw of the sign-in's windows, in order: "answer" and
// "answer closed" for a login answer window, "page" for a server page; and
// what Qt warned about meanwhile.
class SeenSignInWindows : public QObject
{
public:
    SeenSignInWindows()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&SeenSignInWindows::Message);
        qApp->installEventFilter(this);
    }
    ~SeenSignInWindows() override
    {
        qApp->removeEventFilter(this);
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList events;
    QStringList warnings;

    // Whether a page showed, and only after the answer had been closed.
    bool PageAfterTheAnswer() const
    {
        const qsizetype closed = events.indexOf(QStringLiteral("answer closed"));
        const qsizetype page = events.indexOf(QStringLiteral("page"));
        return closed >= 0 && page > closed;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool shown = event->type() == QEvent::Show;
        if (shown || event->type() == QEvent::Hide) {
            if (qobject_cast<TLoginAnsForm *>(watched))
                events << (shown ? QStringLiteral("answer") : QStringLiteral("answer closed"));
            else if (shown && dynamic_cast<TWwwForm *>(watched))
                events << QStringLiteral("page");
        }
        return false;
    }

private:
    static void Message(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (!s_current)
            return;
        if (type == QtWarningMsg)
            s_current->warnings << text;
        if (s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    static inline SeenSignInWindows *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Runs step every 10 ms from whatever event loop runs (the login answer's
// included) for as long as the timer lives.
std::unique_ptr<QTimer> EveryTenMs(std::function<void()> step)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, std::move(step));
    timer->start();
    return timer;
}

// How long the login answer may stay open before a test gives up on what
// it waits for and closes it (so that a wrong path never hangs the run).
constexpr qint64 kAnswerPatience = 20000;

// The login answer window made once at start, as the program makes it: the
// one window every answer is shown in.
class SignInAnswerWindow : public SignInServerWindow
{
protected:
    void SetUp() override
    {
        SignInServerWindow::SetUp();
        LoginAnsForm = m_answer.get();
        WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ShowAllObjectsAtStart"), true);
    }
    // Opens the window and answers the login dialog.
    void Show(TCSGroupForm &form)
    {
        m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
        m_windows->loginDialogOnly = true;
        form.show();
        ASSERT_TRUE(CSConnection::Instance());
        FastLink(*CSConnection::Instance());
    }

    // The whole fleet in the table, subscribed in one request (the next
    // SUBSCRIBE the server has not yet been asked about).
    void ExpectTheFleetShownAndSubscribed(TCSGroupForm &form)
    {
        EXPECT_EQ(form.RowCount() - 1, 7);
        EXPECT_EQ(ObjectDataStore.GetObjects().size(), 7u);
        const QJsonObject subscribe = m_server.waitForRequest(QStringLiteral("SUBSCRIBE"));
        // In the table's order, by name.
        EXPECT_EQ(subscribe.value(QStringLiteral("body")).toString(),
                  QStringLiteral("<SUBSCRIBE><OBJID>103</OBJID><OBJID>107</OBJID><OBJID>101</OBJID>"
                                 "<OBJID>102</OBJID><OBJID>104</OBJID><OBJID>106</OBJID><OBJID>105</OBJID>"
                                 "</SUBSCRIBE>"));
        EXPECT_EQ(form.GetCell(CSGroupColControl::Name, ObjectDataStore.GetObject(103).Row), "Bus Gdańsk");
    }

    static bool SignedIn()
    {
        const CSConnection *c = CSConnection::Instance();
        return c && c->IsSignedIn();
    }

    int Requests(const char *name) { return int(m_server.requests(QLatin1String(name)).size()); }

    TestEnv::KeptValue<TLoginAnsForm *> m_keptAnswer{LoginAnsForm};
    std::unique_ptr<TLoginAnsForm> m_answer = std::make_unique<TLoginAnsForm>();
    SeenSignInWindows m_seen;
};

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

// The server drops the link 3 s after every login. The answer is read until
// the link has signed in again: that second answer shows nothing, and the
// first login's lists and subscription follow the answer's close, on the
// second link; its server page waits for the close as well.
TEST_F(SignInAnswerWindow, ALoginAnsweredWhileTheAnswerIsReadIsASilentRelogin)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.5"),
                                        QStringLiteral("--windows"), QStringLiteral("login"),
                                        QStringLiteral("--drop-after"), QStringLiteral("3")}));
    int listsBeforeClose = -1;
    int pagesBeforeClose = -1;
    QElapsedTimer open;
    QElapsedTimer signedInAgain;
    const auto closer = EveryTenMs([&] {
        if (!m_answer->isVisible())
            return;
        if (!open.isValid())
            open.start();
        if (!signedInAgain.isValid() && SignedIn() && Requests("LOGIN") >= 2)
            signedInAgain.start();
        // A little while for the second answer to be taken.
        if ((signedInAgain.isValid() && signedInAgain.elapsed() > 500) || open.elapsed() > kAnswerPatience) {
            listsBeforeClose = Requests("GET_OBJECTS");
            pagesBeforeClose = int(ShownPages().size());
            m_answer->accept();
        }
    });

    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone && !ShownPages().isEmpty(); }, 30000));
    EXPECT_TRUE(signedInAgain.isValid()) << "the link did not sign in again while the answer was open";
    EXPECT_EQ(m_seen.events.count(QStringLiteral("answer")), 1) << m_seen.events.join(", ").toStdString();
    EXPECT_EQ(m_seen.warnings.filter(QStringLiteral("Recursive")), QStringList());
    EXPECT_EQ(m_answer->LoginStatusPanel->text(), "Udane logowanie");
    EXPECT_EQ(pagesBeforeClose, 0) << "a server page opened over the answer";
    EXPECT_TRUE(m_seen.PageAfterTheAnswer()) << m_seen.events.join(", ").toStdString();
    EXPECT_EQ(listsBeforeClose, 0) << "the object list was asked for while the answer was open";

    const QList<QJsonObject> lists = m_server.requests(QStringLiteral("GET_OBJECTS"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().value(QStringLiteral("conn")).toInt(), 2);
    EXPECT_EQ(Requests("GET_DRIVERS"), 1);
    EXPECT_EQ(Requests("GET_GROUPS"), 1);
    ExpectTheFleetShownAndSubscribed(form);
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_EQ(m_windows->terminateRequests, 0);
    EXPECT_TRUE(m_exitCodes.isEmpty());
    for (TWwwForm *page : ShownPages())
        page->reject();
    form.close();
}

// The link drops while the answer is read and is still down when it is
// closed: nothing is asked of the dead link, no error is shown, and the
// login that follows once the server is back loads the lists, silently.
TEST_F(SignInAnswerWindow, ListsOfAnAnswerClosedWhileTheLinkIsDownComeWithTheNextLogin)
{
    ASSERT_TRUE(StartServerAndSettings());
    bool serverGone = false;
    QElapsedTimer open;
    const auto closer = EveryTenMs([&] {
        if (!m_answer->isVisible())
            return;
        if (!open.isValid())
            open.start();
        if (!serverGone && SignedIn()) {
            m_server.stop();
            serverGone = true;
        }
        if ((serverGone && !SignedIn()) || open.elapsed() > kAnswerPatience)
            m_answer->accept();
    });

    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    ASSERT_TRUE(TestEnv::waitFor([&] { return serverGone && !m_answer->isVisible(); }, 30000));
    // The link keeps trying meanwhile.
    QTest::qWait(500);
    EXPECT_FALSE(form.FirstLoginDone);
    EXPECT_EQ(m_prompt.count(), 0) << m_prompt.last().text.toStdString();
    EXPECT_EQ(m_windows->terminateRequests, 0);
    EXPECT_EQ(Requests("GET_OBJECTS"), 0);

    ASSERT_TRUE(m_server.restart());
    ASSERT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone; }, 10000));
    EXPECT_EQ(Requests("LOGIN"), 2);
    EXPECT_EQ(Requests("GET_OBJECTS"), 1);
    EXPECT_EQ(Requests("GET_DRIVERS"), 1);
    EXPECT_EQ(Requests("GET_GROUPS"), 1);
    ExpectTheFleetShownAndSubscribed(form);
    EXPECT_EQ(m_seen.events.count(QStringLiteral("answer")), 1) << m_seen.events.join(", ").toStdString();
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_EQ(m_windows->terminateRequests, 0);
    EXPECT_TRUE(m_exitCodes.isEmpty());
    form.close();
}

// After a drop while the answer is read, the server refuses the new login:
// the open window shows the refusal, and the program ends once the user has
// closed it.
TEST_F(SignInAnswerWindow, ARefusalWhileTheAnswerIsReadIsShownInTheSameWindow)
{
    ASSERT_TRUE(StartServerAndSettings());
    FakeServer refusing;
    ASSERT_TRUE(refusing.start({QStringLiteral("--refuse-all"), QStringLiteral("--push-interval"), QStringLiteral("0")}));
    bool moved = false;
    QString shownAtClose;
    QStringList cutAtClose;
    qsizetype exitsBeforeClose = -1;
    QElapsedTimer open;
    const auto closer = EveryTenMs([&] {
        if (!m_answer->isVisible())
            return;
        if (!open.isValid())
            open.start();
        if (!moved && SignedIn()) {
            // The next login goes to a server that refuses it.
            CSConnection::Instance()->SetServer(QStringLiteral("127.0.0.1"), refusing.port());
            m_server.stop();
            moved = true;
        }
        const QString shown = m_answer->LoginStatusPanel->text();
        if ((moved && shown != QLatin1String("Udane logowanie")) || open.elapsed() > kAnswerPatience) {
            shownAtClose = shown;
            cutAtClose = CutTexts::Find(*m_answer);
            CutTexts::SaveShot(*m_answer, QStringLiteral("login-answer-refused-relogin"));
            exitsBeforeClose = m_exitCodes.size();
            m_answer->accept();
        }
    });

    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !m_exitCodes.isEmpty(); }, 30000));
    EXPECT_EQ(shownAtClose, "Błędne parametry logowania");
    EXPECT_EQ(cutAtClose, QStringList());
    EXPECT_EQ(exitsBeforeClose, 0) << "the program ended before the refusal was read";
    EXPECT_EQ(m_exitCodes, QList<int>({1}));
    EXPECT_EQ(m_seen.events.count(QStringLiteral("answer")), 1) << m_seen.events.join(", ").toStdString();
    EXPECT_EQ(m_seen.warnings.filter(QStringLiteral("Recursive")), QStringList());
    EXPECT_EQ(refusing.requests(QStringLiteral("LOGIN")).size(), 1);
    EXPECT_EQ(Requests("GET_OBJECTS"), 0);
    EXPECT_TRUE(refusing.requests(QStringLiteral("GET_OBJECTS")).isEmpty());
    EXPECT_FALSE(form.FirstLoginDone);
    form.close();
}
