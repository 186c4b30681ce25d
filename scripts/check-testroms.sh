#!/usr/bin/env bash
# Whether the public test ROMs lie where the tests of each tree named read
# them: the folder the tree was configured with (KESTROVA_TESTROMS_DIR in its
# CMakeCache.txt) or, for a tree not configured yet, the folder CMakeLists.txt
# gives by default (beside the checkout). The folder holds them when it holds
# the collection's MANIFEST.tsv, as the tests' own configure step judges. The
# Makefile asks before a goal that runs those tests does anything, so that a
# clone without them stops at once, never after its builds.
#   bash scripts/check-testroms.sh TREE...
# Exit: 0 when every folder holds them; 1 when one does not, with a line on
# stderr for each such folder, naming it and the trees that read it; 2 on a
# usage error.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
[ $# -gt 0 ] || { echo "usage: bash scripts/check-testroms.sh TREE..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd -P)
# The default as CMakeLists.txt spells it, below its source folder.
default=$(sed -n 's|^set(KESTROVA_TESTROMS_DIR "${CMAKE_SOURCE_DIR}/\([^"]*\)".*|\1|p' "$root/CMakeLists.txt")
[ -n "$default" ] || { echo "check-testroms: no KESTROVA_TESTROMS_DIR default in $root/CMakeLists.txt" >&2; exit 2; }
default=$(realpath -ms "$root/$default")

folders=()
declare -A readers=()
for tree in "$@"; do
  dir=
  if [ -f "$tree/CMakeCache.txt" ]; then
    dir=$(sed -n 's/^KESTROVA_TESTROMS_DIR:[A-Z]*=//p' "$tree/CMakeCache.txt")
  fi
  [ -n "$dir" ] || dir=$default
  [ -n "${readers[$dir]+set}" ] || folders+=("$dir")
  readers[$dir]="${readers[$dir]:+${readers[$dir]} and }$tree"
done
missing=0
for dir in "${folders[@]}"; do
  [ -f "$dir/MANIFEST.tsv" ] && [ -r "$dir/MANIFEST.tsv" ] && continue
  echo "check-testroms: the public test ROMs are missing: $dir holds no MANIFEST.tsv. The tests of" \
    "${readers[$dir]} read them in place there: put the collection there (README.md, \"The test ROMs\")." >&2
  missing=1
done
exit "$missing"
