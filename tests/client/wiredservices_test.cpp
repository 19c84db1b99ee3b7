// The main window signed in to the fake server: the SSH tunnel started at
// the first show (a stand-in client) and ended with the window, and the
// alarm-rule commands reading and writing CONFIG, with a failed write
// reported.
#include "common/SshTunnelThread.h"
#include "common/WinRegistry.h"
#include "platform/CodePage.h"
#include "records/CSObjectData.h"
#include "records/ServerXml.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/StandInSsh.h"
#include "tests/support/XmlTreeDiff.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QDomElement>
#include <QLineEdit>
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

namespace {

// The company's rules of a customer: inputs 0-4, 7, 18 and 19 on alarm and
// bits 24-31 of the mask set, an alarm speed of 90 and a warning speed of
// 70, SMS recipients ...01 and ...02 on alarms, ...03 on warnings and ...09
// on nothing.
const QString kCompanyCheck = QStringLiteral(
    "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>9F000CFF</VALUE></EVENT><SPEED><NAME>ALARM: SPEED</NAME>"
    "<VALUE>90</VALUE></SPEED></ALARM><WARNING><SPEED><NAME>WARNING: SPEED</NAME><VALUE>70</VALUE></SPEED>"
    "</WARNING><NONE></NONE></CHECK>");
const QString kCompanyMessaging = QStringLiteral(
    "<MESSAGING><MSG><MSGDEST>+48600100101</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG><MSG><MSGDEST>"
    "+48600100102</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG><MSG><MSGDEST>+48600100103</MSGDEST>"
    "<MSGTYPE>S</MSGTYPE><ONACTION>W</ONACTION></MSG><MSG><MSGDEST>+48600100109</MSGDEST><MSGTYPE>S</MSGTYPE></MSG>"
    "</MESSAGING>");

QByteArray companyConfig()
{
    CSConnection &c = *CSConnection::Instance();
    QByteArray answer;
    if (c.Request([&] { return c.GetCompanyConfig(); }, answer) != CSConnection::RequestResult::Answered)
        return QByteArray("no answer");
    return answer;
}

// The differences between two CONFIG answers, as trees.
QStringList configDifferences(const QByteArray &before, const QByteArray &after)
{
    const QDomDocument a = ServerXml::Load(before);
    const QDomDocument b = ServerXml::Load(after);
    QStringList out;
    for (const XmlTreeDiff::Difference &d : XmlTreeDiff::Compare(a.documentElement(), b.documentElement()))
        out << d.toString();
    return out;
}

} // namespace

// The company's rules opened and closed with OK untouched leave the
// server's copy as it was (nothing is sent); after one change (a
// recipient's number) the server holds that change and everything else as
// it was: the mask with bits 24-31, both speeds, all four recipients in
// their order, ...09 still without flags.
TEST_F(WiredServices, CompanyRulesOfTheServerComeBackWhole)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    QByteArray answer;
    ASSERT_EQ(Connection().Request([] { return Connection().SetCompanyConfig(kCompanyCheck + kCompanyMessaging,
                                                                            QString()); },
                                   answer),
              CSConnection::RequestResult::Answered);
    ASSERT_EQ(answer, QByteArray("OK"));
    const QByteArray stored = companyConfig();
    const qsizetype sets = m_server.requests(QStringLiteral("SET_CONFIG")).size();

    AlarmRules shown;
    auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        shown = editor->Rules();
        AcceptEditor(editor);
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(shown.speedMode, RuleMode::Warning);
    EXPECT_EQ(shown.sms[0], (Recipient{QStringLiteral("+48600100101"), true, false}));
    EXPECT_EQ(shown.sms[1], (Recipient{QStringLiteral("+48600100102"), true, false}));
    EXPECT_EQ(m_prompt.count(), 0);
    QTest::qWait(200);
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_CONFIG")).size(), sets) << "nothing was sent";
    EXPECT_EQ(configDifferences(stored, companyConfig()), QStringList());

    ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        editor->SMS1->setText(QStringLiteral("+48600100105"));
        AcceptEditor(editor);
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_TRUE(*ran);
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("SET_CONFIG")).isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
    const QByteArray changed = companyConfig();
    EXPECT_EQ(configDifferences(stored, changed),
              QStringList{QStringLiteral("text CONFIG/ITEMS/MESSAGING/MSG/MSGDEST: \"+48600100101\" -> \"+48600100105\"")});
    const QDomDocument doc = ServerXml::Load(changed);
    const QDomElement last = doc.documentElement().firstChildElement(QStringLiteral("ITEMS"))
                                 .firstChildElement(QStringLiteral("MESSAGING"))
                                 .lastChildElement(QStringLiteral("MSG"));
    EXPECT_EQ(last.firstChildElement(QStringLiteral("MSGDEST")).text(), QStringLiteral("+48600100109"));
    EXPECT_TRUE(last.firstChildElement(QStringLiteral("ONACTION")).isNull()) << "…09 gets no alarm and no warning";
}

// "Domyślne" over the company's rules on the server asks first, naming
// what the empty rules take off (the masks, both speeds); its default
// answer sends nothing and the server keeps its rules; "Tak" leaves the
// server an empty CHECK and the recipients beside it as they were.
TEST_F(WiredServices, DefaultsAskBeforeReplacingTheCompanyRules)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    QByteArray answer;
    ASSERT_EQ(Connection().Request([] { return Connection().SetCompanyConfig(kCompanyCheck + kCompanyMessaging,
                                                                            QString()); },
                                   answer),
              CSConnection::RequestResult::Answered);
    ASSERT_EQ(answer, QByteArray("OK"));
    const QByteArray stored = companyConfig();
    const qsizetype sets = m_server.requests(QStringLiteral("SET_CONFIG")).size();

    bool keptOpen = false;
    QStringList afterNo;
    auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        editor->SetDefaultButton->click(); // the question's default: No
        keptOpen = editor->isVisible();
        QTest::qWait(200);
        afterNo = configDifferences(stored, companyConfig());
        afterNo << QStringLiteral("SET_CONFIG requests: %1")
                       .arg(m_server.requests(QStringLiteral("SET_CONFIG")).size() - sets);
        m_prompt.enqueue(Prompt::Answer::Yes);
        editor->SetDefaultButton->click();
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(afterNo, QStringList{QStringLiteral("SET_CONFIG requests: 0")}) << "nothing was sent";
    ASSERT_EQ(m_prompt.count(), 2);
    EXPECT_EQ(m_prompt.requests()[0].defaultAnswer, Prompt::Answer::No);
    EXPECT_EQ(m_prompt.requests()[0].text,
              QStringLiteral("Reguły domyślne zastąpią reguły zapisane na serwerze i usuną z nich:\n\n"
                             "Czy mimo to zapisać reguły domyślne?"));
    EXPECT_EQ(m_prompt.requests()[0].detail,
              QStringLiteral("- alarm na wejściach 0, 1, 2, 3, 4, 7, 18, 19, 24, 25, 26, 27, 28, 29, 30, 31\n"
                             "- prędkość alarmowa 90\n- prędkość ostrzegawcza 70"));

    ASSERT_TRUE(TestEnv::waitFor([&] { return m_server.requests(QStringLiteral("SET_CONFIG")).size() > sets; }));
    const QString body = m_server.requests(QStringLiteral("SET_CONFIG")).at(sets).value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("<CHECK></CHECK>"))) << body.toStdString();
    const QByteArray now = companyConfig();
    const QDomDocument doc = ServerXml::Load(now);
    const QDomElement items = doc.documentElement().firstChildElement(QStringLiteral("ITEMS"));
    EXPECT_FALSE(items.firstChildElement(QStringLiteral("CHECK")).isNull());
    EXPECT_FALSE(items.firstChildElement(QStringLiteral("CHECK")).hasChildNodes()) << now.toStdString();
    const QDomDocument before = ServerXml::Load(stored);
    QStringList recipients;
    for (const XmlTreeDiff::Difference &d :
         XmlTreeDiff::Compare(before.documentElement().firstChildElement(QStringLiteral("ITEMS"))
                                  .firstChildElement(QStringLiteral("MESSAGING")),
                              items.firstChildElement(QStringLiteral("MESSAGING"))))
        recipients << d.toString();
    EXPECT_EQ(recipients, QStringList()) << "the recipients beside CHECK stay";
}

// A server that answers in the client's 8-bit code page: the answer is no
// UTF-8 and is not read as if it were (its names would come back with
// replacement characters): the editor tells that the rules could not be
// read, and a changed OK asks before replacing them; No sends nothing and
// the server keeps its names.
TEST_F(WiredServices, RulesThatAreNoUtf8AreNotWrittenBackChanged)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--cp1250"), QStringLiteral("GET_CONFIG")}));
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    QByteArray answer;
    const QString point = QStringLiteral("<CHECK><NONE><POINT><NAME>Baza Łódź</NAME><X>21000000</X><Y>52200000</Y>"
                                         "<D>-500</D></POINT></NONE></CHECK>");
    ASSERT_EQ(Connection().Request(
                  [&] { return Connection().SetCompanyConfig(CodePage::fromCp1250(point.toUtf8()), QString()); },
                  answer),
              CSConnection::RequestResult::Answered);
    const QByteArray stored = companyConfig();
    ASSERT_TRUE(stored.contains(CodePage::toCp1250(QStringLiteral("Baza Łódź")))) << stored.toStdString();
    const qsizetype sets = m_server.requests(QStringLiteral("SET_CONFIG")).size();

    bool keptOpen = false;
    auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
        TestEnv::waitFor([&] { return m_prompt.count() == 1; }, 1000);
        editor->SMS1->setText(QStringLiteral("600100100"));
        editor->AlarmSMS1->setChecked(true);
        AcceptEditor(editor); // the question's default: No
        keptOpen = editor->isVisible();
        m_prompt.enqueue(Prompt::Answer::Yes); // "Dane nie zapisane. Czy mimo to zamknąć?"
        editor->CancelButton->click();
    });
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(m_prompt.count(), 3);
    if (m_prompt.count() == 3) {
        EXPECT_TRUE(m_prompt.requests()[0].text.startsWith(QStringLiteral("Nie można odczytać reguł")))
            << m_prompt.requests()[0].text.toStdString();
        EXPECT_EQ(m_prompt.requests()[1].text, QStringLiteral("Zapisane na serwerze reguły nie zostały odczytane. "
                                                              "Czy mimo to zastąpić je regułami z tego okna?"));
    }
    QTest::qWait(200);
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_CONFIG")).size(), sets) << "nothing was sent";
    const QByteArray now = companyConfig();
    EXPECT_EQ(now, stored) << "the server's name: " << CodePage::fromCp1250(now).toStdString();
}
