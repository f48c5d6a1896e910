# QuickJS 2021-03-27 with big-number support, from the sources scripts/setup
# fetched and verified. Built as third-party code: no -Werror, system include.
set(QUICKJS_SOURCE_DIR "$ENV{HOME}/.cache/tesk/quickjs-2021-03-27/package/deps/quickjs_2021_03_27"
    CACHE PATH "QuickJS source directory (printed by scripts/setup)")
if(NOT EXISTS "${QUICKJS_SOURCE_DIR}/quickjs.c")
    message(FATAL_ERROR "QuickJS sources not found in ${QUICKJS_SOURCE_DIR}: run scripts/setup")
endif()
file(READ "${QUICKJS_SOURCE_DIR}/VERSION" QUICKJS_VERSION)
string(STRIP "${QUICKJS_VERSION}" QUICKJS_VERSION)

# scripting/qjs/EngineInternals.c is quickjs.c itself with the few functions
# the public API lacks appended (see EngineInternals.h).
add_library(quickjs STATIC
    ${PROJECT_SOURCE_DIR}/scripting/qjs/EngineInternals.c
    ${QUICKJS_SOURCE_DIR}/libregexp.c
    ${QUICKJS_SOURCE_DIR}/libunicode.c
    ${QUICKJS_SOURCE_DIR}/cutils.c
    ${QUICKJS_SOURCE_DIR}/libbf.c
    ${QUICKJS_SOURCE_DIR}/quickjs-libc.c)
set_target_properties(quickjs PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)
target_compile_definitions(quickjs
    PRIVATE _GNU_SOURCE CONFIG_VERSION="${QUICKJS_VERSION}"
    PUBLIC CONFIG_BIGNUM)
target_compile_options(quickjs PRIVATE -w)
if(TESK_SANITIZE MATCHES "undefined")
    # The engine's own undefined behaviour, harmless with both compilers and
    # not ours to mend: memcpy with a null pointer and length 0, opcode
    # patterns built by shifting into the sign bit, ToInt32 negating -2^31, and
    # doubles cast to int32 before their range is tested (checked by clang only).
    target_compile_options(quickjs PRIVATE
        -fno-sanitize=nonnull-attribute,shift,signed-integer-overflow,float-cast-overflow)
endif()
target_include_directories(quickjs SYSTEM PUBLIC ${QUICKJS_SOURCE_DIR})
target_link_libraries(quickjs PUBLIC m dl Threads::Threads)
