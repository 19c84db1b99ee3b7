#pragma once
// Kept across the tests of a program that links the records library (see
// KeptState.h): the live-state store, the driver and group dictionaries and
// the coordinate format.
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "records/GeoCoord.h"
#include "tests/support/KeptState.h"

namespace TestEnv {

inline const bool kKeptRecordsState = [] {
    KeepVariableAcrossTests(ObjectDataStore);
    KeepVariableAcrossTests(DriverDictionary);
    KeepVariableAcrossTests(GroupDictionary);
    KeepVariableAcrossTests(CoordinateFormat::Global());
    return true;
}();

} // namespace TestEnv
