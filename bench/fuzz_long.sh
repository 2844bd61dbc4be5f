#!/usr/bin/env bash
# Fuzzes every reader of the tree file for longer than ./test.sh does: each target of
# tests/fuzz for SECONDS seconds (default 600), JOBS targets at a time (default: half the
# processors), from the saved inputs of tests/fuzz/corpus/<target>/ and the inputs earlier runs
# found. A crash is reported with its input; copy that input into tests/fuzz/corpus/<target>/
# to keep it as a regression case, which ./test.sh replays.
#
#   bench/fuzz_long.sh [BUILD_DIR]            (default: build-fuzz)
#   SECONDS_EACH=3600 JOBS=4 bench/fuzz_long.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${SECONDS_EACH:-600}"
jobs="${JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRIM_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target brim_fuzz >/dev/null
export QT_QPA_PLATFORM=offscreen CI=true

echo "Fuzzing each target for $seconds s, $jobs at a time; log in $build/tests/fuzz/fuzz_long.log" >&2
BRIM_FUZZ_SECONDS="$seconds" \
  ctest --test-dir "$build" -R '\.run$' --output-on-failure --parallel "$jobs" \
        --timeout $((seconds + 300)) -O "$build/tests/fuzz/fuzz_long.log" || status=$?
for crashes in "$build"/tests/fuzz/work/*/crashes; do
  for input in "$crashes"/*; do
    [ -e "$input" ] && echo "crashing input: $input" >&2
  done
done
exit "${status:-0}"
