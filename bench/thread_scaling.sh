#!/usr/bin/env bash
# The scan's wall time by the number of listing threads, on the 200,000-directory bench tree
# (tree file and database written): medians of RUNS interleaved runs, each beside the one with
# fewer threads, up to the processors the process may use and one past them.
#
#   bench/thread_scaling.sh [BUILD_DIR]               (default: build)
#   RUNS=7 BENCH_DIR=/some/disk bench/thread_scaling.sh  (the tree kept there, as
#                                                          walk_floor_bench.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-threads-XXXXXX)}"
mkdir -p "$bench_dir"
export BRIMVIEW_DB="${BRIMVIEW_DB:-$bench_dir/threads.sqlite}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" -j6 --target brimscan make_bench_tree >/dev/null
brimscan="$(realpath "$build/brimscan")"
tree="$bench_dir/bench"
if [ ! -d "$tree" ]; then
  echo "Making the bench tree..." >&2
  "$build/bench/make_bench_tree" "$tree" 200000 2000000 >/dev/null
fi

cores=$(nproc)
counts=(0 1 2 4 8)
for n in 12 16 24 32 48 64; do
  if [ "$n" -lt "$cores" ]; then counts+=("$n"); fi
done
counts+=("$cores" $((cores + 1)))

source bench/timing.sh

declare -A times
"$brimscan" scan "$tree" >/dev/null 2>&1 # warm-up
for ((i = 0; i < runs; i++)); do
  for n in "${counts[@]}"; do
    times[$n]+="$(seconds "$brimscan" scan --threads "$n" "$tree") "
  done
  times[default]+="$(seconds "$brimscan" scan "$tree") "
done

echo "Medians of $runs interleaved runs on the bench tree, $cores processors" \
  "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf "%-10s %9s %14s\n" threads seconds "vs the row above"
previous=""
for n in "${counts[@]}" default; do
  m=$(echo "${times[$n]}" | tr ' ' '\n' | grep . | median)
  ratio="-"
  [ -n "$previous" ] && ratio=$(awk -v a="$m" -v b="$previous" 'BEGIN { printf "%.2f", a / b }')
  printf "%-10s %9s %14s\n" "$n" "$m" "$ratio"
  [ "$n" = default ] || previous="$m"
done
