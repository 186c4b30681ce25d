#!/usr/bin/env bash
# What `make test` costs on the smallest machine CI may run on: a fresh clone of
# this checkout (or of REV) in a temporary folder, `make test` pinned to two
# cores with two jobs, then the wall time and the processor time it took, and
# each of its stages' (scripts/stage-cost.sh).
#   scripts/ci-cost.sh [--load] [--ci] [REV] [CORES]   (REV defaults to HEAD, CORES to 0,1)
# --load: a busy CI machine on purpose: `stress-ng --cpu N` (N the number of
# cores) runs pinned to the same cores for the whole run, so that every step
# shares its core with a processor-bound neighbour.
# --ci: the whole of `.ci/run` instead, as CI runs it (its jobs as many as the
# cores; the packages installed already, as on a CI machine's image), and
# the stages it prints at its end.
# Exits with make's (or .ci/run's) status; the clone is removed unless KEEP=1.
# The log is kept in the checkout's build-ci-cost/make-test.log (ignored by
# git), or where CI_COST_LOG names: never at a fixed name in a folder others
# may write in.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
here="$(cd "$(dirname "$0")/.." && pwd)"
load=0
ci=0
args=()
for a in "$@"; do
  case "$a" in
    --load) load=1 ;;
    --ci) ci=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    --*) echo "ci-cost: unknown option $a" >&2; exit 2 ;;
    *) args+=("$a") ;;
  esac
done
rev="${args[0]:-HEAD}"
cores="${args[1]:-0,1}"
jobs=$(( $(tr ',' '\n' <<<"$cores" | wc -l) ))
tmp="$(mktemp -d -t kestrova-ci-cost.XXXXXX)"
stress_pid=
# The load, the script's one job, ended by its job's number: bash signals a
# job only while it has not taken its status, so no other process given the
# load's id once it has ended is reached.
stop_load() {
  if [ -n "$stress_pid" ]; then
    kill %% 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=
  fi
}
cleanup() {
  stop_load
  [ "${KEEP:-0}" = 1 ] || rm -rf "$tmp"
}
trap cleanup EXIT
# make's log, kept after the clone goes: written beside its place and moved
# there, so that a link at the place is replaced, never written through.
kept_log=${CI_COST_LOG:-$here/build-ci-cost/make-test.log}
keep_log() {
  local part
  mkdir -p "$(dirname "$kept_log")" && part=$(mktemp "$(dirname "$kept_log")/.ci-cost-log.XXXXXX") || return 1
  if cat "$log" >"$part" && chmod "$(printf '%o' $((0666 & ~$(umask))))" "$part" && mv -fT "$part" "$kept_log"; then
    return 0
  fi
  rm -f "$part"
  return 1
}

git clone -q --no-hardlinks "$here" "$tmp/main"
git -C "$tmp/main" checkout -q "$(git -C "$here" rev-parse "$rev")"
# The test ROMs and the rest of shared/ are read in place beside the checkout.
ln -s "$(cd "$here/../shared" && pwd)" "$tmp/shared"

log="$tmp/make-test.log"
busy=""
[ "$load" = 1 ] && busy=", under stress-ng --cpu $jobs on the same cores"
# Each stage of the run adds itself to this record (make test's goals, and
# .ci/run's stages in a record of its own, which it prints at its end).
costs="$tmp/stage-costs"
: >"$costs"
if [ "$ci" = 1 ]; then
  what=".ci/run"
  run=("$tmp/main/.ci/run")
else
  what="make test"
  run=(make -C "$tmp/main" test JOBS="$jobs")
fi
echo "ci-cost: $what of $(git -C "$tmp/main" rev-parse --short HEAD) on cores $cores with JOBS=$jobs$busy (log: $log)"
if [ "$load" = 1 ]; then
  command -v stress-ng >/dev/null || { echo "ci-cost: --load needs stress-ng (scripts/install-deps.sh)" >&2; exit 2; }
  # It ends with this script, also when the script is killed.
  setpriv --pdeathsig KILL taskset -c "$cores" stress-ng --cpu "$jobs" --taskset "$cores" --quiet >"$tmp/stress-ng.log" 2>&1 &
  stress_pid=$!
fi
set +e
KESTROVA_STAGE_COSTS=$costs /usr/bin/time -f '%e %U %S' -o "$tmp/time" \
  taskset -c "$cores" "${run[@]}" >"$log" 2>&1
rc=$?
set -e
stop_load
# time writes "Command exited with non-zero status N" first when make failed.
read -r wall user sys < <(tail -n 1 "$tmp/time") || true
wall=${wall:-0} user=${user:-0} sys=${sys:-0}
tail -n 5 "$log"
# Where the time went: each tree's build steps (the sum of their times, from
# ninja's log) and each test run's length.
for tree in build build-asan build-tsan; do
  [ -f "$tmp/main/$tree/.ninja_log" ] || continue
  awk -v t="$tree" 'NR > 1 { s += ($2 - $1) / 1000; n++ } END { printf "ci-cost: %s: %d build steps, %.0f s of steps\n", t, n, s }' \
    "$tmp/main/$tree/.ninja_log"
done
grep -E '^Total Test time' "$log" | sed 's/^/ci-cost: ctest /' || true
# Each stage's wall and processor time: make test's goals, or the table
# .ci/run printed at its end.
if [ "$ci" = 1 ]; then
  sed -n '/^\.ci\/run: what each stage cost/,$p' "$log" | sed 's/^/ci-cost: /'
else
  echo "stage make-test $wall $user $sys $rc" >>"$costs"
  echo "ci-cost: what each stage cost (make test's goals above its own line):"
  bash "$here/scripts/stage-cost.sh" --table "$costs" | sed 's/^/ci-cost: /'
fi
if keep_log; then
  echo "ci-cost: the log is kept in $kept_log"
else
  echo "ci-cost: the log could not be kept in $kept_log" >&2
fi
printf 'ci-cost: %s: exit %d, wall %.0f s, processor %.0f s (user %.0f + system %.0f)%s\n' \
  "$what" "$rc" "$wall" "$(echo "$user + $sys" | bc)" "$user" "$sys" "${busy:+, loaded}"
if [ "$rc" -ne 0 ]; then
  grep -E 'FAILED|Failed|Error' "$log" | tail -n 20 || true
  KEEP=1
  echo "ci-cost: the clone is kept in $tmp"
fi
exit "$rc"
