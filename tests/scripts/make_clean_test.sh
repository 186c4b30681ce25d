#!/usr/bin/env bash
# `make clean` on build trees of its own (BUILD and the other trees pointed
# into a scratch folder): what the build made goes, and the player's files
# beside the executables stay, byte for byte: every name the programs keep
# there, each in a tree of them all, and config.ini alone in a tree of its
# own. A tree that holds none of them goes whole, and a link at a tree's name
# is removed as itself, never what it leads to. A tree's name is taken as it is
# spelt: trees named `b[1]`, `b*` and `b?` are cleaned as those folders, and
# the trees beside them that the names would match as patterns are left as
# they were, and a tree named with a leading dash is no option.
#
#   bash tests/scripts/make_clean_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "make_clean_test: $*" >&2; failed=1; }

# Every name the player's programs keep in app/, one file under each (inside
# the folders: a save, a slot of the state browser, a replay, a mod).
player=(config.ini config.ini.bad launcher-window.ini rom.cfg disc.cfg bios.cfg keybinds.ini input.ini input.cfg
  settings.ini runtime_prefs.ini debug.ini saves/kestrova-demo.sav saves/kestrova-demo.slot01
  diagnostics/replay-1.txt mods/pack/mod.json cyc_shot_0003.png)
# What the build made, in app/ and beside it.
made=(app/kestrova app/kestrova-interp app/kestrova-demo.nes app/CMakeFiles/kestrova.dir/main.o CMakeCache.txt
  build.ninja core/libkestrova_core.a tests/app_tests kestrova-demo.png)

# tree TREE FILE...: a build tree holding what the build made and the
# player's FILEs in its app/.
tree() {
  local at=$1 f
  shift
  for f in "${made[@]}"; do
    mkdir -p "$(dirname "$at/$f")"
    echo made >"$at/$f"
  done
  for f in "$@"; do
    mkdir -p "$(dirname "$at/app/$f")"
    printf 'the player'"'"'s %s in %s\n' "$f" "$at" >"$at/app/$f"
  done
}

# cleaned TREE SAID FILE...: only the player's FILEs are left in TREE, byte
# for byte, and the run said it kept them (naming the tree as `shown`, when
# set, or as TREE).
cleaned() {
  local at=$1 said=$2 f
  shift 2
  for f in "$@"; do
    [ "$(cat "$at/app/$f" 2>/dev/null)" = "the player's $f in $at" ] || fail "the player's $f was not kept in $at"
  done
  local left want
  left=$(cd "$at" 2>/dev/null && find . -mindepth 1 \( -type f -o -type l \) | sort)
  want=$(for f in "$@"; do echo "./app/$f"; done | sort)
  [ "$left" = "$want" ] || fail "in $at the build's own files stay: $(comm -23 <(echo "$left") <(echo "$want") | tr '\n' ' ')"
  [ ! -e "$at/core" ] && [ ! -e "$at/app/CMakeFiles" ] || fail "the build's folders stay in $at"
  grep -qF "kept the player's files in ${shown:-$at}/app: " "$said" || fail "not said which files were kept in $at"
}

# What a folder holds, each file with its bytes: a tree no one named is left so.
holds() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort); }

# Every kept name in one tree; config.ini alone in another; a tree with no
# file of the player's, and a link of a tree's name to a folder that is no
# tree.
build=$scratch/build
tree "$build" "${player[@]}"
tree "$scratch/build-fuzz" config.ini
tree "$scratch/build-asan"
mkdir -p "$scratch/elsewhere"
echo "not the build's" >"$scratch/elsewhere/notes.txt"
ln -s elsewhere "$scratch/build-tsan"

make -s -C "$root" clean BUILD="$build" ASAN_BUILD="$scratch/build-asan" TSAN_BUILD="$scratch/build-tsan" \
  FUZZ_BUILD="$scratch/build-fuzz" >"$scratch/said.txt" 2>&1 || fail "make clean failed: $(cat "$scratch/said.txt")"

cleaned "$build" "$scratch/said.txt" "${player[@]}"
cleaned "$scratch/build-fuzz" "$scratch/said.txt" config.ini
[ ! -e "$scratch/build-asan" ] || fail "a tree with none of the player's files was not removed"
[ ! -e "$scratch/build-tsan" ] && [ "$(cat "$scratch/elsewhere/notes.txt")" = "not the build's" ] ||
  fail "the link at a tree's name was not removed as itself"

# Trees named with a pattern's characters, beside trees each name would match
# as a pattern (b1 and bx; `b*` matches every one of them).
names=$scratch/names
mkdir "$names"
for t in 'b[1]' 'b*' 'b?'; do
  tree "$names/$t" config.ini saves/kestrova-demo.sav
done
tree "$names/b1" config.ini saves/kestrova-demo.sav
tree "$names/bx" rom.cfg
before_b1=$(holds "$names/b1") before_bx=$(holds "$names/bx")
make -s -C "$root" clean BUILD="$names/b[1]" ASAN_BUILD="$names/b*" TSAN_BUILD="$names/b?" FUZZ_BUILD="$names/none" \
  >"$scratch/said-names.txt" 2>&1 || fail "make clean of the trees named with patterns failed: $(cat "$scratch/said-names.txt")"
for t in 'b[1]' 'b*' 'b?'; do
  cleaned "$names/$t" "$scratch/said-names.txt" config.ini saves/kestrova-demo.sav
done
[ "$(holds "$names/b1")" = "$before_b1" ] || fail "b1, no tree named, was changed by make clean"
[ "$(holds "$names/bx")" = "$before_bx" ] || fail "bx, no tree named, was changed by make clean"
# A name from the folder it lies in that starts with a dash is a tree too,
# never an option.
tree "$names/-x" config.ini
(cd "$names" && bash "$root/scripts/clean-build.sh" -x) >"$scratch/said-dash.txt" 2>&1 ||
  fail "the tree -x was not cleaned: $(cat "$scratch/said-dash.txt")"
shown=-x cleaned "$names/-x" "$scratch/said-dash.txt" config.ini

[ $failed -eq 0 ] && echo "make_clean_test: make clean keeps the player's files and removes the build's"
exit $failed
