// The main window signed in to the fake server: the SSH tunnel started at
// the first show (a stand-in client) and ended with the window, and the
// alarm-rule commands reading and writing CONFIG, with a failed write
// reported.
#include "common/SshTunnelThread.h"
#include "common/WinRegistry.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/StandInSsh.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <csignal>

namespace {

class WiredServices : public SignedInWindow
{
};

// Presses OK in the rules editor.
void AcceptEditor(TDestinationForm *editor)
{
    editor->OkButton->click();
}

} // namespace

TEST_F(WiredServices, SshTunnelCarriesTheLinkAndEndsWithTheWindow)
{
    TestEnv::StandInSsh ssh;
    ASSERT_TRUE(ssh.ok());
    ASSERT_TRUE(ssh.setMode(TestEnv::StandInSsh::Mode::Forward));
    ASSERT_TRUE(StartServerAndSettings());
    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshClient"), QStringLiteral("PuTTY"));
    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshUser"), QStringLiteral("tunel"));
    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshPassword"), QStringLiteral("ssh-hasło"));

    int64_t pid = 0;
    quint16 forwardPort = 0;
    {
        TCSGroupForm form;
        // Through 127.0.0.1, the tunnel's end, once the tunnel is up (the
        // stand-in client takes its time to start).
        m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
        form.show();
        ASSERT_TRUE(CSConnection::Instance());
        FastLink(*CSConnection::Instance());
        ASSERT_TRUE(TestEnv::waitFor([&] { return form.FirstLoginDone && form.SignedInOnce; }, 30000));
        ASSERT_TRUE(form.SshTunnel);
        ASSERT_TRUE(TestEnv::waitFor([&] { return ssh.logLines().size() >= 2; }));
        const QStringList lines = ssh.logLines();
        forwardPort = ssh.forwardPort();
        // The fake server holds its own port on 127.0.0.1: the forward
        // takes another one, bound on loopback.
        EXPECT_NE(forwardPort, m_server.port());
        EXPECT_EQ(lines[0].section(QLatin1Char(' '), 1),
                  QStringLiteral("[-L] [127.0.0.1:%1:127.0.0.1:%2] [127.0.0.1] [-l] [tunel] [-pwfile] [/dev/fd/3] [-batch]")
                      .arg(forwardPort)
                      .arg(m_server.port()));
        EXPECT_EQ(lines[1], QStringLiteral("pwfile 600 ssh-hasło"));
        EXPECT_EQ(Connection().GetHost(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Connection().GetPort(), forwardPort);
        pid = form.SshTunnel->ClientProcessId();
        EXPECT_GT(pid, 0);
    }
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the client ends with the window";
    EXPECT_TRUE(ssh.passwordFiles().isEmpty());
    // Without its tunnel the link does not connect again, direct or not.
    Connection().Close();
    QTest::qWait(300);
    EXPECT_FALSE(Connection().IsSignedIn());
    EXPECT_EQ(m_server.requests(QStringLiteral("LOGIN")).size(), 1);
}

TEST_F(WiredServices, NoTunnelUnlessTheSettingSaysPuTTY)
{
    TestEnv::StandInSsh ssh;
    ASSERT_TRUE(StartServerAndSettings());
    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelSshClient"), QStringLiteral("putty"));
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    EXPECT_FALSE(form.SshTunnel);
    EXPECT_TRUE(ssh.logLines().isEmpty());
}

TEST_F(WiredServices, CompanyRulesAreReadAndWrittenBack)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    QString caption;
    const auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        caption = editor->windowTitle();
        AcceptEditor(editor);
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    EXPECT_TRUE(*ran);
    EXPECT_EQ(caption, QStringLiteral("Alarmy i dopuszczalny obszar pracy: demo"));
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("GET_CONFIG")).isEmpty());
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("SET_CONFIG")).isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
}

TEST_F(WiredServices, VehicleRulesCancelledWriteNothing)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    ShowFleet(form);
    form.SetCurrentRow(1);
    const int id = form.GetRowObjectId(1);
    ASSERT_GT(id, 0);
    QString caption;
    // Closing without OK asks whether to drop the edits: yes.
    m_prompt.enqueue(Prompt::Answer::Yes);
    OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        caption = editor->windowTitle();
        editor->done(2);
    });
    form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
    EXPECT_EQ(caption, QStringLiteral("Alarmy i dopuszczalny obszar pracy: ") + ObjectDataStore.GetObject(id).Name);
    const QJsonObject read = m_server.waitForRequest(QStringLiteral("GET_CONFIG"));
    EXPECT_TRUE(read.value(QStringLiteral("body")).toString().contains(QStringLiteral("<OBJID>%1</OBJID>").arg(id)));
    QTest::qWait(200);
    EXPECT_TRUE(m_server.requests(QStringLiteral("SET_CONFIG")).isEmpty());
}

TEST_F(WiredServices, AFailedWriteIsReported)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        // The link goes down while the rules are being edited.
        m_server.stop();
        TestEnv::waitFor([] { return !Connection().IsSignedIn(); });
        AcceptEditor(editor);
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Błąd komunikacji z serwerem!"));
}
