#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a plain build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run), then the
# fuzz targets of the tree file's readers for a few seconds each, after replaying their saved
# crashing inputs.
# GUI tests run on Qt's offscreen platform; no display is needed.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install_deps.sh
# The format, before building: every tracked .cpp and .h file as .clang-format makes it.
bash tools/check_format.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export CI="${CI:-true}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

# Sanitizers: every report ends the test program with a failure. Leaks inside Qt's and
# fontconfig's own start-up are suppressed (tests/lsan.supp); the project's code never is.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# -O1 and line tables only: a third less compile time than -O2 -g, with the same reports and
# stack traces with file and line.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBRIM_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 1200

# Fuzzing with libFuzzer (clang): each target replays tests/fuzz/corpus/<target>/ and then
# fuzzes for BRIM_FUZZ_SECONDS (bench/fuzz_long.sh runs them for longer).
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRIM_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build-fuzz --parallel "$jobs" --target brim_fuzz
BRIM_FUZZ_SECONDS="${BRIM_FUZZ_SECONDS:-5}" \
  ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" --timeout 300
