#!/usr/bin/env bash
# Runs the named rows again and again on two busy cores, as a small CI machine
# with a neighbour would run them, and says how they fared: passes, failures
# and the slowest run. A row that fails here would fail some run of CI.
#
#   scripts/soak.sh [-n RUNS] [-b BUILD] [-c CORES] [--idle] [--list] ROW...
#
#   ROW     ctest:REGEX             the ctest tests REGEX names, in BUILD
#           gtest:PROGRAM:FILTER    one test program of BUILD/tests with a
#                                   GoogleTest filter (PROGRAM app_tests, ...)
#           a path ending in .sh or .py: that script, run from the checkout
#           uses:NAME               every row that calls NAME (a function,
#                                   type or constant of the tests' helpers or
#                                   of the program, a function of the scripts'
#                                   shared parts), directly or through helpers
#                                   that call it: each GoogleTest test of
#                                   BUILD's programs, each script row of
#                                   tests/scripts (scripts/soak_rows.py)
#           uses:FILE               every row that calls what FILE (a path from
#                                   the checkout's root: tests/support/...,
#                                   tests/scripts/..., scripts/prelude.sh)
#                                   defines, the same way
#   -n      runs of each row (default 30)
#   -b      the build tree the rows run in (default build; build-asan runs them
#           under the sanitizers, with the leak check off, as `make test-asan`
#           runs the rows that open a display: a soak looks for rows that fail
#           on a busy machine, which a leak does not make)
#   -c      the cores everything is pinned to (default 0,1)
#   --idle  no load beside the rows (to tell a slow row from a racy one)
#   --list  prints the rows the ROWs name, one a line (a uses: row's with what
#           they call it through), and soaks nothing
#
# The load is `stress-ng --cpu N` pinned to the same cores (N the number of
# cores named), for the whole soak. A failed run's output is kept in
# BUILD/soak-logs/ (the newest ten of each row); nothing is written elsewhere.
# The load and every process of the run under way end with the soak, also
# when it is killed; SIGTERM or SIGINT ends the run under way at once, and
# the soak with it. While a run goes on its output lies in a run folder of the
# soak's own in BUILD/soak-logs, held while the soak lives: one a killed soak
# left is a dead run's, which the next soak there removes.
# Exit code: 0 when every run of every row passed, 1 when any failed, 2 for a
# usage error (a uses: that names nothing, or finds no row, too; 130 or 143
# when ended by SIGINT or SIGTERM).
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
here="$(cd "$(dirname "$0")/.." && pwd)"
args=("$@")
runs=30
build=build
cores=0,1
load=1
list=0
rows=()
usage() { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    -n) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    -b) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    -c) [ $# -ge 2 ] || usage; cores=$2; shift 2 ;;
    --idle) load=0; shift ;;
    --list) list=1; shift ;;
    -h|--help) usage ;;
    --) shift; rows+=("$@"); break ;;
    -*) echo "soak: unknown option $1" >&2; exit 2 ;;
    *) rows+=("$1"); shift ;;
  esac
done
[ ${#rows[@]} -gt 0 ] || usage
case $runs in ''|*[!0-9]*|0) echo "soak: -n wants a count of runs, not '$runs'" >&2; exit 2 ;; esac
case $cores in ''|*[!0-9,-]*) echo "soak: -c wants cores as taskset names them (0,1), not '$cores'" >&2; exit 2 ;; esac
case $build in /*) ;; *) build="$here/$build" ;; esac
ncores=$(taskset -c "$cores" nproc)

# A row as the command that runs it once (added to cmds), checked before any
# load starts.
row_command() {
  local row=$1 regex rest program filter script
  case $row in
    ctest:*)
      [ -f "$build/CTestTestfile.cmake" ] || { echo "soak: $build is no configured build tree" >&2; exit 2; }
      regex=${row#ctest:}
      if ! (cd "$build" && ctest -N -R "$regex" | grep '^ *Test *#' >/dev/null); then
        echo "soak: no ctest test matches '$regex' in $build" >&2
        exit 2
      fi
      cmds+=("cd $(printf %q "$build") && ctest --output-on-failure -R $(printf %q "$regex")") ;;
    gtest:*:*)
      rest=${row#gtest:}
      program=${rest%%:*}
      filter=${rest#*:}
      [ -x "$build/tests/$program" ] || { echo "soak: no test program $build/tests/$program" >&2; exit 2; }
      cmds+=("$(printf %q "$build/tests/$program") --gtest_filter=$(printf %q "$filter")") ;;
    *.sh|*.py)
      script=$row
      case $script in /*) ;; *) script="$here/$script" ;; esac
      [ -f "$script" ] || { echo "soak: no script $row" >&2; exit 2; }
      case $script in
        *.sh) cmds+=("cd $(printf %q "$here") && bash $(printf %q "$script")") ;;
        *) cmds+=("cd $(printf %q "$here") && python3 $(printf %q "$script")") ;;
      esac ;;
    *) echo "soak: '$row' is no row (ctest:REGEX, gtest:PROGRAM:FILTER, a script or uses:WHAT)" >&2; exit 2 ;;
  esac
}
# The rows a uses: row names are found once the soak holds its run folder.
cmds=()
for row in "${rows[@]}"; do
  case $row in
    uses:*)
      [ -n "${row#uses:}" ] || { echo "soak: '$row' names no helper" >&2; exit 2; }
      [ -f "$build/CTestTestfile.cmake" ] || { echo "soak: $build is no configured build tree" >&2; exit 2; }
      command -v python3 >/dev/null || { echo "soak: a uses: row needs python3" >&2; exit 2; } ;;
    *) row_command "$row" ;;
  esac
done

if [ $load -eq 1 ] && [ $list = 0 ] && ! command -v stress-ng >/dev/null; then
  echo "soak: stress-ng is not installed (scripts/install-deps.sh test)" >&2
  exit 2
fi
logs="$build/soak-logs"
# The soak runs again in a run folder of its own in the logs' folder, which
# its holder sweeps of dead soaks' folders first. Killed, the holder takes the
# soak with it; SIGTERM and SIGINT sent to it reach the soak.
if [ "${KESTROVA_SOAK_HELD:-}" != 1 ]; then
  mkdir -p "$logs"
  exec env KESTROVA_SOAK_HELD=1 bash "$here/scripts/run-facts.sh" hold "$logs" bash "$0" ${args[@]+"${args[@]}"}
fi
unset KESTROVA_SOAK_HELD
running=$KESTROVA_RUN_FOLDER
unset KESTROVA_RUN_FOLDER

# A uses: row as the rows that call what it names, each once; the others as
# they are.
picked=()
for row in "${rows[@]}"; do
  case $row in
    uses:*)
      what=${row#uses:}
      rc=0
      found=$(python3 "$here/scripts/soak_rows.py" --build "$build" --scratch "$running" --why "$what") || rc=$?
      [ $rc = 0 ] || { echo "soak: $row names nothing the rows could use" >&2; exit 2; }
      count=0
      while IFS=$'\t' read -r one why; do
        [ -n "$one" ] || continue
        count=$((count + 1))
        if [ $list = 1 ]; then printf '%s\t%s\n' "$one" "$why"; fi
        picked+=("$one")
      done <<<"$found"
      echo "soak: $row: $count rows use it" >&2 ;;
    *)
      if [ $list = 1 ]; then printf '%s\n' "$row"; fi
      picked+=("$row") ;;
  esac
done
[ $list = 0 ] || exit 0
rows=()
for row in "${picked[@]}"; do
  for seen in ${rows[@]+"${rows[@]}"}; do [ "$seen" != "$row" ] || continue 2; done
  rows+=("$row")
done
[ ${#rows[@]} -gt 0 ] || { echo "soak: no row to soak" >&2; exit 2; }
cmds=()
for row in "${rows[@]}"; do
  row_command "$row"
done
# The rows' SIGINT and SIGQUIT as the soak's caller left them (bash ignores
# both in a command it starts in the background, as the runs are started).
caller_signals=()
for sig in INT QUIT; do
  if [ -n "$(trap -p "$sig")" ]; then caller_signals+=("--ignore-signal=$sig"); else caller_signals+=("--default-signal=$sig"); fi
done

# At its end the soak ends its jobs (the load, the run under way) with
# SIGTERM, by their numbers, which bash signals only while it has not taken
# their status (no other process given a reaped job's id is reached), and
# waits for them.
finish() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)\] ]] && kill -TERM "%${BASH_REMATCH[1]}" 2>/dev/null
  done <<<"$(jobs)"
  wait 2>/dev/null || true
}
trap finish EXIT
trap 'trap "" INT TERM; exit 130' INT
trap 'trap "" INT TERM; exit 143' TERM
if [ $load -eq 1 ]; then
  # The load ends with the soak, also when the soak is killed.
  setpriv --pdeathsig KILL taskset -c "$cores" stress-ng --cpu "$ncores" --quiet >/dev/null 2>&1 &
fi

# The sanitizer tree's rows run without the leak check (Mesa, X and D-Bus keep
# allocations for the life of the process, and `make test` checks leaks).
env_for_build=()
if grep -qs 'KESTROVA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  env_for_build=(ASAN_OPTIONS=detect_leaks=0)
fi

failed_any=0
for i in "${!rows[@]}"; do
  row=${rows[$i]}
  cmd=${cmds[$i]}
  pass=0 fail=0 slowest=0 slowest_run=0
  for ((run = 1; run <= runs; run++)); do
    out=$(mktemp "$running/running.XXXXXX")
    start=$(date +%s%N)
    rc=0
    # Every process of the run ends with it, and with the soak, also when the
    # soak is killed (run-facts end-with, which ends with its parent). It runs
    # in the background, so that SIGTERM or SIGINT is taken at once (bash
    # takes one only after the command it waits in the foreground ends).
    setpriv --pdeathsig KILL bash "$here/scripts/run-facts.sh" end-with env "${caller_signals[@]}" \
      ${env_for_build[@]+"${env_for_build[@]}"} taskset -c "$cores" bash -c "$cmd" >"$out" 2>&1 </dev/null &
    wait $! || rc=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ "$ms" -gt "$slowest" ]; then slowest=$ms slowest_run=$run; fi
    if [ $rc -eq 0 ]; then
      pass=$((pass + 1))
      rm -f "$out"
    else
      fail=$((fail + 1))
      name=$(printf '%s' "$row" | tr -c 'A-Za-z0-9._-' '_' | cut -c1-80)
      mv "$out" "$logs/$name.run$run.log"
      # The newest ten failures of the row are kept.
      ls -t "$logs/$name".run*.log 2>/dev/null | tail -n +11 | while IFS= read -r old; do rm -f -- "$old"; done
      echo "soak: $row: run $run failed (exit $rc, $ms ms): $logs/$name.run$run.log" >&2
    fi
  done
  [ $fail -eq 0 ] || failed_any=1
  printf 'soak: %s: %d passed, %d failed of %d on cores %s%s; slowest run %d.%03d s (run %d)\n' \
    "$row" "$pass" "$fail" "$runs" "$cores" "$([ $load -eq 1 ] && echo " beside stress-ng --cpu $ncores" || echo ", idle")" \
    $((slowest / 1000)) $((slowest % 1000)) "$slowest_run"
done
exit $failed_any
