#!/usr/bin/env bash
# The scan database on a local PostgreSQL server against the SQLite file: `brimscan scan` of
# 1,000 x 1,000 empty directories (1,000,001 in all), recorded into each in turn, ROUNDS times
# each interleaved (file, server, file, server, ...), the medians of the wall times and their
# ratio (at most 1.5); then the views opened on a scan of 1,000,000 directories on the server
# (view_open_bench, each within 1 s).
#
#   bench/pg_bench.sh [BUILD_DIR]        (default: build; ROUNDS=5)
#
# The server is Debian's postgresql 15 with its default settings, started for the run in a
# temporary directory and listening only on a unix socket there (as root, as the user nobody),
# and stopped at the end; the tree goes to a tmpfs as in bench/million_dirs.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
rounds="${ROUNDS:-5}"
pg=/usr/lib/postgresql/15/bin
cmake --build "$build" -j4 --target brimscan view_open_bench >/dev/null

work="$(mktemp -d /tmp/brim-pg-bench-XXXXXX)"
base=/tmp
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then base=/dev/shm; fi
tree_dir="$(mktemp -d "$base/brim-pg-tree-XXXXXX")"
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  as_server=(runuser -u nobody --)
fi
cleanup() {
  "${as_server[@]}" "$pg/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work" "$tree_dir"
}
trap cleanup EXIT

"${as_server[@]}" "$pg/initdb" -D "$work/data" -U brim -A trust -E UTF8 --no-locale >/dev/null
"${as_server[@]}" "$pg/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-k $work -p 5439 -c listen_addresses=" start >/dev/null
address="host=$work port=5439 user=brim dbname=postgres"

echo "Making 1,000 x 1,000 directories ..." >&2
tree="$tree_dir/tree"
mkdir -p "$tree"
(cd "$tree" && mkdir d{000..999} && for d in d???; do (cd "$d" && mkdir s{000..999}); done)
export BRIMVIEW_TREE_ON_DRIVE=0 XDG_CACHE_HOME="$tree_dir/cache"

seconds() { # runs brimscan scan with BRIMVIEW_DB=$1; prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  BRIMVIEW_DB="$1" "$build/brimscan" scan "$tree" >/dev/null 2>"$work/err"
  end=$(date +%s.%N)
  if [ -s "$work/err" ]; then cat "$work/err" >&2; exit 1; fi
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

file_times=()
server_times=()
for ((round = 1; round <= rounds; round++)); do
  file_times+=("$(seconds "$tree_dir/scans.sqlite")")
  server_times+=("$(seconds "$address")")
  echo "round $round: file ${file_times[-1]} s, server ${server_times[-1]} s ($(uptime | sed 's/.*load/load/'))" >&2
done
file_median=$(printf '%s\n' "${file_times[@]}" | median)
server_median=$(printf '%s\n' "${server_times[@]}" | median)
ratio=$(awk -v f="$file_median" -v s="$server_median" 'BEGIN {printf "%.2f", s / f}')
echo "brimscan scan of 1,000,001 directories: SQLite median $file_median s, PostgreSQL median $server_median s, ratio $ratio (at most 1.5)"
status=0
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.5)}' || { echo "FAIL: ratio $ratio above 1.5" >&2; status=1; }

echo "Opening the views on a PostgreSQL scan of 1,000,001 directories ..." >&2
"${as_server[@]}" "$pg/psql" -X -q -h "$work" -p 5439 -U brim -d postgres -c "CREATE DATABASE views" >/dev/null
"$build/bench/view_open_bench" "host=$work port=5439 user=brim dbname=views" || status=1
exit $status
