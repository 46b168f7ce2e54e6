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
# (and once for all the tests) instead of once per file.
set(ORVEX_PRECOMPILED_HEADERS
    <algorithm> <atomic> <climits> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <limits> <map> <memory> <mutex> <new> <set> <string> <utility> <vector>
    ${CMAKE_SOURCE_DIR}/Runtime/Utilities/Types.h ${CMAKE_SOURCE_DIR}/Runtime/Allocator/MemoryManager.h
    ${CMAKE_SOURCE_DIR}/Runtime/Allocator/MemoryMacros.h ${CMAKE_SOURCE_DIR}/Runtime/Utilities/dynamic_array.h
    ${CMAKE_SOURCE_DIR}/Runtime/Utilities/LogAssert.h)

# Test sources time nothing, so they build without the optimiser and with line tables only (the
# libraries they test keep the build type's flags). GoogleTest and the standard headers most tests
# include are precompiled once per test executable, and the sources are compiled in batches of
# ORVEX_TEST_UNITY_BATCH files (0 compiles each alone, for a quick rebuild of one file).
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
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVEX_TEST_UNITY_BATCH})
        # Xlib's macros (Status, None, Bool) would reach the files batched after one that includes it.
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            file(STRINGS ${source} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
            if(xlib)
                set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endif()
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
    target_precompile_headers(Orvex${name} PRIVATE ${ORVEX_PRECOMPILED_HEADERS})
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
