#pragma once
// Kept across the tests of a program that links the map engine (see
// KeptState.h): which push-pin database is the global one.
#include "libwin/MapPushpinDatabase.h"
#include "tests/support/KeptState.h"

namespace TestEnv {

inline const bool kKeptMapState = [] {
    KeepVariableAcrossTests(MapGlobalPushpinDatabase);
    return true;
}();

} // namespace TestEnv
