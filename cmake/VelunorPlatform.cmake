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
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELUNOR_CODECS REQUIRED IMPORTED_TARGET
        libpng libjpeg zlib flac vorbis vorbisenc vorbisfile ogg)
    set(VELUNOR_SYSTEM_LIBRARIES PkgConfig::VELUNOR_CODECS)
endif()
