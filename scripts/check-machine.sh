#!/usr/bin/env bash
# Whether a run of the tests left the machine as it found it: the mode and
# owner of /, /root, /tmp, /home, $HOME and every folder above the clone; what
# is in the folders where programs leave files (/tmp, /var/tmp, /dev/shm, /srv,
# /media, /mnt, /opt, the tests' ordinary user's tmp) and in the dot-folders of
# $HOME, of /root and of that user's home; and which of the tests' programs
# run. Recorded before the run, compared after it.
#
#   scripts/check-machine.sh record FILE [FOLDER...] [--list FOLDER]... [--home FOLDER]... [--program NAME]...
#   scripts/check-machine.sh compare FILE
#
# record: the mode and owner of each FOLDER; what is in each --list folder (at
# any depth); what is in each dot-folder of each --home folder (the
# dot-entries and one level below them); the processes running of the tests'
# programs, each NAME a pattern of a program's name (with none named, the
# project's programs and test programs, the fixture hosts, Xvfb and xdotool).
# With no folder named, the default folders above.
# compare: names each recorded folder whose mode or owner differs, and each
# entry new in a listed folder that is the tests' own: a name the tests make
# (kestrova..., bindfile-fuzz-..., a graphics driver's shader cache), an X
# server's socket (.X11-unix/XN) that no server holds, or an owner the tests
# play (nobody, the ordinary test user, KESTROVA_TEST_USER or kestrova-ci) or
# that no account or group has; and each process of the tests'
# programs started since the record that runs on with nothing of another run
# above it (its parents up to the first that is not one of the tests'
# programs lead to this check's own, or to the machine's first process, which
# takes in a killed run's orphans). Exits 1 when there is one. What other
# programs made meanwhile is not looked at, nor a folder named for a test
# process that still runs (another run's) and what is in it, nor a process of
# another live run (one whose parents lead to a program that is not this
# check's) or under a process that ran before the record. The clone this
# check lies in is the run's own, and not looked into where a listed folder
# holds it.
set -euo pipefail
shopt -s extglob

usage() { sed -n '9,10p' "$0" >&2; exit 2; }
# "MODE UID GID" of a folder, or "missing" when there is none.
look() { stat -c '%a %u %g' -- "$1" 2>/dev/null || echo missing; }
test_user=${KESTROVA_TEST_USER:-kestrova-ci}
# The programs the tests run: the game builds, the test programs, the
# fixture hosts, and the X server and typing tool they start.
default_programs=(kestrova kestrova-interp kestrova_counted '*_tests' launcher_fixture_host png_probe Xvfb xdotool)
clone=$(cd "$(dirname "$0")/.." && pwd -P)

# "UID GID PATH" of each entry in a listed folder; names with a line break
# (no test makes one) are left out.
entries() {
  local kind=$1 folder=$2 dot
  if [ "$kind" = list ]; then
    find "$folder" -mindepth 1 \( -path "$clone" -prune \) -o -printf '%U %G %p\0' 2>/dev/null || true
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

# "PID PARENT START NAME" of each process running (not one that has ended and
# waits for its parent to take its status): its name as its command line gives
# it (the last part of the first word), or the kernel's name for it when it has
# none. Read with the shell's own reads: the list is taken whole while
# processes come and go.
processes() {
  local stat pid line rest arg0 comm
  local -a f
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/} pid=${pid%/stat}
    { IFS= read -r line <"$stat"; } 2>/dev/null || continue
    rest=${line##*) } comm=${line#*(} comm=${comm%) *}
    read -r -a f <<<"$rest"
    [ "${f[0]}" != Z ] || continue
    arg0=
    { IFS= read -r -d '' arg0 <"/proc/$pid/cmdline"; } 2>/dev/null || true
    arg0=${arg0##*/}
    printf '%s %s %s %s\n' "$pid" "${f[1]}" "${f[19]}" "${arg0:-$comm}"
  done
}

# Whether a program so named is one of the tests' (a pattern of PATTERNS).
tests_program() {
  local name=$1 pattern
  shift
  for pattern in "$@"; do
    # shellcheck disable=SC2053
    [[ $name == $pattern ]] && return 0
  done
  return 1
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

# Whether PATH lies in a folder of a test process that still runs, between
# ROOT (not itself looked at) and PATH (looked at); the answers are kept.
declare -A live_folder=()
in_live_run() {
  local root=$1 path=$2 rest name
  rest=${path#"$root"/}
  while [ -n "$rest" ]; do
    name=${rest%%/*}
    if [[ $name == kestrova-* ]]; then
      if [ -z "${live_folder[$name]:-}" ]; then
        if maker_runs "$name"; then live_folder[$name]=yes; else live_folder[$name]=no; fi
      fi
      [ "${live_folder[$name]}" = no ] || return 0
    fi
    [ "$rest" != "${rest#*/}" ] || break
    rest=${rest#*/}
  done
  return 1
}

# The paths of the sockets bound now (an X server's among them while it runs).
declare -A bound=()
bound_sockets() {
  local path
  while read -r _ _ _ _ _ _ _ path; do
    [ -z "$path" ] || bound[$path]=1
  done < <(tail -n +2 /proc/net/unix 2>/dev/null || true)
}

# Why an entry is the tests' own, "" when it is not. The accounts and groups
# looked up are kept: a listed folder may hold many new files.
declare -A group_known=() user_name=()
tests_own() {
  local uid=$1 gid=$2 path=$3 name=${3##*/} user
  case "$name" in
    kestrova* | .kestrova* | bindfile-fuzz-* | mesa_shader_cache*)
      echo "a name the tests make"; return ;;
  esac
  # A killed X server leaves its socket, which no server holds.
  if [[ $path == */.X11-unix/X+([0-9]) ]] && [ -S "$path" ] && [ -z "${bound[$path]:-}" ]; then
    echo "an X server's socket that no server holds"; return
  fi
  if [ -z "${group_known[$gid]:-}" ]; then
    if getent group "$gid" >/dev/null; then group_known[$gid]=yes; else group_known[$gid]=no; fi
  fi
  [ "${group_known[$gid]}" = yes ] || { echo "in group id $gid, which no group has"; return; }
  # The user that runs the check runs other programs too: its own files are
  # the tests' by their names only.
  [ "$uid" != "$(id -u)" ] || return 0
  if [ -z "${user_name[$uid]+set}" ]; then
    user_name[$uid]=$(getent passwd "$uid" | cut -d: -f1 || true)
  fi
  user=${user_name[$uid]}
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
    folders=() listed=() homes=() programs=()
    while [ $# -gt 0 ]; do
      case "$1" in
        --list) [ $# -ge 2 ] || usage; listed+=("$2"); shift 2 ;;
        --home) [ $# -ge 2 ] || usage; homes+=("$2"); shift 2 ;;
        --program) [ $# -ge 2 ] || usage; programs+=("$2"); shift 2 ;;
        *) folders+=("$1"); shift ;;
      esac
    done
    [ ${#programs[@]} -gt 0 ] || programs=("${default_programs[@]}")
    if [ ${#folders[@]} -eq 0 ] && [ ${#listed[@]} -eq 0 ] && [ ${#homes[@]} -eq 0 ]; then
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
    for folder in ${folders[@]+"${folders[@]}"}; do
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
    for pattern in "${programs[@]}"; do echo "program $pattern"; done >>"$file"
    # The tests' programs that run before the run (a server a developer keeps,
    # another run's) are not the run's, nor what they start.
    processes | while read -r pid parent start name; do
      if tests_program "$name" "${programs[@]}"; then echo "process $pid $start"; fi
    done >>"$file"
    ;;
  compare)
    [ $# -eq 2 ] || usage
    changed=0 count=0 lists=0
    declare -A before=() ran=()
    kinds=() roots=() programs=()
    while IFS= read -r line; do
      case "$line" in
        "entry "*) rest=${line#entry * * }; before[$rest]=1; continue ;;
        "list "* | "home "*) kinds+=("${line%% *}") roots+=("${line#* }"); continue ;;
        "list-missing "* | "home-missing "*) continue ;;
        "program "*) programs+=("${line#program }"); continue ;;
        "process "*) ran[${line#process }]=1; continue ;;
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
    bound_sockets
    for i in "${!roots[@]}"; do
      lists=$((lists + 1))
      # What lies in a folder already named is not named again.
      named=()
      while read -r uid gid path; do
        [ -z "${before[$path]:-}" ] || continue
        inside=0
        for r in ${named[@]+"${named[@]}"}; do [ "${path#"$r"/}" = "$path" ] || inside=1; done
        [ $inside = 0 ] || continue
        ! in_live_run "${roots[$i]}" "$path" || continue
        why=$(tests_own "$uid" "$gid" "$path")
        if [ -n "$why" ]; then
          echo "check-machine: left by the run in ${roots[$i]}: $path ($why)" >&2
          named+=("$path")
          changed=1
        fi
      done < <(entries "${kinds[$i]}" "${roots[$i]}" | LC_ALL=C sort -t ' ' -k3)
    done
    # The processes running now, and this check's own line of parents.
    declare -A parent=() started=() called=() mine=()
    while read -r pid up start name; do
      parent[$pid]=$up started[$pid]=$start called[$pid]=$name
    done < <(processes)
    at=$$
    while [ -n "$at" ] && [ "$at" != 0 ] && [ -z "${mine[$at]:-}" ]; do
      mine[$at]=1
      at=${parent[$at]:-}
    done
    mine[1]=1
    for pid in "${!called[@]}"; do
      if [ ${#programs[@]} -eq 0 ] || ! tests_program "${called[$pid]}" "${programs[@]}"; then continue; fi
      [ -z "${ran[$pid ${started[$pid]}]:-}" ] || continue
      # Up through the tests' programs started since the record to the
      # first process that is not one.
      at=${parent[$pid]:-0} steps=0
      while [ "$at" != 0 ] && [ -n "${called[$at]:-}" ] && [ -z "${ran[$at ${started[$at]}]:-}" ] &&
        tests_program "${called[$at]}" "${programs[@]}" && [ $steps -lt 4096 ]; do
        at=${parent[$at]:-0} steps=$((steps + 1))
      done
      # A parent that is gone or out of sight (another namespace's) tells
      # nothing; one that ran before the record, or of another run, is not
      # this run's.
      if [ "$at" = 0 ] || [ -z "${called[$at]:-}" ]; then continue; fi
      if [ -n "${ran[$at ${started[$at]}]:-}" ] || [ -z "${mine[$at]:-}" ]; then continue; fi
      line=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)
      echo "check-machine: still running after the run: process $pid (${line% })" >&2
      changed=1
    done
    [ $changed = 0 ] || exit 1
    echo "check-machine: $count folders as they were, nothing of the tests' new in $lists listed folders, none of the tests' programs left running"
    ;;
  *)
    usage
    ;;
esac
