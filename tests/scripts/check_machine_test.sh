#!/usr/bin/env bash
# The machine check (scripts/check-machine.sh) on a tree of its own: a run that
# changes nothing passes; a folder whose mode changed, whose owner changed, or
# which went away fails, naming the folder with its state before and after. A
# record with no folders named holds /, /root, /tmp, /home, $HOME and each
# folder above the clone.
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

# The folders recorded by default.
bash "$check" record "$record"
clone=$(cd "$here/../.." && pwd -P)
for folder in / /root /tmp /home ${HOME:+"$HOME"} "$(dirname "$clone")"; do
  if ! cut -d' ' -f4- "$record" | grep -qxF -- "$folder"; then
    echo "check_machine_test: $folder is not recorded by default" >&2
    failed=1
  fi
done

[ $failed = 0 ] || exit 1
echo "check_machine_test: passed"
