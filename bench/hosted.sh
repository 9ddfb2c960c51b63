#!/usr/bin/env bash
# Times the Linux and the Windows Velunor.vst3 of this source tree as a host runs them, through
# JUCE's VST3 hosting (bench/HostedBench.cpp): both Release builds, the Windows one under Wine,
# pinned to one core and taking turns, Linux first, ROUNDS times. Prints the medians, in ms of
# CPU per second of 48 kHz stereo audio, and each case's Windows / Linux ratio.
# Usage: bench/hosted.sh [--core N] [--rounds N] [--cpu-seconds S]   (defaults 2, 3, 2)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
core=2 rounds=3 cpuSeconds=2

while [ $# -gt 0 ]; do
    case "$1" in
        --core) core="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --cpu-seconds) cpuSeconds="$2"; shift 2 ;;
        *) echo "usage: $0 [--core N] [--rounds N] [--cpu-seconds S]" >&2; exit 2 ;;
    esac
done

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs="${VELUNOR_BENCH_JOBS:-6}"

# The same Release configuration as bench/run.sh, for each platform.
linux="$top/build/bench"
windows="$top/build/bench-windows"
echo "Building the Linux and Windows deliverables and hosts..."
cmake -S "$top" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_BUILD_TESTS=OFF \
    -DVELUNOR_BUILD_BENCHMARKS=ON "${launcher[@]}" > /dev/null
cmake --build "$linux" --target velunor_hosted_bench --parallel "$jobs" > /dev/null
VELUNOR_JOBS="$jobs" "$top/scripts/build-windows.sh" "$windows" -DVELUNOR_BUILD_BENCHMARKS=ON "${launcher[@]}" > /dev/null

wine="$top/scripts/wine-run.sh"
prefix="$windows/wine-prefix"
"$wine" "$prefix" --init
trap '"$wine" "$prefix" --shutdown' EXIT

host() { echo "$1/bench/velunor_hosted_bench_artefacts/Release/velunor_hosted_bench$2"; }
results="$(mktemp -d)"

for round in $(seq "$rounds"); do
    echo "Round $round of $rounds on core $core"
    taskset -c "$core" "$(host "$linux" "")" "$linux/Velunor_artefacts/Release/VST3/Velunor.vst3" \
        "$cpuSeconds" > "$results/linux.$round"
    taskset -c "$core" "$wine" "$prefix" "$(host "$windows" .exe)" \
        "$windows/Velunor_artefacts/Release/VST3/Velunor.vst3/Contents/x86_64-win/Velunor.vst3" \
        "$cpuSeconds" | tr -d '\r' > "$results/windows.$round"
done

# The middle value of a case's figures on one platform.
median() {
    local values
    values="$(awk -F '\t' -v name="$2" '$1 == name { print $2 }' "$results/$1".* | sort -g)"
    sed -n "$(( ($(wc -l <<< "$values") + 1) / 2 ))p" <<< "$values"
}

echo
echo "| case | Linux | Windows | Windows / Linux |"
echo "|---|---|---|---|"
while IFS=$'\t' read -r name _; do
    l="$(median linux "$name")"
    w="$(median windows "$name")"
    awk -v n="$name" -v l="$l" -v w="$w" 'BEGIN { printf "| %s | %.2f | %.2f | %.2f |\n", n, l, w, w / l }'
done < "$results/linux.1"
rm -rf "$results"
