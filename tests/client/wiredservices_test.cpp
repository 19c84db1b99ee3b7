// The main window signed in to the fake server: the SSH tunnel started at
// the first show (a stand-in client) and ended with the window, and the
// alarm-rule commands reading and writing CONFIG, with a failed write
// reported.
#include "common/SshTunnelThread.h"
#include "common/WinRegistry.h"
#include "records/CSObjectData.h"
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

// The company's rules are read; OK after a change writes them back (an
// untouched OK sends nothing: CompanyRulesOfTheServerComeBackWhole).
TEST_F(WiredServices, CompanyRulesAreReadAndWrittenBack)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    QString caption;
    const auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        caption = editor->windowTitle();
        editor->SMS1->setText(QStringLiteral("600100100"));
        editor->AlarmSMS1->setChecked(true);
        AcceptEditor(editor);
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    EXPECT_TRUE(*ran);
    EXPECT_EQ(caption, QStringLiteral("Alarmy i dopuszczalny obszar pracy: demo"));
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("GET_CONFIG")).isEmpty());
    const QJsonObject set = m_server.waitForRequest(QStringLiteral("SET_CONFIG"));
    EXPECT_TRUE(set.value(QStringLiteral("body")).toString().contains(QStringLiteral("<MSGDEST>600100100</MSGDEST>")));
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

// A write that gets no answer is told, and the editor stays open with the
// rules as edited, for another OK once the link is back, or for Cancel.
TEST_F(WiredServices, AFailedWriteIsReported)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    bool keptOpen = false;
    OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        // The link goes down while the rules are being edited.
        m_server.stop();
        TestEnv::waitFor([] { return !Connection().IsSignedIn(); });
        editor->SMS1->setText(QStringLiteral("600100100"));
        editor->AlarmSMS1->setChecked(true);
        AcceptEditor(editor);
        keptOpen = editor->isVisible() && editor->SMS1->text() == QStringLiteral("600100100");
        m_prompt.enqueue(Prompt::Answer::Yes); // "Dane nie zapisane. Czy mimo to zamknąć?"
        editor->CancelButton->click();
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(m_prompt.count(), 2);
    EXPECT_EQ(m_prompt.requests()[0].text, QStringLiteral("Błąd komunikacji z serwerem!"));
}

// Rules the server does not take (its answer "ERROR: ..."): the user is told
// in the server's words, and the editor stays open with every edit.
TEST_F(WiredServices, RefusedRulesAreToldAndTheEditorKeepsTheEdits)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--refuse"), QStringLiteral("SET_CONFIG")}));
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    ShowFleet(form);
    form.SetCurrentRow(ObjectDataStore.GetObject(104).Row);
    ASSERT_EQ(form.GetRowObjectId(ObjectDataStore.GetObject(104).Row), 104);
    int points = 0;
    bool keptOpen = false;
    OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        editor->PointNameEdit->setText(QStringLiteral("Nowa strefa"));
        editor->AddButton->click();
        points = int(editor->Points().size());
        AcceptEditor(editor);
        keptOpen = editor->isVisible() && editor->Points().size() == points
                   && editor->Points().last().name == QStringLiteral("Nowa strefa");
        m_prompt.enqueue(Prompt::Answer::Yes);
        editor->CancelButton->click();
    });
    form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
    EXPECT_TRUE(keptOpen);
    ASSERT_GE(m_prompt.count(), 1);
    const Prompt::Request &told = m_prompt.requests()[0];
    EXPECT_EQ(told.icon, Prompt::Icon::Warning);
    EXPECT_EQ(told.text, QStringLiteral("Serwer nie przyjął zmian. Zmiany nie zostały zapisane.\n\n"
                                        "ERROR: SET_CONFIG refused by the server"));
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_CONFIG")).size(), 1);
}

// The damage sweep: rules on the server that the reader stops in part-way
// (a value that is no decimal integer of the int range, an element where a
// text belongs), opened in the editor, then OK and "Domyślne" with the
// question's default answer, then Cancel: the server keeps every rule it
// had.
TEST_F(WiredServices, RulesReadOnlyInPartAreNotLostOnTheServer)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    ShowFleet(form);
    const QString point = QStringLiteral("<POINT><NAME>Baza %1</NAME><X>21000000</X><Y>52200000</Y><D>-500</D></POINT>");
    const QString points = point.arg(1) + point.arg(2) + point.arg(3);
    const struct
    {
        const char *legend;
        QString check;
    } damages[] = {
        {"eleven-digit speed", "<CHECK><ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>12345678901</VALUE></SPEED>"
                                   + points + "</ALARM><WARNING></WARNING><NONE></NONE></CHECK>"},
        {"speed past the int range", "<CHECK><ALARM></ALARM><WARNING>" + points
                                         + "<SPEED><VALUE>2147483648</VALUE></SPEED></WARNING><NONE>" + points
                                         + "</NONE></CHECK>"},
        {"a point of no number", "<CHECK><ALARM>" + point.arg(0) + "<POINT><NAME>x</NAME><X>2e7</X><Y>1</Y><D>1</D></POINT>"
                                     + points + "</ALARM></CHECK>"},
        {"an element in a value", "<CHECK><NONE><POINT><NAME>x</NAME><X>1</X><Y><B/></Y><D>1</D></POINT>" + points
                                      + "</NONE></CHECK>"},
    };
    const int row = ObjectDataStore.GetObject(102).Row;
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.legend);
        QByteArray answer;
        ASSERT_EQ(Connection().Request([&] { return Connection().SetObjectConfig(102, damage.check, QString()); }, answer),
                  CSConnection::RequestResult::Answered);
        ASSERT_EQ(answer, QByteArray("OK"));
        ASSERT_EQ(Connection().Request([] { return Connection().GetObjectConfig(102); }, answer),
                  CSConnection::RequestResult::Answered);
        const QByteArray stored = answer;
        const qsizetype sets = m_server.requests(QStringLiteral("SET_CONFIG")).size();

        m_prompt.clear();
        form.SetCurrentRow(row);
        auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
            TestEnv::waitFor([&] { return m_prompt.count() == 1; }, 1000);
            editor->PointNameEdit->setText(QStringLiteral("Nowa"));
            editor->AddButton->click();
            AcceptEditor(editor);
            editor->SetDefaultButton->click();
            // Both asked whether to replace the rules; no. Then Cancel, and
            // yes, drop the edit.
            m_prompt.enqueue(Prompt::Answer::Yes);
            editor->CancelButton->click();
        });
        form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
        ASSERT_TRUE(*ran);
        EXPECT_EQ(m_prompt.count(), 4);
        if (m_prompt.count() == 4) {
            EXPECT_TRUE(m_prompt.requests()[0].text.contains(QStringLiteral("tylko w części")));
            EXPECT_EQ(m_prompt.requests()[1].defaultAnswer, Prompt::Answer::No);
            EXPECT_EQ(m_prompt.requests()[2].defaultAnswer, Prompt::Answer::No);
        }

        EXPECT_EQ(m_server.requests(QStringLiteral("SET_CONFIG")).size(), sets) << "nothing was sent";
        ASSERT_EQ(Connection().Request([] { return Connection().GetObjectConfig(102); }, answer),
                  CSConnection::RequestResult::Answered);
        EXPECT_EQ(answer, stored) << "points kept on the server: " << answer.count("<POINT>") << " of "
                                  << stored.count("<POINT>");
    }
}
