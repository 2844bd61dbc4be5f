#!/usr/bin/env bash
# The walk against its floor: a complete scan (tree file and database written) beside the bare
# C walk of bench/bare_walk.c on 16 threads, du and gdu, on the walk's hard shapes. Medians of
# RUNS runs, taken interleaved after one warm-up run of each, so that every tool sees a warm
# cache and a busy machine slows them all alike; the ratios to the bare walk are printed beside
# their targets, then the peak memory of each scan, the system calls per directory and per
# entry (strace -c), and the default against --threads 0 on two cores (taskset -c 0,1).
#
#   bench/walk_floor_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=7 BENCH_DIR=/some/disk KEEP=1 BEFORE=/path/to/older/brimscan bench/walk_floor_bench.sh
#   TREES="bench tiny" bench/walk_floor_bench.sh  (a subset: bench tiny wide-files wide-dirs
#                                                  chain growth)
#
# The trees go to BENCH_DIR (default: a new directory under /tmp), made once with
# bench/make_bench_tree and kept there when KEEP=1 (making them all takes several minutes):
# bench (200,000 directories, 2,000,000 files), tiny (1,000,000 empty directories), wide-files
# (one directory of 1,000,000 files), wide-dirs (one directory of 500,000 subdirectories),
# chain (2,000 nested directories), and for the growth the bench tree's small and large
# sisters (20,000 directories / 200,000 files and 16 times that). BEFORE adds an older brimscan
# as a column, for before-and-after tables.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
trees="${TREES:-bench tiny wide-files wide-dirs chain growth}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-floor-XXXXXX)}"
mkdir -p "$bench_dir"
cleanup() {
  if [ "${KEEP:-0}" != 1 ] && [ -z "${BENCH_DIR:-}" ]; then rm -rf "$bench_dir"; fi
}
trap cleanup EXIT
export BRIMVIEW_DB="${BRIMVIEW_DB:-$bench_dir/scans.sqlite}"

for tool in gdu strace; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "Installing $tool for the comparison..." >&2
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -q "$tool" >/dev/null; else sudo apt-get install -y -q "$tool" >/dev/null; fi
  fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" -j6 --target brimscan make_bench_tree >/dev/null
brimscan="$(realpath "$build/brimscan")"
make_tree="$build/bench/make_bench_tree"
bare="$bench_dir/bare_walk"
cc -O2 -pthread -o "$bare" bench/bare_walk.c

make_shape() { # NAME ARGS...
  local name="$1"
  shift
  if [ ! -d "$bench_dir/$name" ]; then
    echo "Making $name..." >&2
    "$make_tree" "$@" >/dev/null
  fi
}

source bench/timing.sh
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

declare -A result
tools=(bare16 brimscan nodb du gdu)
[ -n "${BEFORE:-}" ] && tools+=(before)

command_of() { # TOOL TREE
  case "$1" in
  bare16) echo "$bare 16 $2" ;;
  brimscan) echo "$brimscan scan $2" ;;
  nodb) echo "$brimscan scan --no-database $2" ;;
  before) echo "$BEFORE scan $2" ;;
  du) echo "du -sx $2" ;;
  gdu) echo "gdu -n -x -p $2" ;;
  esac
}

measure() { # NAME
  local name="$1" tree="$bench_dir/$1" tool i
  for tool in "${tools[@]}"; do
    seconds $(command_of "$tool" "$tree") >/dev/null # warm-up
  done
  declare -A times
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do
      times[$tool]+="$(seconds $(command_of "$tool" "$tree")) "
    done
  done
  for tool in "${tools[@]}"; do
    result[$name.$tool]=$(echo "${times[$tool]}" | tr ' ' '\n' | grep . | median)
  done
  result[$name.rss]=$(/usr/bin/time -f %M "$brimscan" scan "$tree" 2>&1 >/dev/null | tail -1)
  if [ -n "${BEFORE:-}" ]; then
    result[$name.rss_before]=$(/usr/bin/time -f %M "$BEFORE" scan "$tree" 2>&1 >/dev/null | tail -1)
  fi
}

for shape in $trees; do
  case "$shape" in
  bench) make_shape bench "$bench_dir/bench" 200000 2000000 && measure bench ;;
  tiny) make_shape tiny --tiny "$bench_dir/tiny" 1000000 && measure tiny ;;
  wide-files) make_shape wide-files --wide-files "$bench_dir/wide-files" 1000000 && measure wide-files ;;
  wide-dirs) make_shape wide-dirs --wide-dirs "$bench_dir/wide-dirs" 500000 && measure wide-dirs ;;
  chain) make_shape chain --chain "$bench_dir/chain" 2000 && measure chain ;;
  growth)
    make_shape small "$bench_dir/small" 20000 200000 && measure small
    make_shape large16 "$bench_dir/large16" 320000 3200000 && measure large16
    ;;
  esac
done

echo
echo "Medians of $runs interleaved runs, wall seconds, $(nproc) processors" \
  "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)):"
header="%-11s %9s %9s %9s %9s %9s"
[ -n "${BEFORE:-}" ] && header+=" %9s"
printf "$header %10s %10s %9s\n" tree "bare 16" brimscan "no db" du gdu ${BEFORE:+before} "scan/bare" "nodb/bare" target
for name in bench tiny wide-files wide-dirs chain small large16; do
  [ -n "${result[$name.brimscan]:-}" ] || continue
  target=2
  [ "$name" = bench ] && target=1.3
  [ "$name" = small ] || [ "$name" = large16 ] && target=-
  row=("$name" "${result[$name.bare16]}" "${result[$name.brimscan]}" "${result[$name.nodb]}" "${result[$name.du]}" "${result[$name.gdu]}")
  [ -n "${BEFORE:-}" ] && row+=("${result[$name.before]}")
  printf "$header %10s %10s %9s\n" "${row[@]}" "$(ratio "${result[$name.brimscan]}" "${result[$name.bare16]}")" \
    "$(ratio "${result[$name.nodb]}" "${result[$name.bare16]}")" "$target"
done
if [ -n "${result[large16.brimscan]:-}" ] && [ -n "${result[small.brimscan]:-}" ]; then
  echo "16x / 1x tree, brimscan (target at most 17): $(ratio "${result[large16.brimscan]}" "${result[small.brimscan]}")"
  echo "16x / 1x tree, --no-database:               $(ratio "${result[large16.nodb]}" "${result[small.nodb]}")"
  echo "16x / 1x tree, bare walk:                   $(ratio "${result[large16.bare16]}" "${result[small.bare16]}")"
fi
echo
echo "Peak memory of one complete scan (KB; targets: 65536 for wide-dirs and wide-files):"
for name in bench tiny wide-files wide-dirs chain small large16; do
  [ -n "${result[$name.rss]:-}" ] || continue
  printf "%-11s %9s %s\n" "$name" "${result[$name.rss]}" "${BEFORE:+(before: ${result[$name.rss_before]})}"
done

# System calls of one run, counted by strace -c over every thread, per directory and per entry
# of the small tree.
if [ -d "$bench_dir/small" ]; then
  small="$bench_dir/small"
  directories=$(find "$small" -type d | wc -l)
  entries=$(find "$small" -mindepth 1 | wc -l)
  echo
  echo "System calls on the small tree ($directories directories, $entries entries):"
  printf "%-26s %10s %10s %10s\n" "" calls "per dir" "per entry"
  count_calls() { # LABEL COMMAND...
    local label="$1" out="$bench_dir/strace.txt"
    shift
    strace -f -c -o "$out" "$@" >/dev/null 2>&1 || true
    local calls
    calls=$(awk '$NF == "total" { print $(NF - 2) }' "$out")
    [ -n "$calls" ] || calls=$(awk '$NF == "total" { print $3 }' "$out")
    printf "%-26s %10s %10s %10s\n" "$label" "$calls" "$(ratio "$calls" "$directories")" "$(ratio "$calls" "$entries")"
  }
  count_calls "bare walk, 16 threads" "$bare" 16 "$small"
  count_calls "brimscan scan" "$brimscan" scan "$small"
  count_calls "brimscan --no-database" "$brimscan" scan --no-database "$small"
  [ -n "${BEFORE:-}" ] && count_calls "before" "$BEFORE" scan "$small"
  count_calls "du -sx" du -sx "$small"
  count_calls "gdu -n -x -p" gdu -n -x -p "$small"
fi

# On two cores: the default thread count against --threads 0.
if [ -d "$bench_dir/bench" ]; then
  declare -A two
  seconds taskset -c 0,1 "$brimscan" scan "$bench_dir/bench" >/dev/null # warm-up
  for ((i = 0; i < runs; i++)); do
    two[default]+="$(seconds taskset -c 0,1 "$brimscan" scan "$bench_dir/bench") "
    two[zero]+="$(seconds taskset -c 0,1 "$brimscan" scan --threads 0 "$bench_dir/bench") "
  done
  d=$(echo "${two[default]}" | tr ' ' '\n' | grep . | median)
  z=$(echo "${two[zero]}" | tr ' ' '\n' | grep . | median)
  echo
  echo "taskset -c 0,1, bench tree: default $d s, --threads 0 $z s," \
    "default / --threads 0 = $(ratio "$d" "$z") (target at most 1)"
fi
