#!/usr/bin/env bash
# Removes what the build made in each build tree named, and keeps the files the
# player's programs wrote beside their executables in the tree's app/ folder:
# the settings (config.ini, and a broken one kept as config.ini.bad, .bad.1,
# ...), the launcher's and the bindings' files, the saves (the best score, the battery and
# disk saves, the quick state and the twelve slots, all in saves/), the replays
# (diagnostics/), mods/ and F12's pictures: the names host/player_files.h
# lists, which the programs keep their files by. A tree that holds none of
# them goes whole.
#
# Only a build tree is cleaned: a folder (not a link) with, at its top, the
# CMakeCache.txt CMake wrote for this project (a file, not a link, naming the
# project as CMakeLists.txt does), or holding what a clean leaves of one and
# no more (the player's files in app/, the tools' logs: see --may-configure;
# an empty folder, or one that cannot be read, is no tree), that neither
# holds this checkout nor any file the checkout tracks, and whose app/, if
# any, is a folder and not a link. A name ending in `/` or `/.` names the
# same entry as without: a link so named is the link.
# Every name is judged before anything goes: a name that is there and
# is no build tree is refused with a line naming it and why, the run ends
# with exit code 1, and nothing of any tree is removed. A name where nothing
# is is passed over, so a fresh clone is cleaned quietly. Every name is taken
# as it is spelt: a tree's name is no pattern (`b[1]` is that folder, never
# `b1`), no option of rm and no operator of find (`-x`, `!`, `(`), and the
# kept names are compared with the names in app/, never looked up as
# patterns.
#
# --may-configure says whether the build may make a tree at NAME (the
# Makefile asks it before it configures one): where nothing is, in an empty
# folder, or in what this script leaves of a tree (an app/ of the player's
# files alone), beside the logs scripts/mutate.sh and scripts/soak.sh keep in
# a tree (mutate-logs/, soak-logs/); anything else there is refused with a
# line naming it, exit code 1, so that a tree is never made among other files
# (the sources, the player's folder, another tree) that a clean of it would
# then remove.
#
#   bash scripts/clean-build.sh TREE...
#   bash scripts/clean-build.sh --may-configure NAME
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# The project's name as CMakeLists.txt's project() gives it, which CMake
# writes into every tree's cache.
project=kestrova

# The names in app/ that are the player's: the list the programs keep them by
# (host/player_files.h), read between its marks, one quoted name a line; a '#'
# in a name stands for a number, one or more digits.
list=$root/host/player_files.h
kept=()
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*\"([^\"]+)\",[[:space:]]*$ ]] && kept+=("${BASH_REMATCH[1]}")
done < <(sed -n '/^\/\/ player-files:begin$/,/^\/\/ player-files:end$/p' "$list")
if [ ${#kept[@]} -eq 0 ]; then
  echo "make clean: no names of the player's files in $list; nothing removed" >&2
  exit 1
fi

# Whether NAME, an entry of app/, is the player's. Names are compared as
# strings, never looked up as patterns.
players() {
  local own head tail middle
  for own in "${kept[@]}"; do
    if [[ $own != *"#"* ]]; then
      [ "$1" = "$own" ] && return 0
      continue
    fi
    head=${own%%"#"*} tail=${own#*"#"}
    [ "${1#"$head"}" != "$1" ] || [ -z "$head" ] || continue
    middle=${1#"$head"}
    [ "${middle%"$tail"}" != "$middle" ] || [ -z "$tail" ] || continue
    middle=${middle%"$tail"}
    [[ -n $middle && $middle != *[!0-9]* ]] && return 0
  done
  return 1
}

# at NAME: sets `at` to NAME as a path that no command reads as an option or
# an operator (a name not from / goes from ./), without the slashes it may
# end in: `linked/` is the link itself, judged as one, never what it leads to.
at() {
  local name=$1
  # `linked/.` names the same as `linked/`: the link, not what it leads to.
  while [ "${#name}" -gt 1 ]; do
    if [ "${name%/}" != "$name" ]; then
      name=${name%/}
    elif [ "${#name}" -gt 2 ] && [ "${name%/.}" != "$name" ]; then
      name=${name%/.}
    else
      break
    fi
  done
  case $name in
    /*) at=$name ;;
    *) at=./$name ;;
  esac
}

# The first few names of a list, for a line that says what was found.
some() {
  local shown=("${@:1:3}")
  printf '%s' "${shown[*]}"
  [ $# -le 3 ] || printf ' ...'
}

# others AT: sets `others` to what the folder AT holds beyond what a clean
# leaves of a tree (an app/ folder of the player's files alone) and the logs
# scripts/mutate.sh and scripts/soak.sh keep in a tree (mutate-logs/,
# soak-logs/).
# `left` is set to how many entries of the player's its app/ holds and of
# the logs it holds, and `unread` to a folder of them that cannot be read
# (whose entries then cannot be judged).
others() {
  local entry name own
  others=() left=0 unread=''
  [ -r "$1" ] && [ -x "$1" ] || { unread=$1; return 0; }
  while IFS= read -r -d '' entry; do
    name=${entry##*/}
    if [ "$name" = mutate-logs ] || [ "$name" = soak-logs ]; then
      left=$((left + 1))
      continue
    elif [ "$name" = app ] && [ -d "$entry" ] && [ ! -L "$entry" ]; then
      [ -r "$entry" ] && [ -x "$entry" ] || { unread=$entry; continue; }
      while IFS= read -r -d '' own; do
        if players "${own##*/}"; then left=$((left + 1)); else others+=("app/${own##*/}"); fi
      done < <(find "$entry" -mindepth 1 -maxdepth 1 -print0)
    else
      others+=("$name")
    fi
  done < <(find "$1" -mindepth 1 -maxdepth 1 -print0)
}

if [ "${1:-}" = --may-configure ]; then
  [ $# -eq 2 ] || { grep '^#   bash scripts/clean-build.sh' "$0" >&2; exit 2; }
  at "$2"
  [ -e "$at" ] || [ -L "$at" ] || exit 0
  # A link that leads nowhere is no place for a tree either: CMake would stop
  # halfway, unable to make its folders through it.
  if [ ! -e "$at" ]; then
    echo "make: refused to make the build tree '$2': it is a link (to $(readlink -- "$at")) that leads nowhere" >&2
    exit 1
  fi
  if [ ! -d "$at" ]; then
    echo "make: refused to make the build tree '$2': it is no folder" >&2
    exit 1
  fi
  others "$at"
  if [ -n "$unread" ]; then
    echo "make: refused to make the build tree '$2': ${unread#./} cannot be read, so what it holds cannot be judged" >&2
    exit 1
  fi
  [ ${#others[@]} -eq 0 ] && exit 0
  echo "make: refused to make the build tree '$2': it holds other files ($(some "${others[@]}")) and no build" \
    "tree; the build makes a tree where nothing is, in an empty folder, or in what make clean left of one" >&2
  exit 1
fi

# The tracked files of the checkout inside the folder REAL (a physical path
# inside the checkout), into `tracked`; none when the checkout is no git work
# tree, or git cannot say. The checkout is the one whose Makefile runs this,
# so it is trusted whoever owns it (root cleaning a user's clone).
tracked_in() {
  tracked=()
  command -v git >/dev/null 2>&1 || return 0
  local git=(git -c safe.directory="$root" -C "$root" --literal-pathspecs)
  "${git[@]}" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  mapfile -d '' tracked < <("${git[@]}" ls-files -z -- "${1#"$root"/}" 2>/dev/null)
}

# judge NAME: sets `why` to why the folder NAME is no build tree to clean, or
# to nothing, and `real` to the tree's physical path.
judge() {
  local cache
  at "$1"
  cache=$at/CMakeCache.txt
  why='' real=''
  if [ -L "$at" ]; then
    why="it is a link (to $(readlink -- "$at")), not a build tree; name the tree itself"
    return
  fi
  [ -e "$at" ] || return 0
  if [ ! -d "$at" ]; then
    why="it is no folder, so no build tree"
    return
  fi
  # A tree cleaned before holds no cache, only what the clean left.
  if [ -L "$cache" ] || [ ! -f "$cache" ] || ! grep -qxF "CMAKE_PROJECT_NAME:STATIC=$project" "$cache"; then
    # What a clean left holds the player's files in app/ (a tree that held
    # none went whole), or the logs the tools keep in a tree; an empty folder
    # is no tree.
    others "$at"
    if [ -n "$unread" ]; then
      why="${unread#./} cannot be read, so it cannot be judged a build tree"
      return
    fi
    if [ ${#others[@]} -gt 0 ] || [ "$left" -eq 0 ]; then
      why="it is no build tree: no CMakeCache.txt of this project's build at its top"
      return
    fi
  fi
  real=$(cd -- "$at" && pwd -P)
  case $root/ in
    "${real%/}"/*)
      why="it holds the checkout ($root)"
      return
      ;;
  esac
  case $real/ in
    "$root"/*)
      tracked_in "$real"
      if [ ${#tracked[@]} -gt 0 ]; then
        why="it holds the checkout's own files ($(some "${tracked[@]}"))"
        return
      fi
      ;;
  esac
  if [ -L "$at/app" ]; then
    why="its app/ is a link (to $(readlink -- "$at/app")), which the build never makes"
    return
  fi
}

refused=0
trees=()
names=()
for tree in "$@"; do
  [ -n "$tree" ] || continue
  judge "$tree"
  if [ -n "$why" ]; then
    echo "make clean: refused '$tree': $why" >&2
    refused=1
  elif [ -n "$real" ]; then
    trees+=("$at")
    names+=("$tree")
  fi
done
if [ $refused -ne 0 ]; then
  echo "make clean: nothing removed" >&2
  exit 1
fi

for i in "${!trees[@]}"; do
  tree=${trees[$i]} named=${names[$i]}
  app="$tree/app"
  keep=()
  if [ -d "$app" ]; then
    while IFS= read -r -d '' entry; do
      players "${entry##*/}" && keep+=("${entry##*/}")
    done < <(find "$app" -mindepth 1 -maxdepth 1 -print0)
  fi
  if [ ${#keep[@]} -eq 0 ]; then
    rm -rf -- "$tree"
    continue
  fi
  # Everything of the tree but app/, then everything of app/ but the player's.
  find "$tree" -mindepth 1 -maxdepth 1 ! -name app -exec rm -rf {} +
  find "$app" -mindepth 1 -maxdepth 1 -print0 | while IFS= read -r -d '' entry; do
    players "${entry##*/}" || rm -rf -- "$entry"
  done
  echo "make clean: kept the player's files in $named/app: $(printf '%s ' "${keep[@]}")"
done
