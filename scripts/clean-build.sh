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
# Only a build tree is cleaned: a folder with, at its top, the
# CMakeCache.txt CMake wrote for this project (a file, not a link, naming the
# project as CMakeLists.txt does), or holding what a clean leaves of one and
# no more (the player's files in app/, the tools' logs: see --may-build; an
# empty folder, or one that cannot be read, is no tree), that neither holds
# this checkout nor any file the checkout tracks, and whose app/, if any, is
# a folder and not a link. A name is judged as the folder it leads to (the
# system's reading: `build/CMakeFiles/..` is build, `linked/sub/..` the
# folder the link leads to), and that folder is the one cleaned; but a name
# whose last part is a link names the link, which is no tree (a name ending
# in `/` or `/.` names the same entry as without). A tree is cleaned whole
# or not at all: one holding a folder this user cannot read or change, or
# lying in one it cannot change when it goes whole, is refused.
# Every name is judged before anything goes: a name that is there and
# is no build tree is refused with a line naming it and why, the run ends
# with exit code 1, and nothing of any tree is removed. A name where nothing
# is is passed over, so a fresh clone is cleaned quietly. Every name is taken
# as it is spelt: a tree's name is no pattern (`b[1]` is that folder, never
# `b1`), no option of rm and no operator of find (`-x`, `!`, `(`), and the
# kept names are compared with the names in app/, never looked up as
# patterns.
#
# --may-build says whether the build may make or use a tree at NAME (every
# goal of the Makefile that builds or runs in a tree asks it first): where
# nothing is, in an empty folder, in what this script leaves of a tree (an
# app/ of the player's files alone), beside the logs scripts/mutate.sh and
# scripts/soak.sh keep in a tree (mutate-logs/, soak-logs/), and in a build
# tree of this project as above; anything else there (the sources, the
# player's folder, another project's tree, a link) is refused with a line
# naming it, exit code 1, so that a tree is never made among other files that
# a clean of it would then remove, nor another project's built or run. CMake
# reads a name's `..` without the system's links (`linked/..` is this
# folder to it), so a name that leads it elsewhere than the system is
# refused too.
#
#   bash scripts/clean-build.sh TREE...
#   bash scripts/clean-build.sh --may-build NAME
set -euo pipefail
# This script's own folder (every goal of the Makefile runs it: no process
# is started for it).
scripts=${BASH_SOURCE[0]%/*}
[ "$scripts" != "${BASH_SOURCE[0]}" ] || scripts=.
. "$scripts/prelude.sh"
root=$(cd "$scripts/.." && pwd -P)
# The project's name as CMakeLists.txt's project() gives it, which CMake
# writes into every tree's cache.
project=kestrova

# The names in app/ that are the player's: the list the programs keep them by
# (host/player_files.h), read between its marks, one quoted name a line; a '#'
# in a name stands for a number, one or more digits. It is reached from this
# script's own folder, as the prelude is.
list=$scripts/../host/player_files.h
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

# others FOLDER SHOWN: sets `others` to what FOLDER (a folder this user
# reads) holds beyond what a clean leaves of a tree (an app/ folder of the
# player's files alone) and the logs scripts/mutate.sh and scripts/soak.sh
# keep in a tree (mutate-logs/, soak-logs/).
# `left` is set to how many entries of the player's its app/ holds and of
# the logs it holds, and `unread` to SHOWN/app where its app/ cannot be read
# (whose entries then cannot be judged).
others() {
  local entry name own
  others=() left=0 unread=''
  while IFS= read -r -d '' entry; do
    name=${entry##*/}
    if [ "$name" = mutate-logs ] || [ "$name" = soak-logs ]; then
      left=$((left + 1))
      continue
    elif [ "$name" = app ] && [ -d "$entry" ] && [ ! -L "$entry" ]; then
      [ -r "$entry" ] && [ -x "$entry" ] || { unread=$2/app; continue; }
      while IFS= read -r -d '' own; do
        if players "${own##*/}"; then left=$((left + 1)); else others+=("app/${own##*/}"); fi
      done < <(find "$entry" -mindepth 1 -maxdepth 1 -print0)
    else
      others+=("$name")
    fi
  done < <(find "$1" -mindepth 1 -maxdepth 1 -print0)
}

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

# The working folder's physical path (cd -P sets PWD to it).
cd -P . && here=$PWD

# physical PATH: prints the physical path of the folder PATH leads to as the
# system reads it (a link followed, `..` the folder above the one reached),
# or nothing where no folder this user may enter is.
physical() {
  (cd -P -- "$1" 2>/dev/null && pwd -P) || true
}

# judge NAME: judges the entry NAME leads to, for a clean and for a build.
# Sets `why` to why it is no build tree and no place to make one, or to
# nothing; `real` to the physical path of the folder it leads to (nothing
# where nothing is), and `place` to that folder as a path that no command
# reads as an option or an operator (from ./ where it lies in the working
# folder, which this user may reach where it may not reach the folders
# above); `tree` to 1 where it is a tree to clean (this project's cache at
# its top, or what a clean left), and `shown` to the name as its lines say
# it. Sets `at` as `at` does.
judge() {
  local cache named=''
  at "$1"
  shown=${at#./} why='' real='' place='' tree=0
  if [ -L "$at" ]; then
    if [ -e "$at" ]; then
      why="it is a link (to $(readlink -- "$at")), not a build tree; name the tree itself"
    else
      why="it is a link (to $(readlink -- "$at")) that leads nowhere"
    fi
    return
  fi
  [ -e "$at" ] || return 0
  if [ ! -d "$at" ]; then
    why="it is no folder, so no build tree"
    return
  fi
  real=$(physical "$at")
  case $real in
    "$here"/*) place=./${real#"$here"/} ;;
    *) place=$real ;;
  esac
  if [ -z "$real" ] || [ ! -r "$place" ]; then
    why="$shown cannot be read, so it cannot be judged a build tree"
    return
  fi
  cache=$place/CMakeCache.txt
  tree=1
  # The project the cache at its top names, if any.
  if [ ! -L "$cache" ] && [ -f "$cache" ]; then
    named=$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' "$cache" 2>/dev/null) || named=''
    named=${named%%$'\n'*}
  fi
  # A tree cleaned before holds no cache, only what the clean left.
  if [ "$named" != "$project" ]; then
    # What a clean left holds the player's files in app/ (a tree that held
    # none went whole), or the logs the tools keep in a tree; an empty folder
    # is no tree, but a place for one.
    others "$place" "$shown"
    if [ -n "$unread" ]; then
      why="$unread cannot be read, so it cannot be judged a build tree"
      return
    fi
    if [ -n "$named" ]; then
      why="it is no build tree of this project's: its CMakeCache.txt is another project's ($named)"
      return
    fi
    if [ ${#others[@]} -gt 0 ]; then
      why="it is no build tree: no CMakeCache.txt of this project's build at its top, and it holds other files ($(some "${others[@]}"))"
      return
    fi
    [ "$left" -gt 0 ] || tree=0
  fi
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
  if [ -L "$place/app" ]; then
    why="its app/ is a link (to $(readlink -- "$place/app")), which the build never makes"
    return
  fi
}

# kept_in PLACE: sets `keep` to the names of the player's files in the
# tree PLACE's app/.
kept_in() {
  local entry
  keep=()
  [ -d "$1/app" ] || return 0
  while IFS= read -r -d '' entry; do
    players "${entry##*/}" && keep+=("${entry##*/}")
  done < <(find "$1/app" -mindepth 1 -maxdepth 1 -print0)
  return 0
}

# whole: whether the tree judge found can be cleaned whole by this user:
# every folder of it read and changed, and the folder it lies in changed
# where it goes whole (none of the player's files in it); else sets `why`.
whole() {
  local stuck
  kept_in "$place"
  stuck=$(find "$place" -type d ! \( -readable -writable -executable \) -print -quit 2>/dev/null || true)
  if [ -n "$stuck" ]; then
    why="$shown${stuck#"$place"} cannot be read or changed by this user, so the tree cannot be removed whole"
  elif [ ${#keep[@]} -eq 0 ] && ! { [ -w "$place/.." ] && [ -x "$place/.." ]; }; then
    why="the folder it lies in cannot be changed by this user, so the tree cannot be removed"
  fi
}

if [ "${1:-}" = --may-build ]; then
  [ $# -eq 2 ] && [ -n "$2" ] || { grep '^#   bash scripts/clean-build.sh' "$0" >&2; exit 2; }
  judge "$2"
  # CMake takes a name's `..` as the folder above the name's part before it,
  # never through a link: the place it would make or build the tree in is
  # the one judged, or the name is refused.
  if [ -z "$why" ] && [[ /$at/ == */../* ]]; then
    logical=$(realpath -s -m -- "$at")
    if [ "$(physical "$logical")" != "$real" ]; then
      why="CMake takes it as $logical (a '..' as the folder above the part before it), while it leads to ${real:-nothing}"
    fi
  fi
  [ -n "$why" ] || exit 0
  echo "make: refused the build tree '$2': $why; the build makes a tree where nothing is, in an empty folder," \
    "or in what make clean left of one, and builds in this project's trees" >&2
  exit 1
fi

refused=0
trees=()
names=()
for name in "$@"; do
  [ -n "$name" ] || continue
  judge "$name"
  if [ -z "$why" ] && [ -n "$real" ]; then
    if [ "$tree" = 0 ]; then
      why="it is no build tree: no CMakeCache.txt of this project's build at its top"
    else
      whole
    fi
  fi
  if [ -n "$why" ]; then
    echo "make clean: refused '$name': $why" >&2
    refused=1
  elif [ -n "$real" ]; then
    trees+=("$place")
    names+=("$name")
  fi
done
if [ $refused -ne 0 ]; then
  echo "make clean: nothing removed" >&2
  exit 1
fi

for i in "${!trees[@]}"; do
  place=${trees[$i]} named=${names[$i]}
  app=$place/app
  kept_in "$place"
  if [ ${#keep[@]} -eq 0 ]; then
    rm -rf -- "$place"
    continue
  fi
  # Everything of the tree but app/, then everything of app/ but the player's.
  find "$place" -mindepth 1 -maxdepth 1 ! -name app -exec rm -rf {} +
  find "$app" -mindepth 1 -maxdepth 1 -print0 | while IFS= read -r -d '' entry; do
    players "${entry##*/}" || rm -rf -- "$entry"
  done
  echo "make clean: kept the player's files in $named/app: $(printf '%s ' "${keep[@]}")"
done
