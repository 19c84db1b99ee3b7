#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time and fails on any
# finding (a crash, a sanitizer report, a broken property, a timeout or a
# memory blow-up).
#
#   scripts/fuzz-run.sh <build dir> [seconds per target] [parallel runs]
#
# Each target starts from a scratch copy of its seed corpus (the tree is never
# written and nothing is kept between runs) with its dictionary when there is
# one, and with the libFuzzer flags of tests/fuzz/<name>.options when there is
# one (one flag a line; a -max_len there replaces the default of 64 KB).
# Crashing inputs land in <build dir>/fuzz-findings/<name>/; once the fault
# is mended, copy the input to tests/fuzz/regressions/<name>/.
set -uo pipefail

BUILD=${1:?usage: fuzz-run.sh <build dir> [seconds] [jobs]}
SECONDS_PER_TARGET=${2:-20}
JOBS=${3:-$(nproc)}
SRC=$(cd "$(dirname "$0")/.." && pwd)
FUZZ_DIR="$BUILD/tests/fuzz"
FINDINGS="$BUILD/fuzz-findings"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
rm -rf "$FINDINGS"
mkdir -p "$FINDINGS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local bin=$1 name corpus dict opts maxlen log
  name=$(basename "$bin"); name=${name#fuzz_}
  corpus="$WORK/$name"; mkdir -p "$corpus" "$FINDINGS/$name"
  [ -d "$SRC/tests/fuzz/corpus/$name" ] && cp -r "$SRC/tests/fuzz/corpus/$name/." "$corpus/"
  [ -d "$SRC/tests/fuzz/regressions/$name" ] && cp -r "$SRC/tests/fuzz/regressions/$name/." "$corpus/"
  dict=()
  [ -f "$SRC/tests/fuzz/$name.dict" ] && dict=(-dict="$SRC/tests/fuzz/$name.dict")
  opts=()
  [ -f "$SRC/tests/fuzz/$name.options" ] && mapfile -t opts < <(grep -v '^[[:space:]]*\(#\|$\)' "$SRC/tests/fuzz/$name.options")
  maxlen=(-max_len=65536)
  printf '%s\n' "${opts[@]}" | grep -q '^-max_len=' && maxlen=()
  log="$FINDINGS/$name.log"
  if "$bin" "${dict[@]}" -max_total_time="$SECONDS_PER_TARGET" -timeout=30 -rss_limit_mb=2560 \
       "${maxlen[@]}" "${opts[@]}" -print_final_stats=1 -artifact_prefix="$FINDINGS/$name/" "$corpus" >"$log" 2>&1; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FINDING (see $log)"; tail -n 40 "$log"; return 1
  fi
}
export -f run_one
export WORK FINDINGS SRC SECONDS_PER_TARGET

targets=$(find "$FUZZ_DIR" -maxdepth 1 -type f -name 'fuzz_*' ! -name 'fuzz_replay_*' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "no fuzz targets in $FUZZ_DIR (configure with -DORVEL_FUZZ=ON)"; exit 1
fi
echo "$targets" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}
