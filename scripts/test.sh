#!/usr/bin/env bash
# Builds and runs every test through ctest: the native test build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets for a fixed number of
# inputs each, and the tests that share one processor between threads under ThreadSanitizer.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --tests

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
jobs="$(nproc)"

run_suite() {
    local build="$1"; shift
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
    cmake --build "$build" --parallel "$jobs"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite "$top/build/test"
run_suite "$top/build/asan" -DVELUNOR_SANITIZERS=address,undefined

"$top/scripts/fuzz.sh" --runs 5000

# Only the threaded tests: the rest run on one thread and have nothing to show ThreadSanitizer.
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" -DVELUNOR_SANITIZERS=thread
cmake --build "$top/build/tsan" --target velunor_tests --parallel "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$top/build/tsan/tests/velunor_tests" --gtest_filter='Threads.*'
