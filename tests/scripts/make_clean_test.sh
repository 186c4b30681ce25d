#!/usr/bin/env bash
# `make clean` and the trees' names, in a checkout of its own (the clone's
# Makefile and scripts/clean-build.sh, with sources tracked by git), made in
# a run folder of the clone's .run-facts/ so that a killed test leaves nothing
# outside the clone.
#
# - A fresh checkout is cleaned quietly: no tree at the names, exit code 0.
# - Only a build tree is cleaned. Each name in a table that is no build tree
#   (the player's folder build/app and its saves/, a folder holding a tree, a
#   file, a source folder, one with a build's cache at its top, the checkout
#   itself, a link to a tree of the player's files, a tree whose app/ is a
#   link, another project's tree, a folder whose cache is a link, and a tree
#   named beside one of them) is refused with a line naming it, a non-zero
#   exit code, and nothing of the checkout changed, byte for byte.
# - What the build made goes, and the player's files beside the executables
#   stay, byte for byte: every name the programs keep there, each in a tree
#   of them all, and config.ini alone in a tree of its own; a tree that holds
#   none of them goes whole. A second clean cleans what the first left (and a
#   folder of the tools' logs) as a tree still.
# - A tree's name is taken as it is spelt: trees named `!`, `(`, `a b`, `-x`,
#   `a:b` and `a;b` at the checkout's top are cleaned as those folders and
#   nothing else of the checkout is touched (no name is an option of rm, an
#   operator of find or make's rule syntax); trees named `b[1]`, `b*` and `b?`
#   are cleaned, and the trees beside them that the names would match as
#   patterns are left as they were.
# - A name is judged as the folder it leads to, and that folder is cleaned
#   whole (`dots/CMakeFiles/..`, through a link `dotslink/app/..`).
# - The player's folders it cannot read or change (played from root by ids
#   no account holds): none is judged a tree or a place for one, and a tree
#   holding one, or lying in one when it goes whole, is refused with nothing
#   removed.
# - Every other goal that takes a tree refuses a name make or the shell would
#   read otherwise, before anything runs (`make -o game run BUILD='b[1]'`
#   never runs b1's game; a plain `make` is such a goal), and checks its tree
#   before anything else, under `make -n` too: another project's tree, the
#   player's folder, a source folder, the checkout, a folder holding a tree,
#   a file, a link, a dangling link and a name whose `..` CMake reads
#   otherwise are refused (another project's game neither built nor run);
#   this project's tree, what a clean left, an empty folder and nothing are
#   let through.
#
#   bash tests/scripts/make_clean_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
# The makes this test runs take only the names it gives them, whatever make
# runs the test.
unset MAKEFLAGS MFLAGS MAKELEVEL
failed=0
fail() { echo "make_clean_test: $*" >&2; failed=1; }

project=$(sed -n 's/^project(\([A-Za-z0-9_]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$project" ] || { echo "make_clean_test: no project() in $root/CMakeLists.txt" >&2; exit 1; }

# The checkout: the Makefile and the scripts its goals run (the clean
# script, make run's) as the clone has them, and sources git tracks.
co=$tree/checkout
mkdir -p "$co/scripts" "$co/docs" "$co/notes"
cp "$root/Makefile" "$co/Makefile"
cp "$root/scripts/clean-build.sh" "$co/scripts/clean-build.sh"
mkdir -p "$co/host"
cp "$root/host/player_files.h" "$co/host/player_files.h"
cp "$root/scripts/prelude.sh" "$co/scripts/prelude.sh"
# The goals that play the public test ROMs look for them first, where
# CMakeLists.txt says they lie, beside the checkout.
cp "$root/scripts/check-testroms.sh" "$co/scripts/check-testroms.sh"
cp "$root/CMakeLists.txt" "$co/CMakeLists.txt"
mkdir -p "$tree/shared/testroms"
echo "path	suite" >"$tree/shared/testroms/MANIFEST.tsv"
cp "$root/scripts/make-run.sh" "$co/scripts/make-run.sh"
echo "the docs" >"$co/docs/guide.md"
echo "the notes" >"$co/notes/todo.md"
echo "the readme" >"$co/README.md"
git -C "$co" init -q
git -C "$co" add -A
# A stand-in for CMake, first in the path of every make the test runs: it
# notes each call in $CMAKE_CALLS and does nothing else, so that a row sees
# what the build would have done, and a build let through does nothing.
mkdir -p "$tree/bin"
printf '#!/bin/sh\necho "$*" >>"$CMAKE_CALLS"\n' >"$tree/bin/cmake"
chmod +x "$tree/bin/cmake"
calls=$tree/cmake-calls

# mk ROW ARGS...: make ARGS in the checkout, without a display; what it said
# into `said` (a file), its exit code into `rc`.
mk() {
  said=$tree/said-$1
  shift
  rc=0
  : >"$calls"
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$tree/bin:$PATH" CMAKE_CALLS="$calls" \
    make -s --no-print-directory -C "$co" "$@" >"$said" 2>&1 || rc=$?
}

# What a folder holds, each entry's kind and each file's bytes, but for the
# entries of its top named after it (no pattern's characters in them).
holds() {
  local at=$1 prune=() n
  shift
  for n in "$@"; do prune+=(-path "./$n" -prune -o); done
  (cd "$at" && find . -mindepth 1 "${prune[@]}" -printf '%y %p %l\n' | sort &&
    find . -mindepth 1 "${prune[@]}" -type f -exec md5sum {} + | sort)
}

# Every name the player's programs keep in app/, one file under each (inside
# the folders: a save, a slot of the state browser, a replay, a mod).
player=(config.ini config.ini.bad config.ini.bad.1 config.ini.bad.12 launcher-window.ini rom.cfg disc.cfg bios.cfg keybinds.ini input.ini input.cfg
  settings.ini runtime_prefs.ini debug.ini saves/kestrova-demo.sav saves/kestrova-demo.slot01
  diagnostics/replay-1.txt mods/pack/mod.json cyc_shot_0003.png)
# What the build made, in app/ and beside it (and its cache, at the top).
made=(app/kestrova app/kestrova-interp app/kestrova-demo.nes app/CMakeFiles/kestrova.dir/main.o build.ninja
  CMakeFiles/cmake.check_cache core/libkestrova_core.a tests/app_tests kestrova-demo.png)

# cache AT [PROJECT]: the cache CMake writes at a tree's top, for this
# project or the one named.
cache() {
  printf '# This is the CMakeCache file.\n# For build in directory: %s\nCMAKE_PROJECT_NAME:STATIC=%s\n' \
    "$1" "${2:-$project}" >"$1/CMakeCache.txt"
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$co" >>"$1/CMakeCache.txt"
}

# build_tree TREE FILE...: a build tree holding what the build made and the
# player's FILEs in its app/.
build_tree() {
  local at=$1 f dirs=()
  shift
  for f in "${made[@]}" "${@/#/app/}"; do
    [[ $f == */* ]] && dirs+=("$at/${f%/*}")
  done
  mkdir -p "${dirs[@]}"
  for f in "${made[@]}"; do
    echo made >"$at/$f"
  done
  cache "$at"
  for f in "$@"; do
    printf 'the player'"'"'s %s in %s\n' "$f" "$at" >"$at/app/$f"
  done
}

# cleaned TREE SHOWN FILE...: only the player's FILEs are left in TREE, byte
# for byte, and the run said it kept them in SHOWN/app (the name as given).
cleaned() {
  local at=$1 shown=$2 f
  shift 2
  for f in "$@"; do
    [ "$(cat "$at/app/$f" 2>/dev/null)" = "the player's $f in $at" ] || fail "the player's $f was not kept in $at"
  done
  local left want
  left=$(cd "$at" 2>/dev/null && find . -mindepth 1 \( -type f -o -type l \) | sort)
  want=$(for f in "$@"; do echo "./app/$f"; done | sort)
  [ "$left" = "$want" ] || fail "in $at the build's own files stay: $(comm -23 <(echo "$left") <(echo "$want") | tr '\n' ' ')"
  if [ -e "$at/core" ] || [ -e "$at/app/CMakeFiles" ]; then fail "the build's folders stay in $at"; fi
  grep -qF "kept the player's files in $shown/app: " "$said" || fail "not said which files were kept in $shown: $(cat "$said")"
}

# A fresh checkout: no tree at any of the names, nothing said, exit code 0.
mk fresh clean
[ $rc -eq 0 ] && [ ! -s "$said" ] || fail "make clean in a fresh checkout: exit code $rc, said: $(cat "$said")"

# The names that are no build tree, beside a tree of every kept name: the
# player's folder and its saves, a folder holding a tree, a file, a source
# folder, a source folder a configure once wrote its cache into, the
# checkout with a cache at its top, a link to a tree of the player's files, a
# tree whose app/ is a link to a folder of the player's files, another
# project's tree, and a folder whose cache is a link to a tree's.
build_tree "$co/build" "${player[@]}"
build_tree "$co/builds/kestrova" config.ini saves/kestrova-demo.sav
cache "$co/notes"
cache "$co"
build_tree "$co/behind" config.ini saves/kestrova-demo.sav
ln -s behind "$co/linked"
build_tree "$co/applink"
rm -rf "$co/applink/app"
mkdir -p "$co/mine/saves"
echo "my settings" >"$co/mine/config.ini"
echo "my save" >"$co/mine/saves/kestrova-demo.sav"
echo "my own notes" >"$co/mine/notes.txt"
ln -s ../mine "$co/applink/app"
build_tree "$co/other" config.ini
cache "$co/other" another
build_tree "$co/other2" config.ini
cache "$co/other2" "${project}2"
mkdir -p "$co/empty" "$co/emptyapp/app"
mkdir "$co/cachelink"
echo "my own notes" >"$co/cachelink/notes.txt"
ln -s ../build/CMakeCache.txt "$co/cachelink/CMakeCache.txt"
before=$(holds "$co")
# Each row: the name, and what the refusal says of it.
refusals=(
  "build/app|it is no build tree"
  "build/app/saves|it is no build tree"
  "builds|it is no build tree"
  "README.md|it is no folder"
  "docs|it is no build tree"
  "notes|it holds the checkout's own files (notes/"
  "$co|it holds the checkout ("
  "linked|it is a link (to behind)"
  "linked/|it is a link (to behind)"
  "linked//|it is a link (to behind)"
  "linked/.|it is a link (to behind)"
  "linked/./|it is a link (to behind)"
  "other2|it is no build tree"
  "empty|it is no build tree"
  "emptyapp|it is no build tree"
  "applink|its app/ is a link (to ../mine)"
  "other|it is no build tree"
  "cachelink|it is no build tree"
)
for row in "${refusals[@]}"; do
  name=${row%%|*} why=${row#*|}
  mk refused clean BUILD="$name"
  [ $rc -ne 0 ] || fail "make clean BUILD=$name: exit code 0"
  grep -qF "make clean: refused '$name': $why" "$said" ||
    fail "make clean BUILD=$name did not say: refused '$name': $why; it said: $(cat "$said")"
  grep -qxF "make clean: nothing removed" "$said" || fail "make clean BUILD=$name did not say nothing was removed"
  [ "$(holds "$co")" = "$before" ] || fail "make clean BUILD=$name changed the checkout"
done
# Every name is judged before anything goes: a tree named beside a refused
# name stays.
mk beside clean BUILD=build ASAN_BUILD=docs
[ $rc -ne 0 ] && grep -qF "refused 'docs'" "$said" || fail "make clean BUILD=build ASAN_BUILD=docs: not refused"
[ "$(holds "$co")" = "$before" ] || fail "make clean BUILD=build ASAN_BUILD=docs removed build, named beside a refusal"
rm "$co/CMakeCache.txt" "$co/notes/CMakeCache.txt"

# Trees named with the characters of find's operators, a space, a leading
# dash and make's rule syntax, at the checkout's top: cleaned, and nothing
# else touched.
odd=('!' '(' 'a b' '-x' 'a:b' 'a;b')
for t in "${odd[@]}"; do
  build_tree "$co/$t" config.ini saves/kestrova-demo.sav
done
before=$(holds "$co" "${odd[@]}")
mk odd clean BUILD='!' ASAN_BUILD='(' TSAN_BUILD='a b' FUZZ_BUILD=-x
[ $rc -eq 0 ] || fail "make clean of the trees ! ( 'a b' -x: exit code $rc, said: $(cat "$said")"
for t in '!' '(' 'a b' '-x'; do
  cleaned "$co/$t" "$t" config.ini saves/kestrova-demo.sav
done
mk odd clean BUILD='a:b' ASAN_BUILD='a;b'
[ $rc -eq 0 ] || fail "make clean of the trees a:b a;b: exit code $rc, said: $(cat "$said")"
for t in 'a:b' 'a;b'; do
  cleaned "$co/$t" "$t" config.ini saves/kestrova-demo.sav
done
[ "$(holds "$co" "${odd[@]}")" = "$before" ] || fail "make clean of the trees ${odd[*]} changed the checkout beside them"

# The trees at the names make clean takes by default: every kept name in one,
# config.ini alone in another, none in a third, and no fourth.
build_tree "$co/build-fuzz" config.ini
build_tree "$co/build-asan"
mk defaults clean
[ $rc -eq 0 ] || fail "make clean: exit code $rc, said: $(cat "$said")"
cleaned "$co/build" build "${player[@]}"
cleaned "$co/build-fuzz" build-fuzz config.ini
[ ! -e "$co/build-asan" ] || fail "a tree with none of the player's files was not removed"
# Cleaned again: what the clean left is a tree's still, as is a folder of the
# tools' logs alone.
mkdir -p "$co/build-asan/mutate-logs" "$co/build-tsan/soak-logs"
echo "a log" >"$co/build-asan/mutate-logs/clean-build.sh.log"
echo "a log" >"$co/build-tsan/soak-logs/run-1.log"
mk again clean
[ $rc -eq 0 ] || fail "make clean a second time: exit code $rc, said: $(cat "$said")"
cleaned "$co/build" build "${player[@]}"
cleaned "$co/build-fuzz" build-fuzz config.ini
[ ! -e "$co/build-asan" ] && [ ! -e "$co/build-tsan" ] || fail "a folder of the tools' logs alone was not removed"

# A name is judged as the folder it leads to, and that folder is cleaned
# whole: `dots/CMakeFiles/..` is dots, `dotslink/app/..` the tree the link
# leads to. Each row: the name, and the player's files in the tree (none:
# it goes whole).
ln -s dots "$co/dotslink"
dot_rows=("dots/CMakeFiles/..|config.ini saves/kestrova-demo.sav" "dots/core/../|" "dotslink/app/..|config.ini")
for row in "${dot_rows[@]}"; do
  name=${row%%|*}
  read -ra files <<<"${row#*|}"
  build_tree "$co/dots" ${files[@]+"${files[@]}"}
  mk dots clean BUILD="$name"
  [ $rc -eq 0 ] || fail "make clean BUILD=$name: exit code $rc, said: $(cat "$said")"
  if [ ${#files[@]} -gt 0 ]; then
    cleaned "$co/dots" "$name" "${files[@]}"
  elif [ -e "$co/dots" ]; then
    fail "make clean BUILD=$name left the tree, which held none of the player's files"
  fi
  rm -rf "$co/dots"
done
rm "$co/dotslink"

# A '$' in a name is no variable of make's, and a line feed no end of a
# recipe line: the trees `a$b` and `n<LF>l` are cleaned, the tree `a` beside
# them is left as it was.
build_tree "$co/a\$b" config.ini
build_tree "$co/a" config.ini
build_tree "$co/n"$'\n'"l" config.ini
before_a=$(holds "$co/a")
mk dollar clean 'BUILD=a$b' ASAN_BUILD=$'n\nl' TSAN_BUILD='$x'
[ $rc -eq 0 ] || fail "make clean of the trees a\$b and a line feed's: exit code $rc, said: $(cat "$said")"
cleaned "$co/a\$b" 'a$b' config.ini
cleaned "$co/n"$'\n'"l" $'n\nl' config.ini
[ "$(holds "$co/a")" = "$before_a" ] || fail "make clean BUILD='a\$b' changed the tree a"
mk dollar -n game 'BUILD=a$b'
[ $rc -ne 0 ] && grep -qF "BUILD='a\$b' refused" "$said" || fail "make -n game BUILD='a\$b' was not refused: $(head -n 3 "$said")"
rm -rf "$co/a" "$co/a\$b" "$co/n"$'\n'"l"
# Only the names the programs keep are kept: a numbered one is digits alone.
build_tree "$co/lookalike" config.ini.bad.1 config.ini.bad.x config.ini.bad.1x config.ini.bad. cyc_shot_.png \
  cyc_shot_12a.png cyc_shot_0042.png
mk lookalike clean BUILD=lookalike
cleaned "$co/lookalike" lookalike config.ini.bad.1 cyc_shot_0042.png
rm -rf "$co/lookalike"

# The player: this user where it is no root, else ids no account or group
# holds (setpriv), whose own the folders it cannot read are. It runs make in
# the checkout as its working folder, which it enters where the folders above
# the clone are closed to others, and reaches the checkout's files from there.
become=()
owner=$(id -u):$(id -g)
if [ "$(id -u)" = 0 ]; then
  id=42000
  while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do id=$((id + 1)); done
  become=(setpriv "--reuid=$id" "--regid=$id" --clear-groups)
  owner=$id:$id
  chmod a+rX "$co" "$co/Makefile" "$co/scripts" "$co"/scripts/* "$co/host" "$co/host/player_files.h"
fi
# as_player ROW ARGS...: make ARGS in the checkout as the player, as mk runs it.
as_player() {
  said=$tree/said-$1
  shift
  rc=0
  (cd "$co" && exec ${become[@]+"${become[@]}"} env -u DISPLAY -u WAYLAND_DISPLAY make -s --no-print-directory "$@") \
    >"$said" 2>&1 || rc=$?
}
# The player's own folders that the player cannot read or change, each made,
# its mode set, then a make run as the player: no such folder is judged a
# tree or a place for one, and a tree is cleaned whole or not at all (root
# reads and changes every folder, so a root running the test plays the
# player). Each row: the folder, what it is (an empty folder, a tree with the
# player's files, one without, what a clean left of a tree), the folder whose
# mode is set and its mode, the make, its exit code, and what it says.
player_rows=(
  "unread|empty|unread 0300|clean BUILD=unread|2|make clean: refused 'unread': unread cannot be read, so"
  "unread|empty|unread 0300|-n BUILD=unread|2|make: refused the build tree 'unread': unread cannot be read, so"
  "closed|tree|closed 0300|clean BUILD=closed|2|make clean: refused 'closed': closed cannot be read, so"
  "closed|tree|closed 0300|-n game BUILD=closed|2|make: refused the build tree 'closed': closed cannot be read, so"
  "closed|tree|closed/core 0300|clean BUILD=closed|2|refused 'closed': closed/core cannot be read or changed"
  "closed|tree|closed/app/CMakeFiles 0555|clean BUILD=closed/|2|closed/app/CMakeFiles cannot be read or changed"
  "left|left|left/app 0300|clean BUILD=left|2|make clean: refused 'left': left/app cannot be read, so"
  "left|left|left/app 0300|-n BUILD=left|2|make: refused the build tree 'left': left/app cannot be read, so"
  "fixed|bare|fixed 0555|clean BUILD=fixed/tree|2|refused 'fixed/tree': the folder it lies in cannot be changed"
  "fine|tree|fine 0700|clean BUILD=fine|0|make clean: kept the player's files in fine/app: "
)
for row in "${player_rows[@]}"; do
  IFS='|' read -r top kind mode args want_rc words <<<"$row"
  case $kind in
    empty) mkdir "$co/$top" ;;
    tree) build_tree "$co/$top" config.ini ;;
    bare) build_tree "$co/$top/tree" ;;
    left) mkdir -p "$co/$top/app" && echo "settings" >"$co/$top/app/config.ini" ;;
  esac
  chown -R "$owner" "$co/$top"
  before=$(holds "$co/$top")
  chmod "${mode#* }" "$co/${mode%% *}"
  read -ra argv <<<"$args"
  # A clean of this folder alone: the player may not change the other trees.
  [ "${argv[0]}" != clean ] || argv+=(ASAN_BUILD= TSAN_BUILD= FUZZ_BUILD=)
  as_player player "${argv[@]}"
  chmod -R u+rwx "$co/$top"
  what="make $args as the player, ${mode% *} at ${mode#* }"
  [ "$rc" = "$want_rc" ] && grep -qF "$words" "$said" ||
    fail "$what: exit code $rc, not $want_rc, or it did not say '$words'; it said: $(cat "$said")"
  if [ "$want_rc" = 0 ]; then
    cleaned "$co/$top" "$top" config.ini
  elif [ "$(holds "$co/$top")" != "$before" ]; then
    fail "$what changed $top"
  fi
  rm -rf "${co:?}/$top"
done

# Trees named with a pattern's characters, beside trees each name would match
# as a pattern (b1 and bx; `b*` matches every one of them).
names=$co/names
for t in 'b[1]' 'b*' 'b?'; do
  build_tree "$names/$t" config.ini saves/kestrova-demo.sav
done
build_tree "$names/b1" config.ini saves/kestrova-demo.sav
build_tree "$names/bx" rom.cfg
before_b1=$(holds "$names/b1") before_bx=$(holds "$names/bx")
mk patterns clean BUILD='names/b[1]' ASAN_BUILD='names/b*' TSAN_BUILD='names/b?' FUZZ_BUILD=names/none
[ $rc -eq 0 ] || fail "make clean of the trees named with patterns: exit code $rc, said: $(cat "$said")"
for t in 'b[1]' 'b*' 'b?'; do
  cleaned "$names/$t" "names/$t" config.ini saves/kestrova-demo.sav
done
[ "$(holds "$names/b1")" = "$before_b1" ] || fail "b1, no tree named, was changed by make clean"
[ "$(holds "$names/bx")" = "$before_bx" ] || fail "bx, no tree named, was changed by make clean"

# Every goal but those that build nothing in a tree refuses, before anything
# runs, a tree's name make or the shell would read otherwise: each goal (the
# Makefile's own) one such name, each such name at one goal, and each of the
# four variables.
# (make -q answers that ':' is not up to date; its database is what is read.)
goals=$({ make -pRrq --no-print-directory -C "$co" : 2>/dev/null || true; } | sed -n 's/^\.PHONY: //p')
[ -n "$goals" ] || fail "no goals read from the Makefile"
no_tree=" clean deps deps-game test-layers test-files test-scripts "
tree_goals=()
for goal in $goals; do
  [[ $no_tree == *" $goal "* ]] || tree_goals+=("$goal")
done
# refuses ARGS... -- VAR NAME: make -n ARGS refuses VAR=NAME.
refuses() {
  local var=$1 name=$2
  shift 2
  mk bad-name -n "$@" "$var=$name"
  [ $rc -ne 0 ] && grep -qF "$var='$name' refused" "$said" ||
    fail "make $* $var='$name' was not refused: exit code $rc, said: $(head -n 3 "$said")"
}
before=$(holds "$co")
for goal in "${tree_goals[@]}"; do
  refuses BUILD 'b[1]' "$goal"
done
# A plain `make`, the default goal, builds in a tree as well.
refuses BUILD 'b[1]'
refuses BUILD 'a b'
for name in '!' '(' 'b[1]' 'a b' 'a:b' 'a;b' '-x' ''; do
  refuses BUILD "$name" run
done
mk bad-name -n run BUILD=$'a\nb'
[ $rc -ne 0 ] && grep -qF "refused: a goal that builds or runs in a tree" "$said" ||
  fail "make run with a line feed in BUILD was not refused: exit code $rc, said: $(head -n 3 "$said")"
refuses ASAN_BUILD 'a b' test-asan
refuses TSAN_BUILD '(' test-tsan
refuses FUZZ_BUILD 'b[1]' fuzz
[ "$(holds "$co")" = "$before" ] || fail "a make of a refused name changed the checkout"
# As the goal is given in earnest: b1's game is never run for `b[1]`, nor a
# command `a` for `a b`.
mkdir -p "$co/b1/app"
printf '#!/bin/sh\necho ran >"$(dirname "$0")/ran"\n' >"$co/b1/app/kestrova"
chmod +x "$co/b1/app/kestrova"
for name in 'b[1]' 'a b'; do
  mk run -o game run BUILD="$name"
  [ $rc -ne 0 ] && grep -qF "BUILD='$name' refused" "$said" && ! grep -q 'command not found' "$said" ||
    fail "make -o game run BUILD='$name' was not refused: exit code $rc, said: $(head -n 3 "$said")"
done
[ ! -e "$co/b1/app/ran" ] || fail "make -o game run BUILD='b[1]' ran b1's game"
rm -rf "$co/b1"

# Every goal that builds or runs in a tree checks the tree before anything
# else of it (a package installed, another check, a configure, a build, the
# game run), and refuses all but a tree of this project's and a place where
# the build may make one: under `make -n`, which runs the check and only
# prints every other command, nothing comes before the refusal. Each goal
# at another project's tree (its cache at the top); each tree's configure
# step (its cache as the goal) at a source folder; and `make run` at the
# player's folder and its saves, a folder holding a tree, a file, the
# checkout, a link to a tree, a dangling link, and a name whose `..` CMake
# reads as another folder than the system (`nothing/..`, the checkout to
# CMake).
build_tree "$co/build" "${player[@]}"
ln -s nowhere "$co/dangling"
for t in other-asan other-tsan other-fuzz; do
  build_tree "$co/$t"
  cache "$co/$t" another
done
before=$(holds "$co")
# refused_build NAME ARGS...: make -n ARGS refuses the tree NAME (or one
# whose name begins so) before anything else.
refused_build() {
  local name=$1 extra
  shift
  mk build-refused -n "$@"
  extra=$(grep -v -e '^bash scripts/clean-build.sh --may-build ' -e '^make: refused the build tree ' \
    -e '^make: \*\*\* ' "$said" || true)
  [ $rc -ne 0 ] && grep -qF "make: refused the build tree '$name" "$said" && [ -z "$extra" ] ||
    fail "make -n $* did not refuse the tree $name before anything else: exit code $rc, said: $(head -n 4 "$said")"
}
for goal in "${tree_goals[@]}"; do
  refused_build other "$goal" BUILD=other ASAN_BUILD=other-asan TSAN_BUILD=other-tsan FUZZ_BUILD=other-fuzz
done
refused_build other BUILD=other
for var in BUILD ASAN_BUILD TSAN_BUILD FUZZ_BUILD; do
  refused_build docs docs/CMakeCache.txt "$var=docs"
done
for name in build/app build/app/saves builds README.md . linked dangling dangling/ nothing/..; do
  refused_build "$name" run BUILD="$name"
done
[ "$(holds "$co")" = "$before" ] || fail "a refused build changed the checkout"
# In earnest: at another project's tree, make game builds nothing and make
# run runs none of its programs.
printf '#!/bin/sh\necho ran >"$(dirname "$0")/ran"\n' >"$co/other/app/kestrova"
chmod +x "$co/other/app/kestrova"
mk earnest -o deps-game game BUILD=other
[ $rc -ne 0 ] && grep -qF "make: refused the build tree 'other': it is no build tree of this project's" "$said" &&
  [ ! -s "$calls" ] || fail "make game BUILD=other: exit code $rc, CMake run: $(cat "$calls"), said: $(cat "$said")"
mk earnest -o game run BUILD=other
[ $rc -ne 0 ] && grep -qF "make: refused the build tree 'other': " "$said" && [ ! -e "$co/other/app/ran" ] ||
  fail "make run BUILD=other: exit code $rc, its game run: $(cat "$co/other/app/ran" 2>/dev/null), said: $(cat "$said")"
# Let through: this project's tree, by its name and through a `..` that
# CMake and the system read alike (also after a link), and a name where
# nothing is yet, which is configured.
for name in build build/CMakeFiles/.. linked/app/.. fresh; do
  mk let-through -o deps-game game BUILD="$name" JOBS=2
  [ $rc -eq 0 ] && [ ! -s "$said" ] && grep -qxF -- "--build $name -j 2 --target kestrova" "$calls" ||
    fail "make game BUILD=$name: exit code $rc, CMake run: $(cat "$calls"), said: $(cat "$said")"
done
grep -qF -- "-S . -B fresh " "$calls" || fail "make game BUILD=fresh did not configure fresh: $(cat "$calls")"

# The check itself: a tree may be made or used where nothing is, in an empty
# folder, in what a clean left of a tree (with the logs the tools keep in
# one), and in a tree of this project's; not among other files, in another
# project's tree, behind a link, nor at a dangling link, which CMake would
# follow halfway.
mkdir -p "$tree/may/empty" "$tree/may/left/app/saves" "$tree/may/logged/app" "$tree/may/logged/mutate-logs" \
  "$tree/may/logged/soak-logs" "$tree/may/stale/app" "$tree/may/folder"
echo "settings" >"$tree/may/left/app/config.ini"
echo "save" >"$tree/may/left/app/saves/kestrova-demo.sav"
echo "settings" >"$tree/may/logged/app/config.ini"
echo "made" >"$tree/may/stale/app/kestrova"
echo "a file" >"$tree/may/folder/notes.txt"
echo "a file" >"$tree/may/file"
mkdir -p "$tree/may/applink"
ln -s ../folder "$tree/may/applink/app"
build_tree "$tree/may/ours" config.ini
build_tree "$tree/may/theirs" config.ini
cache "$tree/may/theirs" another
ln -s ours "$tree/may/link"
ln -s nowhere "$tree/may/dangling"
# Each row: the name, and what the refusal says ("" where it is let through).
may_rows=(
  "none|" "empty|" "left|" "logged|" "ours|" "ours/app/..|"
  "stale|it is no build tree: no CMakeCache.txt of this project's build at its top, and it holds other files (app/kestrova)"
  "folder|it holds other files (notes.txt)"
  "file|it is no folder"
  "applink|and it holds other files (app)"
  "theirs|its CMakeCache.txt is another project's (another)"
  "link|it is a link (to ours), not a build tree"
  "dangling|it is a link (to nowhere) that leads nowhere"
)
for row in "${may_rows[@]}"; do
  name=$tree/may/${row%%|*} why=${row#*|}
  rc=0
  bash "$co/scripts/clean-build.sh" --may-build "$name" >"$tree/said-may" 2>&1 || rc=$?
  if [ -z "$why" ]; then
    [ $rc -eq 0 ] && [ ! -s "$tree/said-may" ] || fail "a tree may not be built at $name: $(cat "$tree/said-may")"
  else
    [ $rc -eq 1 ] && grep -qF "refused the build tree '$name': " "$tree/said-may" && grep -qF "$why" "$tree/said-may" ||
      fail "a tree may be built at $name: exit code $rc, said: $(cat "$tree/said-may")"
  fi
done
[ ! -e "$tree/may/nowhere" ] || fail "a tree was made through the dangling link at $tree/may/dangling"

[ $failed -eq 0 ] && echo "make_clean_test: make clean cleans build trees alone and keeps the player's files; every goal takes a tree's name as it is spelt or refuses it"
exit $failed
