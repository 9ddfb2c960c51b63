#!/usr/bin/env bash
# Cross-builds, as static Windows x86-64 libraries, what JUCE needs and Debian has no MinGW
# package for: libpng and libjpeg-turbo from Debian's own source packages, GoogleTest (for the
# test programs) from Debian's libgtest-dev sources, and Google Benchmark (for bench/) from
# Debian's source package. Zlib comes from libz-mingw-w64-dev.
# Usage: scripts/build-windows-deps.sh [DEPS_DIR]   (default build/windows-deps)
# The result, DEPS_DIR/prefix, is kept and reused until this script or the toolchain changes.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
deps="$(mkdir -p "${1:-$top/build/windows-deps}" && cd "${1:-$top/build/windows-deps}" && pwd)"
prefix="$deps/prefix"
toolchain="$top/cmake/toolchains/x86_64-w64-mingw32.cmake"
jobs="${VELUNOR_JOBS:-$(nproc)}"

# The upstream versions built (Debian 12's). The newest Debian revision of each is taken, so
# security fixes come in; a different upstream version stops the build until it is checked.
png_version=1.6.39
jpeg_version=2.1.5
benchmark_version=1.7.1

stamp="$(cat "$0" "$toolchain" /usr/src/googletest/CMakeLists.txt | sha256sum | cut -c1-16)"
if [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
    exit 0
fi
rm -rf "$prefix" "$deps/src" "$deps/work"
mkdir -p "$deps/src" "$deps/work"

# apt-get source needs deb-src entries. Derive them from the machine's own entries into a
# private apt set-up, so the system's sources, lists and cache stay untouched.
apt_dir="$deps/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources.list"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
             -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists"
             -o "Dir::Cache=$apt_dir/cache"
             -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_options[@]}" -qq update

# Unpacks the newest Debian revision of a source package's given upstream version that the
# mirror serves (a mirror may list a security update before it serves the files).
fetch_source() {
    local package="$1" upstream="$2" version
    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
        [[ "${version#*:}" == "$upstream"-* ]] || continue
        if (cd "$deps/src" && apt-get "${apt_options[@]}" -qq source "$package=$version" >/dev/null 2>&1); then
            echo "Using Debian source $package $version"
            return
        fi
    done
    echo "no Debian source of $package $upstream could be fetched" >&2
    exit 1
}
fetch_source libpng1.6 "$png_version"
fetch_source libjpeg-turbo "$jpeg_version"
fetch_source benchmark "$benchmark_version"
png_src="$deps/src/libpng1.6-$png_version"
jpeg_src="$deps/src/libjpeg-turbo-$jpeg_version"
benchmark_src="$deps/src/benchmark-$benchmark_version"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake_build() {
    local name="$1" source="$2"; shift 2
    cmake -S "$source" -B "$deps/work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELUNOR_WINDOWS_DEPS="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
    cmake --build "$deps/work/$name" --parallel "$jobs" >/dev/null
    cmake --install "$deps/work/$name" >/dev/null
}

cmake_build libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON -DZLIB_USE_STATIC_LIBS=ON

cmake_build libjpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE compiles its jpeg code with JPEG_INTERNALS, which needs the internal header too.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# libjpeg-turbo's Windows jconfig.h leaves out its 'boolean' typedef once windows.h was read,
# expecting the one from rpcndr.h; JUCE reads jpeglib.h inside its own namespace, where that
# one is not visible. Declare it always, as the same type Windows uses.
sed -i -E 's/^#ifndef __RPCNDR_H__.*/#if 1 \/* boolean always declared (see build-windows-deps.sh) *\//' \
    "$prefix/include/jconfig.h"
grep -q 'boolean always declared' "$prefix/include/jconfig.h" # the fix must have applied

cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON

cmake_build benchmark "$benchmark_src" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
    -DGIT_VERSION="$benchmark_version" # Debian's packaging names the version, as its rules do

# JUCE's Windows post-build step marks an icon-carrying bundle's folder with attrib, a Windows
# command; the attribute only makes Explorer show the icon, so a do-nothing stand-in will do.
# scripts/build-windows.sh puts this folder first on PATH.
mkdir -p "$prefix/host-bin"
printf '#!/bin/sh\n# Stands in for Windows attrib (folder-icon attribute only).\nexit 0\n' > "$prefix/host-bin/attrib"
chmod +x "$prefix/host-bin/attrib"

rm -rf "$deps/work"
echo "$stamp" > "$prefix/.stamp"
echo "Windows libraries ready in $prefix"
