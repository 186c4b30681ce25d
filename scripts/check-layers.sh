#!/usr/bin/env bash
# Checks that every include points down the house's order of rooms (README,
# "Where things live"): a file may include from its own room and from rooms
# below it, never from a room above. Prints each offending include and exits 1
# when there is one.
#
#   bash scripts/check-layers.sh [project root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# Rooms bottom to top; rooms on one line share a level. The longest matching
# prefix names a file's room.
levels=(
  "core/ cart/ disk/"
  "launcher/api/"
  "host/"
  "game/"
  "menu/"
  "launcher/core/ launcher/input/"
  "launcher/mods/"
  "launcher/ui/"
  "window/"
  "app/"
)

level_of() {
  local path="$1" best=-1 best_len=0 i room
  for i in "${!levels[@]}"; do
    for room in ${levels[$i]}; do
      if [[ "$path" == "$room"* && ${#room} -gt $best_len ]]; then
        best=$i
        best_len=${#room}
      fi
    done
  done
  echo "$best"
}

rooms=()
for line in "${levels[@]}"; do
  for room in $line; do rooms+=("$room"); done
done

bad=0
checked=0
while IFS= read -r -d '' file; do
  from=$(level_of "$file")
  (( from < 0 )) && continue
  checked=$((checked + 1))
  while IFS= read -r inc; do
    target="$inc"
    # A quoted include is read from the project root, or beside the file.
    if [[ ! -e "$target" ]]; then
      rel="$(dirname "$file")/$inc"
      [[ -e "$rel" ]] || continue
      target=$(realpath --relative-to=. "$rel")
    fi
    to=$(level_of "$target")
    (( to < 0 )) && continue
    if (( to > from )); then
      echo "$file includes $inc, a room above its own"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "${rooms[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 2>/dev/null)

if (( bad )); then
  echo "check-layers: includes point up the order of rooms (see README, \"Where things live\")" >&2
  exit 1
fi
echo "check-layers: $checked files, every include points down"
