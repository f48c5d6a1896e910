# Client glue for Wayland protocols, generated with wayland-scanner.
#   tesk_add_wayland_protocols(<target> <protocol XML files>...)
# makes a static library <target> whose users include "<name>-client-protocol.h".
# Protocol files: ${TESK_WAYLAND_PROTOCOLS_DIR} (wayland-protocols) and
# ${TESK_WLR_PROTOCOLS_DIR} (the wlr and input-method protocols; scripts/setup
# fetches them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(TESK_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
set(TESK_WLR_PROTOCOLS_DIR "" CACHE PATH "Folder holding wlr-protocols/ and misc/ (printed by scripts/setup)")

function(tesk_add_wayland_protocols target)
    set(glue_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${glue_dir})
    set(outputs)
    foreach(xml IN LISTS ARGN)
        if(NOT EXISTS ${xml})
            message(FATAL_ERROR "Wayland protocol ${xml} is missing; run scripts/setup and pass its settings to cmake")
        endif()
        get_filename_component(base ${xml} NAME_WE)
        set(header ${glue_dir}/${base}-client-protocol.h)
        set(code ${glue_dir}/${base}-protocol.c)
        add_custom_command(OUTPUT ${header}
            COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
            DEPENDS ${xml} VERBATIM)
        add_custom_command(OUTPUT ${code}
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
            DEPENDS ${xml} VERBATIM)
        list(APPEND outputs ${header} ${code})
    endforeach()
    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} SYSTEM PUBLIC ${glue_dir})
    target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
