#!/usr/bin/env bash
# The run-facts command (tests/support/run_facts_main.cpp: whether a run
# lives, whether a socket has a listener, what a run folder is called), for
# the scripts, before any build of the project's: built with c++ from the
# same sources the tests use, into .run-facts/ in the clone (ignored by git,
# passed over by the checks of the sources) when missing or older than a
# source, then run with the arguments given.
#
#   scripts/run-facts.sh lives FOLDER | listens SOCKET | is-run-folder NAME |
#                        lock-of FOLDER | run-folders DIR | runs PID |
#                        processes | player-places | bases TESTS |
#                        kept FOLDER | fits-players-place FOLDER |
#                        scratch TESTS | hold BASE CMD...
#   scripts/run-facts.sh which     prints the built command's path (for a
#                                  caller that asks it many times)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
out="$root/.run-facts"
bin="$out/run-facts"
sources=("$root/tests/support/run_facts_main.cpp" "$root/tests/support/run_facts.cpp")
# Whether the command is missing or older than a source.
stale() {
  local f
  [ -x "$bin" ] || return 0
  for f in "${sources[@]}" "$root/tests/support/run_facts.h" "${BASH_SOURCE[0]}"; do
    [ ! "$f" -nt "$bin" ] || return 0
  done
  return 1
}
if stale; then
  mkdir -p "$out"
  # One build at a time (a call that finds one under way waits for it, ten
  # minutes at the most, and then finds the command built). The compiler's
  # temporary files go to a folder of the clone's, and whatever a build
  # killed midway left there and beside the command is removed by the next.
  exec {building}>>"$out/.build.lock"
  if ! flock -w 600 "$building"; then
    echo "run-facts: another build of $bin held $out/.build.lock for 600 s" >&2
    exit 125
  fi
  if stale; then
    rm -rf "$out/build-tmp" "$out"/.run-facts.??????
    mkdir "$out/build-tmp"
    # Built beside its place and moved there: a call at the same time runs
    # one whole command or the other.
    tmp=$(mktemp "$out/.run-facts.XXXXXX")
    trap 'rm -rf "$tmp" "$out/build-tmp"' EXIT
    if ! TMPDIR="$out/build-tmp" "${CXX:-c++}" -std=c++20 -O1 -Wall -I"$root" -o "$tmp" "${sources[@]}"; then
      echo "run-facts: cannot build $bin" >&2
      exit 125
    fi
    mv -f "$tmp" "$bin"
    rm -rf "$out/build-tmp"
    trap - EXIT
  fi
  exec {building}>&-
fi
if [ "${1:-}" = which ] && [ $# = 1 ]; then
  echo "$bin"
  exit 0
fi
exec "$bin" "$@"
