// No cases: the process-wide state that every case of this program leaves
// as it found it (tests/support/KeptClientState.h, put back by the shared test main).
#include "tests/support/KeptClientState.h"
