#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, only when missing.
set -euo pipefail

packages=(cmake g++ make ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev cc65 libstb-dev
  libsdl2-dev libimgui-dev libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  xvfb xauth xdotool x11-xserver-utils zenity fonts-lato fonts-noto-core fonts-vlgothic
  nlohmann-json3-dev clang libclang-rt-dev stress-ng)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
