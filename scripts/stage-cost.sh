#!/usr/bin/env bash
# What each stage of a test run costs: its wall time, and its processor time
# (user and system time of the stage's processes, each counted once its
# parent has taken its status; a process left to the machine's first process
# is not counted). A stage says so in one line as it ends:
#
#   stage NAME: wall W s, processor P s (user U s, system S s), exit RC
#
# and, where KESTROVA_STAGE_COSTS names a file (.ci/run's record, in the
# clone), adds itself to that file, which `--table` prints at the run's end,
# a line a stage.
#
#   scripts/stage-cost.sh NAME COMMAND [ARG...]
#       runs COMMAND as stage NAME; exits with its status
#   scripts/stage-cost.sh --mark MAKE NAME
#       ends stage NAME of make process MAKE (a line of a goal's recipe: the
#       Makefile hands it make's id): the stage is everything make ran since
#       its previous mark, or since it started. Does nothing where
#       KESTROVA_STAGE_COSTS names no file.
#   scripts/stage-cost.sh --table FILE
#       every stage FILE holds: a make's goals, each a line, above the stage
#       that ran the make (the goal that failed, "(failed)", with what that
#       stage cost beyond them), and the sum of the stages of the run
set -euo pipefail
. "$(dirname "$0")/prelude.sh"

usage() { sed -n '13,24p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
named() {
  case $1 in '' | *[!A-Za-z0-9._-]*) echo "stage-cost: a stage's name is letters, digits, '.', '_' and '-', not '$1'" >&2; exit 2 ;; esac
}
tick=$(getconf CLK_TCK)
# The seconds since the machine started (a clock no change of the date
# moves), into `now`.
clock() { read -r now _ </proc/uptime; }
# The processor time of the children process PID has taken the status of, in
# clock ticks, into `user` and `sys`, and its start (ticks since the machine
# started) into `began`: the fields after the name in its entry in /proc.
children() {
  local line
  local -a f
  read -r line <"/proc/$1/stat"
  read -r -a f <<<"${line##*) }"
  user=${f[13]} sys=${f[14]} began=${f[19]}
}
# The stage's line, from NAME WALL USER SYSTEM RC.
say() {
  awk -v n="$1" -v w="$2" -v u="$3" -v s="$4" -v rc="$5" \
    'BEGIN { printf "stage %s: wall %.1f s, processor %.1f s (user %.1f s, system %.1f s), exit %d\n", n, w, u + s, u, s, rc }'
}

case $1 in
  --table)
    [ $# = 2 ] || usage
    # "stage NAME WALL USER SYSTEM RC": a stage run whole; "mark MAKE NAME
    # UPTIME USER SYSTEM" a make's stage ended, its figures since the make
    # began (MAKE "PID-START", START in clock ticks).
    awk -v tick="$tick" '
      function row(name, wall, cpu, rc) { printf "%-24s %8.0f %12.0f %6s\n", name, wall, cpu, rc }
      BEGIN { printf "%-24s %8s %12s %6s\n", "stage", "wall s", "processor s", "exit" }
      $1 == "mark" && NF == 6 {
        id = $2; split(id, p, "-")
        if (!(id in at)) { at[id] = p[2] / tick; cpu[id] = 0 }
        row("  " $3, $4 - at[id], ($5 + $6) / tick - cpu[id], "")
        inner_wall += $4 - at[id]; inner += ($5 + $6) / tick - cpu[id]
        at[id] = $4; cpu[id] = ($5 + $6) / tick
      }
      $1 == "stage" && NF == 6 {
        if ($6 != 0 && inner_wall > 0) row("  (failed)", $3 - inner_wall, $4 + $5 - inner, "")
        inner = inner_wall = 0
        row($2, $3, $4 + $5, $6); wall += $3; all += $4 + $5
      }
      END { row("all", wall, all, "") }' "$2"
    ;;
  --mark)
    [ $# = 3 ] || usage
    named "$3"
    [ -n "${KESTROVA_STAGE_COSTS:-}" ] || exit 0
    children "$2"
    clock
    id="$2-$began"
    : >>"$KESTROVA_STAGE_COSTS"
    # The stage's figures, since the make's previous mark or its start.
    read -r wall u s < <(awk -v id="$id" -v now="$now" -v began="$began" -v u="$user" -v s="$sys" -v tick="$tick" '
      BEGIN { at = began / tick; u0 = 0; s0 = 0 }
      $1 == "mark" && $2 == id { at = $4; u0 = $5; s0 = $6 }
      END { printf "%.1f %.1f %.1f\n", now - at, (u - u0) / tick, (s - s0) / tick }' "$KESTROVA_STAGE_COSTS")
    say "$3" "$wall" "$u" "$s" 0
    echo "mark $id $3 $now $user $sys" >>"$KESTROVA_STAGE_COSTS" ||
      echo "stage-cost: the stage could not be added to $KESTROVA_STAGE_COSTS" >&2
    ;;
  *)
    name=$1
    named "$name"
    shift
    children $$
    user0=$user sys0=$sys
    clock
    start=$now
    rc=0
    "$@" || rc=$?
    clock
    children $$
    read -r wall u s < <(awk -v w="$(awk -v a="$start" -v b="$now" 'BEGIN { print b - a }')" \
      -v u="$((user - user0))" -v s="$((sys - sys0))" -v tick="$tick" \
      'BEGIN { printf "%.1f %.1f %.1f\n", w, u / tick, s / tick }')
    say "$name" "$wall" "$u" "$s" "$rc"
    if [ -n "${KESTROVA_STAGE_COSTS:-}" ]; then
      echo "stage $name $wall $u $s $rc" >>"$KESTROVA_STAGE_COSTS" ||
        echo "stage-cost: the stage could not be added to $KESTROVA_STAGE_COSTS" >&2
    fi
    exit "$rc"
    ;;
esac
