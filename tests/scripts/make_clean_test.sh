#!/usr/bin/env bash
# `make clean` on build trees of its own (BUILD and the other trees pointed
# into a scratch folder): what the build made goes, and the player's files
# beside the executables stay, byte for byte: the settings, a save, a slot of
# the state browser, a replay and the launcher's remembered cartridge. A tree
# that holds none of them goes whole, and a link at a tree's name is removed
# as itself, never what it leads to.
#
#   bash tests/scripts/make_clean_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "make_clean_test: $*" >&2; failed=1; }

build=$scratch/build app=$build/app
mkdir -p "$app/saves" "$app/diagnostics" "$app/CMakeFiles/kestrova.dir" "$build/core" "$build/tests"
# What the build made.
for f in "$app/kestrova" "$app/kestrova-interp" "$app/kestrova-demo.nes" "$app/CMakeFiles/kestrova.dir/main.o" \
  "$build/CMakeCache.txt" "$build/build.ninja" "$build/core/libkestrova_core.a" "$build/tests/app_tests" \
  "$build/kestrova-demo.png"; do
  echo made >"$f"
done
# The player's.
player=(config.ini saves/kestrova-demo.sav saves/kestrova-demo.slot01 diagnostics/replay-1.txt rom.cfg
  keybinds.ini launcher-window.ini cyc_shot_0003.png)
for f in "${player[@]}"; do
  printf 'the player'"'"'s %s\n' "$f" >"$app/$f"
done
# A tree with no file of the player's, and a link of a tree's name to a
# folder that is no tree.
mkdir -p "$scratch/build-asan/app" "$scratch/elsewhere"
echo made >"$scratch/build-asan/app/kestrova"
echo "not the build's" >"$scratch/elsewhere/notes.txt"
ln -s elsewhere "$scratch/build-tsan"

make -s -C "$root" clean BUILD="$build" ASAN_BUILD="$scratch/build-asan" TSAN_BUILD="$scratch/build-tsan" \
  FUZZ_BUILD="$scratch/build-fuzz" >"$scratch/said.txt" 2>&1 || fail "make clean failed: $(cat "$scratch/said.txt")"

for f in "${player[@]}"; do
  [ "$(cat "$app/$f" 2>/dev/null)" = "the player's $f" ] || fail "the player's $f was not kept"
done
left=$(cd "$build" && find . -mindepth 1 \( -type f -o -type l \) | sort)
want=$(for f in "${player[@]}"; do echo "./app/$f"; done | sort)
[ "$left" = "$want" ] || fail "the build's own files stay: $(comm -23 <(echo "$left") <(echo "$want") | tr '\n' ' ')"
[ ! -e "$build/core" ] && [ ! -e "$app/CMakeFiles" ] || fail "the build's folders stay"
[ ! -e "$scratch/build-asan" ] || fail "a tree with none of the player's files was not removed"
[ ! -e "$scratch/build-tsan" ] && [ "$(cat "$scratch/elsewhere/notes.txt")" = "not the build's" ] ||
  fail "the link at a tree's name was not removed as itself"
grep -q "kept the player's files in $app" "$scratch/said.txt" || fail "not said which files were kept"

[ $failed -eq 0 ] && echo "make_clean_test: make clean keeps the player's files and removes the build's"
exit $failed
