# The built-in assets: the rom/ tree, zipped and appended to the linked
# program, so that the executable can mount its own file at "/rom".
# The linker writes the bare program into program/; ${PROJECT_BINARY_DIR}/tesk
# is that program followed by the archive. Tests that run the executable read
# its path from the property TESK_BUNDLED_FILE of the target tesk.

find_program(TESK_ZIP_PROGRAM zip REQUIRED)

set(TESK_ROM_DIR ${PROJECT_SOURCE_DIR}/rom)
set(TESK_ROM_STAGING ${PROJECT_BINARY_DIR}/rom-staging)
set(TESK_ROM_ARCHIVE ${PROJECT_BINARY_DIR}/rom.zip)
set(TESK_BUNDLED_FILE ${PROJECT_BINARY_DIR}/tesk)
# Fixed member times (2000-01-01 UTC), so that equal trees give equal archives.
set(TESK_ROM_TIMESTAMP @946684800)

file(GLOB_RECURSE TESK_ROM_FILES RELATIVE ${TESK_ROM_DIR} CONFIGURE_DEPENDS ${TESK_ROM_DIR}/*)
list(SORT TESK_ROM_FILES)
list(TRANSFORM TESK_ROM_FILES PREPEND ${TESK_ROM_DIR}/ OUTPUT_VARIABLE TESK_ROM_SOURCES)

# The compiled built-in shaders join the tree under shaders/.
get_property(TESK_SHADER_BINARIES GLOBAL PROPERTY TESK_SHADER_BINARIES)
set(TESK_ROM_SHADER_FILES)
foreach(binary IN LISTS TESK_SHADER_BINARIES)
    get_filename_component(name ${binary} NAME)
    list(APPEND TESK_ROM_SHADER_FILES shaders/${name})
endforeach()
list(APPEND TESK_ROM_FILES ${TESK_ROM_SHADER_FILES})
list(SORT TESK_ROM_FILES)

# A copy with fixed times, zipped member by member in sorted order without
# extra attributes (-X) or directory entries (-D).
add_custom_command(OUTPUT ${TESK_ROM_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESK_ROM_STAGING} ${TESK_ROM_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${TESK_ROM_DIR} ${TESK_ROM_STAGING}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESK_ROM_STAGING}/shaders
    COMMAND ${CMAKE_COMMAND} -E copy ${TESK_SHADER_BINARIES} ${TESK_ROM_STAGING}/shaders
    COMMAND ${CMAKE_COMMAND} -E chdir ${TESK_ROM_STAGING}
            touch -d ${TESK_ROM_TIMESTAMP} ${TESK_ROM_FILES}
    COMMAND ${CMAKE_COMMAND} -E chdir ${TESK_ROM_STAGING}
            ${CMAKE_COMMAND} -E env TZ=UTC
            ${TESK_ZIP_PROGRAM} -X -D -q ${TESK_ROM_ARCHIVE} ${TESK_ROM_FILES}
    DEPENDS ${TESK_ROM_SOURCES} ${TESK_SHADER_BINARIES}
    COMMENT "Zipping the built-in assets"
    VERBATIM)

# Program + archive, with the archive's offsets adjusted (zip -A) to count
# from the start of the file, so that ZIP readers need not detect the prefix.
set(TESK_BUNDLE_PARTIAL ${TESK_BUNDLED_FILE}.partial)
add_custom_command(OUTPUT ${TESK_BUNDLED_FILE}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tesk> ${TESK_BUNDLE_PARTIAL}
    COMMAND sh -c "cat \"$0\" >> \"$1\"" ${TESK_ROM_ARCHIVE} ${TESK_BUNDLE_PARTIAL}
    COMMAND ${TESK_ZIP_PROGRAM} -A -q ${TESK_BUNDLE_PARTIAL}
    COMMAND ${CMAKE_COMMAND} -E rename ${TESK_BUNDLE_PARTIAL} ${TESK_BUNDLED_FILE}
    DEPENDS tesk ${TESK_ROM_ARCHIVE}
    COMMENT "Appending the built-in assets to tesk"
    VERBATIM)
add_custom_target(tesk_bundle ALL DEPENDS ${TESK_BUNDLED_FILE})
add_dependencies(tesk_bundle tesk_shaders)

set_target_properties(tesk PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/program
    TESK_BUNDLED_FILE ${TESK_BUNDLED_FILE})
