# shellcheck shell=bash
# The scripts' one wait, sourced by their self-tests: a wait lasts at most a
# number of seconds by the clock (a count of looks stretches with a busy
# machine), and one that ends unmet says what it waited for, how long, and
# what it saw last, on the error output, named by the script that waited.
#
#   wait_until SECONDS WHAT COMMAND [ARG]...
#       runs COMMAND every 50 ms until it exits 0; 0 then, with what it
#       printed (its output and error output) in `saw`; 1 when SECONDS have
#       passed first, said with what COMMAND printed at its last look and
#       its exit status.
#   read_within SECONDS WHAT FIFO VARIABLE [PID]
#       one line from FIFO into VARIABLE (without its line feed), the FIFO
#       opened for reading and writing so that the open itself never waits
#       for a writer; 0 once a whole line came; 1 when SECONDS have passed
#       first, or process PID (the writer, when named) has ended (a zombie
#       waiting for its status to be taken has: run-facts' word), said with
#       what came of a line.
# Neither leaves a process or a descriptor behind.

# Microseconds on the clock (any locale's decimal mark taken out).
bounded_wait_now() { printf '%s\n' "${EPOCHREALTIME//[!0-9]/}"; }

# Whether process PID may still run, as scripts/run-facts.sh judges it (one
# that cannot be judged may).
bounded_wait_runs() {
  local facts rc=0
  facts=$(bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/run-facts.sh" which 2>/dev/null) || return 0
  "$facts" runs "$1" >/dev/null 2>&1 || rc=$?
  [ $rc != 1 ]
}

# Says WHY, named by the script that sourced this.
bounded_wait_said() { printf '%s: %s\n' "$(basename "$0" .sh)" "$1" >&2; }

# What a look saw, as a message shows it: "nothing" for no text.
bounded_wait_shown() {
  if [ -z "$1" ]; then echo "nothing"; else printf "'%s'\n" "$1"; fi
}

wait_until() {
  local bw_seconds=$1 bw_what=$2 bw_start bw_rc
  shift 2
  bw_start=$(bounded_wait_now)
  while :; do
    bw_rc=0
    saw=$("$@" 2>&1) || bw_rc=$?
    [ $bw_rc != 0 ] || return 0
    if (($(bounded_wait_now) - bw_start >= bw_seconds * 1000000)); then
      bounded_wait_said "waited $bw_seconds s for $bw_what; the last look saw $(bounded_wait_shown "$saw") (exit $bw_rc)"
      return 1
    fi
    sleep 0.05
  done
}

# One slice of read_within's read, of SECONDS at the most: what came is added
# to its bw_got; 0 once a line feed came (read keeps what came of a line when
# it times out, and the rest follows in the next slice).
bounded_wait_slice() {
  local part="" rc=0
  IFS= read -r -t "$1" -u "$bw_fd" part || rc=$?
  bw_got+=$part
  return $rc
}

read_within() {
  local bw_seconds=$1 bw_what=$2 bw_fifo=$3 bw_variable=$4 bw_writer=${5:-} bw_start bw_fd bw_got="" bw_why=""
  bw_start=$(bounded_wait_now)
  if ! exec {bw_fd}<>"$bw_fifo"; then
    bounded_wait_said "cannot open $bw_fifo to wait for $bw_what"
    return 1
  fi
  until bounded_wait_slice 0.1; do
    if [ -n "$bw_writer" ] && ! bounded_wait_runs "$bw_writer"; then
      # What it wrote before it ended is read first.
      ! bounded_wait_slice 0.01 || break
      bw_why="process $bw_writer, which was to write $bw_what on $bw_fifo, ended after $(( ($(bounded_wait_now) - bw_start) / 1000000 )) s"
    elif (($(bounded_wait_now) - bw_start >= bw_seconds * 1000000)); then
      bw_why="waited $bw_seconds s for $bw_what on $bw_fifo"
    fi
    if [ -n "$bw_why" ]; then
      exec {bw_fd}<&-
      printf -v "$bw_variable" '%s' "$bw_got"
      bounded_wait_said "$bw_why; what came of a line: $(bounded_wait_shown "$bw_got")"
      return 1
    fi
  done
  exec {bw_fd}<&-
  printf -v "$bw_variable" '%s' "$bw_got"
}
