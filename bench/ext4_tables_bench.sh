#!/usr/bin/env bash
# The ext4 tables against the walk: `brimscan scan --method tables` beside the bare C walk of
# bench/bare_walk.c on 16 threads and `brimscan scan --method walk`, on a loop-mounted ext4
# image holding a copy of /usr (its files as sparse files of the same sizes: the tree costs
# inodes and directory blocks, not data) and the bench tree (bench/make_bench_tree, 200,000
# directories and 2,000,000 files by default). Cold (echo 3 > /proc/sys/vm/drop_caches before
# each run) and warm, RUNS rounds of each taken interleaved, medians and the ratios to the bare
# walk beside their targets (cold at most 0.5, warm at most 1.0), and the peak memory of the
# tables scan (at most 128 MiB). Root only: it mounts the image and drops the caches.
#
#   bench/ext4_tables_bench.sh [BUILD_DIR]        (default: build)
#   RUNS=5 DIRS=200000 FILES=2000000 BENCH_DIR=/some/disk BRIMSCAN=/path/to/brimscan \
#     bench/ext4_tables_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${RUNS:-5}"
dirs="${DIRS:-200000}"
files="${FILES:-2000000}"
if [ "$(id -u)" -ne 0 ]; then
  echo "ext4_tables_bench.sh: needs root (loop mounts, drop_caches)" >&2
  exit 1
fi
bench_dir="${BENCH_DIR:-$(mktemp -d /tmp/brim-ext4-XXXXXX)}"
image="$bench_dir/image.ext4"
mnt="$bench_dir/mnt"
mkdir -p "$mnt"
cleanup() {
  umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
  rm -rf "$bench_dir"
}
trap cleanup EXIT

cmake --build "$build" -j4 --target brimscan make_bench_tree >/dev/null
bare="$bench_dir/bare_walk"
cc -O2 -pthread -o "$bare" bench/bare_walk.c
brimscan="${BRIMSCAN:-$build/brimscan}"

inodes=$(((dirs + files) * 5 / 4 + 600000))
truncate -s 16G "$image"
mkfs.ext4 -q -F -N "$inodes" "$image"
mount -o loop "$image" "$mnt"
echo "filling the image (a sparse copy of /usr, the bench tree of $dirs directories)..." >&2
python3 - "$mnt/usr" <<'EOF'
import os, sys
target = sys.argv[1]
for top, subdirs, names in os.walk("/usr"):
    here = os.path.join(target, os.path.relpath(top, "/usr"))
    os.makedirs(here, exist_ok=True)
    for name in names:
        source = os.path.join(top, name)
        try:
            st = os.lstat(source)
            if os.path.islink(source):
                os.symlink(os.readlink(source), os.path.join(here, name))
            else:
                with open(os.path.join(here, name), "wb") as out:
                    out.truncate(st.st_size)
        except OSError:
            pass
EOF
"$build/bench/make_bench_tree" "$mnt/bench" "$dirs" "$files" >/dev/null
sync
echo "inodes in use: $(df --output=iused "$mnt" | tail -1)" >&2

export BRIMVIEW_DB="$bench_dir/scans.sqlite"
export XDG_CACHE_HOME="$bench_dir/cache"
export BRIMVIEW_TREE_ON_DRIVE=0

# Seconds of one run of a command, the caches dropped first when cold.
seconds() {
  local cold=$1
  shift
  [ "$cold" = cold ] && sync && echo 3 >/proc/sys/vm/drop_caches
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$bench_dir/last.err"
  end=$(date +%s.%N)
  if grep -q "walks the directories" "$bench_dir/last.err"; then
    echo "the tables were not read: $(cat "$bench_dir/last.err")" >&2
  fi
  echo "$end - $start" | bc
}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for temperature in cold warm; do
  : >"$bench_dir/bare" >"$bench_dir/tables" >"$bench_dir/tables-nodb" >"$bench_dir/walk"
  # A warm-up run of each when warm.
  if [ "$temperature" = warm ]; then
    "$bare" 16 "$mnt" >/dev/null
    "$brimscan" scan --method tables "$mnt" >/dev/null 2>&1
  fi
  for ((round = 0; round < runs; round++)); do
    seconds "$temperature" "$bare" 16 "$mnt" >>"$bench_dir/bare"
    seconds "$temperature" "$brimscan" scan --method tables "$mnt" >>"$bench_dir/tables"
    seconds "$temperature" "$brimscan" scan --method tables --no-database "$mnt" \
      >>"$bench_dir/tables-nodb"
    seconds "$temperature" "$brimscan" scan --method walk "$mnt" >>"$bench_dir/walk"
  done
  b=$(median <"$bench_dir/bare")
  t=$(median <"$bench_dir/tables")
  n=$(median <"$bench_dir/tables-nodb")
  w=$(median <"$bench_dir/walk")
  target=$([ "$temperature" = cold ] && echo 0.5 || echo 1.0)
  printf '%s: bare walk (16 threads) %.2f s; scan --method tables %.2f s (%.2f x, target <= %s), without the database %.2f s (%.2f x); scan --method walk %.2f s (%.2f x)\n' \
    "$temperature" "$b" "$t" "$(echo "$t / $b" | bc -l)" "$target" "$n" "$(echo "$n / $b" | bc -l)" \
    "$w" "$(echo "$w / $b" | bc -l)"
done
/usr/bin/time -f '%M' -o "$bench_dir/peak" "$brimscan" scan --method tables "$mnt" >/dev/null 2>&1
peak=$(tail -1 "$bench_dir/peak")
printf 'peak memory of scan --method tables: %.1f MiB (target <= 128)\n' "$(echo "$peak / 1024" | bc -l)"
echo "load: $(uptime)"
