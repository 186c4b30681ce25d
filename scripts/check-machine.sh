#!/usr/bin/env bash
# Whether a run of the tests left the machine's folders as it found them: the
# mode and owner of /, /root, /tmp, /home, $HOME and every folder above the
# clone; and what is in the folders where programs leave files (/tmp, /var/tmp,
# /dev/shm, /srv, /media, /mnt, /opt, the tests' ordinary user's tmp) and in
# the dot-folders of $HOME, of /root and of that user's home. Recorded before
# the run, compared after it.
#
#   scripts/check-machine.sh record FILE [FOLDER...] [--list FOLDER]... [--home FOLDER]...
#   scripts/check-machine.sh compare FILE
#
# record: the mode and owner of each FOLDER; what is in each --list folder
# (two levels down); what is in each dot-folder of each --home folder (the
# dot-entries and one level below them). With none named, the defaults above.
# compare: names each recorded folder whose mode or owner differs, and each
# entry new in a listed folder that is the tests' own: a name the tests make
# (kestrova..., bindfile-fuzz-..., a graphics driver's shader cache), or an
# owner the tests play (nobody, the ordinary test user, KESTROVA_TEST_USER or
# kestrova-ci) or that no account or group has. Exits 1 when there is one.
# What other programs made meanwhile is not looked at, nor a folder named for
# a test process that still runs (another run's).
set -euo pipefail

usage() { sed -n '9,10p' "$0" >&2; exit 2; }
# "MODE UID GID" of a folder, or "missing" when there is none.
look() { stat -c '%a %u %g' -- "$1" 2>/dev/null || echo missing; }
test_user=${KESTROVA_TEST_USER:-kestrova-ci}

# "UID GID PATH" of each entry in a listed folder; names with a line break
# (no test makes one) are left out.
entries() {
  local kind=$1 folder=$2 dot
  if [ "$kind" = list ]; then
    find "$folder" -mindepth 1 -maxdepth 2 -printf '%U %G %p\0' 2>/dev/null || true
  else
    # The names of keys are no one's business, and no test writes there.
    { find "$folder" -mindepth 1 -maxdepth 1 -name '.*' ! -name .ssh ! -name .gnupg -print0 2>/dev/null || true; } |
      while IFS= read -r -d '' dot; do
        find "$dot" -mindepth 0 -maxdepth 1 -printf '%U %G %p\0' 2>/dev/null || true
      done
  fi | while IFS= read -r -d '' line; do
    case "$line" in *$'\n'*) ;; *) printf '%s\n' "$line" ;; esac
  done
}

# Whether a folder named as the tests name one for the process that made it
# ("kestrova-test-PID-START-XXXXXX") names a process that still runs.
maker_runs() {
  local name=$1 pid start now
  [[ $name =~ ^kestrova-(test|players)-([0-9]+)-([0-9]+)-[A-Za-z0-9]{6}$ ]] || return 1
  pid=${BASH_REMATCH[2]} start=${BASH_REMATCH[3]}
  now=$(awk '{ sub(/.*\) /, ""); print $20 }' "/proc/$pid/stat" 2>/dev/null) || return 1
  [ -n "$now" ] && [ "$now" = "$start" ]
}

# Why an entry is the tests' own, "" when it is not.
tests_own() {
  local uid=$1 gid=$2 name=${3##*/} user
  case "$name" in
    kestrova* | .kestrova* | bindfile-fuzz-* | mesa_shader_cache*)
      echo "a name the tests make"; return ;;
  esac
  getent group "$gid" >/dev/null || { echo "in group id $gid, which no group has"; return; }
  # The user that runs the check runs other programs too: its own files are
  # the tests' by their names only.
  [ "$uid" != "$(id -u)" ] || return 0
  user=$(getent passwd "$uid" | cut -d: -f1 || true)
  case "$user" in
    "") echo "owned by user id $uid, which no account has" ;;
    nobody | "$test_user") echo "owned by $user, a user the tests play" ;;
  esac
}

case "${1:-}" in
  record)
    [ $# -ge 2 ] || usage
    file=$2
    shift 2
    folders=() listed=() homes=()
    while [ $# -gt 0 ]; do
      case "$1" in
        --list) [ $# -ge 2 ] || usage; listed+=("$2"); shift 2 ;;
        --home) [ $# -ge 2 ] || usage; homes+=("$2"); shift 2 ;;
        *) folders+=("$1"); shift ;;
      esac
    done
    if [ ${#folders[@]} -eq 0 ] && [ ${#listed[@]} -eq 0 ] && [ ${#homes[@]} -eq 0 ]; then
      clone=$(cd "$(dirname "$0")/.." && pwd -P)
      folders=(/ /root /tmp /home ${HOME:+"$HOME"})
      at=$(dirname "$clone")
      while :; do
        folders+=("$at")
        [ "$at" = / ] && break
        at=$(dirname "$at")
      done
      listed=(/tmp /var/tmp /dev/shm /srv /media /mnt /opt)
      homes=(/root ${HOME:+"$HOME"})
      user_home=$(getent passwd "$test_user" | cut -d: -f6 || true)
      if [ -n "$user_home" ]; then
        homes+=("$user_home")
        listed+=("$user_home/tmp")
      fi
    fi
    : >"$file"
    declare -A seen=()
    for folder in "${folders[@]}"; do
      [ -z "${seen[$folder]:-}" ] || continue
      seen[$folder]=1
      printf '%s %s\n' "$(look "$folder")" "$folder" >>"$file"
    done
    for kind in list home; do
      if [ $kind = list ]; then set -- ${listed[@]+"${listed[@]}"}; else set -- ${homes[@]+"${homes[@]}"}; fi
      for folder in "$@"; do
        [ -z "${seen[$kind $folder]:-}" ] || continue
        seen[$kind $folder]=1
        # A folder that is not there yet has nothing of a run's in it before.
        if [ -d "$folder" ]; then echo "$kind $folder"; else echo "$kind-missing $folder"; fi >>"$file"
        entries $kind "$folder" | sed 's/^/entry /' >>"$file"
      done
    done
    ;;
  compare)
    [ $# -eq 2 ] || usage
    changed=0 count=0 lists=0
    declare -A before=()
    kinds=() roots=()
    while IFS= read -r line; do
      case "$line" in
        "entry "*) rest=${line#entry * * }; before[$rest]=1; continue ;;
        "list "* | "home "*) kinds+=("${line%% *}") roots+=("${line#* }"); continue ;;
        "list-missing "* | "home-missing "*) continue ;;
      esac
      folder=${line#* * * } was=${line%" $folder"}
      [ "${line#missing }" = "$line" ] || { folder=${line#missing } was=missing; }
      now=$(look "$folder")
      count=$((count + 1))
      if [ "$now" != "$was" ]; then
        echo "check-machine: $folder changed: $was -> $now (mode uid gid)" >&2
        changed=1
      fi
    done <"$2"
    for i in "${!roots[@]}"; do
      lists=$((lists + 1))
      running=()
      while read -r uid gid path; do
        [ -z "${before[$path]:-}" ] || continue
        inside=0
        for r in ${running[@]+"${running[@]}"}; do [ "${path#"$r"/}" = "$path" ] || inside=1; done
        [ $inside = 0 ] || continue
        if maker_runs "${path##*/}"; then
          running+=("$path")
          continue
        fi
        why=$(tests_own "$uid" "$gid" "$path")
        if [ -n "$why" ]; then
          echo "check-machine: left by the run in ${roots[$i]}: $path ($why)" >&2
          changed=1
        fi
      done < <(entries "${kinds[$i]}" "${roots[$i]}" | sort -t ' ' -k3)
    done
    [ $changed = 0 ] || exit 1
    echo "check-machine: $count folders as they were, nothing of the tests' new in $lists listed folders"
    ;;
  *)
    usage
    ;;
esac
