#!/usr/bin/env bash
# `make run`'s choice between the window and the headless run, with a stand-in
# for the game build that says and does what each row gives it (the real game's
# words for no display are held to the script's look by NoDisplay's rows):
# - With a display named (DISPLAY, or WAYLAND_DISPLAY alone), a game that
#   said it found no display (its own line or its launcher's) is followed by
#   the headless run, whose exit code is make's; any other end is the game's
#   own, no headless run after it.
# - The choice and the exit code depend on the game alone: a TMPDIR that does
#   not exist changes neither, and a game that says much more than a pipe holds
#   before and after its line is read to its end, never ended by a SIGPIPE.
# - With no display named (each unset or empty), the headless run comes at
#   once.
#
#   bash tests/scripts/make_run_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
unset MAKEFLAGS MFLAGS MAKELEVEL
failed=0
fail() { echo "make_run_test: $*" >&2; failed=1; }

# The checkout: the Makefile and the scripts `make run` uses (the tree's
# check among them, with the names it keeps).
co=$tree/checkout
mkdir -p "$co/scripts" "$co/build/app" "$co/host"
cp "$root/Makefile" "$co/Makefile"
cp "$root/scripts/make-run.sh" "$root/scripts/clean-build.sh" "$root/scripts/prelude.sh" "$co/scripts/"
cp "$root/host/player_files.h" "$co/host/"
# The stand-in: in the window (no arguments) it says what $GAME_SAYS holds on
# its error output, after $GAME_NOISE lines of other talk, and ends with
# $GAME_EXIT; asked for the headless run it notes its arguments and ends
# with $HEADLESS_EXIT.
cat >"$co/build/app/kestrova" <<'EOF'
#!/usr/bin/env bash
if [ $# -gt 0 ]; then
  echo "$*" >>"$(dirname "$0")/headless-runs"
  exit "${HEADLESS_EXIT:-0}"
fi
for ((i = 0; i < ${GAME_NOISE:-0}; i++)); do echo "a line of the game's talk, number $i, long enough to fill a pipe soon" >&2; done
[ -z "${GAME_SAYS:-}" ] || printf '%s\n' "$GAME_SAYS" >&2
for ((i = 0; i < ${GAME_NOISE:-0}; i++)); do echo "more of the game's talk, number $i" >&2; done
echo "the game's output"
[ -z "${GAME_ENDS_SAYING:-}" ] || printf '%s' "$GAME_ENDS_SAYING" >&2
exit "${GAME_EXIT:-0}"
EOF
chmod +x "$co/build/app/kestrova"
# The tree is this project's, as its cache says.
project=$(sed -n 's/^project(\([A-Za-z0-9_]*\).*/\1/p' "$root/CMakeLists.txt")
echo "CMAKE_PROJECT_NAME:STATIC=$project" >"$co/build/CMakeCache.txt"

# Each row: DISPLAY and WAYLAND_DISPLAY (`-` for unset), what the game says,
# its exit code, the headless run's exit code, the headless runs wanted,
# make's exit code.
rows=(
  ":99|-|no display (nothing answering at :99)|2|0|1|0"
  ":99|-|[launcher] no display (the dummy video driver shows nothing)|2|0|1|0"
  ":99|-|no display (the offscreen video driver shows nothing)|2|5|1|2"
  ":99|-|the game ended well|0|0|0|0"
  ":99|-|no display (said, but the game ended well)|0|0|0|0"
  ":99|-|cannot open the cartridge|3|0|0|2"
  ":99|-|  no display (not at a line's start)|2|0|0|2"
  "-|wayland-0|the game ended well|0|0|0|0"
  "|wayland-0|no display (nothing answering at wayland-0)|2|0|1|0"
  "-|wayland-0|cannot open the cartridge|3|0|0|2"
  "|-|anything|0|0|1|0"
  "-||anything|0|0|1|0"
)
for noise in 0 4000; do
  for row in "${rows[@]}"; do
    IFS='|' read -r display wayland says game_rc headless_rc want_runs want_rc <<<"$row"
    named=()
    [ "$display" = - ] || named+=("DISPLAY=$display")
    [ "$wayland" = - ] || named+=("WAYLAND_DISPLAY=$wayland")
    rm -f "$co/build/app/headless-runs"
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY ${named[@]+"${named[@]}"} TMPDIR=/nonexistent GAME_SAYS="$says" \
      GAME_EXIT="$game_rc" HEADLESS_EXIT="$headless_rc" GAME_NOISE="$noise" \
      make -s --no-print-directory -C "$co" -o game run >"$tree/said" 2>&1 || rc=$?
    runs=0
    [ ! -f "$co/build/app/headless-runs" ] || runs=$(wc -l <"$co/build/app/headless-runs")
    what="DISPLAY='$display' WAYLAND_DISPLAY='$wayland', the game saying '$says' after $noise lines and ending with $game_rc"
    [ "$runs" = "$want_runs" ] || fail "$what: $runs headless runs, not $want_runs"
    [ "$rc" = "$want_rc" ] || fail "$what: make ended with $rc, not $want_rc; it said: $(tail -n 3 "$tree/said")"
    if [ -n "${display#-}${wayland#-}" ]; then
      grep -qxF -- "$says" "$tree/said" || fail "$what: the game's line was not passed on"
      grep -qxF "the game's output" "$tree/said" || fail "$what: the game's output was not passed on"
      [ "$(grep -c "game's talk" "$tree/said")" = "$((2 * noise))" ] || fail "$what: not all of the game's talk was passed on"
    fi
    if [ "$want_runs" = 1 ]; then
      grep -qF "make run: no display found; running the game headless instead" "$tree/said" ||
        fail "$what: the headless run was not said"
      grep -qxF -- "--frames 300 --screenshot build/kestrova-demo.png" "$co/build/app/headless-runs" ||
        fail "$what: the headless run was not asked for its 300 frames and picture"
    fi
  done
done

# The game's last line is read without a line feed after it.
rm -f "$co/build/app/headless-runs"
rc=0
env -u WAYLAND_DISPLAY DISPLAY=:99 GAME_ENDS_SAYING="no display (the last words)" GAME_EXIT=2 \
  make -s --no-print-directory -C "$co" -o game run >"$tree/said" 2>&1 || rc=$?
[ $rc -eq 0 ] && [ -f "$co/build/app/headless-runs" ] ||
  fail "a game whose last line, no display's, had no line feed: exit code $rc, no headless run; it said: $(cat "$tree/said")"

[ $failed -eq 0 ] && echo "make_run_test: make run plays headless exactly when the game found no display, whatever TMPDIR is"
exit $failed
