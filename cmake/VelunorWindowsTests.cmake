# Tests of the Windows build beyond the test programs themselves (included by tests/ for WIN32).

# The deliverables as Windows and a host see them: bundle layout, VST3 exports, and imports
# of Windows' own DLLs only.
add_test(NAME WindowsDeliverables.LayoutExportsAndImports
    COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP}
        "-DBUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Velunor_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        "-DPROGRAM=$<TARGET_FILE:Velunor_Standalone>"
        -P "${PROJECT_SOURCE_DIR}/cmake/CheckWindowsBinaries.cmake")

# Left out of the Windows run: the shimmer engine's ten-minute soak. Its code is the same on
# every platform and the native and sanitizer runs keep it, while under MinGW-w64 it takes about
# four times as long (its sin, cos, exp and pow are x87 code, 6-13 times slower than glibc's).
# Also left out: the two editor tests that need user presets. They keep away from the real
# user's presets by moving HOME, and Windows' home folder is the user profile, which no
# environment variable moves (the preset tests are left out for the same reason).
# And the two tests that wait for a message another thread posts to the message thread: under
# Wine that message now and then never reaches the message thread's queue at all (a blocking
# wait for it never returns). They run natively and under ThreadSanitizer.
set(velunorUnitTestFilter TEST_FILTER
    "-ShimmerEngineSoak.*:EditorTest.OpeningAndClosingFiftyTimesLeavesTheSettingsAsTheyWere:EditorPicture.WithEveryStageOnFullShimmerAndAUserPreset:Threads.AudioAutomationAndMessageThreadShareOneProcessor:State.ASwitchTurnedOnByAnotherThreadTurnsTheOtherOffOnTheMessageThread")

# Run on a display of its own below: the host hears of the plug-in's own changes through messages
# to the plug-in's hidden window, which Wine without a display never delivers.
set(velunorHostTestFilter TEST_FILTER "-Vst3Host.SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThem")

if(VELUNOR_WINE_PREFIX)
    # Every test under Wine shares one Wine server; ending it after the last of them keeps Wine's
    # background processes from outliving the test run.
    set(velunorTestProperties PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME Wine.Shutdown
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh" "${VELUNOR_WINE_PREFIX}" --shutdown)
    set_tests_properties(Wine.Shutdown PROPERTIES FIXTURES_CLEANUP wine)

    # Making a Wine prefix takes 10-20 s: make both while the rest builds, not in the test run.
    set(wineRun "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
    foreach(prefix "${VELUNOR_WINE_PREFIX}" "${VELUNOR_WINE_PREFIX}-display" "${VELUNOR_WINE_PREFIX}-host-display")
        add_custom_command(OUTPUT "${prefix}/.velunor-ready" COMMAND "${wineRun}" "${prefix}" --init
            COMMENT "Making the Wine prefix ${prefix}" VERBATIM)
        list(APPEND winePrefixes "${prefix}/.velunor-ready")
    endforeach()
    add_custom_target(velunor_wine_prefixes ALL DEPENDS ${winePrefixes})

    add_executable(velunor_close_main_window "${PROJECT_SOURCE_DIR}/tests/host/CloseMainWindow.cpp")

    # The standalone program on a virtual display: starts, shows its painted window, quits when
    # closed. It needs a Wine session of its own, tied to that display. The screenshot stays in
    # the build folder for a look.
    add_test(NAME WindowsStandalone.ShowsItsWindowAndQuitsWhenClosed
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/check-windows-standalone.sh" "${VELUNOR_WINE_PREFIX}-display"
            "$<TARGET_FILE:Velunor_Standalone>" "$<TARGET_FILE:velunor_close_main_window>"
            "${CMAKE_BINARY_DIR}/windows-standalone.png")
    # One of the longest tests: started first, it runs beside the others.
    set_tests_properties(WindowsStandalone.ShowsItsWindowAndQuitsWhenClosed PROPERTIES
        FIXTURES_REQUIRED wine COST 1000 TIMEOUT 180)

    add_test(NAME WindowsVst3Host.SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThem
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-run-on-display.sh" "${VELUNOR_WINE_PREFIX}-host-display"
            "$<TARGET_FILE:velunor_host_tests>" --gtest_filter=Vst3Host.SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThem)
    set_tests_properties(WindowsVst3Host.SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThem PROPERTIES
        FIXTURES_REQUIRED wine TIMEOUT 180)
endif()
