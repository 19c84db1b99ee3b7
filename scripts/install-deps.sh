#!/usr/bin/env bash
# Installs whatever of the build and test dependencies is missing (Debian 12).
# Both the test and the run commands call it; it does nothing when all is present.
set -euo pipefail

PACKAGES=(
  build-essential clang cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  qt6-translations-l10n
  qt6-serialport-dev qt6-multimedia-dev qt6-charts-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libxml2-dev libxslt1-dev
  qtkeychain-qt6-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
  socat strace
  xvfb xauth xdotool imagemagick x11-apps x11-xserver-utils openbox
  fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
