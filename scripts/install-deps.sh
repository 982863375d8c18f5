#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: when every package is present nothing is downloaded.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-speech-dev qt6-declarative-dev libgl-dev
  qt6-qpa-plugins libqt6svg6
  libsqlite3-dev sqlite3 libsodium-dev libbenchmark-dev
  clang llvm libclang-rt-14-dev clang-format
  openssh-server openssh-client
  xvfb xauth
  at-spi2-core dbus-daemon dbus-x11 python3-pyatspi gir1.2-atspi-2.0
  cups cups-client cups-filters poppler-utils fonts-dejavu-core
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
