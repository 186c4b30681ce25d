#!/usr/bin/env bash
# What a stage costs (scripts/stage-cost.sh): a stage run whole counts the
# processor time of the processes under it (a grandchild's too) and its wall
# time, keeps its command's exit status and adds itself to the record; the
# goals of a make end their stages with a mark, each counting only what make
# ran since the mark before (the Makefile's own goals too, but not in a make
# another make started, nor with no record named); and the table prints a
# make's goals above the stage that ran it, the cost of the goal that failed
# as what that stage cost beyond them, and the sum of the stages alone. The
# tree is a run folder in the clone's .run-facts/.
#
#   bash tests/scripts/stage_cost_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
cost="$root/scripts/stage-cost.sh"
failed=0
fail() { echo "stage_cost_test: $*" >&2; failed=1; }
# A shell's commands that use 0.6 s of processor time, however busy the
# machine: its own user and system time, from its entry in /proc.
# shellcheck disable=SC2016 # the spinning shell's own
spinner='ticks=$(( $(getconf CLK_TCK) * 6 / 10 ))
while :; do
  for ((i = 0; i < 20000; i++)); do :; done
  read -r line </proc/$BASHPID/stat
  read -r -a f <<<"${line##*) }"
  [ $((f[11] + f[12])) -lt "$ticks" ] || break
done'
# Whether A >= B, as decimals.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 >= b + 0) }'; }
# A stage's figures from its record line: "WALL CPU RC".
figures() { awk -v n="$2" '$1 == "stage" && $2 == n { print $3, $4 + $5, $6 }' "$1"; }

record="$tree/record"
: >"$record"
# A grandchild's processor time is the stage's, and the command's exit status
# the stage's; a stage that waits costs its wall time and next to no
# processor time.
rc=0
KESTROVA_STAGE_COSTS=$record bash "$cost" spins bash -c 'bash -c "$0" & wait; exit 3' "$spinner" >"$tree/said" || rc=$?
[ $rc = 3 ] || fail "a stage whose command exited 3 exited $rc"
grep -qE '^stage spins: wall [0-9.]+ s, processor [0-9.]+ s \(user [0-9.]+ s, system [0-9.]+ s\), exit 3$' "$tree/said" ||
  fail "the stage did not say its cost: $(cat "$tree/said")"
KESTROVA_STAGE_COSTS=$record bash "$cost" waits sleep 0.6 >/dev/null
read -r wall cpu rc <<<"$(figures "$record" spins)"
at_least "$cpu" 0.6 && at_least "$wall" 0.6 || fail "the spinning stage's processor time $cpu s, wall $wall s: wanted 0.6 s at least"
read -r wall cpu rc <<<"$(figures "$record" waits)"
{ at_least "$wall" 0.6 && ! at_least "$cpu" 0.3; } || fail "the waiting stage's wall $wall s, processor $cpu s"

# A make's goals, each ending with a mark: the first spins, the second waits.
mkdir "$tree/make"
printf '%s\n' 'mark = @bash $(COST) --mark $(shell echo $$PPID) $@' \
  'spins:' '	@bash -c "$$SPINNER"' '	$(mark)' 'waits: spins' '	@sleep 0.6' '	$(mark)' \
  'fails: waits' '	@bash -c "$$SPINNER"; exit 1' '	$(mark)' >"$tree/make/Makefile"
: >"$record"
rc=0
KESTROVA_STAGE_COSTS=$record SPINNER=$spinner bash "$cost" make make -s -C "$tree/make" COST="$cost" fails \
  >"$tree/said" 2>&1 || rc=$?
[ $rc != 0 ] || fail "the make whose goal failed passed"
[ "$(awk '$1 == "mark" { print $3 }' "$record" | paste -sd' ')" = "spins waits" ] ||
  fail "the marks were not of the goals that ended, in order: $(cat "$record")"
bash "$cost" --table "$record" >"$tree/table"
# The table's rows: NAME WALL CPU [EXIT].
row() { awk -v n="$1" '$1 == n { print $2, $3, $4 }' "$tree/table"; }
read -r wall cpu _ <<<"$(row spins)"
at_least "$cpu" 0.6 || fail "the spinning goal's processor time $cpu s: $(cat "$tree/table")"
read -r wall cpu _ <<<"$(row waits)"
{ at_least "$wall" 0.6 && ! at_least "$cpu" 0.3; } || fail "the waiting goal counted more than its own: $(cat "$tree/table")"
read -r _ cpu _ <<<"$(row "(failed)")"
at_least "$cpu" 0.6 || fail "the goal that failed was not shown with its processor time: $(cat "$tree/table")"
read -r wall cpu rc <<<"$(row make)"
read -r all_wall all_cpu _ <<<"$(row all)"
[ "$rc" != 0 ] && [ "$all_cpu" = "$cpu" ] && [ "$all_wall" = "$wall" ] ||
  fail "the sum is not the stage's alone, or the stage's exit is not shown: $(cat "$tree/table")"

# The Makefile's goals mark where a record is named, in a make of their own;
# in a make another make started, and with no record, their recipes hold no
# mark. (The first make is one of its own also where this test runs under
# make test-scripts.)
: >"$record"
env -u MAKELEVEL -u MAKEFLAGS -u MFLAGS KESTROVA_STAGE_COSTS="$record" make -s -C "$root" test-layers >/dev/null
[ "$(awk '$1 == "mark" { print $3 }' "$record")" = test-layers ] ||
  fail "make test-layers did not mark its stage once: $(cat "$record")"
for env in "KESTROVA_STAGE_COSTS=$record MAKELEVEL=1" "-u KESTROVA_STAGE_COSTS"; do
  # shellcheck disable=SC2086 # the words of the environment
  said=$(env $env make -n -s -C "$root" test-layers 2>&1)
  [[ $said != *stage-cost* ]] || fail "make test-layers with $env marks its stage: $said"
done

[ $failed = 0 ] || exit 1
echo "stage_cost_test: passed"
