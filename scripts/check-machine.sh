#!/usr/bin/env bash
# Whether a run of the tests left the machine's folders as it found them: the
# mode and owner of /, /root, /tmp, /home, $HOME and every folder above the
# clone, recorded before the run and compared after it.
#
#   scripts/check-machine.sh record FILE [FOLDER...]
#   scripts/check-machine.sh compare FILE
#
# record: one line per folder (mode, owner, group, path) into FILE, for the
# folders named or, with none, for those above.
# compare: looks at the recorded folders again; names each that differs
# ("FOLDER: before -> after") and exits 1 when one does.
set -euo pipefail

# "MODE UID GID" of a folder, or "missing" when there is none.
look() { stat -c '%a %u %g' -- "$1" 2>/dev/null || echo missing; }

case "${1:-}" in
  record)
    [ $# -ge 2 ] || { sed -n '5,6p' "$0" >&2; exit 2; }
    file=$2
    shift 2
    if [ $# -eq 0 ]; then
      clone=$(cd "$(dirname "$0")/.." && pwd -P)
      set -- / /root /tmp /home ${HOME:+"$HOME"}
      at=$(dirname "$clone")
      while :; do
        set -- "$@" "$at"
        [ "$at" = / ] && break
        at=$(dirname "$at")
      done
    fi
    : >"$file"
    declare -A seen=()
    for folder in "$@"; do
      [ -z "${seen[$folder]:-}" ] || continue
      seen[$folder]=1
      printf '%s %s\n' "$(look "$folder")" "$folder" >>"$file"
    done
    ;;
  compare)
    [ $# -eq 2 ] || { sed -n '5,6p' "$0" >&2; exit 2; }
    changed=0 count=0
    while IFS= read -r line; do
      folder=${line#* * * } before=${line%" $folder"}
      [ "${line#missing }" = "$line" ] || { folder=${line#missing } before=missing; }
      now=$(look "$folder")
      count=$((count + 1))
      if [ "$now" != "$before" ]; then
        echo "check-machine: $folder changed: $before -> $now (mode uid gid)" >&2
        changed=1
      fi
    done <"$2"
    [ $changed = 0 ] || exit 1
    echo "check-machine: $count folders as they were"
    ;;
  *)
    sed -n '5,6p' "$0" >&2
    exit 2
    ;;
esac
