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
        target_compile_options(${name}Tests PRIVATE ${ORVEX_WARNINGS})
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
