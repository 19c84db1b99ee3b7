#pragma once
// Process-wide state that every test must leave as it found it. CTest runs
// each case in a process of its own, but a test program run whole (all its
// cases in one process, scripts/run-whole.sh) meets in each case what the
// cases before it left: the global connection, the live-state store, the
// push-pin database, the handlers. The shared test main saves every piece
// registered here before each test suite and each test and puts it back
// after it (once its fixture is gone, and after the suite's own tear-down),
// so no case depends on which ran before it.
//
// A program registers the pieces of the libraries it links, once, at static
// initialisation (see tests/support/KeptClientState.h):
//     const bool kept = (TestEnv::KeepAcrossTests(...), true);
#include <functional>
#include <utility>

namespace TestEnv {

using Restore = std::function<void()>;

// save runs before each test and returns what puts the state back.
void KeepAcrossTests(std::function<Restore()> save);

// A variable that can be copied: its value is put back after each test.
template <typename T>
void KeepVariableAcrossTests(T &variable)
{
    KeepAcrossTests([&variable] {
        return Restore([&variable, saved = variable]() mutable { variable = saved; });
    });
}

// Used by the test main: save at the start of a level (suite, test),
// restore at its end; levels nest.
void SaveKeptState();
void RestoreKeptState();

} // namespace TestEnv
