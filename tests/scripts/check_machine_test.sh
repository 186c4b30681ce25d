#!/usr/bin/env bash
# The machine check (scripts/check-machine.sh) on a tree of its own: a run that
# changes nothing passes; a folder whose mode changed, whose owner changed, or
# which went away fails, naming the folder with its state before and after.
# What a run leaves in a listed folder or a home fails, named: a killed run's
# scratch folder or players' place (its maker started since the record), in
# a listed folder, a home or a build tree's scratch folder; a name the tests
# make (a GoogleTest capture file among them), in a folder of the machine's
# at any depth; a file of a user the tests play or of no account's; a killed
# X server's socket, also where another mount namespace holds a live one at
# the same path. What passes: another program's new file, the shader cache of
# another program's game, what another program puts in a folder it made
# during the run (a name the tests make, a file of nobody), a folder of a test
# process that still runs (another run's, at any depth, a players' place too)
# with all in it, one whose maker started before the record, a running X
# server's socket. Processes, by the run's mark: one that carries it fails,
# its parent gone or a subreaper other than the check's, while the check's
# own line (marked, as .ci/run is), another run's, and a developer's own game
# started from the check's shell or orphaned, pass; without a mark, by the
# tests' programs' names (a pattern, the last part of the path). As root,
# scripts/run-private.sh gives a command a folder of its own: what the
# command leaves there fails whatever it is, what another program makes in
# the machine's folder meanwhile is not seen, and a clone there (with its
# ../shared and the folders between) is put back as it was, TMPDIR there made
# again empty. A record with no folders named
# holds /, /root, /tmp, /home, $HOME and each folder above the clone, lists
# /tmp, /var/tmp, /dev/shm (not with --private), /srv, /media, /mnt, /opt and
# $TMPDIR, the dot-folders of $HOME and of /root also when $HOME is
# elsewhere, and the tests' programs.
#
#   bash tests/scripts/check_machine_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check-machine.sh"
tree="$(mktemp -d)"
# The processes this test starts, ended at its end however it ends.
started=()
finish() {
  local pid
  for pid in ${started[@]+"${started[@]}"}; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$tree"
}
trap finish EXIT
# The tests' programs as the records here know them: a name of this test's
# own, so that the tests' programs of other runs on the machine play no part.
program="planted-game-$$"
record="$tree/record"
mkdir -p "$tree/a b/c" "$tree/d"
chmod 0755 "$tree/a b" "$tree/a b/c" "$tree/d"
folders=("$tree/a b" "$tree/a b/c" "$tree/d")
failed=0

# Runs the comparison; it must exit WANT (0 or 1) and, failing, say EXPECT.
compare() {
  local want=$1 expect=$2 rc=0 said
  said=$(bash "$check" compare "$record" 2>&1) || rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$expect" <<<"$said"; then
    echo "check_machine_test: wanted exit $want saying '$expect'; got $rc:" >&2
    echo "$said" >&2
    failed=1
  fi
}

bash "$check" record "$record" "${folders[@]}" --program "$program"
compare 0 "3 folders as they were"

chmod 0751 "$tree/a b/c"
compare 1 "$tree/a b/c changed: 755 $(id -u) $(id -g) -> 751 $(id -u) $(id -g)"
chmod 0755 "$tree/a b/c"
compare 0 "as they were"

# An owner changed: root gives the folder away; an ordinary user gives it to
# another group of its own when it has one.
other_group=$(id -G | tr ' ' '\n' | grep -vx "$(id -g)" | head -n 1 || true)
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$tree/d"
  compare 1 "$tree/d changed: 755 0 $(id -g) -> 755 65534 $(id -g)"
  chown 0 "$tree/d"
elif [ -n "$other_group" ]; then
  chgrp "$other_group" "$tree/d"
  compare 1 "$tree/d changed: 755 $(id -u) $(id -g) -> 755 $(id -u) $other_group"
  chgrp "$(id -g)" "$tree/d"
else
  echo "check_machine_test: no owner change planted (not root, and no second group)"
fi
compare 0 "as they were"

rmdir "$tree/d"
compare 1 "$tree/d changed: 755 $(id -u) $(id -g) -> missing"

# What a run leaves in the folders listed: a killed run's scratch folder and
# players' place (named for a process that no longer runs, started since the
# record, holding what the run made), files of the users the tests play;
# each fails, named. Another program's new file passes, and so does the
# folder of a test process that still runs (another run beside this one).
# What stood there before the run (an earlier run's) is not this run's.
# A process that has ended, this shell's start, and a start since the record
# (now, in clock ticks since the machine started).
sleep 0 & gone=$!
wait $gone
start=$(awk '{ sub(/.*\) /, ""); print $20 }' /proc/$$/stat)
# Folders of a test process that still runs (this shell), there before the
# record, a scratch folder at the listed folder's top and a players' place
# deeper: what comes into them later is that run's.
live="$tree/sys/kestrova-test-$$-$start-cD4eFg"
live_deeper="$tree/sys/var/kestrova-players-$$-$start-rS2tUv"
mkdir -p "$tree/sys/var/spool/deep" "$tree/sys/kestrova-earlier" "$tree/home/.cache" "$tree/home/.config" \
  "$tree/home/work" "$live" "$live_deeper"
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
later=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", $1 * hz + 1 }' /proc/uptime)
compare 0 "nothing of the run's new in 2 listed folders"
# Plants PATH (a folder with a file in it, or with OWNER a file so owned),
# compares wanting WANT and saying EXPECT, and takes it away again.
planted() {
  local want=$1 path=$2 expect=$3 owner=${4:-}
  if [ -n "$owner" ]; then
    : >"$path" && chown "$owner" "$path"
  else
    mkdir -p "$path" && : >"$path/secret"
  fi
  compare "$want" "$expect"
  rm -rf "$path"
}
leftover() { planted 1 "$1" "left by the run in ${3:-$tree/sys}: $1 ($2)" "${4:-}"; }
killed="a killed run's folder: process"
leftover "$tree/sys/kestrova-players-$gone-$later-aB3xYz" "$killed $gone runs no more"
leftover "$tree/sys/var/kestrova-test-$gone-$later-aB3xYz" "$killed $gone runs no more"
# This shell's id with another start: a later process given a dead run's id.
leftover "$tree/sys/kestrova-test-$$-$later-aB3xYz" "$killed $$ runs no more"
# In a home: its scratch folders (a run with no TMPDIR whose build tree lies
# under a folder open to all makes them there), and the game's names in its
# dot-folders.
leftover "$tree/home/kestrova-test-$gone-$later-aB3xYz" "$killed $gone runs no more" "$tree/home"
leftover "$tree/home/.config/kestrova" "a name the tests make" "$tree/home"
# GoogleTest's capture of a test's output, left by a killed test program.
leftover "$tree/sys/gtest_captured_stream.Ab12Cd" "a name the tests make"
# Not the run's: another program's file, the shader cache another program's
# game made, a developer's notes, a killed process's folder whose maker
# started before the record (another run's).
planted 0 "$tree/sys/other-program-cache" "nothing of the run's new"
planted 0 "$tree/home/.cache/mesa_shader_cache" "nothing of the run's new"
planted 0 "$tree/home/work/kestrova-notes" "nothing of the run's new"
planted 0 "$tree/sys/kestrova-test-$gone-1-aB3xYz" "nothing of the run's new"
# Three levels down, in folders of the machine's.
leftover "$tree/sys/var/spool/deep/kestrova-config" "a name the tests make"
# What another program puts in folders it made during the run: a name the
# tests make, and (as root) a file of nobody.
mkdir -p "$tree/sys/other-build/app" "$tree/sys/var/other-tmp"
: >"$tree/sys/other-build/app/kestrova"
: >"$tree/sys/other-build/app/kestrova-demo.png"
if [ "$(id -u)" = 0 ]; then
  : >"$tree/sys/var/other-tmp/by-nobody" && chown nobody "$tree/sys/var/other-tmp/by-nobody"
fi
compare 0 "nothing of the run's new"
rm -rf "$tree/sys/other-build" "$tree/sys/var/other-tmp"
# A live run's folders new since the record, and those there before it, with
# what the run put in them, at any depth: the tests' names, and (as root) the
# files of the users the tests play; at the listed folder's top and deeper,
# and a players' place.
for folder in "$tree/sys/kestrova-test-$$-$start-aB3xYz" "$live" "$tree/sys/var/kestrova-test-$$-$start-dE5fGh" \
  "$tree/sys/kestrova-players-$$-$start-hI7jKl" "$live_deeper"; do
  mkdir -p "$folder/game/saves"
  : >"$folder/kestrova-config.ini"
  : >"$folder/game/saves/kestrova-slot1"
  if [ "$(id -u)" = 0 ]; then
    : >"$folder/game/saves/by-nobody" && chown nobody "$folder/game/saves/by-nobody"
  fi
  compare 0 "nothing of the run's new"
  case "$folder" in "$live" | "$live_deeper") rm -rf "${folder:?}"/* ;; *) rm -rf "$folder" ;; esac
done
# An X server's socket: a killed server's, which nothing holds, is left by
# the run; a running server's is not.
mkdir "$tree/sys/.X11-unix"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$tree/sys/.X11-unix/X77"
compare 1 "left by the run in $tree/sys: $tree/sys/.X11-unix/X77 (an X server's socket that no server holds)"
# Held live at the same path in another mount namespace (a tmpfs over the
# sockets' folder there): the list of bound sockets names the path, while
# here no server accepts on it.
if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  # shellcheck disable=SC2016 # the inner shell's arguments
  unshare -m --propagation private -- bash -c 'mount -t tmpfs other-namespace "$1" && exec python3 -c "
import signal, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen()
open(sys.argv[2], \"w\").close()
signal.pause()" "$1/X77" "$2"' _ "$tree/sys/.X11-unix" "$tree/listening" </dev/null >/dev/null 2>&1 &
  server=$!
  started+=("$server")
  looks=0
  until [ -e "$tree/listening" ]; do
    looks=$((looks + 1))
    [ $looks -lt 100000 ] || { echo "check_machine_test: no server held a socket in another namespace" >&2; exit 1; }
    sleep 0.01
  done
  compare 1 "left by the run in $tree/sys: $tree/sys/.X11-unix/X77 (an X server's socket that no server holds)"
  kill -KILL "$server"
  { wait "$server"; } 2>/dev/null || true  # killed, as meant
  rm -f "$tree/listening"
else
  echo "check_machine_test: no socket held in another mount namespace (not root, or no namespace to be had)"
fi
rm "$tree/sys/.X11-unix/X77"
python3 -c 'import signal, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen()
open(sys.argv[2], "w").close()
signal.pause()' "$tree/sys/.X11-unix/X78" "$tree/listening" </dev/null >/dev/null 2>&1 &
server=$!
started+=("$server")
looks=0
until [ -e "$tree/listening" ]; do
  looks=$((looks + 1))
  [ $looks -lt 100000 ] || { echo "check_machine_test: no server held a socket" >&2; exit 1; }
  sleep 0.01
done
compare 0 "nothing of the run's new"
kill -KILL "$server"
{ wait "$server"; } 2>/dev/null || true  # killed, as meant
rm -rf "$tree/sys/.X11-unix" "$tree/listening"
if [ "$(id -u)" = 0 ]; then
  unused=42000
  while getent passwd $unused >/dev/null || getent group $unused >/dev/null; do unused=$((unused + 1)); done
  leftover "$tree/sys/var/spool/deep/report.txt" "owned by user id $unused, which no account has" "$tree/sys" "$unused:0"
  leftover "$tree/sys/spool" "owned by nobody, a user the tests play" "$tree/sys" nobody
  leftover "$tree/home/.config/settings" "in group id $unused, which no group has" "$tree/home" "0:$unused"
else
  echo "check_machine_test: no file of another user planted (not root)"
fi
rm -rf "$tree/sys/var/spool"

# The tests' programs still running, by their names (a record with no
# mark). Each stands in by its name for one of the tests' (a sleep called
# so, NAME or the program's); its id is written to FILE.
orphan() { # FILE [NAME]: a killed run's, its parent gone
  # shellcheck disable=SC2217 # the sleep holds none of this test's outputs
  ( exec -a "${2:-$program}" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$1" )
  started+=("$(cat "$1")")
}
# Ends process PID and waits, look by look, until it runs no more (a zombie
# whose new parent has yet to wait for it runs no more).
end_process() {
  local pid=$1 looks=0 state
  kill -KILL "$pid" 2>/dev/null || true
  while state=$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$pid/stat" 2>/dev/null) && [ "$state" != Z ]; do
    looks=$((looks + 1))
    if [ $looks -ge 100000 ]; then
      echo "check_machine_test: process $pid still runs after SIGKILL" >&2
      exit 1
    fi
    sleep 0.01
  done
}
orphan "$tree/pid"
pid=$(cat "$tree/pid")
compare 1 "still running after the run: process $pid ($program 100000)"
end_process "$pid"
compare 0 "none of the run's processes left running"
# A program's name is the last part of the path it was run by, matched
# against a pattern.
bash "$check" record "$record" --list "$tree/sys" --program "planted-g*-$$"
orphan "$tree/pid" "$tree/some folder/$program"
pid=$(cat "$tree/pid")
compare 1 "still running after the run: process $pid ($tree/some folder/$program 100000)"
end_process "$pid"
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
# Another run that still runs: its program under a process of its own.
rm -f "$tree/pid"
bash -c 'exec -a "$0" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$1"; wait' "$program" "$tree/pid" \
  </dev/null >/dev/null 2>&1 &
runner=$!
started+=("$runner")
looks=0
until [ -s "$tree/pid" ]; do
  looks=$((looks + 1))
  [ $looks -lt 100000 ] || { echo "check_machine_test: the other run did not start" >&2; exit 1; }
  sleep 0.01
done
pid=$(cat "$tree/pid")
started+=("$pid")
compare 0 "none of the run's processes left running"
end_process "$pid"
wait "$runner" || true
# One that ran before the record (a server a developer keeps running).
orphan "$tree/pid"
pid=$(cat "$tree/pid")
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
compare 0 "none of the run's processes left running"
end_process "$pid"

# The run's processes by its mark, whatever their names and wherever they
# went. The check runs with the mark in its own environment and its
# parents', as under .ci/run.
mark="check-test-$$-$start"
bash "$check" record "$record" --list "$tree/sys" --mark "$mark" --program "$program"
marked_compare() { # WANT EXPECT
  local want=$1 expect=$2 rc=0 said
  said=$(KESTROVA_TEST_RUN="$mark" bash -c 'bash "$0" compare "$1" 2>&1' "$check" "$record") || rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$expect" <<<"$said"; then
    echo "check_machine_test: wanted exit $want saying '$expect' (by the mark); got $rc:" >&2
    echo "$said" >&2
    failed=1
  fi
  if [ "$want" = 1 ] && [ "$(grep -c 'still running' <<<"$said")" != 1 ]; then
    echo "check_machine_test: wanted one process named (by the mark); got:" >&2
    echo "$said" >&2
    failed=1
  fi
}
marked_compare 0 "none of the run's processes left running"
# An orphan of the run's (named as no test program is), its mark first or
# with a test program's part after it, apart by ':' or by ' '.
for value in "$mark" "$mark:$$-$start" "$mark $$-$start"; do
  # shellcheck disable=SC2217 # the sleep holds none of this test's outputs
  ( KESTROVA_TEST_RUN="$value" exec -a "helper-$$" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$tree/pid" )
  pid=$(cat "$tree/pid")
  started+=("$pid")
  marked_compare 1 "still running after the run: process $pid (helper-$$ 100000)"
  end_process "$pid"
done
# One taken in by a subreaper other than the check's.
rm -f "$tree/pid"
python3 -c 'import ctypes, os, signal, sys
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
if os.fork() == 0:
    if os.fork() == 0:
        os.environ["KESTROVA_TEST_RUN"] = sys.argv[2] + ":1-2"
        os.execvp("sleep", ["helper-" + sys.argv[3], "100000"])
    os._exit(0)
os.wait()
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
while True:
    signal.pause()' "$tree/pid" "$mark" "$$" </dev/null >/dev/null 2>&1 &
reaper=$!
started+=("$reaper")
looks=0
until pid=$(awk -v r="$reaper" '{ sub(/.*\) /, ""); if ($2 == r && $1 != "Z") print FILENAME }' /proc/[0-9]*/stat 2>/dev/null |
  head -n 1 | cut -d/ -f3) && [ -n "$pid" ] && [ "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" = "helper-$$ 100000 " ]; do
  looks=$((looks + 1))
  [ $looks -lt 100000 ] || { echo "check_machine_test: the subreaper took in no orphan" >&2; exit 1; }
  sleep 0.01
done
started+=("$pid")
marked_compare 1 "still running after the run: process $pid (helper-$$ 100000)"
end_process "$pid"
kill -TERM "$reaper"
wait "$reaper" || true
# Not the run's: another run's (another mark), and a developer's own game,
# without the mark, as a job of the shell that runs the check and orphaned
# when its shell ended.
# shellcheck disable=SC2217 # the sleep holds none of this test's outputs
( KESTROVA_TEST_RUN="check-test-other:1-2" exec -a "helper-$$" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$tree/pid" )
started+=("$(cat "$tree/pid")")
marked_compare 0 "none of the run's processes left running"
end_process "$(cat "$tree/pid")"
orphan "$tree/pid" kestrova-interp
marked_compare 0 "none of the run's processes left running"
end_process "$(cat "$tree/pid")"
said=$(bash -c 'exec -a kestrova-interp sleep 100000 </dev/null >/dev/null 2>&1 & game=$!
  bash "$0" compare "$1" 2>&1; rc=$?; kill -KILL $game; exit $rc' "$check" "$record") || {
  echo "check_machine_test: a developer's own game beside the check was taken for the run's: $said" >&2
  failed=1
}

# As root, a command with a folder of its own (scripts/run-private.sh): what
# it leaves there fails, whatever its name and owner; what another program
# makes meanwhile in the machine's folder under it (a name the tests make, a
# file of nobody, in folders it made) is not seen.
mkdir -p "$tree/priv"
if [ "$(id -u)" = 0 ] && bash "$here/../../scripts/run-private.sh" --can --cover "$tree/priv"; then
  : >"$tree/priv-gate"
  rc=0
  bash "$here/../../scripts/run-private.sh" --cover "$tree/priv" -- bash -c '
    mkdir -p "$1/priv/run-made/deep" && : >"$1/priv/run-made/deep/notes.txt"
    : >"$1/priv/gtest_captured_stream.Ab12Cd"
    touch "$1/priv-inside"
    looks=0
    while [ -e "$1/priv-gate" ] && [ $looks -lt 100000 ]; do looks=$((looks + 1)); sleep 0.01; done' _ "$tree" \
    </dev/null >"$tree/priv-said" 2>&1 &
  inside=$!
  started+=("$inside")
  looks=0
  until [ -e "$tree/priv-inside" ]; do
    looks=$((looks + 1))
    [ $looks -lt 100000 ] || { echo "check_machine_test: the private run did not start" >&2; exit 1; }
    sleep 0.01
  done
  mkdir -p "$tree/priv/other-build/app" "$tree/priv/other-tmp"
  : >"$tree/priv/other-build/app/kestrova"
  : >"$tree/priv/other-tmp/by-nobody" && chown nobody "$tree/priv/other-tmp/by-nobody"
  rm "$tree/priv-gate"
  wait "$inside" || rc=$?
  said=$(cat "$tree/priv-said")
  for want in "left by the run in $tree/priv: $tree/priv/run-made (made where only the run writes)" \
    "left by the run in $tree/priv: $tree/priv/gtest_captured_stream.Ab12Cd (made where only the run writes)"; do
    grep -qF -- "$want" <<<"$said" || { echo "check_machine_test: the private run did not say '$want': $said" >&2; failed=1; }
  done
  if [ "$rc" != 1 ] || grep -q -e other-build -e other-tmp -e notes.txt <<<"$said"; then
    echo "check_machine_test: the private run wanted exit 1 naming its own leftovers alone; got $rc: $said" >&2
    failed=1
  fi
  rm -rf "$tree/priv-inside" "$tree/priv-said" "$tree/priv"/*
  # A clone in the covered folder (a run from /tmp/ci/main) is put back at
  # its path, and its ../shared (a link) with it, the folders between as they
  # were; TMPDIR there is made again, empty. What the command makes in the
  # clone is not its leftover.
  mkdir -p "$tree/priv/ci/main/scripts" "$tree/shared-target" "$tree/priv/tmp-of-run/in"
  chmod 0750 "$tree/priv/ci"
  chmod 0700 "$tree/priv/tmp-of-run/in"
  : >"$tree/priv/tmp-of-run/in/earlier"
  : >"$tree/shared-target/marker"
  ln -s "$tree/shared-target" "$tree/priv/ci/shared"
  cp "$check" "$here/../../scripts/run-private.sh" "$tree/priv/ci/main/scripts/"
  rc=0
  said=$(TMPDIR="$tree/priv/tmp-of-run/in" bash "$tree/priv/ci/main/scripts/run-private.sh" --cover "$tree/priv" -- \
    bash -c '[ "$(pwd -P)" = "$1/ci/main" ] && [ -f scripts/check-machine.sh ] && [ -f ../shared/marker ] &&
      [ "$(stat -c %a "$1/ci")" = 750 ] && [ "$(stat -c %a "$TMPDIR")" = 700 ] && [ -z "$(ls -A "$TMPDIR")" ] &&
      : >"$1/ci/main/built"' _ "$tree/priv" 2>&1) || rc=$?
  if [ $rc != 0 ] || [ ! -e "$tree/priv/ci/main/built" ] || [ ! -e "$tree/priv/tmp-of-run/in/earlier" ]; then
    echo "check_machine_test: a clone in the covered folder was not put back as it was; got $rc: $said" >&2
    failed=1
  fi
else
  echo "check_machine_test: no private run (not root, or no mount namespace to be had)"
fi
rm -rf "$tree/priv"

# The folders recorded by default.
bash "$check" record "$record"
clone=$(cd "$here/../.." && pwd -P)
sed -nE 's/^([0-7]+ [0-9]+ [0-9]+|missing) //p' "$record" >"$tree/recorded"
for folder in / /root /tmp /home ${HOME:+"$HOME"} "$(dirname "$clone")"; do
  if ! grep -qxF -- "$folder" "$tree/recorded"; then
    echo "check_machine_test: $folder is not recorded by default" >&2
    failed=1
  fi
done
mkdir -p "$tree/tmpdir"
HOME="$tree/home" TMPDIR="$tree/tmpdir" bash "$check" record "$record"
for line in "list /tmp" "list /var/tmp" "list /dev/shm" "list /srv" "list /media" "list /mnt" "list /opt" \
  "list $tree/tmpdir" "home /root" "home $tree/home" "program kestrova" "program kestrova-interp" \
  "program kestrova_counted" "program *_tests" "program launcher_fixture_host" "program Xvfb" "program xdotool"; do
  if ! grep -qxF -- "$line" "$record"; then
    echo "check_machine_test: '$line' is not in the record by default" >&2
    failed=1
  fi
done
# With a run of its own in a namespace, /tmp, /var/tmp and /dev/shm are its
# own and not listed; the machine's other folders still are.
HOME="$tree/home" bash "$check" record "$record" --private
if grep -qx -e "list /tmp" -e "list /var/tmp" -e "list /dev/shm" "$record" || ! grep -qx "list /srv" "$record"; then
  echo "check_machine_test: a private run's record lists the folders it has of its own, or not the others:" >&2
  grep -e '^list' "$record" >&2
  failed=1
fi

# A clone in a listed folder (a run from /tmp/ci/main) is the run's own: what
# its build makes there passes, while a leftover beside it fails, and so does
# a killed run's folder in a build tree's scratch folder made during the run.
listed="$(cd "$tree" && pwd -P)/listed"
mkdir -p "$listed/ci/main/scripts"
cp "$check" "$listed/ci/main/scripts/"
in_clone="$listed/ci/main/scripts/check-machine.sh"
bash "$in_clone" record "$record" --list "$listed" --builds --program "$program"
mkdir -p "$listed/ci/main/build/app"
: >"$listed/ci/main/build/app/kestrova"
said=$(bash "$in_clone" compare "$record" 2>&1) || {
  echo "check_machine_test: the clone's own build was taken for a leftover: $said" >&2
  failed=1
}
scratch="$listed/ci/main/build/tests/scratch"
later=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", $1 * hz + 1 }' /proc/uptime)
mkdir -p "$scratch/kestrova-test-$gone-$later-aB3xYz"
said=$(bash "$in_clone" compare "$record" 2>&1) && {
  echo "check_machine_test: a killed run's folder in a build tree's scratch folder passed: $said" >&2
  failed=1
}
grep -qF "left by the run in $scratch: $scratch/kestrova-test-$gone-$later-aB3xYz" <<<"$said" || {
  echo "check_machine_test: the killed run's folder in the build tree was not named: $said" >&2
  failed=1
}
rm -rf "$scratch"
: >"$listed/ci/kestrova-left"
said=$(bash "$in_clone" compare "$record" 2>&1) && {
  echo "check_machine_test: a leftover beside the clone passed: $said" >&2
  failed=1
}

[ $failed = 0 ] || exit 1
echo "check_machine_test: passed"
