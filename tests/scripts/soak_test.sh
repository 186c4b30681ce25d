#!/usr/bin/env bash
# The soak (scripts/soak.sh) on rows of its own, without the load: a row whose
# runs pass makes it exit 0, one whose runs fail makes it exit 1, saying so,
# with each failed run's output kept. A soak sent SIGTERM while a run goes on
# that never ends by itself ends at once (exit 143), and so does everything
# the run started, in a session of its own too, leaving nothing in its logs'
# folder; a soak killed (SIGKILL) takes the run's processes with it, and the
# run folder it held there is removed by the next soak. Every wait is bounded
# in seconds and says what it saw (tests/scripts/bounded_wait.sh). The tree is
# a run folder in the clone's .run-facts/, so a killed test leaves a dead
# run's folder there and nothing outside the clone.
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

[ $failed = 0 ] || exit 1
echo "soak_test: passed"
