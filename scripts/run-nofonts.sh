#!/usr/bin/env bash
# Runs the rows that show a box or a dialog once more with the X server's core
# fonts out of sight. Where an X server has core fonts SDL draws a message box
# itself; where it has none SDL starts a dialog program (zenity) instead: the
# test packages install the usual desktop's fonts, so `make test` runs these
# rows with them, and this runs them without. In a mount namespace of its own
# an empty tmpfs covers each folder of X fonts the machine has, so that the X
# servers the tests start find none; the covers go with the namespace.
#
#   scripts/run-nofonts.sh [BUILD]   (BUILD defaults to build-asan)
#
# Run after the tests are built (`make test` builds them). The rows are listed
# below, one test program and its GoogleTest filter a line. Needs root with
# CAP_SYS_ADMIN to cover the folders; where the machine has no X fonts the
# rows already ran without them and nothing is run. Exit: 0 when every program
# passed (or nothing needed running), 1 when one failed, 2 when the rows could
# not be run.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
cd "$(dirname "$0")/.."
root=$(pwd -P)
build=$(cd "${1:-build-asan}" && pwd -P)

# The rows that show a box or a dialog (or must show none where a display
# answers), by program.
rows=(
  "app_tests GameChildren.*:EndSignals.EachEndSignalEndsTheErrorBoxOnAnXServer:NoDisplay.WithADisplay*:NoDisplay.AnErrorBox*:RefusalReasons.*NoBox"
  "window_tests WindowStartup.*Box*"
  "host_tests BoxChild.*"
  "launcher_ui_tests DesktopChildren.*:PickerSpawn.*:DesktopPicker.*"
)
# Where X servers look for their fonts.
font_folders=(/usr/share/fonts/X11 /usr/share/X11/fonts)

if [ "${KESTROVA_NOFONTS_COVERED:-}" != 1 ]; then
  present=()
  for f in "${font_folders[@]}"; do [ ! -d "$f" ] || present+=("$f"); done
  if [ ${#present[@]} -eq 0 ]; then
    echo "run-nofonts: no X fonts on this machine (${font_folders[*]}): make test ran the rows without them"
    exit 0
  fi
  if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private -- true 2>/dev/null; then
    echo "run-nofonts: the rows that show a box were not run without X fonts: covering ${present[*]} needs a mount namespace (root with CAP_SYS_ADMIN)" >&2
    exit 2
  fi
  exec unshare -m --propagation private -- env KESTROVA_NOFONTS_COVERED=1 bash "$root/scripts/run-nofonts.sh" "$build"
fi
unset KESTROVA_NOFONTS_COVERED

for f in "${font_folders[@]}"; do
  [ -d "$f" ] || continue
  mount -t tmpfs -o ro,mode=0755 kestrova-nofonts "$f"
  echo "run-nofonts: $f covered by an empty tmpfs of this run's own"
done

# The environment ctest gives the programs: their base in the build tree's
# scratch folder and the graphics drivers' shader cache there; the leak
# check off, as `make test` runs the rows that open a display.
scratch=$(bash "$root/scripts/run-facts.sh" scratch "$build/tests")
shader_cache=$(grep -o 'MESA_SHADER_CACHE_DIR=[^";]*' "$build/tests/CTestTestfile.cmake" || true)
shader_cache=${shader_cache%%$'\n'*}
shader_cache=${shader_cache:-MESA_SHADER_CACHE_DIR=$build/tests/mesa-shader-cache}
failed=()
for row in "${rows[@]}"; do
  read -r program filter <<<"$row"
  echo "run-nofonts: $program without X fonts: $filter"
  if [ ! -x "$build/tests/$program" ]; then
    echo "run-nofonts: $build/tests/$program is not built" >&2
    failed+=("$program")
    continue
  fi
  # From the programs' folder, as ctest runs them.
  if ! (cd "$build/tests" && env TEST_TMPDIR="$scratch" "$shader_cache" ASAN_OPTIONS=detect_leaks=0 \
      "./$program" --gtest_brief=1 --gtest_filter="$filter"); then
    failed+=("$program")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-nofonts: failed without X fonts: ${failed[*]}" >&2
  exit 1
fi
echo "run-nofonts: every row that shows a box passed without X fonts"
