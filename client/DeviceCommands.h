#pragma once
// Device commands and the vehicle table's row menu.
//
// The row menu PopupMenu1 offers the per-object operations and, in its
// "Polecenia" submenu, short text commands for the object's tracking unit.
// Which items it shows follows from two things only: the capability flags of
// the unit's firmware variant (records/PrvOrvelProperties.h) and the
// privilege bytes the server granted at login. RowMenuRules computes that as
// plain data; ApplyRowMenu copies it onto the menu's actions, which it finds
// by their component names.
//
// A command goes to the server as a CommandDesc record, hexadecimal, inside
// SENDCOMMAND; the server forwards it over GPRS or as an SMS, as the record's
// channel says. Execute runs the whole click of one command item: the
// signed-in test, the SMS question for an object that is not in GPRS, the
// item's own dialog or question, the send and the acknowledgement box.
//
// Wiring in the main window:
//   ObjStringGridContextPopup, after the object's copy is taken:
//       DeviceCommands::ApplyRowMenu(PopupMenu1,
//           DeviceCommands::RowMenuRules(object, Privileges));
//   SMSMenuClick(Sender):
//       if (auto c = DeviceCommands::CommandOfItem(Sender->objectName()))
//           DeviceCommands::Execute(*c, GetRowObjectId(...), this);
//   SendDeviceCommand(id, record): DeviceCommands::SendDeviceCommand(id, record).

#include "client/CSGroupMenuRules.h"
#include "connection/CommandDesc.h"

#include <QString>

#include <array>
#include <optional>

class ObjectDesc;
class QMenu;
class QWidget;

namespace DeviceCommands {

// The row-menu items whose visibility is decided when the menu opens, in
// menu order; their names are the components' object names.
enum class Item : int {
    AlarmsPopupMenu,
    HistoryPopupMenu,
    DriverHistroyMenu,
    N_config,
    ObjectDataMenu,
    AlarmsConfigPopupMenu,
    InputsConfigPopupMenu,
    CommandsPopupMenu,
    MonitoringMenu,
    QueryPositionMenu,
    N_alarm,
    SetOnAlarmMenu,
    SetOffAlarmMenu,
    N_chanel1,
    SetOnChOneMenu,
    SetOffChOneMenu,
    N_chanel2,
    SetOnChTwoMenu,
    SetOffChTwoMenu,
    N_connection,
    MakeConnectionMenu,
    KillConnectionMenu,
    ReadSmsRecorderMenu,
    ReadGprsRecorderMenu,
    N_sleep,
    SleepMenu,
    ResumeMenu,
    Count
};
constexpr int ItemCount = int(Item::Count);

// The component name of an item ("SetOnChOneMenu").
QString ItemName(Item item);

struct RowMenuState
{
    std::array<bool, ItemCount> visible{};
    // "Alarmy" is enabled only while something is unconfirmed for the object.
    bool alarmsEnabled = false;

    bool isVisible(Item item) const { return visible[size_t(item)]; }
};

// What the row menu shows for an object under the given privileges.
RowMenuState RowMenuRules(const ObjectDesc &object, const PrivilegeBytes &privileges);

// Sets Visible of every item of the state on the action of that name found in
// popupMenu or its submenus (a submenu is matched by its menu's name), enables
// or disables "Alarmy", and hides every other item of the "Polecenia" submenu:
// those are maintenance items without behaviour. Items not found are skipped.
void ApplyRowMenu(QMenu *popupMenu, const RowMenuState &state);

// The command items.
enum class Command : int {
    Monitoring,
    QueryPosition,
    SetOnAlarm,
    SetOffAlarm,
    SetOnChOne,
    SetOffChOne,
    SetOnChTwo,
    SetOffChTwo,
    MakeConnection,
    KillConnection,
    Sleep,
    Resume,
    ReadSmsRecorder,
    ReadGprsRecorder,
};

// The command of a command item's component name; none for other names.
std::optional<Command> CommandOfItem(const QString &componentName);

// "MO %03i %03i": the monitoring command with the frequency (units of 30 s)
// and the number of messages.
QString MonitoringText(int frequency, int messageCount);

// The record a command sends on the chosen channel (CommandDesc::Gprs or
// CommandDesc::Sms). Monitoring uses frequency and messageCount. The
// read-recorder record always goes as an SMS record. None when the command
// has no text for the unit: monitoring and the position query are defined
// only for SMS and GPRS units.
std::optional<CommandDesc> BuildCommand(Command command, qint32 channel, bool smsOrGprsUnit, int frequency = 0,
                                        int messageCount = 0);

// Sends one record to one object's unit and waits for the server's answer.
// Shows the not-signed-in or the communication error itself; true only when
// the server answered.
bool SendDeviceCommand(int objectId, const CommandDesc &record);

// The click of a command item for the object (id -1: nothing). The
// acknowledgement "Zlecenie wysłania wiadomości zostało przyjęte!" follows
// only a command the server answered. parent owns the monitoring dialog.
void Execute(Command command, int objectId, QWidget *parent = nullptr);

} // namespace DeviceCommands
