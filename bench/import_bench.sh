#!/usr/bin/env bash
# Time and peak memory (resident) of `brimscan import` of an ncdu export of 1,000,000
# directories and 5,000,000 files, some 10,000 more with two names (bench/make_ncdu_export.py
# writes it, 300 MB), each run into a fresh scan database; reports every run and the medians.
# Targets: 3 s and 200 MiB. The import's temporary file (some 80 MB) goes to BENCH_DIR too: on
# a tmpfs it takes memory that the resident size does not show.
#
#   bench/import_bench.sh [BUILD_DIR]        (default: build; RUNS=5)
#
# The export and the databases go to BENCH_DIR (default: a new directory under /dev/shm when it
# is a tmpfs, else under /tmp), removed afterwards unless KEEP=1. BRIMSCAN=path uses that
# program instead of the build's.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
brimscan="${BRIMSCAN:-$build/brimscan}"
if [ -z "${BENCH_DIR:-}" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    base=/dev/shm
  fi
  BENCH_DIR="$(mktemp -d "$base/brim-import-XXXXXX")"
fi
if [ "${KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$BENCH_DIR"' EXIT
fi

export_file="$BENCH_DIR/export.json"
python3 bench/make_ncdu_export.py >"$export_file"
echo "export: $(stat -c %s "$export_file") bytes"

times=()
peaks=()
for run in $(seq "$runs"); do
  rm -f "$BENCH_DIR"/scans.sqlite*
  BRIMVIEW_DB="$BENCH_DIR/scans.sqlite" TMPDIR="$BENCH_DIR" /usr/bin/time -f '%e %M' \
    -o "$BENCH_DIR/time" "$brimscan" import --drive D "$export_file" >"$BENCH_DIR/out"
  read -r seconds kib <"$BENCH_DIR/time"
  echo "run $run: ${seconds} s, peak $((kib / 1024)) MiB: $(cat "$BENCH_DIR/out")"
  times+=("$seconds")
  peaks+=("$kib")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median: $(median "${times[@]}") s, peak $(($(median "${peaks[@]}") / 1024)) MiB" \
  "(targets 3 s, 200 MiB)"
