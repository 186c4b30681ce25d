#!/usr/bin/env bash
# install-deps.sh against stand-ins for dpkg-query, apt-get and id (root), each
# driven by files in the row's folder:
# - Another install holding the package lock is waited for, said once, and
#   what it left missing is installed after it.
# - Another install that installed everything meanwhile ends the wait, with
#   nothing more installed.
# - Any other failure of apt-get ends the script at once, with apt's words;
#   what apt says on a successful install is passed on too.
# - With every package in place, apt-get is never called.
# - On a fresh machine each list asks for every package its part needs (the
#   game's build, and with it the tests'), each installed on its own: the
#   game's list none of the tests', and a machine that holds the game's
#   packages is asked for the tests' alone.
#
#   bash tests/scripts/install_deps_test.sh
set -euo pipefail
. "$(dirname "$0")/in_run_folder.sh"
failed=0
fail() { echo "install_deps_test: $*" >&2; failed=1; }

# The packages each part needs: the game's build and run, and the tests',
# the sanitizer trees' and the benchmarks' (the X server's core fonts, which
# the rows that show a box are run with and without, among them).
game=(cmake g++ make ninja-build pkg-config cc65 libstb-dev libsdl2-dev libimgui-dev libgl-dev libegl-dev libegl-mesa0
  libgl1-mesa-dri libglx-mesa0 zenity fonts-lato fonts-noto-core fonts-vlgothic)
tests=(libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev clang libclang-rt-dev xvfb xauth xdotool
  x11-xserver-utils xfonts-base stress-ng valgrind)

bin=$tree/bin
mkdir -p "$bin" "$tree/scripts"
cp "$root/scripts/install-deps.sh" "$root/scripts/prelude.sh" "$tree/scripts/"
# Installed packages are the files of $STATE/installed; `all` stands for all.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
if [ -e "$STATE/installed/all" ] || [ -e "$STATE/installed/$p" ]; then echo "install ok installed"; else exit 1; fi
STUB
# Each install takes the next line of $STATE/plan: `lock` (another holds the
# lock), `lock-then-done` (another holds it and installs everything), `fail`
# (another error), `warned` (installs what it is asked and warns), `ok`
# (installs what it is asked). The packages of the last install asked are in
# $STATE/asked, one a line.
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
case " $* " in *" update "*) exit 0 ;; esac
echo "$*" >>"$STATE/calls"
n=$(wc -l <"$STATE/calls")
step=$(sed -n "${n}p" "$STATE/plan")
: >"$STATE/asked"
case "$step" in
lock) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2; exit 100 ;;
lock-then-done) touch "$STATE/installed/all"; echo "E: Could not get lock /var/lib/apt/lists/lock." >&2; exit 100 ;;
fail) echo "E: Unable to locate package cc65" >&2; exit 100 ;;
esac
while [ "$1" != --no-install-recommends ]; do shift; done
shift
for p; do
  echo "$p" >>"$STATE/asked"
  touch "$STATE/installed/$p"
done
echo "installed"
[ "$step" != warned ] || echo "W: a warning apt gave after installing" >&2
exit 0
STUB
printf '#!/bin/sh\n[ "$1" = -u ] && echo 0 || exec /usr/bin/id "$@"\n' >"$bin/id"
printf '#!/bin/sh\n' >"$bin/sleep"
chmod +x "$bin"/*

# A row: the list asked for (game or test), what is installed before (none,
# all, or game: the game's packages), the plan (apt-get's answers, one per
# install), the exit code wanted, how many installs were tried, and words the
# output must hold (or ""). `st` is left at the row's folder.
row() {
  local name=$1 list=$2 before=$3 plan=$4 want_rc=$5 want_installs=$6 words=$7 rc=0 out installs p
  st=$tree/$name
  mkdir -p "$st/installed"
  : >"$st/calls"
  printf '%s\n' $plan >"$st/plan"
  case $before in
    all) touch "$st/installed/all" ;;
    game) for p in "${game[@]}"; do touch "$st/installed/$p"; done ;;
  esac
  out=$(STATE=$st PATH="$bin:$PATH" bash "$tree/scripts/install-deps.sh" "$list" 2>&1) || rc=$?
  installs=$(grep -c ' install ' "$st/calls" || true)
  [ "$rc" = "$want_rc" ] || fail "$name: exit $rc, wanted $want_rc: $out"
  [ "$installs" = "$want_installs" ] || fail "$name: $installs installs tried, wanted $want_installs"
  [ -z "$words" ] || [[ $out == *"$words"* ]] || fail "$name: the output lacks '$words': $out"
  local said
  said=$(grep -c "waiting for it" <<<"$out" || true)
  [ "$said" -le 1 ] || fail "$name: the wait was said $said times"
}
# asked NAME WANTED... -- UNWANTED...: the last install of row NAME asked for
# every WANTED package and for none of the UNWANTED.
asked() {
  local name=$1 p
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    grep -qxF -- "$1" "$tree/$name/asked" || fail "$name: $1 was not installed"
    shift
  done
  [ $# -eq 0 ] || shift
  for p in "$@"; do
    ! grep -qxF -- "$p" "$tree/$name/asked" || fail "$name: $p was installed, which the list does not need"
  done
}
#   name            list  installed  plan            rc   installs  words
row waits-then-installs test none "lock lock ok"      0    3  "another install holds the package lock; waiting for it"
row other-installed     test none "lock-then-done"    0    1  "waiting for it"
row other-failure       test none "fail ok"           100  1  "Unable to locate package cc65"
row nothing-missing     test all  "none"              0    0  ""
row warned              test none "warned"            0    1  "W: a warning apt gave after installing"
row fresh-test          test none "ok"                0    1  ""
asked fresh-test "${game[@]}" "${tests[@]}"
row fresh-game          game none "ok"                0    1  ""
asked fresh-game "${game[@]}" -- "${tests[@]}"
row game-installed      test game "ok"                0    1  ""
asked game-installed "${tests[@]}" -- "${game[@]}"

[ "$failed" = 0 ] && echo "install_deps_test: every row passed"
exit "$failed"
