#include "renderer/tesk_renderer.h"

// No window has a renderer yet, so every request finds no texture pool.

int32_t tesk_renderer_create_texture_rgba(uint32_t, const char*, int32_t, int32_t, int32_t) {
    return 0;
}

int32_t tesk_renderer_update_texture_rgba(uint32_t, const char*, const uint8_t*, int32_t, int32_t,
                                          int32_t, int32_t) {
    return 0;
}

int32_t tesk_renderer_destroy_texture(uint32_t, const char*) {
    return 0;
}

int32_t tesk_renderer_request_window_render(uint32_t) {
    return 0;
}
