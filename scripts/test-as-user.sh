#!/usr/bin/env bash
# Runs the tests that play a user, and those that touch files and /proc, once
# more as an ordinary user with umask 002 (Debian's default for a user), so
# that a test that holds only when run as root fails: the rows that need root
# skip with their reason, every other one must pass. Run as root after the
# tests are built. The user is played with ids no account or group holds
# (setpriv, as the tests play their own players): no account is made, and
# nothing of the machine's names it. Its home is a folder of the run's own in
# the build tree's scratch folder, a run folder held by its lock while the
# tests run (scripts/run-facts.sh hold), removed with all in it afterwards;
# one a killed run leaves is a dead run's, which the sweeps and the machine
# check judge by its free lock.
#
#   scripts/test-as-user.sh [BUILD]   (BUILD defaults to build-asan)
#
# The suites are found by scripts/user_suites.py: every suite of a test source
# that plays a user, placed in its program, and the further ones named below.
# Where a folder above the build tree, the sources or ../shared is closed to
# other users, the tests run in a mount namespace of their own in which a
# tmpfs covers the topmost such folder and the trees are put back at their own
# paths: no folder of the machine is opened for them.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
cd "$(dirname "$0")/.."
root=$(pwd -P)
build=$(cd "${1:-build-asan}" && pwd -P)

if [ "$(id -u)" -ne 0 ]; then
  echo "test-as-user: run as root (it runs the tests as another user)" >&2
  exit 2
fi

# The run folder, held while the tests run, made before anything else: the
# player's home lies in it.
if [ "${KESTROVA_TEST_AS_USER_HELD:-}" != 1 ]; then
  scratch=$(bash "$root/scripts/run-facts.sh" scratch "$build/tests")
  mkdir -p "$scratch"
  exec bash "$root/scripts/run-facts.sh" hold "$scratch" \
    env KESTROVA_TEST_AS_USER_HELD=1 bash "$root/scripts/test-as-user.sh" "$build"
fi

# Further suites that touch files or /proc without playing a user.
also=(ReplayQueue DiskBios WindowContentSize ControlPort 'ConfigIni*' 'BindFile*')
# Suites that play a user but are not run here, each with its reason.
leave=("ControlPortLoad=holds the game to its pace while clients load it, and runs alone in both trees")

# The trees the user reads: their folders from / down, and ../shared, which
# may be a link (followed to its target, which is read too).
shared="$(dirname "$root")/shared"
dirs=("$root" "$build")
links=()
if [ -L "$shared" ]; then
  links+=("$shared")
  if [ -d "$(readlink -f "$shared")" ]; then dirs+=("$(readlink -f "$shared")"); fi
elif [ -d "$shared" ]; then
  dirs+=("$shared")
fi

# The topmost folder above PATH that other users may not pass through; ""
# when every one may.
closed_above() {
  local at="" part rest=${1#/}
  while [ -n "$rest" ] && [ "$rest" != "${rest#*/}" ]; do
    part=${rest%%/*} rest=${rest#*/}
    at="$at/$part"
    [ -n "$(find "$at" -maxdepth 0 -perm -o+x)" ] || { echo "$at"; return; }
  done
  echo ""
}
# Whether PATH is COVER or lies in it.
under() { [ "$1" = "$2" ] || [ "${1#"$2"/}" != "$1" ]; }

covers=()
for item in "${dirs[@]}" "${links[@]}"; do
  top=$(closed_above "$item")
  [ -n "$top" ] || continue
  seen=0
  for c in "${covers[@]}"; do under "$top" "$c" && seen=1; done
  [ $seen = 1 ] || covers+=("$top")
done

# The player's home lies where no one but root and the runner may change a
# folder above it (run-facts' one rule: each is root's or the runner's, and
# one others may write to is sticky; the file layer counts what lies below
# another's as anyone's choice, the tests' guarded folders need a place that
# is not, and such a user could turn root's chown of the home onto another
# file): where the build tree lies below one (in a tree another user owns,
# say), the home is made in a tmpfs of the run's own over an empty folder of
# root's that no tree lies in, in the mount namespace; where none can be had,
# the run folder, which is said.
exposed_above() {
  bash "$root/scripts/run-facts.sh" kept "$1" 2>/dev/null || true
}
home_cover=""
exposed=$(exposed_above "$KESTROVA_RUN_FOLDER")
if [ -n "$exposed" ]; then
  # The places the tests' players' place may cover (run-facts' list).
  for c in $(bash "$root/scripts/run-facts.sh" player-places); do
    bash "$root/scripts/run-facts.sh" fits-players-place "$c" >/dev/null || continue
    clash=0
    for d in "${dirs[@]}" "${links[@]}"; do under "$d" "$c" && clash=1; done
    [ $clash = 1 ] || { home_cover=$c; break; }
  done
  if [ -n "$home_cover" ] && [ "${KESTROVA_TEST_AS_USER_COVERED:-}" != 1 ] && ! unshare -m true 2>/dev/null; then
    home_cover=""
  fi
fi

if { [ ${#covers[@]} -gt 0 ] || [ -n "$home_cover" ]; } && [ "${KESTROVA_TEST_AS_USER_COVERED:-}" != 1 ]; then
  exec unshare -m --propagation private -- env KESTROVA_TEST_AS_USER_COVERED=1 \
    bash "$root/scripts/test-as-user.sh" "$build"
fi
if [ ${#covers[@]} -gt 0 ]; then
  # Each tree is held open before any folder is covered, then put back at
  # its path in the tmpfs; the folders made on the way are root's, 0755.
  umask 022
  declare -A held=() target=()
  for d in "${dirs[@]}"; do exec {fd}<"$d"; held[$d]=$fd; done
  for l in "${links[@]}"; do target[$l]=$(readlink "$l"); done
  for c in "${covers[@]}"; do
    mount -t tmpfs -o mode=0755 kestrova-reach "$c"
    echo "test-as-user: $c covered by a tmpfs of this run's own (closed to other users)"
  done
  placed=()
  while IFS= read -r d; do
    inside=0
    for p in "${placed[@]}"; do under "$d" "$p" && inside=1; done
    for c in "${covers[@]}"; do
      if [ $inside = 0 ] && under "$d" "$c"; then
        mkdir -p "$d"
        mount --no-canonicalize --bind "/proc/self/fd/${held[$d]}" "$d"
        placed+=("$d")
      fi
    done
  done < <(printf '%s\n' "${dirs[@]}" | awk '{ print length, $0 }' | sort -n | cut -d' ' -f2-)
  for l in "${links[@]}"; do
    [ -L "$l" ] || { mkdir -p "$(dirname "$l")" && ln -s "${target[$l]}" "$l"; }
  done
  for fd in "${held[@]}"; do exec {fd}<&-; done
  cd "$root"
fi

# The ids: the first from 42000 up that no account and no group holds.
id=42000
while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do id=$((id + 1)); done
as_player=(setpriv "--reuid=$id" "--regid=$id" --clear-groups)
who="user id $id (no account)"
# The player's home, the run folder itself, its own, which no one else may
# change (the system's temporary folder is open to all); its temporary
# folder and the tests' base too, at a path short enough for the sockets the
# tests make in their folders there.
home=$KESTROVA_RUN_FOLDER
if [ -n "$home_cover" ]; then
  mount -t tmpfs -o mode=0755 kestrova-player "$home_cover"
  home=$home_cover/player
  mkdir -m 0700 "$home"
  echo "test-as-user: the player's home is $home, in a tmpfs of this run's own ($exposed may be changed by others)"
elif [ -n "$exposed" ]; then
  echo "test-as-user: the player's home is $home, though $exposed above it may be changed by others (no tmpfs of this run's own to be had)"
fi
# Not through a link: the home itself is given, never what one names.
chown -h "$id:$id" "$home"
if ! "${as_player[@]}" test -x "$build/tests/core_tests"; then
  echo "test-as-user: $who cannot run the tests in $build" >&2
  exit 2
fi

args=(--sources "$root" --build "$build")
for a in "${also[@]}"; do args+=(--also "$a"); done
for l in "${leave[@]}"; do args+=(--leave "$l"); done
runs=$(python3 "$root/scripts/user_suites.py" "${args[@]}") || {
  echo "test-as-user: the suites to run could not all be placed (above)" >&2
  exit 1
}
# The graphics drivers' shader cache where ctest keeps it, in the build tree
# (which the user may not write into: the drivers then keep none), not in the
# user's home.
shader_cache=$(grep -o 'MESA_SHADER_CACHE_DIR=[^";]*' "$build/tests/CTestTestfile.cmake" | sed -n 1p || true)
shader_cache=${shader_cache:-MESA_SHADER_CACHE_DIR=$build/tests/mesa-shader-cache}
# The run's mark goes with the tests (the machine check knows the run's
# processes by it).
mark=()
[ -z "${KESTROVA_TEST_RUN:-}" ] || mark=("KESTROVA_TEST_RUN=$KESTROVA_TEST_RUN")
failed=()
while read -r program filter; do
  echo "test-as-user: $(basename "$program") as $who, umask 002: $filter"
  # The launcher window's GUI suite opens GL contexts, whose drivers keep
  # allocations for the life of the process: it runs without the leak check,
  # as `make test-asan` runs it.
  asan=${ASAN_OPTIONS:-}
  [ "$(basename "$program")" != launcher_ui_tests ] || asan=detect_leaks=0${asan:+:$asan}
  # The tests that start an X server are the GUI suite's.
  if ! "${as_player[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$home" \
      TMPDIR="$home" TEST_TMPDIR="$home" "$shader_cache" ASAN_OPTIONS="$asan" \
      ${mark[@]+"${mark[@]}"} \
      bash -c 'umask 002 && cd "$HOME" && exec "$0" --gtest_brief=1 --gtest_filter="$1-*XServer*:*1920x1080Server*"' \
      "$program" "$filter"; then
    failed+=("$(basename "$program")")
  fi
done <<<"$runs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-as-user: failed as $who: ${failed[*]}" >&2
  exit 1
fi
echo "test-as-user: every run passed as $who"
