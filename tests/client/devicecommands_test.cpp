// Device commands: which row-menu items a unit's firmware variant and the
// user's privileges allow, and what every command item sends to the fake
// monitoring server (the SENDCOMMAND body as the server logged it), with the
// boxes the dispatcher sees on the way.
#include "client/CSGroupDlg.h"
#include "client/DeviceCommands.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/VclSmsMonitorObjectForm.h"
#include "connection/Requests.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace {

using DeviceCommands::Command;
using DeviceCommands::Item;

// Device codes (version x 10000 + kind) of the variants used below.
constexpr int kGprs103 = 1030200;  // arm, outputs 1 and 2, call, configure, monitor
constexpr int kGprs120 = 1200200;  // recorder over GPRS, call, driver id, position query
constexpr int kSms150 = 1500100;   // configure, position query, sleep
constexpr int kDevAduz = 0;        // position query only, neither SMS nor GPRS
constexpr int kUnknown = -1;       // terminator row: no capability

// Builds an object description for a device code. With a code of zero or above, the variant comes
// from PrvOrvelProperties::FindByCode. The GPRS state defaults to in-GPRS, because most table rows
// test units that are online.
ObjectDesc ObjectOf(int hardware, bool gprs = true)
{
    ObjectDesc o;
    // kUnknown (-1) skips the lookup, so the object keeps a default-constructed Variant. The
    // "unknown unit" rows rely on that. kDevAduz (0) still goes through FindByCode.
    if (hardware >= 0)
        PrvOrvelProperties::FindByCode(o.Variant, uint32_t(hardware));
    o.Gprs = gprs;
    return o;
}

// Only the first two privilege bytes are ever set here; the other two stay zero. The "every
// privilege" rows pass 0x01 as the second byte, which the legends call the configuration byte.
PrivilegeBytes Privileges(uint8_t byte0, uint8_t byte1 = 0)
{
    return {byte0, byte1, 0, 0};
}

// Sets every bit of the first privilege byte. The three masks below each select a single privilege
// from that byte.
constexpr uint8_t kAll0 = 0xFF;
constexpr uint8_t kCommands = Privilege::DeviceCommands;
constexpr uint8_t kMonitoring = Privilege::PositionQueries;
constexpr uint8_t kHistory = Privilege::HistoryAndAlarms;

// ---- row menu visibility ----

struct MenuCase
{
    // Printed as the case name by PrintTo, so a failing row is reported by its legend rather than
    // by its bytes.
    const char *legend;
    int hardware;
    PrivilegeBytes privileges;
    // The set is exhaustive: the test walks every item up to ItemCount, so an item missing here
    // must be hidden, not merely unchecked.
    std::set<Item> visible; // every other item hidden
};
// googletest calls this overload to describe a parameter in failure output.
void PrintTo(const MenuCase &c, std::ostream *os) { *os << c.legend; }

class RowMenuVisibility : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P(RowMenuVisibility, ItemsFollowVariantAndPrivileges)
{
    const MenuCase &c = GetParam();
    // RowMenuRules is a pure function of the object and the privileges. No window is involved, so
    // the visibility rules are checked without a form.
    const DeviceCommands::RowMenuState s = DeviceCommands::RowMenuRules(ObjectOf(c.hardware), c.privileges);
    for (int i = 0; i < DeviceCommands::ItemCount; ++i) {
        const Item item = Item(i);
        // Each failure names the offending item, since one row can report several mismatched
        // items.
        EXPECT_EQ(s.isVisible(item), c.visible.count(item) == 1) << DeviceCommands::ItemName(item).toStdString();
    }
}

// Rows differ from their neighbours in one thing, so a regression points at the rule that changed.
// For example, the first two rows differ only in the second byte: dropping 0x01 removes exactly
// N_config, AlarmsConfigPopupMenu and InputsConfigPopupMenu.
INSTANTIATE_TEST_SUITE_P(
    Table, RowMenuVisibility,
    ::testing::Values(
        MenuCase{"GPRS-1.03, every privilege",
                 kGprs103,
                 Privileges(kAll0, 0x01),
                 {Item::AlarmsPopupMenu, Item::HistoryPopupMenu, Item::N_config, Item::ObjectDataMenu,
                  Item::AlarmsConfigPopupMenu, Item::InputsConfigPopupMenu, Item::CommandsPopupMenu,
                  Item::MonitoringMenu, Item::N_alarm, Item::SetOnAlarmMenu, Item::SetOffAlarmMenu, Item::N_chanel1,
                  Item::SetOnChOneMenu, Item::SetOffChOneMenu, Item::N_chanel2, Item::SetOnChTwoMenu,
                  Item::SetOffChTwoMenu, Item::N_connection, Item::MakeConnectionMenu, Item::KillConnectionMenu,
                  Item::N_sleep}},
        MenuCase{"GPRS-1.03 without the configuration byte",
                 kGprs103,
                 Privileges(kAll0, 0),
                 {Item::AlarmsPopupMenu, Item::HistoryPopupMenu, Item::ObjectDataMenu, Item::CommandsPopupMenu,
                  Item::MonitoringMenu, Item::N_alarm, Item::SetOnAlarmMenu, Item::SetOffAlarmMenu, Item::N_chanel1,
                  Item::SetOnChOneMenu, Item::SetOffChOneMenu, Item::N_chanel2, Item::SetOnChTwoMenu,
                  Item::SetOffChTwoMenu, Item::N_connection, Item::MakeConnectionMenu, Item::KillConnectionMenu,
                  Item::N_sleep}},
        MenuCase{"GPRS-1.03, monitoring privilege only: the submenu holds monitoring alone",
                 kGprs103,
                 Privileges(kMonitoring),
                 {Item::CommandsPopupMenu, Item::MonitoringMenu}},
        MenuCase{"GPRS-1.20, every privilege: recorder over GPRS, driver history, position query",
                 kGprs120,
                 Privileges(kAll0, 0x01),
                 {Item::AlarmsPopupMenu, Item::HistoryPopupMenu, Item::DriverHistroyMenu, Item::N_config,
                  Item::ObjectDataMenu, Item::AlarmsConfigPopupMenu, Item::InputsConfigPopupMenu,
                  Item::CommandsPopupMenu, Item::QueryPositionMenu, Item::N_alarm, Item::SetOnAlarmMenu,
                  Item::SetOffAlarmMenu, Item::N_chanel1, Item::SetOnChOneMenu, Item::SetOffChOneMenu,
                  Item::N_chanel2, Item::SetOnChTwoMenu, Item::SetOffChTwoMenu, Item::N_connection,
                  Item::MakeConnectionMenu, Item::KillConnectionMenu, Item::ReadGprsRecorderMenu, Item::N_sleep}},
        MenuCase{"GPRS-1.20, history privilege only: no submenu",
                 kGprs120,
                 Privileges(kHistory),
                 {Item::AlarmsPopupMenu, Item::HistoryPopupMenu, Item::DriverHistroyMenu}},
        MenuCase{"SMS-1.50, every privilege: no monitoring and no sleep separator",
                 kSms150,
                 Privileges(kAll0, 0x01),
                 {Item::AlarmsPopupMenu, Item::HistoryPopupMenu, Item::N_config, Item::ObjectDataMenu,
                  Item::AlarmsConfigPopupMenu, Item::InputsConfigPopupMenu, Item::CommandsPopupMenu,
                  Item::QueryPositionMenu, Item::SleepMenu, Item::ResumeMenu}},
        // Sleep and wake-up are commands like the others.
        MenuCase{"SMS-1.50, monitoring privilege only: no sleep or wake-up",
                 kSms150,
                 Privileges(kMonitoring),
                 {Item::CommandsPopupMenu, Item::QueryPositionMenu}},
        MenuCase{"SMS-1.50, commands privilege only: sleep and wake-up, no position query",
                 kSms150,
                 Privileges(kCommands),
                 {Item::CommandsPopupMenu, Item::SleepMenu, Item::ResumeMenu}},
        MenuCase{"SMS-1.50, configuration byte without a first byte",
                 kSms150,
                 Privileges(0, 0x01),
                 {Item::N_config, Item::AlarmsConfigPopupMenu, Item::InputsConfigPopupMenu}},
        MenuCase{"DEVADUZ with monitoring", kDevAduz, Privileges(kMonitoring),
                 {Item::CommandsPopupMenu, Item::QueryPositionMenu}},
        MenuCase{"unknown unit with the commands privilege: an empty submenu", kUnknown, Privileges(kCommands),
                 {Item::CommandsPopupMenu}},
        MenuCase{"unknown unit, object data privilege", kUnknown, Privileges(Privilege::ObjectData),
                 {Item::ObjectDataMenu}},
        MenuCase{"no privilege at all", kGprs120, Privileges(0), {}}));

// The rules land on the main window's own row menu: the names match its
// components, "Alarmy" follows the unconfirmed state, and anything else in
// the commands submenu is hidden.
TEST(RowMenu, AppliedToTheMainWindowsRowMenu)
{
    TestEnv::RegistrySandbox sandbox;
    TCSGroupForm form;
    // A foreign action in the commands submenu, under a name the rules do not know. The test
    // expects ApplyRowMenu to hide it.
    QAction *maintenance = form.CommandsPopupMenu->addAction(QStringLiteral("Serwis"));
    maintenance->setObjectName(QStringLiteral("ServiceMenu"));

    // The record ids a row carries: the last checked one and the newest alarm, SMS and warning.
    // "enabled" is the state expected for "Alarmy".
    struct AlarmCase
    {
        qint64 checked, alarm, sms, warning;
        bool enabled;
    };
    // 3000000000 exceeds 2^31 = 2147483648, so an id truncated to 32 bits would compare wrongly
    // and flip the expected states.
    const qint64 big = 3000000000LL; // ids above 2^31 compare as 64-bit numbers
    // Traced: "Alarmy" is disabled only in the first case, where alarm equals checked and SMS is
    // one below it. It is enabled when SMS (big+1), warning (big+1) or alarm (big against checked
    // big-1) is newer than the last checked record.
    for (const AlarmCase &a : {AlarmCase{big, big, big - 1, 0, false}, AlarmCase{big, 0, big + 1, 0, true},
                               AlarmCase{big, 0, 0, big + 1, true}, AlarmCase{big - 1, big, 0, 0, true}}) {
        ObjectDesc object = ObjectOf(kSms150);
        object.LastCheckedRec = a.checked;
        object.LastAlarmRec = a.alarm;
        object.LastSmsRec = a.sms;
        object.LastWarningRec = a.warning;
        // Made visible again before every apply, so each pass proves that ApplyRowMenu itself
        // hides the foreign action.
        maintenance->setVisible(true);
        DeviceCommands::ApplyRowMenu(form.PopupMenu1,
                                     DeviceCommands::RowMenuRules(object, Privileges(kAll0, 0x01)));
        EXPECT_EQ(form.AlarmsPopupMenu->isEnabled(), a.enabled) << a.checked << " " << a.sms << " " << a.warning;
        EXPECT_TRUE(form.AlarmsPopupMenu->isVisible());
        EXPECT_FALSE(maintenance->isVisible());
    }
    // These checks see the last pass of the loop, an SMS-1.50 unit with every privilege. They
    // agree with that row of the table: position query, sleep and wake-up are shown, while
    // monitoring, the sleep separator and driver history are hidden.
    EXPECT_TRUE(form.CommandsPopupMenu->menuAction()->isVisible());
    EXPECT_TRUE(form.QueryPositionMenu->isVisible());
    EXPECT_TRUE(form.SleepMenu->isVisible());
    EXPECT_TRUE(form.ResumeMenu->isVisible());
    EXPECT_TRUE(form.N_config->isVisible());
    EXPECT_FALSE(form.MonitoringMenu->isVisible());
    EXPECT_FALSE(form.N_sleep->isVisible());
    EXPECT_FALSE(form.DriverHistroyMenu->isVisible());
    // DetailsPopupMenu appears in none of the rule sets yet stays visible here, and again below
    // with no privilege at all.
    EXPECT_TRUE(form.DetailsPopupMenu->isVisible());

    EXPECT_TRUE(form.CommandsPopupMenu->menuAction()->isEnabled());

    // A unit that takes no command: "Polecenia" stays, but an empty submenu
    // cannot be opened (once popped up empty, it would open for no row).
    DeviceCommands::ApplyRowMenu(form.PopupMenu1, DeviceCommands::RowMenuRules(ObjectOf(kUnknown), Privileges(kAll0)));
    EXPECT_TRUE(form.CommandsPopupMenu->menuAction()->isVisible());
    EXPECT_FALSE(form.CommandsPopupMenu->menuAction()->isEnabled());
    // The same form with a unit that does take commands enables the submenu again. Disabling is
    // therefore recomputed on each apply rather than left over from the previous call.
    DeviceCommands::ApplyRowMenu(form.PopupMenu1, DeviceCommands::RowMenuRules(ObjectOf(kGprs103), Privileges(kAll0)));
    EXPECT_TRUE(form.CommandsPopupMenu->menuAction()->isEnabled());

    // With no privilege, the whole commands submenu is hidden, not just disabled.
    DeviceCommands::ApplyRowMenu(form.PopupMenu1, DeviceCommands::RowMenuRules(ObjectOf(kGprs103), Privileges(0)));
    EXPECT_FALSE(form.CommandsPopupMenu->menuAction()->isVisible());
    EXPECT_FALSE(form.AlarmsPopupMenu->isVisible());
    EXPECT_FALSE(form.N_config->isVisible());
    EXPECT_TRUE(form.DetailsPopupMenu->isVisible());

    // Every command item of the window maps to its command.
    int commands = 0;
    // Counts the submenu actions whose object name CommandOfItem resolves to a command. Fourteen
    // are expected.
    for (QAction *a : form.CommandsPopupMenu->actions())
        if (DeviceCommands::CommandOfItem(a->objectName()))
            ++commands;
    EXPECT_EQ(commands, 14);
    // Separators share the submenu with the commands but must resolve to no command.
    EXPECT_FALSE(DeviceCommands::CommandOfItem(QStringLiteral("N_alarm")));
}

// ---- commands against the fake server ----

const QString kNoGprs = QStringLiteral("Obiekt nie jest w GPRS! Czy wysłać komendę za pomocą SMS?");
const QString kSetOnAlarm = QStringLiteral("Czy ma być włączone alarmowanie?");
const QString kAccepted = QStringLiteral("Zlecenie wysłania wiadomości zostało przyjęte!");
const QString kNotSignedIn = QStringLiteral("W tej chwili brak połączenia z serwerem!");
const QString kCommError = QStringLiteral("Błąd komunikacji z serwerem!");

// The whole box as the dispatcher sees it.
Prompt::Request Box(const QString &text)
{
    if (text == kNoGprs)
        return {Prompt::Icon::None, Prompt::Buttons::YesNo, QStringLiteral("Pytanie"), text, Prompt::Answer::Yes};
    if (text == kSetOnAlarm)
        return {Prompt::Icon::Question, Prompt::Buttons::YesNo, QStringLiteral("Uwaga"), text, Prompt::Answer::No};
    if (text == kAccepted)
        return {Prompt::Icon::None, Prompt::Buttons::Ok, QStringLiteral("Informacja"), text, Prompt::Answer::Ok};
    return {Prompt::Icon::Warning, Prompt::Buttons::Ok, QStringLiteral("Błąd"), text, Prompt::Answer::Ok};
}

constexpr int kObject = 101;

// Fixture over a signed-in fake server. m_server records the requests the server received, and
// m_prompt answers boxes from a queue and keeps each request shown.
class Commands : public SignedInServer
{
protected:
    // Puts the object into the live store with this unit and GPRS state.
    static void SetObject(int hardware, bool gprs)
    {
        // Writes into the shared live store that DeviceCommands::Execute reads by id, so every
        // test works on object 101.
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(kObject);
        o.Id = kObject;
        o.Variant = ObjectOf(hardware).Variant;
        o.Gprs = gprs;
    }

    void ExpectBoxes(const QStringList &texts)
    {
        // The count is asserted first, so the indexed reads below never go past the recorded
        // boxes. Callers wrap this helper in ASSERT_NO_FATAL_FAILURE so the test stops on a
        // mismatch.
        ASSERT_EQ(m_prompt.count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const Prompt::Request &got = m_prompt.requests()[i];
            const Prompt::Request want = Box(texts[i]);
            EXPECT_EQ(got.text, want.text) << i;
            EXPECT_EQ(got.caption, want.caption) << i;
            EXPECT_EQ(got.icon, want.icon) << i;
            EXPECT_EQ(got.buttons, want.buttons) << i;
            EXPECT_EQ(got.defaultAnswer, want.defaultAnswer) << i;
        }
    }

    // The SENDCOMMAND body that carries this hexadecimal record.
    static QString Body(const QString &hex) { return QString::fromUtf8(Requests::SendCommand(kObject, hex).body); }

    static QString TextRecord(qint32 channel, const char *text)
    {
        // Converts a text command on a channel into the hexadecimal record form used inside
        // SENDCOMMAND.
        return CommandDesc::CreateText(channel, QString::fromLatin1(text)).ToHex();
    }

    // The command's body as the server logged it; empty when none came.
    QString SentBody()
    {
        // Waits up to 2000 ms for the request. A missing "body" key yields an empty QVariant and
        // so an empty string, which never equals a real body.
        return m_server.waitForRequest(QStringLiteral("SENDCOMMAND"), 2000).value(QStringLiteral("body")).toString();
    }
};

struct SendCase
{
    const char *legend;
    Command command;
    int hardware;
    bool gprs;
    // Queued before Execute in this order and consumed one per question box. A row with fewer
    // answers than questions would leave a box to the queue's default.
    QList<Prompt::Answer> answers;
    // What goes out: a text record on a channel, or literal hexadecimal; no
    // text and no hex: nothing.
    qint32 channel;
    const char *text;
    // When set, this literal record takes precedence over channel and text. It is used for records
    // that are not text commands.
    const char *hex;
    QStringList boxes;
};
void PrintTo(const SendCase &c, std::ostream *os) { *os << c.legend; }

class CommandItems : public Commands, public ::testing::WithParamInterface<SendCase>
{
};

TEST_P(CommandItems, SendWhatTheItemSaysAfterItsQuestions)
{
    const SendCase &c = GetParam();
    ASSERT_TRUE(SignIn());
    SetObject(c.hardware, c.gprs);
    // Answers must be queued before Execute, because the questions are asked synchronously inside
    // it.
    for (Prompt::Answer a : c.answers)
        m_prompt.enqueue(a);

    DeviceCommands::Execute(c.command, kObject);

    ASSERT_NO_FATAL_FAILURE(ExpectBoxes(c.boxes));
    if (c.hex)
        EXPECT_EQ(SentBody(), Body(QString::fromLatin1(c.hex)));
    else if (c.text)
        EXPECT_EQ(SentBody(), Body(TextRecord(c.channel, c.text)));
    else
        EXPECT_TRUE(m_server.requests(QStringLiteral("SENDCOMMAND")).isEmpty());
}

using A = Prompt::Answer;
// Short names for the two channels, used both for text records and for the channel column of the
// rows.
constexpr qint32 G = CommandDesc::Gprs;
constexpr qint32 S = CommandDesc::Sms;

INSTANTIATE_TEST_SUITE_P(
    Table, CommandItems,
    ::testing::Values(
        SendCase{"position query over GPRS", Command::QueryPosition, kGprs120, true, {}, G, "MO 001 001", nullptr,
                 {kAccepted}},
        SendCase{"position query as SMS after Yes", Command::QueryPosition, kSms150, false, {A::Yes}, S,
                 "MO 001 001", nullptr, {kNoGprs, kAccepted}},
        SendCase{"not in GPRS, No sends nothing", Command::SetOffAlarm, kGprs103, false, {A::No}, 0, nullptr, nullptr,
                 {kNoGprs}},
        SendCase{"arming after Yes", Command::SetOnAlarm, kGprs103, true, {A::Yes}, G, "1", nullptr,
                 {kSetOnAlarm, kAccepted}},
        SendCase{"arming refused", Command::SetOnAlarm, kGprs103, true, {A::No}, 0, nullptr, nullptr, {kSetOnAlarm}},
        SendCase{"the SMS question comes before the arming question", Command::SetOnAlarm, kGprs103, false,
                 {A::Yes, A::Yes}, S, "1", nullptr, {kNoGprs, kSetOnAlarm, kAccepted}},
        SendCase{"disarm", Command::SetOffAlarm, kGprs103, true, {}, G, "2", nullptr, {kAccepted}},
        SendCase{"output 1 on", Command::SetOnChOne, kGprs103, true, {}, G, "4", nullptr, {kAccepted}},
        SendCase{"output 1 off", Command::SetOffChOne, kGprs103, true, {}, G, "5", nullptr, {kAccepted}},
        SendCase{"output 2 on", Command::SetOnChTwo, kGprs103, true, {}, G, "7", nullptr, {kAccepted}},
        SendCase{"output 2 off", Command::SetOffChTwo, kGprs103, true, {}, G, "8", nullptr, {kAccepted}},
        SendCase{"call", Command::MakeConnection, kGprs103, true, {}, G, "DG", nullptr, {kAccepted}},
        SendCase{"hang up", Command::KillConnection, kGprs103, true, {}, G, "KG", nullptr, {kAccepted}},
        SendCase{"sleep", Command::Sleep, kSms150, true, {}, G, "3", nullptr, {kAccepted}},
        SendCase{"wake up", Command::Resume, kSms150, true, {}, G, "6", nullptr, {kAccepted}},
        SendCase{"recorder over GPRS", Command::ReadGprsRecorder, kGprs120, true, {}, 0, nullptr,
                 "0F000000010000000B000000445200", {kAccepted}},
        SendCase{"recorder as SMS goes as an SMS record even in GPRS", Command::ReadSmsRecorder, kGprs120, true, {}, 0,
                 nullptr, "0C0000000000000014000000", {kAccepted}},
        SendCase{"a unit of no kind has no position query text", Command::QueryPosition, kDevAduz, true, {}, 0,
                 nullptr, nullptr, {}}));

TEST_F(Commands, MonitoringSendsTheDialogsFrequencyAndCount)
{
    ASSERT_TRUE(SignIn());
    SetObject(kGprs103, true);
    // OnModal answers the next modal dialog of that type with the lambda and returns a flag that
    // reports whether it ran. Execute blocks in the dialog, so the handler must be registered
    // first.
    auto ran = OnModal<TVclSmsMonitorObjectForm>([](TVclSmsMonitorObjectForm *d) {
        EXPECT_EQ(d->Label1->text(), QStringLiteral("*30 [sec]"));
        // Frequency 5 and count 12 come out as "MO 005 012": each value is padded to three digits,
        // frequency first. The position query's "MO 001 001" has the same shape.
        d->CSpinEdit2->SetValue(5);  // frequency
        d->CSpinEdit1->SetValue(12); // messages
        d->OkButton->click();
    });
    DeviceCommands::Execute(Command::Monitoring, kObject);
    EXPECT_TRUE(*ran);
    EXPECT_EQ(SentBody(), Body(TextRecord(G, "MO 005 012")));
    ASSERT_NO_FATAL_FAILURE(ExpectBoxes({kAccepted}));
}

TEST_F(Commands, MonitoringCancelledOrForAUnitOfNoKindSendsNothing)
{
    ASSERT_TRUE(SignIn());
    SetObject(kGprs103, true);
    // Cancel ends the command before any send or box.
    auto cancelled = OnModal<TVclSmsMonitorObjectForm>([](TVclSmsMonitorObjectForm *d) { d->CancelButton->click(); });
    DeviceCommands::Execute(Command::Monitoring, kObject);
    EXPECT_TRUE(*cancelled);

    SetObject(kDevAduz, true);
    auto shown = OnModal<TVclSmsMonitorObjectForm>([](TVclSmsMonitorObjectForm *d) {
        // A kDevAduz unit gets the dialog with a "[min]" label instead of the GPRS-1.03 "*30
        // [sec]". Even after OK, nothing is sent.
        EXPECT_EQ(d->Label1->text(), QStringLiteral("[min]"));
        d->OkButton->click();
    });
    DeviceCommands::Execute(Command::Monitoring, kObject);
    EXPECT_TRUE(*shown);

    // Covers both runs above: neither a cancel nor a unit of no kind leads to an acceptance or
    // error box.
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_TRUE(m_server.requests(QStringLiteral("SENDCOMMAND")).isEmpty());
}

// A command the server does not take (its "ERROR" answer, for an object it
// does not know, a record it cannot read): told in the server's words, and
// never reported as accepted.
TEST_F(Commands, ARefusedCommandIsToldAndNotReportedAsAccepted)
{
    // The fake server is started so that it answers SENDCOMMAND with its error. The body still
    // arrives and is checked below.
    ASSERT_TRUE(SignIn({QStringLiteral("--refuse"), QStringLiteral("SENDCOMMAND")}));
    SetObject(kGprs103, true);
    DeviceCommands::Execute(Command::SetOffAlarm, kObject);
    EXPECT_EQ(SentBody(), Body(TextRecord(G, "2")));
    ASSERT_NO_FATAL_FAILURE(
        ExpectBoxes({QStringLiteral("Serwer nie przyjął polecenia.\n\nERROR: SENDCOMMAND refused by the server")}));

    m_prompt.clear();
    // The lower-level send reports the refusal as false and still shows exactly one box.
    EXPECT_FALSE(DeviceCommands::SendDeviceCommand(kObject, CommandDesc::CreateText(G, QStringLiteral("2"))));
    EXPECT_EQ(m_prompt.count(), 1);
}

TEST_F(Commands, NotSignedInShowsTheNoticeAndSendsNothing)
{
    ASSERT_TRUE(SignIn());
    SetObject(kGprs103, true);
    // Stops the connection after sign-in, so the object is known but no request can be made.
    Connection().Stop();

    DeviceCommands::Execute(Command::SetOffAlarm, kObject);
    ASSERT_NO_FATAL_FAILURE(ExpectBoxes({kNotSignedIn}));
    EXPECT_EQ(m_prompt.last().caption, QStringLiteral("Błąd"));

    m_prompt.clear();
    // The direct send gives the same notice as Execute and sends nothing either.
    EXPECT_FALSE(DeviceCommands::SendDeviceCommand(kObject, CommandDesc::CreateText(G, QStringLiteral("2"))));
    ASSERT_NO_FATAL_FAILURE(ExpectBoxes({kNotSignedIn}));
    EXPECT_TRUE(m_server.requests(QStringLiteral("SENDCOMMAND")).isEmpty());
}

TEST_F(Commands, BoxesFollowTheLanguageFile)
{
    {
        // Overrides the captions and texts for the duration of this block. The four boxes checked
        // below are all shown while it is loaded.
        LanguageFile language(QString::fromUtf16(u"OrvelClient*CSGroupForm*Question := Question\n"
                                                 u"OrvelClient*CSGroupForm*NoGprsSendSMSQuestion := Not in GPRS. Send as SMS?\n"
                                                 u"OrvelClient*CSGroupForm*Alert := Attention\n"
                                                 u"OrvelClient*CSGroupForm*SetOnAlarmingQ := Arm the alarm?\n"
                                                 u"OrvelClient*CSGroupForm*Info := Information\n"
                                                 u"OrvelClient*CSGroupForm*MsgSentToServer := The command was accepted.\n"
                                                 u"OrvelClient*CSGroupForm*Error := Error\n"
                                                 u"OrvelClient*CSGroupForm*NoServerConnection := Not connected.\n"));
        ASSERT_TRUE(language.loaded());

        ASSERT_TRUE(SignIn());
        SetObject(kGprs103, false);
        m_prompt.enqueue(Prompt::Answer::Yes);
        m_prompt.enqueue(Prompt::Answer::Yes);
        // Object 101 is offline here. This first call asks both questions, uses up both queued Yes
        // answers and ends with the acceptance box.
        DeviceCommands::Execute(Command::SetOnAlarm, kObject);
        Connection().Stop();
        // The object is still offline, yet only the error box comes. The connection check
        // therefore runs before the SMS question.
        DeviceCommands::Execute(Command::SetOnAlarm, kObject);
    }

    QStringList boxes;
    for (const Prompt::Request &r : m_prompt.requests())
        boxes << r.caption + QStringLiteral(": ") + r.text;
    EXPECT_EQ(boxes, QStringList({"Question: Not in GPRS. Send as SMS?", "Attention: Arm the alarm?",
                                  "Information: The command was accepted.", "Error: Not connected."}));
}

TEST_F(Commands, NoRowNoCommand)
{
    ASSERT_TRUE(SignIn());
    // Id -1 stands for "no row selected" and must produce neither a box nor a request.
    DeviceCommands::Execute(Command::SetOffAlarm, -1);
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_TRUE(m_server.requests(QStringLiteral("SENDCOMMAND")).isEmpty());
}

// A command the server never answers is not reported as accepted: the
// dispatcher sees the communication error alone.
TEST_F(Commands, LinkLostBeforeTheAnswerIsNoAcceptance)
{
    // The fake server takes SENDCOMMAND but never answers it.
    ASSERT_TRUE(SignIn({QStringLiteral("--silent"), QStringLiteral("SENDCOMMAND")}));
    SetObject(kGprs103, true);
    // A zero-delay timer runs inside the event loop that Execute keeps while waiting. It stops the
    // server once the request has arrived, so the link drops before any answer.
    QTimer::singleShot(0, [this] {
        m_server.waitForRequest(QStringLiteral("SENDCOMMAND"));
        m_server.stop();
    });
    DeviceCommands::Execute(Command::SetOffAlarm, kObject);
    ASSERT_NO_FATAL_FAILURE(ExpectBoxes({kCommError}));
    // Exactly one request is sent: the lost link leads to the error box, not to a retry.
    EXPECT_EQ(m_server.requests(QStringLiteral("SENDCOMMAND")).size(), 1);
}

} // namespace
