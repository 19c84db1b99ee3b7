#!/usr/bin/env bash
# Times a newcomer's `make run`: a fresh clone of REV (a commit or branch of
# this repository) in a folder of its own under /tmp, an empty compiler cache,
# `make run JOBS=JOBS` pinned to CPUS (taskset), under a virtual X server of
# its own. Prints the seconds from the start of `make run` to the login window
# ("Logowanie") being shown, the build steps run before it, and the machine's
# load average at the start and at that moment; then ends the demo and
# removes the folder (KEEP=1 keeps it, with make.log).
#
#   scripts/time-first-run.sh REV [CPUS] [JOBS] [LIMIT_SECONDS]
#
# Two runs side by side on disjoint cores compare two commits under the
# same conditions:
#   scripts/time-first-run.sh e656aea 0,1 & scripts/time-first-run.sh HEAD 2,3 & wait
set -euo pipefail
REV=${1:?usage: $0 REV [CPUS] [JOBS] [LIMIT_SECONDS]}
CPUS=${2:-0,1}
JOBS=${3:-2}
LIMIT=${4:-3600}
HERE=$(cd "$(dirname "$0")/.." && pwd)
COMMIT=$(git -C "$HERE" rev-parse --verify "$REV^{commit}")

WORK=$(mktemp -d /tmp/orvel-first-run.XXXXXX)
xvfb_pid=""
make_pid=""
finish() {
  # Only what this script started: the demo's process group, then the X server.
  if [ -n "$make_pid" ]; then
    kill -TERM -- "-$make_pid" 2>/dev/null || true
    wait "$make_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "${KEEP:-0}" = 1 ]; then
    echo "kept: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap finish EXIT

git clone -q --no-checkout "$HERE" "$WORK/src"
git -C "$WORK/src" checkout -q "$COMMIT"
mkdir "$WORK/ccache"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISPLAY_NUMBER=$(head -n1 "$WORK/display")
[ -n "$DISPLAY_NUMBER" ] || { echo "Xvfb did not start" >&2; exit 1; }

# Ports nobody listens on, so that the demo starts servers of its own.
read -r FAKE NAV < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

load_start=$(cut -d" " -f1-3 /proc/loadavg)
# A process group of its own (job control), ended as a whole at the finish.
set -m
started=$(date +%s.%N)
(cd "$WORK/src" && exec env DISPLAY=":$DISPLAY_NUMBER" CCACHE_DIR="$WORK/ccache" NAV_PORT="$NAV" \
   taskset -c "$CPUS" make run JOBS="$JOBS" FAKE_PORT="$FAKE") >"$WORK/make.log" 2>&1 &
make_pid=$!
set +m

shown=""
while :; do
  now=$(date +%s.%N)
  if DISPLAY=":$DISPLAY_NUMBER" xdotool search --onlyvisible --name '^Logowanie$' >/dev/null 2>&1; then
    shown=$now
    break
  fi
  if ! kill -0 "$make_pid" 2>/dev/null; then
    echo "make run ended before the login window:" >&2
    tail -n 20 "$WORK/make.log" >&2
    exit 1
  fi
  if python3 -c "import sys; sys.exit(0 if $now - $started > $LIMIT else 1)"; then
    echo "no login window after $LIMIT s" >&2
    exit 1
  fi
  sleep 0.25
done
load_end=$(cut -d" " -f1-3 /proc/loadavg)
steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$WORK/make.log" | tail -n1 || true)
python3 -c "print('%s %s cpus=%s jobs=%s: login window after %.0f s; build steps %s; load %s -> %s'
  % ('$REV', '${COMMIT:0:10}', '$CPUS', '$JOBS', $shown - $started, '$steps' or '-', '$load_start', '$load_end'))"
