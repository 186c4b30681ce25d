#!/usr/bin/env bash
# The run-facts command the scripts ask (scripts/run-facts.sh), on a copy of
# its sources in a tree of its own: built before any build and again when a
# source is newer; a run folder whose lock is held lives, one whose lock is
# free, or that has none, is dead, and one whose lock cannot be opened or
# locked cannot be judged; a socket with a listener, one without (a file's
# and an abstract name's), and no socket; the run folder's name; what `hold`
# makes it removes, and one whose holder is killed is dead; a process that runs,
# a zombie, one gone and one that cannot be judged (no /proc to read), and
# the list of those that run; the players' places; the bases a run's folders
# may lie in, root's default giving way where others may not pass. The tree is a
# run folder in the clone's .run-facts/, so a killed test leaves a dead
# run's folder there and nothing outside the clone.
#
#   bash tests/scripts/run_facts_test.sh
set -euo pipefail
. "$(dirname "$0")/in_run_folder.sh"
mkdir -p "$tree/clone/scripts" "$tree/clone/tests/support" "$tree/base"
cp "$root/scripts/run-facts.sh" "$tree/clone/scripts/"
cp "$root"/tests/support/run_facts{.h,.cpp,_main.cpp} "$tree/clone/tests/support/"
facts() { bash "$tree/clone/scripts/run-facts.sh" "$@"; }
base=$tree/base
failed=0
fail() { echo "run_facts_test: $*" >&2; failed=1; }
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
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$base/kestrova-run-closed" && : >"$base/kestrova-run-closed.lock" && chmod 000 "$base/kestrova-run-closed.lock"
  want 2 "a lock this user cannot open" lives "$base/kestrova-run-closed"
  chmod 600 "$base/kestrova-run-closed.lock"
else
  echo "run_facts_test: no unreadable lock tried (root reads every file)"
fi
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
fifo=$tree/fifo && mkfifo "$fifo"
(exec bash "$tree/clone/scripts/run-facts.sh" hold "$base" bash -c 'echo "$KESTROVA_RUN_FOLDER $$" >'"$fifo"'; exec sleep 600') &
holder=$!
read -r held program <"$fifo"
want 0 "a held folder" lives "$held"
kill -9 "$holder"
wait "$holder" 2>/dev/null || true
# Its command still runs, a program started: it holds no lock.
want 1 "the folder of a holder killed" lives "$held"
kill -9 "$program"
rm -rf "$held" "$held.lock"

# Sockets: one listening, one whose listener has gone (its file left), an
# abstract name bound and not, no socket, a file that is none; a listener
# whose queue is full (a server that hangs) is one all the same.
sock=$tree/s && name="@kestrova-run-facts-test-$$"
python3 - "$sock" "${name#@}" "$fifo" <<'PY' &
import signal, socket, sys
a = socket.socket(socket.AF_UNIX); a.bind(sys.argv[1]); a.listen(1)
b = socket.socket(socket.AF_UNIX); b.bind("\0" + sys.argv[2]); b.listen(1)
queued = []
for where in (sys.argv[1] + "-full", "\0" + sys.argv[2] + "-full"):
    full = socket.socket(socket.AF_UNIX); full.bind(where); full.listen(0)
    queued.append(full)
    while True:
        c = socket.socket(socket.AF_UNIX); c.setblocking(False)
        try:
            c.connect(where)
        except BlockingIOError:
            break
        queued.append(c)
open(sys.argv[3], "w").write("up\n")
signal.pause()
PY
listener=$!
read -r _ <"$fifo"
want 0 "a listening socket" listens "$sock"
want 0 "a listening abstract socket" listens "$name"
want 0 "a listener whose queue is full" listens "$sock-full"
want 0 "an abstract listener whose queue is full" listens "$name-full"
kill "$listener" && wait "$listener" 2>/dev/null || true
want 1 "a socket whose listener has gone" listens "$sock"
want 1 "an abstract name no one holds" listens "$name"
want 2 "no socket" listens "$tree/none"
want 2 "a file that is no socket" listens "$tree/clone/scripts/run-facts.sh"

# Processes: this one runs; one that ended and waits for its parent (a
# zombie) is gone, and so is one whose status was taken; no process id is a
# wrong use. The list holds the running ones, a zombie left out; the kernel's
# name and the command's first word's last part.
want 0 "this shell" runs $$
# A child that ended under a parent that never takes its status (a sleep it
# was turned into): a zombie, its id written to FIFO, until the parent ends.
# shellcheck disable=SC2016 # the inner shell's own
bash -c 'sh -c "exit 0" & echo $! >"$0"; exec sleep 600' "$fifo" &
parent=$!
read -r zombie <"$fifo"
looks=0
until [ "$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$zombie/stat" 2>/dev/null)" = Z ]; do
  looks=$((looks + 1))
  [ $looks -lt 100000 ] || { fail "the child never ended"; break; }
  sleep 0.01
done
want 1 "a zombie" runs "$zombie"
listed=$(facts processes)
! grep -q "^runs $zombie " <<<"$listed" || fail "a zombie is listed as running"
grep -q "^runs $parent $$ [0-9]* [0-9]* sleep sleep$" <<<"$listed" ||
  fail "the zombie's parent is not listed as running (pid, parent, name, first word): $(grep "^runs $parent " <<<"$listed")"
kill "$parent"
wait "$parent" 2>/dev/null || true
want 1 "a process whose status was taken" runs "$zombie"
for wrong in 0 -1 12x ""; do want 64 "no process id: '$wrong'" runs "$wrong"; done
(exec -a "/some where/odd name" sleep 600) &
odd=$!
looks=0
until grep -q "^runs $odd .* sleep odd?name$" <<<"$(facts processes)"; do
  looks=$((looks + 1))
  [ $looks -lt 1000 ] || { fail "a first word with a space is not listed as one word: $(facts processes | grep "^runs $odd ")"; break; }
  sleep 0.01
done
kill "$odd"
wait "$odd" 2>/dev/null || true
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
# through to gives way; an ordinary user's is taken as it is.
mkdir -p "$tree/handed/in"
chmod 0700 "$tree/handed"
first=$(bases TEST_TMPDIR="$tree/handed/in" TMPDIR=/t | cut -d' ' -f1)
if [ "$(id -u)" = 0 ]; then
  [ "$first" = /t ] || fail "root took a TEST_TMPDIR closed to others for its default base: $first"
else
  [ "$first" = "$tree/handed/in" ] || fail "an ordinary user's TEST_TMPDIR was not its default base: $first"
fi

[ $failed -eq 0 ] && echo "run_facts_test: the run's facts hold"
exit $failed
