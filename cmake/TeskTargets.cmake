# Libraries and the layers they keep to.
#
# Each code folder is one library. The layer table (cmake/TeskLayers.cmake) is
# the one place that says which library may use which; app/main, the
# composition root, may use all of them and nothing may use it. A library
# names the libraries of ours that it uses, and third-party targets apart:
#
#   tesk_add_library(<name> [SOURCES] <files>... [USES <our libraries>...]
#                    [LINKS <third-party targets>...])
#
# for example, in renderer/CMakeLists.txt:
#
#   file(GLOB RENDERER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
#   tesk_add_library(renderer SOURCES ${RENDERER_SOURCES} USES app assets LINKS Vulkan::Vulkan)
#
# The library is linked to exactly what USES names. Wrong layering fails the
# build:
# - at configure time, when the table has a cycle, a library is missing from
#   the table, or a library links one of ours that the table does not allow;
# - at build time (target tesk_layers, part of "all"), when a library includes
#   a header of another library or uses a symbol that another library defines
#   without naming it in USES.
# Where a lower library needs a higher one, it declares an interface or hook
# and app/main wires the two together.
#
# Support libraries of the tools, tests, benchmarks and fuzzers (folders
# tools/, tests/, bench/, fuzz/) are made the same way but are not product
# layers: they stay out of the table and out of the checks.

include(UnityBuild)

# Project code is warning-free; third-party code is not held to that.
set(TESK_WARNING_FLAGS -Wall -Wextra -Werror)

# One row of the layer table: tesk_layer(<name> [<libraries it may use>...]).
function(tesk_layer name)
    set_property(GLOBAL APPEND PROPERTY TESK_LAYERS ${name})
    set_property(GLOBAL PROPERTY TESK_LAYER_${name}_MAY_USE ${ARGN})
endfunction()

# The composition root, which may use every library.
function(tesk_layer_root name)
    set_property(GLOBAL PROPERTY TESK_LAYER_ROOT ${name})
endfunction()

function(tesk_add_library name)
    cmake_parse_arguments(LIBRARY "" "" "SOURCES;USES;LINKS" ${ARGN})
    add_library(${name} STATIC ${LIBRARY_UNPARSED_ARGUMENTS} ${LIBRARY_SOURCES})
    target_compile_options(${name} PRIVATE ${TESK_WARNING_FLAGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${LIBRARY_USES} ${LIBRARY_LINKS})
    tesk_unity_target(${name})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT folder MATCHES "^(tools|tests|bench|fuzz)(/|$)")
        set_property(GLOBAL APPEND PROPERTY TESK_LIBRARIES ${name})
    endif()
    set_target_properties(${name} PROPERTIES TESK_USES "${LIBRARY_USES}"
                                             TESK_FOLDER "${folder}")
endfunction()

# Project code other than libraries (the executable, tests, benchmarks).
function(tesk_project_target name)
    target_compile_options(${name} PRIVATE ${TESK_WARNING_FLAGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    tesk_unity_target(${name})
endfunction()

# The libraries a library may use: its table row, or all for the root.
function(_tesk_may_use name out)
    get_property(root GLOBAL PROPERTY TESK_LAYER_ROOT)
    if(name STREQUAL root)
        get_property(allowed GLOBAL PROPERTY TESK_LAYERS)
    else()
        get_property(allowed GLOBAL PROPERTY TESK_LAYER_${name}_MAY_USE)
    endif()
    set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

# Depth-first walk of the table; `path` is the chain that led to `name`.
function(_tesk_check_acyclic name path)
    if(name IN_LIST path)
        list(APPEND path ${name})
        list(JOIN path " -> " chain)
        message(FATAL_ERROR "Layer table has a cycle: ${chain}")
    endif()
    list(APPEND path ${name})
    get_property(allowed GLOBAL PROPERTY TESK_LAYER_${name}_MAY_USE)
    foreach(used IN LISTS allowed)
        _tesk_check_acyclic(${used} "${path}")
    endforeach()
endfunction()

function(_tesk_check_declared_links name libraries)
    get_property(root GLOBAL PROPERTY TESK_LAYER_ROOT)
    get_property(layers GLOBAL PROPERTY TESK_LAYERS)
    if(NOT name STREQUAL root AND NOT name IN_LIST layers)
        message(FATAL_ERROR "Library ${name} is not in the layer table (support libraries "
                            "live under tools/, tests/, bench/ or fuzz/)")
    endif()
    _tesk_may_use(${name} allowed)
    get_target_property(linked ${name} LINK_LIBRARIES)
    foreach(used IN LISTS linked)
        if(used IN_LIST libraries AND NOT used IN_LIST allowed)
            message(FATAL_ERROR "Library ${name} links ${used}, which the layer table "
                                "does not allow it to use")
        endif()
    endforeach()
endfunction()

# The build-time check: every library's includes and symbols against its USES.
function(_tesk_add_layer_check libraries)
    set(manifest "")
    set(archives "")
    foreach(name IN LISTS libraries)
        get_target_property(uses ${name} TESK_USES)
        get_target_property(folder ${name} TESK_FOLDER)
        list(JOIN uses " " uses)
        set(sources ${PROJECT_BINARY_DIR}/tesk_layers/${name}.sources)
        file(GENERATE OUTPUT ${sources}
             CONTENT "$<JOIN:$<TARGET_PROPERTY:${name},SOURCES>,\n>\n")
        string(APPEND manifest "${name}|${folder}|$<TARGET_FILE:${name}>|${uses}|${sources}\n")
        list(APPEND archives $<TARGET_FILE:${name}>)
    endforeach()
    set(manifest_file ${PROJECT_BINARY_DIR}/tesk_layers.manifest)
    file(GENERATE OUTPUT ${manifest_file} CONTENT "${manifest}")
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check-layers.sh)
    set(stamp ${PROJECT_BINARY_DIR}/tesk_layers.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${script} ${PROJECT_SOURCE_DIR} ${manifest_file} ${CMAKE_NM}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${script} ${manifest_file} ${archives} ${libraries}
        COMMENT "Checking the layering of the libraries"
        VERBATIM)
    add_custom_target(tesk_layers ALL DEPENDS ${stamp})
endfunction()

# Called once, after every library has been added.
function(tesk_check_layers)
    get_property(layers GLOBAL PROPERTY TESK_LAYERS)
    get_property(libraries GLOBAL PROPERTY TESK_LIBRARIES)
    foreach(name IN LISTS layers)
        _tesk_check_acyclic(${name} "")
    endforeach()
    foreach(name IN LISTS libraries)
        _tesk_check_declared_links(${name} "${libraries}")
    endforeach()
    _tesk_add_layer_check("${libraries}")
endfunction()
