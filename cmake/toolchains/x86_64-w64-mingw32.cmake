# Cross-builds Velunor for Windows x86-64 with Debian's MinGW-w64 (posix threads, for std::thread
# and std::mutex), e.g.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
# scripts/build-windows.sh does this, after scripts/build-windows-deps.sh has cross-built the
# libraries Debian has no MinGW package for. Test programs run under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)
set(CMAKE_AR ${mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# The cross-built png, jpeg and GoogleTest live here (see scripts/build-windows-deps.sh). The
# variable reaches try_compile projects too, which read this file again.
if(NOT VELUNOR_WINDOWS_DEPS)
    get_filename_component(VELUNOR_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps/prefix" ABSOLUTE)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELUNOR_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw} "${VELUNOR_WINDOWS_DEPS}")
# juceaide and every other build tool are the host's own; JUCE's CMake package is Debian's
# (searched outside the root too); libraries and headers only for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE package")

# Everything linked in, so the deliverables need nothing but Windows' own DLLs.
set(staticRuntime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${staticRuntime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${staticRuntime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${staticRuntime}")

# ctest runs the Windows test programs through Wine, with a prefix inside the build tree.
get_filename_component(velunorWine "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh" ABSOLUTE)
set(VELUNOR_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${velunorWine}" "${VELUNOR_WINE_PREFIX}")
