#!/usr/bin/env bash
# Builds the benchmark program in a Release build (build/bench) and runs it; every argument goes
# to Google Benchmark, e.g. --benchmark_filter='shimmerHeavy/48000Hz/block256' or
# --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
# With --windows first, cross-builds it for Windows instead (build/bench-windows, with the
# Windows deliverables) and runs it under Wine.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VELUNOR_BENCH_JOBS:-6}"

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [ "${1:-}" = --windows ]; then
    shift
    build="$top/build/bench-windows"
    VELUNOR_JOBS="$jobs" "$top/scripts/build-windows.sh" "$build" -DVELUNOR_BUILD_BENCHMARKS=ON "${launcher[@]}" > /dev/null
    trap '"$top/scripts/wine-run.sh" "$build/wine-prefix" --shutdown' EXIT
    "$top/scripts/wine-run.sh" "$build/wine-prefix" "$build/bench/velunor_bench.exe" "$@"
    exit
fi

build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_BUILD_TESTS=OFF \
    -DVELUNOR_BUILD_BENCHMARKS=ON "${launcher[@]}" > /dev/null
cmake --build "$build" --target velunor_bench --parallel "$jobs" > /dev/null
exec "$build/bench/velunor_bench" "$@"
