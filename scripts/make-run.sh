#!/usr/bin/env bash
# `make run`: the game build of TREE on its default content, in its window or
# else headless, as the README's "Playing" says.
#   bash scripts/make-run.sh TREE
# Where a display is named (DISPLAY or WAYLAND_DISPLAY), the game is run in
# its window and its error lines are passed on as they come while each is
# looked at: when the game (or its launcher) said it found no display, in a
# line that `no_display` below matches, the headless run follows; any other
# end is the game's own, with its message and exit code. Nothing is kept in a
# file on the way, so the fallback and the exit code depend on the game
# alone, and a run ended by a signal leaves nothing behind.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: bash scripts/make-run.sh TREE" >&2; exit 2; }
tree=$1
game=$tree/app/kestrova
# The start of the line the game and its launcher say when there is no display.
no_display='^(\[launcher\] )?no display \('

headless() {
  echo "make run: no display found; running the game headless instead (picture in $tree/kestrova-demo.png)"
  "$game" --frames 300 --screenshot "$tree/kestrova-demo.png" &&
    echo "kestrova: screenshot written to $tree/kestrova-demo.png"
}

# Reads the game's error lines to their end, each passed on to this script's
# error output as it comes (a write that fails stops nothing: the game is
# never left writing into a pipe no one reads), then prints 1 when one of
# them said there was no display, else 0.
watch() {
  local line none=0
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "$line" >&2 || true
    [[ $line =~ $no_display ]] && none=1
  done
  echo "$none"
}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless
  exit
fi
# The game's output goes straight to this script's; its error output goes
# through watch, whose verdict is all the command substitution keeps.
exec 3>&1
none=$({ "$game" 2>&1 1>&3 3>&-; } | watch 3>&-; exit "${PIPESTATUS[0]}")
rc=$?
exec 3>&-
if [ "$rc" -eq 0 ] || [ "$none" != 1 ]; then exit "$rc"; fi
headless
