#!/usr/bin/env bash
# What the game writes into its working folder is no change to the clone:
# `make run` plays in the clone's root, so F12's pictures (and the temporary
# a picture is written through, left behind by a killed game) land there. The
# picture's name is read from the list the programs keep their files by
# (host/player_files.h, its '#' the picture's number), so a renamed picture
# is met here too.
#
#   bash tests/scripts/game_outputs_ignored_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "game_outputs_ignored_test: skipped: $root is not a git work tree"
  exit 0
fi
family=$(sed -n 's/^inline constexpr char kShotFamily\[\] = "\([^"]*#[^"]*\)";$/\1/p' host/player_files.h)
[ -n "$family" ] || { echo "game_outputs_ignored_test: the screenshot's name is not in host/player_files.h" >&2; exit 1; }
names=()
for n in 0000 0007 0123 9999 123456; do
  shot=${family/"#"/$n}
  names+=("$shot" "$shot.tmp-4242-1" "demo/$shot")
done
failed=0
for name in "${names[@]}"; do
  if ! git check-ignore -q "$name"; then
    echo "game_outputs_ignored_test: $name would show as a new file in the clone" >&2
    failed=1
  fi
done
# The rule stops at the game's outputs: a picture of the project's own is kept.
for name in docs/cyc_shot_notes.md tests/fixtures/shot.png; do
  if git check-ignore -q "$name"; then
    echo "game_outputs_ignored_test: $name is ignored, but is none of the game's outputs" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "game_outputs_ignored_test: the game's outputs are ignored"
exit $failed
