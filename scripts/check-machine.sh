#!/usr/bin/env bash
# Whether a run of the tests left the machine as it found it: the mode and
# owner of /, /root, /tmp, /home, $HOME and every folder above the clone; the
# accounts and groups (/etc/passwd, /etc/group, /etc/shadow) and the names in
# /home; what the run left in the folders where programs leave files (/tmp,
# /var/tmp, /dev/shm, /srv, /media, /mnt, /opt, $TMPDIR, the scratch folders
# of the clone's build trees), in the dot-folders of $HOME and of /root, and
# in those homes themselves; and which of the run's processes still run.
# Recorded before the run, compared after it.
#
#   scripts/check-machine.sh record FILE [FOLDER...] [--list FOLDER]... [--home FOLDER]... [--own FOLDER]... [--contents FILE]... [--names FOLDER]... [--build BUILD]... [--program NAME]... [--builds] [--mark MARK] [--namespace] [--private] [--files]
#   scripts/check-machine.sh compare FILE
#
# record: the mode and owner of each FOLDER; what is in each --list folder (at
# any depth); what is in each dot-folder of each --home folder (the
# dot-entries and one level below them) and the tests' names in it; what is
# in each --own folder (at any depth, not crossing into another mount); the
# content of each --contents file and the names in each --names folder; with
# --builds, what is in the scratch folders (BUILD/tests/scratch) of the
# clone's build trees (those in it, those beside it whose CMakeCache.txt
# names the clone as their source, and each --build tree), those made later
# too; the processes running of the tests' programs, each NAME a pattern of a
# program's name (with none named, the project's programs and test programs,
# the fixture hosts, Xvfb and xdotool; with --files, none: only files are
# judged). With no folder named, the default folders, files and --names
# above, and --builds; --private leaves /tmp, /var/tmp and /dev/shm out of
# them (the run has its own, a mount namespace's, which scripts/run-private.sh
# records with --own inside). MARK is the run's mark: the first part of
# KESTROVA_TEST_RUN in the environment of every process of the run (.ci/run
# exports it before the record; the tests add their own parts after it).
# --namespace: the check runs in a pid namespace of the run's own
# (scripts/run-private.sh), in which every process is the run's.
#
# compare: names each recorded folder whose mode or owner differs, each file
# whose content differs (in the files of the accounts and groups, each entry
# added, removed or changed, by its name and, but in /etc/shadow, its id: an
# account another program made tells itself from the run's), each name new in
# or gone from a --names folder; each
# entry new in an --own folder (a folder only the run writes in: whatever is
# there is the run's, whatever its name or owner); and each entry new in a
# listed folder or a home that is the run's by what it is:
#   - a dead run's run folder, or its lock: the lock is free (the run's life
#     as scripts/run-facts.sh judges it, in any pid namespace); or a run
#     folder of this user's, or its lock, whose lock cannot be judged (a
#     link, say: no run makes one);
#   - an X server's socket (.X11-unix/XN) that no server listens on;
#   - a file only the tests make, where they make it: GoogleTest's capture
#     of a test's output (/tmp/gtest_captured_stream.*, its one place,
#     whatever temporary folder the run was handed), and the X servers' start
#     lock (kestrova-x-start.lock, in the folder a run's guarded files go
#     to: TMPDIR, a build tree's scratch folder or a home's top) that no
#     one holds (a plain file: a link or a FIFO at its name is never
#     followed or waited on, and is judged by its owner as any entry is);
#   - an owner the tests play (nobody) or that no account or group has (the
#     ordinary player of scripts/test-as-user.sh is one).
# A new folder in a listed folder that is none of these is another program's:
# what is in it is not looked at (but for .X11-unix, which all X servers
# share); nor is a run folder whose lock is held (a live run's, another's or
# this one's left running, which is named as a process) or another user's
# whose lock this one cannot judge, nor what is in it. The clone this check lies in, and its build trees beside
# it, are the run's own, and not looked into where a listed folder holds them
# (but for their scratch folders).
# Processes, looked at before the files: with a MARK recorded, each process
# that carries it, with --namespace each process of the namespace, but this
# check's own line of parents and its pipeline's (`compare FILE | sed`),
# looked at again while any of them is ending; with neither, each process of
# the tests' programs started since
# the record that runs on with nothing of another run above it (its parents up
# to the first that is not one of the tests' programs lead to this check's
# own, or to the machine's first process, which takes in a killed run's
# orphans). Whether a process runs is run-facts' word (a zombie runs no
# more); one it cannot judge is the run's where every process is, and a
# /proc that cannot be listed fails the check. The guards of the run's test
# programs that have ended, still at their last work (and their groups'
# holders), are waited for first, saying so, while one of the run's
# processes ends every ten minutes at least. Exits 1 when there is one.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
shopt -s extglob nullglob

usage() { sed -n '10,11p' "$0" >&2; exit 2; }
# "MODE UID GID" of a folder, or "missing" when there is none.
look() { stat -c '%a %u %g' -- "$1" 2>/dev/null || echo missing; }
mark_name=KESTROVA_TEST_RUN
# The programs the tests run: the game builds, the test programs, the
# fixture hosts, and the X server and typing tool they start.
default_programs=(kestrova kestrova-interp kestrova_counted '*_tests' launcher_fixture_host png_probe Xvfb xdotool)
clone=$(cd "$(dirname "$0")/.." && pwd -P)
# The facts of a run decided once for the tests and the scripts: whether a
# run lives, what its folder is called, whether a socket has a listener,
# which processes run, the players' places. Built once (below), then asked.
facts_command=
facts() { "$facts_command" "$@"; }
# The files only the tests make: GoogleTest's capture of a test's output,
# which it makes at this prefix whatever temporary folder it is handed
# (kCaptureFilePrefix of tests/support/run_facts.h, which no run-facts verb
# names yet), and the X servers' start lock (tests/support/x_server.cpp),
# which a run holds while it starts a server and removes before it lets go.
capture_prefix=/tmp/gtest_captured_stream.
x_start_lock=kestrova-x-start.lock
# The files of the accounts and groups, and the folder of the homes.
default_contents=(/etc/passwd /etc/group /etc/shadow)
default_names=(/home)

# "UID GID PATH" of each entry in a listed folder; names with a line break
# (no test makes one) are left out.
entries() {
  local kind=$1 folder=$2 dot tree
  local -a prune=(-path "$clone")
  for tree in ${outside_trees[@]+"${outside_trees[@]}"}; do prune+=(-o -path "$tree"); done
  case "$kind" in
    list)
      find "$folder" -mindepth 1 \( "${prune[@]}" \) -prune -o -printf '%U %G %p\0' 2>/dev/null || true ;;
    own)
      find "$folder" -xdev -mindepth 1 \( "${prune[@]}" \) -prune -o -printf '%U %G %p\0' 2>/dev/null || true ;;
    *)
      # The run folders in a home (a run with no TMPDIR may keep its run
      # folder there), and their locks, the X servers' start lock (kept
      # there too then), and its dot-folders.
      { facts run-folders "$folder" 2>/dev/null || true; } | while read -r _ run; do
        find "$run" "$run.lock" -maxdepth 0 -printf '%U %G %p\0' 2>/dev/null || true
      done
      find "$folder" -mindepth 1 -maxdepth 1 -name "$x_start_lock" -printf '%U %G %p\0' 2>/dev/null || true
      # The names of keys are no one's business, and no test writes there.
      { find "$folder" -mindepth 1 -maxdepth 1 -name '.*' ! -name .ssh ! -name .gnupg -print0 2>/dev/null || true; } |
        while IFS= read -r -d '' dot; do
          find "$dot" -mindepth 0 -maxdepth 1 -printf '%U %G %p\0' 2>/dev/null || true
        done ;;
  esac | while IFS= read -r -d '' line; do
    case "$line" in *$'\n'*) ;; *) printf '%s\n' "$line" ;; esac
  done
}

# The clone's build trees outside it, in `outside_trees`: those beside it
# (in the folder that holds it) whose source is the clone, and those named
# (`trees_named`, with --build).
outside_trees=() trees_named=()
find_trees() {
  local cache source tree
  outside_trees=()
  for cache in "$(dirname "$clone")"/*/CMakeCache.txt; do
    tree=$(cd "$(dirname "$cache")" && pwd -P) || continue
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null | sed -n 1p)
    { [ -n "$source" ] && [ "$(cd "$source" 2>/dev/null && pwd -P)" = "$clone" ]; } || continue
    outside_trees+=("$tree")
  done
  for tree in ${trees_named[@]+"${trees_named[@]}"}; do
    [ "${tree#"$clone"/}" = "$tree" ] || continue
    outside_trees+=("$tree")
  done
}
# The scratch folders of the clone's build trees (BUILD/tests/scratch, as
# run-facts names it), in it and outside it.
build_scratch() {
  local t d
  for t in "$clone"/*/tests ${outside_trees[@]+"${outside_trees[@]/%//tests}"}; do
    [ -d "$t" ] || continue
    d=$(facts scratch "$t")
    [ -d "$d" ] && printf '%s\n' "$d"
  done
  return 0
}

# The digest of a file's content: "missing" when there is none, "unreadable"
# when this user may not read it.
contents_of() {
  if [ ! -e "$1" ] && [ ! -L "$1" ]; then
    echo missing
  elif [ ! -r "$1" ]; then
    echo unreadable
  else
    sha256sum <"$1" | cut -d' ' -f1
  fi
}

# Each line of a file of the accounts or groups, so that the comparison
# names each entry added, removed or changed, with its second field (the
# password's place) blanked: /etc/shadow's holds the password's hash, which
# the record does not keep. None when the file cannot be read.
entry_lines() {
  local line
  { [ -f "$1" ] && [ -r "$1" ]; } || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      "") ;;
      *:*:*) printf '%s:*:%s\n' "${line%%:*}" "${line#*:*:}" ;;
      *:*) printf '%s:*\n' "${line%%:*}" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$1"
}

# What changed in a file of the accounts or groups, each entry added,
# removed or changed named (the text before its first ':'), with its id in
# /etc/passwd and /etc/group, from the lines recorded before (WAS, as
# entry_lines gives them); "its content differs" when none is (the same
# entries in another order, a line repeated, a password changed alone).
entries_changed() {
  local file=$1 was=$2 line name shown what said=0
  local -a f
  declare -A before=() now=()
  case "${file##*/}" in
    passwd | shadow) what=account ;;
    group | gshadow) what=group ;;
    *) what=entry ;;
  esac
  # Each name's lines, keyed "=NAME": a line may have no name.
  while IFS= read -r line; do
    [ -z "$line" ] || before[=${line%%:*}]+="$line"$'\n'
  done <<<"$was"
  while IFS= read -r line; do
    now[=${line%%:*}]+="$line"$'\n'
  done < <(entry_lines "$file")
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    [ "${before[$name]:-}" != "${now[$name]:-}" ] || continue
    said=1 shown=${name#=}
    shown=${shown:-(no name)}
    case "${file##*/}" in
      passwd | group)
        IFS=: read -r -a f <<<"${now[$name]:-${before[$name]}}"
        [[ ${f[2]:-} != +([0-9]) ]] || shown="$shown (id ${f[2]})" ;;
    esac
    if [ -z "${now[$name]:-}" ]; then
      echo "check-machine: $file changed: $what $shown removed" >&2
    elif [ -z "${before[$name]:-}" ]; then
      echo "check-machine: $file changed: $what $shown added" >&2
    else
      echo "check-machine: $file changed: $what $shown changed" >&2
    fi
  done < <(printf '%s\n' "${!before[@]}" "${!now[@]}" | LC_ALL=C sort -u)
  [ $said = 1 ] || echo "check-machine: $file changed: its content differs" >&2
}

# "PID PARENT START NAME" of each process running, as run-facts lists them
# (not one that has ended and waits for its parent to take its status): its
# name as its command line gives it (the last part of the first word), or the
# kernel's name for it when it has none; "PID 0 0 ?" for one that cannot be
# judged. Fails when /proc cannot be listed.
processes() {
  local listing state pid parent group start name arg0
  listing=$(facts processes 2>/dev/null) || return 1
  while read -r state pid parent group start name arg0; do
    case $state in
      runs) printf '%s %s %s %s\n' "$pid" "$parent" "$start" "$arg0" ;;
      unknown) printf '%s 0 0 ?\n' "$pid" ;;
    esac
  done <<<"$listing"
}

# The ids of the processes whose environment carries MARK among the parts of
# its mark (parts split at ':' or ' ', the run's first).
marked() {
  local mark=$1 entry pid value part
  local -a parts
  while IFS= read -r -d '' entry; do
    pid=${entry#/proc/} pid=${pid%%/*}
    value=${entry#*:"$mark_name"=}
    IFS=': ' read -r -a parts <<<"$value"
    for part in "${parts[@]}"; do
      if [ "$part" = "$mark" ]; then echo "$pid"; break; fi
    done
  done < <(grep -a -s -z -H "^$mark_name=" /proc/[0-9]*/environ || true)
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

# The state of the run whose run folder or lock PATH is, in `run`: lives,
# dead or unknown; "" for none. Each folder's runs are asked for once.
declare -A run_state=() runs_asked=()
run_of() {
  local path=$1 dir=${1%/*} state folder lock
  [ -n "$dir" ] || dir=/
  if [ -z "${runs_asked[$dir]:-}" ]; then
    runs_asked[$dir]=1
    while read -r state folder; do
      run_state[$folder]=$state
      if lock=$(facts lock-of "$folder" 2>/dev/null); then run_state[$lock]=$state; fi
    done < <(facts run-folders "$dir" 2>/dev/null || true)
  fi
  run=${run_state[$path]:-}
}

# Whether run folder or lock PATH is another user's.
others_run() {
  local owner
  owner=$(stat -c %u -- "$1" 2>/dev/null || stat -c %u -- "$1.lock" 2>/dev/null) || return 1
  [ "$owner" != "$(id -u)" ]
}
# Whether PATH is or lies in a run folder whose run lives, or another user's
# whose life this one cannot judge, below ROOT (not itself looked at).
in_held_run() {
  local root=$1 path=$2 rest at
  rest=${path#"$root"/} at=$root
  while [ -n "$rest" ]; do
    at="$at/${rest%%/*}"
    run_of "$at"
    case "$run" in
      lives) return 0 ;;
      unknown) ! others_run "$at" || return 0 ;;
    esac
    [ "$rest" != "${rest#*/}" ] || break
    rest=${rest#*/}
  done
  return 1
}

# Whether socket PATH has no listener: a connection to it is refused (the
# path itself is tried, not the list of bound sockets, which holds those of
# every mount namespace).
socket_dead() {
  local rc=0
  facts listens "$1" 2>/dev/null || rc=$?
  [ $rc = 1 ]
}

# The X servers' start lock PATH, as run-facts judges it: 0 a plain file no
# one holds, 1 one a run holds, 2 no plain file (a run makes no other: a link
# or a FIFO is another's). It is opened without following a link or waiting
# on a FIFO, whatever is swapped in at its name meanwhile, checked to be a
# plain file once open, tried without waiting and let go at once (a run that
# would take it meanwhile tries again, as it does while another run holds
# it).
x_start_lock_state() {
  local rc=0
  facts lock-free "$1" 2>/dev/null || rc=$?
  return $rc
}

# Why an entry of a listed folder or a home is the run's, in `why`: "" when
# it is not.
# The accounts and groups looked up are kept: a listed folder may hold many
# new files.
declare -A group_known=() user_name=()
tests_own() {
  local uid=$1 gid=$2 path=$3 name=${3##*/} user
  why=""
  # A run folder or its lock: a live run's, and another user's that cannot
  # be judged, were passed over before.
  run_of "$path"
  case "$run" in
    dead)
      if [ -d "$path" ]; then why="a dead run's folder: its lock is free"; else why="a dead run's lock: it is free"; fi
      return ;;
    unknown)
      if [ -d "$path" ] && [ ! -L "$path" ]; then
        why="a run folder of this user's whose lock cannot be judged"
      else
        why="a run folder's lock of this user's that cannot be judged"
      fi
      return ;;
  esac
  if [[ $path == "$capture_prefix"* ]]; then
    why="GoogleTest's capture of a test's output"; return
  fi
  # A start lock a run holds is its own (another run's, starting a server);
  # one no one holds was left by a run killed while it held it. What is no
  # plain file at its name (a link, a FIFO) is no run's lock, and is judged
  # by its owner as any other entry is.
  if [ "$name" = "$x_start_lock" ]; then
    local state=0
    x_start_lock_state "$path" || state=$?
    case $state in
      0) why="the X servers' start lock, which no one holds"; return ;;
      1) return 0 ;;
    esac
  fi
  # A killed X server leaves its socket, which no server holds.
  if [[ $path == */.X11-unix/X+([0-9]) ]] && [ -S "$path" ] && socket_dead "$path"; then
    why="an X server's socket that no server holds"; return
  fi
  if [ -z "${group_known[$gid]:-}" ]; then
    if getent group "$gid" >/dev/null; then group_known[$gid]=yes; else group_known[$gid]=no; fi
  fi
  [ "${group_known[$gid]}" = yes ] || { why="in group id $gid, which no group has"; return; }
  # The user that runs the check runs other programs too: its own files are
  # the tests' by their names only.
  [ "$uid" != "$(id -u)" ] || return 0
  if [ -z "${user_name[$uid]+set}" ]; then
    user_name[$uid]=$(getent passwd "$uid" | cut -d: -f1 || true)
  fi
  user=${user_name[$uid]}
  case "$user" in
    "") why="owned by user id $uid, which no account has" ;;
    nobody) why="owned by $user, a user the tests play" ;;
  esac
}

# The pipes on PID's input, output and error output.
pipes_of() {
  local fd link
  for fd in 0 1 2; do
    link=$(readlink "/proc/$1/fd/$fd" 2>/dev/null) || continue
    [[ $link != pipe:* ]] || printf '%s\n' "$link"
  done
}

# The run's processes still running, in `left`: with the run's mark, those
# that carry it; in a namespace of the run's own, every one; without either,
# those of the tests' programs under no other run. Taken anew from the
# processes running now, with this check's own line of parents and what it
# started itself (never the run's), and its pipeline: the processes its
# parent started that share a pipe with it or with another of them, one that
# the parent does not hold itself (`compare FILE | sed`).
runs_left() {
  local pid up start name at steps link more listing
  declare -A parent=() started=() called=() mine=() held=() piped=()
  unseen=0
  listing=$(processes) || unseen=1
  while read -r pid up start name; do
    [ -n "$pid" ] || continue
    parent[$pid]=$up started[$pid]=$start called[$pid]=$name
  done <<<"$listing"
  at=$$
  while [ -n "$at" ] && [ "$at" != 0 ] && [ -z "${mine[$at]:-}" ]; do
    mine[$at]=1
    at=${parent[$at]:-}
  done
  up=${parent[$$]:-}
  if [ -n "$mark$namespace" ] && [ -n "$up" ]; then
    while IFS= read -r link; do
      [[ $link != pipe:* ]] || held[$link]=1
    done < <(for at in "/proc/$up/fd/"*; do readlink "$at" 2>/dev/null; done)
    while IFS= read -r link; do
      [ -n "${held[$link]:-}" ] || piped[$link]=1
    done < <(pipes_of $$)
    more=1
    while [ $more = 1 ] && [ ${#piped[@]} -gt 0 ]; do
      more=0
      for pid in "${!called[@]}"; do
        { [ "${parent[$pid]}" = "$up" ] && [ -z "${mine[$pid]:-}" ]; } || continue
        while IFS= read -r link; do
          [ -n "${piped[$link]:-}" ] || continue
          mine[$pid]=1 more=1
          while IFS= read -r link; do
            [ -n "${held[$link]:-}" ] || piped[$link]=1
          done < <(pipes_of "$pid")
          break
        done < <(pipes_of "$pid")
      done
    done
  fi
  left=()
  if [ -n "$namespace" ]; then
    # Every process of the namespace; what this check started itself (its
    # look at the processes) is its own.
    for pid in "${!called[@]}"; do
      [ -z "${mine[$pid]:-}" ] || continue
      at=${parent[$pid]:-0} steps=0
      while [ "$at" != 0 ] && [ "$at" != $$ ] && [ $steps -lt 4096 ]; do
        at=${parent[$at]:-0} steps=$((steps + 1))
      done
      [ "$at" = $$ ] || left+=("$pid")
    done
  elif [ -n "$mark" ]; then
    # The run's processes by its mark, wherever they are now.
    while read -r pid; do
      [ -n "${called[$pid]:-}" ] && [ -z "${mine[$pid]:-}" ] && left+=("$pid")
    done < <(marked "$mark")
  else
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
      left+=("$pid")
    done
  fi
  return 0
}

# Those of the run's processes still running (in `left`) that are guards at
# their last work or their groups' holders, in `working`.
guards_at_work() {
  local pid
  declare -A at_work=()
  working=()
  while read -r pid; do
    [ -z "$pid" ] || at_work[$pid]=1
  done <<<"$(facts guards 2>/dev/null || true)"
  for pid in ${left[@]+"${left[@]}"}; do
    [ -z "${at_work[$pid]:-}" ] || working+=("$pid")
  done
}
# "process PID (COMMAND LINE)" of each PID, apart by ', '.
named_processes() {
  local pid line said=""
  for pid in "$@"; do
    line=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" || true)
    said+="${said:+, }process $pid (${line% })"
  done
  printf '%s\n' "$said"
}
# Seconds the check waits for the guards at their last work without one of
# the run's processes ending: a guard's own waits (for a run folder's lock,
# an X server, the X servers' start lock) last minutes at the most.
guard_wait=600

case "${1:-}" in
  record | compare)
    # Nothing is judged without the judge.
    facts_command=$(bash "$clone/scripts/run-facts.sh" which) || {
      echo "check-machine: no run-facts command to judge the run's folders and processes by" >&2
      exit 2
    } ;;
esac
case "${1:-}" in
  record)
    [ $# -ge 2 ] || usage
    file=$2
    shift 2
    folders=() listed=() homes=() owns=() contents=() names=() programs=() mark="" namespace="" private=0 files=0
    builds=0
    while [ $# -gt 0 ]; do
      case "$1" in
        --contents) [ $# -ge 2 ] || usage; contents+=("$2"); shift 2 ;;
        --names) [ $# -ge 2 ] || usage; names+=("$2"); shift 2 ;;
        --build) [ $# -ge 2 ] || usage; trees_named+=("$(cd "$2" && pwd -P)"); shift 2 ;;
        --namespace) namespace=1; shift ;;
        --list) [ $# -ge 2 ] || usage; listed+=("$2"); shift 2 ;;
        --home) [ $# -ge 2 ] || usage; homes+=("$2"); shift 2 ;;
        --own) [ $# -ge 2 ] || usage; owns+=("$2"); shift 2 ;;
        --program) [ $# -ge 2 ] || usage; programs+=("$2"); shift 2 ;;
        --mark) { [ $# -ge 2 ] && [ -n "$2" ] && [[ $2 != *[:\ ]* ]]; } || usage; mark=$2; shift 2 ;;
        --private) private=1; shift ;;
        --files) files=1; shift ;;
        --builds) builds=1; shift ;;
        *) folders+=("$1"); shift ;;
      esac
    done
    [ ${#programs[@]} -gt 0 ] || programs=("${default_programs[@]}")
    : >"$file"
    if [ ${#folders[@]} -eq 0 ] && [ ${#listed[@]} -eq 0 ] && [ ${#homes[@]} -eq 0 ] && [ ${#owns[@]} -eq 0 ] &&
      [ ${#contents[@]} -eq 0 ] && [ ${#names[@]} -eq 0 ]; then
      folders=(/ /root /tmp /home ${HOME:+"$HOME"})
      at=$(dirname "$clone")
      while :; do
        folders+=("$at")
        [ "$at" = / ] && break
        at=$(dirname "$at")
      done
      if [ $private = 0 ]; then listed=(/tmp /var/tmp /dev/shm); fi
      # The players' places (and the folders they may cover).
      while IFS= read -r d; do listed+=("$d"); done < <(facts player-places)
      # TMPDIR, unless a run of its own holds it (a folder in its /tmp).
      if [ -n "${TMPDIR:-}" ] && { [ $private = 0 ] || [[ ! $TMPDIR =~ ^/(tmp|var/tmp|dev/shm)(/|$) ]]; }; then
        listed+=("$TMPDIR")
      fi
      homes=(/root ${HOME:+"$HOME"})
      contents=("${default_contents[@]}") names=("${default_names[@]}")
      builds=1
    fi
    # The build trees' scratch folders, and those the run's build makes.
    if [ $builds = 1 ]; then
      find_trees
      while IFS= read -r d; do listed+=("$d"); done < <(build_scratch)
      echo "scratch $clone" >>"$file"
      for d in ${trees_named[@]+"${trees_named[@]}"}; do echo "build $d"; done >>"$file"
    fi
    [ -z "$mark" ] || echo "mark $mark" >>"$file"
    [ -z "$namespace" ] || echo "namespace" >>"$file"
    for f in ${contents[@]+"${contents[@]}"}; do
      echo "contents $(contents_of "$f") $f"
      entry_lines "$f" | sed 's/^/line /'
    done >>"$file"
    for d in ${names[@]+"${names[@]}"}; do
      echo "names $d"
      find "$d" -mindepth 1 -maxdepth 1 -printf 'name %f\n' 2>/dev/null || true
    done >>"$file"
    declare -A seen=()
    for folder in ${folders[@]+"${folders[@]}"}; do
      [ -z "${seen[$folder]:-}" ] || continue
      seen[$folder]=1
      printf '%s %s\n' "$(look "$folder")" "$folder" >>"$file"
    done
    for kind in list home own; do
      case $kind in
        list) set -- ${listed[@]+"${listed[@]}"} ;;
        home) set -- ${homes[@]+"${homes[@]}"} ;;
        own) set -- ${owns[@]+"${owns[@]}"} ;;
      esac
      for folder in "$@"; do
        [ -z "${seen[$kind $folder]:-}" ] || continue
        seen[$kind $folder]=1
        # A folder that is not there yet has nothing in it before.
        if [ -d "$folder" ]; then echo "$kind $folder"; else echo "$kind-missing $folder"; fi >>"$file"
        entries $kind "$folder" | sed 's/^/entry /' >>"$file"
      done
    done
    [ $files = 0 ] || exit 0
    for pattern in "${programs[@]}"; do echo "program $pattern"; done >>"$file"
    # The tests' programs that run before the run (a server a developer keeps,
    # another run's) are not the run's, nor what they start.
    listing=$(processes) || {
      echo "check-machine: cannot tell which processes run: $(facts processes 2>&1 >/dev/null | sed -n 1p)" >&2
      exit 1
    }
    while read -r pid parent start name; do
      if [ -n "$pid" ] && tests_program "$name" "${programs[@]}"; then echo "process $pid $start"; fi
    done <<<"$listing" >>"$file"
    ;;
  compare)
    [ $# -eq 2 ] || usage
    # The run's mark is not this check's: neither it nor what it starts is
    # taken for the run's.
    if [ -n "${KESTROVA_TEST_RUN+set}" ]; then exec env -u "$mark_name" bash "$0" "$@"; fi
    changed=0 count=0 lists=0 mark="" namespace="" names_of=""
    declare -A before=() ran=() rooted=() was_named=()
    kinds=() roots=() programs=() name_folders=() content_files=()
    declare -A content_was=() lines_was=()
    while IFS= read -r line; do
      case "$line" in
        "contents "*)
          rest=${line#contents } content_was[${rest#* }]=${rest%% *}
          contents_file=${rest#* } content_files+=("$contents_file")
          continue ;;
        "line "*) lines_was[$contents_file]+="${line#line }"$'\n'; continue ;;
        "names "*) names_of=${line#names }; name_folders+=("$names_of"); continue ;;
        "name "*) was_named[$names_of/${line#name }]=1; continue ;;
        "build "*) trees_named+=("${line#build }"); continue ;;
        namespace) namespace=1; continue ;;
        "entry "*) rest=${line#entry * * }; before[$rest]=1; continue ;;
        "list "* | "home "* | "own "*) kinds+=("${line%% *}") roots+=("${line#* }"); rooted[${line#* }]=1; continue ;;
        "list-missing "* | "home-missing "* | "own-missing "*)
          kind=${line%% *} kinds+=("${kind%-missing}") roots+=("${line#* }"); rooted[${line#* }]=1; continue ;;
        "program "*) programs+=("${line#program }"); continue ;;
        "process "*) ran[${line#process }]=1; continue ;;
        "mark "*) mark=${line#mark }; continue ;;
        "scratch "*) continue ;;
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
    # The files of the accounts and groups, each entry added, removed or
    # changed named: another program's account tells itself from the run's
    # (which plays ids no account holds).
    for f in ${content_files[@]+"${content_files[@]}"}; do
      was=${content_was[$f]} now=$(contents_of "$f")
      [ "$now" != "$was" ] || continue
      case "$was/$now" in
        missing/*) echo "check-machine: $f changed: it is new" >&2 ;;
        */missing) echo "check-machine: $f changed: it is gone" >&2 ;;
        unreadable/* | */unreadable) echo "check-machine: $f changed: its content differs" >&2 ;;
        *) entries_changed "$f" "${lines_was[$f]:-}" ;;
      esac
      changed=1
    done
    # The names new in or gone from the folders whose names are recorded.
    for d in ${name_folders[@]+"${name_folders[@]}"}; do
      declare -A now_named=()
      while IFS= read -r -d '' name; do
        now_named[$d/$name]=1
        [ -n "${was_named[$d/$name]:-}" ] || { echo "check-machine: new in $d: $name" >&2; changed=1; }
      done < <(find "$d" -mindepth 1 -maxdepth 1 -printf '%f\0' 2>/dev/null || true)
      for name in "${!was_named[@]}"; do
        { [ "${name%/*}" = "$d" ] && [ -z "${now_named[$name]:-}" ]; } || continue
        echo "check-machine: gone from $d: ${name##*/}" >&2
        changed=1
      done
      unset now_named
    done
    # The run's processes, once those still ending have ended (a test
    # program's guard at its last sweep, which removes the run's folders
    # too): looked at again while any of them ends, until none has for a few
    # looks.
    runs_left
    if [ -n "$mark$namespace" ]; then
      idle=0
      while [ ${#left[@]} -gt 0 ] && [ $idle -lt 5 ]; do
        were=${#left[@]}
        sleep 0.2
        runs_left
        if [ ${#left[@]} -lt "$were" ]; then idle=0; else idle=$((idle + 1)); fi
      done
    fi
    # The guards of the run's test programs that have ended, at their last
    # work (ending their run's group, removing its folders, sweeping dead X
    # sockets), and their groups' holders, as run-facts judges them: waited
    # for before anything is named, while one of the run's processes ends
    # every few minutes at least, saying so; a green run never fails on a
    # guard finishing its work. What is left then is named.
    guards_at_work
    if [ ${#working[@]} -gt 0 ]; then
      echo "check-machine: waiting for the guards of test programs that have ended, at their last work (at most $guard_wait s without one of the run's processes ending): $(named_processes "${working[@]}")"
      last=$SECONDS were=${#left[@]}
      while [ ${#working[@]} -gt 0 ]; do
        if [ $((SECONDS - last)) -ge $guard_wait ]; then
          echo "check-machine: gave up waiting for the guards after $guard_wait s in which none of the run's processes ended: $(named_processes "${working[@]}")" >&2
          break
        fi
        sleep 0.2
        runs_left
        guards_at_work
        if [ ${#left[@]} -lt "$were" ]; then last=$SECONDS; fi
        were=${#left[@]}
      done
    fi
    # The build trees' scratch folders made since the record.
    find_trees
    if grep -qx "scratch $clone" "$2"; then
      while IFS= read -r d; do
        [ -n "${rooted[$d]:-}" ] || { kinds+=(list) roots+=("$d"); }
      done < <(build_scratch)
    fi
    for i in "${!roots[@]}"; do
      [ -d "${roots[$i]}" ] || continue
      lists=$((lists + 1))
      # What lies in a folder already named, or in another program's, is
      # not looked at again.
      named=() others=()
      while read -r uid gid path; do
        [ -z "${before[$path]:-}" ] || continue
        inside=0
        for r in ${named[@]+"${named[@]}"} ${others[@]+"${others[@]}"}; do
          [ "${path#"$r"/}" = "$path" ] || { inside=1; break; }
        done
        [ $inside = 0 ] || continue
        if [ "${kinds[$i]}" = own ]; then
          why="made where only the run writes"
        else
          ! in_held_run "${roots[$i]}" "$path" || continue
          tests_own "$uid" "$gid" "$path"
        fi
        if [ -n "$why" ]; then
          echo "check-machine: left by the run in ${roots[$i]}: $path ($why)" >&2
          named+=("$path")
          changed=1
        elif [ "${kinds[$i]}" = list ] && [ -d "$path" ] && [ ! -L "$path" ] && [ "${path##*/}" != .X11-unix ]; then
          others+=("$path")
        fi
      done < <(entries "${kinds[$i]}" "${roots[$i]}" | LC_ALL=C sort -t ' ' -k3)
    done
    if [ "$unseen" = 1 ] && { [ -n "$mark$namespace" ] || [ ${#programs[@]} -gt 0 ]; }; then
      echo "check-machine: cannot tell which processes still run: $(facts processes 2>&1 >/dev/null | sed -n 1p)" >&2
      changed=1
    fi
    for pid in ${left[@]+"${left[@]}"}; do
      rc=0
      facts runs "$pid" 2>/dev/null || rc=$?
      [ $rc != 1 ] || continue
      line=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" || true)
      if [ $rc = 0 ]; then
        echo "check-machine: still running after the run: process $pid (${line% })" >&2
      else
        echo "check-machine: still there after the run, whether it runs cannot be judged: process $pid" >&2
      fi
      changed=1
    done
    [ $changed = 0 ] || exit 1
    echo "check-machine: $count folders as they were, nothing of the run's new in $lists listed folders, none of the run's processes left running"
    ;;
  *)
    usage
    ;;
esac
