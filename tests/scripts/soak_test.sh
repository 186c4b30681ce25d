#!/usr/bin/env bash
# The soak (scripts/soak.sh) on rows of its own, without the load: a row whose
# runs pass makes it exit 0, one whose runs fail makes it exit 1, saying so,
# with each failed run's output kept. A soak sent SIGTERM while a run goes on
# that never ends by itself ends at once (exit 143), and so does everything
# the run started, in a session of its own too, leaving nothing in its logs'
# folder; a soak killed (SIGKILL) takes the run's processes with it, and the
# run folder it held there is removed by the next soak. A helper's rows
# (uses:NAME, uses:FILE), in a checkout of the test's own, are the rows that
# call it, however many helpers lie between, and no other; soaked, each is
# run as a row named by hand would be. Every wait is bounded in seconds and
# says what it saw (tests/scripts/bounded_wait.sh). The tree is a run folder
# in the clone's .run-facts/, so a killed test leaves a dead run's folder
# there and nothing outside the clone.
#
#   bash tests/scripts/soak_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
. "$(dirname "$0")/bounded_wait.sh"
failed=0
fail() { echo "soak_test: $*" >&2; failed=1; }
trap end_jobs EXIT
build=$tree/build
logs=$build/soak-logs
mkdir -p "$build"
soak() { bash "$root/scripts/soak.sh" --idle -b "$build" "$@"; }

# Runs that pass, and runs that fail.
printf 'exit 0\n' >"$tree/passes.sh"
printf 'echo "a run that failed"\nexit 3\n' >"$tree/fails.sh"
rc=0
said=$(soak -n 2 "$tree/passes.sh" 2>&1) || rc=$?
[ $rc = 0 ] && grep -qF "soak: $tree/passes.sh: 2 passed, 0 failed of 2" <<<"$said" ||
  fail "a row whose runs pass: wanted exit 0 saying 2 passed; got $rc: $said"
rc=0
said=$(soak -n 2 "$tree/fails.sh" 2>&1) || rc=$?
[ $rc = 1 ] && grep -qF "soak: $tree/fails.sh: 0 passed, 2 failed of 2" <<<"$said" ||
  fail "a row whose runs fail: wanted exit 1 saying 2 failed; got $rc: $said"
for run in 1 2; do
  grep -qx "a run that failed" "$logs/${tree//[!A-Za-z0-9._-]/_}_fails.sh.run$run.log" 2>/dev/null ||
    fail "run $run's output is not kept in $logs: $(ls "$logs")"
done

# A run that never ends by itself: it starts a process in a session of its
# own, then sleeps; each named for this test.
tag=soak-test-$$
cat >"$tree/stays.sh" <<EOF
setsid bash -c 'exec -a "\$0" sleep infinity' "$tag-child" </dev/null >/dev/null 2>&1 &
exec -a "$tag-run" sleep infinity
EOF
facts=$(bash "$root/scripts/run-facts.sh" which)
# shellcheck disable=SC2317 # called through wait_until
both_run() {
  local listed
  listed=$("$facts" processes)
  grep -q " $tag-run$" <<<"$listed" && grep -q " $tag-child$" <<<"$listed"
}
# shellcheck disable=SC2317 # called through wait_until
none_run() {
  local listed
  listed=$("$facts" processes)
  ! grep -E " $tag-(run|child)$" <<<"$listed"
}
# shellcheck disable=SC2317 # called through wait_until
ended() {
  local rc=0
  "$facts" runs "$1" >/dev/null 2>&1 || rc=$?
  echo "run-facts runs $1 exited $rc"
  [ $rc = 1 ]
}
# What is left in the logs' folder but the failed runs' logs.
left_in_logs() { find "$logs" -mindepth 1 -maxdepth 1 ! -name '*.log' -printf '%f\n'; }
for signal in TERM KILL; do
  (exec bash "$root/scripts/soak.sh" --idle -b "$build" -n 1 "$tree/stays.sh") >"$tree/said" 2>&1 &
  soaking=$!
  if ! wait_until 300 "the run to start its processes" both_run; then
    fail "the soak's run never started its processes: $(cat "$tree/said")"
    end_job "$soaking"
    continue
  fi
  signal_job "$soaking" "$signal"
  wait_until 300 "the soak sent SIG$signal to end" ended "$soaking" || fail "a soak sent SIG$signal did not end"
  rc=0
  wait "$soaking" || rc=$?
  wait_until 300 "the run's processes to end with the soak sent SIG$signal" none_run ||
    fail "the run's processes ran on after the soak was sent SIG$signal"
  case $signal in
    TERM)
      [ $rc = 143 ] || fail "a soak sent SIGTERM exited $rc, wanted 143: $(cat "$tree/said")"
      [ -z "$(left_in_logs)" ] || fail "a soak sent SIGTERM left in $logs: $(left_in_logs)" ;;
    KILL)
      # What it held there is a dead run's, which the next soak removes.
      soak -n 1 "$tree/passes.sh" >/dev/null 2>&1 || fail "a soak after a killed one failed"
      [ -z "$(left_in_logs)" ] || fail "a killed soak's run folder was not removed by the next soak: $(left_in_logs)" ;;
  esac
done

# The rows of a helper (uses:NAME, uses:FILE), in a checkout of the test's
# own: the soak's scripts, and sources where a helper is called directly,
# through a helper of the file's own, through a rig, through a fixture and
# through a macro that makes a test, and where a name only looks the same (a
# file that cannot see the helper); a script that sources a shared part and
# one with a function of its own by the same name; a tool that sources the
# scripts' prelude, run by a script row, and one with no dot in its name,
# run by one row and only said as a word by another. Its build tree holds one stand-in
# test program, which lists its tests as GoogleTest does (where each lies) and
# says each filter it is run with.
clone=$tree/clone
fake=$clone/build
mkdir -p "$clone/scripts" "$clone/tests/support" "$clone/tests/a" "$clone/tests/b" "$clone/tests/scripts" \
  "$fake/tests"
cp "$root/scripts/soak.sh" "$root/scripts/soak_rows.py" "$root/scripts/prelude.sh" "$clone/scripts/"
# shellcheck disable=SC2016 # the wrapper's own
printf 'exec bash %q "$@"\n' "$root/scripts/run-facts.sh" >"$clone/scripts/run-facts.sh"
# shellcheck disable=SC1003 # the macro's line ends in a backslash
printf '%s\n' 'int helper_start(int x);' 'int helper_other();' '#define MADE_ROW(S, N) \' \
  '    TEST(S, N) { helper_start(4); }' >"$clone/tests/support/helper.h"
printf '%s\n' '#include "tests/support/helper.h"' 'int helper_start(int x) { return x; }' \
  'int helper_other() { return 0; }' >"$clone/tests/support/helper.cpp"
printf '%s\n' 'int rig_run();' 'int rig_quiet();' >"$clone/tests/support/rig.h"
printf '%s\n' '#include "tests/support/rig.h"' '#include "tests/support/helper.h"' \
  'int rig_run() { return helper_start(1); }' 'int rig_quiet() { return helper_other(); }' \
  >"$clone/tests/support/rig.cpp"
printf '%s\n' '#include "tests/support/helper.h"' '#include "tests/support/rig.h"' '' 'namespace {' \
  '// helper_start(0) named in a comment only' 'int through_here() { return helper_start(2); }' \
  'class Fix : public testing::Test {' 'protected:' '    void SetUp() override { rig_run(); }' '};' \
  '}  // namespace' '' 'TEST(A, Direct) { helper_start(3); }' 'TEST(A, ThroughLocal) { through_here(); }' \
  'TEST(A, ThroughRig) { rig_run(); }' 'TEST(A, NotAtAll) { rig_quiet(); }' 'TEST_F(Fix, ThroughFixture) {}' \
  'MADE_ROW(A, Made);' 'TEST_P(Par, Run) { helper_start(5); }' >"$clone/tests/a/a_test.cpp"
printf '%s\n' 'namespace {' 'int helper_start() { return 0; }' '}  // namespace' '' \
  'TEST(B, SameNameElsewhere) { helper_start(); }' >"$clone/tests/b/b_test.cpp"
# shellcheck disable=SC2016 # the scripts' own
{
  printf '%s\n' 'say_it() { echo "said: $1"; }' >"$clone/tests/scripts/shared.sh"
  printf '%s\n' '. "$(dirname "$0")/shared.sh"' 'say_it x' >"$clone/tests/scripts/x_test.sh"
  printf '%s\n' 'say_it() { echo "its own: $1"; }' 'say_it y' >"$clone/tests/scripts/y_test.sh"
  printf '%s\n' 'bash scripts/tool.sh' >"$clone/tests/scripts/z_test.sh"
  printf '%s\n' '. "$(dirname "$0")/prelude.sh"' 'echo tool' >"$clone/scripts/tool.sh"
  # A tool with no dot in its name, named by its path where it is run, and a
  # word like any other elsewhere.
  printf '%s\n' '#!/usr/bin/env bash' '. "$(dirname "$0")/../tests/scripts/shared.sh"' 'say_it tool' \
    >"$clone/scripts/say"
  printf '%s\n' 'bash scripts/say' >"$clone/tests/scripts/v_test.sh"
  printf '%s\n' 'echo "they say so"' >"$clone/tests/scripts/w_test.sh"
}
git init -q "$clone"
# The stand-in program's list, each test at the line its file defines it on,
# and a ctest entry for each.
listed=""
# (The two instances of a parameterised test are P/Par.Run/0 and /1.)
for at in A.Direct:a A.ThroughLocal:a A.ThroughRig:a A.NotAtAll:a Fix.ThroughFixture:a A.Made:a \
  P/Par.Run/0:a P/Par.Run/1:a B.SameNameElsewhere:b; do
  test=${at%:*} file=$clone/tests/${at#*:}/${at#*:}_test.cpp
  suite=${test%%.*} name=${test#*.}
  case $name in
    Made) pattern='^MADE_ROW(A, Made)' ;;
    Run/*) pattern='^TEST_P(Par, Run)' ;;
    *) pattern="^TEST[_F]*($suite, $name)" ;;
  esac
  line=$(grep -n "$pattern" "$file" | cut -d: -f1)
  listed+="{\"name\": \"$suite\", \"testsuite\": [{\"name\": \"$name\", \"file\": \"$file\", \"line\": $line}]},"
  printf 'add_test([=[%s]=] "%s" "--gtest_filter=%s")\n' "$test" "$fake/tests/fake_tests" "$test" \
    >>"$fake/CTestTestfile.cmake"
done
printf '{"name": "AllTests", "testsuites": [%s]}\n' "${listed%,}" >"$fake/listed.json"
# shellcheck disable=SC2016 # the stand-in's own
printf '%s\n' '#!/usr/bin/env bash' 'for arg; do' '  case $arg in' \
  "    --gtest_output=json:*) cp $(printf %q "$fake/listed.json") \"\${arg#--gtest_output=json:}\" ;;" \
  "    --gtest_filter=*) echo \"\${arg#--gtest_filter=}\" >>$(printf %q "$fake/ran") ;;" '  esac' 'done' \
  >"$fake/tests/fake_tests"
chmod +x "$fake/tests/fake_tests"
# The rows a selection lists, one a line, as the soak names them.
picks() { bash "$clone/scripts/soak.sh" --list -b "$fake" "$@" 2>"$tree/picks.err" | cut -f1; }
for case in \
  "uses:helper_start|gtest:fake_tests:A.Direct gtest:fake_tests:A.ThroughLocal gtest:fake_tests:A.ThroughRig gtest:fake_tests:Fix.ThroughFixture gtest:fake_tests:A.Made gtest:fake_tests:P/Par.Run/*" \
  "uses:tests/support/rig.cpp|gtest:fake_tests:A.ThroughRig gtest:fake_tests:A.NotAtAll gtest:fake_tests:Fix.ThroughFixture" \
  "uses:say_it|tests/scripts/v_test.sh tests/scripts/x_test.sh" \
  "uses:tests/scripts/shared.sh|tests/scripts/v_test.sh tests/scripts/x_test.sh" \
  "uses:scripts/prelude.sh|tests/scripts/z_test.sh"; do
  what=${case%%|*} want=${case#*|}
  got=$(picks "$what" | tr '\n' ' ')
  [ "${got% }" = "$want" ] || fail "$what: wanted the rows $want; got ${got:-none} ($(cat "$tree/picks.err"))"
done
rc=0
picks uses:no_such_helper_anywhere >/dev/null || rc=$?
[ $rc = 2 ] && grep -qF "'no_such_helper_anywhere' is used nowhere" "$tree/picks.err" ||
  fail "a helper no file names: wanted exit 2 saying so; got $rc: $(cat "$tree/picks.err")"
# Soaked: each row of the helper's run as the soak runs rows.
rc=0
said=$(bash "$clone/scripts/soak.sh" --idle -n 2 -b "$fake" uses:helper_start 2>&1) || rc=$?
[ $rc = 0 ] && grep -qF "soak: uses:helper_start: 6 rows use it" <<<"$said" &&
  [ "$(grep -c ": 2 passed, 0 failed of 2" <<<"$said")" = 6 ] ||
  fail "the soak of a helper's rows: wanted exit 0 and 6 rows passed twice; got $rc: $said"
ran=$(sort "$fake/ran" | uniq -c | awk '{ print $1 ":" $2 }' | tr '\n' ' ')
[ "$ran" = "2:A.Direct 2:A.Made 2:A.ThroughLocal 2:A.ThroughRig 2:Fix.ThroughFixture 2:P/Par.Run/* " ] ||
  fail "the soak of a helper's rows ran: $ran"

[ $failed = 0 ] || exit 1
echo "soak_test: passed"
