#!/usr/bin/env bash
# The goals that run the tests that play the public test ROMs, in a checkout of
# their own (the clone's Makefile, CMakeLists.txt, scripts/check-testroms.sh and
# the tree check, scripts/clean-build.sh)
# whose install step is a stand-in that only says it ran:
# - Without the ROMs where a tree reads them, `make test`, `make test-machine`,
#   `make test-asan` and `make check` stop before anything runs (nothing
#   installed, no tree configured), naming the folder they must lie in and
#   the trees that read it.
# - With them there, each goes on to its install step; and so do the goals
#   that play none of them, without the ROMs.
# - A tree configured with a folder of its own (KESTROVA_TESTROMS_DIR) is
#   judged by that folder, the other trees by the default beside the checkout.
#
#   bash tests/scripts/make_testroms_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
# The makes this test runs take only the names it gives them, whatever make
# runs the test.
unset MAKEFLAGS MFLAGS MAKELEVEL
failed=0
fail() { echo "make_testroms_test: $*" >&2; failed=1; }

# The checkout, with the ROMs' default folder, $tree/shared/testroms, beside it.
co=$tree/checkout
roms=$tree/shared/testroms
mkdir -p "$co/scripts" "$co/host"
cp "$root/Makefile" "$root/CMakeLists.txt" "$co/"
cp "$root/scripts/check-testroms.sh" "$root/scripts/prelude.sh" "$co/scripts/"
# The check every goal makes of its tree before it builds there.
cp "$root/scripts/clean-build.sh" "$co/scripts/"
cp "$root/host/player_files.h" "$co/host/"
printf '#!/usr/bin/env bash\necho "install-deps ran" >>"%s"\nexit 1\n' "$tree/installed" >"$co/scripts/install-deps.sh"
before=$(ls -A "$co")

# mk GOAL [VAR=VALUE...]: make GOAL in the checkout; what it said into
# `said`, its exit code into `rc`, and whether its install step ran into
# `installed` (yes or no).
mk() {
  rm -f "$tree/installed"
  rc=0
  make --no-print-directory -C "$co" "$@" >"$tree/said" 2>&1 || rc=$?
  said=$(cat "$tree/said")
  installed=no
  [ ! -e "$tree/installed" ] || installed=yes
}

# stopped GOAL WHERE TREES [VAR=VALUE...]: make GOAL stopped before anything
# ran, naming the folder WHERE and the TREES that read it.
stopped() {
  local goal=$1 where=$2 trees=$3
  shift 3
  mk "$goal" "$@"
  [ $rc -ne 0 ] || fail "make $goal without the test ROMs at $where went on (exit code 0)"
  [ $installed = no ] || fail "make $goal without the test ROMs at $where ran its install step first"
  [[ $said == *"check-testroms: the public test ROMs are missing: $where holds no MANIFEST.tsv. The tests of $trees read them in place there"* ]] ||
    fail "make $goal without the test ROMs did not name $where and the trees $trees: $said"
  [[ $said == *"make $goal stopped before anything ran"* ]] || fail "make $goal did not say it stopped: $said"
  [ "$(ls -A "$co")" = "$before" ] || fail "make $goal without the test ROMs made $(ls -A "$co")"
}

# went_on GOAL [VAR=VALUE...]: make GOAL got past the check to its install
# step (`make test` past the checks of the scripts it runs first).
went_on() {
  local goal=$1
  shift
  mk "$goal" -o test-layers -o test-files -o test-scripts "$@"
  [ $installed = yes ] || fail "make $goal $* did not reach its install step (exit code $rc): $said"
  [[ $said != *"check-testroms"* ]] || fail "make $goal $* said the test ROMs are missing: $said"
}

# No ROMs anywhere: the goals that play them stop, naming the default folder
# and the trees each reads them in.
stopped test "$roms" "build and build-asan"
stopped test-machine "$roms" build
stopped check "$roms" build
stopped test-asan "$roms" build-asan
stopped test-asan "$roms" asan-mine ASAN_BUILD=asan-mine
# The goals that play none of them go on.
went_on build
went_on test-tsan

# A tree configured with a folder of its own that holds them: that tree goes
# on; the tree not yet configured is judged by the default, which holds none.
mkdir -p "$co/build" "$tree/mine"
echo "path	suite" >"$tree/mine/MANIFEST.tsv"
printf 'CMAKE_PROJECT_NAME:STATIC=kestrova\nKESTROVA_TESTROMS_DIR:PATH=%s\n' "$tree/mine" >"$co/build/CMakeCache.txt"
before=$(ls -A "$co")
went_on test-machine
went_on check
stopped test "$roms" build-asan

# The ROMs at the default: every goal goes on; but a tree configured with a
# folder that holds none stops, though the default holds them.
mkdir -p "$roms"
echo "path	suite" >"$roms/MANIFEST.tsv"
for goal in test test-machine check test-asan; do went_on "$goal"; done
rm "$tree/mine/MANIFEST.tsv"
stopped test "$tree/mine" build

[ $failed -eq 0 ] && echo "make_testroms_test: the goals that play the public test ROMs stop before anything runs where a tree would not find them, and say where they must lie"
exit $failed
