#!/usr/bin/env bash
# Builds the test programs labelled "threads" in a ThreadSanitizer build and
# runs them. Usage: scripts/tsan-run.sh <configured tsan build dir> [jobs]
set -euo pipefail
BUILD=${1:?usage: tsan-run.sh <build dir> [jobs]}
JOBS=${2:-$(nproc)}
SRC=$(cd "$(dirname "$0")/.." && pwd)
cd "$BUILD"
# orvel_threads_tests depends on every program with tests labelled threads.
cmake --build . -j "$JOBS" --target orvel_threads_tests
if [ -z "$(ctest -N -L threads | grep -E '^ *Test *#')" ]; then
  echo "no tests labelled threads"; exit 0
fi
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$SRC/tests/tsan.supp"
ctest --output-on-failure -j "$JOBS" --timeout 900 -L threads
