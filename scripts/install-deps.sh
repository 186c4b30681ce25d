#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when missing.
#   install-deps.sh game   what the game build needs to build and run (`make run`, `make game`)
#   install-deps.sh test   that and what the tests, the sanitizer trees and the benchmarks need (`make test`)
# Installing needs root; with everything there, any user passes.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"

game=(cmake g++ make ninja-build pkg-config cc65 libstb-dev
  libsdl2-dev libimgui-dev libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  zenity fonts-lato fonts-noto-core fonts-vlgothic)
tests=(libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev clang libclang-rt-dev
  xvfb xauth xdotool x11-xserver-utils xfonts-base stress-ng valgrind)

case "${1:-test}" in
game) packages=("${game[@]}") ;;
test) packages=("${game[@]}" "${tests[@]}") ;;
*)
  echo "usage: install-deps.sh [game|test]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != *"install ok installed"* ]]; then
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
