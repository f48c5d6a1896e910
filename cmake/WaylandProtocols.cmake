# Glue for Wayland protocols, generated with wayland-scanner.
#   tesk_add_wayland_protocols(<target> [SERVER] [HEADERS_ONLY] <protocol XML files>...)
# makes a library <target> whose users include "<name>-client-protocol.h"
# (with SERVER: "<name>-protocol.h", the name libwayland-server code and
# wlroots use). HEADERS_ONLY generates the headers alone, for protocols whose
# code another library already carries.
# Protocol files: ${TESK_WAYLAND_PROTOCOLS_DIR} (wayland-protocols) and
# ${TESK_WLR_PROTOCOLS_DIR} (the wlr and input-method protocols; scripts/setup
# fetches them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
pkg_get_variable(TESK_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
set(TESK_WLR_PROTOCOLS_DIR "" CACHE PATH "Folder holding wlr-protocols/ and misc/ (printed by scripts/setup)")

function(tesk_add_wayland_protocols target)
    cmake_parse_arguments(GLUE "SERVER;HEADERS_ONLY" "" "" ${ARGN})
    set(glue_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${glue_dir})
    if(GLUE_SERVER)
        set(side server)
        set(header_suffix -protocol.h)
        set(library PkgConfig::WAYLAND_SERVER)
    else()
        set(side client)
        set(header_suffix -client-protocol.h)
        set(library PkgConfig::WAYLAND_CLIENT)
    endif()
    set(headers)
    set(code)
    foreach(xml IN LISTS GLUE_UNPARSED_ARGUMENTS)
        if(NOT EXISTS ${xml})
            message(FATAL_ERROR "Wayland protocol ${xml} is missing; run scripts/setup and pass its settings to cmake")
        endif()
        get_filename_component(base ${xml} NAME_WE)
        set(header ${glue_dir}/${base}${header_suffix})
        set(source ${glue_dir}/${base}-protocol.c)
        add_custom_command(OUTPUT ${header}
            COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${header}
            DEPENDS ${xml} VERBATIM)
        add_custom_command(OUTPUT ${source}
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${source}
            DEPENDS ${xml} VERBATIM)
        list(APPEND headers ${header})
        list(APPEND code ${source})
    endforeach()
    if(GLUE_HEADERS_ONLY)
        add_custom_target(${target}_headers DEPENDS ${headers})
        add_library(${target} INTERFACE)
        add_dependencies(${target} ${target}_headers)
        target_include_directories(${target} SYSTEM INTERFACE ${glue_dir})
        target_link_libraries(${target} INTERFACE ${library})
        return()
    endif()
    add_library(${target} STATIC ${headers} ${code})
    target_include_directories(${target} SYSTEM PUBLIC ${glue_dir})
    target_link_libraries(${target} PUBLIC ${library})
endfunction()
