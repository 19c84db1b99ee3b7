// No cases: the process-wide state that every case of this program leaves
// as it found it (tests/support/KeptMapState.h and KeptRecordsState.h, put
// back by the shared test main). The map panel's settings dialog sets the
// coordinate format for the whole program.
#include "tests/support/KeptMapState.h"
#include "tests/support/KeptRecordsState.h"
