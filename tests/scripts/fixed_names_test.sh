#!/usr/bin/env bash
# No script writes at a fixed name in a folder others may write in (/tmp,
# /var/tmp, /dev/shm, $TMPDIR), where another user may have put a link or a
# file of theirs first: a name the scripts give there is mktemp's, or the X
# servers' shared folder or GoogleTest's capture of a test's output, which
# they look at (and make only in a /tmp of the run's own). Nor does one bind a socket at a fixed abstract name (@NAME, or
# a NUL byte and a name), which any user may hold first: the kernel chooses
# those. And scripts/ci-cost.sh, run on a checkout of its own whose `make
# test` takes a moment, clones it in TMPDIR, keeps make's log in the
# checkout's build-ci-cost/ (ignored by git) or where CI_COST_LOG names,
# replacing a link it finds at that place rather than writing through it,
# gives no fixed name to what it writes beside the log (a link put at each
# name one run made there is left alone by the next), and leaves nothing in
# its temporary folder. Each run of it has the environment it depends on set
# or cleared here, whatever the caller's holds. The tree is a run folder in the clone's
# .run-facts/, so a killed test leaves a dead run's folder there and nothing
# outside the clone.
#
#   bash tests/scripts/fixed_names_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
. "$(dirname "$0")/bounded_wait.sh"
failed=0
fail() { echo "fixed_names_test: $*" >&2; failed=1; }

# The names the scripts give in the shared folders, but for mktemp's (its
# template on the line) and the X servers' folder; comments are passed over.
shared='(^|[^A-Za-z0-9_.])(/tmp|/var/tmp|/dev/shm)/[A-Za-z0-9._-]|\$(TMPDIR|\{TMPDIR(:-[^}]*)?\})"?/[A-Za-z0-9._-]'
cd "$root"
# An abstract socket's name written out: "@NAME" or '@NAME' (as run-facts and
# socat take one), or a NUL byte written before a name or a string added to
# it.
abstract="[\"']@[A-Za-z0-9._-]|\\\\0[A-Za-z0-9._-]|\\\\0[\"'][[:space:]]*\\+"
for file in scripts/*.sh scripts/*.py .ci/run Makefile tests/scripts/* tests/fuzz/*.sh; do
  [ -f "$file" ] || continue
  while IFS= read -r hit; do
    line=${hit#*:}
    [[ $line =~ ^[[:space:]]*# ]] && continue
    [[ $line == *mktemp* && $line == *XXXXXX* ]] && continue
    unshared=${line//\/tmp\/.X11-unix/}
    grep -qE -- "$shared" <<<"${unshared//\/tmp\/gtest_captured_stream./}" || continue
    fail "$file:${hit%%:*} names a fixed place in a folder others may write in: ${line#"${line%%[![:space:]]*}"}"
  done < <(grep -nE -- "$shared" "$file" || true)
  while IFS= read -r hit; do
    line=${hit#*:}
    [[ $line =~ ^[[:space:]]*# ]] && continue
    fail "$file:${hit%%:*} names a fixed abstract socket, which anyone may hold first: ${line#"${line%%[![:space:]]*}"}"
  done < <(grep -nE -- "$abstract" "$file" || true)
done
cd - >/dev/null

# ci-cost.sh on a checkout of its own (its .gitignore the clone's), with
# ../shared beside it.
tools_missing=""
for tool in /usr/bin/time taskset bc git make; do
  command -v "$tool" >/dev/null || tools_missing="$tools_missing $tool"
done
if [ -n "$tools_missing" ]; then
  echo "fixed_names_test: scripts/ci-cost.sh not run (no$tools_missing here)"
else
  repo=$tree/checkout
  mkdir -p "$repo/scripts" "$tree/shared" "$tree/tmp"
  cp "$root/scripts/ci-cost.sh" "$root/scripts/stage-cost.sh" "$root/scripts/prelude.sh" "$repo/scripts/"
  cp "$root/.gitignore" "$repo/"
  printf 'test:\n\t@echo "make test of the checkout, JOBS=$(JOBS)"\n\t@echo "make test in $(CURDIR)"\n\t@echo "Total Test time (real) =   0.01 sec"\n' \
    >"$repo/Makefile"
  git -C "$repo" init -q
  git -C "$repo" add -A
  git -C "$repo" -c user.name=test -c user.email=test@localhost commit -q -m checkout
  # The first core this process may run on.
  core=$(taskset -c -p $$ | sed -n 's/.*: *\([0-9]*\).*/\1/p')
  echo "a file of someone's" >"$tree/theirs"
  # Runs ci-cost.sh with the environment given (the log's place and the
  # clone's keeping cleared, TMPDIR set, whatever the caller's environment
  # holds); its clone must lie in TMPDIR, its log at PLACE, no link, and the
  # file a link there named as it was.
  cost() {
    local place=$1 rc=0
    shift
    env -u CI_COST_LOG -u KEEP TMPDIR="$tree/tmp" "$@" bash "$repo/scripts/ci-cost.sh" HEAD "${core:-0}" >"$tree/said" 2>&1 ||
      rc=$?
    if [ $rc != 0 ] || ! grep -qxF "ci-cost: the log is kept in $place" "$tree/said"; then
      fail "ci-cost.sh wanted exit 0 keeping its log in $place; got $rc:"
      cat "$tree/said" >&2
    fi
    if ! grep -qx "make test in $tree/tmp/[^/]*/main" "$place" 2>/dev/null; then
      fail "ci-cost.sh did not clone the checkout in TMPDIR ($tree/tmp): $(grep '^make test in' "$place" 2>/dev/null)"
    fi
    if [ -L "$place" ] || ! grep -qF "make test of the checkout, JOBS=1" "$place" 2>/dev/null; then
      fail "ci-cost.sh's log is not at $place:"
      ls -l "$place" >&2 || true
    fi
    if [ "$(cat "$tree/theirs")" != "a file of someone's" ]; then
      fail "ci-cost.sh wrote through the link at $place"
      echo "a file of someone's" >"$tree/theirs"
    fi
    if [ -n "$(ls -A "$tree/tmp")" ]; then
      fail "ci-cost.sh left its temporary folder:"
      ls -la "$tree/tmp" >&2
    fi
  }
  cost "$repo/build-ci-cost/make-test.log"
  if [ -n "$(git -C "$repo" status --porcelain)" ]; then
    fail "ci-cost.sh's log shows as a change to the checkout:"
    git -C "$repo" status --porcelain >&2
  fi
  ln -sfn "$tree/theirs" "$repo/build-ci-cost/make-test.log"
  cost "$repo/build-ci-cost/make-test.log"
  # Where CI_COST_LOG names, each name made beside the log seen (by inotify,
  # in a folder of the log's own); a link put at each of them is left alone
  # by the next run, and nothing is written through it.
  mkdir "$tree/logs"
  ln -s "$tree/theirs" "$tree/logs/named.log"
  # The names made in FOLDER (created or moved in) until a file called
  # .seen is: one a line, then "seen"; "watching" on FIFO once it watches.
  watcher='import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(0)
if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), 0x100 | 0x80) < 0:
    sys.exit("no inotify here: " + os.strerror(ctypes.get_errno()))
open(sys.argv[2], "w").write("watching\n")
with open(sys.argv[3], "w") as out:
    while True:
        data, at = os.read(fd, 65536), 0
        while at < len(data):
            length = struct.unpack_from("iIII", data, at)[3]
            name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
            at += 16 + length
            if name == ".seen":
                out.write("seen\n")
                sys.exit(0)
            out.write(name + "\n")'
  fifo=$tree/fifo && mkfifo "$fifo"
  python3 -c "$watcher" "$tree/logs" "$fifo" "$tree/made" 2>"$tree/watcher-said" &
  watching=$!
  if read_within 300 "the watcher of $tree/logs" "$fifo" line "$watching"; then
    cost "$tree/logs/named.log" CI_COST_LOG="$tree/logs/named.log"
    : >"$tree/logs/.seen"
    wait_until 300 "the names made beside the log" grep -qx seen "$tree/made" || true
    end_job "$watching"
    beside=()
    while IFS= read -r made; do
      case $made in named.log | seen) ;; *) beside+=("$made") ;; esac
    done <"$tree/made"
    rm -f "$tree/logs/.seen"
    for made in ${beside[@]+"${beside[@]}"}; do
      [ ! -e "$tree/logs/$made" ] || fail "ci-cost.sh left $made beside its log"
      rm -f "$tree/logs/$made" && ln -s "$tree/theirs" "$tree/logs/$made"
    done
    cost "$tree/logs/named.log" CI_COST_LOG="$tree/logs/named.log"
    for made in ${beside[@]+"${beside[@]}"}; do
      [ "$(readlink "$tree/logs/$made")" = "$tree/theirs" ] ||
        fail "ci-cost.sh gave $made beside its log a second time, taking the link put there"
    done
  else
    fail "no watcher of the names made beside the log: $(cat "$tree/watcher-said")"
  fi
fi

[ $failed = 0 ] || exit 1
echo "fixed_names_test: passed"
