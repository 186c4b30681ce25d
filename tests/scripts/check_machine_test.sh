#!/usr/bin/env bash
# The machine check (scripts/check-machine.sh) on a tree of its own: a run that
# changes nothing passes; a folder whose mode changed, whose owner changed, or
# which went away fails, naming the folder with its state before and after; a
# leftover of the tests' in a listed folder or a home's dot-folder (a name the
# tests make, a killed run's players' place, a file of a user the tests play
# or of no account's) fails, naming it, while another program's new file and
# a folder of a test process that still runs pass. A record with no folders
# named holds /, /root, /tmp, /home, $HOME and each folder above the clone,
# lists /tmp, /var/tmp, /dev/shm, /srv, /media, /mnt and /opt, and the
# dot-folders of $HOME and of /root also when $HOME is elsewhere.
#
#   bash tests/scripts/check_machine_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check-machine.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
record="$tree/record"
mkdir -p "$tree/a b/c" "$tree/d"
chmod 0755 "$tree/a b" "$tree/a b/c" "$tree/d"
folders=("$tree/a b" "$tree/a b/c" "$tree/d")
failed=0

# Runs the comparison; it must exit WANT (0 or 1) and, failing, say EXPECT.
compare() {
  local want=$1 expect=$2 rc=0 said
  said=$(bash "$check" compare "$record" 2>&1) || rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$expect" <<<"$said"; then
    echo "check_machine_test: wanted exit $want saying '$expect'; got $rc:" >&2
    echo "$said" >&2
    failed=1
  fi
}

bash "$check" record "$record" "${folders[@]}"
compare 0 "3 folders as they were"

chmod 0751 "$tree/a b/c"
compare 1 "$tree/a b/c changed: 755 $(id -u) $(id -g) -> 751 $(id -u) $(id -g)"
chmod 0755 "$tree/a b/c"
compare 0 "as they were"

# An owner changed: root gives the folder away; an ordinary user gives it to
# another group of its own when it has one.
other_group=$(id -G | tr ' ' '\n' | grep -vx "$(id -g)" | head -n 1 || true)
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$tree/d"
  compare 1 "$tree/d changed: 755 0 $(id -g) -> 755 65534 $(id -g)"
  chown 0 "$tree/d"
elif [ -n "$other_group" ]; then
  chgrp "$other_group" "$tree/d"
  compare 1 "$tree/d changed: 755 $(id -u) $(id -g) -> 755 $(id -u) $other_group"
  chgrp "$(id -g)" "$tree/d"
else
  echo "check_machine_test: no owner change planted (not root, and no second group)"
fi
compare 0 "as they were"

rmdir "$tree/d"
compare 1 "$tree/d changed: 755 $(id -u) $(id -g) -> missing"

# What a run leaves in the folders listed: a killed run's scratch folder and
# players' place (named for a process that no longer runs, holding what the
# run made), the shader cache in a home's dot-folder, files of the users the
# tests play; each fails, named. Another program's new file passes, and so does
# the folder of a test process that still runs (another run beside this one).
# What stood there before the run (an earlier run's) is not this run's.
mkdir -p "$tree/sys/var" "$tree/sys/kestrova-earlier" "$tree/home/.cache" "$tree/home/work"
bash "$check" record "$record" --list "$tree/sys" --home "$tree/home"
compare 0 "nothing of the tests' new in 2 listed folders"
# A process that has ended, and this shell's start.
sleep 0 & gone=$!
wait $gone
start=$(awk '{ sub(/.*\) /, ""); print $20 }' /proc/$$/stat)
# Plants PATH (a folder with a file in it, or with OWNER a file so owned),
# compares wanting WANT and saying EXPECT, and takes it away again.
planted() {
  local want=$1 path=$2 expect=$3 owner=${4:-}
  if [ -n "$owner" ]; then
    : >"$path" && chown "$owner" "$path"
  else
    mkdir -p "$path" && : >"$path/secret"
  fi
  compare "$want" "$expect"
  rm -rf "$path"
}
leftover() { planted 1 "$1" "left by the run in ${3:-$tree/sys}: $1 ($2)" "${4:-}"; }
leftover "$tree/sys/kestrova-players-$gone-$start-aB3xYz" "a name the tests make"
leftover "$tree/sys/var/kestrova-test-$gone-1-aB3xYz" "a name the tests make"
# This shell's id with another start: a later process given a dead run's id.
leftover "$tree/sys/kestrova-test-$$-1-aB3xYz" "a name the tests make"
leftover "$tree/home/.cache/mesa_shader_cache" "a name the tests make" "$tree/home"
planted 0 "$tree/sys/other-program-cache" "nothing of the tests' new"
planted 0 "$tree/home/work/kestrova-notes" "nothing of the tests' new"
planted 0 "$tree/sys/kestrova-test-$$-$start-aB3xYz" "nothing of the tests' new"
if [ "$(id -u)" = 0 ]; then
  unused=42000
  while getent passwd $unused >/dev/null || getent group $unused >/dev/null; do unused=$((unused + 1)); done
  leftover "$tree/sys/var/report.txt" "owned by user id $unused, which no account has" "$tree/sys" "$unused:0"
  leftover "$tree/sys/spool" "owned by nobody, a user the tests play" "$tree/sys" nobody
  leftover "$tree/home/.config" "in group id $unused, which no group has" "$tree/home" "0:$unused"
else
  echo "check_machine_test: no file of another user planted (not root)"
fi

# The folders recorded by default.
bash "$check" record "$record"
clone=$(cd "$here/../.." && pwd -P)
cut -d' ' -f4- "$record" >"$tree/recorded"
for folder in / /root /tmp /home ${HOME:+"$HOME"} "$(dirname "$clone")"; do
  if ! grep -qxF -- "$folder" "$tree/recorded"; then
    echo "check_machine_test: $folder is not recorded by default" >&2
    failed=1
  fi
done
HOME="$tree/home" bash "$check" record "$record"
for line in "list /tmp" "list /var/tmp" "list /dev/shm" "list /srv" "list /media" "list /mnt" "list /opt" \
  "home /root" "home $tree/home"; do
  if ! grep -qxF -- "$line" "$record"; then
    echo "check_machine_test: '$line' is not in the record by default" >&2
    failed=1
  fi
done

[ $failed = 0 ] || exit 1
echo "check_machine_test: passed"
