#!/usr/bin/env bash
# Peak memory and time of a complete scan of 1,000,000 directories: makes the tree, runs
# `brimscan scan` on it under /usr/bin/time -v and reports the peak resident set size, which
# must stay under 100 MiB, and the record count of the tree file, which must be one per
# directory whose path fits a record (and the root).
#
# SHAPE=flat (the default): 1,000 directories of 1,000 empty directories each, so that every
# directory gets a record. SHAPE=bench: the scan benchmark's tree of DIRECTORIES directories
# and FILES files (default 1,000,000 each), a few levels deep, so that the deepest levels are
# folded into their recorded ancestors.
#
#   bench/million_dirs.sh [BUILD_DIR]        (default: build)
#
# The tree goes to BENCH_DIR (default: a new directory under /dev/shm when it is a tmpfs with
# room, as making and removing a million directories on a disk takes minutes, else under /tmp),
# on a tmpfs mounted there for the run when root may mount one, and is removed afterwards
# unless KEEP=1. BRIMSCAN=path uses that program instead of building one;
# CHECK_MEMORY=0 reports the peak without failing on it (ctest runs it so, for completion and
# the record count only).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
directories="${DIRECTORIES:-1000000}"
files="${FILES:-1000000}"
limit_kib=$((100 * 1024))
if [ -z "${BENCH_DIR:-}" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ] &&
     [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt $((1024 * 1024)) ]; then
    base=/dev/shm # room for the 157 MB tree file
  fi
  BENCH_DIR="$(mktemp -d "$base/brim-million-XXXXXX")"
fi
# As root, a file system of its own in memory: quick to fill and gone at once afterwards.
mounted=0
if [ "$(id -u)" -eq 0 ] && [ "${KEEP:-0}" != 1 ] &&
   mount -t tmpfs -o size=2g,nr_inodes=3m brim-million "$BENCH_DIR" 2>/dev/null; then
  mounted=1
fi
cleanup() {
  if [ "$mounted" = 1 ]; then umount -l "$BENCH_DIR"; rmdir "$BENCH_DIR"
  elif [ "${KEEP:-0}" != 1 ]; then rm -rf "$BENCH_DIR"; fi
}
trap cleanup EXIT
# The scan records into a database of its own beside the tree, never into the user's.
export BRIMVIEW_DB="${BRIMVIEW_DB:-$BENCH_DIR/scans.sqlite}"
# Its tree file goes on the tree, where the record count is read and which goes with it.
export BRIMVIEW_TREE_ON_DRIVE=1

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
if [ -z "${BRIMSCAN:-}" ]; then
  cmake --build "$build" -j6 --target brimscan make_bench_tree >/dev/null
fi
brimscan="${BRIMSCAN:-$build/brimscan}"
tree="$BENCH_DIR/tree"
if [ "${SHAPE:-flat}" = flat ]; then
  echo "Making 1,000 x 1,000 directories in $tree ..." >&2
  mkdir -p "$tree"
  (cd "$tree" && mkdir d{000..999} && for d in d???; do (cd "$d" && mkdir s{000..999}); done)
else
  echo "Making $directories directories and $files files in $tree ..." >&2
  "$build/bench/make_bench_tree" "$tree" "$directories" "$files"
fi

echo "Scanning ..." >&2
/usr/bin/time -v "$brimscan" scan "$tree" 2> "$BENCH_DIR/time.txt" >/dev/null
peak_kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$BENCH_DIR/time.txt")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$BENCH_DIR/time.txt")
records=$(( $(stat -c %s "$tree/BRIM/BRV32.TRE") / 157 ))
found=$(find "$tree" -xdev -type d | wc -l)
# A directory gets a record when its path "C:\..." has at most 66 characters.
fitting=$(find "$tree" -xdev -mindepth 1 -type d -printf '%P\n' | awk 'length($0) + 3 <= 66' | wc -l)
fitting=$((fitting + 1))

# The database holds this one scan: its bytes beside the directories' names, per directory
# (target at most 120).
db_bytes=0
for f in "$BRIMVIEW_DB" "$BRIMVIEW_DB-wal"; do
  if [ -f "$f" ]; then db_bytes=$((db_bytes + $(stat -c %s "$f"))); fi
done
name_bytes=$(find "$tree" -xdev -mindepth 1 -type d -printf '%f\n' | awk '{ n += length($0) } END { print n + 0 }')
printf 'scan database %d bytes, %.1f bytes per directory beside its name\n' "$db_bytes" \
  "$(awk -v b="$db_bytes" -v n="$name_bytes" -v d="$found" 'BEGIN {print (b - n) / d}')"
printf 'directories %d (%d fit a record), records %d, peak RSS %d KiB (%.1f MiB), wall %s\n' \
  "$found" "$fitting" "$records" "$peak_kib" "$(awk -v k="$peak_kib" 'BEGIN {print k / 1024}')" "$wall"
status=0
if [ "$records" -ne "$fitting" ]; then
  echo "FAIL: $records records for $fitting directories" >&2
  status=1
fi
if [ "${CHECK_MEMORY:-1}" = 1 ] && [ "$peak_kib" -ge "$limit_kib" ]; then
  echo "FAIL: peak RSS $peak_kib KiB is not under $limit_kib KiB" >&2
  status=1
fi
exit $status
