#!/usr/bin/env bash
# Runs one fuzz target.
#   run_fuzz.sh replay TARGET CORPUS          every saved input once; fails on any report
#   run_fuzz.sh run TARGET CORPUS WORK        fuzzes for BRIM_FUZZ_SECONDS (default 5) from the
#                                             saved inputs; new inputs and crashes go to WORK
# A crash found by a run is left in WORK/crashes; copy it into CORPUS to keep it as a
# regression case.
set -euo pipefail
mode="$1" target="$2" corpus="$3"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# Fontconfig keeps what it loads for the font cache; only such libraries are suppressed.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/lsan.supp:print_suppressions=0}"
common=(-rss_limit_mb=2048 -timeout=10 -malloc_limit_mb=512)
case "$mode" in
  replay)
    shopt -s nullglob
    inputs=("$corpus"/*)
    if [ ${#inputs[@]} -eq 0 ]; then
      echo "no saved inputs in $corpus" >&2
      exit 1
    fi
    exec "$target" "${common[@]}" -runs=0 "${inputs[@]}"
    ;;
  run)
    work="$4"
    mkdir -p "$work/corpus" "$work/crashes"
    exec "$target" "${common[@]}" -max_total_time="${BRIM_FUZZ_SECONDS:-5}" -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" "$corpus"
    ;;
  *)
    echo "usage: run_fuzz.sh replay|run TARGET CORPUS [WORK]" >&2
    exit 2
    ;;
esac
