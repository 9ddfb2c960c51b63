#!/usr/bin/env bash
# The long soak: MINUTES of simulated audio (default 60) at each of 44.1, 48 and 96 kHz with
# random block sizes, parameter changes and stage orders; every output sample must be finite and
# bounded and the audio thread must never allocate. Not part of CI: at the default length it
# takes about 20 minutes on one core. Usage: scripts/soak.sh [MINUTES] [SEED]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --tests

build="$top/build/test"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$top"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" --target velunor_soak --parallel "$(nproc)"
exec "$build/tests/velunor_soak" "$@"
