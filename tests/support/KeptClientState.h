#pragma once
// Kept across the tests of a program that links the whole client (see
// KeptState.h): beside the connection and the history viewer's pieces, the
// settings the main window reads into globals and its way of ending the
// process.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "tests/support/KeptConnectionState.h"
#include "tests/support/KeptOfflineState.h"

namespace TestEnv {

inline const bool kKeptClientState = [] {
    KeepVariableAcrossTests(GpsTimeCorrection);
    KeepVariableAcrossTests(SampleDiffTime);
    KeepVariableAcrossTests(MinFuelFillings);
    KeepVariableAcrossTests(AnimationDelay);
    KeepVariableAcrossTests(MapVisualizeInput1);
    KeepVariableAcrossTests(MapVisualizeInput2);
    KeepVariableAcrossTests(MapIconType);
    KeepVariableAcrossTests(TCSGroupForm::ExitProcess);
    return true;
}();

} // namespace TestEnv
