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

# The packages of the list not installed yet, into `missing`.
find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != *"install ok installed"* ]]; then
      missing+=("$p")
    fi
  done
}
find_missing
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lists or dpkg meanwhile (a second run
# of this script on a fresh machine, the system's own updates): wait for it
# while it lasts, then install what it has left missing. Any other failure
# ends the script at once.
exec 3>&1
said=
for ((tries = 0; ; tries++)); do
  rc=0
  err=$({ apt-get -o DPkg::Lock::Timeout=60 update -qq &&
    apt-get -o DPkg::Lock::Timeout=60 install -y -qq --no-install-recommends "${missing[@]}"; } 2>&1 1>&3) || rc=$?
  [ "$rc" -ne 0 ] || break
  if [[ $err != *"Could not get lock"* ]] || [ "$tries" -ge 120 ]; then
    printf '%s\n' "$err" >&2
    echo "install-deps: installing ${missing[*]} failed (exit $rc)" >&2
    exit "$rc"
  fi
  [ -n "$said" ] || { echo "install-deps: another install holds the package lock; waiting for it" >&2; said=1; }
  sleep 5
  find_missing
  [ ${#missing[@]} -gt 0 ] || exit 0
done
[ -z "$err" ] || printf '%s\n' "$err" >&2
