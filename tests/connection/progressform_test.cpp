// The progress window as the waits' visible side, with real waits against
// the fake monitoring server and HTTP peers: the main window takes no input
// while a wait runs, the figures are shown, the Stop button drops the link,
// and waits inside waits keep the window until the outermost one ends.
#include "connection/AppTerminate.h"
#include "connection/ProgressWait.h"
#include "connection/ui/ConnProgressForm.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/FakeServer.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/ScriptedPrompt.h"
#include "platform/ui/WindowCloseRequests.h"
#include "tests/support/TestEnv.h"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QNetworkRequest>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The fake server answering 0.3 s late (and with these further options), a
// connection signed in to it, the progress window over a main window.
class ProgressWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SignIn({})); }

    void SignIn(const QStringList &options)
    {
        ASSERT_TRUE(m_server.start(QStringList{QStringLiteral("--push-interval"), QStringLiteral("0"),
                                               QStringLiteral("--answer-delay"), QStringLiteral("0.3")}
                                   + options));
        m_conn = std::make_unique<CSConnection>(QStringLiteral("test"), QStringLiteral("127.0.0.1"),
                                                m_server.port(), QStringLiteral("demo"),
                                                QStringLiteral("dispatcher"), QStringLiteral("demo"),
                                                QStringLiteral("pl"));
        ClientDataConnection::Timing t;
        t.tickMs = 10;
        t.secondMs = 20;
        m_conn->SetTiming(t);
        m_conn->SetBeepHook([this](int, int) { ++m_beeps; });
        m_conn->Start();
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_conn->GetState() == stSignedIn; }));
        m_mainWindow.show();
        m_form.SetMainWindow(&m_mainWindow);
    }

    TestEnv::RegistrySandbox m_registry;
    FakeServer m_server;
    ScriptedPrompt m_prompt;
    QWidget m_mainWindow;
    TConnProgressForm m_form;
    std::unique_ptr<CSConnection> m_conn;
    int m_beeps = 0;
};

} // namespace

TEST_F(ProgressWindow, MainWindowTakesNoInputWhileAWaitRuns)
{
    EXPECT_EQ(CSConnection::GetProgressSink(), &m_form);
    bool mainEnabled = true, formVisible = false;
    QString operation, expected;
    QTimer::singleShot(120, &m_form, [&] {
        mainEnabled = m_mainWindow.isEnabled();
        formVisible = m_form.isVisible();
        operation = m_form.OperationLabel->text();
        expected = m_form.ExpectedLabel->text();
    });
    QString drivers;
    ASSERT_TRUE(m_conn->AskText([&] { return m_conn->RequestDrivers(); }, drivers));
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(formVisible);
    EXPECT_EQ(operation, QStringLiteral("Oczekiwanie na odpowiedź serwera"));
    EXPECT_EQ(expected, QStringLiteral("0.0kB"));
    EXPECT_TRUE(m_mainWindow.isEnabled());
    EXPECT_FALSE(m_form.isVisible());

    // No request pending: nothing is shown or disabled.
    EXPECT_FALSE(m_conn->WaitForAnswer());
    EXPECT_TRUE(m_mainWindow.isEnabled());
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

// A wait that cannot say how far it is (-1) shows a busy bar; the next wait
// that can shows its figure on the bar again.
TEST_F(ProgressWindow, ABusyBarGivesWayToTheNextWaitsFigure)
{
    CSConnection::WaitProgress busy;
    busy.progress = -1;
    m_form.WaitProgressChanged(busy);
    EXPECT_EQ(m_form.ProgressBar->maximum(), 0);
    int maximum = -1;
    QTimer::singleShot(120, &m_form, [&] { maximum = m_form.ProgressBar->maximum(); });
    QString drivers;
    ASSERT_TRUE(m_conn->AskText([&] { return m_conn->RequestDrivers(); }, drivers));
    EXPECT_EQ(maximum, 100);
}

TEST_F(ProgressWindow, StopButtonDropsTheLinkAndTheCallerShowsTheError)
{
    QTimer::singleShot(100, &m_form, [&] { m_form.StopB->click(); });
    QString groups = QStringLiteral("stale");
    EXPECT_FALSE(m_conn->AskText([&] { return m_conn->RequestGroups(); }, groups));
    EXPECT_TRUE(groups.isEmpty());
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(m_conn->GetState(), stStarted);
    EXPECT_TRUE(m_mainWindow.isEnabled());
    EXPECT_FALSE(m_form.isVisible());
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Błąd komunikacji z serwerem!"));
    // Escape or the close box do not take the window away during a wait.
    m_form.show();
    m_form.reject();
    m_form.close();
    EXPECT_TRUE(m_form.isVisible());
    m_form.hide();
}

// ---- waits inside waits ----

namespace {

// The fake server (GET_GROUPS never answered, the rest 0.3 s late), a silent
// HTTP server and one that answers at once, the progress window over a main
// window. Each wait is made as the program makes it: a link request through
// the pattern, another server's through ProgressWait.
class NestedWaits : public ProgressWindow
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SignIn({QStringLiteral("--silent"), QStringLiteral("GET_GROUPS")}));
    }

    // A link request: answered after 0.3 s, or (silent) never.
    bool linkWait(bool silent)
    {
        QString text;
        return m_conn->AskText([&] { return silent ? m_conn->RequestGroups() : m_conn->RequestDrivers(); }, text);
    }

    // Another server's request: answered at once, or (silent) never within
    // limitMs.
    bool otherWait(bool silent, int limitMs = 20000)
    {
        bool fetched = false;
        const bool notStopped = ProgressWait::Run(
            CSConnection::GetProgressSink(), QStringLiteral("inny serwer"), [&](HttpGet::Cancel *cancel) {
                QByteArray body;
                QString error;
                const QString url = silent ? m_silent.url(QStringLiteral("/desc")) : m_answering.url("/desc");
                fetched = HttpGet::fetch(QNetworkRequest(QUrl(url)), {1024, limitMs}, body, error, cancel);
            });
        return notStopped && fetched;
    }

    // What the window and the main window look like now.
    struct Look
    {
        bool shown, modal, mainEnabled;
    };
    Look look() const
    {
        return {m_form.isVisible(), m_form.windowModality() == Qt::ApplicationModal, m_mainWindow.isEnabled()};
    }

    HostileHttpPeer m_silent{HostileHttpPeer::Behaviour::Silent};
    CannedHttpServer m_answering{"ok"};
};

} // namespace

// Whichever wait is outside, the window stays on screen, modal, over the
// disabled main window until the outermost one ends, and its Stop ends the
// wait under way whatever ran and ended inside it.
TEST_F(NestedWaits, TheWindowShowsTheWholeNestAndStopEndsIt)
{
    enum class Wait { Link, SilentLink, Other, SilentOther, BriefSilentOther };
    struct Case
    {
        const char *legend;
        Wait outer, inner;
        bool stopDuringInner;   // else Stop after the inner one has ended
        bool innerResult, outerResult;
    } cases[] = {
        {"the link's wait ends inside a wait for another server (a re-login during a route point's description)",
         Wait::SilentOther, Wait::Link, false, true, false},
        {"another server's wait ends inside a wait of the link", Wait::SilentLink, Wait::Other, false, true, false},
        {"a wait for another server ends by its time limit inside another one", Wait::SilentOther,
         Wait::BriefSilentOther, false, false, false},
        {"Stop during the link's wait inside a wait for another server ends both", Wait::SilentOther,
         Wait::SilentLink, true, false, false},
        {"Stop during another server's wait inside a wait of the link ends both", Wait::SilentLink,
         Wait::SilentOther, true, false, false},
    };
    const auto run = [this](Wait wait) {
        switch (wait) {
        case Wait::Link: return linkWait(false);
        case Wait::SilentLink: return linkWait(true);
        case Wait::Other: return otherWait(false);
        case Wait::SilentOther: return otherWait(true);
        case Wait::BriefSilentOther: return otherWait(true, 300);
        }
        return false;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.legend);
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_conn->GetState() == stSignedIn; }, 5000));
        m_prompt.clear();
        Look duringInner{}, afterInner{};
        bool innerResult = !k.innerResult, innerDone = false;
        QTimer::singleShot(50, &m_form, [&] {
            if (k.stopDuringInner)
                QTimer::singleShot(200, &m_form, [&] {
                    duringInner = look();
                    m_form.StopB->click();
                });
            innerResult = run(k.inner);
            innerDone = true;
            afterInner = look();
            if (!k.stopDuringInner)
                QTimer::singleShot(100, &m_form, [&] { m_form.StopB->click(); });
        });
        QElapsedTimer clock;
        clock.start();
        const bool outerResult = run(k.outer);
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_TRUE(innerDone);
        EXPECT_EQ(innerResult, k.innerResult);
        EXPECT_EQ(outerResult, k.outerResult);
        if (k.stopDuringInner) {
            EXPECT_TRUE(duringInner.shown && duringInner.modal && !duringInner.mainEnabled);
        }
        EXPECT_TRUE(afterInner.shown) << "the window went with the inner wait";
        EXPECT_TRUE(afterInner.modal);
        EXPECT_FALSE(afterInner.mainEnabled) << "the main window took input under the outer wait";
        const Look after = look();
        EXPECT_FALSE(after.shown);
        EXPECT_FALSE(after.modal);
        EXPECT_TRUE(after.mainEnabled);
        EXPECT_EQ(WaitNest::Depth(), 0);
    }
}

namespace {

// A window that notes when it really closes.
class NotingWindow : public QDialog
{
public:
    using QDialog::QDialog;
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (onClose)
            onClose();
        QDialog::closeEvent(event);
    }
};

} // namespace

// A close asked while a wait runs, by the window manager's close button or by
// the program, is carried out once the code that waited has returned, never
// under it (after its wait that code may open a message box, whose loop must
// not take the window away either): of the window the waiting code belongs
// to, of the modal dialog it runs in, and of the window that opened that
// dialog, whose dialog then goes first.
TEST_F(NestedWaits, ClosesAskedDuringAWaitWaitForTheCodeThatWaited)
{
    enum class Where { Window, ModalDialog, OwnerOfModalDialog };
    enum class How { WindowManager, Program };
    struct Case
    {
        const char *legend;
        Where where;
        How how;
    } cases[] = {
        {"the window, by the window manager", Where::Window, How::WindowManager},
        {"the window, by the program", Where::Window, How::Program},
        {"the modal dialog the wait runs in, by the window manager", Where::ModalDialog, How::WindowManager},
        {"the modal dialog the wait runs in, by the program", Where::ModalDialog, How::Program},
        {"the window that opened the dialog, by the window manager", Where::OwnerOfModalDialog, How::WindowManager},
        {"the window that opened the dialog, by the program", Where::OwnerOfModalDialog, How::Program},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.legend);
        auto owner = std::make_unique<NotingWindow>();
        owner->setWindowTitle(QStringLiteral("owner"));
        QPointer<NotingWindow> dialog = new NotingWindow(owner.get());
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
        QWidget *const target = k.where == Where::ModalDialog ? static_cast<QWidget *>(dialog.data()) : owner.get();

        bool waitEnded = false, handlerDone = false, ownerCodeDone = false;
        bool visibleAfterWait = false, visibleInHandlersLoop = false;
        bool ownerClosedEarly = false, dialogClosedEarly = false;
        owner->onClose = [&] { ownerClosedEarly = !handlerDone || (k.where != Where::Window && !ownerCodeDone); };
        dialog->onClose = [&] { dialogClosedEarly = !handlerDone; };

        // The code that waits: a click's handler, then a box of its own.
        const auto handler = [&] {
            QTimer::singleShot(150, &m_form, [&] {
                if (k.how == How::WindowManager)
                    WindowCloseRequests::Request(target->windowHandle());
                else
                    target->close();
            });
            QTimer::singleShot(400, &m_form, [&] { m_form.StopB->click(); });
            otherWait(true);
            waitEnded = true;
            visibleAfterWait = target->isVisible();
            QEventLoop box;
            QTimer::singleShot(150, &box, [&] {
                visibleInHandlersLoop = target->isVisible();
                box.quit();
            });
            box.exec();
            handlerDone = true;
        };
        if (k.where == Where::Window) {
            QTimer::singleShot(0, owner.get(), handler);
        } else {
            // The dialog opened from the owner's code; the wait runs in a
            // handler of the dialog's own loop.
            QTimer::singleShot(0, owner.get(), [&] {
                QTimer::singleShot(50, dialog, handler);
                dialog->exec();
                // The owner's code goes on after its dialog.
                ownerCodeDone = true;
            });
        }
        ASSERT_TRUE(TestEnv::waitFor([&] { return handlerDone; }, 10000));
        EXPECT_TRUE(waitEnded);
        EXPECT_TRUE(visibleAfterWait);
        EXPECT_TRUE(visibleInHandlersLoop);
        ASSERT_TRUE(TestEnv::waitFor([&] { return !target->isVisible(); }, 3000)) << "the close was lost";
        EXPECT_FALSE(ownerClosedEarly);
        EXPECT_FALSE(dialogClosedEarly);
        if (k.where == Where::OwnerOfModalDialog) {
            EXPECT_FALSE(dialog && dialog->isVisible()) << "the dialog inside the closed window stays";
            EXPECT_TRUE(ownerCodeDone);
        }
        if (k.where == Where::ModalDialog) {
            EXPECT_TRUE(TestEnv::waitFor([&] { return ownerCodeDone; }, 1000));
        }
        EXPECT_TRUE(owner->isVisible() == (k.where == Where::ModalDialog));
        EXPECT_TRUE(m_form.CloseGuard().Pending().isEmpty());
    }
}
