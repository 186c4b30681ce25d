#!/usr/bin/env bash
# Which suites scripts/test-as-user.sh runs as an ordinary user
# (scripts/user_suites.py), on a tree of its own: a suite of a source that
# plays a user (the users' header, the table of cases, a header of the tests'
# that includes one, through a chain of three includes in either order, umask,
# other ids) is placed in the program that lists it
# and no other suite is; a further suite named is placed too; a suite left out
# with its reason is not run; a suite that plays a user in no program, or a
# further one that matches none, fails and is named. scripts/test-as-user.sh
# itself, on a clone of its own with the system's user tools stood in for,
# makes no account: it plays the user with the first ids no account or group
# holds, its home, temporary folder and tests' base a run folder of its own in
# the build tree's scratch folder, removed after the run, given to the user
# without following a link; and it hands each program it runs the graphics
# drivers' shader cache folder that ctest gives the tests. In a clone below a
# folder closed to other users (as root's home is) it covers that folder in a
# mount namespace of its own and runs all the same (not run, and said, where
# no namespace can be had). A folder above the home that its group may
# change, or that another user owns, is named. The
# script is run as a run of its own, whatever the environment that runs this
# test holds. The tree is a run folder in the clone's .run-facts/, so a
# killed test leaves a dead run's folder there and nothing outside the clone.
#
#   bash tests/scripts/user_suites_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
here="$root/tests/scripts"
tool="$root/scripts/user_suites.py"
mkdir -p "$tree"/src/tests/{support,room,other} "$tree/build"
src=$tree/src
: >"$src/tests/support/other_user.h"
echo '#include "tests/support/other_user.h"' >"$src/tests/support/file_cases.h"

cat >"$src/tests/room/plays_test.cpp" <<'CPP'
#include "tests/support/other_user.h"
TEST(Plays, AsTheOtherUser) {}
TEST_F(PlaysToo, InAFixture) {}
CPP
cat >"$src/tests/room/table_test.cpp" <<'CPP'
#include "tests/support/file_cases.h"
KT_FILE_CASES(room, kinds);
CPP
cat >"$src/tests/room/mask_test.cpp" <<'CPP'
TEST(Masks, UnderUmask002) { umask(002); }
CPP
cat >"$src/tests/room/ids_test.cpp" <<'CPP'
TEST(Ids, TakesOthers) { if (fork() == 0) setuid(65534); }
CPP
cat >"$src/tests/room/rig.h" <<'CPP'
#include "tests/support/other_user.h"
CPP
cat >"$src/tests/room/via_rig_test.cpp" <<'CPP'
#include "rig.h"
TEST_P(ViaRig, Row) {}
CPP
cat >"$src/tests/room/plain_test.cpp" <<'CPP'
// umask(002) and "tests/support/other_user.h" named in a comment only
#include "tests/room/unrelated.h"
TEST(Plain, TouchesNothing) {}
CPP
cat >"$src/tests/other/files_test.cpp" <<'CPP'
TEST(Files, OfItsOwn) {}
CPP
# Chains of three includes to the users' header, one read from the test down
# (each header in a folder below the one that includes it, which the walk
# reaches later) and one up: each is followed whatever order the files are
# read in.
mkdir -p "$src/tests/down/a/b" "$src/tests/up/a/b"
echo '#include "tests/down/a/one.h"' >"$src/tests/down/chain_test.cpp"
echo 'TEST(ChainDown, ThreeIncludes) {}' >>"$src/tests/down/chain_test.cpp"
echo '#include "b/two.h"' >"$src/tests/down/a/one.h"
echo '#include "tests/support/other_user.h"' >"$src/tests/down/a/b/two.h"
echo '#include "tests/up/one.h"' >"$src/tests/up/a/b/chain_test.cpp"
echo 'TEST(ChainUp, ThreeIncludes) {}' >>"$src/tests/up/a/b/chain_test.cpp"
echo '#include "a/two.h"' >"$src/tests/up/one.h"
echo '#include "tests/support/other_user.h"' >"$src/tests/up/a/two.h"

# A program as gtest lists it, and ctest's entry for it.
cat >"$tree/build/fake_tests" <<'SH'
#!/bin/sh
[ "$1" = --gtest_list_tests ] || exit 2
cat <<'LIST'
Plays.
  AsTheOtherUser
PlaysToo.
  InAFixture
room/FileCases.
  Run/kind__Empty__Root  # GetParam() = 1
Masks.
  UnderUmask002
Ids.
  TakesOthers
Rows/ViaRig.
  Row/0  # GetParam() = 0
ChainDown.
  ThreeIncludes
ChainUp.
  ThreeIncludes
Plain.
  TouchesNothing
Files.
  OfItsOwn
LIST
SH
chmod +x "$tree/build/fake_tests"
# And an entry that runs a script through the machine's shell, which lists no
# tests: no program of the tree's.
{
  echo "add_test(fake \"$tree/build/fake_tests\")"
  echo "add_test(script \"/bin/sh\" \"$tree/build/fake_tests\")"
} >"$tree/build/CTestTestfile.cmake"

failed=0
run() { python3 "$tool" --sources "$src" --build "$tree/build" "$@"; }

want="$tree/build/fake_tests Plays.*:PlaysToo.*:room/FileCases.*:Masks.*:Ids.*:Rows/ViaRig.*:ChainDown.*:ChainUp.*:Files.*"
got=$(run --also 'Fil*' 2>"$tree/said") || { cat "$tree/said" >&2; got="(failed)"; }
if [ "$got" != "$want" ]; then
  echo "user_suites_test: wanted '$want', got '$got'" >&2
  failed=1
fi

got=$(run --leave 'Masks=runs alone' 2>"$tree/said") || got="(failed)"
if [ "$got" != "$tree/build/fake_tests Plays.*:PlaysToo.*:room/FileCases.*:Ids.*:Rows/ViaRig.*:ChainDown.*:ChainUp.*" ] ||
  ! grep -qF "Masks not run as the user: runs alone" "$tree/said"; then
  echo "user_suites_test: a suite left out: got '$got'" >&2
  cat "$tree/said" >&2
  failed=1
fi

# A further suite that matches nothing, and a suite that plays a user which no
# program holds: each fails, named.
fails() {
  local expect=$1 rc=0
  shift
  run "$@" >/dev/null 2>"$tree/said" || rc=$?
  if [ $rc != 1 ] || ! grep -qF -- "$expect" "$tree/said"; then
    echo "user_suites_test: wanted exit 1 saying '$expect'; got $rc:" >&2
    cat "$tree/said" >&2
    failed=1
  fi
}
fails "--also Gone* matches no suite" --also 'Gone*'
printf '#include "tests/support/other_user.h"\nTEST(Lost, Nowhere) {}\n' >"$src/tests/other/lost_test.cpp"
fails "Lost (tests/other/lost_test.cpp) plays a user but no program"

# test-as-user.sh on a clone of its own: the further suites it names are in
# one program, which writes down the environment it was run with. The tools
# that change users stand in: this user is "root" to it, setpriv and chown
# write down what they were asked and change nothing, and the machine's
# accounts and groups hold ids 42000 (an account) and 42001 (a group). No
# account is made: the user is played with the first ids no account or group
# holds, its home the run folder the script holds in the build tree's
# scratch folder (its temporary folder and the tests' base too), removed
# after the run. Where a folder above the clone is closed to other users (a
# clone in root's home), the script covers it in a mount namespace of its own
# and puts the trees back: what stands in for the machine's tools, and what
# they write down, lie in the clone, which it reaches there.
clone=$tree/clone
tools=$clone/tools asked=$clone/asked run_env=$clone/run-env
mkdir -p "$clone/scripts" "$clone/tests/support" "$clone/build/tests/scratch" "$tools"
# The clone's folders as a checkout and a build make them whatever the umask
# (the scratch folder is made 0755, as the tests make it): only a row's own
# change of one makes a folder above the home others may change.
chmod 0755 "$clone" "$clone/build" "$clone/build/tests" "$clone/build/tests/scratch"
cp "$here/../../scripts/test-as-user.sh" "$here/../../scripts/user_suites.py" "$here/../../scripts/run-facts.sh" \
  "$here/../../scripts/prelude.sh" "$clone/scripts/"
cp "$here/../support/run_facts.h" "$here/../support/run_facts.cpp" "$here/../support/run_facts_main.cpp" \
  "$clone/tests/support/"
cat >"$clone/build/tests/core_tests" <<SH
#!/bin/sh
if [ "\$1" = --gtest_list_tests ]; then
  printf '%s.\n  Row\n' ReplayQueue DiskBios WindowContentSize ControlPort ConfigIniRead BindFileRead
  exit 0
fi
env >"$run_env"
[ -d "\$HOME" ] && [ -w "\$HOME" ] && echo "home there" >>"$run_env"
SH
chmod +x "$clone/build/tests/core_tests"
echo 'subdirs("tests")' >"$clone/build/CTestTestfile.cmake"
cat >"$clone/build/tests/CTestTestfile.cmake" <<CMAKE
add_test([=[core_tests]=] "$clone/build/tests/core_tests" "--gtest_brief=1")
set_tests_properties([=[core_tests]=] PROPERTIES ENVIRONMENT "MESA_SHADER_CACHE_DIR=$clone/build/tests/shaders" LABELS "core")
CMAKE
# The tree's folders are passed through by other users, as test-as-user.sh
# wants of the trees it reads; the topmost folder above that is closed to
# them, if any, it covers.
chmod 0755 "$tree"
closed=
at=$tree
while [ "$at" != / ]; do
  at=$(dirname "$at")
  [ -n "$(find "$at" -maxdepth 0 -perm -o+x)" ] || closed=$at
done
cat >"$tools/id" <<'SH'
#!/bin/sh
[ $# = 1 ] && [ "$1" = -u ] && { echo 0; exit 0; }
exec /usr/bin/id "$@"
SH
# What would change the machine is refused, should the script come to it:
# but for the mount namespace that covers a closed folder, where there is
# one, which is the script's own and goes with it.
refused=(useradd groupadd runuser)
[ -n "$closed" ] || refused+=(unshare mount)
for tool in "${refused[@]}"; do
  printf '#!/bin/sh\necho "%s: not on a clone of the tests" >&2\nexit 1\n' "$tool" >"$tools/$tool"
  chmod +x "$tools/$tool"
done
cat >"$tools/getent" <<'SH'
#!/bin/sh
case "$1 $2" in
  "passwd 42000") echo "taken:x:42000:42000::/nonexistent:/bin/sh" ;;
  "group 42001") echo "taken:x:42001:" ;;
  *) exit 2 ;;
esac
SH
cat >"$tools/setpriv" <<SH
#!/bin/sh
args=
while [ "\${1#--}" != "\$1" ]; do args="\$args \$1"; shift; done
echo "setpriv\$args" >>"$asked"
exec "\$@"
SH
cat >"$tools/chown" <<SH
#!/bin/sh
echo "chown \$*" >>"$asked"
SH
chmod +x "$tools/id" "$tools/getent" "$tools/setpriv" "$tools/chown"
# test-as-user.sh is run as a run of its own would be, whatever the
# environment that runs this test holds (a run folder, a mark, a run of it
# already held or covered).
as_if_first=(env -u KESTROVA_RUN_FOLDER -u KESTROVA_TEST_RUN -u KESTROVA_TEST_AS_USER_HELD
  -u KESTROVA_TEST_AS_USER_COVERED)
# What the script did, in order: WANT lines, each a pattern of a line of
# $asked or of the environment the program had.
wanted() {
  local file=$1 line
  shift
  for line in "$@"; do
    grep -qx -- "$line" "$file" || {
      echo "user_suites_test: test-as-user.sh: no line '$line' in $(basename "$file"):" >&2
      cat "$file" >&2
      failed=1
    }
  done
}
# Below a closed folder the script runs only where it can cover it.
uncovered=0
if [ -n "$closed" ] && { [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; }; then uncovered=1; fi
if [ $uncovered = 1 ]; then
  echo "user_suites_test: test-as-user.sh not run ($closed, above the clone, is closed to other users, and no mount namespace can be had to cover it)"
elif ! PATH="$tools:$PATH" "${as_if_first[@]}" bash "$clone/scripts/test-as-user.sh" "$clone/build" >"$tree/said" 2>&1; then
  echo "user_suites_test: test-as-user.sh failed on its own clone:" >&2
  cat "$tree/said" >&2
  failed=1
else
  home=$(sed -n 's/^HOME=//p' "$run_env")
  run_folder="$clone/build/tests/scratch/kestrova-run-[A-Za-z0-9]\{6\}"
  wanted "$run_env" "MESA_SHADER_CACHE_DIR=$clone/build/tests/shaders" "HOME=$run_folder" "TMPDIR=$home" \
    "TEST_TMPDIR=$home" "home there"
  wanted "$asked" "chown -h 42002:42002 $home" "setpriv --reuid=42002 --regid=42002 --clear-groups"
  if grep -v -e "^chown -h 42002:42002 $home\$" -e "^setpriv --reuid=42002 --regid=42002 --clear-groups\$" "$asked"; then
    echo "user_suites_test: test-as-user.sh played the user otherwise too (above)" >&2
    failed=1
  fi
  if [ "$(grep -c '^setpriv' "$asked")" -lt 2 ]; then
    echo "user_suites_test: test-as-user.sh ran the tests without playing the user:" >&2
    cat "$asked" >&2
    failed=1
  fi
  if [ -n "$(ls -A "$clone/build/tests/scratch")" ]; then
    echo "user_suites_test: test-as-user.sh left its run folder:" >&2
    ls -la "$clone/build/tests/scratch" >&2
    failed=1
  fi
  if ! grep -qF "test-as-user: every run passed as user id 42002 (no account)" "$tree/said"; then
    echo "user_suites_test: test-as-user.sh did not say whom it played:" >&2
    cat "$tree/said" >&2
    failed=1
  fi
  if [ -n "$closed" ] && ! grep -qF "test-as-user: $closed covered by a tmpfs of this run's own" "$tree/said"; then
    echo "user_suites_test: test-as-user.sh did not cover $closed, closed to other users:" >&2
    cat "$tree/said" >&2
    failed=1
  fi
fi

# A folder above the player's home that its group may change, or that a user
# other than root and the runner owns (who could turn root's chown of the
# home onto a file of their choosing), counts as one others may change: the
# home is made in a tmpfs of the run's own where one can be had (none where
# unshare stands in; below a closed folder the script's namespace is real),
# and where none can, the folder is named; either way it is named. Root's
# only: to the script, which takes this user for root, every folder of an
# ordinary user's is another's.
if [ $uncovered = 1 ]; then
  :
elif [ "$(id -u)" != 0 ]; then
  echo "user_suites_test: test-as-user.sh's folders above the home not tried (not root)"
else
  was=$(stat -c '%a %u' "$clone/build")
  for plant in "chmod 0775" "chown 42001"; do
    $plant "$clone/build"
    rc=0
    PATH="$tools:$PATH" "${as_if_first[@]}" bash "$clone/scripts/test-as-user.sh" "$clone/build" >"$tree/said" 2>&1 || rc=$?
    chmod "${was% *}" "$clone/build"
    chown "${was#* }" "$clone/build"
    if [ $rc != 0 ] || ! grep -qF -e "though $clone/build above it may be changed by others" \
      -e "in a tmpfs of this run's own ($clone/build may be changed by others)" "$tree/said"; then
      echo "user_suites_test: test-as-user.sh after $plant of $clone/build did not name it (exit $rc):" >&2
      cat "$tree/said" >&2
      failed=1
    fi
  done
fi

[ $failed = 0 ] || exit 1
echo "user_suites_test: passed"
