#!/usr/bin/env bash
# Speed of a change by the clock: builds bench/game_bench for a base commit and
# for the working tree (or a second commit) the same way as the shipped build
# (RelWithDebInfo, link-time optimisation), runs the two alternately on one
# pinned core for several rounds, and prints each benchmark's median frames per
# second for base and head and the ratio head/base.
#
# On a shared machine the runs of one side spread widely; besides the ratio of
# the medians it prints "paired", the median of each round's head/base (the two
# runs of a round meet much the same load), and each side's range. Run as root,
# the runs get a higher scheduling priority (nice -10) on their core.
#
#   scripts/bench-compare.sh [options] BASE [HEAD]
#
#   BASE, HEAD    commits (any name git understands); without HEAD the working
#                 tree as it stands, uncommitted edits included
#   --core N      the core both programs run on (taskset -c N); default 5, or
#                 the last core where there are fewer
#   --rounds N    rounds of one base run and one head run of each benchmark,
#                 the order swapped every round; default 5
#   --jobs N      build jobs; default 2
#   --filter RE   only the benchmarks whose names match RE
#                 (google benchmark's --benchmark_filter)
#   --build-only  build both, run nothing
#
# Commits are built in cached git worktrees, one per commit, under
# $KESTROVA_BENCH_CACHE (default the user's own cache folder,
# ${XDG_CACHE_HOME:-~/.cache}/kestrova-bench/<commit>/{src,build});
# the working tree in build-bench/head beside its sources. A cached build is
# brought up to date by ninja, so a second comparison against the same base
# costs no base build.
set -euo pipefail
. "$(dirname "$0")/prelude.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit "${1:-2}"; }

cores=$(nproc)
core=$((cores > 5 ? 5 : cores - 1))
rounds=5
jobs=2
filter=.
build_only=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --core) core=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    -h|--help) usage 0 ;;
    --*) echo "bench-compare: unknown option $1" >&2; usage ;;
    *) args+=("$1"); shift ;;
  esac
done
[ ${#args[@]} -ge 1 ] && [ ${#args[@]} -le 2 ] || usage
case "$rounds" in ''|*[!0-9]*|0) echo "bench-compare: --rounds takes a positive number" >&2; exit 2 ;; esac

top=$(git rev-parse --show-toplevel)
cache=${KESTROVA_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova-bench}
# The test ROMs are read in place; a cached worktree elsewhere must be told where.
roms=${KESTROVA_TESTROMS_DIR:-$top/../shared/testroms}
roms=$(cd "$roms" && pwd) || { echo "bench-compare: no test ROM folder at $roms" >&2; exit 1; }

resolve() {
  git -C "$top" rev-parse --verify --quiet "$1^{commit}" ||
    { echo "bench-compare: no commit $1" >&2; exit 1; }
}

# Sources of a commit in its cached worktree; prints the folder.
worktree_for() {
  local sha=$1 src=$cache/$1/src
  if [ ! -e "$src/.git" ] || [ "$(git -C "$src" rev-parse HEAD 2>/dev/null)" != "$sha" ]; then
    rm -rf "$src"
    git -C "$top" worktree prune
    mkdir -p "$cache/$sha"
    git -C "$top" worktree add --detach --quiet "$src" "$sha" >&2
  fi
  echo "$src"
}

# Configures (once) and builds game_bench the shipped way.
build() {
  local src=$1 out=$2
  if [ ! -f "$out/build.ninja" ]; then
    cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_LTO=ON \
      -DKESTROVA_TESTROMS_DIR="$roms" >"$out.configure.log" 2>&1 ||
      { cat "$out.configure.log" >&2; echo "bench-compare: configuring $src failed" >&2; exit 1; }
  fi
  echo "bench-compare: building game_bench in $out" >&2
  ninja -C "$out" -j"$jobs" game_bench >"$out.build.log" 2>&1 ||
    { tail -n 40 "$out.build.log" >&2; echo "bench-compare: building $src failed" >&2; exit 1; }
  [ -x "$out/bench/game_bench" ] || { echo "bench-compare: $out/bench/game_bench missing" >&2; exit 1; }
}

base_sha=$(resolve "${args[0]}")
base_src=$(worktree_for "$base_sha")
mkdir -p "$cache/$base_sha"
build "$base_src" "$cache/$base_sha/build"
base_bin=$cache/$base_sha/build/bench/game_bench

if [ ${#args[@]} -eq 2 ]; then
  head_sha=$(resolve "${args[1]}")
  head_src=$(worktree_for "$head_sha")
  build "$head_src" "$cache/$head_sha/build"
  head_bin=$cache/$head_sha/build/bench/game_bench
  head_name=$(git -C "$top" rev-parse --short "$head_sha")
else
  mkdir -p "$top/build-bench"
  build "$top" "$top/build-bench/head"
  head_bin=$top/build-bench/head/bench/game_bench
  head_name="working tree ($(git -C "$top" rev-parse --short HEAD)$(git -C "$top" diff --quiet HEAD -- 2>/dev/null || echo ', with edits'))"
fi
[ "$build_only" = 1 ] && exit 0

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT

# One run of one benchmark on the pinned core; its JSON report is kept.
run() {
  local which=$1 bin=$2 round=$3 name=$4
  "${boost[@]}" taskset -c "$core" "$bin" --benchmark_format=json --benchmark_filter="^$name\$" \
    >"$runs/$which.$round.$name.json" 2>"$runs/$which.$round.$name.err" ||
    { cat "$runs/$which.$round.$name.err" >&2; echo "bench-compare: $bin failed" >&2; exit 1; }
}

# Where allowed, the runs get a higher scheduling priority, so that other work on
# a busy machine is moved off their core rather than sharing it with them.
boost=()
if [ "$(id -u)" = 0 ]; then boost=(nice -n -10); fi

# The benchmarks both programs have, in the head's order. Each round runs each
# of them in base and head back to back, so that a change in the machine's load
# meets both sides alike.
names=$("$head_bin" --benchmark_list_tests=true --benchmark_filter="$filter")
base_names=$("$base_bin" --benchmark_list_tests=true --benchmark_filter="$filter")
names=$(for n in $names; do grep -qx "$n" <<<"$base_names" && echo "$n"; done || true)
[ -n "$names" ] || { echo "bench-compare: no benchmark in both programs matches $filter" >&2; exit 1; }

echo "base $(git -C "$top" rev-parse --short "$base_sha")  head $head_name  core $core  rounds $rounds" >&2
for ((r = 1; r <= rounds; ++r)); do
  for n in $names; do
    if ((r % 2)); then run base "$base_bin" "$r" "$n"; run head "$head_bin" "$r" "$n"
    else run head "$head_bin" "$r" "$n"; run base "$base_bin" "$r" "$n"; fi
  done
  echo "  round $r of $rounds done" >&2
done

# "round name frames_per_second" for every run of one side.
rates() {
  local f
  for f in "$runs/$1".*.json; do
    awk -v r="$(basename "$f" | cut -d. -f2)" '
      /"name":/ { gsub(/[",]/, "", $2); name = $2 }
      /"frames_per_second":/ { gsub(/,/, "", $2); print r, name, $2 }' "$f"
  done
}
rates base >"$runs/base.rates"
rates head >"$runs/head.rates"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f-%.0f", lo, hi }'; }
side() { awk -v n="$2" '$2 == n { print $3 }' "$runs/$1.rates"; }
# head/base of the two runs of each round: the load the pair met is much the same.
paired() {
  awk -v n="$1" 'FNR == 1 { side++ } $2 == n { v[side, $1] = $3 }
    END { for (k in v) { split(k, p, SUBSEP); if (p[1] == 1 && v[2, p[2]] > 0 && v[1, p[2]] > 0) print v[2, p[2]] / v[1, p[2]] } }' \
    "$runs/base.rates" "$runs/head.rates"
}

echo "frames per second, median of $rounds runs each; head/base is the ratio of the medians," >&2
echo "paired the median of each round's head/base" >&2
printf '%-28s %10s %10s %9s %7s   %-11s %-11s\n' benchmark "base fps" "head fps" head/base paired "base range" "head range"
for name in $names; do
  b=$(side base "$name" | median); h=$(side head "$name" | median); p=$(paired "$name" | median)
  br=$(side base "$name" | range); hr=$(side head "$name" | range)
  awk -v n="$name" -v b="$b" -v h="$h" -v p="$p" -v br="$br" -v hr="$hr" 'BEGIN {
    ratio = (b > 0 && h > 0) ? sprintf("%.3f", h / b) : "-"
    printf "%-28s %10.1f %10.1f %9s %7.3f   %-11s %-11s\n", n, b, h, ratio, p, br, hr }'
done
