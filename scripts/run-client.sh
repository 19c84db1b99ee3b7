#!/usr/bin/env bash
# Starts OrvelClient as a demonstration: the fake monitoring server on
# 127.0.0.1:PORT and the stand-in navigation server on 127.0.0.1:NAV_PORT
# (each unless something listens there already), and demo settings that
# point the client at both, switch route planning and address search on and
# show the whole fleet at the first login.
#
# The settings live in a registry of the demo's own ($BUILD_DIR/demo-registry,
# or the folder ORVEL_REGISTRY_DIR names), so a real installation's settings
# and the program's defaults stay as they are.
set -euo pipefail
BUILD_DIR=${1:-build}
PORT=${2:-9100}
HERE=$(cd "$(dirname "$0")/.." && pwd)
NAV_PORT=${NAV_PORT:-9498}
export ORVEL_REGISTRY_DIR=${ORVEL_REGISTRY_DIR:-$HERE/$BUILD_DIR/demo-registry}
python3 "$HERE/scripts/demo-settings.py" "$ORVEL_REGISTRY_DIR" --server-port "$PORT" --nav-port "$NAV_PORT"

FAKE="$HERE/tools/fake_server/fake_server.py"
fake_pid=""
if [ -f "$FAKE" ] && ! (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; then
  # The login dialog offers the default company and user with an empty
  # password; this demo server accepts exactly that as well. Its server
  # window comes once, at sign-in.
  python3 "$FAKE" --port "$PORT" --log "$HERE/$BUILD_DIR/fake_server.log" --account dalvostrem:demo: \
    --windows login &
  fake_pid=$!
  sleep 0.5
fi
NAV="$HERE/tools/nav_server/nav_server.py"
nav_pid=""
if [ -f "$NAV" ] && ! (exec 3<>/dev/tcp/127.0.0.1/"$NAV_PORT") 2>/dev/null; then
  python3 "$NAV" --port "$NAV_PORT" > /dev/null &
  nav_pid=$!
fi
trap '[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null; [ -n "$nav_pid" ] && kill "$nav_pid" 2>/dev/null; true' EXIT
# The installation folder (InstallDir, default ".") holds config.bin.
cd "$HERE/$BUILD_DIR/client"
./OrvelClient "${@:3}"
