# Build helpers shared by every subsystem.
#
# orvex_add_subsystem(<Name> DIRS <dir>... [FILES <file>...] [TESTS <file>...] [DEPS <target>...]
#                     [LIBS <lib>...])
#   Builds the static library Orvex<Name> from the .cpp/.c files directly in each listed folder,
#   plus the single FILES, which a subsystem takes from another subsystem's folder (the folder's
#   own library, defined later, leaves them out); TESTS are the tests of those files, left out of
#   the folder's own tests likewise. Tests in Tests/<dir> for the same
#   folders become the test executable <Name>Tests; files in Benchmarks/<Name> become
#   <Name>Benchmarks (built, not run by the test command).

# The standard headers and the foundation headers that most files include, parsed once per library
# (and once for all the tests) instead of once per file. Named as the sources include them, so the
# generated header reads the same in every checkout.
set(ORVEX_PRECOMPILED_HEADERS
    <algorithm> <atomic> <climits> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <limits> <map> <memory> <mutex> <new> <set> <string> <utility> <vector>
    [["Runtime/Utilities/Types.h"]] [["Runtime/Allocator/MemoryManager.h"]] [["Runtime/Allocator/MemoryMacros.h"]]
    [["Runtime/Utilities/dynamic_array.h"]] [["Runtime/Utilities/LogAssert.h"]])

set(ORVEX_UNITY_BATCH 16 CACHE STRING "Engine sources compiled together in one unit (0: each alone)")
option(ORVEX_ENGINE_PCH "Engine libraries over a shared precompiled header" OFF)

# The owner of the engine libraries' precompiled header, built with their options.
function(orvex_engine_precompiled_headers)
    if(NOT ORVEX_ENGINE_PCH)
        return()
    endif()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/PrecompiledHeaders.cpp
         CONTENT "// Generated: the engine libraries' precompiled header is built for this file.\n")
    add_library(OrvexPrecompiledHeaders OBJECT ${CMAKE_BINARY_DIR}/PrecompiledHeaders.cpp)
    target_include_directories(OrvexPrecompiledHeaders PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(OrvexPrecompiledHeaders PRIVATE Imath::Imath)
    target_compile_options(OrvexPrecompiledHeaders PRIVATE ${ORVEX_WARNINGS})
    target_precompile_headers(OrvexPrecompiledHeaders PRIVATE ${ORVEX_PRECOMPILED_HEADERS})
endfunction()

# Test sources time nothing, so they build without the optimiser and with line tables only (the
# libraries they test keep the build type's flags). GoogleTest and the headers above are
# precompiled once for all the test executables, and each executable's sources are compiled in
# batches of ORVEX_TEST_UNITY_BATCH files (0 compiles each alone, for a quick rebuild of one file).
set(ORVEX_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unit (0: each alone)")
# A test's fixture deriving from a type of its anonymous namespace is fine in a batch too.
set(ORVEX_TEST_COMPILE_OPTIONS ${ORVEX_WARNINGS} -O0 -g1 -Wno-subobject-linkage)
option(ORVEX_TEST_PCH "Test sources over a shared precompiled header" ON)
function(orvex_test_precompiled_headers target)
    target_compile_options(${target} PRIVATE ${ORVEX_TEST_COMPILE_OPTIONS})
    if(ORVEX_TEST_PCH)
        target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <thread> ${ORVEX_PRECOMPILED_HEADERS})
    endif()
endfunction()
function(orvex_test_target target)
    target_compile_options(${target} PRIVATE ${ORVEX_TEST_COMPILE_OPTIONS})
    if(ORVEX_TEST_PCH)
        target_precompile_headers(${target} REUSE_FROM OrvexTestMain)
    endif()
    orvex_defer_batch(${target} ${ORVEX_TEST_UNITY_BATCH} TestUnits)
endfunction()

# Replaces the target's sources with generated units that include them in batches of <size>, by
# paths relative to the source root (so the units read the same in every checkout and the compiler
# cache serves a clone at another path). Kept alone: a file with definitions or options of its
# own, one outside the source root (generated), a C file, and one that includes Xlib, whose macros
# (Status, None, Bool) would reach the files after it.
function(orvex_batch_sources target size folder)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    set(units)
    set(batch)
    set(count 0)
    foreach(source ${sources} "")
        if(source)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
            get_source_file_property(definitions ${path} COMPILE_DEFINITIONS)
            get_source_file_property(options ${path} COMPILE_OPTIONS)
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
            # Generated files (the build folder may sit inside the source root) are not there yet.
            set(outside FALSE)
            if(relative MATCHES "^\\.\\." OR path MATCHES "^${CMAKE_BINARY_DIR}/")
                set(outside TRUE)
            endif()
            set(xlib)
            if(path MATCHES "\\.cpp$" AND NOT outside)
                file(STRINGS ${path} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
            endif()
            if(NOT path MATCHES "\\.cpp$" OR outside OR definitions OR options OR xlib)
                list(APPEND kept ${source})
                continue()
            endif()
            string(APPEND batch "#include \"${relative}\"\n")
            math(EXPR count "${count} + 1")
        endif()
        if(count GREATER 0 AND (count EQUAL size OR NOT source))
            list(LENGTH units index)
            set(unit ${CMAKE_BINARY_DIR}/${folder}/${target}_${index}.cpp)
            file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: sources compiled as one unit.\n${batch}" @ONLY)
            list(APPEND units ${unit})
            set(batch)
            set(count 0)
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
endfunction()

# Batches once the whole project is read: per-file definitions and options are set later. (A
# deferred call's arguments are read when it runs: the values go in as text.)
function(orvex_defer_batch target size folder)
    if(size GREATER 0)
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL orvex_batch_sources [[${target}]] [[${size}]] [[${folder}]])")
    endif()
endfunction()

# Suites whose tests each run in a process of their own: each test starts child processes (players,
# servers, X displays) and waits for them, or leans on the process-wide state of a fresh process.
# Every other suite runs as one CTest test, its tests in one process.
set(ORVEX_TESTS_ALONE
    # child processes and servers
    PlayerWindowScreenshot SampleGameTest PlayerStartupTest WWWTest WWWCachedTest HardwareSurveyTest
    # built-in textures and device state made once per process
    CursorTest SampleTintGLTest MeshRendererGLTest
    # skipped by their own conditions, which a suite's result would hide
    ScreenOptionsChild EvdevNodeTest)

# Adds the executable's tests to CTest when CTest runs (the executable lists them), a test per suite,
# or per test with ALONE_ALL and for the suites of ORVEX_TESTS_ALONE.
function(orvex_discover_tests target)
    cmake_parse_arguments(D "ALONE_ALL" "" "ENVIRONMENT" ${ARGN})
    set(include ${CMAKE_BINARY_DIR}/${target}_include.cmake)
    set(tests ${CMAKE_BINARY_DIR}/${target}_tests.cmake)
    string(JOIN ";" environment ${D_ENVIRONMENT})
    string(JOIN ";" alone ${ORVEX_TESTS_ALONE})
    file(GENERATE OUTPUT ${include} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${tests}]==] OR NOT [==[${tests}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})
    set(ORVEX_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
    set(ORVEX_WORKING_DIR [==[${CMAKE_BINARY_DIR}]==])
    set(ORVEX_ENVIRONMENT [==[${environment}]==])
    set(ORVEX_ALONE [==[${alone}]==])
    set(ORVEX_ALONE_ALL ${D_ALONE_ALL})
    set(ORVEX_TESTS_FILE [==[${tests}]==])
    set(ORVEX_TEST_LIST [==[${target}_TESTS]==])
    include([==[${CMAKE_SOURCE_DIR}/cmake/OrvexDiscoverTests.cmake]==])
  endif()
  include([==[${tests}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

function(orvex_collect out prefix)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${prefix}${dir}/*.cpp
            ${CMAKE_SOURCE_DIR}/${prefix}${dir}/*.c)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Every executable routes the global operator new and delete through the memory manager.
function(orvex_executable target)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:OrvexNewDelete>)
    target_link_libraries(${target} PRIVATE OrvexFoundation)
endfunction()

function(orvex_add_subsystem name)
    cmake_parse_arguments(S "" "" "DIRS;FILES;TESTS;DEPS;LIBS" ${ARGN})
    orvex_collect(sources "" ${S_DIRS})
    get_property(placed GLOBAL PROPERTY ORVEX_PLACED_FILES)
    if(placed AND sources)
        list(REMOVE_ITEM sources ${placed})
    endif()
    foreach(file ${S_FILES})
        list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
        set_property(GLOBAL APPEND PROPERTY ORVEX_PLACED_FILES ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
    add_library(Orvex${name} STATIC ${sources})
    if(ORVEX_ENGINE_PCH)
        # One precompiled header serves every engine library: they share the compiler's options,
        # and the header depends on nothing a library defines.
        target_precompile_headers(Orvex${name} REUSE_FROM OrvexPrecompiledHeaders)
    endif()
    orvex_defer_batch(Orvex${name} ${ORVEX_UNITY_BATCH} Units)
    target_include_directories(Orvex${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(Orvex${name} PUBLIC ${S_DEPS} ${S_LIBS})
    # In a batch every file is an included one: a type of a file's anonymous namespace used in one
    # of its other types is fine there too.
    target_compile_options(Orvex${name} PRIVATE ${ORVEX_WARNINGS} -Wno-subobject-linkage)

    orvex_collect(tests "Tests/" ${S_DIRS})
    get_property(placedTests GLOBAL PROPERTY ORVEX_PLACED_TESTS)
    if(placedTests AND tests)
        list(REMOVE_ITEM tests ${placedTests})
    endif()
    foreach(file ${S_TESTS})
        list(APPEND tests ${CMAKE_SOURCE_DIR}/${file})
        set_property(GLOBAL APPEND PROPERTY ORVEX_PLACED_TESTS ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
    if(tests AND ORVEX_BUILD_TESTS)
        add_executable(${name}Tests ${tests})
        orvex_test_target(${name}Tests)
        target_link_libraries(${name}Tests PRIVATE Orvex${name} OrvexTestMain GTest::gtest GTest::gmock)
        orvex_executable(${name}Tests)
        orvex_discover_tests(${name}Tests ENVIRONMENT "ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()

    orvex_collect(benchmarks "Benchmarks/" ${name})
    if(benchmarks AND ORVEX_BUILD_BENCHMARKS)
        add_executable(${name}Benchmarks ${benchmarks})
        target_link_libraries(${name}Benchmarks PRIVATE Orvex${name} benchmark::benchmark)
        orvex_executable(${name}Benchmarks)
    endif()
endfunction()
