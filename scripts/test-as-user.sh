#!/usr/bin/env bash
# Runs the tests that touch users, files and /proc once more as an ordinary
# user with umask 002 (Debian's default for a user), so that a test that holds
# only when run as root fails: the rows that need root skip with their reason,
# every other one must pass. Run as root after the tests are built; the user
# (kestrova-ci unless KESTROVA_TEST_USER names another) is made when missing.
#
#   scripts/test-as-user.sh [BUILD]   (BUILD defaults to build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build-asan}" && pwd)
user=${KESTROVA_TEST_USER:-kestrova-ci}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-as-user: run as root (it makes the user and runs the tests as that user)" >&2
  exit 2
fi
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)

# The user reads the build tree and the sources (fixtures, the test ROMs
# beside them): every folder above them is opened to be passed through, none
# to be changed.
for top in "$build" "$root" "$root/../shared"; do
  at=$top
  while [ "$at" != / ]; do
    [ -e "$at" ] && { [ -n "$(find "$at" -maxdepth 0 -perm -o+x)" ] || chmod o+x "$at"; }
    at=$(dirname "$at")
  done
done
if ! runuser -u "$user" -- test -x "$build/tests/core_tests"; then
  echo "test-as-user: $user cannot run the tests in $build" >&2
  exit 2
fi
# A folder of the user's own for the tests' files, which no one else may
# change (the system's temporary folder is open to all).
runuser -u "$user" -- mkdir -p -m 0700 "$home/tmp"

# program and the tests of it that touch users, files or /proc (the control
# port under load holds the game to its pace and runs alone elsewhere; the
# tests that start an X server are the GUI suite's).
runs=(
  "core_tests FileIo.*:*FileCases*:RingEvent.*"
  "host_tests *FileCases*:HostAtomicWrite.*:HostBatterySave.*:HostPaths.*:InputScriptFiles.*:ReplayQueue.*:ReplayLinks.*:ReplayPrune.*"
  "disk_tests *FileCases*:DiskBios.*"
  "menu_tests *FileCases*:StateSlots.*"
  "game_tests *FileCases*"
  "app_tests *FileCases*"
  "launcher_tests *FileCases*:LauncherWindowIni.*"
  "launcher_input_tests *FileCases*:BindFile*"
  "window_tests *FileCases*:ControlPort.*:ControlPortOwner.*:ControlPortFiles.*:ControlPortEndToEnd.*:ConfigIni*:WindowContentSize.*"
)
failed=()
for run in "${runs[@]}"; do
  program=${run%% *} filter=${run#* }
  [ -x "$build/tests/$program" ] || { echo "test-as-user: no $program in $build" >&2; failed+=("$program"); continue; }
  echo "test-as-user: $program as $user, umask 002"
  if ! runuser -u "$user" -- env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$home" \
      TMPDIR="$home/tmp" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
      bash -c 'umask 002 && cd "$HOME" && exec "$0" --gtest_brief=1 --gtest_filter="$1-*XServer*:*1920x1080Server*"' \
      "$build/tests/$program" "$filter"; then
    failed+=("$program")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-as-user: failed as $user: ${failed[*]}" >&2
  exit 1
fi
echo "test-as-user: every run passed as $user"
