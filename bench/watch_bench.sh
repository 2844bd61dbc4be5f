#!/usr/bin/env bash
# Watching a scanned drive (build/bench/watch_bench): the time from the scan's end until every
# directory is watched and the watches' memory, the first change (which makes the live scan),
# the time one file grown three levels down takes to reach the newest scan and the CPU spent on
# it, a file written in each of 1,000 directories of one subtree (and the database's part of
# it), and 100,000 files made in 10 s under that subtree (how soon the scan is current after,
# and the watcher's cores meanwhile); with fanotify when run as root, and with inotify. Medians
# of RUNS runs (at most 2 for the 100,000 files), on the bench tree of DIRS directories and
# FILES files. fanotify hears the whole file system of the tree: other programs' changes on it
# cost the watcher CPU too.
# inotify needs a watch per directory: as root the script raises fs.inotify.max_user_watches to
# DIRS + 10,000 for the run and puts it back after.
#
#   bench/watch_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=5 BENCH_DIR=/some/disk KEEP=1 DIRS=1000000 FILES=2000000 bench/watch_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
dirs="${DIRS:-200000}"
files="${FILES:-1000000}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-watch-XXXXXX)}"
mkdir -p "$bench_dir"
cmake --build "$build" -j6 --target brimscan make_bench_tree watch_bench >/dev/null
watches_file=/proc/sys/fs/inotify/max_user_watches
watches_before=$(cat "$watches_file")
cleanup() {
  if [ "$(id -u)" = 0 ]; then echo "$watches_before" >"$watches_file"; fi
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$bench_dir"; fi
}
trap cleanup EXIT
if [ "$(id -u)" = 0 ] && [ "$watches_before" -lt $((dirs + 10000)) ]; then
  echo $((dirs + 10000)) >"$watches_file"
fi
export BRIMVIEW_DB="$bench_dir/scans.sqlite"
export BRIMVIEW_KEEP_SCANS=3
export XDG_CACHE_HOME="$bench_dir/cache"

tree="$bench_dir/tree"
if [ ! -d "$tree" ]; then
  echo "Making the tree: $dirs directories, $files files..." >&2
  "$build/bench/make_bench_tree" "$tree" "$dirs" "$files" >/dev/null
fi
BRIMVIEW_DRIVES="C=$tree" "$build/brimscan" scan C >/dev/null 2>&1
echo "watch_bench: $dirs directories, $files files, $runs runs"
"$build/bench/watch_bench" "$tree" "$runs"
