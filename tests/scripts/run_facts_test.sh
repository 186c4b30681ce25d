#!/usr/bin/env bash
# The run-facts command the scripts ask (scripts/run-facts.sh), on a copy of
# its sources in a tree of its own: built before any build and again when a
# source is newer; a run folder whose lock is held lives, one whose lock is
# free, or that has none, is dead, and one whose lock cannot be opened or
# locked cannot be judged; a socket with a listener, one without (a file's
# and an abstract name's), and no socket; the run folder's name; what `hold`
# makes it removes, and one whose holder is killed is dead; a process that runs,
# a zombie, one gone and one that cannot be judged (no /proc to read), and
# the list of those that run, each with its parent and its process group; the
# players' places; the bases a run's folders may lie in, root's default
# giving way where others may not pass. First the scripts' bounded wait
# (tests/scripts/bounded_wait.sh) at its edges: a look met at once, one never
# met saying nothing, one byte, a line in two writes, an empty one, one with
# no line feed whose writer stays or ends. Every wait here is bounded in
# seconds and says what it saw; the sockets' abstract names are the kernel's
# choice, so that no one holding a name can stand in the way. The tree is a
# run folder in the clone's .run-facts/, so a killed test leaves a dead run's
# folder there and nothing outside the clone.
#
#   bash tests/scripts/run_facts_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
. "$(dirname "$0")/bounded_wait.sh"
failed=0
fail() { echo "run_facts_test: $*" >&2; failed=1; }
# The jobs this test starts end at its end however it ends (one that failed
# midway too); what they started ends with the test (tests/scripts/in_run_folder.sh).
trap end_jobs EXIT
# Whether process PID has ended (a zombie has), as run-facts judges it: a
# look of the waits.
ended() {
  local rc=0
  bash "$root/scripts/run-facts.sh" runs "$1" >/dev/null 2>&1 || rc=$?
  echo "run-facts runs $1 exited $rc"
  [ $rc = 1 ]
}

# The bounded wait at its edges. Each case: what a wait returns, what it
# said, and what it read.
fifo=$tree/fifo && mkfifo "$fifo"
# Exit status WANT and error output holding SAID (nothing said when empty):
# WHY WANT SAID COMMAND [ARG]...
waits() {
  local why=$1 want=$2 said=$3 rc=0 text
  shift 3
  text=$("$@" 2>&1 >/dev/null) || rc=$?
  [ "$rc" = "$want" ] || fail "the bounded wait, $why: exited $rc, wanted $want (said: $text)"
  if [ -z "$said" ]; then
    [ -z "$text" ] || fail "the bounded wait, $why: said '$text', wanted nothing"
  else
    grep -qF -- "$said" <<<"$text" || fail "the bounded wait, $why: said '$text', wanted '$said'"
  fi
}
waits "a look met at once" 0 "" wait_until 1 "a look met" true
waits "a look never met, saying nothing" 1 "run_facts_test: waited 1 s for a look never met; the last look saw nothing (exit 1)" \
  wait_until 1 "a look never met" false
waits "one byte, no line feed" 1 "the last look saw 'x' (exit 3)" wait_until 1 "a byte" bash -c 'printf x; exit 3'
# Met at a later look, with what that look printed kept in `saw`.
: >"$tree/look"
# shellcheck disable=SC2016 # the look's own
wait_until 60 "a third look" bash -c 'echo x >>"$0"; [ "$(wc -l <"$0")" -ge 3 ] && echo "met at look 3"' "$tree/look" ||
  fail "the bounded wait: a look met at its third was not"
[ "${saw:-}" = "met at look 3" ] || fail "the bounded wait kept '${saw:-}' of the look that met it"
# A FIFO: a line, in one write or in two; an empty line; one byte with no
# line feed whose writer stays (the wait runs out) or ends (the wait ends
# with it); no writer at all. The writers are started before the reader
# opens the FIFO, as a program under test is. Each case: WHY WANT LINE and
# the arguments of read_within, into `line`; what it must say, each piece,
# in reads_said (nothing said when there is none).
reads() {
  local why=$1 want=$2 wanted=$3 said piece rc=0
  shift 3
  line="unset"
  read_within "$@" 2>"$tree/said" || rc=$?
  said=$(cat "$tree/said")
  [ "$rc" = "$want" ] || fail "the bounded wait, $why: exited $rc, wanted $want (said: $said)"
  [ "$line" = "$wanted" ] || fail "the bounded wait, $why: read '$line', wanted '$wanted'"
  for piece in ${reads_said[@]+"${reads_said[@]}"}; do
    grep -qF -- "$piece" <<<"$said" || fail "the bounded wait, $why: said '$said', wanted '$piece'"
  done
  [ ${#reads_said[@]} -gt 0 ] || [ -z "$said" ] || fail "the bounded wait, $why: said '$said', wanted nothing"
  reads_said=()
}
reads_said=()
{ printf 'a whole line\n' >"$fifo"; } &
reads "a line" 0 "a whole line" 60 "a line" "$fifo" line $!
{ printf 'half a'; sleep 0.3; printf ' line\n'; } >"$fifo" &
reads "a line in two writes" 0 "half a line" 60 "a line" "$fifo" line $!
{ echo; } >"$fifo" &
reads "an empty line" 0 "" 60 "a line" "$fifo" line $!
{ printf x; exec sleep 600; } >"$fifo" &
writer=$!
reads_said=("run_facts_test: waited 1 s for a line on $fifo; what came of a line: 'x'")
reads "one byte, its writer staying" 1 x 1 "a line" "$fifo" line "$writer"
end_job "$writer"
# Its writer ended, a zombie yet: its parent, a program that takes no
# child's status (a sleep it became), is one before the writer can write.
# shellcheck disable=SC2016 # the inner shell's own
bash -c 'printf x >"$0" & echo $! >"$1.part" && mv "$1.part" "$1"; exec sleep 600' "$fifo" "$tree/writer" &
sleeper=$!
# shellcheck disable=SC2317 # called through wait_until
a_sleep() { bash "$root/scripts/run-facts.sh" processes | grep "^runs $1 " | grep " sleep sleep$"; }
if wait_until 120 "the writer's id" test -s "$tree/writer" &&
  wait_until 120 "the writer's parent to be a sleep" a_sleep "$sleeper"; then
  writer=$(cat "$tree/writer")
  reads_said=("run_facts_test: process $writer, which was to write a line on $fifo, ended after" "what came of a line: 'x'")
  reads "one byte, its writer ended" 1 x 120 "a line" "$fifo" line "$writer"
else
  fail "the bounded wait: no writer under a sleep"
fi
end_job "$sleeper"
reads_said=("run_facts_test: waited 1 s for a line on $fifo; what came of a line: nothing")
reads "no writer" 1 "" 1 "a line" "$fifo" line
# A whole line whose writer ends right after a look that found nothing, and
# before the wait looks whether it has ended: the line is read, not dropped.
# The wait's look at its writer is taken here at its first call, which lets
# the writer write its line and end first.
gate=$tree/gate && mkfifo "$gate"
look_of_the_wait=$(declare -f bounded_wait_runs)
eval "bounded_wait_runs_of_the_wait() ${look_of_the_wait#*)}"
# shellcheck disable=SC2317 # called by read_within
bounded_wait_runs() {
  if [ -z "${gate_opened:-}" ]; then
    gate_opened=1
    echo go >&"$gate_fd"
    wait_until 120 "the writer to write its line and end" ended "$1" >/dev/null || true
  fi
  bounded_wait_runs_of_the_wait "$@"
}
exec {gate_fd}<>"$gate"
{ read -r _ <"$gate"; printf 'last words\n'; } >"$fifo" &
writer=$!
gate_opened=""
reads "a line its writer wrote as it ended" 0 "last words" 120 "a line" "$fifo" line "$writer"
eval "bounded_wait_runs() ${look_of_the_wait#*)}"
exec {gate_fd}>&-
end_job "$writer"
rm -f "$gate"
# A writer run-facts cannot judge (the kernel knows it, /proc does not show
# it: an empty folder over its entry there, in a mount namespace of the
# wait's own) may still write: the wait goes on to its bound.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  # shellcheck disable=SC2016 # the inner shell's own
  said=$(unshare -m --propagation private bash -c '. "$1"
    { exec sleep infinity; } >"$2" &
    mount -t tmpfs hidden "/proc/$!" || exit 9
    rc=0; read_within 1 "a line" "$2" line "$!" || rc=$?
    kill -KILL "$!"  # its own sleep, which has no end of its own
    echo "read_within $rc"' run_facts_test "$root/tests/scripts/bounded_wait.sh" "$fifo" 2>&1) || true
  grep -qxF "read_within 1" <<<"$said" && grep -qF "run_facts_test: waited 1 s for a line on $fifo" <<<"$said" ||
    fail "the bounded wait took a writer run-facts cannot judge for ended, or did not wait for it: $said"
else
  echo "run_facts_test: no writer hidden from run-facts (not root, or no mount namespace)"
fi
wait 2>/dev/null || true

mkdir -p "$tree/clone/scripts" "$tree/clone/tests/support" "$tree/base"
cp "$root/scripts/run-facts.sh" "$root/scripts/prelude.sh" "$tree/clone/scripts/"
cp "$root"/tests/support/run_facts{.h,.cpp,_main.cpp} "$tree/clone/tests/support/"
facts() { bash "$tree/clone/scripts/run-facts.sh" "$@"; }
base=$tree/base
# Exit status of `facts ARGS...` wanted: WANT WHY ARGS...
want() {
  local want=$1 why=$2 rc=0
  shift 2
  facts "$@" >/dev/null 2>&1 || rc=$?
  [ "$rc" = "$want" ] || fail "$why: run-facts $* exited $rc, wanted $want"
}

# Built on first use, again only when a source is newer.
want 0 "a run folder's name" is-run-folder kestrova-run-aB3xYz
bin=$tree/clone/.run-facts/run-facts
[ -x "$bin" ] || fail "no command built at $bin"
before=$(stat -c %Y.%i "$bin")
want 0 "a run folder's name" is-run-folder kestrova-run-aB3xYz
[ "$(stat -c %Y.%i "$bin")" = "$before" ] || fail "the command was built again with no source newer"
touch -d '+2 seconds' "$tree/clone/tests/support/run_facts.h"
want 0 "a run folder's name" is-run-folder kestrova-run-aB3xYz
[ "$(stat -c %Y.%i "$bin")" != "$before" ] || fail "the command was not built again after its header changed"
# A build killed while it compiles (its whole process group, as a Ctrl-C
# would end it) leaves the compiler's temporary files in a folder of the
# clone's, not in TMPDIR; the next build removes them.
mkdir "$tree/tmp"
touch -d '+4 seconds' "$tree/clone/tests/support/run_facts.h"
(exec setsid env TMPDIR="$tree/tmp" bash "$tree/clone/scripts/run-facts.sh" which) >/dev/null 2>&1 &
building=$!
# shellcheck disable=SC2317 # called through wait_until
compiling() { find "$tree/tmp" "$tree/clone/.run-facts/build-tmp" -mindepth 1 2>/dev/null | grep .; }
if wait_until 300 "the compiler to make a temporary file" compiling; then
  { kill -KILL -- "-$building" && wait "$building"; } 2>/dev/null || true  # its group, its leader not yet waited for
else
  fail "no temporary file of the compiler's seen"
fi
end_job "$building"
[ -z "$(ls -A "$tree/tmp")" ] || fail "a build killed while it compiled left in TMPDIR: $(ls -A "$tree/tmp")"
want 0 "a run folder's name" is-run-folder kestrova-run-aB3xYz
[ ! -e "$tree/clone/.run-facts/build-tmp" ] || fail "the next build left the killed build's temporary files"

# The name: the prefix and six letters or digits, as a folder's last part.
for name in kestrova-run-aB3xYz kestrova-run-000000 /some/where/kestrova-run-Zz9Zz9 kestrova-run-aB3xYz/; do
  want 0 "$name is a run folder's name" is-run-folder "$name"
done
for name in kestrova-run-aB3xY kestrova-run-aB3xYz7 kestrova-run-aB-xYz kestrova-run-aB3xYz.lock \
  kestrova-test-aB3xYz kestrova-run- kestrova-run-aB3xYz/inside .kestrova-run-aB3xYz; do
  want 1 "$name is no run folder's name" is-run-folder "$name"
done
[ "$(facts lock-of "$base/kestrova-run-aB3xYz")" = "$base/kestrova-run-aB3xYz.lock" ] || fail "the lock's name"
want 64 "a wrong use" lives
want 64 "a wrong use" weighs "$base"

# A run folder with no lock (a dead run's), a lock with no folder, free (a run
# killed before its folder was made): dead.
mkdir "$base/kestrova-run-noLock"
want 1 "a folder with no lock" lives "$base/kestrova-run-noLock"
: >"$base/kestrova-run-lockNo.lock"
want 1 "a free lock with no folder" lives "$base/kestrova-run-lockNo"
mkdir "$base/kestrova-run-isFree" && : >"$base/kestrova-run-isFree.lock"
want 1 "a folder whose lock is free" lives "$base/kestrova-run-isFree"
want 1 "nothing there" lives "$base/kestrova-run-nobody"
# Held by another process (flock(1)), in any way the kernel keeps: lives.
mkdir "$base/kestrova-run-isHeld" && : >"$base/kestrova-run-isHeld.lock"
exec 7<"$base/kestrova-run-isHeld.lock"
flock -x 7
want 0 "a folder whose lock is held" lives "$base/kestrova-run-isHeld"
flock -u 7
exec 7<&-
want 1 "a folder whose lock was let go" lives "$base/kestrova-run-isHeld"
# A lock that is no file of its own (a link), or one not to be read: left.
mkdir "$base/kestrova-run-linked" && ln -s "$base/kestrova-run-isFree.lock" "$base/kestrova-run-linked.lock"
want 2 "a lock that is a link" lives "$base/kestrova-run-linked"
mkdir "$base/kestrova-run-folder.lock" 2>/dev/null || true
want 2 "no run folder's name" lives "$base/kestrova-run-x"
# A lock the player cannot open cannot be judged. The player: this user
# where it is no root, else ids no account or group holds (setpriv; root
# opens every file). It runs the command built above from a folder of the
# row's own, its working folder, which it enters where the folders above the
# clone are closed to others.
player=()
if [ "$(id -u)" = 0 ]; then
  id=42000
  while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do id=$((id + 1)); done
  player=(setpriv "--reuid=$id" "--regid=$id" --clear-groups)
fi
mkdir -m 0755 "$tree/closed" "$tree/closed/kestrova-run-closed"
cp "$bin" "$tree/closed/run-facts" && chmod 0755 "$tree/closed/run-facts"
: >"$tree/closed/kestrova-run-closed.lock" && chmod 000 "$tree/closed/kestrova-run-closed.lock"
rc=0
(cd "$tree/closed" && exec ${player[@]+"${player[@]}"} ./run-facts lives kestrova-run-closed) >/dev/null 2>&1 || rc=$?
[ $rc = 2 ] || fail "a lock this user cannot open: run-facts lives exited $rc as the player, wanted 2"
chmod 600 "$tree/closed/kestrova-run-closed.lock"
# A lock file as the X servers' start lock is judged (lock-free): a plain
# file no one holds is free, one held is not; a link at its name (to a free
# file: it is not followed), a FIFO (not waited on), a folder and nothing
# are no lock.
mkdir "$tree/locks" && : >"$tree/locks/plain" && ln -s plain "$tree/locks/link" && mkfifo "$tree/locks/fifo"
exec 7<"$tree/locks/plain"
flock -x 7
want 1 "a lock held" lock-free "$tree/locks/plain"
flock -u 7
exec 7<&-
for name in plain link fifo . none; do
  rc=0
  timeout 300 bash "$tree/clone/scripts/run-facts.sh" lock-free "$tree/locks/$name" 2>/dev/null || rc=$?
  case $name in plain) wanted=0 ;; *) wanted=2 ;; esac
  [ $rc = $wanted ] || fail "run-facts lock-free of a lock that is $name exited $rc, wanted $wanted (124: it waited)"
done
rm -rf "$tree/locks"
listed=$(facts run-folders "$base")
for line in "dead $base/kestrova-run-noLock" "dead $base/kestrova-run-lockNo" "dead $base/kestrova-run-isFree" \
  "unknown $base/kestrova-run-linked"; do
  grep -qxF "$line" <<<"$listed" || fail "run-folders did not say '$line':"$'\n'"$listed"
done
want 2 "a folder that cannot be listed" run-folders "$base/none"

# hold: the base swept first (what is dead goes, what lives or cannot be
# judged stays); the folder and its lock there and held while the command
# runs, then gone, the command's status passed on; a holder killed leaves a
# dead run.
exec 7<"$base/kestrova-run-isHeld.lock"
flock -x 7
want 0 "a run folder made" hold "$base" true
for gone in kestrova-run-noLock kestrova-run-lockNo.lock kestrova-run-isFree kestrova-run-isFree.lock; do
  [ ! -e "$base/$gone" ] || fail "hold did not sweep $gone"
done
for kept in kestrova-run-isHeld kestrova-run-linked; do
  [ -e "$base/$kept" ] || fail "hold's sweep took $kept"
done
flock -u 7
exec 7<&-
said=$(facts hold "$base" bash -c 'echo "$KESTROVA_RUN_FOLDER"; test -d "$KESTROVA_RUN_FOLDER" &&
  test "$(stat -c %a "$KESTROVA_RUN_FOLDER")" = 700 && touch "$KESTROVA_RUN_FOLDER/a" &&
  mkdir -p "$KESTROVA_RUN_FOLDER/b/c" && chmod 000 "$KESTROVA_RUN_FOLDER/b" &&
  bash "'"$tree/clone/scripts/run-facts.sh"'" lives "$KESTROVA_RUN_FOLDER" && exit 3') && rc=0 || rc=$?
[ "$rc" = 3 ] || fail "hold: the command's status was $rc (its folder not held as the command ran?)"
[ -n "$said" ] && [ ! -e "$said" ] && [ ! -e "$said.lock" ] || fail "hold left $said or its lock"
# A holder killed: its command, which ends with it unless it cleared that
# (setpriv), held no lock of its own, a program started (the lock is
# close-on-exec): the run is dead.
# shellcheck disable=SC2016 # the command's own
holds() { exec bash "$tree/clone/scripts/run-facts.sh" hold "$base" "$@" bash -c 'echo "$KESTROVA_RUN_FOLDER $$" >"$0"; exec sleep infinity' "$fifo"; }
holds setpriv --pdeathsig clear &
holder=$!
read_within 300 "the held folder and its command's id" "$fifo" line "$holder" || exit 1
read -r held program <<<"$line"
want 0 "a held folder" lives "$held"
end_job "$holder"
want 1 "the folder of a holder killed" lives "$held"
if facts runs "$program" >/dev/null 2>&1; then
  kill -KILL "$program"  # a sleep with no end of its own, seen running: still that process
else
  fail "the command of a killed holder that cleared its end with it did not run on"
fi
rm -rf "$held" "$held.lock"
# By default its command ends with it (a command whose folder is no longer
# held would run on in a folder a sweep may take).
holds &
holder=$!
read_within 300 "the held folder and its command's id" "$fifo" line "$holder" || exit 1
read -r held program <<<"$line"
end_job "$holder"
wait_until 300 "the command of a killed holder to end with it" ended "$program" || fail "a killed holder's command ran on"
rm -rf "$held" "$held.lock"
# SIGTERM sent to the holder is passed on to its command, which ends by it;
# the holder then removes the folder and exits as the command did.
holds &
holder=$!
read_within 300 "the held folder and its command's id" "$fifo" line "$holder" || exit 1
read -r held program <<<"$line"
signal_job "$holder" TERM
wait_until 300 "the holder sent SIGTERM to end" ended "$holder" || fail "a holder sent SIGTERM did not end"
rc=0
wait "$holder" || rc=$?
if [ $rc != 143 ] || [ -e "$held" ] || [ -e "$held.lock" ]; then
  fail "a holder sent SIGTERM exited $rc (wanted 143, its command ended by it), or left $held or its lock"
fi
wait_until 300 "the command of a holder sent SIGTERM to end" ended "$program" || fail "SIGTERM did not reach the held command"

# end-with: what a command starts ends once it has, wherever it went (a
# session of its own, a parent that ended), and is named; the command's exit
# status is passed on. A script's self-test that sources
# tests/scripts/in_run_folder.sh runs so, its body killed too: a child that
# waits for ever on a FIFO ends with it, and so does one in a session of its
# own.
tag=run-facts-test-$$
# shellcheck disable=SC2317 # called through wait_until
none_named() { ! facts processes | grep -E " $tag-[a-z]+$"; }
# shellcheck disable=SC2016 # the command's own
said=$(facts end-with bash -c 'setsid bash -c "exec -a $0-apart sleep infinity" "$0" </dev/null >/dev/null 2>&1 &
  (exec -a "$0-child" sleep infinity) &
  exit 3' "$tag" 2>&1) && rc=0 || rc=$?
[ $rc = 3 ] && grep -qF "run-facts: ended what bash left running: " <<<"$said" ||
  fail "end-with: wanted its command's exit 3 and what it left named; got $rc: $said"
wait_until 300 "what the command left to end" none_named || fail "end-with left the command's processes running"
mkdir -p "$tree/clone/tests/scripts"
cp "$root/tests/scripts/in_run_folder.sh" "$tree/clone/tests/scripts/"
cat >"$tree/clone/tests/scripts/killed_body.sh" <<'EOF2'
. "$(dirname "$0")/in_run_folder.sh"
setsid bash -c 'exec -a "$0" sleep infinity' "$1-apart" </dev/null >/dev/null 2>&1 &
(exec -a "$1-reader" sh -c 'read _ <"$0"' "$2") &
echo "$$" >"$3.part" && mv "$3.part" "$3"
wait
EOF2
mkfifo "$tree/never-written"
bash "$tree/clone/tests/scripts/killed_body.sh" "$tag" "$tree/never-written" "$tree/body" </dev/null >/dev/null 2>&1 &
test_job=$!
# shellcheck disable=SC2317 # called through wait_until
body_waits() {
  local listed
  listed=$(facts processes)
  test -s "$tree/body" && [ "$(grep -cE " $tag-(apart|reader)$" <<<"$listed")" = 2 ]
}
if wait_until 300 "the self-test's body to start its children" body_waits; then
  kill -KILL "$(cat "$tree/body")"  # its body, which waits for ever: still that process
  wait_until 300 "the killed body's children to end" none_named || fail "a killed self-test's children ran on"
  wait_until 300 "the killed self-test's holder to end" ended "$test_job" || fail "a killed self-test's holder did not end"
fi
end_job "$test_job"
rm -f "$tree/never-written" "$tree/body"
# A test program's guard whose program has ended, and its group's holder
# (stand-ins, tests/scripts/stand_in_guard.py), are left to end by
# themselves once the command has ended, and are not named.
: >"$tree/guard-gate"
# shellcheck disable=SC2016 # the command's own
facts end-with bash -c 'python3 "$0" "$1" "$2" </dev/null >/dev/null 2>&1 &
  while [ ! -s "$1" ]; do sleep 0.05; done
  read -r program _ <"$1" && kill -KILL "$program"
  echo "$$" >"$3"' "$root/tests/scripts/stand_in_guard.py" "$tree/guard-ready" "$tree/guard-gate" "$tree/command" \
  >"$tree/end-said" 2>&1 &
keeper=$!
guard=none holder=none
if wait_until 300 "the command to start the stand-in guard and end" test -s "$tree/command" &&
  wait_until 300 "the command to end" ended "$(cat "$tree/command")"; then
  read -r _ guard holder <"$tree/guard-ready"
  facts runs "$guard" && facts runs "$holder" || fail "end-with ended a guard at its last work, or its holder"
fi
rm -f "$tree/guard-gate"
wait_until 300 "end-with to end once the guard has" ended "$keeper" || fail "end-with did not end once the guard had"
end_job "$keeper"
! grep -q -e "process $guard " -e "process $holder " "$tree/end-said" ||
  fail "end-with named a guard or its holder: $(cat "$tree/end-said")"
rm -f "$tree/guard-ready" "$tree/command"

# Sockets: one listening, one whose listener has gone (its file left), an
# abstract name bound and not, no socket, a file that is none; a listener
# whose queue is full (a server that hangs) is one all the same. The
# abstract names are the kernel's choice (an empty address bound), free
# until then: no one holding a name of ours can stand in the way.
sock=$tree/s
python3 - "$sock" "$fifo" <<'PY' &
import signal, socket, sys
a = socket.socket(socket.AF_UNIX); a.bind(sys.argv[1]); a.listen(1)
b = socket.socket(socket.AF_UNIX); b.bind(""); b.listen(1)
queued, names = [], [b.getsockname()[1:].decode()]
for where in (sys.argv[1] + "-full", ""):
    full = socket.socket(socket.AF_UNIX); full.bind(where); full.listen(0)
    queued.append(full)
    where = full.getsockname()
    if isinstance(where, bytes):
        names.append(where[1:].decode())
    while True:
        c = socket.socket(socket.AF_UNIX); c.setblocking(False)
        try:
            c.connect(where)
        except BlockingIOError:
            break
        queued.append(c)
open(sys.argv[2], "w").write(" ".join(names) + "\n")
signal.pause()
PY
listener=$!
read_within 300 "the listener's abstract names" "$fifo" line "$listener" || exit 1
read -r name full <<<"$line"
want 0 "a listening socket" listens "$sock"
want 0 "a listening abstract socket" listens "@$name"
want 0 "a listener whose queue is full" listens "$sock-full"
want 0 "an abstract listener whose queue is full" listens "@$full"
end_job "$listener" TERM
want 1 "a socket whose listener has gone" listens "$sock"
want 1 "an abstract name no one holds" listens "@$name"
want 2 "no socket" listens "$tree/none"
want 2 "a file that is no socket" listens "$tree/clone/scripts/run-facts.sh"

# Processes: this one runs; one that ended and waits for its parent (a
# zombie) is gone, and so is one whose status was taken; no process id is a
# wrong use. The list holds the running ones, a zombie left out; the kernel's
# name and the command's first word's last part.
want 0 "this shell" runs $$
# A child that ended under a parent that never takes its status meanwhile: a
# zombie, at a moment this test chooses. The parent starts the child, which
# waits at a gate, and becomes a program that takes no child's status until
# it is asked to, which says the child's id once it is; the gate is opened
# then.
gate=$tree/gate && mkfifo "$gate"
parent_program='import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
open(sys.argv[1], "w").write(sys.argv[2] + "\n")
signal.sigwait({signal.SIGUSR1})
os.waitpid(int(sys.argv[2]), 0)'
# shellcheck disable=SC2016 # the inner shells' own
bash -c 'sh -c "read _ <\"\$0\"" "$1" & exec python3 -c "$2" "$0" "$!"' "$fifo" "$gate" "$parent_program" &
parent=$!
read_within 300 "the child's id, once its parent takes no status" "$fifo" zombie "$parent" || exit 1
# The gate opened, and a line left in it for the child, whenever it comes
# to read it.
exec {gate_fd}<>"$gate"
echo go >&"$gate_fd"
wait_until 300 "the child $zombie to end" ended "$zombie" || fail "the child never ended, or runs is wrong of it"
exec {gate_fd}>&-
# Its status not taken: the kernel knows it yet.
kill -0 "$zombie" 2>/dev/null || fail "the child is gone, not a zombie: its status was taken"
want 1 "a zombie" runs "$zombie"
listed=$(facts processes)
! grep -q "^runs $zombie " <<<"$listed" || fail "a zombie is listed as running"
grep -q "^runs $parent $$ " <<<"$listed" ||
  fail "the zombie's parent is not listed as running under this shell: $(grep "^runs $parent " <<<"$listed")"
# Its status taken: gone. The parent takes it and then ends.
kill -USR1 "$parent"
wait_until 300 "the zombie's parent to take its status and end" ended "$parent" || fail "the zombie's status was never taken"
wait "$parent" 2>/dev/null || true
want 1 "a process whose status was taken" runs "$zombie"
for wrong in 0 -1 12x ""; do want 64 "no process id: '$wrong'" runs "$wrong"; done
# Each process's parent and process group, which differ from its id and
# from each other: a process that made a group of its own (not a session)
# and its child in that group; the kernel's name and the command's first
# word's last part.
python3 -c 'import os, sys
os.setpgid(0, 0)
child = os.fork()
if child == 0:
    os.execvp("sleep", ["sleep", "600"])
open(sys.argv[1], "w").write(f"{os.getpid()} {child}\n")
os.execvp("sleep", ["sleep", "600"])' "$fifo" &
leader=$!
read_within 300 "the group's ids" "$fifo" line "$leader" || exit 1
read -r leader child <<<"$line"
# shellcheck disable=SC2317 # called through wait_until
both_sleep() {
  local listed
  listed=$(facts processes | grep -E "^runs ($1|$2) ") || true
  echo "$listed"
  [ "$(grep -c ' sleep sleep$' <<<"$listed")" = 2 ]
}
if wait_until 300 "the group's two processes to be sleeps" both_sleep "$leader" "$child"; then
  listed=$(facts processes)
  grep -qx "runs $leader $$ $leader [0-9]* sleep sleep" <<<"$listed" ||
    fail "the group's leader is not listed with this shell its parent, its own group: $(grep "^runs $leader " <<<"$listed")"
  grep -qx "runs $child $leader $leader [0-9]* sleep sleep" <<<"$listed" ||
    fail "the child is not listed with the leader its parent and its group: $(grep "^runs $child " <<<"$listed")"
else
  fail "the group's processes did not become sleeps"
fi
# Its leader, a sleep not yet waited for, keeps the group's number.
kill -- "-$leader"
wait "$leader" 2>/dev/null || true
(exec -a "/some where/odd name" sleep 600) &
odd=$!
# shellcheck disable=SC2317 # called through wait_until
odd_listed() { facts processes | grep "^runs $1 " | grep " sleep odd?name$"; }
wait_until 300 "a first word with a space listed as one word" odd_listed "$odd" ||
  fail "a first word with a space is not listed as one word: $(facts processes | grep "^runs $odd ")"
end_job "$odd"
# Where /proc does not show the processes (an empty one over it, in a mount
# namespace of its own): a process the kernel knows cannot be judged, and the
# list is refused.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  # shellcheck disable=SC2016 # the inner shell's own
  said=$(unshare -m --propagation private bash -c 'mount -t tmpfs no-proc /proc || exit 9
    rc=0; bash "$0" runs $$ || rc=$?; echo "runs $rc"
    rc=0; bash "$0" processes >/dev/null 2>&1 || rc=$?; echo "processes $rc"' "$tree/clone/scripts/run-facts.sh" 2>&1)
  [ "$said" = $'runs 2\nprocesses 2' ] || fail "with no /proc to read, wanted 'runs 2' and 'processes 2'; got: $said"
else
  echo "run_facts_test: no empty /proc tried (not root, or no mount namespace)"
fi

# The guards at their last work (run-facts guards), stand-ins for a test
# program's guard and its group's holder (tests/scripts/stand_in_guard.py):
# neither while the guard's program runs; both once it has ended, until they
# end.
: >"$tree/guard-gate"
python3 "$root/tests/scripts/stand_in_guard.py" "$tree/guard-ready" "$tree/guard-gate" </dev/null >/dev/null 2>&1 &
stand_in=$!
# shellcheck disable=SC2317 # called through wait_until
at_work() {
  local listed
  listed=$(facts guards)
  echo "at their last work: ${listed//$'\n'/ }"
  grep -qx "$1" <<<"$listed" && grep -qx "$2" <<<"$listed"
}
if wait_until 300 "the stand-in guard to start" test -s "$tree/guard-ready"; then
  read -r program guard holder <"$tree/guard-ready"
  listed=$(facts guards)
  ! grep -qx -e "$guard" -e "$holder" <<<"$listed" ||
    fail "a guard whose program runs, or its group's holder, was taken for one at its last work: $listed"
  kill -KILL "$program"  # the stand-in's child, a sleep with no end of its own, not yet waited for
  wait_until 300 "the guard whose program has ended, and its holder, to be at their last work" at_work "$guard" "$holder" ||
    fail "a guard whose program has ended, or its group's holder, was not taken for one at its last work"
else
  fail "no stand-in guard"
fi
rm -f "$tree/guard-gate"
wait_until 300 "the stand-in guard to end once its gate is gone" ended "$stand_in" || fail "the stand-in guard did not end"
wait "$stand_in" 2>/dev/null || true

# The one rule (run-facts kept) as an ordinary user, alice, whose own group
# no one else is in: her 0775 folder is hers to change. Once another account,
# bob, has that group for his primary group (the group file naming no
# member), it is his to change too. Played as root with accounts of the
# row's own: files planted over /etc/passwd and /etc/group in a mount
# namespace of its own, the folder in a tmpfs there over a players' place
# (an empty folder of root's others may pass), the command copied in.
place=""
for candidate in $(facts player-places); do
  if facts fits-players-place "$candidate" >/dev/null 2>&1; then place=$candidate && break; fi
done
if [ "$(id -u)" = 0 ] && [ -n "$place" ] && unshare -m true 2>/dev/null; then
  alice=42000
  while getent passwd "$alice" >/dev/null || getent group "$alice" >/dev/null ||
    getent passwd $((alice + 1)) >/dev/null; do alice=$((alice + 1)); done
  printf 'root:x:0:0:root:/root:/bin/sh\nalice:x:%d:%d::/:/bin/sh\n' "$alice" "$alice" >"$tree/passwd-alone"
  cp "$tree/passwd-alone" "$tree/passwd-shared"
  printf 'bob:x:%d:%d::/:/bin/sh\n' $((alice + 1)) "$alice" >>"$tree/passwd-shared"
  printf 'root:x:0:\nalice:x:%d:\n' "$alice" >"$tree/group"
  for accounts in alone shared; do
    # shellcheck disable=SC2016 # the inner shell's own
    said=$(unshare -m --propagation private bash -c 'mount --bind "$1" /etc/passwd && mount --bind "$2" /etc/group &&
      mount -t tmpfs -o mode=0755 planted "$5" || exit 9
      [ "$(getent passwd alice)" = "alice:x:$4:$4::/:/bin/sh" ] || { echo "the planted accounts are not read"; exit 0; }
      cp "$3" "$5/run-facts" && mkdir "$5/alice" && chown "$4:$4" "$5/alice" && chmod 0775 "$5/alice" || exit 9
      rc=0
      setpriv --reuid="$4" --regid="$4" --clear-groups "$5/run-facts" kept "$5/alice" 2>&1 || rc=$?
      echo "kept $rc"' _ "$tree/passwd-$accounts" "$tree/group" "$tree/clone/.run-facts/run-facts" "$alice" "$place" 2>&1) ||
      true
    if grep -qx "the planted accounts are not read" <<<"$said"; then
      echo "run_facts_test: no own group judged with planted accounts (the lookups do not read /etc/passwd here)"
      break
    fi
    case $accounts in
      alone) grep -qx "kept 0" <<<"$said" || fail "alice's 0775 folder in her group no one else is in is not kept: $said" ;;
      shared) grep -qx "kept 1" <<<"$said" && grep -qF "$place/alice may be changed by its group or by others" <<<"$said" ||
        fail "alice's 0775 folder in her group, bob's primary group, was kept from bob: $said" ;;
    esac
  done
else
  echo "run_facts_test: no own group judged with planted accounts (not root, no players' place, or no mount namespace)"
fi

# The players' places, in the order they are tried.
[ "$(facts player-places | tr '\n' ' ')" = "/srv /media /mnt /opt " ] || fail "the players' places: $(facts player-places)"
# The bases a run's folders may lie in: the default one (TEST_TMPDIR, else
# TMPDIR, else /tmp), what it gives way to, the guarded candidates (TMPDIR,
# the build tree's scratch folder, HOME) and the players' places, each once.
bases() { env -u TEST_TMPDIR -u TMPDIR -u HOME "$@" bash "$tree/clone/scripts/run-facts.sh" bases /b/tests | tr '\n' ' '; }
[ "$(bases)" = "/tmp /b/tests/scratch /srv /media /mnt /opt " ] || fail "bases with nothing set: $(bases)"
[ "$(bases TMPDIR=/t HOME=/h)" = "/t /tmp /b/tests/scratch /h /srv /media /mnt /opt " ] ||
  fail "bases with TMPDIR and HOME: $(bases TMPDIR=/t HOME=/h)"
# A TEST_TMPDIR every user may pass through to (a folder of the machine's,
# only named).
[ "$(bases TEST_TMPDIR=/usr)" = "/usr /tmp /b/tests/scratch /srv /media /mnt /opt " ] ||
  fail "bases with TEST_TMPDIR: $(bases TEST_TMPDIR=/usr)"
# As root, who plays other users there, a TEST_TMPDIR they may not pass
# through to gives way; an ordinary user's is taken as it is, where no one
# else may change a folder on its way. (Its own folders are written by their
# owner alone whatever the umask; the folders above them are the clone's:
# under umask 002 their group may write to them, which counts as no one
# else's only where the group is the user's own, one the accounts name with
# no other account in it. Where it is not, the TEST_TMPDIR gives way too.)
mkdir -p "$tree/handed/in"
chmod 0755 "$tree/handed/in"
chmod 0700 "$tree/handed"
first=$(bases TEST_TMPDIR="$tree/handed/in" TMPDIR=/t | cut -d' ' -f1)
if [ "$(id -u)" = 0 ]; then
  [ "$first" = /t ] || fail "root took a TEST_TMPDIR closed to others for its default base: $first"
elif above=$(facts kept "$tree" 2>&1); then
  [ "$first" = "$tree/handed/in" ] || fail "an ordinary user's TEST_TMPDIR was not its default base: $first"
else
  [ "$first" = /t ] ||
    fail "an ordinary user's TEST_TMPDIR below a folder others may change was its default base ($above): $first"
fi

[ $failed -eq 0 ] && echo "run_facts_test: the run's facts hold"
exit $failed
