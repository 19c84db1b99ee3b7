#pragma once
// Kept across the tests of a program that links the history viewer (see
// KeptState.h): beside the records and the map, the record databases'
// process-wide settings and the history windows' settings and map hooks.
#include "offline/AlarmDatabase.h"
#include "offline/HistorySettings.h"
#include "tests/support/KeptMapState.h"
#include "tests/support/KeptRecordsState.h"

namespace TestEnv {

inline const bool kKeptOfflineState = [] {
    KeepAcrossTests([] {
        const AlarmDatabaseSettings settings = AlarmDatabase::GetSettings();
        return Restore([settings] { AlarmDatabase::SetSettings(settings); });
    });
    KeepVariableAcrossTests(HistorySettings::Get());
    KeepVariableAcrossTests(HistoryMapHooks::Get());
    return true;
}();

} // namespace TestEnv
