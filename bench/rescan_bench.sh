#!/usr/bin/env bash
# Times `brimscan rescan` of one directory against a full `brimscan scan` of the same drive, on
# the bench tree of 200,000 directories and 2,000,000 files, and checks after each rescan that
# the tree file is byte for byte the one a full scan writes. Medians of RUNS runs.
# `brimscan rescan --no-database` by hand gives the tree file's share alone.
#
#   bench/rescan_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=5 BENCH_DIR=/some/disk KEEP=1 DIRS=200000 FILES=2000000 bench/rescan_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
dirs="${DIRS:-200000}"
files="${FILES:-2000000}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-rescan-XXXXXX)}"
mkdir -p "$bench_dir"
cmake --build "$build" -j6 --target brimscan make_bench_tree >/dev/null
brimscan="$build/brimscan"
cleanup() {
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$bench_dir"; fi
}
trap cleanup EXIT
export BRIMVIEW_DB="$bench_dir/scans.sqlite"
export BRIMVIEW_KEEP_SCANS=3
# The tree file on the tree, where the bench compares and counts it.
export BRIMVIEW_TREE_ON_DRIVE=1

tree="$bench_dir/tree"
if [ ! -d "$tree" ]; then
  echo "Making the tree: $dirs directories, $files files..." >&2
  "$build/bench/make_bench_tree" "$tree" "$dirs" "$files" >/dev/null
fi

source bench/timing.sh
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }

# The rescanned tree file must be the one a full scan writes.
check_equal() {
  cp "$tree/BRIM/BRV32.TRE" "$bench_dir/rescanned.tre"
  "$brimscan" scan "$tree" >/dev/null 2>&1
  if ! cmp -s "$tree/BRIM/BRV32.TRE" "$bench_dir/rescanned.tre"; then
    echo "MISMATCH after $1" >&2
    exit 1
  fi
}

"$brimscan" scan "$tree" >/dev/null 2>&1
records=$(( $(stat -c %s "$tree/BRIM/BRV32.TRE") / 157 ))
# A directory four levels down that has directories below it, and its ancestor two levels up.
deep=$(find "$tree" -mindepth 5 -maxdepth 5 -type d -not -path '*/BRIM*' -print -quit)
small=$(dirname "$deep")
large=$(dirname "$(dirname "$small")")
small_dirs=$(find "$small" -type d | wc -l)
large_dirs=$(find "$large" -type d | wc -l)
echo "tree: $records records; small subtree $small_dirs directories, large $large_dirs" >&2

declare -a full small_t large_t remove_t
for _ in $(seq "$runs"); do
  full+=("$(seconds "$brimscan" scan "$tree")")
  touch "$small/added-$RANDOM"
  small_t+=("$(seconds "$brimscan" rescan "$tree" "$small")")
  large_t+=("$(seconds "$brimscan" rescan "$tree" "$large")")
  mv "$small" "$bench_dir/moved"
  remove_t+=("$(seconds "$brimscan" rescan "$tree" "$small")")
  check_equal "taking out $small"
  mv "$bench_dir/moved" "$small"
  "$brimscan" rescan "$tree" "$small" >/dev/null 2>&1
  check_equal "rescan of $small"
done
m_full=$(printf '%s\n' "${full[@]}" | median)
m_small=$(printf '%s\n' "${small_t[@]}" | median)
m_large=$(printf '%s\n' "${large_t[@]}" | median)
m_remove=$(printf '%s\n' "${remove_t[@]}" | median)
echo "full scan:                 ${m_full} s"
echo "rescan, $small_dirs dirs:   ${m_small} s  ($(ratio "$m_small" "$m_full") of a full scan)"
echo "rescan, $large_dirs dirs:   ${m_large} s  ($(ratio "$m_large" "$m_full") of a full scan)"
echo "take out, $small_dirs dirs: ${m_remove} s  ($(ratio "$m_remove" "$m_full") of a full scan)"
echo "every rescanned tree file equal to a full scan's"
