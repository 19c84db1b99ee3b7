// The progress window as the waits' visible side, with a real wait against
// the fake monitoring server: the main window takes no input while a wait
// runs, the figures are shown, and the Stop button drops the link.
#include "connection/AppTerminate.h"
#include "connection/ui/ConnProgressForm.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ProgressWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start({QStringLiteral("--push-interval"), QStringLiteral("0"),
                                    QStringLiteral("--answer-delay"), QStringLiteral("0.3")}));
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
