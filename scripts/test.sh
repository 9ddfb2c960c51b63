#!/usr/bin/env bash
# Builds and runs every test through ctest: the native test build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a fixed number of inputs
# each, the tests that share one processor between threads under ThreadSanitizer, then the
# Windows x86-64 cross build with the suite's Windows programs run under Wine (no display; one
# check of the standalone's window on a private Xvfb display). Says how long each part took.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --tests --windows

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
jobs="$(nproc)"
# For the builds that share the machine three at a time.
sharedJobs=$(( jobs > 3 ? (jobs + 1) / 2 : 2 ))
logs="$top/build/test-logs"
mkdir -p "$logs"

timed() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

run_suite() {
    local build="$1"; shift
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
    cmake --build "$build" --parallel "$jobs"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
}

# Only the tests that use threads (their names say Thread): the rest run on one thread and have
# nothing to show ThreadSanitizer, so only their program is built.
thread_suite() {
    local build="$top/build/tsan"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" -DVELUNOR_SANITIZERS=thread
    cmake --build "$build" --target velunor_tests --parallel "$sharedJobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 --tests-regex Thread
}

windows="$top/build/windows-test"
windows_build() {
    VELUNOR_JOBS="$sharedJobs" "$top/scripts/build-windows.sh" "$windows" -DVELUNOR_BUILD_TESTS=ON "${launcher[@]}"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Alone on the machine: some of these tests watch a display's frame rate or a program's window.
timed native run_suite "$top/build/test"
timed asan run_suite "$top/build/asan" -DVELUNOR_SANITIZERS=address,undefined

# Three builds whose tests time nothing run at once, each with half the cores, so that one's
# long compile of JUCE's largest module overlaps the others' work. Each keeps its own log.
pids=()
for part in fuzz thread windows-build; do
    case "$part" in
        fuzz) command=(env VELUNOR_JOBS="$sharedJobs" "$top/scripts/fuzz.sh" --ctest) ;;
        thread) command=(thread_suite) ;;
        windows-build) command=(windows_build) ;;
    esac
    (timed "$part" "${command[@]}") > "$logs/$part.log" 2>&1 &
    pids+=($!)
done

# The whole log of a part that failed; the end, with its ctest summary, of one that passed.
failed=0
i=0
for part in fuzz thread windows-build; do
    echo "==== $part (log: $logs/$part.log)"
    if wait "${pids[$i]}"; then
        tail -n 30 "$logs/$part.log"
    else
        cat "$logs/$part.log"
        failed=1
    fi
    i=$((i + 1))
done

((failed == 0)) || { echo "a part failed: see its log above" >&2; exit 1; }

# The suite's cleanup test ends Wine's background processes; this covers an interrupted run.
trap '"$top/scripts/wine-run.sh" "$windows/wine-prefix" --shutdown' EXIT
timed windows env -u DISPLAY -u WAYLAND_DISPLAY \
    ctest --test-dir "$windows" --output-on-failure --parallel "$jobs" --timeout 600
