#!/usr/bin/env bash
# Removes what the build made in each build tree named, and keeps the files the
# player's programs wrote beside their executables in the tree's app/ folder:
# the settings (config.ini, and a broken one kept as config.ini.bad), the
# launcher's and the bindings' files, the saves (the best score, the battery and
# disk saves, the quick state and the twelve slots, all in saves/), the replays
# and logs (diagnostics/), the player's mods (mods/) and F12's pictures. A tree
# that holds none of them goes whole.
#
#   bash scripts/clean-build.sh TREE...
set -euo pipefail

# The names in app/ that are the player's, as the programs write them.
kept=(config.ini config.ini.bad launcher-window.ini rom.cfg disc.cfg bios.cfg keybinds.ini input.ini input.cfg
  settings.ini runtime_prefs.ini debug.ini saves diagnostics mods 'cyc_shot_[0-9]*.png')

players() {
  local name
  for name in "${kept[@]}"; do
    # A pattern of F12's pictures matches each picture; a plain name itself.
    compgen -G "$1/$name" || true
  done
}

for tree in "$@"; do
  [ -n "$tree" ] || continue
  # A link at the tree's name is removed as itself, never what it leads to.
  if [ -L "$tree" ] || [ ! -d "$tree" ]; then
    rm -f "$tree"
    continue
  fi
  app="$tree/app"
  mapfile -t keep < <([ -d "$app" ] && [ ! -L "$app" ] && players "$app")
  if [ ${#keep[@]} -eq 0 ]; then
    rm -rf "$tree"
    continue
  fi
  # Everything of the tree but app/, then everything of app/ but the player's.
  find "$tree" -mindepth 1 -maxdepth 1 ! -path "$app" -exec rm -rf {} +
  find "$app" -mindepth 1 -maxdepth 1 -print0 | while IFS= read -r -d '' entry; do
    for own in "${keep[@]}"; do
      [ "$entry" = "$own" ] && continue 2
    done
    rm -rf "$entry"
  done
  echo "make clean: kept the player's files in $app: $(printf '%s ' "${keep[@]##*/}")"
done
