# Runs one topic of the self-test and fails unless it exits 0 with exactly the golden text.
execute_process(COMMAND ${TOOL} ${TOPIC} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "KinetraSelfTest ${TOPIC} exited with ${result}: ${errors}")
endif()
file(READ ${GOLDEN} golden)
if(NOT output STREQUAL golden)
    message(FATAL_ERROR "KinetraSelfTest ${TOPIC} printed:\n${output}\nexpected:\n${golden}")
endif()
