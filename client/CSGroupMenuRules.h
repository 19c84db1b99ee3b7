#pragma once
// Which of the main window's menu items and buttons are shown or enabled.
// Several events change them: the fleet-management setting at construction,
// the companion programs found at construction, every successful login (its
// privileges), and the opening and closing of history windows. The state is
// plain data; the window copies it onto its actions after each event.
//
// Privilege bytes come from the login answer: byte 0 0x04 object data,
// 0x10 device commands, 0x20 history and alarms, 0x40 position queries,
// 0x80 reports; byte 1 0x01 alarm rules and input configuration.

#include <array>
#include <cstdint>

using PrivilegeBytes = std::array<uint8_t, 4>;

namespace Privilege {
constexpr uint8_t ObjectData = 0x04;      // byte 0
constexpr uint8_t DeviceCommands = 0x10;  // byte 0
constexpr uint8_t HistoryAndAlarms = 0x20; // byte 0
constexpr uint8_t PositionQueries = 0x40; // byte 0
constexpr uint8_t Reports = 0x80;         // byte 0
constexpr uint8_t AlarmRules = 0x01;      // byte 1
} // namespace Privilege

struct CSGroupMenuState
{
    // Shown (true) or hidden; the defaults are the form's design.
    bool FleetManagmentMenu = false;
    bool VehicleFleetManagmentMenu = false;
    bool N4 = false;
    bool ToolsMenu = false;
    bool GroupAlarmsMenu = false;
    bool ReportsMenu = true;
    bool EditObjAlarmsMenu = true;
    bool EditCompanyAlarmsMenu = true;
    bool HistorySpeedButton = true;
    // Enabled (true) or disabled; the window disables it at construction.
    bool WindowMenuEnabled = false;
    // The GPS emulation items, enabled or disabled: the form's design is
    // the port-closed state.
    bool GpsEmulationStartMenu = true;
    bool GpsEmulationStopMenu = false;
    bool ConfigureGsmEmulationMenu = true;

    friend bool operator==(const CSGroupMenuState &, const CSGroupMenuState &) = default;
};

namespace CSGroupMenuRules {

// The three fleet-management items are shown when the setting is not 0.
void ApplyFleetManagement(CSGroupMenuState &state, int allowFleetManagement);

// Companion programs found installed: the rules program shows the group
// rules item; the reports or administration program shows the Tools menu;
// the reports program hides the built-in Reports menu.
void ApplyCompanionPrograms(CSGroupMenuState &state, bool rulesInstalled, bool reportsInstalled, bool adminInstalled);

// After every successful login: the alarm-rule items follow the alarm-rules
// privilege; the Reports menu stays shown only when it is shown already and
// the reports privilege is granted (a login never shows it again).
void ApplyLoginPrivileges(CSGroupMenuState &state, const PrivilegeBytes &privileges);

// At the end of a successful login: without the history privilege the
// history button is hidden; it is never shown again.
void ApplyHistoryPrivilege(CSGroupMenuState &state, const PrivilegeBytes &privileges);

// The Window menu is enabled while history windows are open.
void ApplyHistoryWindowCount(CSGroupMenuState &state, int openHistoryWindows);

// The GPS emulation port: closed, Start and Konfiguracja enabled and Stop
// disabled; open, the other way round.
void ApplyGpsEmulationPort(CSGroupMenuState &state, bool portOpen);

} // namespace CSGroupMenuRules
