#!/usr/bin/env bash
# Redraws the editor's five images into resources/ with the generator in tools/. The images are
# committed; run this after changing tools/ImageGenerator.cpp, look at the results, commit them.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

build="$top/build/tools"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_BUILD_TOOLS=ON -DVELUNOR_BUILD_TESTS=OFF
cmake --build "$build" --target velunor_image_generator
"$build/tools/velunor_image_generator_artefacts/Release/velunor_image_generator" "$top/resources"
