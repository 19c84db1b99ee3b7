/*
 * Decides which items of an object's row menu are shown, and builds and sends the text commands
 * behind the command items. RowMenuRules turns the unit's variant abilities and the user's
 * privilege bytes into a RowMenuState, and ApplyRowMenu finds the menu's actions by object name
 * and applies it. CommandOfItem maps a clicked item's name to a Command. Execute checks the
 * sign-in, picks GPRS or SMS, asks for any confirmation or parameters, builds the CommandDesc
 * through BuildCommand and sends it with SendDeviceCommand, acknowledging only an accepted
 * command.
 */
#include "client/DeviceCommands.h"

#include "client/CSGroupTexts.h"
#include "client/ServerWrites.h"

#include "common/ui/VclSmsMonitorObjectForm.h"
#include "connection/CSConnection.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>

namespace DeviceCommands {

namespace {

// Object names of the menu items, indexed by Item; the order must match the Item enumeration,
// because the visible array and ApplyRowMenu's loop share the index.
const char *const kItemNames[ItemCount] = {
    "AlarmsPopupMenu",   "HistoryPopupMenu",   "DriverHistroyMenu",   "N_config",
    "ObjectDataMenu",    "AlarmsConfigPopupMenu", "InputsConfigPopupMenu", "CommandsPopupMenu",
    "MonitoringMenu",    "QueryPositionMenu",  "N_alarm",             "SetOnAlarmMenu",
    "SetOffAlarmMenu",   "N_chanel1",          "SetOnChOneMenu",      "SetOffChOneMenu",
    "N_chanel2",         "SetOnChTwoMenu",     "SetOffChTwoMenu",     "N_connection",
    "MakeConnectionMenu", "KillConnectionMenu", "ReadSmsRecorderMenu", "ReadGprsRecorderMenu",
    "N_sleep",           "SleepMenu",          "ResumeMenu",
};

struct CommandItem
{
    Command command;
    const char *component;
    const char *text; // fixed command text; nullptr where it is built otherwise
};

// Command, menu item name and fixed device text of each command item; entries with no text are
// built in BuildCommand from parameters or as a recorder read.
const CommandItem kCommands[] = {
    {Command::Monitoring, "MonitoringMenu", nullptr},
    {Command::QueryPosition, "QueryPositionMenu", nullptr},
    {Command::SetOnAlarm, "SetOnAlarmMenu", "1"},
    {Command::SetOffAlarm, "SetOffAlarmMenu", "2"},
    {Command::SetOnChOne, "SetOnChOneMenu", "4"},
    {Command::SetOffChOne, "SetOffChOneMenu", "5"},
    {Command::SetOnChTwo, "SetOnChTwoMenu", "7"},
    {Command::SetOffChTwo, "SetOffChTwoMenu", "8"},
    {Command::MakeConnection, "MakeConnectionMenu", "DG"},
    {Command::KillConnection, "KillConnectionMenu", "KG"},
    {Command::Sleep, "SleepMenu", "3"},
    {Command::Resume, "ResumeMenu", "6"},
    {Command::ReadSmsRecorder, "ReadSmsRecorderMenu", nullptr},
    {Command::ReadGprsRecorder, "ReadGprsRecorderMenu", "DR"},
};

const CommandItem &itemOf(Command command)
{
    for (const CommandItem &c : kCommands)
        if (c.command == command)
            return c;
    // A command missing from the table falls back to the first entry.
    return kCommands[0];
}

// The action of a name among the menu's items and, depth first, its
// submenus' items; a submenu is found by its menu's name.
void collectActions(QMenu *menu, QHash<QString, QAction *> &byName)
{
    for (QAction *a : menu->actions()) {
        if (QMenu *sub = a->menu()) {
            // A submenu is stored under its own menu's name but points to the action that opens
            // it, so hiding that action hides the whole submenu; a repeated name replaces the
            // earlier entry.
            byName.insert(sub->objectName(), a);
            collectActions(sub, byName);
        } else if (!a->objectName().isEmpty()) {
            byName.insert(a->objectName(), a);
        }
    }
}

} // namespace

QString ItemName(Item item)
{
    const int i = int(item);
    // Out-of-range values give an empty name, which matches no action in ApplyRowMenu.
    return i >= 0 && i < ItemCount ? QString::fromLatin1(kItemNames[i]) : QString();
}

RowMenuState RowMenuRules(const ObjectDesc &object, const PrivilegeBytes &privileges)
{
    using P = PrvOrvelProperties;
    const DeviceVariant &v = object.Variant;
    // Byte 0 carries the data, command, history and position-query bits; byte 1 carries the
    // alarm-rule bit.
    const bool objectData = privileges[0] & Privilege::ObjectData;
    const bool commands = privileges[0] & Privilege::DeviceCommands;
    const bool history = privileges[0] & Privilege::HistoryAndAlarms;
    const bool monitoring = privileges[0] & Privilege::PositionQueries;
    const bool configuration = privileges[1] & Privilege::AlarmRules;

    RowMenuState s;
    auto set = [&s](Item item, bool visible) { s.visible[size_t(item)] = visible; };
    // Configuration items need both the unit's ability and the alarm-rule privilege.
    const bool configure = P::CanConfigure(v) && configuration;
    // Example: a unit that can call, seen by a user without the commands privilege, hides both
    // connection items and the N_connection and N_sleep items.
    const bool connection = commands && (P::CanCall(v) || P::CanReadRecorderSms(v) || P::CanReadRecorderGprs(v));

    set(Item::AlarmsPopupMenu, history);
    set(Item::HistoryPopupMenu, history);
    set(Item::DriverHistroyMenu, history && P::HasDriverId(v));
    set(Item::N_config, configure);
    set(Item::ObjectDataMenu, objectData);
    set(Item::AlarmsConfigPopupMenu, configure);
    set(Item::InputsConfigPopupMenu, configure);
    set(Item::CommandsPopupMenu,
        commands || (monitoring && P::CanMonitor(v)) || (monitoring && P::CanQueryPosition(v)));
    set(Item::MonitoringMenu, P::CanMonitor(v) && monitoring);
    set(Item::QueryPositionMenu, P::CanQueryPosition(v) && monitoring);
    for (Item i : {Item::N_alarm, Item::SetOnAlarmMenu, Item::SetOffAlarmMenu})
        set(i, P::CanArmAlarm(v) && commands);
    for (Item i : {Item::N_chanel1, Item::SetOnChOneMenu, Item::SetOffChOneMenu})
        set(i, P::HasOutput1(v) && commands);
    for (Item i : {Item::N_chanel2, Item::SetOnChTwoMenu, Item::SetOffChTwoMenu})
        set(i, P::HasOutput2(v) && commands);
    set(Item::N_connection, connection);
    set(Item::MakeConnectionMenu, P::CanCall(v) && commands);
    set(Item::KillConnectionMenu, P::CanCall(v) && commands);
    set(Item::ReadSmsRecorderMenu, P::CanReadRecorderSms(v) && commands);
    set(Item::ReadGprsRecorderMenu, P::CanReadRecorderGprs(v) && commands);
    set(Item::N_sleep, connection);
    // Sleep and wake-up switch the unit off and on like any other command,
    // so they need the commands privilege as well.
    set(Item::SleepMenu, P::CanSleep(v) && commands);
    set(Item::ResumeMenu, P::CanSleep(v) && commands);

    // The alarms item's visibility follows the history privilege; whether it can be clicked
    // follows IsUnconfirmed.
    s.alarmsEnabled = object.IsUnconfirmed();
    return s;
}

void ApplyRowMenu(QMenu *popupMenu, const RowMenuState &state)
{
    // With no menu nothing happens; an item name not found in the menu is skipped.
    if (!popupMenu)
        return;
    QHash<QString, QAction *> byName;
    collectActions(popupMenu, byName);
    for (int i = 0; i < ItemCount; ++i)
        if (QAction *a = byName.value(QString::fromLatin1(kItemNames[i])))
            a->setVisible(state.visible[size_t(i)]);
    if (QAction *alarms = byName.value(ItemName(Item::AlarmsPopupMenu)))
        alarms->setEnabled(state.alarmsEnabled);

    // Anything else in the commands submenu is a maintenance item.
    if (QAction *commands = byName.value(ItemName(Item::CommandsPopupMenu))) {
        for (QAction *a : commands->menu()->actions()) {
            // Submenu actions are compared by their menu's name, as collectActions stores them, so
            // known nested submenus are kept.
            const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
            bool known = false;
            for (const char *n : kItemNames)
                known = known || name == QLatin1String(n);
            if (!known)
                a->setVisible(false);
        }
        // A unit that takes none of the commands leaves the submenu empty:
        // it stays in its place but cannot be opened. (An empty menu, once
        // popped up, is never mapped by the window system while Qt keeps it
        // for shown, and "Polecenia" would then open for no object anymore.)
        bool anyCommand = false;
        // Separators do not count. Example: with the commands privilege but a unit that takes none
        // of the commands, every item is hidden and the submenu is disabled.
        for (const QAction *a : commands->menu()->actions())
            anyCommand = anyCommand || (a->isVisible() && !a->isSeparator());
        commands->setEnabled(anyCommand);
    }
}

std::optional<Command> CommandOfItem(const QString &componentName)
{
    // Only names listed in kCommands give a command; submenus, separators and other items give
    // nullopt.
    for (const CommandItem &c : kCommands)
        if (componentName == QLatin1String(c.component))
            return c.command;
    return std::nullopt;
}

QString MonitoringText(int frequency, int messageCount)
{
    // Each number is padded to three digits: frequency 5 and 12 messages give "MO 005 012";
    // numbers over 999 print in full.
    return QString::asprintf("MO %03i %03i", frequency, messageCount);
}

std::optional<CommandDesc> BuildCommand(Command command, qint32 channel, bool smsOrGprsUnit, int frequency,
                                        int messageCount)
{
    switch (command) {
    case Command::Monitoring:
        // Monitoring and position queries are built only for SMS or GPRS units; for any other unit
        // no command is produced.
        if (!smsOrGprsUnit)
            return std::nullopt;
        return CommandDesc::CreateText(channel, MonitoringText(frequency, messageCount));
    case Command::QueryPosition:
        if (!smsOrGprsUnit)
            return std::nullopt;
        // A position query is a monitoring text with both numbers set to 1: "MO 001 001".
        return CommandDesc::CreateText(channel, MonitoringText(1, 1));
    case Command::ReadSmsRecorder:
        // The SMS recorder read takes neither the channel nor a text.
        return CommandDesc::CreateReadRecorder();
    default:
        return CommandDesc::CreateText(channel, QString::fromLatin1(itemOf(command).text));
    }
}

bool SendDeviceCommand(int objectId, const CommandDesc &record)
{
    CSConnection *connection = CSConnection::Instance();
    // Without a connection object the not-signed-in box is shown and nothing is sent.
    if (!connection) {
        CSConnection::ShowNotSignedIn();
        return false;
    }
    // The standard boxes for a link that is not signed in and for a request
    // without an answer of its own. A command the server does not take (its
    // "ERROR" answer) is told in its words, and is not reported as accepted.
    QByteArray answer;
    // The send runs inside AskData, which fills answer; a false result ends here before the answer
    // is checked.
    if (!connection->AskData([&] { return connection->SendCommand(objectId, record.ToHex()); }, answer))
        return false;
    return ServerWrites::Taken(answer, CSGroupTexts::Text("CommandRefused", "Serwer nie przyjął polecenia."));
}

void Execute(Command command, int objectId, QWidget *parent)
{
    CSConnection *connection = CSConnection::Instance();
    // Sign-in is checked before the object id, so a user who is not signed in always gets the box.
    if (!connection || !connection->IsSignedIn()) {
        CSGroupTexts::ShowNotSignedIn();
        return;
    }
    // -1 stands for no object and ends without a message.
    if (objectId == -1)
        return;

    const ObjectDesc object = ObjectDataStore.GetObject(objectId);
    const bool smsOrGprsUnit = PrvOrvelProperties::IsSms(object.Variant) || PrvOrvelProperties::IsGprs(object.Variant);

    // GPRS is the default channel; a unit not in GPRS gets the command by SMS only after the user
    // answers Yes, which is preselected.
    qint32 channel = CommandDesc::Gprs;
    if (!object.Gprs) {
        const Prompt::Answer a = Prompt::show(
            {Prompt::Icon::None, Prompt::Buttons::YesNo, CSGroupTexts::Text("Question", "Pytanie"),
             CSGroupTexts::Text("NoGprsSendSMSQuestion", "Obiekt nie jest w GPRS! Czy wysłać komendę za pomocą SMS?"),
             Prompt::Answer::Yes});
        if (a != Prompt::Answer::Yes)
            return;
        channel = CommandDesc::Sms;
    }

    std::optional<CommandDesc> record;
    switch (command) {
    case Command::Monitoring: {
        TVclSmsMonitorObjectForm dialog(parent);
        if (!smsOrGprsUnit)
            dialog.Label1->setText(QStringLiteral("[min]"));
        // Any result other than 1 from the parameter dialog cancels the command.
        if (dialog.exec() != 1)
            return;
        record = BuildCommand(command, channel, smsOrGprsUnit, dialog.GetFrequency(), dialog.GetMessageCount());
        break;
    }
    case Command::SetOnAlarm: {
        // Arming the alarm asks for confirmation first, with No preselected; the other commands go
        // out without asking.
        const Prompt::Answer a = Prompt::show(
            {Prompt::Icon::Question, Prompt::Buttons::YesNo, CSGroupTexts::Text("Alert", "Uwaga"),
             CSGroupTexts::Text("SetOnAlarmingQ", "Czy ma być włączone alarmowanie?"),
             Prompt::Answer::No});
        if (a != Prompt::Answer::Yes)
            return;
        record = BuildCommand(command, channel, smsOrGprsUnit);
        break;
    }
    default:
        record = BuildCommand(command, channel, smsOrGprsUnit);
        break;
    }
    // A unit of no kind has no monitoring or position-query text: nothing
    // goes out, so nothing is acknowledged.
    if (!record)
        return;
    // The acknowledgement shows only when SendDeviceCommand returned true.
    if (!SendDeviceCommand(objectId, *record))
        return;
    Prompt::message(Prompt::Icon::None, CSGroupTexts::Text("Info", "Informacja"),
                    CSGroupTexts::Text("MsgSentToServer", "Zlecenie wysłania wiadomości zostało przyjęte!"));
}

} // namespace DeviceCommands
