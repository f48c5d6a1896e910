# Project code is warning-free; third-party code is not held to that.
set(TESK_WARNING_FLAGS -Wall -Wextra -Werror)

# One library per subsystem folder: tesk_add_library(<name> <sources>...)
function(tesk_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_compile_options(${name} PRIVATE ${TESK_WARNING_FLAGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Project code other than libraries (the executable, tests, benchmarks).
function(tesk_project_target name)
    target_compile_options(${name} PRIVATE ${TESK_WARNING_FLAGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
