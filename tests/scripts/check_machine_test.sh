#!/usr/bin/env bash
# The machine check (scripts/check-machine.sh) on a tree of its own: a run that
# changes nothing passes; a folder whose mode changed, whose owner changed, or
# which went away fails, naming the folder with its state before and after;
# so does a file of the accounts whose content changed (each account or
# group added, removed or changed named, with its id; none named for a line
# moved or a password changed alone, which fail too; no password's hash in
# the record), which was made or went away, and a name new in or gone from
# the homes' folder.
# What a run leaves in a listed folder or a home fails, named: a dead run's
# run folder (its lock free: its holder killed) and its lock, or a lock left
# alone, in a listed folder, a home, or the scratch folder of a build tree in
# the clone, beside it or named; a run folder of this user's whose lock is a
# link, and that lock; the X servers' start lock that no one holds, in a
# folder of the machine's at any depth and at a home's top; GoogleTest's
# capture file in /tmp (as root, in a /tmp of the row's own); a file of a
# user the tests play or of no account's; a killed X
# server's socket, also where another mount namespace holds a live one at the
# same path. What passes: another program's new file, the shader cache of
# another program's game, a developer's own game's settings (named as the
# game is, in a home), what another program puts in a folder it made
# during the run (a start lock, a file of nobody), a start lock a run holds,
# GoogleTest's capture's name outside /tmp, the run folder of
# a run that holds its lock (another run's, in another pid namespace with the
# same HOME as root, at any depth) with all in it, a dead run's folder from
# before the record, a running X server's socket, what the clone's build trees
# make beside it (but not another clone's). Processes, by the run's mark: one
# that carries it fails, its parent gone or a subreaper other than the
# check's, also beside the check's own pipeline, while the check's own line
# (marked, as .ci/run is), its pipeline, another run's, and a developer's own
# game started from the check's shell or orphaned, pass; without a mark, by
# the tests' programs' names (a pattern, the last part of the path). As root,
# in a pid namespace of the run's own, a process run-facts cannot judge (its
# /proc entry covered) is named as such; with a /proc that lists no process,
# the record and the comparison fail, saying so.
# scripts/run-private.sh gives a command a folder of its own and a pid
# namespace: what the command leaves in the folder fails whatever it is, what
# another program makes in the machine's folder meanwhile is not seen, a
# clone there (with its ../shared and the folders between) is put back as it
# was, TMPDIR there made again empty, a covered /tmp has its X sockets'
# folder 1777, and with --closed a clone whose folders above are all open is
# reached through one closed to other users; a process the command leaves
# running fails, named, and ends with the run, and a killed run takes its
# processes with it. A record with no folders named holds /, /root, /tmp,
# /home, $HOME and each folder above the clone, the accounts' files and the names in /home, lists /tmp, /var/tmp,
# /dev/shm (not with --private), /srv, /media, /mnt, /opt and $TMPDIR, the
# dot-folders of $HOME and of /root also when $HOME is elsewhere, and the
# tests' programs. Every wait is bounded in seconds and says what it saw
# (tests/scripts/bounded_wait.sh); the processes are run-facts' word. The
# tree is a run folder in the clone's .run-facts/, so a killed test leaves a
# dead run's folder there and nothing outside the clone (but for what a
# killed run leaves, which the next sweep takes).
#
#   bash tests/scripts/check_machine_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
. "$(dirname "$0")/bounded_wait.sh"
here="$root/tests/scripts"
check="$root/scripts/check-machine.sh"
facts="$root/scripts/run-facts.sh"
# The processes are run-facts' word, asked many times while they come and go.
facts_command=$(bash "$facts" which)
# The ids of the processes that run with NAME their command's first word.
running_as() {
  "$facts_command" processes | awk -v name="$1" '$1 == "runs" && $7 == name { print $2 }'
}
# Looks of the waits (tests/scripts/bounded_wait.sh), each saying what it
# saw: whether FILE has something in it; whether process PID has ended (a
# zombie has); whether the run of run folder FOLDER has ended.
written() {
  if [ -s "$1" ]; then cat "$1"; elif [ -e "$1" ]; then echo "$1 is empty"; return 1; else echo "no $1"; return 1; fi
}
ended() {
  local rc=0
  "$facts_command" runs "$1" >/dev/null 2>&1 || rc=$?
  echo "run-facts runs $1 exited $rc"
  [ $rc = 1 ]
}
run_ended() {
  local rc=0
  bash "$facts" lives "$1" >/dev/null 2>&1 || rc=$?
  echo "run-facts lives $1 exited $rc"
  [ $rc != 0 ]
}
# The jobs this test starts end at its end however it ends; what they
# started, those a private run it started should have ended among them,
# ends with the test (tests/scripts/in_run_folder.sh).
lingering="lingering-$$"
trap end_jobs EXIT
# The tests' programs as the records here know them: a name of this test's
# own, so that the tests' programs of other runs on the machine play no part.
program="planted-game-$$"
record="$tree/record"
mkdir -p "$tree/a b/c" "$tree/d"
chmod 0755 "$tree/a b" "$tree/a b/c" "$tree/d"
folders=("$tree/a b" "$tree/a b/c" "$tree/d")
failed=0
# A copy of the scripts in a clone of the row's own (CLONE) takes the run-facts
# command this test was given: copied after the sources, it is no older than
# they are, and the copy's run-facts.sh has nothing to build.
facts_copy() { mkdir -p "$1/.run-facts" && cp "$facts_command" "$1/.run-facts/run-facts"; }

# Runs the comparison; it must exit WANT (0 or 1) and, failing, say each
# EXPECT.
compare() {
  local want=$1 expect rc=0 said
  shift
  said=$(bash "$check" compare "$record" 2>&1) || rc=$?
  for expect in "$@"; do
    if [ "$rc" != "$want" ] || ! grep -qF -- "$expect" <<<"$said"; then
      echo "check_machine_test: wanted exit $want saying '$expect'; got $rc:" >&2
      echo "$said" >&2
      failed=1
    fi
  done
}

bash "$check" record "$record" "${folders[@]}" --program "$program"
compare 0 "3 folders as they were"

chmod 0751 "$tree/a b/c"
compare 1 "$tree/a b/c changed: 755 $(id -u) $(id -g) -> 751 $(id -u) $(id -g)"
chmod 0755 "$tree/a b/c"
compare 0 "as they were"

# An owner changed: root gives the folder away; an ordinary user gives it to
# another group of its own when it has one.
other_group=$(id -G | tr ' ' '\n' | grep -vx "$(id -g)" | sed -n 1p || true)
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

# What a run leaves in the folders listed: a dead run's run folder (its lock
# free: its holder was killed) and its lock, a lock a run left without its
# folder, files of the users the tests play; each fails, named. Another
# program's new file passes, and so does the run folder of a run that still
# holds its lock (another run beside this one, in another pid namespace as
# root, with the same HOME), with all in it. What stood there before the run
# (an earlier run's) is not this run's.
# A dead run's folder made in BASE (its holder killed), its path printed.
dead_run() {
  # shellcheck disable=SC2016 # the holder's command's own
  bash "$facts" hold "$1" bash -c 'echo "$KESTROVA_RUN_FOLDER"; kill -KILL $PPID' || true
}
# A run that holds a folder of its own in BASE until it is ended: in another
# pid namespace where one can be had (as root); its folder's path in FILE.
# What it runs waits while FILE.gate is there, looking once a second (the
# first holds its folder to the end of these rows).
holder=
hold_run() {
  local base=$1 file=$2
  local -a ns=()
  rm -f "$file"
  : >"$file.gate"
  if [ "$(id -u)" = 0 ] && unshare -p -f --mount-proc true 2>/dev/null; then ns=(unshare -p -f --kill-child --mount-proc); fi
  # shellcheck disable=SC2016 # the holder's command's own
  ${ns[@]+"${ns[@]}"} bash "$facts" hold "$base" bash -c 'echo "$KESTROVA_RUN_FOLDER" >"$0.part" && mv "$0.part" "$0"
    while [ -e "$0.gate" ]; do sleep 1; done' "$file" </dev/null >/dev/null 2>&1 &
  holder=$!
  wait_until 300 "a run to hold a folder in $base" written "$file" || exit 1
}
# Kills the run that holds the folder named in FILE (killed, it leaves its
# folder and lock), and waits until its lock is free.
kill_run() {
  local folder
  folder=$(cat "$1")
  kill -KILL "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  rm -f "$1.gate"
  wait_until 300 "the run of $folder to end" run_ended "$folder" || exit 1
}
mkdir -p "$tree/sys/var/spool/deep" "$tree/sys/kestrova-earlier" "$tree/home/.cache" "$tree/home/.config" \
  "$tree/home/work"
# A dead run's folder from before the record, and a run that holds one deeper
# from before it to the end of these rows.
: "$(dead_run "$tree/sys")"
hold_run "$tree/sys/var" "$tree/early"
early=$(cat "$tree/early")
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home" --program "$program"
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
# What the run put in a run folder FOLDER: the tests' names, and (as root)
# the files of the users the tests play, at any depth.
fill() {
  mkdir -p "$1/game/saves"
  : >"$1/kestrova-config.ini"
  : >"$1/game/saves/kestrova-slot1"
  if [ "$(id -u)" = 0 ]; then
    : >"$1/game/saves/by-nobody" && chown nobody "$1/game/saves/by-nobody"
  fi
}
# A dead run's folder and its lock, at the listed folder's top and deeper,
# and in a home (a run with no TMPDIR keeps its run folder there), each with
# what the run put in it; and a lock left without its folder.
for base in "$tree/sys" "$tree/sys/var" "$tree/home"; do
  folder=$(dead_run "$base")
  lock=$(bash "$facts" lock-of "$folder")
  fill "$folder"
  named_in=$tree/sys
  [ "$base" != "$tree/home" ] || named_in=$tree/home
  compare 1 "left by the run in $named_in: $folder (a dead run's folder: its lock is free)"
  compare 1 "left by the run in $named_in: $lock (a dead run's lock: it is free)"
  rm -rf "$folder"
  compare 1 "left by the run in $named_in: $lock (a dead run's lock: it is free)"
  rm -f "$lock"
done
compare 0 "nothing of the run's new"
# A run that holds its folder (another run's, in another pid namespace with
# the same HOME), new since the record, at the listed folder's top, deeper
# and in a home, with what it put there: not the run's, until it is killed.
for base in "$tree/sys" "$tree/sys/var" "$tree/home"; do
  hold_run "$base" "$tree/held"
  folder=$(cat "$tree/held")
  fill "$folder"
  compare 0 "nothing of the run's new"
  kill_run "$tree/held"
  named_in=$tree/sys
  [ "$base" != "$tree/home" ] || named_in=$tree/home
  compare 1 "left by the run in $named_in: $folder (a dead run's folder: its lock is free)"
  rm -rf "$folder" "$(bash "$facts" lock-of "$folder")"
done
# What a run that held its folder before the record put in it since.
fill "$early"
compare 0 "nothing of the run's new"
rm -rf "${early:?}"/*
# The X servers' start lock, left by a run killed while it held it, in a
# listed folder and at a home's top (where a run with no TMPDIR keeps it): a
# file of the run's when no one holds it; one a run holds (another's, as it
# starts a server) is not.
leftover "$tree/sys/kestrova-x-start.lock" "the X servers' start lock, which no one holds" "$tree/sys" "$(id -u)"
leftover "$tree/home/kestrova-x-start.lock" "the X servers' start lock, which no one holds" "$tree/home" "$(id -u)"
: >"$tree/sys/kestrova-x-start.lock"
exec {held_fd}<"$tree/sys/kestrova-x-start.lock"
flock -x "$held_fd"
compare 0 "nothing of the run's new"
exec {held_fd}<&-
rm -f "$tree/sys/kestrova-x-start.lock"
# A FIFO at its name (no run makes one) is another's, and the check does not
# wait on it (a bound of minutes says so should it).
mkfifo "$tree/sys/kestrova-x-start.lock"
rc=0
said=$(timeout 300 bash "$check" compare "$record" 2>&1) || rc=$?
if [ $rc != 0 ]; then
  echo "check_machine_test: a FIFO at the start lock's name wanted exit 0; got $rc (124: the check waited on it): $said" >&2
  failed=1
fi
rm -f "$tree/sys/kestrova-x-start.lock"
# A link at its name (no run makes one) is never followed: one to a plain
# file no one holds is not taken for the start lock; and it is judged by its
# owner as any other entry is (as root, one of a user the tests play fails).
: >"$tree/sys/free-file"
ln -s free-file "$tree/sys/kestrova-x-start.lock"
compare 0 "nothing of the run's new"
if [ "$(id -u)" = 0 ]; then
  chown -h nobody "$tree/sys/kestrova-x-start.lock"
  compare 1 "left by the run in $tree/sys: $tree/sys/kestrova-x-start.lock (owned by nobody, a user the tests play)"
fi
rm -f "$tree/sys/kestrova-x-start.lock" "$tree/sys/free-file"
# GoogleTest's capture's name where GoogleTest makes none (it makes them in
# /tmp alone, whatever the run is handed): another program's, at the top, at
# any depth and in a home's dot-folders.
planted 0 "$tree/sys/gtest_captured_stream.Ab12Cd" "nothing of the run's new"
planted 0 "$tree/sys/var/spool/deep/gtest_captured_stream.Cd34Ef" "nothing of the run's new"
planted 0 "$tree/home/.config/gtest_captured_stream.Ab12Cd" "nothing of the run's new"
# A run folder of this user's whose lock cannot be judged (a link: no run
# makes one), and its lock, are named.
mkdir "$tree/sys/kestrova-run-linkLk" && : >"$tree/sys/kestrova-run-linkLk/secret"
ln -s "$tree/sys/elsewhere.lock" "$tree/sys/kestrova-run-linkLk.lock"
compare 1 "left by the run in $tree/sys: $tree/sys/kestrova-run-linkLk (a run folder of this user's whose lock cannot be judged)"
compare 1 "left by the run in $tree/sys: $tree/sys/kestrova-run-linkLk.lock (a run folder's lock of this user's that cannot be judged)"
rm -rf "$tree/sys/kestrova-run-linkLk" "$tree/sys/kestrova-run-linkLk.lock"
# Not the run's: another program's file, the shader cache another program's
# game made, a developer's notes, the settings of a developer's own game
# (named as the game is, in a home's dot-folders and at its top).
planted 0 "$tree/sys/other-program-cache" "nothing of the run's new"
planted 0 "$tree/home/.cache/mesa_shader_cache" "nothing of the run's new"
planted 0 "$tree/home/work/kestrova-notes" "nothing of the run's new"
planted 0 "$tree/home/.config/kestrova" "nothing of the run's new"
planted 0 "$tree/home/.kestrova-settings" "nothing of the run's new"
planted 0 "$tree/home/kestrova-saves" "nothing of the run's new"
# Three levels down, in folders of the machine's.
leftover "$tree/sys/var/spool/deep/kestrova-x-start.lock" "the X servers' start lock, which no one holds" "$tree/sys" \
  "$(id -u)"
# What another program puts in folders it made during the run: a name the
# tests make, and (as root) a file of nobody.
mkdir -p "$tree/sys/other-build/app" "$tree/sys/var/other-tmp"
: >"$tree/sys/other-build/app/kestrova-x-start.lock"
: >"$tree/sys/other-build/app/kestrova-demo.png"
if [ "$(id -u)" = 0 ]; then
  : >"$tree/sys/var/other-tmp/by-nobody" && chown nobody "$tree/sys/var/other-tmp/by-nobody"
fi
compare 0 "nothing of the run's new"
rm -rf "$tree/sys/other-build" "$tree/sys/var/other-tmp"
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
  wait_until 300 "a server to hold a socket in another namespace" test -e "$tree/listening" || exit 1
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
wait_until 300 "a server to hold a socket" test -e "$tree/listening" || exit 1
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
}
# Ends process PID and waits until it runs no more (a zombie whose new
# parent has yet to take its status runs no more).
end_process() {
  kill -KILL "$1" 2>/dev/null || true
  wait_until 300 "process $1 to end after SIGKILL" ended "$1" || exit 1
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
wait_until 300 "the other run to start" written "$tree/pid" || exit 1
pid=$(cat "$tree/pid")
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
start=$("$facts_command" processes | awk -v pid=$$ '$1 == "runs" && $2 == pid { print $5 }')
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
# The orphan it took in: its child that runs as the helper.
taken_in() {
  local listing
  listing=$("$facts_command" processes)
  awk -v r="$1" -v name="helper-$$" '$1 == "runs" && $3 == r && $7 == name { print $2; found = 1 } END { exit !found }' \
    <<<"$listing" || { echo "no child of $1 runs as helper-$$; its children: $(awk -v r="$1" '$3 == r' <<<"$listing")"; false; }
}
wait_until 300 "the subreaper to take in an orphan" taken_in "$reaper" || exit 1
pid=$saw
marked_compare 1 "still running after the run: process $pid (helper-$$ 100000)"
end_process "$pid"
kill -TERM "$reaper"
wait "$reaper" || true
# Not the run's: another run's (another mark), and a developer's own game,
# without the mark, as a job of the shell that runs the check and orphaned
# when its shell ended.
# shellcheck disable=SC2217 # the sleep holds none of this test's outputs
( KESTROVA_TEST_RUN="check-test-other:1-2" exec -a "helper-$$" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$tree/pid" )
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
# The check's own pipeline, which carries the mark as the check's shell
# does: `compare FILE | sed` and a further stage after it pass, while an
# orphan of the run's beside them is still named.
rc=0
said=$(KESTROVA_TEST_RUN="$mark" bash -c 'set -o pipefail
  bash "$0" compare "$1" 2>&1 | sed "s/^/piped: /" | cat' "$check" "$record") || rc=$?
if [ $rc != 0 ] || ! grep -qF "piped: check-machine:" <<<"$said" || grep -q "still running" <<<"$said"; then
  echo "check_machine_test: the check's own pipeline was taken for the run's; got $rc: $said" >&2
  failed=1
fi
# shellcheck disable=SC2217 # the sleep holds none of this test's outputs
( KESTROVA_TEST_RUN="$mark" exec -a "helper-$$" sleep 100000 </dev/null >/dev/null 2>&1 & echo $! >"$tree/pid" )
pid=$(cat "$tree/pid")
rc=0
said=$(KESTROVA_TEST_RUN="$mark" bash -c 'set -o pipefail
  bash "$0" compare "$1" 2>&1 | sed "s/^/piped: /"' "$check" "$record") || rc=$?
if [ $rc != 1 ] || [ "$(grep -c "still running" <<<"$said")" != 1 ] ||
  ! grep -qF "piped: check-machine: still running after the run: process $pid (helper-$$ 100000)" <<<"$said"; then
  echo "check_machine_test: an orphan beside the check's pipeline was not named alone; got $rc: $said" >&2
  failed=1
fi
end_process "$pid"

# A guard of a test program that has ended, at its last work, and its
# group's holder (stand-ins, tests/scripts/stand_in_guard.py), carrying the
# run's mark: the check waits for them, saying so, and names nothing once
# they have ended.
: >"$tree/guard-gate"
KESTROVA_TEST_RUN="$mark" python3 "$here/stand_in_guard.py" "$tree/guard-ready" "$tree/guard-gate" \
  </dev/null >/dev/null 2>&1 &
stand_in=$!
wait_until 300 "the stand-in guard to start" written "$tree/guard-ready" >/dev/null || exit 1
read -r program_pid guard_pid holder_pid <"$tree/guard-ready"
kill -KILL "$program_pid"  # the stand-in's child, a sleep with no end of its own, not yet waited for
KESTROVA_TEST_RUN="$mark" bash -c 'bash "$0" compare "$1"' "$check" "$record" >"$tree/compared" 2>&1 &
comparing=$!
# shellcheck disable=SC2317 # called through wait_until
waits_for_guards() { grep -F "waiting for the guards" "$tree/compared" || { ended "$comparing" >/dev/null && cat "$tree/compared"; }; }
wait_until 300 "the check to wait for the guards" waits_for_guards || true
rm -f "$tree/guard-gate"
wait_until 300 "the check to end once the guards have" ended "$comparing" || true
rc=0
wait "$comparing" || rc=$?
said=$(cat "$tree/compared")
if [ $rc != 0 ] || ! grep -qF "process $guard_pid" <<<"$said" || ! grep -qF "process $holder_pid" <<<"$said" ||
  ! grep -qF "none of the run's processes left running" <<<"$said"; then
  echo "check_machine_test: the check did not wait for a guard at its last work and its holder, saying so, and pass; got $rc: $said" >&2
  failed=1
fi
end_job "$stand_in"

# A process run-facts cannot judge (the kernel knows it, /proc does not show
# it: an empty folder over its entry there, in a pid namespace of the run's
# own, where every process is the run's) is named as such; with a /proc that
# lists no process (an empty folder over it, with the one link the shell's
# own descriptors are reached by), the record and the comparison fail,
# saying so.
if [ "$(id -u)" = 0 ] && unshare -p -f -m --propagation private --mount-proc true 2>/dev/null; then
  rc=0
  # shellcheck disable=SC2016 # the inner shell's own
  said=$(unshare -p -f --kill-child -m --propagation private --mount-proc bash -c '
    bash "$0" record "$1" --list "$2" --namespace || exit 9
    exec -a "$3" sleep 100000 </dev/null >/dev/null 2>&1 &
    mount -t tmpfs hidden "/proc/$!" || exit 9
    echo "hidden $!"
    bash "$0" compare "$1" 2>&1' "$check" "$record" "$tree/sys" "$lingering" </dev/null 2>&1) || rc=$?
  hidden=$(sed -n 's/^hidden //p' <<<"$said")
  if [ $rc != 1 ] || [ -z "$hidden" ] ||
    ! grep -qxF "check-machine: still there after the run, whether it runs cannot be judged: process $hidden" <<<"$said"; then
    echo "check_machine_test: a process run-facts cannot judge was not named as such; got $rc: $said" >&2
    failed=1
  fi
  bash "$check" record "$record" --list "$tree/sys" --program "$program"
  for step in compare record; do
    rc=0
    # shellcheck disable=SC2016 # the inner shell's own
    mkdir -p "$tree/whole-proc"
    said=$(unshare -m --propagation private bash -c 'mount -t proc whole-proc "$5" && mount -t tmpfs no-proc /proc &&
      ln -s "$5/self" /proc/self || exit 9
      if [ "$2" = compare ]; then bash "$0" compare "$1"; else bash "$0" record "$1" --list "$3" --program "$4"; fi' \
      "$check" "$record" "$step" "$tree/sys" "$program" "$tree/whole-proc" 2>&1) || rc=$?
    case $step in
      compare) want="check-machine: cannot tell which processes still run: " ;;
      *) want="check-machine: cannot tell which processes run: " ;;
    esac
    if [ $rc != 1 ] || ! grep -qF "$want" <<<"$said"; then
      echo "check_machine_test: a $step with no /proc to list wanted exit 1 saying '$want'; got $rc: $said" >&2
      failed=1
    fi
  done
else
  echo "check_machine_test: no process hidden from run-facts, nor /proc taken away (not root, or no namespaces to be had)"
fi

# GoogleTest's capture of a test's output left in /tmp, where it makes them,
# by a killed test program, is named; as root, in a /tmp of the row's own
# (scripts/run-private.sh).
if [ "$(id -u)" = 0 ] && bash "$here/../../scripts/run-private.sh" --can --cover /tmp; then
  rc=0
  # shellcheck disable=SC2016 # the inner shell's own
  said=$(bash "$here/../../scripts/run-private.sh" --cover /tmp -- bash -c '
    bash "$0" record "$1" --list /tmp --program "$2" || exit 9
    : >/tmp/gtest_captured_stream.Ab12Cd
    rc=0
    bash "$0" compare "$1" 2>&1 || rc=$?
    rm -f /tmp/gtest_captured_stream.Ab12Cd
    echo "compared: $rc"' "$check" "$record" "$program" </dev/null 2>&1) || rc=$?
  if [ $rc != 0 ] || ! grep -qx "compared: 1" <<<"$said" ||
    ! grep -qxF "check-machine: left by the run in /tmp: /tmp/gtest_captured_stream.Ab12Cd (GoogleTest's capture of a test's output)" <<<"$said"; then
    echo "check_machine_test: GoogleTest's capture left in /tmp was not named; got $rc: $said" >&2
    failed=1
  fi
else
  echo "check_machine_test: no capture of GoogleTest's left in /tmp (not root, or no /tmp of the row's own to be had)"
fi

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
    . "$2"
    wait_until 300 "the gate to open" bash -c "! test -e \"\$0\"" "$1/priv-gate"' check_machine_test "$tree" \
    "$here/bounded_wait.sh" \
    </dev/null >"$tree/priv-said" 2>&1 &
  inside=$!
  wait_until 300 "the private run to start" test -e "$tree/priv-inside" || exit 1
  mkdir -p "$tree/priv/other-build/app" "$tree/priv/other-tmp"
  : >"$tree/priv/other-build/app/gtest_captured_stream.Ab12Cd"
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
  mkdir -p "$tree/priv/ci/main/tests/support"
  cp "$check" "$facts" "$here/../../scripts/run-private.sh" "$here/../../scripts/prelude.sh" \
    "$tree/priv/ci/main/scripts/"
  cp "$here/../support/run_facts.h" "$here/../support/run_facts.cpp" "$here/../support/run_facts_main.cpp" \
    "$tree/priv/ci/main/tests/support/"
  facts_copy "$tree/priv/ci/main"
  rc=0
  said=$(TMPDIR="$tree/priv/tmp-of-run/in" bash "$tree/priv/ci/main/scripts/run-private.sh" --cover "$tree/priv" -- \
    bash -c '[ "$(pwd -P)" = "$1/ci/main" ] && [ -f scripts/check-machine.sh ] && [ -f ../shared/marker ] &&
      [ "$(stat -c %a "$1/ci")" = 750 ] && [ "$(stat -c %a "$TMPDIR")" = 700 ] && [ -z "$(ls -A "$TMPDIR")" ] &&
      : >"$1/ci/main/built"' _ "$tree/priv" 2>&1) || rc=$?
  if [ $rc != 0 ] || [ ! -e "$tree/priv/ci/main/built" ] || [ ! -e "$tree/priv/tmp-of-run/in/earlier" ]; then
    echo "check_machine_test: a clone in the covered folder was not put back as it was; got $rc: $said" >&2
    failed=1
  fi
  # A covered /tmp has the X servers' sockets' folder, open to all with its
  # sticky bit, as the machine's is.
  rc=0
  said=$(bash "$here/../../scripts/run-private.sh" --cover /tmp -- stat -c '%a %U' /tmp/.X11-unix 2>&1) || rc=$?
  if [ $rc != 0 ] || ! grep -qx "1777 root" <<<"$said"; then
    echo "check_machine_test: a covered /tmp wanted /tmp/.X11-unix 1777 root's; got $rc: $said" >&2
    failed=1
  fi
  # With --closed the clone is reached only through a folder other users
  # may not pass through: where every folder above it is open to them (a
  # clone at /tmp/ci/main, in a /tmp of the row's own), the folder that holds
  # it is covered by a tmpfs of root's closed to them, the clone, its
  # ../shared and the HOME beside it put back at their paths, and what the
  # command leaves there is named; where a folder above is closed already,
  # nothing more is covered.
  cat >"$tree/closed-row.sh" <<'SH'
set -eu
# The row's own /tmp, which run-private.sh covers for it: no other program's.
covered=/tmp
ci=$covered/ci
export ci
mkdir -p $ci/main/scripts $ci/main/tests/support $ci/home $ci/shared-target
chmod 0755 $ci $ci/main $ci/home
cp "$1" "$2" "$3" "$5" $ci/main/scripts/
cp "$4/run_facts.h" "$4/run_facts.cpp" "$4/run_facts_main.cpp" $ci/main/tests/support/
mkdir -p $ci/main/.run-facts
cp "$6" $ci/main/.run-facts/run-facts
: >$ci/shared-target/marker
: >$ci/home/kept
ln -s $ci/shared-target $ci/shared
rc=0
# shellcheck disable=SC2016 # the inner shell's own
HOME=$ci/home bash $ci/main/scripts/run-private.sh --closed -- bash -c '
  [ "$(pwd -P)" = $ci/main ] && [ -f ../shared/marker ] && [ -f "$HOME/kept" ] &&
    [ "$(stat -c %a:%u $ci)" = 700:0 ] && ! setpriv --reuid=42000 --regid=42000 --clear-groups test -x $ci/main &&
    echo "closed: the clone as it was" && : >$ci/left' || rc=$?
echo "open above: exit $rc"
chmod 0700 $ci
rc=0
# shellcheck disable=SC2016 # the inner shell's own
bash $ci/main/scripts/run-private.sh --closed -- bash -c '
  [ "$(pwd -P)" = $ci/main ] && [ "$(stat -c %a:%u $ci)" = 700:0 ] && echo "closed: as found"' || rc=$?
echo "closed above: exit $rc"
rm -rf $ci
SH
  covered=/tmp  # the row's own, as above
  rc=0
  said=$(bash "$here/../../scripts/run-private.sh" --cover "$covered" -- bash "$tree/closed-row.sh" "$check" "$facts" \
    "$here/../../scripts/run-private.sh" "$here/../support" "$here/../../scripts/prelude.sh" "$facts_command" \
    </dev/null 2>&1) || rc=$?
  for want in "closed: the clone as it was" "open above: exit 1" "closed: as found" "closed above: exit 0" \
    "run-private: $covered/ci/main is reached through $covered/ci, covered closed to other users" \
    "check-machine: left by the run in $covered/ci: $covered/ci/left (made where only the run writes)"; do
    grep -qxF -- "$want" <<<"$said" || { echo "check_machine_test: --closed did not say '$want': $said" >&2; failed=1; }
  done
  if [ $rc != 0 ] || [ "$(grep -c "covered closed" <<<"$said")" != 1 ]; then
    echo "check_machine_test: --closed wanted the clone's folder covered once, where it was open; got $rc: $said" >&2
    failed=1
  fi
  # The command runs in a pid namespace of its own: what it leaves running
  # (in the background, or in a session of its own) is named, and ends with
  # the run; killed, the run takes every process of its namespace with it.
  rc=0
  # shellcheck disable=SC2016 # the inner shells' own
  said=$(bash "$here/../../scripts/run-private.sh" --cover "$tree/priv" -- bash -c '
    exec -a "$0" sleep 100000 </dev/null >/dev/null 2>&1 &
    setsid bash -c "exec -a \"\$0\" sleep 100000" "$0" </dev/null >/dev/null 2>&1 &' "$lingering" 2>&1) || rc=$?
  if [ $rc != 1 ] || [ "$(grep -c "still running after the run: process [0-9]* ($lingering 100000)" <<<"$said")" != 2 ]; then
    echo "check_machine_test: a private run wanted exit 1 naming its two processes left running; got $rc: $said" >&2
    failed=1
  fi
  if [ -n "$(running_as "$lingering")" ]; then
    echo "check_machine_test: processes a private run left still run after it: $(running_as "$lingering")" >&2
    failed=1
  fi
  rm -f "$tree/priv-inside"
  # shellcheck disable=SC2016 # the inner shell's own
  bash "$here/../../scripts/run-private.sh" --cover "$tree/priv" -- bash -c '
    exec -a "$0" sleep 100000 </dev/null >/dev/null 2>&1 &
    : >"$1"
    wait' "$lingering" "$tree/priv-inside" </dev/null >/dev/null 2>&1 &
  top=$!
  # shellcheck disable=SC2317 # called through wait_until
  started_inside() { [ -e "$tree/priv-inside" ] && running_as "$lingering" | grep .; }
  wait_until 300 "the private run to start its process" started_inside || exit 1
  # The namespace's first process: the child of the run's top one.
  first=$("$facts_command" processes | awk -v top="$top" '$1 == "runs" && $3 == top && !found++ { print $2 }')
  kill -KILL "$top"
  { wait "$top"; } 2>/dev/null || true  # killed, as meant
  # Once the top one has ended, the kernel ends its first process, and the
  # namespace's processes with it.
  # shellcheck disable=SC2317 # called through wait_until
  none_lingering() { ! running_as "$lingering" | grep .; }
  wait_until 300 "the killed private run's processes to end" none_lingering || true
  if [ -z "$first" ] || [ -n "$(running_as "$lingering")" ]; then
    echo "check_machine_test: a killed private run's processes run on (its first process ${first:-not found})" >&2
    failed=1
  fi
else
  echo "check_machine_test: no private run (not root, or no mount and pid namespaces to be had)"
fi
rm -rf "$tree/priv"

# The accounts and groups, and the homes: a file whose content changed, one
# made, one gone, a name new in the homes' folder and one gone from it (an
# account made for the run, with its home), each named; the files' modes and
# owners alone are not their content. In the accounts' and groups' files each
# entry added, removed or changed is named, with its id where the file holds
# one (another program's account tells itself from the run's); one whose
# place alone changed, or whose password alone, still fails; the record
# keeps no password's hash.
accounts='root:x:0:0:root:/root:/bin/bash\nsomeone:x:1000:1000::/home/someone:/bin/sh\n'
printf "$accounts" >"$tree/passwd"
printf 'root:$6$salt$kept-hash:19000:0:99999:7:::\nsomeone:*:19000:0:99999:7:::\n' >"$tree/shadow"
printf 'root:x:0:\nusers:x:100:someone\n' >"$tree/group"
mkdir -p "$tree/homes/someone"
bash "$check" record "$record" --contents "$tree/passwd" --contents "$tree/shadow" --contents "$tree/group" \
  --names "$tree/homes" --program "$program"
compare 0 "as they were"
if grep -qF 'kept-hash' "$record"; then
  echo "check_machine_test: the record keeps a password's hash:" >&2
  grep -F 'kept-hash' "$record" >&2
  failed=1
fi
# Two accounts another program made, with a group; one it removed; a group
# given a member.
printf 'root:x:0:0:root:/root:/bin/bash\nplayer:x:1001:1001::/home/player:/bin/sh\n' >"$tree/passwd"
echo 'second:x:1002:1002::/home/second:/bin/sh' >>"$tree/passwd"
printf 'root:$6$salt$kept-hash:19000:0:99999:7:::\nplayer:!:19001:0:99999:7:::\n' >"$tree/shadow"
printf 'root:x:0:player\nusers:x:100:someone\nplayer:x:1001:\n' >"$tree/group"
compare 1 "$tree/passwd changed: account player (id 1001) added" "$tree/passwd changed: account second (id 1002) added" \
  "$tree/passwd changed: account someone (id 1000) removed" "$tree/shadow changed: account player added" \
  "$tree/shadow changed: account someone removed" "$tree/group changed: group player (id 1001) added" \
  "$tree/group changed: group root (id 0) changed"
if said=$(bash "$check" compare "$record" 2>&1) || grep -e 'account root' -e 'group users' -e 'content differs' <<<"$said"; then
  echo "check_machine_test: an entry that stayed as it was was named, or none was (above): $said" >&2
  failed=1
fi
printf "$accounts" >"$tree/passwd"
printf 'root:$6$salt$kept-hash:19000:0:99999:7:::\nsomeone:*:19000:0:99999:7:::\n' >"$tree/shadow"
printf 'root:x:0:\nusers:x:100:someone\n' >"$tree/group"
compare 0 "as they were"
printf 'root:x:0:0:root:/root:/bin/sh\nsomeone:x:1000:1000::/home/someone:/bin/sh\n' >"$tree/passwd"
compare 1 "$tree/passwd changed: account root (id 0) changed"
printf 'someone:x:1000:1000::/home/someone:/bin/sh\nroot:x:0:0:root:/root:/bin/bash\n' >"$tree/passwd"
compare 1 "$tree/passwd changed: its content differs"
printf "$accounts" >"$tree/passwd"
printf 'root:$6$salt$other-hash:19000:0:99999:7:::\nsomeone:*:19000:0:99999:7:::\n' >"$tree/shadow"
compare 1 "$tree/shadow changed: its content differs"
printf 'root:$6$salt$kept-hash:19000:0:99999:7:::\nsomeone:*:19000:0:99999:7:::\n' >"$tree/shadow"
compare 0 "as they were"
rm "$tree/group"
bash "$check" record "$record" --contents "$tree/passwd" --contents "$tree/shadow" --contents "$tree/group" \
  --names "$tree/homes" --program "$program"
: >"$tree/group"
compare 1 "$tree/group changed: it is new"
rm "$tree/group"
rm "$tree/shadow"
compare 1 "$tree/shadow changed: it is gone"
printf 'root:$6$salt$kept-hash:19000:0:99999:7:::\nsomeone:*:19000:0:99999:7:::\n' >"$tree/shadow"
mkdir "$tree/homes/player"
compare 1 "new in $tree/homes: player"
rmdir "$tree/homes/player" "$tree/homes/someone"
compare 1 "gone from $tree/homes: someone"
mkdir "$tree/homes/someone"
chmod 0600 "$tree/shadow"
compare 0 "as they were"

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
for line in "contents [0-9a-f]{64} /etc/passwd" "contents [0-9a-f]{64} /etc/group" \
  "contents ([0-9a-f]{64}|unreadable) /etc/shadow" "names /home"; do
  if ! grep -qxE -- "$line" "$record"; then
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

# A clone in a listed folder (a run from /tmp/ci/main) is the run's own, and
# so are its build trees beside it (their source the clone) and one named:
# what their builds make there passes, while a leftover beside the clone
# fails, and so does a dead run's folder in a build tree's scratch folder made
# during the run, in the clone, beside it or named.
listed="$(cd "$tree" && pwd -P)/listed"
mkdir -p "$listed/ci/main/scripts" "$listed/ci/main/tests/support" "$listed/ci/beside" "$tree/out/elsewhere"
cp "$check" "$facts" "$root/scripts/prelude.sh" "$listed/ci/main/scripts/"
cp "$here/../support/run_facts.h" "$here/../support/run_facts.cpp" "$here/../support/run_facts_main.cpp" \
  "$listed/ci/main/tests/support/"
facts_copy "$listed/ci/main"
in_clone="$listed/ci/main/scripts/check-machine.sh"
for build in "$listed/ci/beside" "$tree/out/elsewhere"; do
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$listed/ci/main" >"$build/CMakeCache.txt"
done
# Another clone's build tree beside it, which a developer builds meanwhile.
mkdir -p "$listed/ci/other-clone-build/app"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$listed/ci/other" >"$listed/ci/other-clone-build/CMakeCache.txt"
bash "$in_clone" record "$record" --list "$listed" --list "$tree/out" --builds --build "$tree/out/elsewhere" \
  --program "$program"
# What the builds make (`make run`'s picture at a tree's top among it).
for build in "$listed/ci/main/build" "$listed/ci/beside" "$tree/out/elsewhere"; do
  mkdir -p "$build/app"
  : >"$build/app/kestrova"
  : >"$build/kestrova-demo.png"
done
said=$(bash "$in_clone" compare "$record" 2>&1) || {
  echo "check_machine_test: the clone's own builds were taken for leftovers: $said" >&2
  failed=1
}
for build in "$listed/ci/main/build" "$listed/ci/beside" "$tree/out/elsewhere"; do
  scratch="$build/tests/scratch"
  mkdir -p "$scratch"
  folder=$(dead_run "$scratch")
  said=$(bash "$in_clone" compare "$record" 2>&1) && {
    echo "check_machine_test: a dead run's folder in a build tree's scratch folder passed: $said" >&2
    failed=1
  }
  grep -qF "left by the run in $scratch: $folder (a dead run's folder: its lock is free)" <<<"$said" || {
    echo "check_machine_test: the dead run's folder in the build tree $build was not named: $said" >&2
    failed=1
  }
  rm -rf "$scratch"
done
folder=$(dead_run "$listed/ci/other-clone-build/app")
: "$(dead_run "$listed/ci")"
said=$(bash "$in_clone" compare "$record" 2>&1) && {
  echo "check_machine_test: a leftover beside the clone passed: $said" >&2
  failed=1
}
grep -qF "left by the run in $listed: $folder (a dead run's folder: its lock is free)" <<<"$said" || {
  echo "check_machine_test: another clone's build tree was passed over as the clone's own: $said" >&2
  failed=1
}

[ $failed = 0 ] || exit 1
echo "check_machine_test: passed"
