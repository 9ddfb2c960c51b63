#!/usr/bin/env bash
# Builds the benchmark program in a Release build (build/bench) and runs it; every argument goes
# to Google Benchmark, e.g. --benchmark_filter='shimmerHeavy/48000Hz/block256' or
# --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/bench"

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_BUILD_TESTS=OFF \
    -DVELUNOR_BUILD_BENCHMARKS=ON "${launcher[@]}" > /dev/null
cmake --build "$build" --target velunor_bench --parallel "${VELUNOR_BENCH_JOBS:-6}" > /dev/null
exec "$build/bench/velunor_bench" "$@"
