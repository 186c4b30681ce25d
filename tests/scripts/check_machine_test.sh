#!/usr/bin/env bash
# The machine check (scripts/check-machine.sh) on a tree of its own: a run that
# changes nothing passes; a folder whose mode changed, whose owner changed, or
# which went away fails, naming the folder with its state before and after; a
# leftover of the tests' in a listed folder or a home's dot-folder (a name the
# tests make, a killed run's players' place, a file of a user the tests play
# or of no account's, at any depth) fails, naming it, while another program's
# new file and a folder of a test process that still runs, with all in it,
# pass. A process of the tests' programs that a killed run left (its parent
# gone) fails, named, while one of another live run's and one that ran before
# the record pass. A killed X server's socket fails too, while a running
# one's passes. A record with no folders named holds /, /root, /tmp, /home,
# $HOME and each folder above the clone, lists /tmp, /var/tmp, /dev/shm, /srv,
# /media, /mnt and /opt, the dot-folders of $HOME and of /root also when $HOME
# is elsewhere, and the tests' programs.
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
# players' place (named for a process that no longer runs, holding what the
# run made), the shader cache in a home's dot-folder, files of the users the
# tests play; each fails, named. Another program's new file passes, and so does
# the folder of a test process that still runs (another run beside this one).
# What stood there before the run (an earlier run's) is not this run's.
# A process that has ended, and this shell's start.
sleep 0 & gone=$!
wait $gone
start=$(awk '{ sub(/.*\) /, ""); print $20 }' /proc/$$/stat)
# A folder of a test process that still runs (this shell), there before the
# record: what comes into it later is that run's.
live="$tree/sys/kestrova-test-$$-$start-cD4eFg"
mkdir -p "$tree/sys/var" "$tree/sys/kestrova-earlier" "$tree/home/.cache" "$tree/home/work" "$live"
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
compare 0 "nothing of the tests' new in 2 listed folders"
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
leftover "$tree/sys/kestrova-players-$gone-$start-aB3xYz" "a name the tests make"
leftover "$tree/sys/var/kestrova-test-$gone-1-aB3xYz" "a name the tests make"
# This shell's id with another start: a later process given a dead run's id.
leftover "$tree/sys/kestrova-test-$$-1-aB3xYz" "a name the tests make"
leftover "$tree/home/.cache/mesa_shader_cache" "a name the tests make" "$tree/home"
planted 0 "$tree/sys/other-program-cache" "nothing of the tests' new"
planted 0 "$tree/home/work/kestrova-notes" "nothing of the tests' new"
# Three levels down, in folders of no one's in particular.
mkdir -p "$tree/sys/var/spool/deep"
leftover "$tree/sys/var/spool/deep/kestrova-config" "a name the tests make"
rm -rf "$tree/sys/var/spool"
# A live run's folder new since the record, and one there before it, with
# what the run put in them, at any depth: the tests' names, and (as root) the
# files of the users the tests play.
for folder in "$tree/sys/kestrova-test-$$-$start-aB3xYz" "$live"; do
  mkdir -p "$folder/game/saves"
  : >"$folder/kestrova-config.ini"
  : >"$folder/game/saves/kestrova-slot1"
  if [ "$(id -u)" = 0 ]; then
    : >"$folder/game/saves/by-nobody" && chown nobody "$folder/game/saves/by-nobody"
  fi
  compare 0 "nothing of the tests' new"
  rm -rf "${folder:?}"/*
done
rm -rf "$tree/sys/kestrova-test-$$-$start-aB3xYz"
# An X server's socket: a killed server's, which nothing holds, is left by
# the run; a running server's is not.
mkdir "$tree/sys/.X11-unix"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$tree/sys/.X11-unix/X77"
compare 1 "left by the run in $tree/sys: $tree/sys/.X11-unix/X77 (an X server's socket that no server holds)"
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
compare 0 "nothing of the tests' new"
kill -KILL "$server"
{ wait "$server"; } 2>/dev/null || true  # killed, as meant
rm -rf "$tree/sys/.X11-unix" "$tree/listening"
if [ "$(id -u)" = 0 ]; then
  unused=42000
  while getent passwd $unused >/dev/null || getent group $unused >/dev/null; do unused=$((unused + 1)); done
  mkdir -p "$tree/sys/var/spool/deep"
  leftover "$tree/sys/var/spool/deep/report.txt" "owned by user id $unused, which no account has" "$tree/sys" "$unused:0"
  rm -rf "$tree/sys/var/spool"
  leftover "$tree/sys/spool" "owned by nobody, a user the tests play" "$tree/sys" nobody
  leftover "$tree/home/.config" "in group id $unused, which no group has" "$tree/home" "0:$unused"
else
  echo "check_machine_test: no file of another user planted (not root)"
fi

# The tests' programs still running. Each stands in by its name for one of
# the tests' (a sleep called so); its id is written to FILE.
orphan() { # FILE: a killed run's, its parent gone
  # shellcheck disable=SC2217 # the sleep holds none of this test's outputs
  ( exec -a "$program" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$1" )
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
compare 0 "none of the tests' programs left running"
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
compare 0 "none of the tests' programs left running"
end_process "$pid"
wait "$runner" || true
# One that ran before the record (a server a developer keeps running).
orphan "$tree/pid"
pid=$(cat "$tree/pid")
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
compare 0 "none of the tests' programs left running"
end_process "$pid"

# The folders recorded by default.
bash "$check" record "$record"
clone=$(cd "$here/../.." && pwd -P)
cut -d' ' -f4- "$record" >"$tree/recorded"
for folder in / /root /tmp /home ${HOME:+"$HOME"} "$(dirname "$clone")"; do
  if ! grep -qxF -- "$folder" "$tree/recorded"; then
    echo "check_machine_test: $folder is not recorded by default" >&2
    failed=1
  fi
done
HOME="$tree/home" bash "$check" record "$record"
for line in "list /tmp" "list /var/tmp" "list /dev/shm" "list /srv" "list /media" "list /mnt" "list /opt" \
  "home /root" "home $tree/home" "program kestrova" "program kestrova-interp" "program kestrova_counted" \
  "program *_tests" "program launcher_fixture_host" "program Xvfb" "program xdotool"; do
  if ! grep -qxF -- "$line" "$record"; then
    echo "check_machine_test: '$line' is not in the record by default" >&2
    failed=1
  fi
done

# A clone in a listed folder (a run from /tmp/ci/main) is the run's own: what
# its build makes there passes, while a leftover beside it fails.
listed="$(cd "$tree" && pwd -P)/listed"
mkdir -p "$listed/ci/main/scripts"
cp "$check" "$listed/ci/main/scripts/"
in_clone="$listed/ci/main/scripts/check-machine.sh"
bash "$in_clone" record "$record" --list "$listed" --program "$program"
mkdir -p "$listed/ci/main/build/app"
: >"$listed/ci/main/build/app/kestrova"
said=$(bash "$in_clone" compare "$record" 2>&1) || {
  echo "check_machine_test: the clone's own build was taken for a leftover: $said" >&2
  failed=1
}
: >"$listed/ci/kestrova-left"
said=$(bash "$in_clone" compare "$record" 2>&1) && {
  echo "check_machine_test: a leftover beside the clone passed: $said" >&2
  failed=1
}

[ $failed = 0 ] || exit 1
echo "check_machine_test: passed"
