# Sourced first by a script's self-test: the test runs again inside a run
# folder of the clone's .run-facts/ (held while it runs), so that a killed
# test leaves a dead run's folder there and nothing outside the clone. Sets
# `root` (the clone) and `tree` (the run folder). A run folder the test was
# handed by whatever ran it (a held run of its own, another script's test) is
# not its own: only the run that this prelude started for this script is
# taken for it. Every process the test starts ends with it, however it ends
# (killed too, or its holder killed): run-facts end-with takes in whatever
# the test leaves and ends it.
root="$(cd "$(dirname "$0")/../.." && pwd -P)"
if [ -z "${KESTROVA_RUN_FOLDER:-}" ] || [ "${KESTROVA_RUN_FOLDER_OF:-}" != "$0" ]; then
  mkdir -p "$root/.run-facts"
  exec env KESTROVA_RUN_FOLDER_OF="$0" bash "$root/scripts/run-facts.sh" hold "$root/.run-facts" \
    bash "$root/scripts/run-facts.sh" end-with bash "$0" "$@"
fi
unset KESTROVA_RUN_FOLDER_OF
tree=$KESTROVA_RUN_FOLDER

# Ends the jobs this shell started that it has not yet taken the status of,
# and waits for them: bash signals a job by its number only while it has not
# taken its status, so a process given a reaped job's id is never reached (a
# kill by the id could reach it). What they started themselves ends with the
# test (above). For a test's end, however it ends.
end_jobs() {
  local line
  {
    while IFS= read -r line; do
      [[ $line =~ ^\[([0-9]+)\] ]] && kill -KILL "%${BASH_REMATCH[1]}"
    done <<<"$(jobs)"
    wait
  } 2>/dev/null || true
}
# Sends SIGNAL to this shell's job whose first process is PID, by its number
# as above (one whose status was taken already is not signalled).
signal_job() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)\][-+\ ]*\ $1\  ]] && kill -"$2" "%${BASH_REMATCH[1]}" 2>/dev/null
  done <<<"$(jobs -l)"
  return 0
}
# Ends that job with SIGNAL (SIGKILL when none is named) and waits for it
# (its end by the signal not said).
end_job() {
  { signal_job "$1" "${2:-KILL}"; wait "$1"; } 2>/dev/null || true
}
