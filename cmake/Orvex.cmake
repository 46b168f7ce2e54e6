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

include(GoogleTest)

# The standard headers and the foundation headers that most files include, parsed once per library
# (and once for all the tests) instead of once per file. Named as the sources include them, so the
# generated header reads the same in every checkout.
set(ORVEX_PRECOMPILED_HEADERS
    <algorithm> <atomic> <climits> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <limits> <map> <memory> <mutex> <new> <set> <string> <utility> <vector>
    [["Runtime/Utilities/Types.h"]] [["Runtime/Allocator/MemoryManager.h"]] [["Runtime/Allocator/MemoryMacros.h"]]
    [["Runtime/Utilities/dynamic_array.h"]] [["Runtime/Utilities/LogAssert.h"]])

# The owner of the engine libraries' precompiled header, built with their options.
function(orvex_engine_precompiled_headers)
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
function(orvex_test_precompiled_headers target)
    target_compile_options(${target} PRIVATE ${ORVEX_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <thread> ${ORVEX_PRECOMPILED_HEADERS})
endfunction()
function(orvex_test_target target)
    target_compile_options(${target} PRIVATE ${ORVEX_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM OrvexTestMain)
    if(ORVEX_TEST_UNITY_BATCH GREATER 0)
        # Once the whole project is read: fixtures and per-file definitions are added later.
        # (A deferred call's arguments are read when it runs: the target's name goes in as text.)
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL orvex_batch_test_sources [[${target}]])")
    endif()
endfunction()

# Replaces the target's test sources with generated units that include them in batches, by paths
# relative to the source root (so the units read the same in every checkout and the compiler cache
# serves a clone at another path). Kept alone: a file with definitions of its own, and one that
# includes Xlib, whose macros (Status, None, Bool) would reach the files after it.
function(orvex_batch_test_sources target)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    set(units)
    set(batch)
    set(count 0)
    foreach(source ${sources} "")
        if(source)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
            get_source_file_property(definitions ${path} COMPILE_DEFINITIONS)
            set(xlib)
            if(path MATCHES "\\.cpp$")
                file(STRINGS ${path} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
            endif()
            if(NOT path MATCHES "\\.cpp$" OR definitions OR xlib)
                list(APPEND kept ${source})
                continue()
            endif()
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
            string(APPEND batch "#include \"${relative}\"\n")
            math(EXPR count "${count} + 1")
        endif()
        if(count GREATER 0 AND (count EQUAL ORVEX_TEST_UNITY_BATCH OR NOT source))
            list(LENGTH units index)
            set(unit ${CMAKE_BINARY_DIR}/TestUnits/${target}_${index}.cpp)
            file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: test sources compiled as one unit.\n${batch}" @ONLY)
            list(APPEND units ${unit})
            set(batch)
            set(count 0)
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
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
    # One precompiled header serves every engine library: they share the compiler's options, and
    # the header depends on nothing a library defines.
    target_precompile_headers(Orvex${name} REUSE_FROM OrvexPrecompiledHeaders)
    target_include_directories(Orvex${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(Orvex${name} PUBLIC ${S_DEPS} ${S_LIBS})
    target_compile_options(Orvex${name} PRIVATE ${ORVEX_WARNINGS})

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
        gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
            PROPERTIES ENVIRONMENT "ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()

    orvex_collect(benchmarks "Benchmarks/" ${name})
    if(benchmarks AND ORVEX_BUILD_BENCHMARKS)
        add_executable(${name}Benchmarks ${benchmarks})
        target_link_libraries(${name}Benchmarks PRIVATE Orvex${name} benchmark::benchmark)
        orvex_executable(${name}Benchmarks)
    endif()
endfunction()
