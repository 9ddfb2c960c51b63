# Compile definitions and system libraries that Debian's JUCE 7.0.5 needs.
#
# Debian's juce_core.h forces JUCE's bundled zlib/png/jpeg/flac/vorbis code off and the package
# ships without those sources, so the codecs come from the system (or, for Windows, from the
# libraries that scripts/build-windows-deps.sh cross-builds).

set(VELUNOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

if(WIN32)
    # No FLAC or Vorbis for MinGW in Debian; the plug-in reads and writes no audio files.
    list(APPEND VELUNOR_JUCE_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    set(VELUNOR_SYSTEM_LIBRARIES PNG::PNG JPEG::JPEG ZLIB::ZLIB)

    # The AVX2 loops (source/dsp/VectorPath.h) run on Windows as well, which takes care with the
    # stack. Windows keeps it 16-byte aligned, and GCC on 64-bit Windows cannot realign a frame
    # that its unwind data must describe: force_align_arg_pointer and -mstackrealign leave the
    # code as it was, so a 32-byte spill slot may sit on a 16-byte boundary, and an aligned move
    # to it faults (vmovaps, vmovdqa). Debian's MinGW GCC happens to emit unaligned moves there;
    # the assembler's -muse-unaligned-vector-move (binutils 2.38 on) makes sure of it for every
    # object, whichever compiler wrote it. An unaligned move of aligned data costs the same on
    # every processor that has AVX2. For the compile and, under LTO, the link, where the code
    # is assembled. CheckWindowsBinaries.cmake checks the deliverables for such moves.
    include(CheckCXXCompilerFlag)
    set(unalignedVectorMoves -Wa,-muse-unaligned-vector-move)
    check_cxx_compiler_flag(${unalignedVectorMoves} VELUNOR_ASSEMBLER_HAS_UNALIGNED_VECTOR_MOVES)
    if(NOT VELUNOR_ASSEMBLER_HAS_UNALIGNED_VECTOR_MOVES)
        message(FATAL_ERROR "The MinGW-w64 assembler lacks ${unalignedVectorMoves} (binutils 2.38 or later "
                            "needed): without it the AVX2 loops could fault on Windows")
    endif()
    add_compile_options(${unalignedVectorMoves})
    add_link_options(${unalignedVectorMoves})
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELUNOR_CODECS REQUIRED IMPORTED_TARGET
        libpng libjpeg zlib flac vorbis vorbisenc vorbisfile ogg)
    set(VELUNOR_SYSTEM_LIBRARIES PkgConfig::VELUNOR_CODECS)
endif()
