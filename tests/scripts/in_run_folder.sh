# Sourced first by a script's self-test: the test runs again inside a run
# folder of the clone's .run-facts/ (held while it runs), so that a killed
# test leaves a dead run's folder there and nothing outside the clone. Sets
# `root` (the clone) and `tree` (the run folder).
root="$(cd "$(dirname "$0")/../.." && pwd -P)"
if [ -z "${KESTROVA_RUN_FOLDER:-}" ]; then
  mkdir -p "$root/.run-facts"
  exec bash "$root/scripts/run-facts.sh" hold "$root/.run-facts" bash "$0" "$@"
fi
tree=$KESTROVA_RUN_FOLDER
