#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build and fails on any finding (a crash, a
# sanitizer report, a broken property, a timeout or a memory blow-up).
#
#   scripts/fuzz-run.sh <build dir> fixed [parallel runs]
#   scripts/fuzz-run.sh <build dir> campaign <seconds per target> [parallel runs]
#
# fixed (`make fuzz`, CI): each target runs over its kept inputs (seed corpus
# and regressions) and then a fixed number of further runs from a fixed
# seed, so the same tree gives the same answer every time, however fast the
# machine: the target's count in tests/fuzz/fixed-runs, else FUZZ_RUNS
# (default 20000), from FUZZ_SEED (default 1).
#
# campaign (`make fuzz-campaign`): each target for the given time from a
# random seed, which the output names so that a finding can be run again
# (-seed=N); a longer search that may find what the fixed runs miss.
#
# Each target starts from a scratch copy of its inputs (the tree is never
# written and nothing is kept between runs) with its dictionary when there is
# one, and with the libFuzzer flags of tests/fuzz/<name>.options when there is
# one (one flag a line; a -max_len there replaces the default of 64 KB).
# Crashing inputs land in <build dir>/fuzz-findings/<name>/; once the fault
# is mended, copy the input to tests/fuzz/regressions/<name>/.
set -uo pipefail

usage() { echo "usage: fuzz-run.sh <build dir> fixed [jobs] | campaign <seconds> [jobs]" >&2; exit 2; }
BUILD=${1:-}
MODE=${2:-}
[ -n "$BUILD" ] || usage
case "$MODE" in
  fixed) JOBS=${3:-$(nproc)}; CAMPAIGN_SECONDS= ;;
  campaign) CAMPAIGN_SECONDS=${3:-}; JOBS=${4:-$(nproc)}
            [[ $CAMPAIGN_SECONDS =~ ^[1-9][0-9]*$ ]] || usage ;;
  *) usage ;;
esac
FUZZ_RUNS=${FUZZ_RUNS:-20000}
FUZZ_SEED=${FUZZ_SEED:-1}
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
  local bin=$1 name corpus dict opts maxlen runs log bound seed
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
  runs=$(awk -v n="$name" '$1 == n { print $2 }' "$SRC/tests/fuzz/fixed-runs" 2>/dev/null)
  if [ -n "$CAMPAIGN_SECONDS" ]; then
    seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
    bound=(-seed="$seed" -max_total_time="$CAMPAIGN_SECONDS")
  else
    seed=$FUZZ_SEED
    bound=(-seed="$seed" -runs="${runs:-$FUZZ_RUNS}")
  fi
  log="$FINDINGS/$name.log"
  if "$bin" "${dict[@]}" "${bound[@]}" -timeout=30 -rss_limit_mb=2560 \
       "${maxlen[@]}" "${opts[@]}" -print_final_stats=1 -artifact_prefix="$FINDINGS/$name/" "$corpus" >"$log" 2>&1; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, seed $seed)"
  else
    echo "fuzz $name: FINDING, seed $seed (see $log)"; tail -n 40 "$log"; return 1
  fi
}
export -f run_one
export WORK FINDINGS SRC CAMPAIGN_SECONDS FUZZ_RUNS FUZZ_SEED

targets=$(find "$FUZZ_DIR" -maxdepth 1 -type f -name 'fuzz_*' ! -name 'fuzz_replay_*' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "no fuzz targets in $FUZZ_DIR (configure with -DORVEL_FUZZ=ON)"; exit 1
fi
echo "$targets" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}
