#!/usr/bin/env bash
# Starts OrvelClient as a demonstration: the fake monitoring server on
# 127.0.0.1:PORT and the stand-in navigation server on 127.0.0.1:NAV_PORT
# (each unless something listens there already), and demo settings that
# point the client at both, switch route planning and address search on and
# show the whole fleet at the first login.
#
#   scripts/run-client.sh [--config] BUILD_DIR PORT [program arguments...]
#
# With --config it starts OrvelConfig on the same settings instead, with the
# stand-in translation-download server on 127.0.0.1:TRS_PORT (unless
# something listens there already) publishing tools/translation_server/demo/,
# so that its download has something to fetch.
#
# The settings live in a registry of the demo's own ($BUILD_DIR/demo-registry,
# or the folder ORVEL_REGISTRY_DIR names), so a real installation's settings
# and the program's defaults stay as they are.
#
# The servers started here are stopped when the program ends, however it
# ends and whichever of them has ended already; the exit status is the
# program's own.
set -euo pipefail
PROGRAM=client
if [ "${1:-}" = --config ]; then
  PROGRAM=config
  shift
fi
BUILD_DIR=${1:-build}
PORT=${2:-9100}
HERE=$(cd "$(dirname "$0")/.." && pwd)
NAV_PORT=${NAV_PORT:-9498}
TRS_PORT=${TRS_PORT:-9480}
export ORVEL_REGISTRY_DIR=${ORVEL_REGISTRY_DIR:-$HERE/$BUILD_DIR/demo-registry}
python3 "$HERE/scripts/demo-settings.py" "$ORVEL_REGISTRY_DIR" --server-port "$PORT" --nav-port "$NAV_PORT" \
  --translation-port "$TRS_PORT" --install-dir "$HERE/$BUILD_DIR/client"

started=()
stop_servers() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_servers EXIT

listening() {
  (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null
}

if [ "$PROGRAM" = client ]; then
  FAKE="$HERE/tools/fake_server/fake_server.py"
  if [ -f "$FAKE" ] && ! listening "$PORT"; then
    # The login dialog offers the default company and user with an empty
    # password; this demo server accepts exactly that as well. Its server
    # window comes once, at sign-in.
    python3 "$FAKE" --port "$PORT" --log "$HERE/$BUILD_DIR/fake_server.log" --account dalvostrem:demo: \
      --windows login &
    started+=($!)
    sleep 0.5
  fi
  NAV="$HERE/tools/nav_server/nav_server.py"
  if [ -f "$NAV" ] && ! listening "$NAV_PORT"; then
    python3 "$NAV" --port "$NAV_PORT" > /dev/null &
    started+=($!)
  fi
  # The installation folder (InstallDir) holds config.bin.
  cd "$HERE/$BUILD_DIR/client"
  run=(./OrvelClient)
else
  TRS="$HERE/tools/translation_server/translation_server.py"
  if [ -f "$TRS" ] && ! listening "$TRS_PORT"; then
    # The account the demo settings name (TranslationUser, TranslationPassword).
    python3 "$TRS" --port "$TRS_PORT" --root "$HERE/tools/translation_server/demo" \
      --user demo --password demo --log "$HERE/$BUILD_DIR/translation_server.log" > /dev/null &
    started+=($!)
  fi
  cd "$HERE/$BUILD_DIR/config"
  run=(./OrvelConfig)
fi

status=0
"${run[@]}" "${@:3}" || status=$?
exit "$status"
