#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a plain build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run), the tests
# of the code that runs on several threads under ThreadSanitizer, then the fuzz targets of the
# tree file's readers for a few seconds each, after replaying their saved crashing inputs.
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
# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block that happens to start
# at a certain offset in its page for an old glibc's header and reads a bogus range from it;
# its leak check at exit then dies ("Tracer caught signal 11") about once in a dozen runs of a
# GUI test. Static TLS and every stack are still scanned.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# -O1 and line tables only: a third less compile time than -O2 -g, with the same reports and
# stack traces with file and line.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBRIM_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 1200

# ThreadSanitizer over the tests whose code runs on several threads (docs/concurrency.md): the
# scan's listing workers and database writer, the database's checkpointer and comparison, and
# the views' background work (the tree map's figures, the Change column, the space map's
# layout, the find) and their change notices, and the live drive's watch reader and applier.
# Only their programs are built. Any report fails the run. Qt is not instrumented:
# tests/tsan.supp ignores what its own libraries do inside; the programs that QProcess and the
# brimscan tests start exec at once, so starting threads after a fork is let through.
export TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:suppressions=$PWD/tests/tsan.supp:print_suppressions=0"
tsan_tests=(scan_tests scan_db_tests scan_db_brimscan_tests growth_tests background_job_tests treemap_tests
            treemap_change_tests space_map_window_tests view_follow_tests find_tests live_watch_tests
            shell_live_tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBRIM_TSAN=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-tsan --parallel "$jobs" --target "${tsan_tests[@]}"
# The programs not built are listed as <program>_NOT_BUILT.
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 1200 -E '_NOT_BUILT$'

# Fuzzing with libFuzzer (clang): each target replays tests/fuzz/corpus/<target>/ and then
# fuzzes for BRIM_FUZZ_SECONDS (bench/fuzz_long.sh runs them for longer).
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRIM_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build-fuzz --parallel "$jobs" --target brim_fuzz
BRIM_FUZZ_SECONDS="${BRIM_FUZZ_SECONDS:-5}" \
  ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" --timeout 300
