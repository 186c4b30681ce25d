#!/usr/bin/env bash
# Runs a command with a /tmp, /var/tmp and /dev/shm of its own, so that what
# it leaves there is its own by construction and what other programs make
# there meanwhile is never seen as its: in a mount namespace of its own (its
# mounts reach no other), a tmpfs with the folder's mode and owner covers
# each. The clone and ../shared (and the folder a link there points to),
# where they lie in a covered folder, are put back at their paths, with the
# folders between made as they are on the machine; TMPDIR, where it lies in
# one, is made again there (empty); a covered /tmp gets the X servers'
# /tmp/.X11-unix (01777). The command runs in a pid namespace of its own as
# well (with its /proc), so that every process it starts ends with it,
# however it ends: killed, the kernel ends the namespace with its first
# process. Once the command has ended, scripts/check-machine.sh names each
# entry it left in the covered folders and each process of the namespace
# still running (which then ends with it), and the run fails on one. The
# namespaces the command makes (a test's tmpfs over /srv, test-as-user.sh's)
# nest in these. Needs root with CAP_SYS_ADMIN; --can says whether they can
# be had here.
#
#   scripts/run-private.sh --can
#   scripts/run-private.sh [--cover FOLDER]... [--closed] -- COMMAND [ARG...]
#
# --cover: the folders to cover (default /tmp, /var/tmp and /dev/shm).
# --closed: the clone is reached only through a folder no other user may pass
# through, as a clone in root's home is: where every folder above it is open
# to them, the folder that holds it is covered too, by a tmpfs of root's that
# only root may pass through (0700), and the clone, ../shared and HOME are put
# back at their paths in it (the clone keeps its path: its build trees stay
# its own).
# Exit: the command's when it failed; else 1 when it left anything; else 0.
# 2 (the command not run) when no namespaces could be had.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)

usage() { sed -n '20,21p' "$0" >&2; exit 2; }
covers=() can=0 closed=0
while [ $# -gt 0 ]; do
  case "$1" in
    --can) can=1; shift ;;
    --cover) [ $# -ge 2 ] || usage; covers+=("$(cd "$2" && pwd -P)"); shift 2 ;;
    --closed) closed=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ ${#covers[@]} -gt 0 ] || covers=(/tmp /var/tmp /dev/shm)
# The folder that holds the clone, covered closed to other users where no
# folder above the clone is closed to them already.
closing=""
if [ $closed = 1 ]; then
  open=1 at="" rest=${root#/}
  while [ "$rest" != "${rest#*/}" ]; do
    at="$at/${rest%%/*}" rest=${rest#*/}
    [ -n "$(find "$at" -maxdepth 0 -perm -o+x)" ] || open=0
  done
  if [ $open = 1 ] && [ "$(dirname "$root")" = / ]; then
    echo "run-private: the clone lies in /, which is not covered: other users may pass through to it" >&2
  elif [ $open = 1 ]; then
    closing=$(dirname "$root")
  fi
fi

# Namespaces of its own with a tmpfs over each folder, tried in throwaway
# ones. Killed, unshare takes its child with it (--kill-child), and with it
# the pid namespace.
private=(unshare -m --propagation private --pid --fork --kill-child --mount-proc)
if [ "${KESTROVA_PRIVATE_RUN:-}" != 1 ]; then
  # shellcheck disable=SC2016 # the covers are the inner shell's arguments
  if [ "$(id -u)" != 0 ] || ! "${private[@]}" -- bash -c \
    'for c in "$@"; do mount -t tmpfs kestrova-probe "$c" || exit 1; done' _ ${closing:+"$closing"} "${covers[@]}" \
    >/dev/null 2>&1; then
    [ $can = 1 ] || echo "run-private: no mount and pid namespaces of its own can be had (root with CAP_SYS_ADMIN)" >&2
    exit 2
  fi
  [ $can = 0 ] || exit 0
  [ $# -gt 0 ] || usage
  args=()
  for c in "${covers[@]}"; do args+=(--cover "$c"); done
  [ $closed = 0 ] || args+=(--closed)
  exec "${private[@]}" -- env KESTROVA_PRIVATE_RUN=1 bash "$0" "${args[@]}" -- "$@"
fi
unset KESTROVA_PRIVATE_RUN
[ $# -gt 0 ] || usage

# Whether PATH lies in COVER (not COVER itself).
under() { [ "${1#"$2"/}" != "$1" ]; }

# The trees the command reads from the machine: held open before any folder
# is covered, with the mode and owner of each folder between the covered one
# and them.
shared="$(dirname "$root")/shared"
keep=("$root")
links=()
if [ -L "$shared" ]; then
  links+=("$shared")
  target=$(readlink -f "$shared")
  [ ! -d "$target" ] || keep+=("$target")
elif [ -d "$shared" ]; then
  keep+=("$shared")
fi
# The home too, where it lies beside the clone in the folder --closed covers.
if [ -n "$closing" ] && [ -d "${HOME:-}" ] && [ ! -L "$HOME" ]; then
  home=$(cd "$HOME" && pwd -P)
  if under "$home" "$closing" && [ "$home" != "$root" ] && ! under "$home" "$root"; then keep+=("$home"); fi
fi
# Each covered folder's tmpfs has its mode and owner; the one --closed covers
# is root's, closed to others.
declare -A cover_as=()
for c in "${covers[@]}"; do cover_as[$c]=$(stat -c '%a %u %g' "$c"); done
if [ -n "$closing" ]; then
  covers+=("$closing")
  cover_as[$closing]="700 0 0"
fi
declare -A held=() made=() link_to=()
between=()
# TMPDIR, where it lies in a covered folder, is made again there, empty.
fresh=""
if [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ] && [ ! -L "$TMPDIR" ]; then fresh=$(cd "$TMPDIR" && pwd -P); fi
for d in "${keep[@]}" "${links[@]}" ${fresh:+"$fresh"}; do
  for c in "${covers[@]}"; do
    under "$d" "$c" || continue
    if [ "$d" = "$fresh" ]; then
      at=$d
    else
      at=$(dirname "$d")
    fi
    while [ "$at" != "$c" ]; do
      [ -n "${made[$at]:-}" ] || { made[$at]=$(stat -c '%a %u %g' "$at"); between+=("$at"); }
      at=$(dirname "$at")
    done
    if [ "$d" = "$fresh" ]; then
      :
    elif [ -L "$d" ]; then
      link_to[$d]=$(readlink "$d")
    else
      exec {fd}<"$d"
      held[$d]=$fd
    fi
  done
done

umask 022
# From the top down: the folder --closed covers may lie in another covered
# one (a clone in /tmp), where it is made first.
for c in "${covers[@]}"; do
  read -r mode uid gid <<<"${cover_as[$c]}"
  mkdir -p "$c"
  mount -t tmpfs -o "mode=$mode,uid=$uid,gid=$gid" kestrova-private "$c"
done
[ -z "$closing" ] || echo "run-private: $root is reached through $closing, covered closed to other users"
# The folders between, from the top down, then the trees and links.
while IFS= read -r at; do
  [ -n "$at" ] && [ -z "${cover_as[$at]:-}" ] || continue
  read -r mode uid gid <<<"${made[$at]}"
  mkdir -p "$at"
  chown "$uid:$gid" "$at"
  chmod "$mode" "$at"
done < <(printf '%s\n' ${between[@]+"${between[@]}"} | awk '{ print length, $0 }' | sort -n | cut -d' ' -f2-)
for d in "${!held[@]}"; do
  mkdir -p "$d"
  mount --no-canonicalize --bind "/proc/self/fd/${held[$d]}" "$d"
done
for l in "${!link_to[@]}"; do ln -s "${link_to[$l]}" "$l"; done
for fd in "${held[@]}"; do exec {fd}<&-; done
for c in "${covers[@]}"; do
  if [ "$c" = /tmp ]; then
    mkdir /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
  fi
done
cd "$root"

record=$(mktemp "${covers[0]}/kestrova-private-record.XXXXXX")
args=()
for c in "${covers[@]}"; do args+=(--own "$c"); done
bash "$root/scripts/check-machine.sh" record "$record" --files --namespace "${args[@]}"
rc=0
"$@" || rc=$?
if ! bash "$root/scripts/check-machine.sh" compare "$record"; then
  [ $rc != 0 ] || rc=1
fi
rm -f "$record"
exit $rc
