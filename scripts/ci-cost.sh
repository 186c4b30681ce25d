#!/usr/bin/env bash
# What `make test` costs on the smallest machine CI may run on: a fresh clone of
# this checkout (or of REV) in a temporary folder, `make test` pinned to two
# cores with two jobs, then the wall time and the processor time it took.
#   scripts/ci-cost.sh [REV] [CORES]   (REV defaults to HEAD, CORES to 0,1)
# Exits with make's status; the clone is removed unless KEEP=1.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rev="${1:-HEAD}"
cores="${2:-0,1}"
jobs=$(( $(tr ',' '\n' <<<"$cores" | wc -l) ))
tmp="$(mktemp -d /tmp/kestrova-ci-cost.XXXXXX)"
cleanup() { [ "${KEEP:-0}" = 1 ] || rm -rf "$tmp"; }
trap cleanup EXIT

git clone -q --no-hardlinks "$here" "$tmp/main"
git -C "$tmp/main" checkout -q "$(git -C "$here" rev-parse "$rev")"
# The test ROMs and the rest of shared/ are read in place beside the checkout.
ln -s "$(cd "$here/../shared" && pwd)" "$tmp/shared"

log="$tmp/make-test.log"
echo "ci-cost: make test of $(git -C "$tmp/main" rev-parse --short HEAD) on cores $cores with JOBS=$jobs (log: $log)"
set +e
/usr/bin/time -f '%e %U %S' -o "$tmp/time" \
  taskset -c "$cores" make -C "$tmp/main" test JOBS="$jobs" >"$log" 2>&1
rc=$?
set -e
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
cp "$log" "${CI_COST_LOG:-/tmp/kestrova-ci-cost-last.log}" 2>/dev/null || true
printf 'ci-cost: exit %d, wall %.0f s, processor %.0f s (user %.0f + system %.0f)\n' \
  "$rc" "$wall" "$(echo "$user + $sys" | bc)" "$user" "$sys"
if [ "$rc" -ne 0 ]; then
  grep -E 'FAILED|Failed|Error' "$log" | tail -n 20 || true
  KEEP=1
  echo "ci-cost: the clone is kept in $tmp"
fi
exit "$rc"
