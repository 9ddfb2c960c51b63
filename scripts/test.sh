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
# The sanitizer builds keep only line tables of the debug information, all their reports need:
# JUCE's modules compile far faster so.
lineTablesOnly=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
jobs="$(nproc)"
# For the four builds that share the machine.
sharedJobs=$(( jobs > 3 ? (jobs + 1) / 2 : 2 ))
logs="$top/build/test-logs"
mkdir -p "$logs"

timed() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

configure_and_build() {
    local build="$1" parallel="$2"; shift 2
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
    cmake --build "$build" --parallel "$parallel"
}

run_tests() {
    ctest --test-dir "$1" --output-on-failure --parallel "$jobs" --timeout 600
}

# Only the tests that use threads (their names say Thread): the rest run on one thread and have
# nothing to show ThreadSanitizer, so only their program is built.
thread_suite() {
    local build="$top/build/tsan"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${lineTablesOnly[@]}" \
        -DVELUNOR_SANITIZERS=thread
    cmake --build "$build" --target velunor_tests --parallel "$sharedJobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 --tests-regex Thread
}

windows="$top/build/windows-test"
windows_build() {
    VELUNOR_JOBS="$sharedJobs" "$top/scripts/build-windows.sh" "$windows" -DVELUNOR_BUILD_TESTS=ON "${launcher[@]}"
}

# No display: the one test that needs a window starts its own Xvfb.
windows_tests() {
    env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$windows" --output-on-failure --parallel "$jobs" --timeout 600
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Alone on the machine: some of these tests watch a display's frame rate or a program's window.
timed native-build configure_and_build "$top/build/test" "$jobs"
timed native-tests run_tests "$top/build/test"

# The other builds at once, so that one's long compile of JUCE's largest module overlaps the
# others' work; the fuzz and thread suites also run their tests here, which time nothing. Each
# keeps its own log.
parts=(asan-build fuzz thread windows-build)
pids=()
for part in "${parts[@]}"; do
    case "$part" in
        asan-build) command=(configure_and_build "$top/build/asan" "$sharedJobs" "${lineTablesOnly[@]}" \
                       -DVELUNOR_SANITIZERS=address,undefined) ;;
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
for part in "${parts[@]}"; do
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

timed asan-tests run_tests "$top/build/asan"

# The suite's cleanup test ends Wine's background processes; this covers an interrupted run.
trap '"$top/scripts/wine-run.sh" "$windows/wine-prefix" --shutdown' EXIT
timed windows-tests windows_tests
