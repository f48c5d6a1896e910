# Sanitizers apply to every target, third-party code included, so that
# instrumented and uninstrumented code never meet across a call.
if(TESK_SANITIZE)
    set(TESK_SANITIZER_FLAGS -fsanitize=${TESK_SANITIZE} -fno-omit-frame-pointer)
    if(TESK_SANITIZE MATCHES "undefined")
        list(APPEND TESK_SANITIZER_FLAGS -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${TESK_SANITIZER_FLAGS})
    add_link_options(-fsanitize=${TESK_SANITIZE})
endif()

# Fuzz builds (clang only): every target carries libFuzzer's coverage
# instrumentation; the targets under fuzz/ link the fuzzer itself.
option(TESK_FUZZ "Build the fuzz targets under fuzz/ (clang only)" OFF)
if(TESK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TESK_FUZZ needs clang (CMAKE_C_COMPILER=clang, CMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Debug information level for every target, after the build type's own -g;
# empty keeps the build type's. Line tables (1) are all a sanitizer report
# needs, file:line and inlined frames included: scripts/test asks for them,
# since full debug information makes the optimised objects four times as big
# and their compiling a fifth slower (no local variables in a debugger then).
set(TESK_DEBUG_LEVEL "" CACHE STRING "Debug information level, -g<level> (empty: the build type's)")
if(TESK_DEBUG_LEVEL)
    add_compile_options(-g${TESK_DEBUG_LEVEL})
endif()
