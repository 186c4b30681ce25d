# Sourced first by a script's self-test: the test runs again inside a run
# folder of the clone's .run-facts/ (held while it runs), so that a killed
# test leaves a dead run's folder there and nothing outside the clone. Sets
# `root` (the clone) and `tree` (the run folder). A run folder the test was
# handed by whatever ran it (a held run of its own, another script's test) is
# not its own: only the run that this prelude started for this script is
# taken for it.
root="$(cd "$(dirname "$0")/../.." && pwd -P)"
if [ -z "${KESTROVA_RUN_FOLDER:-}" ] || [ "${KESTROVA_RUN_FOLDER_OF:-}" != "$0" ]; then
  mkdir -p "$root/.run-facts"
  exec env KESTROVA_RUN_FOLDER_OF="$0" bash "$root/scripts/run-facts.sh" hold "$root/.run-facts" bash "$0" "$@"
fi
unset KESTROVA_RUN_FOLDER_OF
tree=$KESTROVA_RUN_FOLDER
