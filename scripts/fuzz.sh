#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build/fuzz) and runs each one, starting from its committed seed corpus in tests/fuzz/corpus.
#
#   scripts/fuzz.sh [SECONDS] [--jobs N] [TARGET...]   run each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N [TARGET...]               run each target for N inputs, seed fixed
#   scripts/fuzz.sh --ctest                             the fixed runs ctest holds (CI's)
#
# TARGET is state, preset or stage_order (default: all three). New inputs go to
# build/fuzz/corpus/TARGET, findings (crashes, failed checks, hangs, leaks) to
# build/fuzz/findings/TARGET; a finding makes the script fail. Replay one with
#   build/fuzz/tests/fuzz/velunor_fuzz_TARGET build/fuzz/findings/TARGET/crash-...
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

seconds=60
runs=""
jobs=1
ctest=0
targets=()

while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --ctest) ctest=1; shift ;;
        state|preset|stage_order) targets+=("$1"); shift ;;
        *[!0-9]*|"") echo "unknown argument: $1" >&2; exit 2 ;;
        *) seconds="$1"; shift ;;
    esac
done

((${#targets[@]})) || targets=(state preset stage_order)

"$top/scripts/setup.sh" --tests

build="$top/build/fuzz"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DVELUNOR_BUILD_FUZZERS=ON -DVELUNOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velunor_fuzzers --parallel "${VELUNOR_JOBS:-$(nproc)}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if ((ctest)); then
    exec ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
fi
failed=0

for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    # Leaks are checked once, at exit: checking after every input that allocated more than it freed
    # (JUCE pools the names it meets) would stop the run for every new name.
    common=(-dict="$top/tests/fuzz/state.dict" -timeout=10 -detect_leaks=0 -artifact_prefix="$findings/" -print_final_stats=1)

    if [ -n "$runs" ]; then
        # A fixed seed and an empty working corpus: every run tries the same inputs.
        rm -rf "$corpus"
        mode=(-runs="$runs" -seed=1)
    else
        mode=(-max_total_time="$seconds")
        ((jobs == 1)) || mode+=(-jobs="$jobs" -workers="$jobs")
    fi

    mkdir -p "$corpus" "$findings"
    rm -f "$findings"/fuzz-*.log
    log="$findings/last-run.log"
    echo "== $target (log: $log)"

    if (cd "$findings" && "$build/tests/fuzz/velunor_fuzz_$target" "${common[@]}" "${mode[@]}" \
            "$corpus" "$top/tests/fuzz/corpus/$target" >"$log" 2>&1); then
        if ((jobs == 1)) || [ -n "$runs" ]; then
            grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
        else
            # Each job keeps its own log and its own count.
            cat "$findings"/fuzz-*.log | awk '/^stat::number_of_executed_units/ { total += $2 }
                END { print "stat::number_of_executed_units (all jobs): " total }'
        fi
    else
        grep -E "^(==[0-9]+==|SUMMARY|fuzz check)|Test unit written" "$log" >&2 || tail -20 "$log" >&2
        echo "finding for $target: see $findings" >&2
        failed=1
    fi
done

exit "$failed"
