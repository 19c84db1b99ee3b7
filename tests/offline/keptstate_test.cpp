// No cases: the process-wide state that every case of this program leaves
// as it found it (tests/support/KeptOfflineState.h, put back by the shared test main).
#include "tests/support/KeptOfflineState.h"
