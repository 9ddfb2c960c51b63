#!/usr/bin/env bash
# Builds both deliverables (Release), installs Velunor.vst3 into ~/.vst3 and starts the
# standalone program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_LTO=ON -DVELUNOR_BUILD_TESTS=OFF
cmake --build "$build" --target Velunor_VST3 Velunor_Standalone

artefacts="$build/Velunor_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velunor.vst3"
cp -R "$artefacts/VST3/Velunor.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Velunor.vst3"

exec "$artefacts/Standalone/Velunor"
