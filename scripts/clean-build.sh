#!/usr/bin/env bash
# Removes what the build made in each build tree named, and keeps the files the
# player's programs wrote beside their executables in the tree's app/ folder:
# the settings (config.ini, and a broken one kept as config.ini.bad), the
# launcher's and the bindings' files, the saves (the best score, the battery and
# disk saves, the quick state and the twelve slots, all in saves/), the replays
# and logs (diagnostics/), the player's mods (mods/) and F12's pictures. A tree
# that holds none of them goes whole. Every name is taken as it is spelt: a
# tree's name is no pattern (`b[1]` is that folder, never `b1`), and the kept
# names are compared with the names in app/, never looked up as patterns.
#
#   bash scripts/clean-build.sh TREE...
set -euo pipefail

# The names in app/ that are the player's, as the programs write them, and the
# one family of names, F12's numbered pictures.
kept=(config.ini config.ini.bad launcher-window.ini rom.cfg disc.cfg bios.cfg keybinds.ini input.ini input.cfg
  settings.ini runtime_prefs.ini debug.ini saves diagnostics mods)
picture='cyc_shot_[0-9]*.png'

# Whether NAME, an entry of app/, is the player's.
players() {
  local own
  for own in "${kept[@]}"; do
    [ "$1" = "$own" ] && return 0
  done
  # Only the picture's pattern is one; it is matched against the name alone.
  # shellcheck disable=SC2053
  [[ $1 == $picture ]]
}

for tree in "$@"; do
  [ -n "$tree" ] || continue
  named=$tree
  # A name that starts with a dash is a path, not an option of rm or find.
  case $tree in -*) tree=./$tree ;; esac
  # A link at the tree's name is removed as itself, never what it leads to.
  if [ -L "$tree" ] || [ ! -d "$tree" ]; then
    rm -f -- "$tree"
    continue
  fi
  app="$tree/app"
  keep=()
  if [ -d "$app" ] && [ ! -L "$app" ]; then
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
