#!/usr/bin/env bash
# Installs what building and testing Velunor needs on Debian 12, and only what is missing.
# Safe to run again. Usage: scripts/setup.sh [--tests] [--windows] [--ardour]
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config ccache juce-modules-source
          libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
          libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libgl-dev
          libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev)

for arg in "$@"; do
    case "$arg" in
        --tests) packages+=(libgtest-dev libbenchmark-dev xvfb xauth x11-utils imagemagick xdotool clang-14 libclang-rt-14-dev) ;;
        --windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
                              wine wine64 dpkg-dev libgtest-dev xvfb xauth x11-utils imagemagick) ;;
        --ardour) packages+=(ardour python3) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

top="$(cd "$(dirname "$0")/.." && pwd)"
# The embedded fonts come from npm; Debian's own npm serves where the machine has none.
if [ -f "$top/package-lock.json" ] && ! command -v npm >/dev/null; then
    packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f "$top/package-lock.json" ]; then
    command -v npm >/dev/null || { echo "npm is needed for the embedded fonts" >&2; exit 1; }
    if [ ! -d "$top/node_modules" ] || [ "$top/package-lock.json" -nt "$top/node_modules/.package-lock.json" ]; then
        (cd "$top" && npm ci --no-audit --no-fund --loglevel=error)
    fi
fi
