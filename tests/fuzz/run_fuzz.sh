#!/bin/bash
# Runs every fuzz target listed in a fuzz tree's fuzz_targets.txt for a bounded
# number of inputs, each over a copy of its seed corpus in a temporary folder
# (the committed corpus is never written). Exits 1 when any target crashed; its
# log and the input that crashed it are kept under the tree's fuzz-findings/.
# usage: run_fuzz.sh BUILD_DIR [RUNS] [SECONDS_PER_TARGET]
set -u
build=$1
runs=${2:-100000}
seconds=${3:-4}
list=$build/fuzz_targets.txt
if [ ! -f "$list" ]; then
  echo "fuzz: no $list (configure the tree with -DKESTROVA_FUZZ=ON)" >&2
  exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
failed=0
while read -r name exe corpus; do
  [ -n "$name" ] || continue
  mkdir -p "$work/$name"
  if [ -d "$corpus" ]; then cp -R "$corpus/." "$work/$name/"; fi
  if (cd "$work" && "$exe" -runs="$runs" -max_total_time="$seconds" -close_fd_mask=1 \
        -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1); then
    echo "fuzz: $name: $(grep -E '^(Done|#[0-9]+[[:space:]]+DONE)' "$work/$name.log" | tail -n 1)"
  else
    failed=1
    mkdir -p "$findings"
    cp "$work/$name.log" "$findings/"
    cp "$work/$name"-* "$findings/" 2>/dev/null
    echo "fuzz: $name FAILED; log and input in $findings" >&2
    tail -n 40 "$work/$name.log" >&2
  fi
done <"$list"
exit $failed
