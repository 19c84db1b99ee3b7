#!/usr/bin/env bash
# Runs every GoogleTest program of a build whole: all its cases in one
# process, in their order, as a user of the program's classes would meet
# them. CTest runs each case in a process of its own, which hides a case
# that leaves process-wide state (the global connection, the live-state
# store, the push-pin database, handlers, settings) different from how it
# found it; here the next case meets that state and fails.
#
#   scripts/run-whole.sh <build dir> [jobs]
#
# The programs are the <name>_tests of tests/ (the end-to-end tests, the
# test peers' own tests and the fuzz replays already run whole under CTest).
# Each program's output goes to <build dir>/whole-logs/<program>.log; a
# failing program's summary is printed. A program that fails is run once
# more, as `make test` repeats a failing case (a real server may miss a
# deadline on a loaded machine); a case that leaves state behind fails the
# same way again. Fails when any program fails twice.
#
# Each program runs with a home folder of its own, empty, and without the
# XDG folder variables, as under CTest (cmake/OrvelUserHome.cmake): a
# program that writes anything there (into what would be the user's own
# settings, data or cache) fails, with the files it wrote listed.
set -uo pipefail
BUILD=${1:?usage: run-whole.sh <build dir> [jobs]}
JOBS=${2:-$(nproc)}
BUILD=$(cd "$BUILD" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
# A whole program runs its cases one after another; the slowest takes some
# minutes on a loaded machine.
PROGRAM_TIMEOUT=${PROGRAM_TIMEOUT:-1800}
LOGS="$BUILD/whole-logs"
mkdir -p "$LOGS"

mapfile -t PROGRAMS < <(find "$BUILD/tests" -mindepth 2 -maxdepth 2 -type f -perm -u+x -name '*_tests' | sort)
if [ ${#PROGRAMS[@]} -eq 0 ]; then
  echo "no test programs under $BUILD/tests" >&2
  exit 1
fi

run_once() {
  # As CTest runs the cases: from the program's folder, with its variables.
  local home status written
  home=$(mktemp -d "${TMPDIR:-/tmp}/orvel-whole-home-XXXXXX") || return 1
  (cd "$(dirname "$1")" &&
     env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
       QT_QPA_PLATFORM=offscreen ORVEL_SOURCE_DIR="$SRC" ORVEL_BINARY_DIR="$BUILD" \
       timeout -k 10 "$PROGRAM_TIMEOUT" "$1" --gtest_brief=1) >"$2" 2>&1
  status=$?
  written=$(cd "$home" && find . -mindepth 1 | sort)
  rm -rf "$home"
  if [ -n "$written" ]; then
    printf '[  FAILED  ] wrote into the user'"'"'s home folder:\n%s\n' "$written" >>"$2"
    return 1
  fi
  return $status
}

run_one() {
  local exe=$1 name log
  name=$(basename "$exe")
  log="$LOGS/$name.log"
  if run_once "$exe" "$log"; then
    echo "PASS $name"
    return 0
  fi
  echo "FAIL $name (log $log)"
  grep -E '^\[  FAILED  \]' "$log" | sort -u | head -60
  if run_once "$exe" "$log.again"; then
    echo "PASS $name when run again"
    return 0
  fi
  echo "FAIL $name again (log $log.again)"
  grep -E '^\[  FAILED  \]' "$log.again" | sort -u | head -60
  return 1
}
export -f run_once run_one
export LOGS SRC BUILD PROGRAM_TIMEOUT

printf '%s\n' "${PROGRAMS[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}
rc=$?
if [ $rc -ne 0 ]; then
  echo "some test programs failed when run whole" >&2
  exit 1
fi
echo "all ${#PROGRAMS[@]} test programs passed run whole"
