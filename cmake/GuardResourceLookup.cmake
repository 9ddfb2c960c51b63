# Run after JUCE's resource generator: getNamedResourceOriginalFilename as generated hands its
# argument straight to strcmp, so a null identifier would be read through. Fails loudly when the
# generator's text changes and the guard can no longer be placed.
set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")

file(GLOB generatedSources "${FOLDER}/BinaryData*.cpp")
set(guards 0)

foreach(source IN LISTS generatedSources)
    file(READ "${source}" text)
    string(FIND "${text}" "${unguarded}" position)

    if(NOT position EQUAL -1)
        string(REPLACE "${unguarded}" "${guarded}" text "${text}")
        file(WRITE "${source}" "${text}")
    endif()

    # The generator may have left a file from an earlier run untouched, guard included.
    string(FIND "${text}" "${guarded}" position)

    if(NOT position EQUAL -1)
        math(EXPR guards "${guards} + 1")
    endif()
endforeach()

if(NOT guards EQUAL 1)
    message(FATAL_ERROR "Expected one getNamedResourceOriginalFilename to guard in ${FOLDER}, found ${guards}")
endif()
