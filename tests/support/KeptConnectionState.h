#pragma once
// Kept across the tests of a program that links the connection (see
// KeptState.h): the global connection (one a test created goes with the
// test: the next test meets none, as the program does at its start), the
// waits' progress sink and the handler of termination requests.
#include "connection/AppTerminate.h"
#include "connection/CSConnection.h"
#include "tests/support/KeptRecordsState.h"

namespace TestEnv {

inline const bool kKeptConnectionState = [] {
    KeepAcrossTests([] {
        CSConnection *const before = CSConnection::Instance();
        return Restore([before] {
            CSConnection *const now = CSConnection::Instance();
            if (now && now != before)
                delete now;
        });
    });
    KeepAcrossTests([] {
        CSConnection::ProgressSink *const sink = CSConnection::GetProgressSink();
        return Restore([sink] { CSConnection::SetProgressSink(sink); });
    });
    KeepAcrossTests([] {
        AppTerminate::Handler handler = AppTerminate::setHandler({});
        AppTerminate::setHandler(handler);
        return Restore([handler] { AppTerminate::setHandler(handler); });
    });
    return true;
}();

} // namespace TestEnv
