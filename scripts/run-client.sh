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
  python3 "$FAKE" --port "$PORT" --log "$HERE/$BUILD_DIR/fake_server.log" &
  fake_pid=$!
  trap '[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true' EXIT
  sleep 0.5
fi
# The installation folder (InstallDir, default ".") holds config.bin.
cd "$HERE/$BUILD_DIR/client"
./OrvelClient "${@:3}"
