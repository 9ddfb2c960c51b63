# The ten files built into both deliverables, in the order of JUCE's generated resource lists:
# the images and the factory preset from resources/, the fonts from the npm packages pinned in
# package.json (scripts/setup.sh runs npm ci). The fonts are copied under the file names the code
# knows them by, which also gives them their resource identifiers.

set(velunorFontPackages "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@expo-google-fonts")
set(velunorFontCopies "${CMAKE_CURRENT_BINARY_DIR}/velunor_fonts")

set(velunorResourceFiles
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/background.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/qorv_logo.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/Brinmoor-knob.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/Brinmoor-rect-off.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/Brinmoor-rect-on.png")

foreach(font
        "oxanium/700Bold/Oxanium_700Bold.ttf|Oxanium-Bold.ttf"
        "barlow-condensed/300Light/BarlowCondensed_300Light.ttf|BarlowCondensed-Light.ttf"
        "barlow-condensed/500Medium/BarlowCondensed_500Medium.ttf|BarlowCondensed-Medium.ttf"
        "rajdhani/500Medium/Rajdhani_500Medium.ttf|Rajdhani-Medium.ttf")
    string(REPLACE "|" ";" font "${font}")
    list(GET font 0 packagePath)
    list(GET font 1 embeddedName)

    if(NOT EXISTS "${velunorFontPackages}/${packagePath}")
        message(FATAL_ERROR "Font ${velunorFontPackages}/${packagePath} is missing: "
                            "run scripts/setup.sh (it runs npm ci) first.")
    endif()

    # A configure-time copy: CMake reconfigures, and so re-embeds, when the package's file changes.
    configure_file("${velunorFontPackages}/${packagePath}" "${velunorFontCopies}/${embeddedName}" COPYONLY)
    list(APPEND velunorResourceFiles "${velunorFontCopies}/${embeddedName}")
endforeach()

list(APPEND velunorResourceFiles "${CMAKE_CURRENT_SOURCE_DIR}/resources/Default.vlnpreset")

juce_add_binary_data(VelunorResources SOURCES ${velunorResourceFiles})

# Linked into the plug-in's shared library: position-independent, and nothing exported from it.
set_target_properties(VelunorResources PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)

# JUCE 7.0.5 regenerates the data only when the list of files changes; make their contents count
# too. The generated file-name lookup would pass a null identifier to strcmp: make it return null.
set(velunorResourceCode "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VelunorResources/JuceLibraryCode")
add_custom_command(OUTPUT "${velunorResourceCode}/BinaryData1.cpp" APPEND
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${velunorResourceCode}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/GuardResourceLookup.cmake"
    DEPENDS ${velunorResourceFiles} "${CMAKE_CURRENT_SOURCE_DIR}/cmake/GuardResourceLookup.cmake")
