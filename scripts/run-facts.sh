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
stale=0
[ -x "$bin" ] || stale=1
for f in "${sources[@]}" "$root/tests/support/run_facts.h" "${BASH_SOURCE[0]}"; do
  [ "$stale" = 1 ] || [ ! "$f" -nt "$bin" ] || stale=1
done
if [ "$stale" = 1 ]; then
  mkdir -p "$out"
  # Built beside its place and moved there: a call at the same time runs one
  # whole command or the other.
  tmp=$(mktemp "$out/.run-facts.XXXXXX")
  trap 'rm -f "$tmp"' EXIT
  if ! "${CXX:-c++}" -std=c++20 -O1 -Wall -I"$root" -o "$tmp" "${sources[@]}"; then
    echo "run-facts: cannot build $bin" >&2
    exit 125
  fi
  mv -f "$tmp" "$bin"
  trap - EXIT
fi
if [ "${1:-}" = which ] && [ $# = 1 ]; then
  echo "$bin"
  exit 0
fi
exec "$bin" "$@"
