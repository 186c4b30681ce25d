#!/usr/bin/env bash
# Which suites scripts/test-as-user.sh runs as an ordinary user
# (scripts/user_suites.py), on a tree of its own: a suite of a source that
# plays a user (the users' header, the table of cases, a header of the tests'
# that includes one, through a chain of three includes in either order, umask,
# other ids) is placed in the program that lists it
# and no other suite is; a further suite named is placed too; a suite left out
# with its reason is not run; a suite that plays a user in no program, or a
# further one that matches none, fails and is named.
#
#   bash tests/scripts/user_suites_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$here/../../scripts/user_suites.py"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/src/tests/{support,room,other} "$root/build"
src=$root/src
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
cat >"$root/build/fake_tests" <<'SH'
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
chmod +x "$root/build/fake_tests"
echo "add_test(fake \"$root/build/fake_tests\")" >"$root/build/CTestTestfile.cmake"

failed=0
run() { python3 "$tool" --sources "$src" --build "$root/build" "$@"; }

want="$root/build/fake_tests Plays.*:PlaysToo.*:room/FileCases.*:Masks.*:Ids.*:Rows/ViaRig.*:ChainDown.*:ChainUp.*:Files.*"
got=$(run --also 'Fil*' 2>"$root/said") || { cat "$root/said" >&2; got="(failed)"; }
if [ "$got" != "$want" ]; then
  echo "user_suites_test: wanted '$want', got '$got'" >&2
  failed=1
fi

got=$(run --leave 'Masks=runs alone' 2>"$root/said") || got="(failed)"
if [ "$got" != "$root/build/fake_tests Plays.*:PlaysToo.*:room/FileCases.*:Ids.*:Rows/ViaRig.*:ChainDown.*:ChainUp.*" ] ||
  ! grep -qF "Masks not run as the user: runs alone" "$root/said"; then
  echo "user_suites_test: a suite left out: got '$got'" >&2
  cat "$root/said" >&2
  failed=1
fi

# A further suite that matches nothing, and a suite that plays a user which no
# program holds: each fails, named.
fails() {
  local expect=$1 rc=0
  shift
  run "$@" >/dev/null 2>"$root/said" || rc=$?
  if [ $rc != 1 ] || ! grep -qF -- "$expect" "$root/said"; then
    echo "user_suites_test: wanted exit 1 saying '$expect'; got $rc:" >&2
    cat "$root/said" >&2
    failed=1
  fi
}
fails "--also Gone* matches no suite" --also 'Gone*'
printf '#include "tests/support/other_user.h"\nTEST(Lost, Nowhere) {}\n' >"$src/tests/other/lost_test.cpp"
fails "Lost (tests/other/lost_test.cpp) plays a user but no program"

[ $failed = 0 ] || exit 1
echo "user_suites_test: passed"
