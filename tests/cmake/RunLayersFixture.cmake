# Configures and builds the fixture with one fault and checks that exactly the
# expected stage fails, saying the expected thing (see CMakeLists.txt).
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
            -DTESK_CMAKE_DIR=${TESK_CMAKE_DIR} -DFAULT=${FAULT}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(failed_stage none)
if(NOT result EQUAL 0)
    set(failed_stage configure)
else()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        set(failed_stage build)
    endif()
endif()
if(NOT failed_stage STREQUAL STAGE)
    message(FATAL_ERROR "Expected the ${STAGE} stage to fail, got ${failed_stage}:\n${output}")
endif()
if(NOT output MATCHES "${MESSAGE}")
    message(FATAL_ERROR "Expected \"${MESSAGE}\" in:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
