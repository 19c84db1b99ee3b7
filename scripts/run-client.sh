#!/usr/bin/env bash
# Starts OrvelClient. Until a real monitoring server is configured in the
# registry (OrvelServerAddress), a fake server is started on 127.0.0.1:PORT.
set -euo pipefail
BUILD_DIR=${1:-build}
PORT=${2:-9100}
HERE=$(cd "$(dirname "$0")/.." && pwd)
FAKE="$HERE/tools/fake_server/fake_server.py"
fake_pid=""
if [ -f "$FAKE" ] && ! (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; then
  # The login dialog offers the default company and user with an empty
  # password; this demo server accepts exactly that as well.
  python3 "$FAKE" --port "$PORT" --log "$HERE/$BUILD_DIR/fake_server.log" --account dalvostrem:demo: &
  fake_pid=$!
  trap '[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true' EXIT
  sleep 0.5
fi
# The stand-in navigation server on 127.0.0.1:NAV_PORT (default 9498), for
# route planning and address search once the client's registry names it
# (NavigationServerHost "127.0.0.1", ServerGeocoder 1).
NAV="$HERE/tools/nav_server/nav_server.py"
NAV_PORT=${NAV_PORT:-9498}
nav_pid=""
if [ -f "$NAV" ] && ! (exec 3<>/dev/tcp/127.0.0.1/"$NAV_PORT") 2>/dev/null; then
  python3 "$NAV" --port "$NAV_PORT" > /dev/null &
  nav_pid=$!
fi
trap '[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null; [ -n "$nav_pid" ] && kill "$nav_pid" 2>/dev/null; true' EXIT
# The installation folder (InstallDir, default ".") holds config.bin.
cd "$HERE/$BUILD_DIR/client"
./OrvelClient "${@:3}"
