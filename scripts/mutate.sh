#!/usr/bin/env bash
# Plants one change in a source file, rebuilds the test programs (and any other
# targets named) that the chosen tests run, runs those tests and says whether
# they caught it; the file is put back as it was afterwards, also when the
# build fails or the run is interrupted. Not part of `make test`.
#
#   scripts/mutate.sh [-b BUILD] [-t TARGET]... [-j JOBS] FILE CHANGE TESTS
#   scripts/mutate.sh -s [-b BUILD] FILE CHANGE SCRIPT
#
#   FILE    the source file to change, from the repository's root
#   CHANGE  a sed expression (`s/a/b/`, applied with sed -E), or @PATCH for a
#           patch file applied with `patch -p1`
#   TESTS   the ctest regular expression of the tests that should catch it
#   -b      the build tree (default build)
#   -t      a further target to rebuild (e.g. kestrova, for tests that run the
#           game build); may be repeated
#   -j      build jobs (default 4)
#   -s      the tests are a script's self-test: SCRIPT (run with bash from the
#           repository's root) catches the change when it fails; nothing is
#           built, and BUILD need not be configured
#
# The programs are built again once the file is back, so that none keeps the
# planted change.
# Prints one line: CAUGHT (some named test, or the script, failed), SURVIVED
# (all passed), NOT PLANTED (the change left the file as it was) or NOT BUILT
# (the change does not compile), with the failing tests; the whole log goes to
# $BUILD/mutate-logs/. Exit code: 0 caught, 1 survived, 2 anything else.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"

build=build
jobs=4
extra=()
script=0
while getopts "b:t:j:s" opt; do
  case $opt in
    b) build=$OPTARG ;;
    t) extra+=("$OPTARG") ;;
    j) jobs=$OPTARG ;;
    s) script=1 ;;
    *) sed -n '7,27p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 3 ]; then
  sed -n '7,27p' "$0" >&2
  exit 2
fi
file=$1 change=$2 tests=$3
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ -f "$file" ] || { echo "mutate: no file $file" >&2; exit 2; }
if [ $script = 1 ]; then
  [ -f "$tests" ] || { echo "mutate: no script $tests" >&2; exit 2; }
else
  [ -f "$build/CTestTestfile.cmake" ] || { echo "mutate: $build is no configured build tree" >&2; exit 2; }
fi
logs=$build/mutate-logs
mkdir -p "$logs"
log=$logs/$(basename "$file")-$(date +%Y%m%d-%H%M%S)-$$.log
backup=$(mktemp "${TMPDIR:-/tmp}/mutate-original.XXXXXX")
cp -p "$file" "$backup"

restored=0
programs=
restore() {
  [ $restored -eq 1 ] && return
  restored=1
  # Back as it was (a fresh time stamp, so that every build takes it again),
  # and the programs built from it again, so that no planted fault stays behind.
  cp "$backup" "$file"
  touch "$file"
  rm -f "$backup"
  if [ -n "$programs" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $programs "${extra[@]}" >> "$log" 2>&1 ||
      echo "mutate: rebuilding the restored $file failed (log $log)" >&2
  fi
}
trap restore EXIT
trap 'restore; echo "mutate: interrupted; $file restored" >&2; exit 130' INT TERM

# The test programs the named tests run: the targets to rebuild (the build
# tree's own; an entry that runs a script through python3 or sh names none).
found=
[ $script = 1 ] || found=$(cd "$build" && ctest -N -R "$tests" --show-only=json-v1 2>/dev/null |
  python3 -c 'import json, os, sys
tests = json.load(sys.stdin).get("tests", [])
tree = os.path.realpath(".") + os.sep
print(" ".join(sorted({os.path.basename(t["command"][0]) for t in tests
                       if t.get("command") and os.path.realpath(t["command"][0]).startswith(tree)})))')
if [ $script = 0 ] && [ -z "$found" ]; then
  echo "mutate: no test matches $tests in $build (build the test programs first)" >&2
  exit 2
fi

if [ "${change:0:1}" = "@" ]; then
  patch -p1 --quiet < "${change:1}" >> "$log" 2>&1 || { echo "NOT PLANTED  $file  $change (the patch does not apply)"; exit 2; }
else
  sed -E -i "$change" "$file"
fi
if cmp -s "$backup" "$file"; then
  echo "NOT PLANTED  $file  $change (nothing matched)"
  exit 2
fi
{ echo "== change in $file"; diff -u "$backup" "$file" || true; } >> "$log"
if [ $script = 1 ]; then
  status=0
  bash "$tests" >> "$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "CAUGHT       $file  $change  by: $tests  (log $log)"
    exit 0
  fi
  echo "SURVIVED     $file  $change  ($tests passed; log $log)"
  exit 1
fi
programs=$found

# shellcheck disable=SC2086
if ! cmake --build "$build" -j "$jobs" --target $programs "${extra[@]}" >> "$log" 2>&1; then
  echo "NOT BUILT    $file  $change  (log $log)"
  exit 2
fi
status=0
(cd "$build" && ctest -R "$tests" --no-tests=error --output-on-failure -j "$jobs") >> "$log" 2>&1 || status=$?
failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Failed.*/\1/p; s/^[[:space:]]*[0-9]* - \(.*\) (Timeout.*/\1/p; s/^[[:space:]]*[0-9]* - \(.*\) (SEGFAULT.*/\1/p; s/^[[:space:]]*[0-9]* - \(.*\) (Subprocess.*/\1/p' "$log" | tr '\n' ' ')
if [ $status -ne 0 ]; then
  echo "CAUGHT       $file  $change  by: ${failed:-(see log)}  (log $log)"
  exit 0
fi
echo "SURVIVED     $file  $change  ($tests passed; log $log)"
exit 1
