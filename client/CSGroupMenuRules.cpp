/*
 * Pure rule functions, one per event, each setting only its own flags of CSGroupMenuState and
 * leaving the rest as they are. The result therefore depends on the order in which the events
 * arrive, and some rules only clear a flag, so a later call cannot restore it.
 */
#include "client/CSGroupMenuRules.h"

namespace CSGroupMenuRules {

void ApplyFleetManagement(CSGroupMenuState &state, int allowFleetManagement)
{
    const bool shown = allowFleetManagement != 0;
    state.FleetManagmentMenu = shown;
    state.VehicleFleetManagmentMenu = shown;
    state.N4 = shown;
}

void ApplyCompanionPrograms(CSGroupMenuState &state, bool rulesInstalled, bool reportsInstalled, bool adminInstalled)
{
    if (rulesInstalled)
        state.GroupAlarmsMenu = true;
    if (reportsInstalled) {
        state.ToolsMenu = true;
        // This comes after ToolsMenu is set. ApplyLoginPrivileges can only keep a false
        // ReportsMenu false, so the menu stays hidden through every later login.
        state.ReportsMenu = false;
    }
    if (adminInstalled)
        state.ToolsMenu = true;
}

void ApplyLoginPrivileges(CSGroupMenuState &state, const PrivilegeBytes &privileges)
{
    const bool rules = (privileges[1] & Privilege::AlarmRules) != 0;
    state.EditObjAlarmsMenu = rules;
    state.EditCompanyAlarmsMenu = rules;
    // ANDed with the current value: true plus byte 0 bit 0x80 stays true, while false stays false
    // whatever the bytes are.
    state.ReportsMenu = state.ReportsMenu && (privileges[0] & Privilege::Reports) != 0;
}

void ApplyHistoryPrivilege(CSGroupMenuState &state, const PrivilegeBytes &privileges)
{
    if ((privileges[0] & Privilege::HistoryAndAlarms) == 0)
        state.HistorySpeedButton = false;
}

void ApplyHistoryWindowCount(CSGroupMenuState &state, int openHistoryWindows)
{
    state.WindowMenuEnabled = openHistoryWindows > 0;
}

void ApplyGpsEmulationPort(CSGroupMenuState &state, bool portOpen)
{
    state.GpsEmulationStartMenu = !portOpen;
    state.ConfigureGsmEmulationMenu = !portOpen;
    state.GpsEmulationStopMenu = portOpen;
}

} // namespace CSGroupMenuRules
