#!/usr/bin/env bash
# Builds and runs every test through ctest: the native test build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a fixed number of inputs
# each, the tests that share one processor between threads under ThreadSanitizer, then the
# Windows x86-64 cross build with the suite's Windows programs run under Wine (no display; one
# check of the standalone's window on a private Xvfb display).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --tests --windows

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

"$top/scripts/fuzz.sh" --ctest

# Only the tests that use threads (their names say Thread): the rest run on one thread and have
# nothing to show ThreadSanitizer, so only their program is built.
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" -DVELUNOR_SANITIZERS=thread
cmake --build "$top/build/tsan" --target velunor_tests --parallel "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$top/build/tsan" --output-on-failure --parallel "$jobs" --timeout 600 --tests-regex Thread

windows="$top/build/windows-test"
# The suite's cleanup test ends Wine's background processes; this covers an interrupted run.
trap '"$top/scripts/wine-run.sh" "$windows/wine-prefix" --shutdown' EXIT
VELUNOR_JOBS="$jobs" "$top/scripts/build-windows.sh" "$windows" -DVELUNOR_BUILD_TESTS=ON "${launcher[@]}"
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$windows" --output-on-failure --parallel "$jobs" --timeout 600
