cmake_minimum_required(VERSION 3.22)

# Checks the Windows deliverables as built, the way Windows and a VST3 host see them:
#   cmake -DOBJDUMP=<mingw objdump> -DBUNDLE=<Velunor.vst3 folder> -DPROGRAM=<Velunor.exe>
#         -P cmake/CheckWindowsBinaries.cmake
# - the bundle holds the 64-bit module at Contents/x86_64-win/Velunor.vst3, and nothing else
#   but the folder-icon files JUCE adds when an icon is set;
# - the module exports the VST3 entry points GetPluginFactory, InitDll and ExitDll;
# - the module and the program are 64-bit and import only DLLs that come with Windows, so no
#   MinGW runtime (libstdc++, libgcc, winpthread) or codec DLL has to be shipped beside them;
# - both hold the AVX2 loops, and no aligned 32- or 64-byte move touches the stack, which is
#   only 16-byte aligned on Windows (see VelunorPlatform.cmake): such a move would fault.

set(windowsDlls
    advapi32 avrt bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dcomp dwmapi dwrite dxgi gdi32
    imm32 iphlpapi kernel32 msvcrt netapi32 ole32 oleaut32 opengl32 rpcrt4 secur32 setupapi
    shell32 shlwapi user32 uxtheme version winhttp wininet winmm ws2_32 wsock32)

set(failures "")

function(fail message)
    set(failures "${failures}\n  ${message}" PARENT_SCOPE)
endfunction()

function(read_headers file out)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}"
        OUTPUT_VARIABLE headers ERROR_VARIABLE error RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${error}")
    endif()
    set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# Counts the lines of the image's disassembly that match an extended regular expression.
function(count_instructions file pattern out)
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
        COMMAND grep -c -E "${pattern}"
        OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE RESULTS_VARIABLE results)
    list(GET results 0 result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -d ${file} failed")
    endif()
    set(${out} "${count}" PARENT_SCOPE)
endfunction()

function(check_wide_code file)
    get_filename_component(name "${file}" NAME)
    count_instructions("${file}" "%ymm" wide)
    if(NOT wide GREATER 0)
        fail("${name} holds no AVX2 code: the vector paths' AVX2 loops are missing")
    endif()

    set(alignedMove "vmov(ap[sd]|dqa(32|64)?)[[:space:]]")
    set(stack "\\(%r[sb]p\\)")
    count_instructions("${file}" "${alignedMove}.*(%[yz]mm.*${stack}|${stack}.*%[yz]mm)" faulting)
    if(NOT faulting EQUAL 0)
        fail("${name} has ${faulting} aligned 32- or 64-byte moves to or from the stack")
    endif()

    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Fails unless the image is PE32+ for x86-64 and every DLL it imports is one of Windows' own.
function(check_image file)
    read_headers("${file}" headers)
    get_filename_component(name "${file}" NAME)

    if(NOT headers MATCHES "file format pei-x86-64" OR NOT headers MATCHES "Magic[ \t]+020b")
        fail("${name} is not a 64-bit (PE32+ x86-64) image")
    endif()

    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    if(NOT imports)
        fail("${name} imports no DLLs at all: objdump's output was not understood")
    endif()

    foreach(line IN LISTS imports)
        string(REGEX REPLACE "DLL Name: ([^ \t]+)[ \t]*$" "\\1" dllFile "${line}")
        string(REGEX REPLACE "\\.[dD][lL][lL]$" "" dll "${dllFile}")
        string(TOLOWER "${dll}" dll)
        if(NOT dll IN_LIST windowsDlls)
            fail("${name} imports ${dllFile}, which Windows does not provide")
        endif()
    endforeach()

    set(failures "${failures}" PARENT_SCOPE)
    set(headers "${headers}" PARENT_SCOPE)
endfunction()

set(module "${BUNDLE}/Contents/x86_64-win/Velunor.vst3")

if(NOT IS_DIRECTORY "${BUNDLE}")
    fail("the bundle ${BUNDLE} is missing")
elseif(NOT EXISTS "${module}" OR IS_DIRECTORY "${module}")
    fail("the bundle has no module file at Contents/x86_64-win/Velunor.vst3")
else()
    file(GLOB_RECURSE bundleFiles RELATIVE "${BUNDLE}" "${BUNDLE}/*")
    list(REMOVE_ITEM bundleFiles Contents/x86_64-win/Velunor.vst3 desktop.ini Plugin.ico)
    if(bundleFiles)
        fail("unexpected files in the bundle: ${bundleFiles}")
    endif()

    check_image("${module}")
    check_wide_code("${module}")

    if(NOT headers MATCHES "Characteristics 0x[0-9a-fA-F]+\n(\t[^\n]+\n)*\tDLL\n")
        fail("the module is not a DLL")
    endif()

    # The export table's name list: "[   0] GetPluginFactory" lines after "[Ordinal/Name Pointer] Table".
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t\\[[ 0-9]+\\] [^\n]+\n)+" exportTable "${headers}")
    foreach(entry GetPluginFactory InitDll ExitDll)
        if(NOT exportTable MATCHES "\\] ${entry}\n")
            fail("the module does not export ${entry}")
        endif()
    endforeach()
endif()

if(NOT EXISTS "${PROGRAM}")
    fail("the program ${PROGRAM} is missing")
else()
    check_image("${PROGRAM}")
    check_wide_code("${PROGRAM}")
    if(NOT headers MATCHES "Subsystem[ \t]+0+2[ \t]+\\(Windows GUI\\)")
        fail("Velunor.exe is not a Windows GUI program")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "Windows deliverables:${failures}")
endif()

message(STATUS "Windows deliverables: bundle layout, exports, imports and vector code as expected")
