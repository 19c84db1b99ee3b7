// No cases: the process-wide state that every case of this program leaves
// as it found it (tests/support/KeptMapState.h, put back by the shared test main).
#include "tests/support/KeptMapState.h"
