#!/usr/bin/env bash
# Times each step of .ci/run on a fresh clone, pinned to a few cores, the way
# a new CI machine sees it: packages installed, compiler cache empty.
#
#   scripts/ci-timings.sh [commit] [options]
#
#   commit           what to clone (default HEAD of this checkout)
#   --repo DIR       the repository to clone from (default this checkout)
#   --cores LIST     cores to pin to, as for taskset -c (default 0,1)
#   --jobs N         parallel jobs (default: the number of cores in LIST)
#   --warm           afterwards remove the build folders and run every step
#                    again with the compiler cache the first run filled
#   --keep           keep the clone and its logs (default: only the logs)
#   --out DIR        where the logs go (default a temp folder, printed)
#   --steps "A B"    only these make targets of .ci/run, in its order
#                    (default every step)
#
# Every step runs even when one before it fails; the table shows each exit
# status. The ctest rows are the tests' own share of a step ("Total Test time"
# of ctest), the rest of a step is configure and build.
set -uo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
REPO=$HERE
COMMIT=HEAD
CORES=0,1
JOBS=""
WARM=0
KEEP=0
OUT=""
ONLY=""
while [ $# -gt 0 ]; do
  case $1 in
    --repo) REPO=$2; shift 2 ;;
    --cores) CORES=$2; shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    --warm) WARM=1; shift ;;
    --keep) KEEP=1; shift ;;
    --out) OUT=$2; shift 2 ;;
    --steps) ONLY=" $2 "; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) COMMIT=$1; shift ;;
  esac
done
if [ -z "$JOBS" ]; then
  JOBS=$(taskset -c "$CORES" nproc)
fi
SHA=$(git -C "$REPO" rev-parse --verify "$COMMIT^{commit}") || exit 2

WORK=$(mktemp -d /tmp/ci-timings.XXXXXX)
OUT=${OUT:-$WORK/logs}
mkdir -p "$OUT"
SRC=$WORK/src
cleanup() { if [ "$KEEP" = 0 ]; then rm -rf "$SRC" "$WORK/ccache"; fi; }
trap cleanup EXIT

git clone -q --no-checkout "$REPO" "$SRC" && git -C "$SRC" checkout -q "$SHA" || exit 2

# A compiler cache of its own, empty at the start; nothing from the caller's
# environment chooses a launcher.
export CCACHE_DIR=$WORK/ccache
mkdir -p "$CCACHE_DIR"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER CCACHE_CONFIGPATH
export QT_QPA_PLATFORM=offscreen

# The steps of .ci/run, in its order.
STEPS=()
while read -r line; do
  case $line in
    make\ *)
      step=${line#make }
      if [ -z "$ONLY" ] || [[ $ONLY == *" $step "* ]]; then STEPS+=("$step"); fi
      ;;
  esac
done < "$SRC/.ci/run"

declare -A SECS RC TESTSECS
now() { date +%s.%N; }
run_round() {
  local round=$1 step t0 t1 log
  for step in "${STEPS[@]}"; do
    log="$OUT/$round-${step// /_}.log"
    echo "[$(date +%H:%M:%S)] $round: make $step (taskset -c $CORES, JOBS=$JOBS) -> $log" >&2
    t0=$(now)
    (cd "$SRC" && taskset -c "$CORES" make $step JOBS="$JOBS") >"$log" 2>&1
    RC[$round/$step]=$?
    t1=$(now)
    SECS[$round/$step]=$(echo "$t1 - $t0" | bc)
    TESTSECS[$round/$step]=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" | tail -n1)
  done
}

fmt() { # seconds -> m:ss
  [ -z "${1:-}" ] && { echo "-"; return; }
  local s
  s=$(printf '%.0f' "$1")
  printf '%d:%02d' $((s / 60)) $((s % 60))
}

table() {
  local round=$1 step total=0
  printf '\n%s  (%s, cores %s, JOBS=%s, %s compiler cache)\n' "$round" "${SHA:0:7}" "$CORES" "$JOBS" \
    "$([ "$round" = cold ] && echo empty || echo warm)"
  printf '| %-14s | %8s | %11s | %6s |\n' step 'wall' 'of it ctest' status
  printf '|%s|%s|%s|%s|\n' '----------------' '----------' '-------------' '--------'
  for step in "${STEPS[@]}"; do
    printf '| %-14s | %8s | %11s | %6s |\n' "make $step" "$(fmt "${SECS[$round/$step]}")" \
      "$(fmt "${TESTSECS[$round/$step]}")" "${RC[$round/$step]}"
    total=$(echo "$total + ${SECS[$round/$step]}" | bc)
  done
  printf '| %-14s | %8s | %11s | %6s |\n' ".ci/run total" "$(fmt "$total")" "" ""
}

echo "ci-timings: ${SHA:0:12} in $SRC, logs in $OUT" >&2
run_round cold
if [ "$WARM" = 1 ]; then
  (cd "$SRC" && make clean >/dev/null 2>&1; rm -rf build build-asan build-tsan)
  run_round warm
fi
{
  table cold
  [ "$WARM" = 1 ] && table warm
  echo
  echo "ccache: $(CCACHE_DIR=$CCACHE_DIR ccache -s 2>/dev/null | grep -E '^(Hits|Misses|Cacheable)' | tr -s ' ' | paste -sd ';')"
} | tee "$OUT/table.txt"
