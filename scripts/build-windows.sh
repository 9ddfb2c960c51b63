#!/usr/bin/env bash
# Cross-builds the Windows x86-64 deliverables with MinGW-w64 (Release, statically linked, so
# they need only Windows' own DLLs):
#   BUILD_DIR/Velunor_artefacts/Release/Standalone/Velunor.exe
#   BUILD_DIR/Velunor_artefacts/Release/VST3/Velunor.vst3   (Contents/x86_64-win/Velunor.vst3)
# Usage: scripts/build-windows.sh [BUILD_DIR [CMAKE_OPTIONS...]]   (default build/windows)
# -DVELUNOR_BUILD_TESTS=ON also builds the Windows test programs (scripts/test.sh does).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build/windows}"
shift $(($# > 0 ? 1 : 0))
"$top/scripts/setup.sh" --windows
"$top/scripts/build-windows-deps.sh" "$top/build/windows-deps"

export PATH="$top/build/windows-deps/prefix/host-bin:$PATH"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DVELUNOR_WINDOWS_DEPS="$top/build/windows-deps/prefix" -DVELUNOR_BUILD_TESTS=OFF "$@"
cmake --build "$build" --parallel "${VELUNOR_JOBS:-$(nproc)}"

artefacts="$build/Velunor_artefacts/Release"
echo "Windows x86-64 builds:"
echo "  $artefacts/Standalone/Velunor.exe"
echo "  $artefacts/VST3/Velunor.vst3"
