#!/usr/bin/env bash
# Times a complete scan (tree file written, formatted and sized) on a generated tree of
# 20,000 directories and 200,000 files against `du -sx` and `gdu -n -x -p` on the same tree,
# and again on a tree ten times as large for the scaling ratio. Medians of RUNS runs, taken
# interleaved after one warm-up run of each, so that every tool sees a warm cache.
#
#   bench/run_scan_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=7 BENCH_DIR=/some/disk KEEP=1 bench/run_scan_bench.sh build-scan
#
# The trees go to BENCH_DIR (default: a new directory under /tmp) and are removed afterwards
# unless KEEP=1. Making the large tree takes a minute or two.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-bench-XXXXXX)}"
mkdir -p "$bench_dir"

if ! command -v gdu >/dev/null 2>&1; then
  echo "Installing gdu for the comparison..." >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -q gdu >/dev/null; else sudo apt-get install -y -q gdu >/dev/null; fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" -j6 --target brimscan make_bench_tree >/dev/null
brimscan="$build/brimscan"
make_tree="$build/bench/make_bench_tree"

cleanup() {
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$bench_dir"; fi
}
trap cleanup EXIT
# The scans record into a database of their own beside the trees, never into the user's.
export BRIMVIEW_DB="${BRIMVIEW_DB:-$bench_dir/scans.sqlite}"
# The tree file on the tree, where the bench counts its records.
export BRIMVIEW_TREE_ON_DRIVE=1

source bench/timing.sh

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

declare -A result
measure_tree() {
  local name="$1" dirs="$2" files="$3"
  local tree="$bench_dir/$name"
  if [ ! -d "$tree" ]; then
    echo "Making $name: $dirs directories, $files files..." >&2
    "$make_tree" "$tree" "$dirs" "$files" >/dev/null
  fi
  declare -A tools=(
    [brimscan]="$brimscan scan $tree"
    [brimscan_1thread]="$brimscan scan --threads 0 $tree"
    [brimscan_nodb]="$brimscan scan --no-database $tree"
    [du]="du -sx $tree"
    [gdu]="gdu -n -x -p $tree"
  )
  local tool
  for tool in "${!tools[@]}"; do
    seconds ${tools[$tool]} >/dev/null # warm-up
  done
  declare -A times
  local i
  for ((i = 0; i < runs; i++)); do
    for tool in brimscan brimscan_nodb brimscan_1thread du gdu; do
      times[$tool]+="$(seconds ${tools[$tool]}) "
    done
  done
  for tool in brimscan brimscan_nodb brimscan_1thread du gdu; do
    result[$name.$tool]=$(echo "${times[$tool]}" | tr ' ' '\n' | grep . | median)
  done
  # Peak memory of one complete scan, in kilobytes.
  result[$name.rss]=$(/usr/bin/time -f %M $brimscan scan "$tree" 2>&1 >/dev/null | tail -1)
  result[$name.records]=$(( $(stat -c %s "$tree/BRIM/BRV32.TRE") / 157 ))
}

measure_tree small 20000 200000
measure_tree large 200000 2000000

echo
echo "Medians of $runs runs, wall seconds ($(nproc) processors):"
printf "%-36s %10s %10s\n" "" "20k dirs" "200k dirs"
printf "%-36s %10.3f %10.3f\n" "brimscan scan (listing threads)" "${result[small.brimscan]}" "${result[large.brimscan]}"
printf "%-36s %10.3f %10.3f\n" "brimscan scan --no-database" "${result[small.brimscan_nodb]}" "${result[large.brimscan_nodb]}"
printf "%-36s %10.3f %10.3f\n" "brimscan scan --threads 0" "${result[small.brimscan_1thread]}" "${result[large.brimscan_1thread]}"
printf "%-36s %10.3f %10.3f\n" "du -sx" "${result[small.du]}" "${result[large.du]}"
printf "%-36s %10.3f %10.3f\n" "gdu -n -x -p" "${result[small.gdu]}" "${result[large.gdu]}"
printf "%-36s %10s %10s\n" "records in the tree file" "${result[small.records]}" "${result[large.records]}"
printf "%-36s %10s %10s\n" "brimscan peak memory (KB)" "${result[small.rss]}" "${result[large.rss]}"
echo
echo "brimscan / du -sx (target at most 1):             $(ratio "${result[small.brimscan]}" "${result[small.du]}")"
echo "database / --no-database, 200k (target at most 1.25): $(ratio "${result[large.brimscan]}" "${result[large.brimscan_nodb]}")"
echo "brimscan --threads 0 / du -sx:                    $(ratio "${result[small.brimscan_1thread]}" "${result[small.du]}")"
echo "brimscan / gdu -n -x -p (below 1 beats gdu):      $(ratio "${result[small.brimscan]}" "${result[small.gdu]}")"
echo "10x tree / 1x tree, brimscan (target at most 12): $(ratio "${result[large.brimscan]}" "${result[small.brimscan]}")"
echo "10x tree / 1x tree, brimscan --threads 0:         $(ratio "${result[large.brimscan_1thread]}" "${result[small.brimscan_1thread]}")"
