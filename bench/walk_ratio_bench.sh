#!/usr/bin/env bash
# The scan against the bare walk, shape by shape: a complete scan (tree file formatted, sized
# and synced; with and without its database) beside bench/bare_walk.c on 16 threads, in rounds
# interleaved bare, scan, no database, bare, ... after one warm-up of each, so that a busy
# machine slows them all alike. Prints the medians, the ratios to the bare walk beside their
# targets (1.15 without the database, 1.3 with it), and the load average before and after.
#
#   bench/walk_ratio_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=9 SHAPES="tiny usr" BENCH_DIR=/tmp/trees KEEP=1 bench/walk_ratio_bench.sh
#   BEFORE=/path/to/older/brimscan bench/walk_ratio_bench.sh   (adds its two columns)
#   PERF=1 bench/walk_ratio_bench.sh   (also perf stat's CPU time and context switches of one
#                                       run of each, per shape)
#
# Shapes (SHAPES, default all): bench (200,000 directories, 2,000,000 files), tiny (1,000,000
# empty directories, 1,000 in each of 1,000), wide-dirs (one directory of 500,000 empty
# subdirectories), five (80,000 directories of five small files each), usr (a copy of /usr:
# its directories, symbolic links and files, the files sparse at their sizes). They are made
# in BENCH_DIR (default: a new directory under /tmp; mind `df -h /tmp`: they take about 4.3
# million inodes and little space) and removed afterwards unless KEEP=1 or BENCH_DIR was given.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-7}"
shapes="${SHAPES:-bench tiny wide-dirs five usr}"
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-ratio-XXXXXX)}"
mkdir -p "$bench_dir"
cleanup() {
  if [ "${KEEP:-0}" != 1 ] && [ -z "${BENCH_DIR:-}" ]; then rm -rf "$bench_dir"; fi
}
trap cleanup EXIT
export BRIMVIEW_DB="${BRIMVIEW_DB:-$bench_dir/scans.sqlite}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" -j4 --target brimscan make_bench_tree >/dev/null
brimscan="$(realpath "$build/brimscan")"
make_tree="$build/bench/make_bench_tree"
bare="$bench_dir/bare_walk"
cc -O2 -pthread -o "$bare" bench/bare_walk.c

# A copy of /usr's shape: directories, symbolic links, and every file as a sparse file of its
# size, so that the copy costs inodes, not blocks.
mirror_usr() { # DESTINATION
  python3 - /usr "$1" <<'EOF'
import os, sys
src, dst = sys.argv[1], sys.argv[2]
os.makedirs(dst)
for root, dirs, files in os.walk(src):
    rel = os.path.relpath(root, src)
    out = dst if rel == "." else os.path.join(dst, rel)
    for name in dirs + files:
        p, q = os.path.join(root, name), os.path.join(out, name)
        try:
            if os.path.islink(p):
                os.symlink(os.readlink(p), q)
            elif name in dirs:
                os.mkdir(q)
            else:
                with open(q, "wb") as f:
                    f.truncate(os.lstat(p).st_size)
        except OSError:
            pass
EOF
}

make_shape() { # NAME
  local tree="$bench_dir/$1"
  [ -d "$tree" ] && return
  echo "Making $1..." >&2
  case "$1" in
  bench) "$make_tree" "$tree" 200000 2000000 >/dev/null ;;
  tiny) "$make_tree" --tiny "$tree" 1000000 >/dev/null ;;
  wide-dirs) "$make_tree" --wide-dirs "$tree" 500000 >/dev/null ;;
  five) "$make_tree" "$tree" 80000 400000 >/dev/null ;;
  usr) mirror_usr "$tree" ;;
  *) echo "unknown shape $1" >&2; exit 2 ;;
  esac
}

source bench/timing.sh
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

tools=(bare16 scan nodb)
[ -n "${BEFORE:-}" ] && tools+=(before before_nodb)
command_of() { # TOOL TREE
  case "$1" in
  bare16) echo "$bare 16 $2" ;;
  scan) echo "$brimscan scan $2" ;;
  nodb) echo "$brimscan scan --no-database $2" ;;
  before) echo "$BEFORE scan $2" ;;
  before_nodb) echo "$BEFORE scan --no-database $2" ;;
  esac
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
declare -A result
for shape in $shapes; do
  make_shape "$shape"
  tree="$bench_dir/$shape"
  for tool in "${tools[@]}"; do
    seconds $(command_of "$tool" "$tree") >/dev/null # warm-up
  done
  declare -A times=()
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do
      times[$tool]+="$(seconds $(command_of "$tool" "$tree")) "
    done
  done
  for tool in "${tools[@]}"; do
    result[$shape.$tool]=$(echo "${times[$tool]}" | tr ' ' '\n' | grep . | median)
  done
  if [ "${PERF:-0}" = 1 ] && command -v perf >/dev/null 2>&1; then
    for tool in "${tools[@]}"; do
      perf stat -x, -e task-clock,context-switches,cpu-migrations -o "$bench_dir/perf.txt" \
        $(command_of "$tool" "$tree") >/dev/null 2>&1 || true
      result[$shape.$tool.perf]=$(awk -F, '
        $3 == "task-clock" { cpu = $1 / 1000 }
        $3 == "context-switches" { cs = $1 }
        END { printf "cpu %.2f s, %d switches", cpu, cs }' "$bench_dir/perf.txt")
    done
  fi
done

echo
echo "Medians of $runs interleaved runs, wall seconds, $(nproc) processors" \
  "(load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf "%-10s %8s %8s %8s %10s %10s" shape "bare 16" scan "no db" "scan/bare" "nodb/bare"
[ -n "${BEFORE:-}" ] && printf " %8s %8s %10s %10s" before "b no db" "b/bare" "b nodb/bare"
echo
for shape in $shapes; do
  b="${result[$shape.bare16]}"
  printf "%-10s %8s %8s %8s %10s %10s" "$shape" "$b" "${result[$shape.scan]}" \
    "${result[$shape.nodb]}" "$(ratio "${result[$shape.scan]}" "$b")" \
    "$(ratio "${result[$shape.nodb]}" "$b")"
  if [ -n "${BEFORE:-}" ]; then
    printf " %8s %8s %10s %10s" "${result[$shape.before]}" "${result[$shape.before_nodb]}" \
      "$(ratio "${result[$shape.before]}" "$b")" "$(ratio "${result[$shape.before_nodb]}" "$b")"
  fi
  echo
done
echo "targets: scan/bare at most 1.30, nodb/bare at most 1.15"
if [ "${PERF:-0}" = 1 ]; then
  echo
  echo "perf stat of one run each:"
  for shape in $shapes; do
    for tool in "${tools[@]}"; do
      printf "%-10s %-12s %s\n" "$shape" "$tool" "${result[$shape.$tool.perf]:-}"
    done
  done
fi
