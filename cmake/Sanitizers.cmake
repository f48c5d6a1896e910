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
