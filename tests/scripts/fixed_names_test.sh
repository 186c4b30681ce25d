#!/usr/bin/env bash
# No script writes at a fixed name in a folder others may write in (/tmp,
# /var/tmp, /dev/shm, $TMPDIR), where another user may have put a link or a
# file of theirs first: a name the scripts give there is mktemp's, or the X
# servers' shared folder, which they read (and make only in a /tmp of the
# run's own). And scripts/ci-cost.sh, run on a checkout of its own whose
# `make test` takes a moment, keeps make's log in the checkout's
# build-ci-cost/ (ignored by git) or where CI_COST_LOG names, replacing a
# link it finds at that place rather than writing through it, and leaves
# nothing in its temporary folder. The tree is a run folder in the clone's
# .run-facts/, so a killed test leaves a dead run's folder there and nothing
# outside the clone.
#
#   bash tests/scripts/fixed_names_test.sh
set -euo pipefail
. "$(dirname "$0")/in_run_folder.sh"
failed=0
fail() { echo "fixed_names_test: $*" >&2; failed=1; }

# The names the scripts give in the shared folders, but for mktemp's (its
# template on the line) and the X servers' folder; comments are passed over.
shared='(^|[^A-Za-z0-9_.])(/tmp|/var/tmp|/dev/shm)/[A-Za-z0-9._-]|\$(TMPDIR|\{TMPDIR(:-[^}]*)?\})"?/[A-Za-z0-9._-]'
cd "$root"
for file in scripts/*.sh scripts/*.py .ci/run Makefile tests/scripts/* tests/fuzz/*.sh; do
  while IFS= read -r hit; do
    line=${hit#*:}
    [[ $line =~ ^[[:space:]]*# ]] && continue
    [[ $line == *mktemp* && $line == *XXXXXX* ]] && continue
    grep -qE -- "$shared" <<<"${line//\/tmp\/.X11-unix/}" || continue
    fail "$file:${hit%%:*} names a fixed place in a folder others may write in: ${line#"${line%%[![:space:]]*}"}"
  done < <(grep -nE -- "$shared" "$file" || true)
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
  cp "$root/scripts/ci-cost.sh" "$repo/scripts/"
  cp "$root/.gitignore" "$repo/"
  printf 'test:\n\t@echo "make test of the checkout, JOBS=$(JOBS)"\n\t@echo "Total Test time (real) =   0.01 sec"\n' \
    >"$repo/Makefile"
  git -C "$repo" init -q
  git -C "$repo" add -A
  git -C "$repo" -c user.name=test -c user.email=test@localhost commit -q -m checkout
  # The first core this process may run on.
  core=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
  echo "a file of someone's" >"$tree/theirs"
  # Runs ci-cost.sh with the environment given; its log must be at PLACE,
  # no link, and the file a link there named as it was.
  cost() {
    local place=$1 rc=0
    shift
    env TMPDIR="$tree/tmp" "$@" bash "$repo/scripts/ci-cost.sh" HEAD "${core:-0}" >"$tree/said" 2>&1 || rc=$?
    if [ $rc != 0 ] || ! grep -qxF "ci-cost: the log is kept in $place" "$tree/said"; then
      fail "ci-cost.sh wanted exit 0 keeping its log in $place; got $rc:"
      cat "$tree/said" >&2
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
  ln -s "$tree/theirs" "$tree/named.log"
  cost "$tree/named.log" CI_COST_LOG="$tree/named.log"
fi

[ $failed = 0 ] || exit 1
echo "fixed_names_test: passed"
