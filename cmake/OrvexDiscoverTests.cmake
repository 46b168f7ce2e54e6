# Run by CTest before the tests (a test executable's include file sets the variables below): lists
# the executable's tests and adds a CTest test for each suite, which runs the suite's tests in one
# process, or, for the suites named in ORVEX_ALONE (or every suite with ORVEX_ALONE_ALL), one test
# per process. A process of its own per test costs its start-up each time (the software
# rasteriser's libraries, the managed runtime), which is most of a short test's time.
#   ORVEX_EXECUTABLE, ORVEX_WORKING_DIR, ORVEX_ENVIRONMENT (a list), ORVEX_ALONE (suite names),
#   ORVEX_ALONE_ALL, ORVEX_TESTS_FILE (written), ORVEX_TEST_LIST (the variable that gets the names)

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${ORVEX_EXECUTABLE}" --gtest_list_tests WORKING_DIRECTORY "${ORVEX_WORKING_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 30)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ORVEX_EXECUTABLE} failed (${result}):\n${listing}")
endif()

# Bracket arguments keep names with any character as they are.
set(script "")
set(names "")
string(JOIN ";" environment ${ORVEX_ENVIRONMENT})
macro(orvex_add name filter skips)
    string(APPEND script "add_test([==[${name}]==] [==[${ORVEX_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ORVEX_WORKING_DIR}]==]")
    if(environment)
        string(APPEND script " ENVIRONMENT [==[${environment}]==]")
    endif()
    if(${skips})
        string(APPEND script " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    endif()
    string(APPEND script ")\n")
    list(APPEND names "${name}")
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(alone FALSE)
foreach(line ${lines})
    # Parameterised names carry a comment with their parameter.
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        set(alone ${ORVEX_ALONE_ALL})
        list(FIND ORVEX_ALONE "${suite}" found)
        if(NOT found EQUAL -1)
            set(alone TRUE)
        endif()
        if(NOT alone AND NOT suite MATCHES "^DISABLED_")
            orvex_add("${suite}" "${suite}.*" FALSE)
        endif()
    elseif(alone AND line MATCHES "^  ([^ ]+)$")
        set(test "${suite}.${CMAKE_MATCH_1}")
        if(NOT test MATCHES "\\.DISABLED_")
            orvex_add("${test}" "${test}" TRUE)
        endif()
    endif()
endforeach()
string(APPEND script "set([==[${ORVEX_TEST_LIST}]==] [==[${names}]==])\n")
file(WRITE "${ORVEX_TESTS_FILE}" "${script}")
